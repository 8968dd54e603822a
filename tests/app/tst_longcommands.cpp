/*
 * Runs the main window's commands over whole generated data files and checks what the user would
 * see meanwhile and what the records hold afterwards. The 30000-record set is generated once into
 * master; init copies it to a fresh folder for each test, and openFull opens that copy. Progress
 * windows are noted in shown and message boxes in asked, while dialogs are worked directly or
 * through DialogRunner. The shown handler runs in the middle of a command, so tests also use it to
 * cancel, press keys, drop data or call further commands.
 */
#include "datafile.h"
#include "datafilefixture.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "enterfielddialog.h"
#include "listview.h"
#include "longcommand.h"
#include "mainwindow.h"
#include "messages.h"
#include "movefielddialog.h"
#include "receiverecorddialog.h"
#include "restorerecorddialog.h"
#include "savefilecommit.h"
#include "settings.h"
#include "testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCryptographicHash>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

// Commands over every record of a full set: the wait cursor, a window-modal progress
// window, Cancel only where a stop leaves each record whole, and no second command while
// one runs.
class tst_LongCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void deleteSelectedShowsProgress();
    void secondCommandRefusedWhileRunning();
    void progressWithoutCancelStays();
    void exchangeShowsProgress();
    void exchangeCancelKeepsWhatWasDone();
    void dropRefusedWhileRunning();
    void batchEntryShowsProgress();
    void restoreManyShowsProgress();
    void restoreManyAsOneByOne_data();
    void restoreManyAsOneByOne();
    void sendShowsProgress();
    void sendCancelLeavesClipboard();
    void receiveReadsUnderWaitCursor();
    void checkShowsProgress_data();
    void checkShowsProgress();

private:
    // What a progress window looked like when it was shown, copied out because the checks run
    // after the command has ended. The defaults are the values most checks would fail on, and
    // parent is just compared, not followed.
    struct Shown {
        QString label;
        Qt::WindowModality modality = Qt::NonModal;
        bool cancelButton = false;
        bool waitCursor = false;
        QWidget* parent = nullptr;
    };
    std::unique_ptr<MainWindow> openFull();
    std::unique_ptr<MainWindow> openSet(const QString& path);
    // A copy of the generated set of three thousand records at path.
    void copyThree(const QString& path);
    void selectAll(DataModel* model);
    int exchangeKeywordsAndAuthors(MainWindow* window, DataModel* model);
    int readRecord(DataModel* model, int n, tagDataItems* record);

    // Row numbers are passed as short, whose largest value is 32767 on the usual platforms, so a
    // larger set must stay below that.
    static constexpr int Records = 30000;
    static constexpr int Three = 3000;
    // master holds the generated sets for the whole run; folder holds the copies that a single
    // test may change.
    QTemporaryDir* master = nullptr;
    QTemporaryDir* folder = nullptr;
    QList<Messages::Request> asked;
    QList<Shown> shown;
};

void tst_LongCommands::initTestCase()
{
    // Nothing here cuts the power: the store's syncs need not wait for the disk.
    setSyncOverride([](int) { return true; });
    // Ok also serves as the yes to a confirmation, so commands that ask first go on without a
    // user.
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return QMessageBox::Ok;
    });
    master = new QTemporaryDir;
    QVERIFY(master->isValid());
    Settings::setInitialDir(master->filePath(".vorn"), master->path());
    QVERIFY(QDir().mkpath(master->filePath(".vorn")));
    // The tests rely on the generated contents: record n has the author "Author<n> A" and the
    // keyword "kw<n % 7>", so record 15000 has "Author15000 A" and "kw6".
    QVERIFY(!createLargeDataFile(master->filePath("full.ref"), Records).isEmpty());
    // Shown at once, so that its showing does not hang on the machine's speed.
    LongCommand::setShowDelay(0);
    LongCommand::setEventPeriod(0);
}

void tst_LongCommands::cleanupTestCase()
{
    // The handlers below hold this object, so they are taken off while it still exists.
    setSyncOverride(nullptr);
    LongCommand::setShownHandler(nullptr);
    Messages::setHandler(nullptr);
    delete master;
}

void tst_LongCommands::init()
{
    asked.clear();
    shown.clear();
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    Settings::setInitialDir(folder->filePath(".vorn"), folder->path());
    QVERIFY(QDir().mkpath(folder->filePath(".vorn")));
    // The three files make up one set and have to be copied together.
    for (const char* suffix : { ".ref", ".ovf", ".idx" })
        QVERIFY(QFile::copy(master->filePath(QStringLiteral("full") + suffix),
            folder->filePath(QStringLiteral("full") + suffix)));
    // The default handler, which takes notes and does not interfere. A test that sets its own
    // replaces it, and shown then stays empty unless that handler fills it.
    LongCommand::setShownHandler([this](QProgressDialog* progress) {
        Shown s;
        s.label = progress->labelText();
        s.modality = progress->windowModality();
        // QProgressDialog keeps its Cancel button as a child widget, so a window without any push
        // button offers no Cancel.
        s.cancelButton = !progress->findChildren<QPushButton*>().isEmpty();
        s.waitCursor = QApplication::overrideCursor() != nullptr
            && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        s.parent = progress->parentWidget();
        shown << s;
    });
}

// A failed check returns from the test at once, and Qt Test still calls cleanup. Handlers that
// refer to the test's locals are therefore removed here, whichever way the test ended.
void tst_LongCommands::cleanup()
{
    LongCommand::setShownHandler(nullptr);
    DialogRunner::setRunner(nullptr);
    DataFile::setBeforeWrite(nullptr);
    delete folder;
    folder = nullptr;
}

// Null when the file does not open. The window is really shown, since modality and visibility are
// part of what is tested. As a local of the test it is gone before cleanup deletes the folder.
std::unique_ptr<MainWindow> tst_LongCommands::openFull()
{
    auto window = std::make_unique<MainWindow>(0, false, true);
    QString path = folder->filePath("full.ref");
    if (window->openDataFiles(path, true, 0) != 0)
        return nullptr;
    window->show();
    window->jump(1);
    return window;
}

void tst_LongCommands::selectAll(DataModel* model)
{
    // Element 0 is not a row.
    QVector<short> rows { 0 };
    // The counter is an int and is narrowed just for storing, so a set of three records gives { 0,
    // 1, 2, 3 }.
    for (int n = 1; n <= model->recordNumber(); ++n)
        rows << short(n);
    model->multiSelect(rows);
}

// Exchanges the keywords and authors of the selected records through the dialog; its result.
int tst_LongCommands::exchangeKeywordsAndAuthors(MainWindow* window, DataModel* model)
{
    MoveFieldDialog dialog(model, window);
    // Positions in the boxes are one below the item numbers: 0 is item 1, the authors, and 4 is
    // item 5, the keywords.
    dialog.fieldABox->setCurrentIndex(0);
    dialog.fieldBBox->setCurrentIndex(4);
    dialog.exchangeButton->setChecked(true);
    dialog.show();
    // The click runs the whole exchange before it returns, so the result can be read straight away
    // without an event loop of the dialog's own.
    dialog.okButton->click();
    return dialog.result();
}

// Returns getRecord's code, 0 for success. The items are cleared first, so callers can pass a
// fresh, unfilled record.
int tst_LongCommands::readRecord(DataModel* model, int n, tagDataItems* record)
{
    model->clearItems(record, PlainAccess);
    return model->getRecord(n, record);
}

void tst_LongCommands::deleteSelectedShowsProgress()
{
    auto window = openFull();
    QVERIFY(window);
    DataModel* model = window->recordModel();
    QCOMPARE(model->recordNumber(), Records);
    selectAll(model);
    QCOMPARE(model->selectedNumber(), Records);
    window->delManyRec();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).label, QStringLiteral("Deleting records..."));
    QCOMPARE(shown.at(0).modality, Qt::WindowModal);
    QCOMPARE(shown.at(0).parent, window.get());
    QVERIFY(shown.at(0).waitCursor);
    // A stop halfway would leave records neither listed nor deleted.
    QVERIFY(!shown.at(0).cancelButton);
    // The records have moved from listed to deleted as a whole: 30000 and 0 before, 0 and 30000
    // after.
    QCOMPARE(model->recordNumber(), 0);
    QCOMPARE(model->deletedNumber(), Records);
    // The running state and the override cursor must both be given back, or later commands would
    // be refused or the wait cursor would stay.
    QVERIFY(!LongCommand::running());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

// Commands asked for from the window's events while a deletion runs do nothing.
void tst_LongCommands::secondCommandRefusedWhileRunning()
{
    auto window = openFull();
    QVERIFY(window);
    DataModel* model = window->recordModel();
    selectAll(model);
    // Starts at -1 so that a handler that was not called cannot pass for one during which no
    // message came up.
    int askedDuring = -1;
    LongCommand::setShownHandler([&](QProgressDialog*) {
        // The outer deletion may have asked something already, so messages are counted from here
        // and not from zero.
        const int before = int(asked.size());
        window->delManyRec();
        window->delrecord();
        window->restoreRec();
        window->enterField();
        window->moveField();
        // Closing is refused like the commands; the visibility check after the deletion proves it.
        window->close();
        askedDuring = int(asked.size()) - before;
    });
    window->delManyRec();
    QCOMPARE(askedDuring, 0);
    QVERIFY(window->isVisible());
    QCOMPARE(model->recordNumber(), 0);
    QCOMPARE(model->deletedNumber(), Records);
}

// Escape or the close box on a progress window without Cancel would hide it while the
// deletion goes on, and the window behind it would take input again.
void tst_LongCommands::progressWithoutCancelStays()
{
    auto window = openFull();
    QVERIFY(window);
    DataModel* model = window->recordModel();
    selectAll(model);
    bool stayed = false;
    LongCommand::setShownHandler([&](QProgressDialog* progress) {
        // The key press and close() both take effect before returning, so the next line sees their
        // outcome. Being visible is not enough: the window must also still be the active modal
        // one, which is what blocks the main window.
        QTest::keyClick(progress, Qt::Key_Escape);
        progress->close();
        stayed = progress->isVisible() && QApplication::activeModalWidget() == progress;
    });
    window->delManyRec();
    QVERIFY(stayed);
    QCOMPARE(model->recordNumber(), 0);
    QCOMPARE(model->deletedNumber(), Records);
    QVERIFY(!LongCommand::running());
}

void tst_LongCommands::exchangeShowsProgress()
{
    auto window = openFull();
    QVERIFY(window);
    DataModel* model = window->recordModel();
    selectAll(model);
    QCOMPARE(exchangeKeywordsAndAuthors(window.get(), model), int(QDialog::Accepted));
    QVERIFY(asked.isEmpty());
    QVERIFY(!shown.isEmpty());
    // More than one progress window may appear during the exchange. The last one must be that of
    // the change itself, while the loop below holds them all to the same rules.
    QCOMPARE(shown.last().label, QStringLiteral("Changing the selected records..."));
    for (const Shown& s : shown) {
        QCOMPARE(s.modality, Qt::WindowModal);
        QVERIFY(s.cancelButton);
        QVERIFY(s.waitCursor);
    }
    // The first, a middle and the last record. Record 15000 must now have "kw6" in item 1 and
    // "Author15000 A" in item 5.
    for (int n : { 1, 15000, Records }) {
        tagDataItems record;
        QCOMPARE(readRecord(model, n, &record), 0);
        QCOMPARE(record.item[1], QStringLiteral("kw%1").arg(n % 7));
        QCOMPARE(record.item[5], QStringLiteral("Author%1 A").arg(n));
    }
}

// Cancel stops between two records: those done stay exchanged, the others stay as they
// were, and the report says how many were changed.
void tst_LongCommands::exchangeCancelKeepsWhatWasDone()
{
    auto window = openFull();
    QVERIFY(window);
    DataModel* model = window->recordModel();
    selectAll(model);
    LongCommand::setShownHandler([](QProgressDialog* progress) {
        // Cancelling by label lets any other progress window run on, so that the stop falls in the
        // changing of the records.
        if (progress->labelText() == QStringLiteral("Changing the selected records..."))
            progress->cancel();
    });
    // A stopped exchange still ends the dialog as accepted, because what was done is kept.
    QCOMPARE(exchangeKeywordsAndAuthors(window.get(), model), int(QDialog::Accepted));
    int exchanged = 0;
    // A record must be wholly exchanged or wholly untouched. Record 8 may hold "kw1" and "Author8
    // A" in items 1 and 5 or the reverse; a mixture fails. The count is taken from the records
    // themselves and then held against the number in the warning.
    for (int n = 1; n <= Records; ++n) {
        tagDataItems record;
        QCOMPARE(readRecord(model, n, &record), 0);
        const QString author = QStringLiteral("Author%1 A").arg(n);
        const QString keyword = QStringLiteral("kw%1").arg(n % 7);
        if (record.item[1] == keyword && record.item[5] == author)
            ++exchanged;
        else
            QVERIFY2(
                record.item[1] == author && record.item[5] == keyword, qPrintable(record.item[1]));
    }
    QVERIFY(exchanged < Records);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).kind, Messages::Warning);
    QVERIFY2(asked.at(0).text.startsWith(
                 QStringLiteral("The run was stopped: %1 records were changed").arg(exchanged)),
        qPrintable(asked.at(0).text));
}

// A drop reaches the window between records too: records dropped then would move the rows
// the exchange works on, so that some are exchanged twice and others not at all.
void tst_LongCommands::dropRefusedWhileRunning()
{
    auto window = openFull();
    QVERIFY(window);
    DataModel* model = window->recordModel();
    selectAll(model);
    QFile paper(folder->filePath("paper.pdf"));
    QVERIFY(paper.open(QIODevice::WriteOnly));
    paper.close();
    int accepted = 0;
    int drops = 0;
    LongCommand::setShownHandler([&](QProgressDialog* progress) {
        // Dropping during this one window keeps the expected number of drops at exactly two.
        if (progress->labelText() != QStringLiteral("Changing the selected records..."))
            return;
        QMimeData record;
        // One record in the transfer text form that sendRecord also puts on the clipboard.
        // Accepted, it would add a row to the set.
        record.setText(QStringLiteral("TransferFile 1 1 other 1\n26/01/01\nDropped A\nDropped\n"
                                      "J Drop 1:1\n1999\n \n \n \nEJ\n \n \n \n \n\n"));
        QMimeData file;
        // A local file and a web address together; taken as links they would leave a copied file
        // or a line in a memo, and both are looked for below.
        file.setUrls({ QUrl::fromLocalFile(paper.fileName()), QUrl("https://example.org/a") });
        for (QMimeData* data : { &record, &file }) {
            QDropEvent drop(QPointF(40, 60), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                Qt::NoModifier);
            // The event starts out ignored, so isAccepted can turn true just through receiveDrop.
            drop.ignore();
            window->receiveDrop(&drop, nullptr);
            ++drops;
            accepted += drop.isAccepted() ? 1 : 0;
        }
    });
    exchangeKeywordsAndAuthors(window.get(), model);
    QCOMPARE(drops, 2);
    QCOMPARE(accepted, 0);
    QVERIFY(asked.isEmpty());
    QCOMPARE(model->recordNumber(), Records);
    // Every record is read, since a shifted row would spoil single ones: exchanged twice, a record
    // has its author back in item 1, and skipped, it still has it there. Either way item 5 is
    // wrong.
    for (int n = 1; n <= Records; ++n) {
        tagDataItems record;
        QCOMPARE(readRecord(model, n, &record), 0);
        QVERIFY2(record.item[5] == QStringLiteral("Author%1 A").arg(n), qPrintable(record.item[5]));
        QVERIFY(!record.item[10].contains(QStringLiteral("example.org")));
    }
    // Linked files go to a folder named after the data file, so its absence shows that nothing was
    // copied.
    QVERIFY(!QDir(folder->filePath("full")).exists());
}

void tst_LongCommands::batchEntryShowsProgress()
{
    auto window = openFull();
    QVERIFY(window);
    DataModel* model = window->recordModel();
    selectAll(model);
    EnterFieldDialog dialog(model, window.get());
    // As in the exchange, the position is one below the item number: 10 fills item 11.
    dialog.fieldBox->setCurrentIndex(10);
    dialog.textEdit->setText(QStringLiteral("entered"));
    dialog.show();
    dialog.okButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(asked.isEmpty());
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.last().label, QStringLiteral("Changing the selected records..."));
    QCOMPARE(shown.last().modality, Qt::WindowModal);
    QVERIFY(shown.last().cancelButton);
    for (int n : { 1, 29999, Records }) {
        tagDataItems record;
        QCOMPARE(readRecord(model, n, &record), 0);
        QCOMPARE(record.item[11], QStringLiteral("entered"));
    }
}

namespace
{

// Writes to any data file made while no wait cursor was shown.
int writesWithoutWait = 0;

// Called before each write while it is set as the DataFile hook. It captures nothing, so the count
// lives outside it and a test must reset it before use.
void noteWriteCursor()
{
    const QCursor* cursor = QApplication::overrideCursor();
    if (cursor == nullptr || cursor->shape() != Qt::WaitCursor)
        ++writesWithoutWait;
}

// Works the restore dialog: restores the records at the positions chosen, skips the others.
DialogRunner::Runner restoring(const std::function<bool(int)>& choose)
{
    // choose is copied into the runner, which is called long after this function has returned.
    return [choose](QDialog& dialog) {
        auto* restore = qobject_cast<RestoreRecordDialog*>(&dialog);
        if (restore == nullptr)
            return int(QDialog::Rejected);
        // k is the position in the dialog's sequence, from 0. Both restore and skip move on by one
        // record, and the loop counts on the dialog accepting itself after the last.
        for (int k = 0; dialog.result() != QDialog::Accepted; ++k) {
            if (choose(k))
                restore->restore();
            else
                restore->skip();
        }
        return dialog.result();
    };
}

// Clipboard text that notes the cursor shown whenever its text is read.
class WatchedText : public QMimeData
{
public:
    // Both notes are mutable because retrieveData, where they are taken, is const in QMimeData.
    mutable int reads = 0;
    mutable bool readWithoutWait = false;

protected:
    QVariant retrieveData(const QString& type, QMetaType preferred) const override
    {
        ++reads;
        const QCursor* cursor = QApplication::overrideCursor();
        if (cursor == nullptr || cursor->shape() != Qt::WaitCursor)
            readWithoutWait = true;
        return QMimeData::retrieveData(type, preferred);
    }
};

} // namespace

// The set is generated on first use and then kept in master for later tests. The path must end in
// a four-character suffix, as "many/three.ref" gives the base "many/three", and its folder must
// exist already.
void tst_LongCommands::copyThree(const QString& path)
{
    if (!QFileInfo::exists(master->filePath("three.ref")))
        QVERIFY(!createLargeDataFile(master->filePath("three.ref"), Three).isEmpty());
    const QString base = path.left(path.size() - 4);
    for (const char* suffix : { ".ref", ".ovf", ".idx" })
        QVERIFY(QFile::copy(
            master->filePath(QStringLiteral("three") + suffix), base + QLatin1String(suffix)));
}

// Does for a set at any path what openFull does for the full one, with null when it does not open.
std::unique_ptr<MainWindow> tst_LongCommands::openSet(const QString& path)
{
    auto window = std::make_unique<MainWindow>(0, false, true);
    QString file = path;
    if (window->openDataFiles(file, true, 0) != 0)
        return nullptr;
    window->show();
    window->jump(1);
    return window;
}

// The whole restore runs under the long-command window: the chain's records are taken off
// and the list and the index get them back while the wait cursor shows.
void tst_LongCommands::restoreManyShowsProgress()
{
    const QString path = folder->filePath("three.ref");
    copyThree(path);
    auto window = openSet(path);
    QVERIFY(window);
    DataModel* model = window->recordModel();
    selectAll(model);
    window->delManyRec();
    QCOMPARE(model->deletedNumber(), Three);
    // Forgets the deletion's progress window, so that the count below covers the restore alone.
    shown.clear();
    DialogRunner::setRunner(restoring([](int) { return true; }));
    writesWithoutWait = 0;
    // Set after the deletion and taken off right after the restore, so that no other writes are
    // counted.
    DataFile::setBeforeWrite(noteWriteCursor);
    window->restoreManyRec();
    DataFile::setBeforeWrite(nullptr);
    DialogRunner::setRunner(nullptr);
    QCOMPARE(writesWithoutWait, 0);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).label, QStringLiteral("Restoring records..."));
    QCOMPARE(shown.at(0).modality, Qt::WindowModal);
    QVERIFY(shown.at(0).waitCursor);
    QVERIFY(!shown.at(0).cancelButton);
    // asked was not cleared in between, so deletion and restore together may put just this one
    // question.
    QVERIFY(asked.size() == 1 && asked.at(0).kind == Messages::Question);
    QCOMPARE(model->recordNumber(), Three);
    QCOMPARE(model->deletedNumber(), 0);
    QVERIFY(model->deletedChain().isEmpty());
    QVERIFY(!LongCommand::running());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

// The chosen records leave the chain as they would one at a time: the records file ends
// byte for byte the same.
void tst_LongCommands::restoreManyAsOneByOne_data()
{
    // A row picks the chain positions k with k % every == offset. With 1000 deleted records, 2 and
    // 1 pick the 500 odd positions, while 3000 with 0 or 999 picks just that one position, as k
    // stays below 3000.
    QTest::addColumn<int>("every");
    QTest::addColumn<int>("offset");
    QTest::newRow("all") << 1 << 0;
    QTest::newRow("every other") << 2 << 1;
    QTest::newRow("every seventh") << 7 << 3;
    QTest::newRow("the first only") << Three << 0;
    QTest::newRow("the last only") << Three << 999;
}

void tst_LongCommands::restoreManyAsOneByOne()
{
    QFETCH(int, every);
    QFETCH(int, offset);
    QVERIFY(QDir().mkpath(folder->filePath("many")));
    QVERIFY(QDir().mkpath(folder->filePath("single")));
    const QString many = folder->filePath("many/three.ref");
    const QString single = folder->filePath("single/three.ref");
    copyThree(many);
    copyThree(single);
    // A thousand records deleted in a scattered order.
    QVector<short> rows;
    // 1327 and 3000 have no common factor, so the thousand rows are all different: 1, 1328, 2655,
    // 982 and so on. A repeated row would make the deleted count fall short of 1000.
    for (int k = 0; k < 1000; ++k)
        rows << short(1 + (k * 1327) % Three);
    QVector<short> chosen;
    {
        // The block ends the window's life, so the set is closed before the files are compared.
        auto window = openSet(many);
        QVERIFY(window);
        DataModel* model = window->recordModel();
        model->multiSelect(QVector<short>({ 0 }) + rows);
        window->delManyRec();
        QCOMPARE(model->deletedNumber(), 1000);
        // Taken before the restore, which changes the chain. Position k here is the record the
        // dialog offers at its step k, so chosen lists what the runner will restore.
        const QVector<short> chain = model->deletedChain();
        QCOMPARE(chain.size(), 1000);
        for (int k = 0; k < chain.size(); ++k) {
            if (k % every == offset)
                chosen << chain.at(k);
        }
        DialogRunner::setRunner(restoring([&](int k) { return k % every == offset; }));
        window->restoreManyRec();
        DialogRunner::setRunner(nullptr);
        // For every seventh from position 3, 143 records are chosen, which leaves 857 deleted and
        // 2143 listed.
        QCOMPARE(model->deletedNumber(), 1000 - int(chosen.size()));
        QCOMPARE(model->recordNumber(), Three - 1000 + int(chosen.size()));
    }
    {
        auto window = openSet(single);
        QVERIFY(window);
        DataModel* model = window->recordModel();
        model->multiSelect(QVector<short>({ 0 }) + rows);
        window->delManyRec();
        // Same records in the same order, one call each. undeleteRecord answers with the record's
        // own number when it succeeds.
        for (short p : chosen)
            QCOMPARE(model->undeleteRecord(p), int(p));
    }
    // Both sets began as copies of the same files and had the same rows deleted, so a difference
    // could come just from the way of restoring.
    QCOMPARE(TestSupport::readSetFile(many), TestSupport::readSetFile(single));
}

void tst_LongCommands::sendShowsProgress()
{
    auto window = openFull();
    QVERIFY(window);
    DataModel* model = window->recordModel();
    selectAll(model);
    // A known text beforehand shows that the command really replaced the clipboard's contents.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    window->sendRecord();
    QVERIFY(asked.isEmpty());
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).label, QStringLiteral("Sending records..."));
    QCOMPARE(shown.at(0).modality, Qt::WindowModal);
    QVERIFY(shown.at(0).waitCursor);
    // Nothing is changed by a stop: the clipboard stays as it was.
    QVERIFY(shown.at(0).cancelButton);
    const QString text = QApplication::clipboard()->text();
    // The header gives the number of records, and the author of the last one shows that the text
    // runs to the end of the set.
    QVERIFY(text.startsWith(QStringLiteral("TransferFile %1 ").arg(Records)));
    QVERIFY(text.contains(QStringLiteral("\nAuthor30000 A\n")));
    QVERIFY(!LongCommand::running());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void tst_LongCommands::sendCancelLeavesClipboard()
{
    auto window = openFull();
    QVERIFY(window);
    selectAll(window->recordModel());
    QApplication::clipboard()->setText(QStringLiteral("before"));
    // Cancels whatever progress window appears. Unlike a stopped exchange, a stopped send leaves
    // nothing to report, so no message is expected.
    LongCommand::setShownHandler([](QProgressDialog* progress) { progress->cancel(); });
    window->sendRecord();
    QVERIFY(asked.isEmpty());
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    QVERIFY(!LongCommand::running());
}

// Many records on the clipboard are read under the wait cursor, before the dialog shows.
void tst_LongCommands::receiveReadsUnderWaitCursor()
{
    auto window = openFull();
    QVERIFY(window);
    DataModel* model = window->recordModel();
    QString text = QStringLiteral("TransferFile 2 1 other 1 2\n");
    for (int k = 1; k <= 2; ++k)
        text += QStringLiteral("26/01/01\nSent%1 A\nSent %1\nJ Sent 1:1\n1999\n \n \n "
                               "\nEJ\n \n \n \n \n\n")
                    .arg(k);
    auto* data = new WatchedText;
    data->setText(text);
    // The clipboard takes ownership of the data. The pointer stays good for the checks below until
    // the clipboard is cleared.
    QApplication::clipboard()->setMimeData(data);
    bool dialogShown = false;
    DialogRunner::setRunner([&](QDialog& dialog) {
        dialogShown = qobject_cast<ReceiveRecordDialog*>(&dialog) != nullptr;
        // The dialog waits for the user without the wait cursor.
        dialogShown = dialogShown && QApplication::overrideCursor() == nullptr;
        // Rejecting means nothing is received, so the record count must stay as it was.
        dialog.reject();
        return int(QDialog::Rejected);
    });
    window->receiveRecord();
    DialogRunner::setRunner(nullptr);
    QVERIFY(dialogShown);
    // Without at least one read, the check on the cursor would pass without having tested
    // anything.
    QVERIFY(data->reads > 0);
    QVERIFY(!data->readWithoutWait);
    QCOMPARE(model->recordNumber(), Records);
    QVERIFY(!LongCommand::running());
    QApplication::clipboard()->clear();
}

void tst_LongCommands::checkShowsProgress_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("let run") << false;
    QTest::newRow("stopped") << true;
}

// The data-file check of a full set shows a window-modal progress window with Cancel; a check
// stopped there says so and leaves the files as they were.
void tst_LongCommands::checkShowsProgress()
{
    QFETCH(bool, cancel);
    auto window = openFull();
    QVERIFY(window);
    // One hash over the three files in a fixed order, so a changed byte in any of them shows.
    const auto digest = [this]() {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        for (const char* suffix : { ".ref", ".ovf", ".idx" }) {
            QFile file(folder->filePath(QStringLiteral("full") + suffix));
            if (file.open(QIODevice::ReadOnly))
                hash.addData(&file);
        }
        return hash.result();
    };
    // The files are hashed while closed, so that both digests see them in the same settled state;
    // the model is then opened again for the check itself.
    window->recordModel()->closeDatabase();
    const QByteArray before = digest();
    QCOMPARE(window->recordModel()->openDatabase(QIODevice::ReadWrite), 0);
    window->recordModel()->initializeDatabase();
    // Replaces the handler from init, so it has to take its own notes before it cancels; otherwise
    // shown would be empty.
    LongCommand::setShownHandler([this, cancel](QProgressDialog* progress) {
        Shown s;
        s.label = progress->labelText();
        s.modality = progress->windowModality();
        s.cancelButton = !progress->findChildren<QPushButton*>().isEmpty();
        shown << s;
        if (cancel)
            progress->cancel();
    });
    window->checkDatabase();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).label, QStringLiteral("Checking the data files..."));
    QCOMPARE(shown.at(0).modality, Qt::WindowModal);
    QVERIFY(shown.at(0).cancelButton);
    // One message in either case, and the flag decides which text is due.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).text,
        cancel ? QStringLiteral("The check was stopped: the data files are as they were.")
               : QStringLiteral("All files are in healthy state."));
    QCOMPARE(window->recordModel()->recordNumber(), Records);
    window->recordModel()->closeDatabase();
    // Holds for both rows: a full check of healthy files must leave their bytes alone just as a
    // stopped one does.
    QCOMPARE(digest(), before);
}

VORN_TEST_MAIN(tst_LongCommands)
#include "tst_longcommands.moc"
