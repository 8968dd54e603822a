/*
 * Deletes records through a window, restores them by its commands, and checks the outcome both
 * when the disk works and when it refuses. Dialogs, message boxes, writes and syncs each pass
 * through a hook that a test can replace, so nothing waits for a user and failures come on demand.
 * The usual path is to open a set, delete rows, install the failing hook, restore, remove the
 * hook, and then look at the messages and the model. The hooks are global, so cleanup() takes them
 * all away after each test.
 */
#include "database.h"
#include "datafile.h"
#include "datafilefixture.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "disktrace.h"
#include "longcommand.h"
#include "mainwindow.h"
#include "messages.h"
#include "restorerecorddialog.h"
#include "savefilecommit.h"
#include "settings.h"
#include "testsupport.h"

#include <QLabel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <memory>

// Restoring deleted records from the window: one change of the store with the records'
// index keys, and a refusal that says what is on the disk and why.
class tst_RestoreCommands : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void thousandRestoredAsOneBatch();
    void refusedRestoreNamesTheReason_data();
    void refusedRestoreNamesTheReason();
    void restoreNeitherWrittenNorPutBack();

private:
    std::unique_ptr<MainWindow> openSet(const QString& path);
    void deleteRows(MainWindow* window, const QVector<short>& rows);
    QString note(MainWindow* window) const;

    std::unique_ptr<QTemporaryDir> folder;
    // The messages shown since the last clearing; deleteRows() empties it, so a test sees only
    // what the restore said.
    QList<Messages::Request> asked;
};

namespace RestoreSeams
{
// Plays the user in the restore dialog: it calls restore() until the dialog accepts. The loop has
// no other end, so a restore() that stopped leading to acceptance would hang the test. Any other
// dialog is rejected.
DialogRunner::Runner choosingAll()
{
    return [](QDialog& dialog) {
        auto* restore = qobject_cast<RestoreRecordDialog*>(&dialog);
        if (restore == nullptr)
            return int(QDialog::Rejected);
        while (dialog.result() != QDialog::Accepted)
            restore->restore();
        return dialog.result();
    };
}

// True means that the write is to fail.
bool failingWrite()
{
    return true;
}

// Sets errno as a failing sync does, since the test looks for the text of that error,
// "Input/output error", in the message.
bool failingSync(int)
{
    errno = EIO;
    return false;
}
} // namespace RestoreSeams

void tst_RestoreCommands::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    // Settings go into the temporary folder, so a run neither reads nor changes those of the user.
    Settings::setInitialDir(folder->filePath(".vorn"), folder->path());
    QVERIFY(QDir().mkpath(folder->filePath(".vorn")));
    asked.clear();
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return QMessageBox::Ok;
    });
    LongCommand::setShowDelay(0);
    LongCommand::setEventPeriod(0);
}

// Resets the hooks even where a test does so itself: a failed check returns from the test function
// at once and skips the lines that would have done it.
void tst_RestoreCommands::cleanup()
{
    DialogRunner::setRunner(nullptr);
    Messages::setHandler(nullptr);
    DiskTrace::setListener(nullptr);
    DataFile::setWriteFailure(nullptr);
    setSyncOverride(nullptr);
    folder.reset();
}

// Returns null when the set does not open, so callers must check the pointer before using it.
std::unique_ptr<MainWindow> tst_RestoreCommands::openSet(const QString& path)
{
    auto window = std::make_unique<MainWindow>(0, false, true);
    QString file = path;
    if (window->openDataFiles(file, true, 0) != 0)
        return nullptr;
    window->show();
    window->jump(1);
    return window;
}

void tst_RestoreCommands::deleteRows(MainWindow* window, const QVector<short>& rows)
{
    DataModel* model = window->recordModel();
    // The leading 0 goes ahead of the row numbers, which count from 1.
    model->multiSelect(QVector<short>({ 0 }) + rows);
    window->delManyRec();
    asked.clear();
}

QString tst_RestoreCommands::note(MainWindow* window) const
{
    const auto* label = window->statusBar()->findChild<QLabel*>(QStringLiteral("fillerLabel"));
    return label ? label->text() : QString();
}

// The window's restore of a thousand records costs the syncs of one batch, not a change of
// its own for each record's keys; every record is found by its author again.
void tst_RestoreCommands::thousandRestoredAsOneBatch()
{
    const QString path = createLargeDataFile(folder->filePath("many.ref"), 1200);
    QVERIFY(!path.isEmpty());
    auto window = openSet(path);
    QVERIFY(window);
    DataModel* model = window->recordModel();
    QVector<short> rows;
    // Steps through the rows by 7. As 7 and 1200 have no common factor, the 1000 numbers are all
    // different, though out of order: k = 171 gives row 1198 and k = 172 wraps round to row 5.
    for (int k = 0; k < 1000; ++k)
        rows << short(1 + (k * 7) % 1200);
    int syncs = 0;
    // The comparison counts as 1 or 0, so only syncs add to the sum among the operations reported.
    DiskTrace::setListener(
        [&syncs](const DiskTrace::Op& op) { syncs += op.kind == DiskTrace::Sync; });
    deleteRows(window.get(), rows);
    // The syncs of deleting the same thousand records serve as the yardstick for the restore; the
    // counter then starts again at zero.
    const int deleteSyncs = syncs;
    QCOMPARE(model->deletedNumber(), 1000);
    syncs = 0;
    DialogRunner::setRunner(RestoreSeams::choosingAll());
    window->restoreManyRec();
    DiskTrace::setListener(nullptr);
    QVERIFY2(asked.isEmpty(), asked.isEmpty() ? "" : qPrintable(asked.at(0).text));
    QCOMPARE(model->deletedNumber(), 0);
    QCOMPARE(model->recordNumber(), 1200);
    qInfo() << "syncs: delete" << deleteSyncs << "restore" << syncs;
    // Two limits: no dearer than the delete, and at most 5 in all. Syncing once for each record
    // would give a thousand or more.
    QVERIFY2(syncs <= deleteSyncs && syncs <= 5, qPrintable(QString::number(syncs)));
    // A sample of 33 authors, from 1 to 1185 in steps of 37. Each key must lead to the record's
    // own number, so keys put back for the wrong record fail too.
    for (int k = 1; k <= 1200; k += 37)
        QCOMPARE(model->findKey(QStringLiteral("Author%1 A").arg(k)), k);
}

// The same refusal is tried through both commands, which must give the same message and leave the
// same state.
void tst_RestoreCommands::refusedRestoreNamesTheReason_data()
{
    QTest::addColumn<bool>("many");
    QTest::newRow("Restore deleted records") << true;
    QTest::newRow("Restore record") << false;
}

// The disk refuses the restore's writes: nothing is restored, and the message names the
// disk's reason and says that the records stay deleted.
void tst_RestoreCommands::refusedRestoreNamesTheReason()
{
    QFETCH(bool, many);
    const QString path = createListedDataFile(folder->filePath("few.ref"), 12);
    QVERIFY(!path.isEmpty());
    auto window = openSet(path);
    QVERIFY(window);
    DataModel* model = window->recordModel();
    deleteRows(window.get(), { 3, 5, 8 });
    QCOMPARE(model->deletedNumber(), 3);
    // Kept for comparison after the refusal: the chain must come back with the same entries in the
    // same order, not just the same length.
    const QVector<short> chain = model->deletedChain();
    DialogRunner::setRunner(RestoreSeams::choosingAll());
    // Installed after the deletion, which has to succeed, and removed again before the checks.
    DataFile::setWriteFailure(RestoreSeams::failingWrite);
    if (many)
        window->restoreManyRec();
    else
        window->restoreRec();
    DataFile::setWriteFailure(nullptr);
    // Exactly one message: a refusal must be neither silent nor told twice.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).kind, Messages::Warning);
    const QString text = asked.at(0).text;
    QVERIFY2(text.startsWith(QStringLiteral("The deleted records could not be restored: the "
                                            "data file could not be written (")),
        qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Input/output error")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("They stay deleted.")), qPrintable(text));
    QCOMPARE(model->deletedNumber(), 3);
    QCOMPARE(model->deletedChain(), chain);
    QCOMPARE(model->recordNumber(), 9);
    // findKey() gives 0 when nothing matches, so no key of the author may have been left in the
    // index by the failed restore.
    QCOMPARE(model->findKey(QStringLiteral("Author5 A")), 0);
}

// Every sync fails, the put-back's too: the message says that the records may read as
// restored or damaged until the data file is opened again (never that they stay as they
// were), the window keeps saying so, and the next opening puts the files back.
void tst_RestoreCommands::restoreNeitherWrittenNorPutBack()
{
    const QString path = createListedDataFile(folder->filePath("unsure.ref"), 12);
    QVERIFY(!path.isEmpty());
    {
        // The block makes sure that this window is gone before the set is opened a second time
        // below.
        auto window = openSet(path);
        QVERIFY(window);
        DataModel* model = window->recordModel();
        deleteRows(window.get(), { 3, 5, 8 });
        QCOMPARE(model->deletedNumber(), 3);
        DialogRunner::setRunner(RestoreSeams::choosingAll());
        // In force during the restore alone, so the restore and the attempt to undo it both fail
        // while the deletion before it was written normally.
        setSyncOverride(RestoreSeams::failingSync);
        window->restoreManyRec();
        setSyncOverride(nullptr);
        QCOMPARE(asked.size(), 1);
        const QString text = asked.at(0).text;
        QVERIFY2(text.contains(QStringLiteral("nor put back as it was (")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Input/output error")), qPrintable(text));
        QVERIFY2(
            text.contains(QStringLiteral("Until the data file is opened again")), qPrintable(text));
        // The promise that the ordinary refusal makes must not appear here, because it can no
        // longer be kept.
        QVERIFY2(!text.contains(QStringLiteral("stay deleted")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("as they were")), qPrintable(text));
        QCOMPARE(model->recordNumber(), 9);
        // The window shows, until the next opening, that what it reads is not trusted.
        QTRY_VERIFY2(note(window.get())
                         .contains(QStringLiteral("Not trusted until the data "
                                                  "file is opened again")),
            qPrintable(note(window.get())));
        QVERIFY(note(window.get()).contains(QStringLiteral("Input/output error")));
        window->close();
    }
    asked.clear();
    // Syncs work again by now, so this opening can finish the putting back: of 12 records, 9 are
    // present and 3 deleted, as before the restore.
    auto window = openSet(path);
    QVERIFY(window);
    QCOMPARE(window->recordModel()->recordNumber(), 9);
    QCOMPARE(window->recordModel()->deletedNumber(), 3);
    QVERIFY(!note(window.get()).contains(QStringLiteral("Not trusted")));
}

VORN_TEST_MAIN(tst_RestoreCommands)
#include "tst_restorecommands.moc"
