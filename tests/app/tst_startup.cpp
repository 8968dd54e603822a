/*
 * Checks what the window shows, asks and stores when it is started with given arguments and
 * settings. Most tests first write data files and settings, then call build(), which hands a
 * made-up argument list to buildMainWindow in the test's own process, so anything the start reads
 * must be in place before that call. Handlers set in init() take messages, process starts and URLs
 * and keep them in asked, started and opened, where the tests read them back. Closing the window
 * writes its settings, and stored() reads these from the settings file. The last test starts the
 * built program itself as a separate process.
 */
#include "../store/limitedwrites.h"
#include "application.h"
#include "database.h"
#include "datamodel.h"
#include "desktop.h"
#include "filechooser.h"
#include "helpbrowser.h"
#include "listview.h"
#include "mainwindow.h"
#include "mainwindowhelpers.h"
#include "messages.h"
#include "newfiledialog.h"
#include "openfiledialog.h"
#include "programstart.h"
#include "settings.h"
#include "testsupport.h"

#include <QAction>
#include <QDockWidget>
#include <QFileOpenEvent>
#include <QMenu>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

// The program's start as main() runs it: options, folders, the window with its settings,
// the data file of the command line, file-open requests, second windows and the close.
class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fileOpenEventBecomesSignal();
    void freshSettings();
    void settingsOnFullDiskAtClose();
    void startsWithCommandLineFile();
    void startsWithStartupFile();
    void recentFileEntries();
    void clearFileListAsks();
    void fileOpenEventOpensFirstFile();
    void secondFileGoesToSecondProcess();
    void refusedQuitKeepsWindow();
    void autoSortOrderKeptAtClose();
    void autoSortOrderKeptWhenFileReplaced_data();
    void autoSortOrderKeptWhenFileReplaced();
    void relativeArgumentStoredWhole();
    void textFileRefusedAtEveryOpening_data();
    void textFileRefusedAtEveryOpening();
    void storedGeometryHeldToScreen();
    void personalMemoOpensNewest();
    void helpPageFollowsForm();
    void contextMenuEntries();
    void programRuns();

private:
    // Returns the whole path of the new file, or an empty string when creating it or adding a
    // record failed. The options go to createDatabase unchanged; the fourth of the six makes the
    // file sort itself, as autoSortOrderKeptAtClose confirms through fileAutoSort().
    QString makeDataFile(const QString& name, const QStringList& titles,
        const QVector<bool>& options = QVector<bool>(6, false));
    // The caller owns the window; the tests put it into a unique_ptr at once, so it is destroyed
    // before the translator and folder it was built with are replaced.
    MainWindow* build(const QStringList& arguments);
    QVariant stored(const QString& group, const QString& key);
    void writeSetting(const QString& group, const QString& key, const QVariant& value);

    // A new folder for each test and each data row, so file names such as sorted.ref can be used
    // again without meeting an earlier file.
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<QTranslator> translator;
    // The requests in the order they came, questions and warnings alike. A test that counts them
    // must allow for the question asked on closing unless it sets confirmExit to false.
    QList<Messages::Request> asked;
    // Read at the moment a message arrives, not when the handler is set, so a test can refuse a
    // question first and accept the same one later.
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    // The program and its arguments, one pair for each process the window asked to start.
    QList<QPair<QString, QStringList>> started;
    QList<QUrl> opened;
};

// Qt Test calls this before each test function, and before each row of a test with data, so no
// settings, messages or files carry over from the one before.
void tst_Startup::init()
{
    // The new folder is made before the old one is deleted, and deleting the old QTemporaryDir
    // removes its files from the disk.
    folder.reset(new QTemporaryDir);
    QVERIFY(folder->isValid());
    // Without this the settings saved by an earlier test would be read by the next window, and
    // freshSettings would not see the defaults. The result is not checked, as there may be no file
    // yet.
    QFile::remove(QDir::homePath() + QStringLiteral("/.vorn/vorn.ini"));
    translator.reset(new QTranslator);
    asked.clear();
    started.clear();
    opened.clear();
    answer = QMessageBox::Ok;
    Messages::setHandler([this](const Messages::Request& request) {
        asked.append(request);
        return answer;
    });
    Desktop::setProcessHandler([this](const QString& program, const QStringList& arguments) {
        started.append({ program, arguments });
        return true;
    });
    Desktop::setUrlHandler([this](const QUrl& url) {
        opened.append(url);
        return true;
    });
}

// Runs after a failed check too, where the test function has returned early. The chooser handler
// of autoSortOrderKeptWhenFileReplaced refers to a local variable of that test, so it must be gone
// before anything else asks for a file.
void tst_Startup::cleanup()
{
    FileChooser::setHandler(nullptr);
    Messages::setHandler(nullptr);
    Desktop::setProcessHandler(nullptr);
    Desktop::setUrlHandler(nullptr);
}

// Builds the file through DataBase alone, with one record for each title in the order given; item
// 2 holds the title, and items 1 and 4 are the same in every record. The tests recognise records
// by these titles and by their count.
QString tst_Startup::makeDataFile(
    const QString& name, const QStringList& titles, const QVector<bool>& options)
{
    const QString path = folder->filePath(name);
    DataBase store;
    store.setDatabaseFileNames(path);
    if (store.createDatabase(options, QStringLiteral("test")) != 0)
        return QString();
    // These three calls prepare the store for reading and adding records. They come in the same
    // order after openDatabase in autoSortOrderKeptAtClose.
    store.adjustRecordNumber(store.expandVectors(0));
    store.initializeloc();
    store.setxloc();
    for (const QString& title : titles) {
        tagDataItems buffer;
        store.clearItems(&buffer, PlainAccess);
        // Record numbers start at 1, so one more than the present count adds a record at the end:
        // three titles are written as records 1, 2 and 3.
        const int n = store.recordNumber() + 1;
        store.getData(n, &buffer);
        buffer.item[1] = QStringLiteral("Smith J");
        buffer.item[2] = title;
        buffer.item[4] = QStringLiteral("2001");
        buffer.modifiedItems = StoredItemMask;
        // Success is 1 here, while createDatabase and openDatabase report it as 0.
        if (store.putData(n, &buffer) != 1)
            return QString();
    }
    // The file is closed before its path is handed out, since the window under test opens it next.
    store.closeDataBase();
    return path;
}

// The window as main() builds it from these arguments (the program name comes first).
MainWindow* tst_Startup::build(const QStringList& arguments)
{
    // Owns the bytes that argv points into. The list is completed before any pointer is taken from
    // it, and it lives only until build() returns, so the arguments can be used during
    // buildMainWindow but not afterwards.
    std::vector<QByteArray> words = { QByteArray("vorn") };
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    // As in a real main(), a null pointer follows the last argument and is not counted: build({
    // path }) passes a count of 2 with an array of 3 pointers.
    argv.push_back(nullptr);
    return buildMainWindow(int(words.size()), argv.data(), translator.get());
}

// Reads the settings file directly with QSettings, not through the program's Settings class. A key
// that is not there gives an invalid QVariant, which freshSettings and refusedQuitKeepsWindow use
// to tell that nothing was stored.
QVariant tst_Startup::stored(const QString& group, const QString& key)
{
    QSettings file(Settings::programFilePath(), QSettings::IniFormat);
    return file.value(group + QLatin1Char('/') + key);
}

// Goes through the program's own Settings class, so the value is written in the form the window
// reads. To affect a start, it has to be called before build().
void tst_Startup::writeSetting(const QString& group, const QString& key, const QVariant& value)
{
    Settings settings;
    settings.write(group, key, value);
}

void tst_Startup::fileOpenEventBecomesSignal()
{
    // The signal is given by name because qApp is not typed as the Application class that declares
    // it. sendEvent delivers the event before it returns, so the spy can be read at once without
    // running the event loop.
    QSignalSpy spy(qApp, SIGNAL(notifyFileOpenEvent(QString)));
    QFileOpenEvent event(QStringLiteral("/d/refs.ref"));
    QVERIFY(QCoreApplication::sendEvent(qApp, &event));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("/d/refs.ref"));
}

void tst_Startup::freshSettings()
{
    std::unique_ptr<MainWindow> window(build({}));
    QCOMPARE(window->currentViewState(), 0);
    QCOMPARE(window->currentDataFile(), QString());
    QCOMPARE(window->pos(), QPoint(100, 100));
    const QSize desktop = QGuiApplication::primaryScreen()->virtualGeometry().size();
    // Six tenths of the desktop in whole numbers: a desktop of 800 by 600 gives a window of 480 by
    // 360.
    QCOMPARE(window->size(), QSize(desktop.width() * 6 / 10, desktop.height() * 6 / 10));
    QCOMPARE(Settings::numberColor(), QColor(0, 128, 0));
    QCOMPARE(Settings::idColor(), QColor(0, 0, 128));
    QCOMPARE(Settings::selectionColor(), QColor(192, 192, 192));
    QCOMPARE(Settings::backgroundColor(), QColor(220, 220, 220));
    QVERIFY(!Settings::paintLine());
    QCOMPARE(window->recordList()->font().family(), QStringLiteral("Arial"));
    QCOMPARE(window->recordList()->font().pointSize(), 14);

    // Closing asks first (confirm-on-exit is on by default) and writes the window's keys.
    QVERIFY(window->close());
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).text, QStringLiteral("Do you want to quit?"));
    QCOMPARE(stored("display", "pos").toPoint(), QPoint(100, 100));
    QCOMPARE(stored("files", "currentFile").toString(), QString());
    QCOMPARE(stored("exit", "confirmExit").toBool(), true);
    QCOMPARE(stored("display", "showGrid").toBool(), false);
    // No record editor was opened in this run, so its position must not appear among the settings.
    QVERIFY(!stored("record", "pos").isValid());
}

void tst_Startup::settingsOnFullDiskAtClose()
{
    std::unique_ptr<MainWindow> window(build({}));
    const QString ini = Settings::programFilePath();
    // Gives the file some content that a failed write could destroy. The window is already built,
    // so these names are not the list it started with.
    writeSetting("files", "recentFiles", QStringList { "/a.ref", "/b.ref" });
    const QByteArray before = TestSupport::readAll(ini);
    QVERIFY(before.size() > 40);
    // The child tells whether one warning named the settings file, and only one.
    const int child = runWithFileLimit(before.size() / 2, [&] {
        // 10 marks a window that refused to close, which cannot be mistaken for the single warning
        // expected.
        if (!window->close())
            return 10;
        // A second write that meets the same limit. It must not warn again, so the count stays at
        // 1; a result of 0 would mean the failure went unreported.
        writeSetting("files", "currentFile", QStringLiteral("/c.ref"));
        int warnings = 0;
        for (const Messages::Request& request : std::as_const(asked))
            if (request.kind == Messages::Warning && request.text.contains(ini))
                ++warnings;
        return warnings;
    });
    QCOMPARE(child, 1);
    // The failed writes must leave the old settings complete, not cut short or emptied.
    QCOMPARE(TestSupport::readAll(ini), before);
}

void tst_Startup::startsWithCommandLineFile()
{
    const QString first = makeDataFile(QStringLiteral("first.ref"), { "One" });
    const QString path = makeDataFile(QStringLiteral("refs.ref"), { "Alpha", "Beta", "Gamma" });
    QVERIFY(!path.isEmpty());
    // The position is chosen to reach past the limit on a small desktop in x but not in y; the
    // font and the colour cannot be read as such. None of them may keep the file from opening.
    writeSetting("display", "pos", QPoint(1500, 300));
    writeSetting("display", "commonFont", QStringLiteral("no font at all"));
    writeSetting("display", "colorForID", QStringLiteral("no colour"));

    // Two data files with an option between them: the last file named is the one opened, and the
    // option is not taken for a file. The first file does not reach the recent files either, as
    // the check after closing shows.
    std::unique_ptr<MainWindow> window(build({ first, "-shift", path }));
    QCOMPARE(window->currentDataFile(), path);
    QCOMPARE(window->currentFileState(), 1);
    QCOMPARE(window->currentViewState(), 1);
    QCOMPARE(window->recordModel()->recordNumber(), 3);
    QAbstractItemModel* model = window->recordList()->model();
    QVERIFY(model != nullptr);
    // The rows in file order, whatever columns the list shows.
    const auto rowText = [model](int row) {
        // Joins all cells of a row, so the check finds a title in whichever column it stands and
        // does not depend on the column settings.
        QStringList texts;
        for (int c = 0; c < model->columnCount(); ++c)
            texts.append(model->index(row, c).data().toString());
        return texts.join(QLatin1Char('|'));
    };
    QVERIFY2(rowText(0).contains(QStringLiteral("Alpha")), qPrintable(rowText(0)));
    QVERIFY2(rowText(2).contains(QStringLiteral("Gamma")), qPrintable(rowText(2)));
    QVERIFY(window->windowTitle().contains(QStringLiteral("refs.ref")));

    // A stored x beyond 60 per cent of the desktop falls back to 200; "-shift" adds 30.
    const QSize desktop = QGuiApplication::primaryScreen()->virtualGeometry().size();
    // On a desktop 800 wide the limit is 480, so 1500 falls back to 200 and becomes 230. On a
    // height of 600 the limit is 360, so 300 is kept and becomes 330. Each coordinate is judged by
    // itself.
    const int x = 1500 > desktop.width() * 6 / 10 ? 230 : 1530;
    const int y = 300 > desktop.height() * 6 / 10 ? 230 : 330;
    QCOMPARE(window->pos(), QPoint(x, y));
    // Unreadable values: the toolkit's font, an invalid colour.
    QCOMPARE(window->recordList()->font().family(), QApplication::font().family());
    QVERIFY(!Settings::idColor().isValid());

    QVERIFY(window->close());
    QCOMPARE(stored("files", "currentFile").toString(), path);
    QCOMPARE(stored("files", "recentFiles").toStringList(), QStringList { path });
    QCOMPARE(stored("display", "pos").toPoint(), QPoint(x, y));
    QCOMPARE(stored("display", "size").toSize(), window->size());
}

void tst_Startup::startsWithStartupFile()
{
    const QString path = makeDataFile(QStringLiteral("start.ref"), { "A", "B" });
    writeSetting("files", "startupFile", path);
    writeSetting("exit", "confirmExit", false);
    {
        // An option alone names no data file, so the start-up file is opened. The block ends this
        // window before the next one is built on the same settings.
        std::unique_ptr<MainWindow> window(build({ "-home" }));
        QCOMPARE(window->currentDataFile(), path);
        QCOMPARE(window->recordModel()->recordNumber(), 2);
        QCOMPARE(window->pos(), QPoint(200, 200));
        // Confirm-on-exit off: no question.
        QVERIFY(window->close());
        QVERIFY(asked.isEmpty());
    }
    // A missing command-line file is reported and the start-up file is not tried instead.
    std::unique_ptr<MainWindow> window(build({ folder->filePath("missing.ref") }));
    // The start-up file is still in the settings and does exist, so a view state of 0 shows that
    // the window did not turn to it.
    QCOMPARE(window->currentViewState(), 0);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).text,
        QStringLiteral("Data File does not exist.\n%1: %2")
            .arg(folder->filePath("missing.ref"), QString::fromLocal8Bit(std::strerror(ENOENT))));
}

// Picks the recent-file entries out of all the window's actions: they carry a path as their data,
// begin with an ampersand and are visible. Sorting by text puts them in menu order as long as
// their numbers have one digit, since "&10" would come before "&2".
static QList<QAction*> recentEntries(MainWindow* window)
{
    QList<QAction*> entries;
    const QList<QAction*> actions = window->findChildren<QAction*>();
    for (QAction* action : actions) {
        if (!action->data().toString().isEmpty() && action->text().startsWith(QLatin1Char('&'))
            && action->isVisible())
            entries.append(action);
    }
    std::sort(entries.begin(), entries.end(),
        [](QAction* a, QAction* b) { return a->text() < b->text(); });
    return entries;
}

void tst_Startup::recentFileEntries()
{
    QStringList list;
    for (int i = 0; i < 8; ++i) {
        const QString path = folder->filePath(QStringLiteral("f%1.ref").arg(i));
        QFile file(path);
        // An empty file is enough, as the entries are only listed here and not opened.
        QVERIFY(file.open(QIODevice::WriteOnly));
        list.append(path);
    }
    // Of the eight names seven remain, more than the menu shows. The second is taken out so that
    // the entries after it have to move up.
    QFile::remove(list.at(1));
    writeSetting("files", "recentFiles", list);

    std::unique_ptr<MainWindow> window(build({}));
    const QList<QAction*> entries = recentEntries(window.get());
    QCOMPARE(entries.size(), 5);
    // The numbers run on without a gap: f2.ref stands as entry 2 in the place of the missing
    // f1.ref, and f6.ref and f7.ref find no room among the five.
    const QStringList expected = { "f0.ref", "f2.ref", "f3.ref", "f4.ref", "f5.ref" };
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(entries.at(i)->text(), QStringLiteral("&%1 %2").arg(i + 1).arg(expected.at(i)));
        QCOMPARE(entries.at(i)->data().toString(), folder->filePath(expected.at(i)));
    }
    // The whole list goes back, less the file that is gone.
    QVERIFY(window->close());
    // Seven names are expected, including the two the menu had no room for, so closing must not
    // store just the visible entries.
    list.removeAt(1);
    QCOMPARE(stored("files", "recentFiles").toStringList(), list);
}

void tst_Startup::clearFileListAsks()
{
    const QString path = folder->filePath(QStringLiteral("kept.ref"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The same path twice gives two entries, so the list is shown as stored, without merging equal
    // names.
    writeSetting("files", "recentFiles", QStringList { path, path });
    std::unique_ptr<MainWindow> window(build({}));
    QCOMPARE(recentEntries(window.get()).size(), 2);

    answer = QMessageBox::No;
    // The command is called by its name through Qt's meta-object system. The result only tells
    // that the call was made, so what the command did is checked separately below.
    QVERIFY(QMetaObject::invokeMethod(window.get(), "clearFileList"));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Clearing the list of recently used data files."));
    QCOMPARE(asked.at(0).defaultButton, QMessageBox::No);
    QCOMPARE(recentEntries(window.get()).size(), 2);
    QCOMPARE(stored("files", "recentFiles").toStringList(), QStringList({ path, path }));

    answer = QMessageBox::Ok;
    QVERIFY(QMetaObject::invokeMethod(window.get(), "clearFileList"));
    QCOMPARE(recentEntries(window.get()).size(), 0);
    // The empty list is in the settings at once, without the window being closed.
    QCOMPARE(stored("files", "recentFiles").toStringList(), QStringList());
}

void tst_Startup::fileOpenEventOpensFirstFile()
{
    const QString path = makeDataFile(QStringLiteral("event.ref"), { "A", "B", "C", "D" });
    std::unique_ptr<MainWindow> window(build({}));
    QFileOpenEvent event(path);
    // The application turns the event into its signal and the window opens the file, all before
    // sendEvent returns. As this window has no file yet, it takes the file itself, with no
    // question and no second process.
    QCoreApplication::sendEvent(qApp, &event);
    QCOMPARE(window->currentDataFile(), path);
    QCOMPARE(window->recordModel()->recordNumber(), 4);
    QVERIFY(asked.isEmpty());
    QVERIFY(started.isEmpty());
}

void tst_Startup::secondFileGoesToSecondProcess()
{
    const QString path = makeDataFile(QStringLiteral("one.ref"), { "A" });
    const QString other = makeDataFile(QStringLiteral("two.ref"), { "B", "C" });
    std::unique_ptr<MainWindow> window(build({ path }));

    // Refused: nothing happens.
    answer = QMessageBox::No;
    QFileOpenEvent refused(other);
    QCoreApplication::sendEvent(qApp, &refused);
    QCOMPARE(asked.size(), 1);
    QVERIFY(started.isEmpty());

    answer = QMessageBox::Ok;
    QFileOpenEvent event(other);
    QCoreApplication::sendEvent(qApp, &event);
    QCOMPARE(started.size(), 1);
    QCOMPARE(started.at(0).first, QCoreApplication::applicationFilePath());
    // The new process gets "-shift" so that its window does not cover this one: it moves the
    // stored position by 30 pixels, as startsWithCommandLineFile checks.
    QCOMPARE(started.at(0).second, QStringList({ other, QStringLiteral("-shift") }));
    // This window keeps its file; the settings were flushed for the new process.
    QCOMPARE(window->currentDataFile(), path);
    QCOMPARE(stored("files", "currentFile").toString(), path);
}

void tst_Startup::refusedQuitKeepsWindow()
{
    std::unique_ptr<MainWindow> window(build({}));
    answer = QMessageBox::No;
    QVERIFY(!window->close());
    // A refused close must write nothing, so the position is still missing from the settings.
    QVERIFY(!stored("display", "pos").isValid());
}

// The physical number of the record at each place of the list, counted from 1. Four records in
// file order give 1, 2, 3, 4. The numbers are short so that the result can be compared directly
// with storedSortChain().
static QVector<short> listOrder(DataModel* model)
{
    QVector<short> order;
    for (int i = 1; i <= model->recordNumber(); ++i)
        order.append(short(model->physicalNumber(i)));
    return order;
}

void tst_Startup::autoSortOrderKeptAtClose()
{
    const QVector<bool> autoSort = { false, false, false, true, false, false };
    const QString path
        = makeDataFile(QStringLiteral("sorted.ref"), { "A", "B", "C", "D" }, autoSort);
    QVector<short> order;
    {
        std::unique_ptr<MainWindow> window(build({ path }));
        DataModel* model = window->recordModel();
        QVERIFY(model->fileAutoSort());
        // Two moves by hand give an order that sorting or reading the file afresh would not be
        // expected to produce by itself.
        QVERIFY(model->moveRecord(1, 3));
        QVERIFY(model->moveRecord(4, 1));
        order = listOrder(model);
        QCOMPARE(order.size(), 4);
        // Without this check the test could pass although the order was lost, since a list in file
        // order would then match itself.
        QVERIFY(order != QVector<short>({ 1, 2, 3, 4 }));
        QVERIFY(window->close());
    }
    // Opens the file without any window, to show that the order is in the file itself and not just
    // remembered by the program.
    DataBase store;
    store.setDatabaseFileNames(path);
    QCOMPARE(store.openDatabase(QIODevice::ReadOnly), 0);
    store.adjustRecordNumber(store.expandVectors(0));
    store.initializeloc();
    store.setxloc();
    QVERIFY(store.sortStored());
    QCOMPARE(store.storedSortChain(), order);
    store.closeDataBase();

    // The next start shows the records in that order again.
    std::unique_ptr<MainWindow> window(build({ path }));
    QCOMPARE(listOrder(window->recordModel()), order);
}

namespace {
// Answers the data-file chooser or the new-file dialog that the next command opens: the
// chooser double-clicks the entry named like the given file, the new-file dialog says OK.
void answerFileDialog(const QString& path)
{
    // Must be called before the command that opens the dialog. The command then waits in the
    // dialog's own event loop, and that loop runs this timer; called afterwards it would come too
    // late. The path is copied, so the caller may change its variable meanwhile.
    QTimer::singleShot(0, [path] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* chooser = qobject_cast<OpenFileDialog*>(modal)) {
            QTreeWidget* tree = chooser->treeWidget;
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                // Only the file name is compared, without its folder, so the chooser has to be
                // showing the folder the file is in.
                if (tree->topLevelItem(i)->text(0) == QFileInfo(path).fileName())
                    emit tree->itemDoubleClicked(tree->topLevelItem(i), 0);
            }
            // Still open means that no entry matched. The dialog is dismissed so that the command
            // returns and the test fails on its next check instead of waiting without end.
            if (chooser->isVisible())
                chooser->reject();
        } else if (auto* dialog = qobject_cast<NewFileDialog*>(modal)) {
            dialog->okButton->click();
        } else if (modal != nullptr) {
            modal->close();
        }
    });
}
} // namespace

void tst_Startup::autoSortOrderKeptWhenFileReplaced_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("open") << "open";
    QTest::newRow("recent file") << "recent";
    QTest::newRow("new") << "new";
}

// Another file replacing a self-sorting one stores its order first, as closing the window
// does: opened again, it shows the order it was left in.
void tst_Startup::autoSortOrderKeptWhenFileReplaced()
{
    QFETCH(QString, command);
    const QVector<bool> autoSort = { false, false, false, true, false, false };
    const QString path
        = makeDataFile(QStringLiteral("sorted.ref"), { "A", "B", "C", "D" }, autoSort);
    const QString other = makeDataFile(QStringLiteral("other.ref"), { "X" });
    // Only the other file is in the stored list, which gives the "recent" row an entry to choose.
    writeSetting("files", "recentFiles", QStringList { other });
    writeSetting("exit", "confirmExit", false);
    std::unique_ptr<MainWindow> window(build({ path }));
    DataModel* model = window->recordModel();
    QVERIFY(model->moveRecord(1, 3));
    QVERIFY(model->moveRecord(4, 1));
    const QVector<short> order = listOrder(model);
    QVERIFY(order != QVector<short>({ 1, 2, 3, 4 }));

    // The new file is named without an ending; the program adds ".ref", which is why the expected
    // name is extended after newFile().
    QString chosen
        = command == QLatin1String("new") ? folder->filePath(QStringLiteral("fresh")) : other;
    // Holds chosen by reference, so it answers with the value of the moment, also after chosen is
    // changed to the first file below. cleanup() takes the handler away again.
    FileChooser::setHandler(
        [&chosen](const FileChooser::Request&) { return QStringList { chosen }; });
    if (command == QLatin1String("open")) {
        answerFileDialog(chosen);
        window->open();
    } else if (command == QLatin1String("new")) {
        answerFileDialog(chosen);
        window->newFile();
        chosen += QStringLiteral(".ref");
    } else {
        QAction* entry = nullptr;
        for (QAction* action : window->findChildren<QAction*>()) {
            if (action->data().toString() == other && action->isVisible())
                entry = action;
        }
        QVERIFY(entry != nullptr);
        entry->trigger();
    }
    QCOMPARE(window->currentDataFile(), chosen);

    // Whichever way the first file was replaced, it is opened again through the chooser, so the
    // three rows differ only in the step that must store the order.
    chosen = path;
    answerFileDialog(chosen);
    window->open();
    QCOMPARE(window->currentDataFile(), path);
    QCOMPARE(listOrder(window->recordModel()), order);
}

// A data file named relative to the folder the program was started in is kept and stored
// with its whole path.
void tst_Startup::relativeArgumentStoredWhole()
{
    const QString path = makeDataFile(QStringLiteral("refs.ref"), { "A", "B" });
    writeSetting("exit", "confirmExit", false);
    // The folder to go back to; this local variable hides the member of the same name.
    const QString started = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder->path()));
    std::unique_ptr<MainWindow> window(build({ QStringLiteral("refs.ref") }));
    // Going back at once means that a path kept in its relative form would no longer lead to the
    // file, and that a later failed check does not leave the following tests in a folder that is
    // about to be deleted.
    QVERIFY(QDir::setCurrent(started));

    // Both sides are resolved before comparing, because the temporary folder may be reached
    // through a symbolic link and the same file then has two spellings. Being absolute is asked
    // for separately, as resolving would hide a relative path.
    const auto sameFile = [&path](const QString& kept) {
        return QFileInfo(kept).isAbsolute()
            && QFileInfo(kept).canonicalFilePath() == QFileInfo(path).canonicalFilePath();
    };
    QCOMPARE(window->recordModel()->recordNumber(), 2);
    QVERIFY2(sameFile(window->currentDataFile()), qPrintable(window->currentDataFile()));
    QVERIFY(window->close());
    const QString current = stored("files", "currentFile").toString();
    QVERIFY2(sameFile(current), qPrintable(current));
    const QStringList recent = stored("files", "recentFiles").toStringList();
    QCOMPARE(recent.size(), 1);
    QVERIFY2(sameFile(recent.at(0)), qPrintable(recent.at(0)));
}

namespace
{
// Passed through the data rows as int, which spares registering the type with Qt's meta-type
// system.
enum TextOpening { AsStartupFile, OnCommandLine, FromRecentFiles };

// Every file under folder with its bytes, by name.
QMap<QString, QByteArray> filesIn(const QString& folder)
{
    // Hidden and system files are included, so a lock or temporary file left beside the notes
    // would show up as a difference. Subfolders are not entered.
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        files.insert(name, TestSupport::readAll(dir.filePath(name)));
    return files;
}
} // namespace

void tst_Startup::textFileRefusedAtEveryOpening_data()
{
    QTest::addColumn<int>("opening");
    QTest::newRow("start-up file") << int(AsStartupFile);
    QTest::newRow("command line") << int(OnCommandLine);
    QTest::newRow("recent files") << int(FromRecentFiles);
}

// A text file of notes with an ".ovf" and ".idx" of its name beside it, named the three
// ways the window opens a set without the chooser: it is refused before anything is
// written, the user is told it is not a data file, and every file of its folder stays
// byte for byte as it was. From the recent files, the set open before stays open.
void tst_Startup::textFileRefusedAtEveryOpening()
{
    QFETCH(int, opening);
    // The notes get a folder of their own, because the window may rightly write to the data file
    // opened beside them in the recent-files row.
    QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("notes")));
    const QString notes = folder->filePath(QStringLiteral("notes"));
    QByteArray text;
    // Each line has 61 bytes, so 105 lines make 6405 and the cut leaves exactly 6400.
    for (int line = 1; text.size() < 6400; ++line)
        text += QStringLiteral("Note %1: read the methods section again, then the figures.\n")
                    .arg(line, 4, 10, QLatin1Char('0'))
                    .toUtf8();
    text.truncate(6400);
    const QString path = notes + QStringLiteral("/notes.ref");
    QVERIFY(TestSupport::writeAll(path, text));
    QVERIFY(TestSupport::writeAll(
        notes + QStringLiteral("/notes.ovf"), QByteArray("overflow of the notes\n")));
    QVERIFY(TestSupport::writeAll(
        notes + QStringLiteral("/notes.idx"), QByteArray("index of the notes\n")));
    const QMap<QString, QByteArray> before = filesIn(notes);
    QCOMPARE(before.size(), 3);
    writeSetting("exit", "confirmExit", false);

    std::unique_ptr<MainWindow> window;
    // Stays empty except in the recent-files row, where it names the file that must remain open.
    QString open;
    if (opening == AsStartupFile) {
        writeSetting("files", "startupFile", path);
        window.reset(build({}));
    } else if (opening == OnCommandLine) {
        window.reset(build({ path }));
    } else {
        open = makeDataFile(QStringLiteral("open.ref"), { "A", "B" });
        writeSetting("files", "recentFiles", QStringList { path });
        window.reset(build({ open }));
        QCOMPARE(window->currentDataFile(), open);
        QAction* entry = nullptr;
        for (QAction* action : recentEntries(window.get())) {
            if (action->data().toString() == path)
                entry = action;
        }
        QVERIFY(entry != nullptr);
        entry->trigger();
    }

    // Questions are left out, so that just the messages telling the user something are counted;
    // exactly one refusal may be among them.
    QList<Messages::Request> warnings;
    for (const Messages::Request& request : std::as_const(asked)) {
        if (request.kind != Messages::Question)
            warnings << request;
    }
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings.at(0).kind, Messages::Warning);
    QCOMPARE(warnings.at(0).title, QStringLiteral("Opening data files"));
    QCOMPARE(warnings.at(0).text,
        QStringLiteral("%1 is not a data file: it lacks the data-file signature.\nIt is not "
                       "opened, and nothing is written to it.")
            .arg(path));
    // Compared while the window is still open, and once more after it has been closed and
    // destroyed, since closing is another moment at which a file could be written.
    QCOMPARE(filesIn(notes), before);
    if (opening == FromRecentFiles) {
        QCOMPARE(window->currentDataFile(), open);
        QCOMPARE(window->currentFileState(), 1);
        QCOMPARE(window->recordModel()->recordNumber(), 2);
    } else {
        QCOMPARE(window->currentDataFile(), QString());
        QCOMPARE(window->currentViewState(), 0);
    }
    QVERIFY(window->close());
    window.reset();
    QCOMPARE(filesIn(notes), before);
}

// A damaged settings file cannot make the window larger than the screen or put it out of
// reach; what is written back is held too.
void tst_Startup::storedGeometryHeldToScreen()
{
    const QRect area = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    // Far larger and farther off than a real screen, so both the size and the position have to be
    // corrected.
    writeSetting("display", "size", QSize(30000, 30000));
    writeSetting("display", "pos", QPoint(-40000, -40000));
    writeSetting("exit", "confirmExit", false);
    std::unique_ptr<MainWindow> window(build({}));
    // The frame is added by the window system when the window is shown, so its size can be
    // measured only after the window is exposed and the waiting events are handled.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents();
    // The whole window, its frame included: title bar and status bar on the screen.
    QVERIFY(window->frameGeometry() != window->geometry());
    QVERIFY(area.contains(window->frameGeometry()));
    QVERIFY(window->close());
    // What is stored has to lie on the screen by itself, so that the next start does not depend on
    // correcting it again.
    QVERIFY(area.contains(
        QRect(stored("display", "pos").toPoint(), stored("display", "size").toSize())));

    // Far off the other way.
    writeSetting("display", "size", QSize(30000, 30000));
    writeSetting("display", "pos", QPoint(40000, 40000));
    // The new window is built before reset() destroys the old one, so both exist for a moment.
    window.reset(build({}));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents();
    QVERIFY(area.contains(window->frameGeometry()));

    // The record editor's dock likewise.
    writeSetting("record", "size", QSize(30000, 30000));
    writeSetting("record", "pos", QPoint(40000, 40000));
    // A floating dock is a window of its own, so holding the main window to the screen does not
    // hold the dock; its geometry has to be limited separately.
    writeSetting("record", "floating", true);
    const QString path = makeDataFile(QStringLiteral("placed.ref"), { "A" });
    window.reset(build({ path }));
    window->show();
    QVERIFY(QMetaObject::invokeMethod(window.get(), "newRecord"));
    const QDockWidget* dock = window->recordDockWidget();
    QVERIFY(dock != nullptr);
    QCoreApplication::processEvents();
    // The dock is handed out as const, while the waiting function takes a pointer it could change.
    QVERIFY(QTest::qWaitForWindowExposed(const_cast<QDockWidget*>(dock)));
    QCoreApplication::processEvents();
    QVERIFY(area.contains(dock->frameGeometry()));
}

void tst_Startup::personalMemoOpensNewest()
{
    std::unique_ptr<MainWindow> window(build({}));
    QString program = QStringLiteral("vorn");
    QString memoFolder = folder->path();
    window->setProgramDirectory(program, memoFolder);

    // There is no memo file yet, so the user gets a message and no URL is opened.
    QVERIFY(QMetaObject::invokeMethod(window.get(), "personalMemo"));
    QVERIFY(opened.isEmpty());
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Displaying a personal memo file."));

    QFile memo(folder->filePath("vorn.txt"));
    // An empty file is enough: the name is the program name with ".txt" in the folder set above,
    // and what is in it does not matter.
    QVERIFY(memo.open(QIODevice::WriteOnly));
    memo.close();
    QVERIFY(QMetaObject::invokeMethod(window.get(), "personalMemo"));
    QCOMPARE(opened, QList<QUrl>({ QUrl::fromLocalFile(folder->filePath("vorn.txt")) }));
}

// The start form's page until a data file is shown, the list's page from then on.
void tst_Startup::helpPageFollowsForm()
{
    const QString path = makeDataFile(QStringLiteral("help.ref"), { "A" });
    std::unique_ptr<MainWindow> window(build({}));
    QVERIFY(QMetaObject::invokeMethod(window.get(), "help"));
    // The browser is reached through a static function and not through the main window. The later
    // commands turn this one browser to another page, which is why source() is read again after
    // each.
    QVERIFY(HelpBrowser::window() != nullptr);
    QCOMPARE(HelpBrowser::window()->textBrowser()->source(), QUrl("mainwindow.htm"));

    QFileOpenEvent event(path);
    QCoreApplication::sendEvent(qApp, &event);
    QCOMPARE(window->currentViewState(), 1);
    QVERIFY(QMetaObject::invokeMethod(window.get(), "help"));
    QCOMPARE(HelpBrowser::window()->textBrowser()->source(), QUrl("listview.htm"));
    QVERIFY(QMetaObject::invokeMethod(window.get(), "inputFormat"));
    QCOMPARE(HelpBrowser::window()->textBrowser()->source(), QUrl("inputformat.htm"));
    // Closed here by hand, so that it does not stay on the screen during the tests that follow.
    HelpBrowser::window()->close();
}

void tst_Startup::contextMenuEntries()
{
    std::unique_ptr<MainWindow> window(build({}));
    // Declared after the window, so the menus are destroyed before it, and a menu that is a child
    // of the window is not deleted twice.
    std::unique_ptr<QMenu> writable(createListContextMenu(window.get(), true));
    // Separators are entered as "-", so the comparison covers their places as well as the order of
    // the commands.
    QStringList texts;
    for (QAction* action : writable->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(texts,
        QStringList({ "Select current record", "Write reocord number to clipboard", "-",
            "Delete current record" }));
    QCOMPARE(writable->actions().at(1)->statusTip(),
        QStringLiteral("Write current record number to clipboard"));
    QVERIFY(writable->actions().at(0)->shortcut().isEmpty());

    std::unique_ptr<QMenu> readOnly(createListContextMenu(window.get(), false));
    // For a list that may not be changed, the separator and the delete command are left out, and
    // two of the four entries remain.
    QCOMPARE(readOnly->actions().size(), 2);
}

void tst_Startup::programRuns()
{
    // The program is looked for in the bin folder beside the folder of this test; where it is
    // missing the test is skipped and not failed.
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/vorn");
    if (!QFileInfo(program).isExecutable())
        QSKIP("the program is not built");
    const QString path = makeDataFile(QStringLiteral("run.ref"), { "A", "B" });
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The home folder is moved into the temporary one, so the program neither reads nor changes
    // the settings of the user who runs the tests.
    environment.insert(QStringLiteral("HOME"), folder->path());
    process.setProcessEnvironment(environment);
    process.start(program, { path });
    QVERIFY(process.waitForStarted(10000));
    // A program that fails while starting or opening the file would have ended within this second.
    // The waiting runs the event loop, through which QProcess learns that its process has ended.
    QTest::qWait(1000);
    QCOMPARE(process.state(), QProcess::Running);
    process.terminate();
    // A program that does not follow the request to end within five seconds is killed, so that no
    // process outlives the test and its folder. How it ended is not checked.
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// The tests need the program's own Application class as qApp, because it turns file-open events
// into the signal the windows listen to.
VORN_TEST_APP_MAIN(tst_Startup, Application)
#include "tst_startup.moc"
