/*
 * Drives real main windows through Qt Test: each test builds a window, mostly opens a small data
 * file made for it, and checks the menus, toolbars, status bar, dialogs and printed output that
 * follow. init() gives each test or data row an empty folder, message log and clipboard, and
 * cleanup() removes the folder again. Message boxes, file choosers, the print chooser and dialogs
 * are answered by installed handlers, so no test waits for a user. Handlers that refer to a test's
 * local variables have to be reset before that test returns. Expected entries are compared as
 * strings in the notation of describe(), and commands are looked up by their full text, mnemonic
 * sign included.
 */
#include "bundlepaths.h"
#include "datafilefixture.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "filechooser.h"
#include "listview.h"
#include "mainwindow.h"
#include "messages.h"
#include "newfiledialog.h"
#include "openfiledialog.h"
#include "printchooser.h"
#include "printformatdialog.h"
#include "settings.h"
#include "testsupport.h"
#include "today.h"

#include <QAction>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPageRanges>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <functional>

// Menus, toolbars, status bar and command enabling of the main window in its start form
// and, after a data file has been opened, in its full form.
class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // An empty folder name drops the redirection made in initTestCase(), whose temporary tree goes
    // away with the test object.
    void cleanupTestCase() { BundlePaths::setExecutableFolder(QString()); }
    void init();
    void cleanup();

    void startForm();
    void fullFormMenus_data();
    void fullFormMenus();
    void fullFormToolBars();
    void catalogueCounts();
    void opensFileAndListsRecords();
    void missingFileKeepsWindow();
    void missingFileKeepsOpenSet();
    void readOnlyFile();
    void enabling_data();
    void enabling();
    void restoreNeedsTwoDeletedRecords();
    void receiveEnablingReadsNoText();
    void sortMenuCounts_data();
    void sortMenuCounts();
    void statusBarTexts();
    void oneConnectionAfterSecondOpen();
    void recordWindowPositionDisabledWithoutDock();
    void restoreDisplayDefaults();
    void damagedDisplayValuesTakeDefaults_data();
    void damagedDisplayValuesTakeDefaults();
    void toolBarSwitch();
    void dragAcceptance_data();
    void dragAcceptance();
    void selectTogglesCurrentRecord();
    void newAndOpenThroughChooser();
    void printsThroughChooser();
    void printsRecordsChosenInDialog();
    void printsPagesChosen_data();
    void printsPagesChosen();

private:
    QString createFile(const QString& name, int records);
    static QString describe(const QList<QAction*>& actions);
    static QMenu* menu(MainWindow& window, const QString& title);
    static QAction* action(MainWindow& window, const QString& text);
    static void answerChooser(std::function<void(OpenFileDialog*)> answer);

    // Created and deleted around each test function and data row, so rows can reuse a file name
    // such as "rules.ref" without meeting an earlier file.
    QTemporaryDir* folder = nullptr;
    // The delivered program less its add-ins: these tests count the bare window's bars.
    QTemporaryDir noAddins;
    // Messages the program has shown since init() or the last clear(), oldest first. Tests clear
    // it before a step so that its size or last entry belongs to that step alone.
    QList<Messages::Request> asked;
    // Reply given to questions only; other kinds of message are answered Ok whatever this holds.
    // init() sets it back to Ok, so a test that wants a refusal sets No itself.
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

// Builds a small program tree of links in which the add-in folder is empty, points the program at
// it, and installs the message handler used by all tests. The order matters: the real location is
// read first, and the tree is complete before the program is redirected to it.
void tst_MainWindow::initTestCase()
{
    // Taken before setExecutableFolder() below, since afterwards the program's folders are those
    // of the temporary tree.
    const QString real = QDir(BundlePaths::pluginsFolder() + QStringLiteral("/..")).absolutePath();
    QDir().mkpath(noAddins.filePath(QStringLiteral("bin")));
    // The add-in folder stays empty. Making it also creates PlugIns itself, which the links below
    // need, because QFile::link() does not create parent folders.
    QDir().mkpath(noAddins.filePath(QStringLiteral("PlugIns/addin")));
    QVERIFY(QFile::link(
        real + QStringLiteral("/Resources"), noAddins.filePath(QStringLiteral("Resources"))));
    // The other plugin kinds are linked one by one; a link to the whole PlugIns folder would bring
    // the add-ins back in.
    for (const char* kind : { "import", "export", "edit", "download" }) {
        QFile::link(real + QStringLiteral("/PlugIns/") + kind,
            noAddins.filePath(QStringLiteral("PlugIns/") + kind));
    }
    // "bin" lies beside Resources and PlugIns, the same layout as the real tree.
    BundlePaths::setExecutableFolder(noAddins.filePath(QStringLiteral("bin")));
    Today::set(QDate(2024, 5, 10));
    // QColor(0, 128, 0) is "#008000" in hexadecimal, the colour statusBarTexts() looks for. It is
    // also the value restoreDisplay() goes back to, so restoreDisplayDefaults() leaves the colour
    // as it is set here.
    Settings::setNumberColor(QColor(0, 128, 0));
    // Takes the place of real message boxes, which would block the run. Each request is logged
    // first and then answered, so a test can check the text as well as steer the reply.
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return request.kind == Messages::Question ? answer : QMessageBox::Ok;
    });
}

void tst_MainWindow::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    asked.clear();
    answer = QMessageBox::Ok;
    // The enabling rows without clipboard text depend on this: the row "record, selected,
    // clipboard" leaves text behind, which would enable the receive command in the rows after it.
    QApplication::clipboard()->clear();
}

void tst_MainWindow::cleanup()
{
    // Deleting the QTemporaryDir removes its files too. The windows are local to the test
    // functions, so they are already gone by now.
    delete folder;
    folder = nullptr;
}

// A data file with the given number of records, closed again.
QString tst_MainWindow::createFile(const QString& name, int records)
{
    return createListedDataFile(folder->filePath(name), records);
}

// Entries as "text" with "|key" for a shortcut, "|check" for a checkable entry and
// "|icon" for an icon; "-" for a separator; hidden entries are left out.
QString tst_MainWindow::describe(const QList<QAction*>& actions)
{
    QStringList entries;
    for (QAction* a : actions) {
        // A hidden separator fails this condition and is then dropped by the visibility check
        // below, like any other hidden entry.
        if (a->isSeparator() && a->isVisible()) {
            entries << QStringLiteral("-");
            continue;
        }
        if (!a->isVisible())
            continue;
        // The marks are added in a fixed order, shortcut, check, icon, which expected strings must
        // follow: the select command reads "Se&lect|Ctrl+L|icon". Mnemonic signs stay in the text.
        QString entry = a->text();
        if (!a->shortcut().isEmpty())
            entry += QLatin1Char('|') + a->shortcut().toString();
        if (a->isCheckable())
            entry += QStringLiteral("|check");
        if (!a->icon().isNull())
            entry += QStringLiteral("|icon");
        entries << entry;
    }
    return entries.join(QStringLiteral(", "));
}

// Finds a top-level menu by its exact title, "&" included, among those now on the menu bar.
// Returns nullptr if there is none, so a menu of the full form is not found while the start form
// is shown.
QMenu* tst_MainWindow::menu(MainWindow& window, const QString& title)
{
    for (QAction* a : window.menuBar()->actions()) {
        if (a->text() == title)
            return a->menu();
    }
    return nullptr;
}

// Searches all descendants of the window, so it also finds commands that no menu or toolbar holds
// at the moment; fullFormToolBars() relies on that. The text must match exactly, and the first
// match wins. Most callers use the result unchecked, so a renamed command has to be renamed in
// these tests as well.
QAction* tst_MainWindow::action(MainWindow& window, const QString& text)
{
    for (QAction* a : window.findChildren<QAction*>()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

// Without a file the window has view state 0, two menus and two toolbars. The record list already
// exists but has not been placed in the window.
void tst_MainWindow::startForm()
{
    MainWindow window(0, false, true);
    QCOMPARE(window.windowTitle(), QStringLiteral("Vorn"));
    QCOMPARE(window.currentViewState(), 0);
    QCOMPARE(describe(window.menuBar()->actions()), QStringLiteral("&File, &Help"));
    QCOMPARE(describe(menu(window, "&File")->actions()),
        QStringLiteral("&New...|icon, &Open...|icon, -, &Delete data files..., &Backup..., "
                       "-, &Language..., -, E&xit|icon"));
    QCOMPARE(describe(menu(window, "&Help")->actions()),
        QStringLiteral("&Help...|icon, -, Home&page..., &Set proxy..., &Version info, "
                       "About &Qt"));

    // findChildren() returns the bars in the order they became children, so the expected text
    // depends on creation order. fullFormToolBars() sorts by position instead.
    QStringList bars;
    for (QToolBar* bar : window.findChildren<QToolBar*>())
        bars << bar->windowTitle() + QLatin1Char(':') + describe(bar->actions());
    QCOMPARE(bars.join(QStringLiteral("; ")),
        QStringLiteral("&File:&Open...|icon, &New...|icon; &Help:&Help...|icon"));
    // findChild() is used on purpose: QMainWindow::statusBar() creates a bar when there is none,
    // which would make this check pointless.
    QCOMPARE(window.findChild<QStatusBar*>(), nullptr);
    // The list has no parent until a file is opened; opensFileAndListsRecords() then finds it as
    // the central widget.
    QCOMPARE(window.recordList()->parent(), nullptr);
}

// One row per menu of the full form, with its entries in the notation of describe(). A changed
// text, order, shortcut or icon needs the same change here.
void tst_MainWindow::fullFormMenus_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("entries");
    // The entry "&1 menus.ref" is the file list with the file just opened, so its name must be the
    // one fullFormMenus() creates.
    QTest::newRow("file") << "&File"
                          << "&Open...|icon, Open in new &window..., &File information..., "
                             "Check the &data file..., -, Open &partial file..., "
                             "&Save as partial file..., -, &Import...|icon, &Export...|icon, "
                             "P&rint...|icon, -, &Backup..., Start&up file..., &Clear file list, "
                             "-, &1 menus.ref, -, E&xit|icon";
    QTest::newRow("display") << "&Display"
                             << "&Set display items..., -, Show &native menu bar|check, -, "
                                "&Tool bar|check, &Header|check, Status &bar|check, -, "
                                "Adjust &window position, Show &grid|check, "
                                "&Draw lines with alternative colors|check, -, Display &font..., "
                                "F&ont for rich text..., N&umber color..., &ID color..., "
                                "Color for Se&lection..., Color for &alternative line drawing..., "
                                "-, &Restore display settings to default";
    QTest::newRow("record") << "&Record"
                            << "&New record...|icon, &Delete current record, &Restore record..., "
                               "-, Delete se&lected records..., Res&tore deleted records..., -, "
                               "&Send records, Re&ceive records..., -, &Move/exchange fields..., "
                               "&Enter data to fields..., &Jump...";
    QTest::newRow("find") << "F&ind"
                          << "&Next found record|icon, &Previous found record|icon, &Find...|icon, "
                             "&Index...|icon, &Replace..., -, Find from &multiple files..., "
                             "File &difference..., Com&bine find results..., -, "
                             "&Show found records, &Clear find results...";
    // The only shortcut in these menus is Ctrl+L; catalogueCounts() checks that it is the only one
    // among the window's own commands too.
    QTest::newRow("select") << "Se&lect"
                            << "Se&lect|Ctrl+L|icon, Select &multiple records..., "
                               "&Restore selection in the last session, -, "
                               "&Write record number|icon, &Format for writing record number..., "
                               "Write selected record &numbers, -, Re&verse selection, "
                               "Select &all..., -, Switch to &other selection memory..., "
                               "Com&bine selections..., &Show selected records|icon, -, "
                               "&Clear current selection...";
    QTest::newRow("sort") << "&Sort"
                          << "&Sort...|icon, Set sort &information..., Move record &position..., "
                             "-, &Move selected records..., -, &Clear sort...";
    QTest::newRow("tools") << "&Tools"
                           << "&Make references...|icon, -, &Author plugin..., "
                              "&Source plugin..., &Plugin for others..., -, "
                              "&Check duplication..., Rebuild &index..., &List up indexes..., "
                              "Link &options..., -, Confirm on &exit|check";
    QTest::newRow("help") << "&Help"
                          << "Input &format..., Personal &memo..., -, Home&page..., "
                             "&Set proxy..., -, &Help...|icon, &Version info, About &Qt";
}

// Opens a file to bring the window into its full form, then compares the whole menu bar and the
// one menu of this row.
void tst_MainWindow::fullFormMenus()
{
    QFETCH(QString, title);
    QFETCH(QString, entries);
    QString path = createFile(QStringLiteral("menus.ref"), 2);
    MainWindow window(0, false, true);
    // The second argument says whether the file is opened for writing. The third is 0 in these
    // tests when nothing is open yet and 1 when a set is already open, matching currentViewState()
    // at that moment. The result is 0 on success.
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    QCOMPARE(describe(window.menuBar()->actions()),
        QStringLiteral("&File, &Display, &Record, F&ind, Se&lect, &Sort, &Tools, &Help"));
    QMenu* shown = menu(window, title);
    // Checked first, because menu() returns nullptr for an unknown title and the next line would
    // dereference it.
    QVERIFY(shown != nullptr);
    QCOMPARE(describe(shown->actions()), entries);
}

void tst_MainWindow::fullFormToolBars()
{
    QString path = createFile(QStringLiteral("bars.ref"), 2);
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    // The window must be on screen: a child of a hidden window reports itself as not visible, and
    // the bars have no real x position before they are laid out.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QList<QToolBar*> bars;
    for (QToolBar* bar : window.findChildren<QToolBar*>()) {
        if (bar->isVisible())
            bars << bar;
    }
    // Puts the bars in the order the user sees from left to right, which need not be the order in
    // which they were created.
    std::sort(bars.begin(), bars.end(), [](QToolBar* a, QToolBar* b) { return a->x() < b->x(); });
    QStringList described;
    for (QToolBar* bar : bars)
        described << bar->windowTitle() + QLatin1Char(':') + describe(bar->actions());
    QCOMPARE(described,
        QStringList({ QStringLiteral("&File:&Open...|icon, &Import...|icon, &Export...|icon, "
                                     "P&rint...|icon"),
            QStringLiteral("&Edit:&New record...|icon"),
            QStringLiteral("&Control:&Next found record|icon, "
                           "&Previous found record|icon, &Find...|icon, "
                           "Se&lect|Ctrl+L|icon, &Show selected records|icon, "
                           "&Write record number|icon, &Sort...|icon, "
                           "&Make references...|icon"),
            QStringLiteral("&Help:&Help...|icon") }));
    // No add-in is installed: no Addin toolbar.
    QCOMPARE(window.findChildren<QToolBar*>().size(), 4);

    // The start form's own commands are gone from every menu and toolbar.
    for (const char* text : { "&New...", "&Delete data files...", "&Language..." }) {
        // The action still exists as an object of the window, which is why it is found; only its
        // places in the menus and toolbars are checked to be gone.
        QAction* gone = action(window, QString::fromLatin1(text));
        QVERIFY(gone != nullptr);
        for (QAction* top : window.menuBar()->actions())
            QVERIFY2(!top->menu()->actions().contains(gone), text);
        for (QToolBar* bar : window.findChildren<QToolBar*>())
            QVERIFY2(!bar->actions().contains(gone), text);
    }
}

// Counts the commands the window itself owns, before any file is opened. The commands of the full
// form already exist then, as the check of the select command's shortcut shows.
void tst_MainWindow::catalogueCounts()
{
    MainWindow window(0, false, true);
    int icons = 0;
    int shortcuts = 0;
    int checkable = 0;
    int commands = 0;
    // Only direct children count. Actions that belong to menus, toolbars or other child widgets
    // would otherwise be added to the totals.
    for (QAction* a : window.findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (a->isSeparator() || a->text().isEmpty())
            continue;
        ++commands;
        icons += a->icon().isNull() ? 0 : 1;
        shortcuts += a->shortcut().isEmpty() ? 0 : 1;
        checkable += a->isCheckable() ? 1 : 0;
        // An icon can be non-null and still have no picture, for example when its image cannot be
        // loaded, so a 16 by 16 pixmap is actually drawn.
        if (!a->icon().isNull())
            QVERIFY2(!a->icon().pixmap(16, 16).isNull(), qPrintable(a->text()));
    }
    // These totals change whenever a command, icon, shortcut or checkable entry is added or
    // removed, and must be adjusted together with the menu texts in fullFormMenus_data().
    QCOMPARE(commands, 84);
    QCOMPARE(icons, 17);
    QCOMPARE(shortcuts, 1);
    QCOMPARE(checkable, 7);
    QCOMPARE(action(window, "Se&lect")->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
}

// Follows a successful open from the signal and the state values to the list on screen, and ends
// by checking that no message was shown.
void tst_MainWindow::opensFileAndListsRecords()
{
    QString path = createFile(QStringLiteral("refs.ref"), 3);
    MainWindow window(0, false, true);
    // The spy has to exist before the open, since a signal emitted earlier is not recorded.
    QSignalSpy fileState(&window, &MainWindow::fileStateChanged);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    QCOMPARE(fileState.size(), 1);
    QCOMPARE(fileState.at(0).at(0).toBool(), true);
    QCOMPARE(window.currentViewState(), 1);
    QCOMPARE(window.currentFileState(), 1);
    QCOMPARE(window.currentDataFile(), path);
    QCOMPARE(window.centralWidget(), window.recordList());
    // "[*]" is Qt's placeholder for the modified mark. windowTitle() returns it as set, although
    // the title bar shows either nothing or a mark in its place.
    QCOMPARE(window.windowTitle(), QStringLiteral("refs.ref[*] - Data file"));

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QAbstractItemModel* shown = window.recordList()->model();
    QCOMPARE(shown, window.recordModel());
    QCOMPARE(shown->rowCount(), 4); // three records and the new-record row
    // Gathers the texts of the three record rows from column 1 on. The titles may be in any of
    // these columns, so a changed column order does not break the test.
    QStringList titles;
    for (int row = 0; row < 3; ++row) {
        for (int column = 1; column < shown->columnCount(); ++column)
            titles << shown->index(row, column).data().toString();
    }
    for (int i = 1; i <= 3; ++i)
        QVERIFY2(titles.contains(QStringLiteral("Title %1").arg(i)), qPrintable(titles.join('|')));
    QVERIFY(window.recordList()->isVisible());
    QVERIFY(asked.isEmpty());
}

// Opens a data file that does not exist and then a set that has lost one of its files. Both must
// return -1, show exactly one message and leave the window in its start form.
void tst_MainWindow::missingFileKeepsWindow()
{
    MainWindow window(0, false, true);
    QString path = folder->filePath(QStringLiteral("none.ref"));
    QSignalSpy fileState(&window, &MainWindow::fileStateChanged);
    QCOMPARE(window.openDataFiles(path, true, 0), -1);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Opening data files"));
    // Named, with the system's reason.
    QCOMPARE(asked.at(0).text,
        QStringLiteral("Data File does not exist.\n%1: %2")
            .arg(path, QString::fromLocal8Bit(std::strerror(ENOENT))));
    QCOMPARE(window.currentViewState(), 0);
    QCOMPARE(window.menuBar()->actions().size(), 2);
    QCOMPARE(window.windowTitle(), QStringLiteral("Vorn"));
    // A failed open must not announce a file state, or listeners would act as if a file were
    // there.
    QVERIFY(fileState.isEmpty());

    // A set whose overflow file is missing is named as such.
    QString broken = createFile(QStringLiteral("broken.ref"), 1);
    // createFile() writes several files for one set. Taking away only the ".ovf" file leaves a
    // data file that is present but cannot be opened as a set.
    QVERIFY(QFile::remove(folder->filePath(QStringLiteral("broken.ovf"))));
    // Drops the message of the first attempt so that the count of 1 below belongs to the second.
    asked.clear();
    QCOMPARE(window.openDataFiles(broken, true, 0), -1);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).text,
        QStringLiteral("Overflow File does not exist.\n%1: %2")
            .arg(folder->filePath(QStringLiteral("broken.ovf")),
                QString::fromLocal8Bit(std::strerror(ENOENT))));
    QCOMPARE(window.currentViewState(), 0);
}

// A failed open of a missing file leaves the open set as it was, usable.
void tst_MainWindow::missingFileKeepsOpenSet()
{
    // Two records are enough to show that the old set still answers: the count, the file name and
    // the text of record 2 are all read after the failed open.
    QString path = createFile(QStringLiteral("kept.ref"), 2);
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    QString missing = folder->filePath(QStringLiteral("gone.ref"));
    // The third argument is 1 here because a set is already open; with 0 the call would be that of
    // a first open.
    QCOMPARE(window.openDataFiles(missing, true, 1), -1);
    QCOMPARE(window.currentDataFile(), path);
    DataModel* model = window.recordModel();
    QCOMPARE(model->recordNumber(), 2);
    QCOMPARE(model->databaseFileName(), path);
    tagDataItems record;
    model->clearItems(&record, PlainAccess);
    // Reads from the data file again rather than trusting the count, which the model might merely
    // remember. getRecord() returns 0 on success.
    QCOMPARE(model->getRecord(2, &record), 0);
    QCOMPARE(record.item[2], QStringLiteral("Title 2"));
}

// Opens the file with writing off and checks the title, the toolbar commands, updateActions() and
// the record menu in turn.
void tst_MainWindow::readOnlyFile()
{
    QString path = createFile(QStringLiteral("fixed.ref"), 2);
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, false, 0), 0);
    QCOMPARE(window.windowTitle(), QStringLiteral("fixed.ref[*] - Data file [read only]"));
    // The toolbars are built for the read-only file; updateActions agrees.
    QVERIFY(!action(window, "&Import...")->isEnabled());
    QVERIFY(!action(window, "&New record...")->isEnabled());
    QVERIFY(action(window, "&Export...")->isEnabled());
    // Puts the command in the wrong state by hand; without this, the check after updateActions()
    // would pass even if that call did nothing.
    action(window, "&Import...")->setEnabled(true);
    window.updateActions();
    QVERIFY(!action(window, "&Import...")->isEnabled());

    // With a record selected, commands that need a selection cannot be disabled merely for lack of
    // one. What is left enabled below is therefore decided by the file being read-only, apart from
    // the receive command, whose clipboard is empty here.
    window.recordModel()->select(1);
    window.setRecordMenu();
    QStringList enabled;
    for (QAction* a : menu(window, "&Record")->actions()) {
        if (!a->isSeparator() && a->isEnabled())
            enabled << a->text();
    }
    QCOMPARE(enabled, QStringList({ "&Send records", "&Jump..." }));
}

// Enabled commands after each handler, for a writable or read-only file, with or
// without a selection and with deleted records.
void tst_MainWindow::enabling_data()
{
    QTest::addColumn<bool>("writable");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<bool>("clipboardText");
    QTest::addColumn<QString>("handler");
    // "commands" and "enabled" run in parallel: the value at position i is the state expected for
    // the command at position i, so both lists of a row must have the same length.
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QList<bool>>("enabled");

    // The two rows separate two conditions. Saving as a partial file follows the selection, even
    // in a read-only file, while importing follows the write access, even without a selection.
    const QStringList file = { "Open &partial file...", "Check the &data file...",
        "&Save as partial file...", "&Import..." };
    QTest::newRow("file, writable") << true << 0 << 0 << false << "setFileMenu" << file
                                    << QList<bool> { true, true, false, true };
    QTest::newRow("file, read-only, selected") << false << 1 << 0 << false << "setFileMenu" << file
                                               << QList<bool> { true, true, true, false };

    // Sending needs just a selection, so it is the one command left in the read-only row, although
    // that row also has deleted records and clipboard text. The others need a writable file, and
    // some of them a selection, deleted records or clipboard text as well.
    const QStringList record = { "&Send records", "&New record...", "&Delete current record",
        "&Restore record...", "Delete se&lected records...", "Res&tore deleted records...",
        "Re&ceive records...", "&Move/exchange fields...", "&Enter data to fields..." };
    QTest::newRow("record, writable")
        << true << 0 << 0 << false << "setRecordMenu" << record
        << QList<bool> { false, true, true, false, false, false, false, false, false };
    QTest::newRow("record, selected, clipboard")
        << true << 1 << 0 << true << "setRecordMenu" << record
        << QList<bool> { true, true, true, false, true, false, true, true, true };
    // Two deleted records enable both restore commands. The case of a single one, where they
    // differ, is tested in restoreNeedsTwoDeletedRecords().
    QTest::newRow("record, two deleted")
        << true << 0 << 2 << false << "setRecordMenu" << record
        << QList<bool> { false, true, true, true, false, true, false, false, false };
    QTest::newRow("record, read-only, deleted, clipboard")
        << false << 1 << 2 << true << "setRecordMenu" << record
        << QList<bool> { true, false, false, false, false, false, false, false, false };

    // No search has been made in either row, so the three commands for found records stay
    // disabled; replacing depends on write access alone.
    const QStringList find = { "&Replace...", "Com&bine find results...", "&Show found records",
        "&Clear find results..." };
    QTest::newRow("find, writable") << true << 0 << 0 << false << "setFindMenu" << find
                                    << QList<bool> { true, false, false, false };
    QTest::newRow("find, read-only") << false << 0 << 0 << false << "setFindMenu" << find
                                     << QList<bool> { false, false, false, false };

    // The row with a selection uses a read-only file on purpose: these commands follow the
    // selection and not the write access.
    const QStringList select = { "Write selected record &numbers", "Re&verse selection",
        "&Show selected records", "&Clear current selection..." };
    QTest::newRow("select, none") << true << 0 << 0 << false << "setSelectMenu" << select
                                  << QList<bool> { false, false, false, false };
    QTest::newRow("select, one") << false << 1 << 0 << false << "setSelectMenu" << select
                                 << QList<bool> { true, true, true, true };

    // Three groups show here: the first two commands are enabled in all three rows, the three
    // plugin commands need both a writable file and a selection, and the last two need only a
    // writable file.
    const QStringList tools
        = { "&Make references...", "&List up indexes...", "&Author plugin...", "&Source plugin...",
              "&Plugin for others...", "&Check duplication...", "Rebuild &index..." };
    QTest::newRow("tools, writable") << true << 0 << 0 << false << "setToolMenu" << tools
                                     << QList<bool> { true, true, false, false, false, true, true };
    QTest::newRow("tools, writable, selected")
        << true << 1 << 0 << false << "setToolMenu" << tools
        << QList<bool> { true, true, true, true, true, true, true };
    QTest::newRow("tools, read-only, selected")
        << false << 1 << 0 << false << "setToolMenu" << tools
        << QList<bool> { true, true, false, false, false, false, false };
}

// Prepares the file, selection and clipboard of a row, sets each command to the opposite of what
// is expected, calls one menu handler by name and compares the states.
void tst_MainWindow::enabling()
{
    QFETCH(bool, writable);
    QFETCH(int, selected);
    QFETCH(int, deleted);
    QFETCH(bool, clipboardText);
    QFETCH(QString, handler);
    QFETCH(QStringList, commands);
    QFETCH(QList<bool>, enabled);

    QString path = createFile(QStringLiteral("rules.ref"), 5);
    // The records are deleted through a separate model before the window opens the set. This also
    // serves the read-only row, where the file is not opened for writing in the window.
    if (deleted > 0) {
        DataModel model;
        model.setDatabaseFileNames(path);
        QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
        model.initializeDatabase();
        QVector<short> rows;
        // Deletes from the end of the five records: for two deletions the numbers are 5 and 4.
        // Record 1, which the selection below starts with, is therefore still there.
        for (int i = 0; i < deleted; ++i)
            rows << short(5 - i);
        QVERIFY(model.deleteRecords(rows, false, true) >= 0);
        // Makes sure the row really has the deleted records it is about, since the handlers are
        // judged by this number.
        QCOMPARE(model.deletedNumber(), deleted);
        // The set is closed before the window opens the same files, so that the window starts from
        // what is on disk.
        model.closeDatabase();
    }
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, writable, 0), 0);
    // Record numbers start at 1, so one selected record means record 1.
    for (int n = 1; n <= selected; ++n)
        window.recordModel()->select(n);
    QCOMPARE(window.recordModel()->selectedNumber(), selected);
    if (clipboardText)
        QApplication::clipboard()->setText(QStringLiteral("TransferFile 0"));

    // Every command starts in the other state, so that a handler's work shows.
    for (int i = 0; i < commands.size(); ++i)
        action(window, commands.at(i))->setEnabled(!enabled.at(i));
    // Calls the handler through the meta-object system. It must be a slot or otherwise invokable;
    // for a name that is not found, invokeMethod() returns false and the row fails here.
    QVERIFY(QMetaObject::invokeMethod(&window, handler.toLatin1().constData()));
    for (int i = 0; i < commands.size(); ++i)
        QVERIFY2(action(window, commands.at(i))->isEnabled() == enabled.at(i),
            qPrintable(commands.at(i)));
}

// One deleted record is the border case: a single record can be restored, but the command for
// restoring several stays disabled.
void tst_MainWindow::restoreNeedsTwoDeletedRecords()
{
    QString path = createFile(QStringLiteral("one.ref"), 3);
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    QVERIFY(window.recordModel()->deleteRecords({ short(2) }, false, true) >= 0);
    window.setRecordMenu();
    QVERIFY(action(window, "&Restore record...")->isEnabled());
    QVERIFY(!action(window, "Res&tore deleted records...")->isEnabled());
}

namespace
{
// Clipboard text that counts how often its text is read.
class CountedText : public QMimeData
{
public:
    // Mutable because retrieveData() is const and still has to count.
    mutable int reads = 0;

protected:
    // QMimeData fetches contents such as text() through this function, while hasText() looks only
    // at the formats on offer. The count therefore stays 0 as long as nobody reads the text
    // itself.
    QVariant retrieveData(const QString& type, QMetaType preferred) const override
    {
        ++reads;
        return QMimeData::retrieveData(type, preferred);
    }
};
} // namespace

// Opening the Record menu asks only whether the clipboard offers text: many megabytes of
// records would otherwise be read each time.
void tst_MainWindow::receiveEnablingReadsNoText()
{
    QString path = createFile(QStringLiteral("offered.ref"), 2);
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    // Not deleted here: the clipboard takes ownership in setMimeData(). The pointer is valid only
    // while this object is the clipboard's content, so "reads" is checked before clear() is
    // called.
    auto* data = new CountedText;
    // A transfer header followed by 1 << 20, that is 1,048,576, characters stands for a large copy
    // of records.
    data->setText(QStringLiteral("TransferFile 1 1 other 1\n") + QString(1 << 20, u'x'));
    QApplication::clipboard()->setMimeData(data);
    // Starts disabled so that the enabled state below can only come from the menu's handler.
    action(window, "Re&ceive records...")->setEnabled(false);
    // Emitting the signal runs what is connected to the opening of the menu without putting a
    // popup on screen, which would wait for input.
    emit menu(window, "&Record")->aboutToShow();
    QVERIFY(action(window, "Re&ceive records...")->isEnabled());
    QCOMPARE(data->reads, 0);
    QApplication::clipboard()->clear();
    emit menu(window, "&Record")->aboutToShow();
    QVERIFY(!action(window, "Re&ceive records...")->isEnabled());
}

// The border cases of two rules: sorting needs at least two records, while moving a record is
// already offered with one.
void tst_MainWindow::sortMenuCounts_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("sort");
    QTest::addColumn<bool>("moveRecord");
    QTest::newRow("none") << 0 << false << false;
    QTest::newRow("one") << 1 << false << true;
    QTest::newRow("two") << 2 << true << true;
}

void tst_MainWindow::sortMenuCounts()
{
    QFETCH(int, records);
    QFETCH(bool, sort);
    QFETCH(bool, moveRecord);
    QString path = createFile(QStringLiteral("sorting.ref"), records);
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    window.setSortMenu();
    QCOMPARE(action(window, "&Sort...")->isEnabled(), sort);
    QCOMPARE(action(window, "Set sort &information...")->isEnabled(), sort);
    QCOMPARE(action(window, "Move record &position...")->isEnabled(), moveRecord);
    // Stays disabled in every row, whatever the number of records, because nothing is selected
    // here.
    QVERIFY(!action(window, "&Move selected records...")->isEnabled());
}

// Checks the rich text of the labels for the current record over the number of records, the number
// colour and the selection count, first with an empty file and then with three records.
void tst_MainWindow::statusBarTexts()
{
    QString empty = createFile(QStringLiteral("empty.ref"), 0);
    QString three = createFile(QStringLiteral("three.ref"), 3);
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(empty, true, 0), 0);
    // The labels are fetched once and used again after the second open. This works because the
    // same three labels are kept, a number oneConnectionAfterSecondOpen() checks as well.
    QList<QLabel*> labels = window.statusBar()->findChildren<QLabel*>();
    QCOMPARE(labels.size(), 3);
    window.updateStatusBar();
    auto texts = [&labels]() {
        QStringList all;
        for (QLabel* label : labels)
            all << label->text();
        return all.join(QLatin1Char('|'));
    };
    // Current record over total: 0 of 0 in an empty file. The closing font tag lies between them
    // because only the first number is coloured.
    QVERIFY2(texts().contains(QStringLiteral(">0</Font>/0</b>")), qPrintable(texts()));
    QVERIFY2(
        texts().contains(QStringLiteral("Number = <Font Color=\"#008000\">")), qPrintable(texts()));
    QVERIFY2(
        texts().contains(QStringLiteral(" <b>Selected records = 0</b> ")), qPrintable(texts()));

    QCOMPARE(window.openDataFiles(three, true, 1), 0);
    // With no current index the current record counts as 0, so the text becomes 0 of 3 whatever
    // row was current after the open.
    window.recordList()->setCurrentIndex(QModelIndex());
    window.updateStatusBar();
    QVERIFY2(texts().contains(QStringLiteral(">0</Font>/3</b>")), qPrintable(texts()));
    // No updateStatusBar() call follows here: jumping to a record has to bring the text up to date
    // by itself.
    window.jump(2);
    QVERIFY2(texts().contains(QStringLiteral(">2</Font>/3</b>")), qPrintable(texts()));
    window.recordModel()->select(1);
    window.recordModel()->select(3);
    window.updateStatusBar();
    QVERIFY2(
        texts().contains(QStringLiteral(" <b>Selected records = 2</b> ")), qPrintable(texts()));
}

// The connections of the first set-up are made once: a second file does not double them.
void tst_MainWindow::oneConnectionAfterSecondOpen()
{
    // The files have different record counts, 2 and 3, so the model's count shows which of them is
    // open.
    QString first = createFile(QStringLiteral("first.ref"), 2);
    QString second = createFile(QStringLiteral("second.ref"), 3);
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(first, true, 0), 0);
    QCOMPARE(window.openDataFiles(second, true, 1), 0);
    QCOMPARE(window.windowTitle(), QStringLiteral("second.ref[*] - Data file"));
    QCOMPARE(window.recordModel()->recordNumber(), 3);
    // Counts the title within the described menu bar; a menu bar filled again on the second open
    // would give 2.
    QCOMPARE(describe(window.menuBar()->actions()).count(QStringLiteral("&File")), 1);
    QCOMPARE(window.findChildren<QToolBar*>().size(), 4);
    QCOMPARE(window.statusBar()->findChildren<QLabel*>().size(), 3);

    // Each connection from the row count signal leads to one reset of the model, so a doubled
    // connection would be counted as two.
    QSignalSpy resets(window.recordModel(), &QAbstractItemModel::modelReset);
    emit window.recordModel()->rowCountChanged(0);
    QCOMPARE(resets.size(), 1);

    // The found-record and selection commands start disabled and follow the model.
    QAction* next = action(window, "&Next found record");
    QAction* shown = action(window, "&Show selected records");
    QVERIFY(!next->isEnabled());
    QVERIFY(!action(window, "&Previous found record")->isEnabled());
    QVERIFY(!shown->isEnabled());
    // The model's signals are emitted by hand, which tests the connections to the commands without
    // a real search or selection.
    emit window.recordModel()->findTurnChanged(true);
    QVERIFY(next->isEnabled());
    QVERIFY(action(window, "&Previous found record")->isEnabled());
    emit window.recordModel()->recordSelected(true);
    QVERIFY(shown->isEnabled());
    emit window.recordModel()->recordRegistered(false);
    QVERIFY(!action(window, "&Sort...")->isEnabled());

    // Each menu runs its handler as it is about to open.
    const QList<QPair<QString, QString>> menus
        = { { "&File", "&Save as partial file..." }, { "&Record", "&Send records" },
              { "F&ind", "&Show found records" }, { "Se&lect", "Re&verse selection" },
              { "&Sort", "&Move selected records..." }, { "&Tools", "&Author plugin..." } };
    for (const auto& entry : menus) {
        QAction* command = action(window, entry.second);
        // Enabled first, so that a menu whose opening runs no handler fails the check below.
        command->setEnabled(true);
        emit menu(window, entry.first)->aboutToShow();
        QVERIFY2(!command->isEnabled(), qPrintable(entry.second));
    }

    QAction* makeRef = action(window, "&Make references...");
    // The signal alone switches the command; the file itself stays open throughout.
    emit window.fileStateChanged(false);
    QVERIFY(!makeRef->isEnabled());
    emit window.fileStateChanged(true);
    QVERIFY(makeRef->isEnabled());
}

void tst_MainWindow::recordWindowPositionDisabledWithoutDock()
{
    QString path = createFile(QStringLiteral("dock.ref"), 1);
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    // Enabled by hand first, so that setDisplayMenu() has something to switch off.
    QAction* adjust = action(window, "Adjust &window position");
    adjust->setEnabled(true);
    window.setDisplayMenu();
    QVERIFY(!adjust->isEnabled());
    window.setRecWinPosition(); // nothing to place, nothing happens
}

// Changes some display settings and asks for the defaults twice. The first question is refused and
// must change nothing; the second is agreed to, and both the window and the stored settings are
// checked.
void tst_MainWindow::restoreDisplayDefaults()
{
    QString path = createFile(QStringLiteral("display.ref"), 1);
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    QAction* grid = action(window, "Show &grid");
    QAction* lines = action(window, "&Draw lines with alternative colors");
    grid->setChecked(true);
    lines->setChecked(true);
    // Any colour other than the default will do; it shows whether the stored settings were
    // touched.
    Settings::setNumberColor(Qt::red);

    // The message handler gives this answer to the question restoreDisplay() asks.
    answer = QMessageBox::No;
    window.restoreDisplay();
    QVERIFY(grid->isChecked());
    QCOMPARE(Settings::numberColor(), QColor(Qt::red));

    answer = QMessageBox::Ok;
    window.restoreDisplay();
    QVERIFY(!grid->isChecked());
    QVERIFY(!window.recordList()->showGrid());
    QVERIFY(!lines->isChecked());
    QVERIFY(!Settings::paintLine());
    QCOMPARE(Settings::numberColor(), QColor(0, 128, 0));
    QCOMPARE(Settings::backgroundColor(), QColor(220, 220, 220));
    // From here on the stored values are read, not the state of the window, to show that the
    // defaults reach the settings.
    Settings settings;
    QCOMPARE(
        settings.read("display", "commonFont").value<QFont>().family(), QStringLiteral("Arial"));
    QCOMPARE(settings.read("display", "colorForID").value<QColor>(), QColor(0, 0, 128));
    QCOMPARE(settings.read("record", "pos").toPoint(), QPoint(200, 200));
    // The default size is half the primary screen in whole pixels, so 1920 by 1080 gives 960 by
    // 540. It is worked out here because the screen differs between machines.
    const QRect desktop = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(
        settings.read("record", "size").toSize(), QSize(desktop.width() / 2, desktop.height() / 2));
    // The fallback is true while false is expected, so the check fails if the value was not stored
    // at all.
    QCOMPARE(settings.read("record", "floating", true).toBool(), false);
}

// Each row damages one thing: an invalid QVariant leaves the stored font alone, and a width of 0
// leaves the column widths alone.
void tst_MainWindow::damagedDisplayValuesTakeDefaults_data()
{
    QTest::addColumn<QVariant>("font");
    QTest::addColumn<int>("width");
    // A text that reads as no font gives the toolkit's font; any other the stored default.
    QTest::addColumn<bool>("toolkitFont");
    QFont huge(QStringLiteral("Arial"));
    huge.setPointSize(5000);
    QFont tiny(QStringLiteral("Arial"));
    tiny.setPixelSize(1);
    QFont small(QStringLiteral("Arial"));
    small.setPointSizeF(0.5);
    QTest::newRow("0 points as text")
        << QVariant(QStringLiteral("Arial,0,-1,5,50,0,0,0,0,0")) << 0 << true;
    // A font can be stored as a font value or as text, so the 5,000 point size is tried in both
    // forms.
    QTest::newRow("5,000 points") << QVariant(huge) << 0 << false;
    QTest::newRow("5,000 points as text")
        << QVariant(QStringLiteral("Arial,5000,-1,5,50,0,0,0,0,0")) << 0 << false;
    QTest::newRow("half a point") << QVariant(small) << 0 << false;
    QTest::newRow("1 pixel") << QVariant(tiny) << 0 << false;
    QTest::newRow("column of 900,000") << QVariant() << 900000 << false;
    QTest::newRow("negative column") << QVariant() << -50 << false;
}

// A damaged font size or column width in the settings file cannot hide the list: the list
// shows what a fresh settings file shows, and the file keeps its text.
void tst_MainWindow::damagedDisplayValuesTakeDefaults()
{
    QFETCH(QVariant, font);
    QFETCH(int, width);
    QFETCH(bool, toolkitFont);
    // Removes settings left by earlier tests, so that the first window shows what a fresh settings
    // file gives.
    QFile::remove(Settings::programFilePath());
    QString path = createFile(QStringLiteral("display.ref"), 3);
    int rowHeight = 0;
    {
        MainWindow window(0, false, true);
        QCOMPARE(window.openDataFiles(path, true, 0), 0);
        rowHeight = window.recordList()->verticalHeader()->defaultSectionSize();
    }
    // Guards the comparison below: if the normal height were itself next to nothing, an equal
    // height would prove nothing.
    QVERIFY(rowHeight > 4);
    {
        // The settings object ends with its block, before the second window is created and reads
        // the file.
        Settings settings;
        if (font.isValid())
            settings.write("display", "commonFont", font);
        if (width != 0) {
            // The damaged width is the third entry of the list; its effect is checked on column 3
            // of the record list below.
            settings.write("display/current", "width",
                QStringList { "140", "56", QString::number(width), "0", "0" });
        }
    }
    {
        MainWindow window(0, false, true);
        QCOMPARE(window.openDataFiles(path, true, 0), 0);
        // Text that gives no font at all falls back to the application's font, whose line spacing
        // is the row height. The other rows must match the height measured in the first window,
        // including those that damage only a width.
        QCOMPARE(window.recordList()->verticalHeader()->defaultSectionSize(),
            toolkitFont ? QFontMetrics(QApplication::font()).lineSpacing() : rowHeight);
        // The upper limit is the width of the whole desktop, but at least 640 pixels. With a
        // desktop 1920 wide a column may have up to 1920, so 900,000 has to be cut down; the
        // second check rules out a stored -50.
        const int widest = QGuiApplication::primaryScreen()->virtualGeometry().width();
        QVERIFY(window.recordList()->columnWidth(3) <= qMax(widest, 640));
        QVERIFY(window.recordList()->columnWidth(3) > 0);
    }
    // The stored font is not replaced by the one shown.
    if (font.isValid())
        QCOMPARE(Settings().value("display/commonFont"), font);
}

void tst_MainWindow::toolBarSwitch()
{
    MainWindow window(0, false, true);
    // Shown first, because bars in a window that is not shown are not visible anyway and the
    // checks below would pass without any switching.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.setToolBar(false);
    for (QToolBar* bar : window.findChildren<QToolBar*>())
        QVERIFY(!bar->isVisible());
    // Switched on again before the file is opened, so that the full form starts with its bars
    // shown.
    window.setToolBar(true);

    QString path = createFile(QStringLiteral("bars.ref"), 1);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    QCOMPARE(window.findChildren<QToolBar*>().size(), 4);
    // From here the menu command is used instead of setToolBar(), which also tests that the
    // checkbox is connected to the bars.
    action(window, "&Tool bar")->setChecked(false);
    for (QToolBar* bar : window.findChildren<QToolBar*>())
        QVERIFY2(!bar->isVisible(), qPrintable(bar->windowTitle()));
    action(window, "&Tool bar")->setChecked(true);
    for (QToolBar* bar : window.findChildren<QToolBar*>())
        QVERIFY2(bar->isVisible(), qPrintable(bar->windowTitle()));

    action(window, "&Header")->setChecked(false);
    QVERIFY(!window.recordList()->horizontalHeader()->isVisible());
    action(window, "Status &bar")->setChecked(false);
    QVERIFY(!window.statusBar()->isVisible());
}

// Text decides before files do. Text starting with "TransferFile", in upper or lower case, is
// accepted as a move; any other text is refused, even with a file beside it; a file without text
// is accepted as a copy. In the refused rows the drop action is not compared.
void tst_MainWindow::dragAcceptance_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("url");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("dropAction");
    QTest::newRow("transfer text") << "TransferFile 1 3 refs 3\n"
                                   << false << true << int(Qt::MoveAction);
    QTest::newRow("file") << "" << true << true << int(Qt::CopyAction);
    QTest::newRow("other text") << "Smith J" << false << false << int(Qt::CopyAction);
    QTest::newRow("transfer text, lower case") << "transferfile 1 3 refs 3\n"
                                               << false << true << int(Qt::MoveAction);
    QTest::newRow("other text with a file") << "Smith J" << true << false << int(Qt::CopyAction);
}

void tst_MainWindow::dragAcceptance()
{
    QFETCH(QString, text);
    QFETCH(bool, url);
    QFETCH(bool, accepted);
    QFETCH(int, dropAction);
    MainWindow window(0, false, true);
    QVERIFY(window.acceptDrops());
    QMimeData data;
    // Empty text is left out altogether, since setText() with an empty string would still make the
    // data offer a text format.
    if (!text.isEmpty())
        data.setText(text);
    // The file is never created; the address alone is enough for the window to decide.
    if (url)
        data.setUrls({ QUrl::fromLocalFile(folder->filePath(QStringLiteral("paper.pdf"))) });
    QDragEnterEvent enter(
        QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent() delivers the event at once, so the window's answer can be read from it in the
    // next line. It also leaves the ownership here, which an event on the stack needs.
    QApplication::sendEvent(&window, &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    if (accepted)
        QCOMPARE(int(enter.dropAction()), dropAction);
}

// The same selection is switched on through the menu command and off again through the list's own
// signal, so both ways must lead to the same toggle.
void tst_MainWindow::selectTogglesCurrentRecord()
{
    QString path = createFile(QStringLiteral("select.ref"), 3);
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    window.jump(2);
    action(window, "Se&lect")->trigger();
    QCOMPARE(window.recordModel()->selectedNumber(), 1);
    QVERIFY(window.recordModel()->isSelected(2));
    // Record 2 is row 1, as records count from 1 and rows from 0. Selecting must leave the current
    // record where it was.
    QCOMPARE(window.recordList()->currentIndex().row(), 1);
    emit window.recordList()->select();
    QCOMPARE(window.recordModel()->selectedNumber(), 0);
}

void tst_MainWindow::newAndOpenThroughChooser()
{
    MainWindow window(0, false, false, nullptr);
    // Answers for the file chooser, used up one at a time. Once the list is empty the handler
    // returns no file, which stands for a cancelled chooser and ends the program's asking again.
    QStringList answers { folder->filePath(QStringLiteral("fresh")) };
    FileChooser::setHandler([&answers](const FileChooser::Request&) {
        return answers.isEmpty() ? QStringList() : QStringList { answers.takeFirst() };
    });

    // New: the name gets ".ref", the new-file dialog is confirmed, the set is opened and
    // lists no record.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<NewFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->fileNameEdit->text(), QStringLiteral("fresh.ref"));
        dialog->okButton->click();
    });
    window.newFile();
    QCOMPARE(window.currentDataFile(), folder->filePath(QStringLiteral("fresh.ref")));
    // A new set consists of three files with the same base name; all of them must exist, not just
    // the one that was named.
    for (const char* suffix : { "fresh.ref", "fresh.ovf", "fresh.idx" })
        QVERIFY(QFileInfo::exists(folder->filePath(QLatin1String(suffix))));
    QCOMPARE(window.recordModel()->recordNumber(), 0);

    // The same name again is refused and asked for again (here the chooser is cancelled);
    // the open set stays as it was.
    asked.clear();
    // Only one answer is queued: the first request gets the existing file, and the one after the
    // refusal finds the list empty.
    answers << folder->filePath(QStringLiteral("fresh.ref"));
    window.newFile();
    QVERIFY(!asked.isEmpty());
    QCOMPARE(asked.last().text,
        QStringLiteral("File already exists!\nYou cannot reuse existing file.\nTry again!"));
    QCOMPARE(window.currentDataFile(), folder->filePath(QStringLiteral("fresh.ref")));

    // Open: another set chosen in the data-file chooser replaces it.
    const QString chosen = createFile(QStringLiteral("other.ref"), 3);
    QStringList listed;
    // Must be called before open(), which blocks in the chooser. The handler notes each line as
    // name and record count and then picks the second entry.
    answerChooser([&listed](OpenFileDialog* dialog) {
        QTreeWidget* tree = dialog->treeWidget;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            listed << tree->topLevelItem(i)->text(0) + "|" + tree->topLevelItem(i)->text(1);
        // Emitting the signal stands for a double click on "other.ref", the entry at index 1,
        // without depending on where it lies on screen.
        emit tree->itemDoubleClicked(tree->topLevelItem(1), 0);
    });
    window.open();
    QCOMPARE(listed, QStringList({ "fresh.ref|0 ", "other.ref|3 " }));
    QCOMPARE(window.currentDataFile(), chosen);
    QCOMPARE(window.recordModel()->recordNumber(), 3);

    // A cancelled chooser changes nothing.
    answerChooser([](OpenFileDialog* dialog) { dialog->cancelButton->click(); });
    window.open();
    QCOMPARE(window.currentDataFile(), chosen);
    QCOMPARE(window.recordModel()->recordNumber(), 3);
    // The handler refers to the local list of answers, so it must not outlive this function.
    FileChooser::setHandler(nullptr);
}

// File > Print: the current record, or the selected ones when there are any, go to the
// printer the chooser set up (here a PDF file); a cancelled chooser prints nothing.
void tst_MainWindow::printsThroughChooser()
{
    QString path = createFile(QStringLiteral("print.ref"), 3);
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    const QString pdf = folder->filePath(QStringLiteral("printed.pdf"));
    int chosen = 0;
    // Counts its calls and sets up the printer each time, but returns true only from the second
    // on: 1 > 1 is false, a cancelled chooser, and 2 > 1 is true. The first print thus shows that
    // a prepared file name alone writes nothing.
    PrintChooser::setHandler([&](QPrinter* printer) {
        ++chosen;
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return chosen > 1;
    });
    // The print format dialog is confirmed as it opens: the current record, or the
    // selected ones when there are any.
    PrintFormatDialog::resetFormat();
    // Clicks the button without running the dialog, so no event loop is entered. Other dialogs are
    // left untouched and report the result they already have.
    DialogRunner::setRunner([](QDialog& dialog) {
        if (auto* format = qobject_cast<PrintFormatDialog*>(&dialog))
            format->okButton->click();
        return dialog.result();
    });
    window.jump(2);
    action(window, "P&rint...")->trigger();
    QCOMPARE(chosen, 1);
    QVERIFY(!QFile::exists(pdf));

    // Selects records 1 and 3 and leaves 3 as the current one. Record 2 is neither, so its author
    // must be absent from the output.
    for (int row : { 1, 3 }) {
        window.jump(row);
        action(window, "Se&lect")->trigger();
    }
    QCOMPARE(window.recordModel()->selectedNumber(), 2);
    action(window, "P&rint...")->trigger();
    // Both handlers are removed before the checks, because a failed check or a skip leaves the
    // function at once and the print handler refers to its local variables.
    PrintChooser::setHandler(nullptr);
    DialogRunner::setRunner(nullptr);
    QCOMPARE(chosen, 2);
    QVERIFY(TestSupport::readAll(pdf).startsWith("%PDF"));
    // Without the text tool the contents cannot be read. The checks up to here, including the
    // start of the PDF file, have already been made by then.
    if (TestSupport::pdftotext().isEmpty())
        QSKIP("poppler-utils is not installed");
    QString text;
    QVERIFY(TestSupport::pdfText(pdf, &text));
    QVERIFY2(text.contains(QStringLiteral("Author1 A")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Author3 A")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("Author2 A")), qPrintable(text));
}

// Answers the data-file chooser from its own event loop; a chooser left open is rejected.
void tst_MainWindow::answerChooser(std::function<void(OpenFileDialog*)> answer)
{
    // The answer is captured by copy, because this function has returned long before the timer
    // fires inside the chooser's event loop.
    QTimer::singleShot(0, [answer] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<OpenFileDialog*>(modal);
        if (dialog != nullptr)
            answer(dialog);
        // Whatever the answer did, the chooser must be closed here, or the call that opened it
        // would never return. A different modal window is closed for the same reason.
        if (dialog != nullptr && dialog->isVisible())
            dialog->reject();
        else if (dialog == nullptr && modal != nullptr)
            modal->close();
        // Comes last because a failed check returns from the lambda at once, and the window would
        // then stay open and block the test.
        QVERIFY(dialog != nullptr);
    });
}

// File > Print with the print format dialog answered "All records": every record goes to
// the printer; a cancelled dialog prints nothing and reaches no printer.
void tst_MainWindow::printsRecordsChosenInDialog()
{
    QString path = createFile(QStringLiteral("printall.ref"), 4);
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    PrintFormatDialog::resetFormat();
    const QString pdf = folder->filePath(QStringLiteral("all.pdf"));
    int chosen = 0;
    PrintChooser::setHandler([&](QPrinter* printer) {
        ++chosen;
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return true;
    });
    int shown = 0;
    bool cancel = true;
    // The same runner serves both prints. It chooses all records each time and then cancels or
    // confirms according to the flag; any other dialog is rejected.
    DialogRunner::setRunner([&](QDialog& dialog) {
        auto* format = qobject_cast<PrintFormatDialog*>(&dialog);
        if (!format)
            return int(QDialog::Rejected);
        ++shown;
        // Clicked even when the dialog is then cancelled, to show that a cancelled choice is not
        // kept.
        format->allRecordButton->click();
        (cancel ? format->cancelButton : format->okButton)->click();
        return dialog.result();
    });
    window.jump(2);
    action(window, "P&rint...")->trigger();
    QCOMPARE(shown, 1);
    // The format dialog comes before the print chooser, so cancelling it means that the chooser is
    // not reached at all.
    QCOMPARE(chosen, 0);
    // Still 0 after the cancelled dialog, although all records had been chosen in it; after the
    // confirmed one it is 2.
    QCOMPARE(PrintFormatDialog::printMethod(), 0);
    QVERIFY(!QFile::exists(pdf));

    cancel = false;
    // The message about the records sent must come from the second print.
    asked.clear();
    action(window, "P&rint...")->trigger();
    PrintChooser::setHandler(nullptr);
    DialogRunner::setRunner(nullptr);
    QCOMPARE(shown, 2);
    QCOMPARE(chosen, 1);
    QCOMPARE(PrintFormatDialog::printMethod(), 2);
    QVERIFY(TestSupport::readAll(pdf).startsWith("%PDF"));
    QVERIFY(!asked.isEmpty());
    QCOMPARE(asked.last().text, QStringLiteral("4 records have been sent to printer."));
    if (TestSupport::pdftotext().isEmpty())
        QSKIP("poppler-utils is not installed");
    QString text;
    QVERIFY(TestSupport::pdfText(pdf, &text));
    for (int k = 1; k <= 4; ++k)
        QVERIFY2(text.contains(QStringLiteral("Title %1").arg(k)), qPrintable(text));
}

// Two rows expect 0 pages, for different reasons; the test tells them apart by whether "chosen" is
// empty.
void tst_MainWindow::printsPagesChosen_data()
{
    QTest::addColumn<QString>("chosen"); // pages; empty to print on a 60 x 8 mm page
    QTest::addColumn<int>("pages"); // pages in the file
    QTest::newRow("pages 2 to 3") << "2-3" << 2;
    QTest::newRow("page 3 only") << "3" << 1;
    QTest::newRow("pages beyond the list") << "20-30" << 0;
    QTest::newRow("page too small") << QString() << 0;
}

// File > Print of all 60 records with pages chosen in the print dialog: those pages, with
// their page numbers, and the message counts the records on them. A page that cannot hold
// the data file's name, the page number and one line prints nothing and says why.
void tst_MainWindow::printsPagesChosen()
{
    // An empty value selects the small page instead of a page range, here and in the handlers
    // below.
    QFETCH(QString, chosen);
    QFETCH(int, pages);
    QString path = createFile(QStringLiteral("pages.ref"), 60);
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    PrintFormatDialog::resetFormat();
    const QString pdf = folder->filePath(QStringLiteral("pages.pdf"));
    QFile::remove(pdf);
    PrintChooser::setHandler([&](QPrinter* printer) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        if (chosen.isEmpty()) {
            printer->setPageSize(QPageSize(QSizeF(60, 8), QPageSize::Millimeter));
        } else {
            // The print range must say that pages were chosen, as the print dialog would; the
            // ranges in the next line name them.
            printer->setPrintRange(QPrinter::PageRange);
            printer->setPageRanges(QPageRanges::fromString(chosen));
        }
        return true;
    });
    DialogRunner::setRunner([&](QDialog& dialog) {
        auto* format = qobject_cast<PrintFormatDialog*>(&dialog);
        if (!format)
            return int(QDialog::Rejected);
        format->allRecordButton->click();
        format->printDataFileBox->setChecked(true);
        // With this style the number stands between hyphens, such as "-2-", which the checks of
        // the printed text rely on.
        format->pageNumberStyleBox->setCurrentIndex(1);
        // No margins on the small page, so that the page itself is what is too small and the
        // message names four zeros. The other rows use 20 for each side.
        for (QSpinBox* box : { format->topMarginSpinBox, format->bottomMarginSpinBox,
                 format->leftMarginSpinBox, format->rightMarginSpinBox })
            box->setValue(chosen.isEmpty() ? 0 : 20);
        format->okButton->click();
        return dialog.result();
    });
    asked.clear();
    action(window, "P&rint...")->trigger();
    PrintChooser::setHandler(nullptr);
    DialogRunner::setRunner(nullptr);
    QVERIFY(!asked.isEmpty());
    // The range lies beyond the end of the list. The number of pages in the message depends on
    // fonts and layout, so only the text around it is compared; "20-30" is fixed because one row
    // alone comes here.
    if (pages == 0 && !chosen.isEmpty()) {
        QVERIFY(!QFile::exists(pdf));
        QVERIFY2(asked.last().text.startsWith(
                     QStringLiteral("The records could not be printed: the list has ")),
            qPrintable(asked.last().text));
        QVERIFY2(
            asked.last().text.endsWith(QStringLiteral(" pages, and pages 20-30 hold none of it.")),
            qPrintable(asked.last().text));
        return;
    }
    // The page that is too small: no file may be written, and the message has to name the paper
    // and the margins.
    if (chosen.isEmpty()) {
        QVERIFY(!QFile::exists(pdf));
        QVERIFY2(asked.last().text.startsWith(
                     QStringLiteral("The records could not be printed: the page is too small: "
                                    "on paper of 60 × 8 mm with margins of 0, 0, 0 and 0 mm")),
            qPrintable(asked.last().text));
        return;
    }
    if (TestSupport::pdftotext().isEmpty())
        QSKIP("poppler-utils is not installed");
    QString text;
    QVERIFY(TestSupport::pdfText(pdf, &text));
    // The text of each page ends with a form feed, so the last piece after splitting is empty and
    // is removed. Two pages give three pieces, of which two remain.
    QStringList printed = text.split(QLatin1Char('\f'));
    printed.removeLast();
    QCOMPARE(printed.size(), pages);
    // For "2-3" this is 2, so the first printed page must carry "-2-": the numbers are those of
    // the whole list and do not start again at 1.
    const int first = QPageRanges::fromString(chosen).firstPage();
    QVERIFY2(
        printed.first().contains(QStringLiteral("-%1-").arg(first)), qPrintable(printed.first()));
    // Page 1 was not chosen in any row that comes this far, so its number must not appear
    // anywhere.
    QVERIFY(!text.contains(QStringLiteral("-1-")));
    // The records sent are those with a line on the pages: the titles there, and at most
    // one entry per page begun on the page before.
    QSet<QString> titles;
    static const QRegularExpression title(QStringLiteral("Title (\\d+)"));
    // Keeps the numbers of the records found. As a set it counts a title once, even if its text
    // turns up on more than one page.
    for (auto it = title.globalMatch(text); it.hasNext();)
        titles.insert(it.next().captured(1));
    QVERIFY(!titles.isEmpty());
    // Anchored at both ends, so a message with any other text around the number does not match.
    static const QRegularExpression message(
        QStringLiteral("^(\\d+) records have been sent to printer\\.$"));
    const QRegularExpressionMatch told = message.match(asked.last().text);
    QVERIFY2(told.hasMatch(), qPrintable(asked.last().text));
    const int sent = told.captured(1).toInt();
    // With 40 titles on two pages, for example, a count from 40 to 42 would pass: an entry begun
    // on the page before may show a line without its title. The count must also stay below 60, or
    // the choice of pages was ignored in it.
    QVERIFY2(sent >= titles.size() && sent <= titles.size() + pages && sent < 60,
        qPrintable(asked.last().text));
}

// The class with Q_OBJECT is declared in this source file, so the code moc generates for it has to
// be included here, after the class.
VORN_TEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
