/*
 * Runs the window's makeRef and number-writing commands with nobody at the screen, and checks
 * their return values, saved settings, written manuscripts, messages and clipboard text. A
 * function handed to DialogRunner plays the user in the dialogs, while a message handler records
 * every request and answers Ok. For each test, init makes a fresh temporary folder and points
 * Settings at it, so openWindow has to come after it. Settings that a command depends on are
 * written before that command is called.
 */
#include "datafilefixture.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "getreadfiledialog.h"
#include "listview.h"
#include "mainwindow.h"
#include "makerefcommand.h"
#include "makerefdialog.h"
#include "makerefexecutedialog.h"
#include "messages.h"
#include "settings.h"
#include "testsupport.h"
#include "today.h"
#include "writenumberformatdialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

// The reference-list command (method, manuscript chooser, run) and the commands that write
// citation marks to the clipboard.
class tst_MakeRefCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void suffixTable_data();
    void suffixTable();
    void richTextStoresUserCodeRunsWithOne();
    void removedFolderStartsInDataFileFolder();
    void chooserListsEachKind_data();
    void chooserListsEachKind();
    void makeRefGathersChoicesThenRuns();
    void makeRefStopsWhenMethodCancelled();
    void writeNumberWithoutCurrentRow();
    void writeNumberTogglesSelection();
    void writeSelNumbersInSelectionOrder();

private:
    // Gives null when the data file can't be made or opened, so a caller must check the pointer
    // before using it.
    std::unique_ptr<MainWindow> openWindow(const QString& name = QStringLiteral("records.ref"));
    // Picks the file of that name in the read-file chooser with the given type and code.
    static int pickManuscript(QDialog& d, const QString& name, int type, int code);
    QStringList texts() const;

    // Owned here: init creates it and cleanup deletes it. Windows are locals of the tests, so they
    // are gone before their folder is removed.
    QTemporaryDir* folder = nullptr;
    // Messages in the order they were raised during the current test.
    QList<Messages::Request> asked;
};

void tst_MakeRefCommands::initTestCase()
{
    // A constant date keeps the results from depending on the day the tests run.
    Today::set(QDate(2026, 5, 10));
    // Installed once for the whole run. It captures this, which outlives all the tests, and its
    // immediate Ok means no message waits for a click.
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return QMessageBox::Ok;
    });
}

void tst_MakeRefCommands::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    // Settings and data live inside the temporary folder, so one test's saved choices can't reach
    // the next.
    Settings::setInitialDir(folder->filePath(".vorn"), folder->path());
    QDir().mkpath(folder->filePath(".vorn"));
    // The handler stays installed between tests, so its list has to be emptied here or counts such
    // as asked.size() would include older messages.
    asked.clear();
}

void tst_MakeRefCommands::cleanup()
{
    // Many runners capture locals of their test by reference. Dropping the runner here keeps a
    // later dialog from calling into a stack frame that has ended.
    DialogRunner::setRunner(nullptr);
    delete folder;
    folder = nullptr;
}

std::unique_ptr<MainWindow> tst_MakeRefCommands::openWindow(const QString& name)
{
    QString path = folder->filePath(name);
    if (createListedDataFile(path, 4).isEmpty())
        return nullptr;
    auto window = std::make_unique<MainWindow>(0, false, true);
    if (window->openDataFiles(path, true, 0) != 0)
        return nullptr;
    return window;
}

int tst_MakeRefCommands::pickManuscript(QDialog& d, const QString& name, int type, int code)
{
    // Any other kind of dialog is turned down, which lets a runner pass on whatever it doesn't
    // recognise.
    auto* chooser = qobject_cast<GetReadFileDialog*>(&d);
    if (chooser == nullptr)
        return QDialog::Rejected;
    // The type comes before the search because it decides which files are listed: paper.rtf would
    // not be found under the *.txt type.
    chooser->fileTypeBox->setCurrentIndex(type);
    chooser->codeBox->setCurrentIndex(code);
    const QList<QTreeWidgetItem*> items = chooser->treeWidget->findItems(name, Qt::MatchExactly, 0);
    // A missing or ambiguous name cancels the chooser, so the caller sees an empty path and its
    // comparison fails.
    if (items.size() != 1)
        return QDialog::Rejected;
    chooser->treeWidget->setCurrentItem(items.at(0));
    // Stands in for the user activating the row. The result is then read from the dialog, so its
    // own decision is what gets returned.
    chooser->activated();
    return chooser->result();
}

QStringList tst_MakeRefCommands::texts() const
{
    QStringList list;
    for (const Messages::Request& r : asked)
        list << r.text;
    return list;
}

// Kind 1 is rtf, 2 is htm or html, 3 is tex, and everything else is 0. Case is ignored and what
// follows the last point of the file name decides: "paper.part1.tex" gives 3, but "paper.tex.txt"
// gives 0. A point in a folder name doesn't count, so "/m.tex/paper" gives 0 too.
void tst_MakeRefCommands::suffixTable_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("kind");
    QTest::newRow("txt") << "/m/paper.txt" << 0;
    QTest::newRow("rtf") << "/m/paper.rtf" << 1;
    QTest::newRow("RTF") << "/m/paper.RTF" << 1;
    QTest::newRow("html") << "/m/paper.html" << 2;
    QTest::newRow("htm") << "/m/paper.htm" << 2;
    QTest::newRow("HtM") << "/m/paper.HtM" << 2;
    QTest::newRow("TEX") << "/m/paper.TEX" << 3;
    QTest::newRow("tex after points") << "/m/paper.part1.tex" << 3;
    QTest::newRow("doc") << "/m/paper.doc" << 0;
    QTest::newRow("last suffix decides") << "/m/paper.tex.txt" << 0;
    QTest::newRow("no suffix") << "/m/paper" << 0;
    QTest::newRow("point in folder") << "/m.tex/paper" << 0;
}

void tst_MakeRefCommands::suffixTable()
{
    QFETCH(QString, path);
    QFETCH(int, kind);
    QCOMPARE(makeRefKind(path), kind);
}

// Rich text is run with code 1 whatever the user picked, yet the pick itself is saved. Here index
// 2 is chosen: the caller gets 1, while the settings keep 2 for the next chooser.
void tst_MakeRefCommands::richTextStoresUserCodeRunsWithOne()
{
    auto window = openWindow();
    QVERIFY(window);
    QDir().mkpath(folder->filePath("texts"));
    QVERIFY(TestSupport::writeAll(folder->filePath("texts/paper.rtf"), "{\\rtf1 See #1.}"));
    {
        Settings settings;
        settings.write("makeRef", "directory", folder->filePath("texts"));
    }
    DialogRunner::setRunner([](QDialog& d) { return pickManuscript(d, "paper.rtf", 1, 2); });
    // Neither value is a valid answer, so the comparisons below prove that the call filled them
    // in.
    int kind = -1;
    int code = -1;
    const QString path = window->getMakeRefFile(&kind, &code);
    QCOMPARE(path, folder->filePath("texts/paper.rtf"));
    QCOMPARE(kind, 1);
    QCOMPARE(code, 1);
    {
        Settings settings;
        QCOMPARE(settings.read("makeRef", "characterCode").toInt(), 2);
        QCOMPARE(settings.read("makeRef", "selectedFilter").toInt(), 1);
        QCOMPARE(settings.read("makeRef", "directory").toString(), folder->filePath("texts"));
    }

    // The next chooser offers RTF and the user's code; cancelling it changes nothing.
    int shownType = -1;
    int shownCode = -1;
    int typeCount = 0;
    QString shownTitle;
    DialogRunner::setRunner([&](QDialog& d) {
        auto& chooser = static_cast<GetReadFileDialog&>(d);
        shownType = chooser.fileTypeBox->currentIndex();
        shownCode = chooser.characterCode();
        shownTitle = chooser.windowTitle();
        typeCount = chooser.fileTypeBox->count();
        return int(QDialog::Rejected);
    });
    // Reset so that the check for -1 below shows a cancelled chooser leaves the caller's kind
    // alone; it still held 1 from the first call.
    kind = -1;
    QVERIFY(window->getMakeRefFile(&kind, &code).isEmpty());
    QCOMPARE(shownTitle, QStringLiteral("Enter the manuscript file name to make citations."));
    QCOMPARE(typeCount, 5);
    QCOMPARE(shownType, 1);
    QCOMPARE(shownCode, 2);
    QCOMPARE(kind, -1);
    QCOMPARE(Settings().read("makeRef", "characterCode").toInt(), 2);
}

// The expected names are in alphabetical order because the test sorts what it finds before
// comparing.
void tst_MakeRefCommands::chooserListsEachKind_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("text") << 0 << "Text file (*.txt)" << QStringList { "plain.txt" };
    QTest::newRow("rich text") << 1 << "Rich text file (*.rtf)" << QStringList { "rich.rtf" };
    QTest::newRow("html, both suffixes")
        << 2 << "HTML text file (*.htm *.html)" << QStringList { "old.htm", "web.html" };
    QTest::newRow("tex") << 3 << "TeX source file (*.tex)" << QStringList { "paper.tex" };
    QTest::newRow("all files") << 4 << "All files (*)"
                               << QStringList { "notes.doc", "old.htm", "paper.tex", "plain.txt",
                                      "rich.rtf", "web.html" };
}

// The manuscript chooser offers each kind the reference maker reads, and every file.
void tst_MakeRefCommands::chooserListsEachKind()
{
    QFETCH(int, type);
    QFETCH(QString, typeName);
    QFETCH(QStringList, listed);
    auto window = openWindow();
    QVERIFY(window);
    // A folder of its own keeps records.ref, which openWindow puts one level up, out of the "All
    // files" list.
    QDir().mkpath(folder->filePath("texts"));
    for (const char* name :
        { "plain.txt", "rich.rtf", "old.htm", "web.html", "paper.tex", "notes.doc" })
        QVERIFY(TestSupport::writeAll(folder->filePath("texts/") + name, "See #1."));
    Settings().write("makeRef", "directory", folder->filePath("texts"));
    QString shownType;
    QStringList shown;
    DialogRunner::setRunner([&](QDialog& d) {
        auto& chooser = static_cast<GetReadFileDialog&>(d);
        chooser.fileTypeBox->setCurrentIndex(type);
        shownType = chooser.fileTypeBox->currentText();
        for (int i = 0; i < chooser.treeWidget->topLevelItemCount(); ++i)
            shown << chooser.treeWidget->topLevelItem(i)->text(0);
        return int(QDialog::Rejected);
    });
    int kind = -1;
    int code = -1;
    QVERIFY(window->getMakeRefFile(&kind, &code).isEmpty());
    QCOMPARE(shownType, typeName);
    shown.sort();
    QCOMPARE(shown, listed);

    // A web.html manuscript can be chosen and is read as HTML.
    if (listed.contains("web.html")) {
        // Runs for the HTML type and for "All files". Both must give kind 2, so under type index 4
        // the kind comes from the suffix and not from the chosen type.
        DialogRunner::setRunner(
            [type](QDialog& d) { return pickManuscript(d, "web.html", type, 2); });
        QCOMPARE(window->getMakeRefFile(&kind, &code), folder->filePath("texts/web.html"));
        QCOMPARE(kind, 2);
    }
}

void tst_MakeRefCommands::removedFolderStartsInDataFileFolder()
{
    auto window = openWindow();
    QVERIFY(window);
    {
        Settings settings;
        // This folder is never created, so the saved path points nowhere and the chooser has to
        // fall back to the folder that holds records.ref.
        settings.write("makeRef", "directory", folder->filePath("gone"));
    }
    QString shown;
    int shownCode = -1;
    DialogRunner::setRunner([&](QDialog& d) {
        auto& chooser = static_cast<GetReadFileDialog&>(d);
        shown = chooser.currentDirectory();
        shownCode = chooser.characterCode();
        return int(QDialog::Rejected);
    });
    int kind = 0;
    int code = 0;
    QVERIFY(window->getMakeRefFile(&kind, &code).isEmpty());
    QCOMPARE(shown, folder->path());
    // Shift-JIS is the first default.
    QCOMPARE(shownCode, 1);
}

// Follows one full run: the method dialog, then the chooser, then the run dialog. The runner tells
// them apart by type and notes the order in which they appear.
void tst_MakeRefCommands::makeRefGathersChoicesThenRuns()
{
    auto window = openWindow();
    QVERIFY(window);
    QVERIFY(TestSupport::writeAll(folder->filePath("paper.txt"), "See #1."));
    QStringList shown;
    DialogRunner::setRunner([&](QDialog& d) {
        if (auto* method = qobject_cast<MakeRefDialog*>(&d)) {
            shown << QStringLiteral("method");
            // Clicking the button lets the dialog do its own accept work before its result is
            // read.
            method->okButton->click();
            return method->result();
        }
        if (auto* run = qobject_cast<MakeRefExecuteDialog*>(&d)) {
            shown << QStringLiteral("run");
            run->okButton->click();
            return run->result();
        }
        shown << QStringLiteral("chooser");
        return pickManuscript(d, "paper.txt", 0, 2);
    });
    window->makeRef();
    QCOMPARE(shown, QStringList({ "method", "chooser", "run" }));
    // With no messages the index is -1 and value() gives an empty string, so the comparison fails
    // instead of reading out of range.
    QCOMPARE(texts().value(texts().size() - 1),
        QStringLiteral("The manuscript has been successfully prepared and saved."));
    // The output is put beside the manuscript with a 2 before the suffix, paper.txt becoming
    // paper2.txt, and the manuscript itself must stay as it was.
    const QByteArray result = TestSupport::readAll(folder->filePath("paper2.txt"));
    // The default citation style numbers in parentheses; the list follows the text.
    QVERIFY2(result.startsWith("See (1)."), result.constData());
    QVERIFY2(result.contains("References"), result.constData());
    QCOMPARE(TestSupport::readAll(folder->filePath("paper.txt")), QByteArray("See #1."));
    Settings settings;
    QCOMPARE(settings.read("makeRef", "selectedFilter").toInt(), 0);
    QCOMPARE(settings.read("format", "title").toString(), QStringLiteral("default format"));
}

// Cancelling the first dialog ends the command: one dialog in all, no message and no manuscript
// folder saved.
void tst_MakeRefCommands::makeRefStopsWhenMethodCancelled()
{
    auto window = openWindow();
    QVERIFY(window);
    int runs = 0;
    DialogRunner::setRunner([&](QDialog& d) {
        ++runs;
        d.reject();
        return int(QDialog::Rejected);
    });
    window->makeRef();
    QCOMPARE(runs, 1);
    QVERIFY(asked.isEmpty());
    QVERIFY(!Settings().contains("makeRef/directory"));
}

void tst_MakeRefCommands::writeNumberWithoutCurrentRow()
{
    auto window = openWindow();
    QVERIFY(window);
    // Known text on the clipboard shows whether the failing command overwrites or clears it.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    window->recordList()->selectionModel()->clearCurrentIndex();
    QVERIFY(!window->recordList()->currentIndex().isValid());
    window->writeNumber();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Error in exporting record number!"));
    QCOMPARE(asked.at(0).text, QStringLiteral("Current record has not been written to clipboard!"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

void tst_MakeRefCommands::writeNumberTogglesSelection()
{
    auto window = openWindow();
    QVERIFY(window);
    DataModel* model = window->recordModel();
    // Rows count from 0 and record numbers from 1, so row 1 is written as "#2" and isSelected is
    // asked about 2.
    window->recordList()->setCurrentIndex(model->index(1, 0));
    window->writeNumber();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("#2"));
    // Until the option is switched on below, writing a number leaves the selection alone.
    QVERIFY(!model->isSelected(2));

    DialogRunner::setRunner([](QDialog& d) {
        auto& dialog = static_cast<WriteNumberFormatDialog&>(d);
        dialog.selectBox->setChecked(true);
        dialog.okButton->click();
        return dialog.result();
    });
    window->writeNumberFormat();
    // The earlier call left the same "#2" here; without clearing, a write that did nothing would
    // still pass.
    QGuiApplication::clipboard()->clear();
    window->writeNumber();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("#2"));
    QVERIFY(model->isSelected(2));
    // The current row hasn't moved, so a second write takes the same record out of the selection
    // again.
    window->writeNumber();
    QVERIFY(!model->isSelected(2));
}

void tst_MakeRefCommands::writeSelNumbersInSelectionOrder()
{
    auto window = openWindow(QStringLiteral("my.refs.ref"));
    QVERIFY(window);
    DataModel* model = window->recordModel();
    {
        Settings settings;
        settings.write("select", "formatNumber", 2);
    }
    // Selected out of numeric order, so that marks written in plain number order could be told
    // from marks written in selection order.
    model->select(3);
    model->select(1);
    window->writeSelNumbers();
    const QString text = QGuiApplication::clipboard()->text();
    // The set is named without its last extension only.
    QCOMPARE(text.count(QStringLiteral("[<my.refs>#")), 2);
    QStringList numbers;
    // Takes the digits between # and the following space in each mark, in the order they stand in
    // the text.
    const QRegularExpression mark(QStringLiteral("#(\\d+) "));
    for (auto it = mark.globalMatch(text); it.hasNext();)
        numbers << it.next().captured(1);
    QStringList expected;
    // The selection holds logical numbers while the marks carry physical ones, so each is
    // converted before comparing.
    for (short logical : model->selectedRecords())
        expected << QString::number(model->physicalNumber(logical));
    QCOMPARE(numbers, expected);
    // Two empty lists would compare equal, so the number of marks is checked as well.
    QCOMPARE(numbers.size(), 2);

    // With nothing selected the command must empty the clipboard, not leave the previous marks to
    // be pasted by mistake.
    model->clearSelect();
    window->writeSelNumbers();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
}

// The class with Q_OBJECT is defined in a .cpp, so its generated moc code has to be included
// below, after the definition; without it the program would not link.
VORN_TEST_MAIN(tst_MakeRefCommands)
#include "tst_makerefcommands.moc"
