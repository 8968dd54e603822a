#include "characters.h"
#include "cutwriterfixture.h"
#include "database.h"
#include "datafile.h"
#include "datafilefixture.h"
#include "datamodel.h"
#include "fixturesyncs.h"
#include "mainwindow.h"
#include "messages.h"
#include "notesfixture.h"
#include "setjournal.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// The message of the opening that took back a cut-off change names the records that came
// back and the ones that went, each list cut at 20 IDs with the count of the rest.
class tst_TakenBackMessage : public QObject, private NotesFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void listsAreCut_data();
    void listsAreCut();
    void restoreCountsEveryRecord_data();
    void restoreCountsEveryRecord();
    void editorsNewRecordNamed_data();
    void editorsNewRecordNamed();

private:
    // The message of the opening of the set at path, as shown.
    QStringList openingTexts(const QString& path);

    QTemporaryDir restoreFolder;
    QString restoreBase; // 10,000 records, all deleted
    int restoreWrites = 0; // of the restore of all of them
    int restoreFirst = 0; // the first once its journal held the change
};

namespace
{

bool storeMany(DataBase* db, int count)
{
    db->beginBatch();
    for (int i = 1; i <= count; ++i) {
        tagDataItems record;
        db->clearItems(&record, PlainAccess);
        const int n = db->recordNumber() + 1;
        if (db->getData(n, &record) != 0)
            return false;
        record.item[1] = QStringLiteral("Added%1 A").arg(i);
        record.item[8] = QStringLiteral("EJ");
        record.modifiedItems = StoredItemMask;
        if (db->putData(n, &record) != DataBase::PutNew)
            return false;
    }
    return db->endBatch() == 0;
}

// Runs the change (added records stored, or else deleted records deleted) over the set at
// path in a child, killed before its kill-th write (0: not killed); the writes it made, or
// -1 when it was not killed as asked.
int runChild(const QString& path, int added, int deleted, int kill)
{
    QByteArray report;
    const int status = TestSupport::runChildReporting("takenbackmessage_change",
        { path, QString::number(added), QString::number(deleted), QString::number(kill) }, &report);
    if (status == -1)
        return -1;
    bool told = false;
    const int seen = report.toInt(&told);
    if (kill == 0)
        return told && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seen : -1;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? kill : -1;
}

} // namespace

// Arguments: the set's records file, the records to add, else those to delete, and the
// write that kills (0: none). Reports the writes it made.
VORN_TEST_CHILD(takenbackmessage_change)
{
    const int added = arguments.at(1).toInt();
    const int deleted = arguments.at(2).toInt();
    DataBase db;
    if (!CutWriter::openWriter(db, arguments.at(0)))
        TestSupport::endChild(2);
    CutWriter::writesLeft() = arguments.at(3).toInt();
    CutWriter::writesSeen() = 0;
    DataFile::setBeforeWrite(CutWriter::countWrite);
    const bool done = added > 0 ? storeMany(&db, added) : CutWriter::deleteFirst(db, deleted);
    DataFile::setBeforeWrite(nullptr);
    TestSupport::reportToParent(QByteArray::number(CutWriter::writesSeen()));
    TestSupport::endChild(done ? 0 : 3);
}

namespace
{

QString restoreJournal;
int firstJournaled = 0; // the first write before which the journal held the change

void countRestoreWrite()
{
    if (firstJournaled == 0 && SetJournal::pending({ restoreJournal }))
        firstJournaled = CutWriter::writesSeen() + 1;
    CutWriter::countWrite();
}

} // namespace

// Arguments: the set's records file and the write that kills (0: none). Restores every
// deleted record in one change, as Restore deleted records does; reports the writes it made
// and the first made once the journal held the change.
VORN_TEST_CHILD(takenbackmessage_restore)
{
    setSyncOverride([](int) { return true; });
    DataBase db;
    if (!CutWriter::openWriter(db, arguments.at(0)))
        TestSupport::endChild(2);
    CutWriter::writesLeft() = arguments.at(1).toInt();
    CutWriter::writesSeen() = 0;
    restoreJournal = SetJournal::journalPaths(arguments.at(0)).first();
    DataFile::setBeforeWrite(countRestoreWrite);
    const bool done = db.restoreDeleted(db.deletedChain()).commit == 0;
    DataFile::setBeforeWrite(nullptr);
    TestSupport::reportToParent(
        QByteArray::number(CutWriter::writesSeen()) + ' ' + QByteArray::number(firstJournaled));
    TestSupport::endChild(done ? 0 : 3);
}

// Arguments: the set's records file and the write that kills (0: none). Saves a new record
// from the editor's buffer, as the record editor does; reports the writes it made and the
// first made once the journal held the change.
VORN_TEST_CHILD(takenbackmessage_editornew)
{
    DataModel model;
    model.setDatabaseFileNames(arguments.at(0));
    if (model.openDatabase(QIODevice::ReadWrite) != 0)
        TestSupport::endChild(2);
    model.initializeDatabase();
    CutWriter::writesLeft() = arguments.at(1).toInt();
    CutWriter::writesSeen() = 0;
    restoreJournal = SetJournal::journalPaths(arguments.at(0)).first();
    // The row past the last, read into the editor's buffer: a new record, its abstract long
    // enough for an overflow chain, written before its record.
    const int row = model.recordNumber();
    model.data(model.index(row, 2), Qt::EditRole);
    tagDataItems typed;
    typed.item[2] = QStringLiteral("A new title");
    typed.item[6] = QString(3000, u'w');
    typed.modifiedItems = (1 << 2) | (1 << 6);
    model.dataModified(&typed);
    DataFile::setBeforeWrite(countRestoreWrite);
    const bool saved = model.saveData() == row + 1;
    DataFile::setBeforeWrite(nullptr);
    TestSupport::reportToParent(
        QByteArray::number(CutWriter::writesSeen()) + ' ' + QByteArray::number(firstJournaled));
    TestSupport::endChild(saved ? 0 : 3);
}

void tst_TakenBackMessage::initTestCase()
{
    keepMessages(false);
    // A set whose 10,000 records are deleted, and the writes of their restore.
    restoreBase = createLargeDataFile(restoreFolder.filePath(QStringLiteral("set.ref")), 10000);
    QVERIFY(!restoreBase.isEmpty());
    {
        const FixtureSyncs quick;
        DataBase db;
        QVERIFY(CutWriter::openWriter(db, restoreBase));
        QVERIFY(CutWriter::deleteFirst(db, 10000));
        QCOMPARE(db.deletedNumber(), 10000);
    }
    const QString dry = restoreFolder.filePath(QStringLiteral("dry.ref"));
    QVERIFY(TestSupport::copySet(restoreBase, dry));
    QByteArray report;
    const int status = TestSupport::runChildReporting(
        "takenbackmessage_restore", { dry, QStringLiteral("0") }, &report);
    QVERIFY(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const QList<QByteArray> counts = report.split(' ');
    restoreWrites = counts.value(0).toInt();
    restoreFirst = counts.value(1).toInt();
    QVERIFY2(restoreFirst > 0 && restoreWrites >= 60, report.constData());
}

QStringList tst_TakenBackMessage::openingTexts(const QString& path)
{
    asked.clear();
    MainWindow window(0, false, true);
    QString file = path;
    if (window.openDataFiles(file, true, 0) != 0)
        return {};
    QStringList texts;
    for (const Messages::Request& request : std::as_const(asked))
        texts << request.text;
    return texts;
}

void tst_TakenBackMessage::cleanupTestCase()
{
    releaseMessages();
}

void tst_TakenBackMessage::listsAreCut_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QString>("text");
    QTest::newRow("delete of 45, killed before its last write")
        << 50 << 0 << 45
        << QStringLiteral("A change of set.ref was cut off when the program ended. It has been "
                          "taken back: the records with ID 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, "
                          "12, 13, 14, 15, 16, 17, 18, 19, 20 and 25 more are as they were "
                          "before it.");
    QTest::newRow("delete of 20, killed before its last write")
        << 30 << 0 << 20
        << QStringLiteral("A change of set.ref was cut off when the program ended. It has been "
                          "taken back: the records with ID 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, "
                          "12, 13, 14, 15, 16, 17, 18, 19, 20 are as they were before it.");
    QTest::newRow("store of 1,000, killed before its last write")
        << 10 << 1000 << 0
        << QStringLiteral("A change of set.ref was cut off when the program ended. It has been "
                          "taken back.\n1000 record(s) the change had added are removed (ID 11, "
                          "12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, "
                          "29, 30 and 980 more).");
}

// The change is killed before its last write, the records file's header: every record it
// deleted had been changed, every record it stored added.
void tst_TakenBackMessage::listsAreCut()
{
    QFETCH(int, records);
    QFETCH(int, added);
    QFETCH(int, deleted);
    QFETCH(QString, text);
    QTemporaryDir folder;
    const QString path = createListedDataFile(folder.filePath(QStringLiteral("set.ref")), records);
    QVERIFY(!path.isEmpty());
    const QString dry = folder.filePath(QStringLiteral("dry.ref"));
    for (const char* suffix : { ".ref", ".ovf", ".idx" })
        QVERIFY(QFile::copy(
            makeFileName(path, QLatin1String(suffix)), makeFileName(dry, QLatin1String(suffix))));
    const int writes = runChild(dry, added, deleted, 0);
    QVERIFY(writes > 0);
    QCOMPARE(runChild(path, added, deleted, writes), writes);

    asked.clear();
    MainWindow window(0, false, true);
    QString file = path;
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    QStringList texts;
    for (const Messages::Request& request : std::as_const(asked))
        texts << request.text;
    QVERIFY2(texts.contains(text), qPrintable(texts.join(QStringLiteral("\n--\n"))));
}

void tst_TakenBackMessage::restoreCountsEveryRecord_data()
{
    // 0: the last, -1: the first once the journal holds the change, -2: the middle one
    QTest::addColumn<int>("write");
    // the journal cut after so many notes (-1: whole, -2: inside the first)
    QTest::addColumn<int>("notesKept");
    QTest::addColumn<QString>("text");
    const QString all = QStringLiteral(
        "A change of set.ref was cut off when the program ended. It has been taken back.\n"
        "10000 record(s) the change was restoring stay deleted (ID 1, 2, 3, 4, 5, 6, 7, 8, 9, "
        "10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20 and 9980 more): they can be restored "
        "again.");
    QTest::newRow("killed at its first write") << -1 << -1 << all;
    QTest::newRow("killed at its 45th write") << 45 << -1 << all;
    QTest::newRow("killed at its middle write") << -2 << -1 << all;
    QTest::newRow("killed at its last write") << 0 << -1 << all;
    QTest::newRow("journal cut after 100 notes")
        << -1 << 100
        << QStringLiteral(
               "A change of set.ref was cut off when the program ended. It has been taken "
               "back.\n100 record(s) the change was restoring stay deleted (ID 9901, 9902, "
               "9903, 9904, 9905, 9906, 9907, 9908, 9909, 9910, 9911, 9912, 9913, 9914, 9915, "
               "9916, 9917, 9918, 9919, 9920 and 80 more): they can "
               "be restored again.\nIts journal is cut off or damaged: the change was about "
               "9900 more record(s) than the journal names, which are not listed here.");
    // -2: cut inside the first note, which the header's write holds: its header counts them.
    QTest::newRow("journal cut before its first note")
        << -1 << -2
        << QStringLiteral(
               "A change of set.ref was cut off when the program ended. It has been taken "
               "back: the data file's headers and free records are as they were before "
               "it.\nIts journal is cut off or damaged: the change was about 10000 more "
               "record(s) than the journal names, which are not listed here.");
}

// A restore of 10,000 deleted records cut off by a kill is taken back whole, and the
// opening's message counts all 10,000 as still deleted, wherever the kill fell; a journal
// that lost notes says how many more the change was about.
void tst_TakenBackMessage::restoreCountsEveryRecord()
{
    QFETCH(int, write);
    QFETCH(int, notesKept);
    QFETCH(QString, text);
    QTemporaryDir rowFolder;
    const QString path = rowFolder.filePath(QStringLiteral("set.ref"));
    QVERIFY(TestSupport::copySet(restoreBase, path));
    const int kill = write > 0 ? write
        : write == 0           ? restoreWrites
        : write == -1          ? restoreFirst
                               : restoreWrites / 2;
    QVERIFY(kill <= restoreWrites);
    QByteArray report;
    const int status = TestSupport::runChildReporting(
        "takenbackmessage_restore", { path, QString::number(kill) }, &report);
    QVERIFY(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    if (notesKept >= 0 || notesKept == -2) {
        // The header, the tally's two notes, then the records' notes, 20 bytes each, in the
        // order the restore takes them (the deleted chain's: the last deleted first).
        constexpr int HeaderBytes = 12 + 8 + 3 * 8 + 16 + 8 + 4;
        const QString journal = SetJournal::journalPaths(path).first();
        QByteArray bytes = TestSupport::readAll(journal);
        bytes.truncate(notesKept >= 0 ? HeaderBytes + 20 * (2 + notesKept) : HeaderBytes + 4);
        QVERIFY(TestSupport::writeAll(journal, bytes));
    }
    const QStringList texts = openingTexts(path);
    QVERIFY2(texts.contains(text), qPrintable(texts.join(QStringLiteral("\n--\n"))));
}

void tst_TakenBackMessage::editorsNewRecordNamed_data()
{
    // 0: the last, -1: the first once the journal holds the change, -2: the middle one
    QTest::addColumn<int>("write");
    QTest::newRow("killed at its first write") << -1;
    QTest::newRow("killed at its middle write") << -2;
    QTest::newRow("killed at its last write") << 0;
}

// A new record saved from the editor and cut off by a kill is named by the number it was
// taking, wherever the kill fell: before its record was written too.
void tst_TakenBackMessage::editorsNewRecordNamed()
{
    QFETCH(int, write);
    QTemporaryDir rowFolder;
    const QString path = createListedDataFile(rowFolder.filePath(QStringLiteral("set.ref")), 10);
    QVERIFY(!path.isEmpty());
    const QString dry = rowFolder.filePath(QStringLiteral("dry.ref"));
    QVERIFY(TestSupport::copySet(path, dry));
    QByteArray report;
    int status = TestSupport::runChildReporting(
        "takenbackmessage_editornew", { dry, QStringLiteral("0") }, &report);
    QVERIFY(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const QList<QByteArray> counts = report.split(' ');
    const int writes = counts.value(0).toInt();
    const int first = counts.value(1).toInt();
    QVERIFY2(first > 0 && writes > first, report.constData());
    const int kill = write == 0 ? writes : write == -1 ? first : (first + writes) / 2;
    status = TestSupport::runChildReporting(
        "takenbackmessage_editornew", { path, QString::number(kill) }, &report);
    QVERIFY(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const QString text = QStringLiteral(
        "A change of set.ref was cut off when the program ended. It has been taken back.\n1 "
        "record(s) the change had added are removed (ID 11).");
    const QStringList texts = openingTexts(path);
    QVERIFY2(texts.contains(text), qPrintable(texts.join(QStringLiteral("\n--\n"))));
}

VORN_TEST_MAIN(tst_TakenBackMessage)
#include "tst_takenbackmessage.moc"
