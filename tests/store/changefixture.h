#ifndef CHANGEFIXTURE_H
#define CHANGEFIXTURE_H

#include "characters.h"
#include "database.h"
#include "datafile.h"
#include "datafilecheck.h"
#include "fixturesyncs.h"
#include "recordimage.h"
#include "setidentity.h"
#include "setwriter.h"
#include "storefixture.h"
#include "testsupport.h"

#include <QtTest>
#include <memory>

// A small set whose eighth record a test changes, with helpers to read every record back,
// take byte snapshots of the three files and run the data-file check.
namespace
{
namespace Refused
{

    const QVector<bool> indexEverything = { true, true, true, false, false, false };

    // The record that changes, behind its neighbours: its records-file record lies past every
    // overflow record the change writes, so that a limit can cut either file alone.
    constexpr int ChangedRecord = 8;

    // Items whose image needs exactly pieces overflow records; shorter takes units off the
    // comment while the pieces stay; letter fills the long items.
    inline tagDataItems itemsWithPieces(int pieces, int shorter, QChar letter)
    {
        tagDataItems items;
        items.item[0] = QStringLiteral("24/05/10");
        items.item[1] = QStringLiteral("Smith J, Jones K");
        items.item[2] = QString(QStringLiteral("A title of ")) + letter;
        items.item[3] = QStringLiteral("J Biol Chem 265(3):1234-40");
        items.item[4] = QStringLiteral("2001");
        items.item[5] = QStringLiteral("cells, growth");
        items.item[8] = QStringLiteral("EJ");
        tagRefData image;
        const quint16 head[4] = { 0, 0, 0, 0 };
        const int base = encodeImage(items, head, 0, items.item[0], &image);
        // The middle of the last piece, or of the records-file record.
        const int target = pieces == 0
            ? RefRecordLength / 2
            : RefRecordLength + pieces * OvfPieceBytes - OvfPieceBytes / 2;
        int units = (target - base) / 2 - shorter;
        const int comment = qMin(units, 4000);
        items.item[6] = QString(comment, letter);
        units -= comment;
        if (units > 0)
            items.item[11] = QString(units, letter.toLower());
        return items;
    }

    inline int piecesOf(const tagDataItems& items)
    {
        tagRefData image;
        const quint16 head[4] = { 0, 0, 0, 0 };
        return overflowPiecesFor(encodeImage(items, head, 0, items.item[0], &image));
    }

    inline std::unique_ptr<DataBase> openSet(const QString& path, bool create)
    {
        return StoreFixture::openSet(path, create, indexEverything, QStringLiteral("test"));
    }

    inline int storeNew(DataBase* db, const tagDataItems& items)
    {
        tagDataItems buffer;
        db->clearItems(&buffer, PlainAccess);
        const int n = db->recordNumber() + 1;
        db->getData(n, &buffer);
        for (int i = 0; i < StoredItemCount; ++i)
            buffer.item[i] = items.item[i];
        buffer.modifiedItems = StoredItemMask;
        return db->putData(n, &buffer);
    }

    inline int change(DataBase* db, int n, const tagDataItems& items)
    {
        tagDataItems buffer;
        db->clearItems(&buffer, PlainAccess);
        if (db->getData(n, &buffer) != 0)
            return 100;
        for (int i = 0; i < StoredItemCount; ++i)
            buffer.item[i] = items.item[i];
        buffer.modifiedItems = StoredItemMask;
        return db->putData(n, &buffer);
    }

    // The stored items of every listed record of the open db; a record that does not read
    // is an empty list.
    inline QList<QStringList> readRecords(DataBase* db)
    {
        QList<QStringList> list;
        for (int n = 1; n <= db->recordNumber(); ++n) {
            tagDataItems read;
            db->clearItems(&read, PlainAccess);
            QStringList items;
            if (db->getData(n, &read) == 0) {
                for (int i = 0; i < StoredItemCount; ++i)
                    items << read.item[i];
            }
            list << items;
        }
        return list;
    }

    // The stored items of every record, as read; empty when a record does not read.
    inline QList<QStringList> readAllRecords(const QString& path)
    {
        auto db = openSet(path, false);
        QList<QStringList> records;
        if (!db)
            return records;
        for (int n = 1; n <= db->recordNumber(); ++n) {
            tagDataItems read;
            db->clearItems(&read, PlainAccess);
            if (db->getData(n, &read) != 0)
                return {};
            QStringList items;
            for (int i = 0; i < StoredItemCount; ++i)
                items << read.item[i];
            records << items;
        }
        return records;
    }

    inline QStringList storedOf(const tagDataItems& items)
    {
        QStringList list;
        for (int i = 0; i < StoredItemCount; ++i)
            list << items.item[i];
        return list;
    }

    inline QVector<bool> checkSet(const QString& path, const QString& folder)
    {
        DataFile ref(RefRecordLength);
        DataFile ovf(OvfRecordLength);
        ref.setFileName(path);
        ovf.setFileName(makeFileName(path, QStringLiteral(".ovf")));
        if (ref.openFile(QIODevice::ReadWrite) < 0 || ovf.openFile(QIODevice::ReadWrite) < 0)
            return {};
        DataFileCheck check(ref, ovf, nullptr);
        return check.checkDataFiles(path, folder);
    }

    const QStringList suffixes
        = { QStringLiteral(".ref"), QStringLiteral(".ovf"), QStringLiteral(".idx") };

    // The set at path as a check that kept its files as found in kept left it: each file
    // with a copy there as that copy, each without one as it is now (the check did not
    // write it). Equal to the snapshot before the check when every change can be undone.
    inline QByteArrayList asFoundFrom(const QString& kept, const QString& path)
    {
        QByteArrayList files;
        for (const QString& suffix : suffixes) {
            const QString file = makeFileName(path, suffix);
            const QString copy = kept + QLatin1Char('/') + QFileInfo(file).fileName();
            files << TestSupport::readAll(QFileInfo::exists(copy) ? copy : file);
        }
        return files;
    }

    inline QByteArrayList snapshot(const QString& path)
    {
        QByteArrayList files;
        for (const QString& suffix : suffixes)
            files << TestSupport::readAll(makeFileName(path, suffix));
        return files;
    }

    // The files less the records file's state and writer blocks, which say whether a writer
    // had the set open and who: a put-back leaves them.
    inline QByteArrayList withoutState(QByteArrayList files)
    {
        constexpr int Bytes = int(SetWriter::WriterEnd - SetIdentity::StateAt);
        if (!files.isEmpty() && files.first().size() >= SetWriter::WriterEnd)
            files.first().replace(int(SetIdentity::StateAt), Bytes, QByteArray(Bytes, '\0'));
        return files;
    }

    inline void restore(const QString& path, const QByteArrayList& files)
    {
        for (int i = 0; i < suffixes.size(); ++i)
            QVERIFY(TestSupport::writeAll(makeFileName(path, suffixes.at(i)), files.at(i)));
    }

    // A set of eight records: the first has given back the two overflow records it had, which
    // a growing chain takes first; the seventh has one of its own; the eighth, which the test
    // changes, has oldPieces.
    inline void buildSet(const QString& path, int oldPieces, QList<QStringList>* records)
    {
        const FixtureSyncs quick;
        auto db = openSet(path, true);
        QVERIFY(db);
        QCOMPARE(storeNew(db.get(), itemsWithPieces(2, 0, u'a')), int(DataBase::PutNew));
        for (int n = 2; n <= 6; ++n) {
            tagDataItems small = itemsWithPieces(0, 1500, QChar(u'a' + n));
            QCOMPARE(storeNew(db.get(), small), int(DataBase::PutNew));
        }
        QCOMPARE(storeNew(db.get(), itemsWithPieces(1, 0, u'g')), int(DataBase::PutNew));
        QCOMPARE(storeNew(db.get(), itemsWithPieces(oldPieces, 0, u'h')), int(DataBase::PutNew));
        QCOMPARE(change(db.get(), 1, itemsWithPieces(0, 1500, u'a')), int(DataBase::PutExisting));
        db.reset();
        *records = readAllRecords(path);
        QCOMPARE(records->size(), ChangedRecord);
    }

} // namespace Refused
} // namespace

#endif
