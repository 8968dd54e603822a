/*
 * Checks what a user is told after a command is killed halfway through its writes. Each row builds
 * a set of 20 records and runs the command once in a child process on a copy to learn how many
 * writes it makes. It then runs the command on the set itself in a second child, killed at the
 * last of those writes. The parent opens the set in a main window, which takes the change back,
 * and compares the message and the record counts with the row. The write counters are shared
 * between the hook and the child's body, so they are set before the hook goes in.
 */
#include "characters.h"
#include "cutwriterfixture.h"
#include "database.h"
#include "datafile.h"
#include "datafilefixture.h"
#include "mainwindow.h"
#include "messages.h"
#include "setjournal.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <unistd.h>

namespace
{
// File-level because countWrite is handed over as a bare function and has no object to keep its
// state in.
int writesSeen = 0;
int writesLeft = 0;

// Runs ahead of each write, so the write at which the count reaches zero is not made. With
// writesLeft at 3 the first two calls leave 2 and 1, and the third kills the process with two
// writes done. A start value of 0 fails the first test and merely counts.
void countWrite()
{
    ++writesSeen;
    if (writesLeft > 0 && --writesLeft == 0)
        ::raise(SIGKILL);
}

// The stores of one command as the command makes them.
bool runCommand(DataBase* db, const QString& command)
{
    tagDataItems record;
    if (command == QLatin1String("delete")) {
        db->clearItems(&record, RawAccess);
        BatchScope batch(db);
        for (int p = 1; p <= 5; ++p) {
            // The record is read before it is deleted because deleteIndex needs its contents to
            // find the entries to remove.
            const bool read = db->getRawData(p, &record) == 0;
            if (db->deleteRecord(p) != 0 || !read || db->deleteIndex(p, &record) < 0)
                return false;
        }
        return batch.end() == 0;
    }
    if (command == QLatin1String("restore"))
        return db->restoreDeleted(db->deletedChain()).commit == 0;
    if (command == QLatin1String("import")) {
        // One batch around the 30 stores makes them a single change, so a kill at the last write
        // takes back the whole import.
        db->beginBatch();
        for (int i = 0; i < 30; ++i) {
            if (!CutWriter::storeOne(*db, QStringLiteral("Imported %1").arg(i)))
                return false;
        }
        return db->endBatch() == 0;
    }
    // No batch here, unlike the import: a kill in the fifth store leaves the first four standing.
    if (command == QLatin1String("receive")) {
        // Each received record is stored as a change of its own.
        for (int i = 0; i < 5; ++i) {
            if (!CutWriter::storeOne(*db, QStringLiteral("Received %1").arg(i)))
                return false;
        }
        return true;
    }
    if (command == QLatin1String("replace") || command == QLatin1String("field entry")) {
        const bool replace = command == QLatin1String("replace");
        db->beginBatch();
        // The record numbers touched here are the ones the expected messages list: 1 to 8 for
        // replace, 1 to 6 for field entry.
        for (int n = 1; n <= (replace ? 8 : 6); ++n) {
            db->clearItems(&record, PlainAccess);
            if (db->getData(n, &record) != 0)
                return false;
            const int item = replace ? 2 : 11;
            record.item[item]
                = replace ? QStringLiteral("Replaced %1").arg(n) : QStringLiteral("entered");
            // A bit mask with one bit per item: item 2 gives 4, item 11 gives 2048. It has to name
            // the item filled in just above.
            record.modifiedItems = 1 << item;
            if (!DataBase::isStored(db->putData(n, &record)))
                return false;
        }
        return db->endBatch() == 0;
    }
    // The stored sort order: the list backwards.
    db->beginBatch();
    bool written = db->setSortOptions(nullptr) == 0;
    const int count = db->recordNumber();
    // Each record gets its predecessor and successor in the reversed list, with 0 before the first
    // and -1 after the last. With 20 records, row 1 writes getloc(20) with links 0 and getloc(19),
    // row 2 writes getloc(19) with getloc(20) and getloc(18), and row 20 writes getloc(1) with
    // getloc(2) and -1.
    for (int row = 1; written && row <= count; ++row) {
        short links[2];
        links[0] = short(row > 1 ? db->getloc(count - row + 2) : 0);
        links[1] = short(row < count ? db->getloc(count - row) : -1);
        written = db->putSortLink(db->getloc(count - row + 1), links) == 0;
    }
    return written && db->endBatch() == 0;
}

// Arguments: the records file, the command, the write at which the child is killed (0:
// not killed; the writes it made go to descriptor 3).
VORN_TEST_CHILD(cutCommand)
{
    // Syncing is replaced by plain success. A killed process does not lose what it has already
    // written to the system, so the outcome does not depend on it.
    setSyncOverride([](int) { return true; });
    DataBase db;
    if (!CutWriter::openWriter(db, arguments.value(0)))
        return 2;
    // Set after the opening and before the hook is installed, so that writes made by openWriter
    // are not counted.
    writesLeft = arguments.value(2).toInt();
    writesSeen = 0;
    DataFile::setBeforeWrite(countWrite);
    const bool done = runCommand(&db, arguments.value(1));
    // Removed before the count is taken, so that writes made when db goes out of scope are neither
    // counted nor fatal.
    DataFile::setBeforeWrite(nullptr);
    const int seen = writesSeen;
    // Exit codes tell the failures apart: 2 for the opening, 3 for the command, 4 for reporting
    // the count.
    if (::write(3, &seen, sizeof seen) != sizeof seen)
        return 4;
    return done ? 0 : 3;
}

// The writes the command makes, run over a copy of the set; -1 when it failed.
int writesOf(const QString& path, const QString& command)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return -1;
    TestSupport::ChildOptions options;
    options.passFd = channel[1];
    const qint64 child = TestSupport::startChild("cutCommand", { path, command, "0" }, options);
    ::close(channel[1]);
    int seen = -1;
    // The parent has closed its own write end by now, so a child that dies without reporting ends
    // this read with 0 bytes instead of blocking it.
    const bool told = ::read(channel[0], &seen, sizeof seen) == sizeof seen;
    ::close(channel[0]);
    const int status = TestSupport::waitChild(child);
    return told && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seen : -1;
}

// Spells the numbers out as the messages do: ids(1, 5) gives "1, 2, 3, 4, 5".
QString ids(int from, int to)
{
    QStringList list;
    for (int p = from; p <= to; ++p)
        list << QString::number(p);
    return list.join(QStringLiteral(", "));
}
} // namespace

// A change cut off by a kill is told by the opening that takes it back as what its records
// are now: back as they were, deleted still (and restorable), or gone.
class tst_CutCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void toldByWhatItDid_data();
    void toldByWhatItDid();

private:
    QList<Messages::Request> told;
};

void tst_CutCommands::initTestCase()
{
    setSyncOverride([](int) { return true; });
    // Requests are recorded and answered at once, so no message box waits for a user. Questions
    // get No, the rest Ok.
    Messages::setHandler([this](const Messages::Request& request) {
        told << request;
        return request.kind == Messages::Question ? QMessageBox::No : QMessageBox::Ok;
    });
}

void tst_CutCommands::cleanupTestCase()
{
    setSyncOverride(nullptr);
    Messages::setHandler(nullptr);
}

void tst_CutCommands::toldByWhatItDid_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("live");
    QTest::addColumn<int>("deleted");
    const QString cut = QStringLiteral("A change of set.ref was cut off when the program ended. ");
    QTest::newRow("Delete") << "delete"
                            << cut
            + QStringLiteral("It has been taken back: the records with ID %1 are as they were "
                             "before it.")
                  .arg(ids(1, 5))
                            << 20 << 0;
    QTest::newRow("Restore") << "restore"
                             << cut
            + QStringLiteral("It has been taken back.\n10 record(s) the change was restoring stay "
                             "deleted (ID %1): they can be restored again.")
                  .arg(ids(11, 20))
                             << 10 << 10;
    // The 30 imported records follow the 20 present, so they are 21 to 50. The message names the
    // first 20 of them, 21 to 40, and counts the other 10.
    QTest::newRow("import") << "import"
                            << cut
            + QStringLiteral("It has been taken back.\n30 record(s) the change had added are "
                             "removed (ID %1 and 10 more).")
                  .arg(ids(21, 40))
                            << 20 << 0;
    QTest::newRow("Replace") << "replace"
                             << cut
            + QStringLiteral("It has been taken back: the records with ID %1 are as they were "
                             "before it.")
                  .arg(ids(1, 8))
                             << 20 << 0;
    // Records 21 to 24 were complete changes and stay, which makes 24 live. The fifth, 25, is the
    // one cut off.
    QTest::newRow("Receive") << "receive"
                             << cut
            + QStringLiteral("It has been taken back.\n1 record(s) the change had added are "
                             "removed (ID 25).")
                             << 24 << 0;
    QTest::newRow("batch field entry") << "field entry"
                                       << cut
            + QStringLiteral("It has been taken back: the records with ID %1 are as they were "
                             "before it.")
                  .arg(ids(1, 6)) << 20 << 0;
    QTest::newRow("stored sort order") << "sort order"
                                       << cut
            + QStringLiteral("It has been taken back: the records with ID %1 are as they were "
                             "before it.")
                  .arg(ids(1, 20)) << 20
                                       << 0;
}

void tst_CutCommands::toldByWhatItDid()
{
    QFETCH(QString, command);
    QFETCH(QString, text);
    QFETCH(int, live);
    QFETCH(int, deleted);
    QTemporaryDir folder;
    const QString path = createListedDataFile(folder.filePath(QStringLiteral("set.ref")), 20);
    QVERIFY(!path.isEmpty());
    if (command == QLatin1String("restore")) {
        // Records 11 to 20 deleted, for the Restore to take back.
        DataBase db;
        QVERIFY(CutWriter::openWriter(db, path));
        tagDataItems record;
        db.clearItems(&record, RawAccess);
        for (int p = 11; p <= 20; ++p) {
            QCOMPARE(db.getRawData(p, &record), 0);
            QCOMPARE(db.deleteRecord(p), 0);
            QVERIFY(db.deleteIndex(p, &record) >= 0);
        }
        // Closed before the set is copied and before a child opens it.
        db.closeDataBase();
    }
    // The counting run changes its set, so it gets a copy; the killed run must start from the same
    // state for the count to hold.
    const QString dry = folder.filePath(QStringLiteral("dry.ref"));
    QVERIFY(TestSupport::copySet(path, dry));
    const int writes = writesOf(dry, command);
    QVERIFY(writes > 0);
    // Killed before its last write: the change is cut off with all but that written.
    QVERIFY(CutWriter::runKilled("cutCommand", { path, command, QString::number(writes) }));
    // Makes sure the kill really left an unfinished change; without one the opening would have
    // nothing to take back or tell.
    QVERIFY(SetJournal::pending(SetJournal::journalPaths(path)));

    // Drops requests recorded in earlier rows, which could otherwise satisfy the search below.
    told.clear();
    MainWindow window(0, false, true);
    QString file = path;
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    QStringList texts;
    for (const Messages::Request& request : std::as_const(told))
        texts << request.text;
    // The opening may tell other things as well, so the text is looked for among the requests, and
    // a failure prints them all.
    QVERIFY2(texts.contains(text), qPrintable(texts.join(QStringLiteral("\n--\n"))));
    // What the message says is what the data file holds.
    QCOMPARE(window.recordModel()->recordNumber(), live);
    QCOMPARE(window.recordModel()->deletedNumber(), deleted);
}

VORN_TEST_MAIN(tst_CutCommands)
#include "tst_cutcommands.moc"
