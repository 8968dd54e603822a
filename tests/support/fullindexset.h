#ifndef FULLINDEXSET_H
#define FULLINDEXSET_H

#include "database.h"
#include "datafile.h"
#include "dataitems.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// A data-file set whose index is full as a real one fills: records of many keywords are
// stored through the store until it stores one without all its index entries, with no
// page limit set for the test. The set is made once per test program and copied for
// each test that changes it.
namespace FullIndexSet
{

constexpr int KeywordsPerRecord = 120;

// Record i: its own authors, title and keywords; two records of one number are alike.
inline void fillRecord(tagDataItems* buffer, int i)
{
    buffer->item[1] = QStringLiteral("Author%1 A, Common C").arg(i);
    buffer->item[2] = QStringLiteral("Title of record %1").arg(i);
    buffer->item[3] = QStringLiteral("J Tests 12:%1-9").arg(i);
    buffer->item[4] = QStringLiteral("2001");
    QStringList words;
    for (int k = 0; k < KeywordsPerRecord; ++k)
        words << QString::number(i) + QChar('a' + k / 26) + QChar('a' + k % 26);
    buffer->item[5] = words.join(QStringLiteral(", "));
    buffer->item[8] = QStringLiteral("EJ");
    buffer->modifiedItems = StoredItemMask;
}

// Stores record i as a new record: the store's answer.
inline int storeNew(DataBase* db, int i)
{
    tagDataItems buffer;
    db->clearItems(&buffer, PlainAccess);
    const int n = db->recordNumber() + 1;
    db->getData(n, &buffer);
    fillRecord(&buffer, i);
    return db->putData(n, &buffer);
}

inline std::unique_ptr<DataBase> open(const QString& path, bool create = false)
{
    std::unique_ptr<DataBase> db(new DataBase);
    db->setDatabaseFileNames(path);
    const QVector<bool> kinds = { true, true, true, false, false, false };
    const int r = create ? db->createDatabase(kinds, QStringLiteral("full index"))
                         : db->openDatabase(QIODevice::ReadWrite);
    if (r != 0)
        return nullptr;
    db->adjustRecordNumber(db->expandVectors(0));
    db->initializeloc();
    db->setxloc();
    return db;
}

struct Made {
    QString path; // the records file
    int fitted = 0; // records whose keys all fitted: the first lacking one is fitted + 1
    int records = 0; // records stored in all
};

// Fills a set at path until the index refuses a key, then stores after more records.
inline Made make(const QString& path, int after)
{
    Made made;
    made.path = path;
    auto db = open(path, true);
    if (!db)
        return made;
    db->beginBatch();
    for (int i = 1; i <= 29000; ++i) {
        const int r = storeNew(db.get(), i);
        if (!DataBase::isStored(r))
            return made;
        ++made.records;
        if (r == DataBase::PutIndexFailed && !db->indexFull())
            return made;
        if (r == DataBase::PutIndexFailed && made.fitted == 0)
            made.fitted = i - 1;
        if (made.fitted > 0 && i >= made.fitted + 1 + after)
            break;
        if (i % 200 == 0 && db->commitBatch() != 0)
            return made;
    }
    if (db->endBatch() != 0)
        made.fitted = 0;
    db->closeDataBase();
    return made;
}

// The set made once for this program (two records past the first that lacks keys),
// copied into folder as "full.ref"; its records file path, empty on failure.
inline QString copyInto(const QString& folder, Made* made = nullptr)
{
    static QTemporaryDir store;
    static Made once;
    if (once.path.isEmpty())
        once = make(store.path() + QStringLiteral("/full.ref"), 2);
    if (made)
        *made = once;
    if (once.fitted <= 0)
        return QString();
    const QString target = folder + QStringLiteral("/full.ref");
    for (const QString& suffix :
        { QStringLiteral(".ref"), QStringLiteral(".ovf"), QStringLiteral(".idx") }) {
        const QString from = store.path() + QStringLiteral("/full") + suffix;
        const QString to = folder + QStringLiteral("/full") + suffix;
        QFile::remove(to);
        if (!QFile::copy(from, to))
            return QString();
    }
    return target;
}

// Makes the overflow file of the closed set at refPath full as it stands: its header
// allows no more records than it holds (at least one) and none is free. False when it holds
// none or cannot be written.
inline bool fillOverflow(const QString& refPath)
{
    const int point = refPath.lastIndexOf(QLatin1Char('.'));
    DataFile ovf(OvfRecordLength);
    ovf.setFileName(refPath.left(point) + QStringLiteral(".ovf"));
    if (ovf.openFile(QIODevice::ReadWrite) < 0)
        return false;
    RefHeader h = ovf.header();
    const bool ok = h.recordCount > 0 && (h.freeHead == 0 || h.freeHead == -1);
    h.maxRecords = h.recordCount;
    const bool written = ok && ovf.writeHeader(h) >= 0 && ovf.isFull();
    ovf.closeFile();
    return written;
}

// A text long enough to need overflow records.
inline QString longText(int i)
{
    return QString(3000, QLatin1Char('n')) + QString::number(i);
}

} // namespace FullIndexSet

#endif
