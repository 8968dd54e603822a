/*
 * Backs up a data-file set while it is open for writing, then opens the backup and checks what
 * that opening reports. One record is stored through the open set before the copy is made, so the
 * copy is taken in the middle of a writing session. The opening returns its findings as combined
 * flags, from which OpenNotes makes the status text and the messages. At the end the records of
 * the copy are compared with those of the original.
 */
#include "../store/changefixture.h"
#include "datafileutilities.h"
#include "indexfile.h"
#include "opennotes.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// A backup of a set open for writing opens as what it is: a copy made while the set was
// open, never a set left by a crash, whichever way it is opened and however its index
// remake ends.
class TestCopiedOpenNotes : public QObject
{
    Q_OBJECT

private slots:
    void opensAsACopy_data();
    void opensAsACopy();
};

void TestCopiedOpenNotes::opensAsACopy_data()
{
    QTest::addColumn<bool>("writable");
    QTest::addColumn<int>("pageLimit"); // 0: none
    QTest::addColumn<int>("note"); // what the opening must say of the index
    // Only an opening for writing can remake the index. Read only, it can just warn that the index
    // may be stale, and with a limit of one page the remake runs out of room.
    QTest::newRow("for writing") << true << 0 << int(DataBase::OpenIndexRebuilt);
    QTest::newRow("read only") << false << 0 << int(DataBase::OpenIndexMayBeStale);
    QTest::newRow("index fills") << true << 1 << int(DataBase::OpenIndexFull);
}

void TestCopiedOpenNotes::opensAsACopy()
{
    QFETCH(bool, writable);
    QFETCH(int, pageLimit);
    QFETCH(int, note);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("set")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("bk")));
    const QString path = dir.filePath(QStringLiteral("set/x.ref"));
    const QString copy = dir.filePath(QStringLiteral("bk/x.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    {
        // The set must still be open when backup runs. It closes at the end of this block, before
        // the copy is opened.
        auto db = Refused::openSet(path, false);
        QVERIFY(db && db->databaseWritable());
        QCOMPARE(Refused::storeNew(db.get(), Refused::itemsWithPieces(0, 1500, u'O')),
            int(DataBase::PutNew));
        QCOMPARE(backup(path, dir.filePath(QStringLiteral("bk"))), QString());
    }
    // Set only now, so that building and backing up the original are not limited.
    if (pageLimit > 0)
        IndexFile::setPageLimitForTest(pageLimit);
    auto db = StoreFixture::openSet(copy, false, Refused::indexEverything, QStringLiteral("test"),
        writable ? QIODevice::ReadWrite : QIODevice::ReadOnly);
    // The limit is static, so it is lifted before the first check that could leave the function.
    IndexFile::setPageLimitForTest(0);
    QVERIFY(db);
    const int notes = db->openNotes();
    // Several notes can be set at once, so a single bit is tested instead of the whole value.
    QVERIFY2(notes & note, qPrintable(QString::number(notes)));
    QVERIFY(notes & DataBase::OpenCopiedWhileOpen);
    const QString status = OpenNotes::statusNote(*db, notes);
    QVERIFY2(status.startsWith(QStringLiteral("This data file is a backup made while the data "
                                              "file was open")),
        qPrintable(status));
    for (const OpenNotes::Message& m : OpenNotes::messages(*db, notes, QStringLiteral("x.ref")))
        QVERIFY2(!m.text.contains(QStringLiteral("not closed properly")), qPrintable(m.text));
    // Closes the copy before its records are read again through a fresh opening.
    db.reset();
    QCOMPARE(Refused::readAllRecords(copy), Refused::readAllRecords(path));
}

VORN_TEST_GUILESS_MAIN(TestCopiedOpenNotes)
#include "tst_copiedopennotes.moc"
