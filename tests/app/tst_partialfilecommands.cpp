#include "database.h"
#include "datafilefixture.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "enterlinkdialog.h"
#include "filechooser.h"
#include "folderbrowsing.h"
#include "fileinfodialog.h"
#include "linkfolders.h"
#include "listview.h"
#include "mainwindow.h"
#include "messages.h"
#include "newfiledialog.h"
#include "openpartialfiledialog.h"
#include "partialfile.h"
#include "restorerecorddialog.h"
#include "restoreselectdialog.h"
#include "savepartialfiledialog.h"
#include "setidentity.h"
#include "sortinformationdialog.h"
#include "testsupport.h"
#include "textedit.h"

#include <QCheckBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>

namespace
{
bool writePartial(const QString& path, const QString& base, const QVector<short>& positions,
    const QString& comment = QString())
{
    QString b = base;
    QString p = path;
    QString c = comment;
    return SavePartialFileDialog::writePartialFile(b, p, c, positions, false) == 0;
}

QVector<short> shownList(DataModel* model)
{
    QVector<short> list;
    for (int i = 1; i <= model->recordNumber(); ++i)
        list << short(model->physicalNumber(i));
    return list;
}

QVector<short> storedPositions(const QString& path)
{
    const QByteArray bytes = TestSupport::readAll(path);
    QVector<short> positions;
    for (int at = 608; at + 1 < bytes.size(); at += 2)
        positions << short(uchar(bytes.at(at)) | uchar(bytes.at(at + 1)) << 8);
    return positions;
}

// Save as partial file: OK pressed as the dialog comes.
int saveWithOk(QDialog& dialog)
{
    auto* save = qobject_cast<SavePartialFileDialog*>(&dialog);
    if (save == nullptr)
        return 0;
    save->okButton->click();
    return save->result();
}

// Open partial list: the first list chosen and OK pressed.
int openFirstPartialList(QDialog& dialog)
{
    auto* open = qobject_cast<OpenPartialFileDialog*>(&dialog);
    if (open == nullptr)
        return 0;
    open->treeWidget->setCurrentItem(open->treeWidget->topLevelItem(0));
    open->okButton->click();
    return open->result();
}
} // namespace

// A window that shows refs/p.prt, takes its second row out (the file follows at once),
// selects rows 1 and 2 with the last-session option on and stops dead: before quitting
// ("before"), or after the quit wrote the last session but before the set closed
// ("after"). Arguments: the set's records file, the point.
VORN_TEST_WIDGETS_CHILD(partialcommands_killed)
{
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
    DialogRunner::setRunner([](QDialog& dialog) { return openFirstPartialList(dialog); });
    QString file = arguments.value(0);
    MainWindow window(0, false, false);
    if (window.openDataFiles(file, true, 0) != 0)
        return 2;
    window.openPrt();
    if (window.currentFileState() != 2)
        return 3;
    window.deleteRecords({ 2 }, false);
    window.recordModel()->setFileAutoSelect(true);
    window.recordModel()->multiSelect({ 0, 1, 2 });
    if (arguments.value(1) == QLatin1String("after"))
        window.writeSettings(false);
    TestSupport::endChild(0);
}

// The window's partial-file commands, the partial list's rewrites and the last session's
// selection, on a real data file.
class tst_PartialFileCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void saveAndMoveThenClose();
    void reorderedListIsOfferedAtClosing();
    void saveMapsTheNameAndAsksBeforeReplacing();
    void openAndSelectFromTheChooser();
    void noPartialFileFound();
    void deleteAndRestoreInThePartialList();
    void lastSessionComesBack();
    void shutDownWithoutSelection();
    void shutDownInPartialListKeepsStoredOrder();
    void restoreSelectionCommand();
    void restoreManyRecords();
    void restoreManyInThePartialList();
    void quittingKeepsWhatIsNotItsOwn_data();
    void quittingKeepsWhatIsNotItsOwn();
    void lastSessionNameRefusedOnSaving();
    void setFolderThroughLinkRefused();
    void failedLastSessionWriteIsTold_data();
    void failedLastSessionWriteIsTold();
    void twoWindowsOnOnePartialFile_data();
    void twoWindowsOnOnePartialFile();
    void lastSessionOfTwoWindows_data();
    void lastSessionOfTwoWindows();
    void lastSessionChangedMeanwhileIsAsked();
    void partialFileOfAReplacedSet_data();
    void partialFileOfAReplacedSet();
    void unsoundLastSessionIsNotApplied_data();
    void unsoundLastSessionIsNotApplied();
    void recordTwiceIsListedOnce();
    void thirtyThousandPositions();
    void damagedSetTagIsNotApplied_data();
    void damagedSetTagIsNotApplied();
    void lastSessionOfANewSet();
    void longCommentIsNoChangeOfTheList();
    void lastSessionOfAnotherSetIsAsked_data();
    void lastSessionOfAnotherSetIsAsked();
    void killedWindowLeavesWholeFiles_data();
    void killedWindowLeavesWholeFiles();
    void fullDiskKeepsThePartialFile_data();
    void fullDiskKeepsThePartialFile();
    void changeRightAfterReadingIsAnotherWindows_data();
    void changeRightAfterReadingIsAnotherWindows();
    void damagedLastSessionOfTheSameSelectionIsWritten();
    void readOnlyWindowMakesNoSetFolder_data();
    void readOnlyWindowMakesNoSetFolder();
    void writerLeavesNoFolderForACancelledSave();
    void readersPartialFileIsFoundAgain_data();
    void readersPartialFileIsFoundAgain();

private:
    QString path(const QString& name) const { return folder->filePath(name); }
    QTemporaryDir* folder = nullptr;
    QList<Messages::Request> asked;
    QList<QMessageBox::StandardButton> replies;
    QStringList chooserAnswers;
    std::function<int(QDialog&)> runner;
};

void tst_PartialFileCommands::initTestCase()
{
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        if (request.kind != Messages::Question)
            return QMessageBox::Ok;
        return replies.isEmpty() ? QMessageBox::Ok : replies.takeFirst();
    });
    FileChooser::setHandler([this](const FileChooser::Request&) {
        return chooserAnswers.isEmpty() ? QStringList()
                                        : QStringList { chooserAnswers.takeFirst() };
    });
    DialogRunner::setRunner([this](QDialog& dialog) { return runner ? runner(dialog) : 0; });
}

void tst_PartialFileCommands::cleanupTestCase()
{
    Messages::setHandler(nullptr);
    FileChooser::setHandler(nullptr);
    DialogRunner::setRunner(nullptr);
}

void tst_PartialFileCommands::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    asked.clear();
    replies.clear();
    chooserAnswers.clear();
    runner = nullptr;
}

void tst_PartialFileCommands::cleanup()
{
    delete folder;
    folder = nullptr;
}

void tst_PartialFileCommands::saveAndMoveThenClose()
{
    QString file = createListedDataFile(path("refs.ref"), 9);
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    DataModel* model = window.recordModel();
    model->multiSelect({ 0, 7, 2, 5 });
    chooserAnswers << path("refs/sel.prt");
    runner = [](QDialog& dialog) {
        auto* save = qobject_cast<SavePartialFileDialog*>(&dialog);
        if (save == nullptr)
            return 0;
        save->commentEdit->setText("three");
        save->toPartialFileBox->setChecked(true);
        save->okButton->click();
        return save->result();
    };
    window.savePrt();
    QCOMPARE(window.currentFileState(), 2);
    QCOMPARE(window.currentPartialFile(), path("refs/sel.prt"));
    QCOMPARE(shownList(model), QVector<short>({ 7, 2, 5 }));
    QCOMPARE(model->selectedNumber(), 0);
    QVERIFY(window.windowTitle().contains("sel.prt"));

    // Unchanged: closing asks nothing and leaves the file as it is.
    const QByteArray before = TestSupport::readAll(path("refs/sel.prt"));
    asked.clear();
    window.closeDataFiles();
    QVERIFY(asked.isEmpty());
    QCOMPARE(TestSupport::readAll(path("refs/sel.prt")), before);
    QCOMPARE(window.currentFileState(), 0);
}

void tst_PartialFileCommands::reorderedListIsOfferedAtClosing()
{
    QString file = createListedDataFile(path("refs.ref"), 9);
    QVERIFY(QDir(folder->path()).mkpath("refs"));
    QVERIFY(writePartial(path("refs/p.prt"), "refs", { 3, 8, 1 }, "c"));
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    runner = openFirstPartialList;
    window.openPrt();
    QCOMPARE(window.currentFileState(), 2);
    DataModel* model = window.recordModel();
    QCOMPARE(shownList(model), QVector<short>({ 3, 8, 1 }));
    QVERIFY(model->moveRecord(3, 1));
    asked.clear();
    replies << QMessageBox::Ok;
    window.closeDataFiles();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("The current partial file has been changed."));
    QCOMPARE(asked.at(0).text, QStringLiteral("Do you want to save the partial file?"));
    QCOMPARE(storedPositions(path("refs/p.prt")), QVector<short>({ 1, 3, 8 }));
}

void tst_PartialFileCommands::saveMapsTheNameAndAsksBeforeReplacing()
{
    QString file = createListedDataFile(path("refs.ref"), 4);
    QVERIFY(QDir(folder->path()).mkpath("refs"));
    QVERIFY(writePartial(path("refs/a.b.prt"), "refs", { 1 }));
    const QByteArray before = TestSupport::readAll(path("refs/a.b.prt"));
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    window.recordModel()->multiSelect({ 0, 2, 3 });
    int runs = 0;
    runner = [&runs](QDialog& dialog) {
        ++runs;
        dialog.findChild<QPushButton*>()->parentWidget();
        static_cast<SavePartialFileDialog&>(dialog).okButton->click();
        return dialog.result();
    };
    chooserAnswers << path("refs/a.b.txt");
    replies << QMessageBox::No;
    window.savePrt();
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.at(0).text.contains(path("refs/a.b.prt")));
    QCOMPARE(runs, 0);
    QCOMPARE(TestSupport::readAll(path("refs/a.b.prt")), before);

    chooserAnswers << path("refs/a.b.txt");
    replies << QMessageBox::Ok;
    window.savePrt();
    QCOMPARE(runs, 1);
    QCOMPARE(storedPositions(path("refs/a.b.prt")), QVector<short>({ 2, 3 }));
    // Without the move option the window stays on the whole data file.
    QCOMPARE(window.currentFileState(), 1);
    QCOMPARE(window.recordModel()->recordNumber(), 4);
}

void tst_PartialFileCommands::openAndSelectFromTheChooser()
{
    QString file = createListedDataFile(path("refs.ref"), 6);
    QVERIFY(QDir(folder->path()).mkpath("refs"));
    QVERIFY(writePartial(path("refs/p.prt"), "refs", { 6, 4 }));
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    runner = [](QDialog& dialog) {
        auto* open = qobject_cast<OpenPartialFileDialog*>(&dialog);
        if (open == nullptr)
            return 0;
        open->selectPartialButton->setChecked(true);
        open->activated(open->treeWidget->topLevelItem(0), 0);
        return open->result();
    };
    window.openPrt();
    // Selecting keeps the whole data file shown: closing never rewrites the .prt with it.
    QCOMPARE(window.currentFileState(), 1);
    QCOMPARE(window.recordModel()->recordNumber(), 6);
    QCOMPARE(window.recordModel()->selectedIDs(), QVector<short>({ 6, 4 }));
    asked.clear();
    window.closeDataFiles();
    QVERIFY(asked.isEmpty());
    QCOMPARE(storedPositions(path("refs/p.prt")), QVector<short>({ 6, 4 }));
}

void tst_PartialFileCommands::noPartialFileFound()
{
    QString file = createListedDataFile(path("refs.ref"), 2);
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    bool ran = false;
    runner = [&ran](QDialog&) {
        ran = true;
        return 0;
    };
    window.openPrt();
    QVERIFY(!ran);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Opening a partila file."));
    QCOMPARE(asked.at(0).text, QStringLiteral("No partial file found. Closing the dialog."));
}

void tst_PartialFileCommands::deleteAndRestoreInThePartialList()
{
    QString file = createListedDataFile(path("refs.ref"), 6);
    QVERIFY(QDir(folder->path()).mkpath("refs"));
    QVERIFY(writePartial(path("refs/p.prt"), "refs", { 5, 2, 6 }, "c"));
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    runner = [](QDialog& dialog) {
        auto* open = qobject_cast<OpenPartialFileDialog*>(&dialog);
        open->activated(open->treeWidget->topLevelItem(0), 0);
        return open->result();
    };
    window.openPrt();
    QCOMPARE(window.currentFileState(), 2);
    DataModel* model = window.recordModel();
    window.deleteRecords({ 2 }, false);
    QCOMPARE(shownList(model), QVector<short>({ 5, 6 }));
    QCOMPARE(storedPositions(path("refs/p.prt")), QVector<short>({ 5, 6 }));
    QCOMPARE(model->deletedNumber(), 0);
    QCOMPARE(model->deletedPartialChain(), QVector<short>({ 2 }));

    window.recordList()->setCurrentIndex(model->index(0, 1));
    window.restoreRec();
    QCOMPARE(shownList(model), QVector<short>({ 2, 5, 6 }));
    QCOMPARE(storedPositions(path("refs/p.prt")), QVector<short>({ 2, 5, 6 }));
    QVERIFY(model->deletedPartialChain().isEmpty());
    QCOMPARE(model->deletedNumber(), 0);
    QCOMPARE(model->totalPhysicalRecordNumber(), 6);
}

void tst_PartialFileCommands::lastSessionComesBack()
{
    QString file = createListedDataFile(path("refs.ref"), 9);
    {
        MainWindow window(0, false, false);
        QCOMPARE(window.openDataFiles(file, true, 0), 0);
        window.recordModel()->multiSelect({ 0, 5, 2, 9 });
        window.recordModel()->setFileAutoSelect(true);
        window.writeSettings(false);
        window.closeDataFiles();
    }
    QCOMPARE(storedPositions(path("refs/refs.prt")), QVector<short>({ 5, 2, 9 }));
    QString base = "refs";
    QString last = path("refs/refs.prt");
    QCOMPARE(OpenPartialFileDialog::validate(last, base), 3);
    // The comment field keeps 35 units.
    QCOMPARE(OpenPartialFileDialog::comment(),
        QStringLiteral("Selected records in the last session").left(35));

    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    QCOMPARE(window.recordModel()->selectedIDs(), QVector<short>({ 5, 2, 9 }));
}

void tst_PartialFileCommands::shutDownWithoutSelection()
{
    QString file = createListedDataFile(path("refs.ref"), 9);
    QVERIFY(QDir(folder->path()).mkpath("refs"));
    QVERIFY(
        writePartial(path("refs/refs.prt"), "refs", { 4 }, "Selected records in the last session"));
    const QByteArray before = TestSupport::readAll(path("refs/refs.prt"));
    {
        MainWindow window(0, false, false);
        QCOMPARE(window.openDataFiles(file, true, 0), 0);
        window.recordModel()->setFileAutoSelect(true);
        QCOMPARE(window.recordModel()->selectedNumber(), 0);
        window.writeSettings(false);
        QVERIFY(!window.recordModel()->fileAutoSelect());
        window.closeDataFiles();
    }
    QCOMPARE(TestSupport::readAll(path("refs/refs.prt")), before);
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    QCOMPARE(window.recordModel()->selectedNumber(), 0);
}

// A partial list's order is not the data file's: at closing with nothing selected the order
// stored earlier stays, though the selection option goes off.
void tst_PartialFileCommands::shutDownInPartialListKeepsStoredOrder()
{
    QString file = createListedDataFile(path("refs.ref"), 5);
    QVERIFY(QDir(folder->path()).mkpath("refs"));
    QVERIFY(writePartial(path("refs/p.prt"), "refs", { 3, 1 }, "c"));
    QVector<short> stored;
    {
        MainWindow window(0, false, false);
        QCOMPARE(window.openDataFiles(file, true, 0), 0);
        DataModel* model = window.recordModel();
        model->setFileAutoSort(true);
        model->setFileAutoSelect(true);
        QVERIFY(model->moveRecord(5, 1));
        QVERIFY(SortInformationDialog::saveSortLink(model, nullptr, nullptr));
        stored = shownList(model);
        runner = openFirstPartialList;
        window.openPrt();
        QCOMPARE(window.currentFileState(), 2);
        QCOMPARE(model->selectedNumber(), 0);
        window.writeSettings(false);
        QVERIFY(!model->fileAutoSelect());
        runner = nullptr;
        window.closeDataFiles();
    }
    const int head = uchar(TestSupport::readAll(file).at(4));
    QCOMPARE(head, int(stored.first()));
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    QCOMPARE(shownList(window.recordModel()), stored);
}

void tst_PartialFileCommands::restoreSelectionCommand()
{
    QString file = createListedDataFile(path("refs.ref"), 9);
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    bool ran = false;
    runner = [&ran](QDialog& dialog) {
        ran = true;
        auto* restore = qobject_cast<RestoreSelectDialog*>(&dialog);
        restore->selectNowBox->setChecked(true);
        restore->okButton->click();
        return restore->result();
    };
    window.restoreSelect();
    QVERIFY(!ran);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).text, QStringLiteral("No selections in the last session."));

    QVERIFY(QDir(folder->path()).mkpath("refs"));
    QVERIFY(writePartial(
        path("refs/refs.prt"), "refs", { 8, 3, 8, 40 }, "Selected records in the last session"));
    window.recordModel()->multiSelect({ 0, 3, 1 });
    window.restoreSelect();
    QVERIFY(ran);
    QCOMPARE(window.recordModel()->selectedIDs(), QVector<short>({ 3, 1, 8 }));
}

// Three deleted records, the second and third chosen: they come back where the current
// record stood, in that order; the first stays deleted. A cancelled run restores nothing.
void tst_PartialFileCommands::restoreManyRecords()
{
    QString file = createListedDataFile(path("refs.ref"), 6);
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    DataModel* model = window.recordModel();
    window.deleteRecords({ 2, 4, 5 }, false);
    const QVector<short> chain = model->deletedChain();
    QCOMPARE(chain.size(), 3);
    QVector<short> before = shownList(model);

    runner = [](QDialog& dialog) {
        auto* restore = qobject_cast<RestoreRecordDialog*>(&dialog);
        restore->okButton->click();
        return int(QDialog::Rejected);
    };
    window.restoreManyRec();
    QCOMPARE(shownList(model), before);
    QCOMPARE(model->deletedNumber(), 3);

    window.recordList()->setCurrentIndex(model->index(1, 1));
    const short current = short(model->physicalNumber(2));
    runner = [](QDialog& dialog) {
        auto* restore = qobject_cast<RestoreRecordDialog*>(&dialog);
        restore->cancelButton->click();
        restore->okButton->click();
        restore->okButton->click();
        return restore->QDialog::result();
    };
    window.restoreManyRec();
    QCOMPARE(model->deletedNumber(), 1);
    QCOMPARE(model->deletedChain(), QVector<short>({ chain.at(0) }));
    const QVector<short> after = shownList(model);
    QCOMPARE(after.mid(1, 3), QVector<short>({ chain.at(1), chain.at(2), current }));
}

void tst_PartialFileCommands::restoreManyInThePartialList()
{
    QString file = createListedDataFile(path("refs.ref"), 6);
    QVERIFY(QDir(folder->path()).mkpath("refs"));
    QVERIFY(writePartial(path("refs/p.prt"), "refs", { 6, 1, 3, 2 }, "c"));
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    runner = [](QDialog& dialog) {
        auto* open = qobject_cast<OpenPartialFileDialog*>(&dialog);
        open->activated(open->treeWidget->topLevelItem(0), 0);
        return open->result();
    };
    window.openPrt();
    DataModel* model = window.recordModel();
    window.deleteRecords({ 2, 4 }, false);
    QCOMPARE(storedPositions(path("refs/p.prt")), QVector<short>({ 6, 3 }));
    runner = [](QDialog& dialog) {
        auto* restore = qobject_cast<RestoreRecordDialog*>(&dialog);
        restore->okButton->click();
        restore->okButton->click();
        return restore->QDialog::result();
    };
    window.recordList()->setCurrentIndex(model->index(1, 1));
    window.restoreManyRec();
    QCOMPARE(shownList(model), QVector<short>({ 6, 1, 2, 3 }));
    QCOMPARE(storedPositions(path("refs/p.prt")), QVector<short>({ 6, 1, 2, 3 }));
    QCOMPARE(model->deletedNumber(), 0);
    QVERIFY(model->deletedPartialChain().isEmpty());
}

void tst_PartialFileCommands::quittingKeepsWhatIsNotItsOwn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("last-session file a link to another file") << "file link";
    QTest::newRow("set folder a link to another folder") << "folder link";
    QTest::newRow("a partial file the user saved under that name") << "user file";
}

// At quitting the selection replaces only an earlier session's own file, never through a
// symbolic link; what is kept is reported with its path.
void tst_PartialFileCommands::quittingKeepsWhatIsNotItsOwn()
{
    QFETCH(QString, kind);
    QString file = createListedDataFile(path("refs.ref"), 9);
    const QString victim = path("victim");
    QVERIFY(QDir().mkpath(victim));
    QVERIFY(TestSupport::writeAll(victim + "/.bashrc", "export PATH\n"));
    // An earlier session's file: only reached through the link must it stay.
    QVERIFY(
        writePartial(victim + "/refs.prt", "refs", { 1 }, "Selected records in the last session"));
    if (kind == "file link") {
        QVERIFY(QDir(folder->path()).mkpath("refs"));
        QVERIFY(QFile::link(victim + "/.bashrc", path("refs/refs.prt")));
    } else if (kind == "folder link") {
        QVERIFY(QFile::link(victim, path("refs")));
    } else {
        QVERIFY(QDir(folder->path()).mkpath("refs"));
        QVERIFY(writePartial(path("refs/refs.prt"), "refs", { 3, 4 }, "mine"));
    }
    const auto before = TestSupport::treeSnapshot(folder->path());
    {
        MainWindow window(0, false, false);
        QCOMPARE(window.openDataFiles(file, true, 0), 0);
        window.recordModel()->multiSelect({ 0, 5, 2 });
        asked.clear();
        window.writeSettings(false);
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().text.contains(
                     kind == "folder link" ? path("refs") + "]" : path("refs/refs.prt")),
            qPrintable(asked.first().text));
        window.closeDataFiles();
    }
    const auto after = TestSupport::treeSnapshot(folder->path());
    for (const QString& name : before.keys()) {
        if (!name.startsWith("refs.") && name != "refs.ref")
            QCOMPARE(after.value(name), before.value(name));
    }
    QCOMPARE(after.keys().filter("victim"), before.keys().filter("victim"));
    QCOMPARE(TestSupport::readAll(victim + "/.bashrc"), QByteArray("export PATH\n"));
}

void tst_PartialFileCommands::lastSessionNameRefusedOnSaving()
{
    QString file = createListedDataFile(path("refs.ref"), 4);
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    window.recordModel()->multiSelect({ 0, 2, 3 });
    int runs = 0;
    runner = [&runs](QDialog& dialog) {
        ++runs;
        static_cast<SavePartialFileDialog&>(dialog).okButton->click();
        return dialog.result();
    };
    chooserAnswers << path("refs/refs.prt");
    window.savePrt();
    QCOMPARE(runs, 0);
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.first().text.contains(path("refs/refs.prt")));
    QVERIFY(!QFileInfo::exists(path("refs/refs.prt")));

    // Any other name is saved as before.
    chooserAnswers << path("refs/mine.prt");
    window.savePrt();
    QCOMPARE(runs, 1);
    QCOMPARE(storedPositions(path("refs/mine.prt")), QVector<short>({ 2, 3 }));
}

// The set's folder reached through a symbolic link: nothing is listed, saved or deleted
// there, and the refusal names the link.
void tst_PartialFileCommands::setFolderThroughLinkRefused()
{
    QString file = createListedDataFile(path("refs.ref"), 6);
    const QString victim = path("victim");
    QVERIFY(QDir().mkpath(victim));
    QVERIFY(writePartial(victim + "/p.prt", "refs", { 6, 4 }, "c"));
    QVERIFY(QFile::link(victim, path("refs")));
    const auto before = TestSupport::treeSnapshot(victim);
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    int runs = 0;
    runner = [&runs](QDialog& dialog) {
        ++runs;
        if (auto* open = qobject_cast<OpenPartialFileDialog*>(&dialog)) {
            open->treeWidget->setCurrentItem(open->treeWidget->topLevelItem(0));
            open->removeCurrentFile();
        }
        return 0;
    };
    window.openPrt();
    window.recordModel()->multiSelect({ 0, 1 });
    chooserAnswers << path("refs/new.prt");
    window.savePrt();
    window.restoreSelect();
    QCOMPARE(runs, 0);
    QCOMPARE(asked.size(), 3);
    for (const Messages::Request& request : asked)
        QVERIFY2(request.text.contains(path("refs") + "]"), qPrintable(request.text));
    QCOMPARE(TestSupport::treeSnapshot(victim), before);
    QCOMPARE(window.currentFileState(), 1);
}

void tst_PartialFileCommands::failedLastSessionWriteIsTold_data()
{
    QTest::addColumn<bool>("readOnly"); // another window writes the set
    QTest::newRow("the window writes the set") << false;
    QTest::newRow("the window only reads the set") << true;
}

// A full disk at quitting: the selection is not stored, which is told with the path. The
// earlier selection no longer comes back by itself in place of this one. A window that only
// reads the set writes no last session at all: the file and the option stay the writer's.
void tst_PartialFileCommands::failedLastSessionWriteIsTold()
{
    QFETCH(bool, readOnly);
    QString file = createListedDataFile(path("refs.ref"), 9);
    QVERIFY(QDir(folder->path()).mkpath("refs"));
    QVERIFY(
        writePartial(path("refs/refs.prt"), "refs", { 4 }, "Selected records in the last session"));
    const QByteArray before = TestSupport::readAll(path("refs/refs.prt"));
    {
        std::unique_ptr<MainWindow> writer;
        if (readOnly) {
            writer = std::make_unique<MainWindow>(0, false, false);
            QCOMPARE(writer->openDataFiles(file, true, 0), 0);
            writer->recordModel()->setFileAutoSelect(true);
        }
        MainWindow window(0, false, false);
        QCOMPARE(window.openDataFiles(file, true, 0), 0);
        QCOMPARE(window.recordModel()->databaseWritable(), !readOnly);
        if (!readOnly)
            window.recordModel()->setFileAutoSelect(true);
        QVERIFY(window.recordModel()->fileAutoSelect());
        window.recordModel()->multiSelect({ 0, 1, 2, 3, 5, 6, 7, 8, 9 });
        asked.clear();
        rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 620; // the header and six of the nine entries
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        window.writeSettings(false);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(window.recordModel()->fileAutoSelect(), readOnly);
        window.closeDataFiles();
        if (writer)
            writer->closeDataFiles();
    }
    bool toldPath = false;
    bool toldComesBack = false;
    for (const Messages::Request& request : asked) {
        if (!request.text.contains(path("refs/refs.prt")))
            continue;
        toldPath = true;
        toldComesBack = !request.text.contains(QStringLiteral("not restored"));
    }
    // A window that only reads the set leaves its last session to the writer: it tries
    // nothing, so there is nothing to tell.
    QCOMPARE(toldPath, !readOnly);
    QVERIFY(!toldComesBack);
    QCOMPARE(TestSupport::readAll(path("refs/refs.prt")), before);
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    QCOMPARE(window.recordModel()->selectedNumber(), readOnly ? 1 : 0);
}

void tst_PartialFileCommands::twoWindowsOnOnePartialFile_data()
{
    QTest::addColumn<bool>("readerMoves"); // the reading window changes its list too
    QTest::addColumn<int>("reply"); // to the question about the other window's change
    QTest::addColumn<QVector<short>>("stored");
    QTest::newRow("only the writer changes")
        << false << int(QMessageBox::Ok) << QVector<short>({ 11, 13, 14 });
    QTest::newRow("both change, the reader keeps the other's")
        << true << int(QMessageBox::No) << QVector<short>({ 11, 13, 14 });
    QTest::newRow("both change, the reader replaces it")
        << true << int(QMessageBox::Ok) << QVector<short>({ 14, 11, 12, 13 });
}

// Window A writes the set, window B only reads it; both show one partial file. A takes a
// row out (its file follows at once). B writes the file only when its user changed B's
// list, and then only after being told that another window changed the file.
void tst_PartialFileCommands::twoWindowsOnOnePartialFile()
{
    QFETCH(bool, readerMoves);
    QFETCH(int, reply);
    QFETCH(QVector<short>, stored);
    QString file = createListedDataFile(path("refs.ref"), 14);
    QVERIFY(QDir(folder->path()).mkpath("refs"));
    QVERIFY(writePartial(path("refs/two.prt"), "refs", { 11, 12, 13, 14 }, "c"));
    runner = openFirstPartialList;
    MainWindow a(0, false, false);
    QCOMPARE(a.openDataFiles(file, true, 0), 0);
    a.openPrt();
    MainWindow b(0, false, false);
    QCOMPARE(b.openDataFiles(file, true, 0), 0);
    QVERIFY(!b.recordModel()->databaseWritable());
    b.openPrt();
    QCOMPARE(a.currentFileState(), 2);
    QCOMPARE(b.currentFileState(), 2);
    a.deleteRecords({ 2 }, false);
    QCOMPARE(storedPositions(path("refs/two.prt")), QVector<short>({ 11, 13, 14 }));
    if (readerMoves)
        QVERIFY(b.recordModel()->moveRecord(4, 1));
    asked.clear();
    replies << QMessageBox::StandardButton(reply);
    b.closeDataFiles();
    QCOMPARE(asked.size(), readerMoves ? 1 : 0);
    if (readerMoves)
        QVERIFY(asked.at(0).text.contains("changed by another window"));
    QCOMPARE(storedPositions(path("refs/two.prt")), stored);
    // A changed nothing since it wrote: it writes nothing over what B's user chose.
    asked.clear();
    a.closeDataFiles();
    QVERIFY(asked.isEmpty());
    QCOMPARE(storedPositions(path("refs/two.prt")), stored);
}

void tst_PartialFileCommands::lastSessionOfTwoWindows_data()
{
    QTest::addColumn<bool>("readerQuitsLast");
    QTest::newRow("the reader quits last") << true;
    QTest::newRow("the writer quits last") << false;
}

// The writer's selection is the last session's, whoever quits last: the reader writes
// nothing and is asked nothing.
void tst_PartialFileCommands::lastSessionOfTwoWindows()
{
    QFETCH(bool, readerQuitsLast);
    QString file = createListedDataFile(path("refs.ref"), 9);
    {
        MainWindow a(0, false, false);
        QCOMPARE(a.openDataFiles(file, true, 0), 0);
        a.recordModel()->setFileAutoSelect(true);
        MainWindow b(0, false, false);
        QCOMPARE(b.openDataFiles(file, true, 0), 0);
        QVERIFY(!b.recordModel()->databaseWritable());
        a.recordModel()->multiSelect({ 0, 1, 2 });
        b.recordModel()->multiSelect({ 0, 7, 8 });
        asked.clear();
        if (readerQuitsLast) {
            a.writeSettings(false);
            b.writeSettings(false);
        } else {
            b.writeSettings(false);
            a.writeSettings(false);
        }
        QVERIFY(asked.isEmpty());
        b.closeDataFiles();
        a.closeDataFiles();
    }
    QCOMPARE(storedPositions(path("refs/refs.prt")), QVector<short>({ 1, 2 }));
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    QCOMPARE(window.recordModel()->selectedIDs(), QVector<short>({ 1, 2 }));
}

// Another program wrote the last-session file after the window opened the set: the window
// asks before replacing it; No keeps it. A selection the file already holds is not written.
void tst_PartialFileCommands::lastSessionChangedMeanwhileIsAsked()
{
    QString file = createListedDataFile(path("refs.ref"), 9);
    QVERIFY(QDir(folder->path()).mkpath("refs"));
    const QString session = "Selected records in the last session";
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    QVERIFY(writePartial(path("refs/refs.prt"), "refs", { 5 }, session));
    const QByteArray other = TestSupport::readAll(path("refs/refs.prt"));
    window.recordModel()->multiSelect({ 0, 3 });
    asked.clear();
    replies << QMessageBox::No;
    window.writeSettings(false);
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.at(0).text.contains("changed by another window or program"));
    QCOMPARE(TestSupport::readAll(path("refs/refs.prt")), other);

    window.recordModel()->clearSelect();
    window.recordModel()->multiSelect({ 0, 5 });
    asked.clear();
    window.writeSettings(false);
    QVERIFY(asked.isEmpty());
    QCOMPARE(TestSupport::readAll(path("refs/refs.prt")), other);
    window.closeDataFiles();
}

// Set c saved x.prt; c's files are then replaced by a new set of the same name beside the
// same folder: the new set's chooser tells that x.prt is another set's and opens nothing.
void tst_PartialFileCommands::partialFileOfAReplacedSet_data()
{
    QTest::addColumn<bool>("older");
    QTest::newRow("sets with identities") << false;
    // Written by the build before identities: a set gets its own at its first opening for
    // writing, before a partial file saved before any record is changed names it.
    QTest::newRow("sets written before identities") << true;
}

void tst_PartialFileCommands::partialFileOfAReplacedSet()
{
    QFETCH(bool, older);
    const auto dropIdentity = [older](const QString& records) {
        if (!older)
            return;
        QFile ref(records);
        QVERIFY(ref.open(QIODevice::ReadWrite));
        QVERIFY(ref.seek(SetIdentity::IdentityAt));
        const int length = int(SetIdentity::BlocksEnd - SetIdentity::IdentityAt);
        QCOMPARE(ref.write(QByteArray(length, '\0')), qint64(length));
    };
    QString file = createListedDataFile(path("c.ref"), 9);
    dropIdentity(file);
    QByteArray given;
    {
        MainWindow window(0, false, false);
        QCOMPARE(window.openDataFiles(file, true, 0), 0);
        SetIdentity opened;
        QVERIFY(SetIdentity::readFile(file, &opened));
        given = opened.id;
        window.recordModel()->multiSelect({ 0, 7, 2, 5 });
        chooserAnswers << path("c/x.prt");
        runner = [](QDialog& dialog) {
            auto* save = qobject_cast<SavePartialFileDialog*>(&dialog);
            save->okButton->click();
            return save->result();
        };
        window.savePrt();
        window.closeDataFiles();
    }
    QVERIFY(PartialFile::read(path("c/x.prt")).setId.size() == PartialFile::IdBytes);
    QCOMPARE(PartialFile::read(path("c/x.prt")).setId, given);
    for (const char* suffix : { ".ref", ".ovf", ".idx" })
        QFile::remove(path(QString("c") + suffix));
    file = createListedDataFile(path("c.ref"), 9);
    dropIdentity(file);
    const QByteArray before = TestSupport::readAll(path("c/x.prt"));
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    runner = openFirstPartialList;
    asked.clear();
    window.openPrt();
    QCOMPARE(window.currentFileState(), 1);
    QCOMPARE(window.recordModel()->recordNumber(), 9);
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.at(0).text.contains("another data file named c.ref"));
    window.closeDataFiles();
    QCOMPARE(TestSupport::readAll(path("c/x.prt")), before);
}

void tst_PartialFileCommands::unsoundLastSessionIsNotApplied_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("told");
    QTest::newRow("a BOM in front") << 0 << "damaged";
    QTest::newRow("a user's comment") << 1 << "my reading list";
    QTest::newRow("another set's file") << 2 << "another data file";
    QTest::newRow("cut inside the header") << 3 << "damaged";
    QTest::newRow("an odd byte at the end") << 4 << "damaged";
}

// The option restores the last session at opening, but only from a file that is the last
// session of this set: anything else is told and selects nothing.
void tst_PartialFileCommands::unsoundLastSessionIsNotApplied()
{
    QFETCH(int, kind);
    QFETCH(QString, told);
    QString file = createListedDataFile(path("refs.ref"), 9);
    QVERIFY(QDir(folder->path()).mkpath("refs"));
    const QString session = "Selected records in the last session";
    const QString last = path("refs/refs.prt");
    QByteArray otherId;
    if (kind == 2) {
        QVERIFY(QDir(folder->path()).mkpath("other"));
        const QString other = createListedDataFile(path("other/refs.ref"), 9);
        SetIdentity identity;
        QVERIFY(SetIdentity::readFile(other, &identity));
        otherId = identity.id;
    }
    QByteArray bytes = PartialFile::encode(
        "refs", kind == 1 ? "my reading list" : session, { 5, 2, 9 }, otherId);
    if (kind == 0)
        bytes.prepend("\xEF\xBB\xBF");
    else if (kind == 3)
        bytes.truncate(300);
    else if (kind == 4)
        bytes.append('\x01');
    QVERIFY(TestSupport::writeAll(last, bytes));
    {
        MainWindow writer(0, false, false);
        QCOMPARE(writer.openDataFiles(file, true, 0), 0);
        writer.recordModel()->setFileAutoSelect(true);
        writer.closeDataFiles();
    }
    asked.clear();
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    QCOMPARE(window.recordModel()->selectedNumber(), 0);
    bool said = false;
    for (const Messages::Request& request : asked)
        said = said || (request.text.contains(last) && request.text.contains(told));
    QVERIFY(said);
    window.closeDataFiles();
    QCOMPARE(TestSupport::readAll(last), bytes);
}

// 5, 2, 5, 7: record 5 stands in one row; deleting that row takes it out of the list,
// restoring brings it back, and closing an unchanged list asks nothing.
void tst_PartialFileCommands::recordTwiceIsListedOnce()
{
    QString file = createListedDataFile(path("refs.ref"), 9);
    QVERIFY(QDir(folder->path()).mkpath("refs"));
    QVERIFY(writePartial(path("refs/dup.prt"), "refs", { 5, 2, 5, 7 }, "d"));
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    runner = openFirstPartialList;
    window.openPrt();
    DataModel* model = window.recordModel();
    QCOMPARE(shownList(model), QVector<short>({ 5, 2, 7 }));
    asked.clear();
    window.deleteRecords({ 1 }, false);
    QCOMPARE(shownList(model), QVector<short>({ 2, 7 }));
    QCOMPARE(storedPositions(path("refs/dup.prt")), QVector<short>({ 2, 7 }));
    window.recordList()->setCurrentIndex(model->index(0, 1));
    window.restoreRec();
    QCOMPARE(shownList(model), QVector<short>({ 5, 2, 7 }));
    window.closeDataFiles();
    QVERIFY(asked.isEmpty());
}

// 30,000 positions naming the 2,400 records of a set over and over: the chooser shows what
// the file stores, the list holds each record once in the order first named, and closing
// the unchanged list offers no cut list to write.
void tst_PartialFileCommands::thirtyThousandPositions()
{
    QString file = createLargeDataFile(path("refs.ref"), 2400);
    QVERIFY(!file.isEmpty());
    QVERIFY(QDir(folder->path()).mkpath("refs"));
    QVector<short> positions;
    for (int i = 0; i < 30000; ++i)
        positions << short(2400 - i % 2400);
    QVERIFY(writePartial(path("refs/many.prt"), "refs", positions, "many"));
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    QString shownCount;
    runner = [&shownCount](QDialog& dialog) {
        auto* open = qobject_cast<OpenPartialFileDialog*>(&dialog);
        shownCount = open->treeWidget->topLevelItem(0)->text(1);
        return openFirstPartialList(dialog);
    };
    window.openPrt();
    QCOMPARE(shownCount, QStringLiteral("30000"));
    QCOMPARE(window.currentFileState(), 2);
    const QVector<short> shown = shownList(window.recordModel());
    QCOMPARE(shown.size(), 2400);
    QCOMPARE(shown.first(), short(2400));
    QCOMPARE(shown.last(), short(1));
    asked.clear();
    window.closeDataFiles();
    QVERIFY(asked.isEmpty());
    QCOMPARE(storedPositions(path("refs/many.prt")).size(), 30000);
}

void tst_PartialFileCommands::damagedSetTagIsNotApplied_data()
{
    QTest::addColumn<bool>("otherSet"); // the tag named another set of this name
    QTest::addColumn<int>("flipped"); // the byte of the file changed
    QTest::addColumn<bool>("lastSession"); // restored at opening, else opened in the chooser
    QTest::newRow("another set's id, a byte of it") << true << 520 << false;
    QTest::newRow("another set's id, its check") << true << 533 << false;
    QTest::newRow("another set's id, the tag's mark") << true << 512 << false;
    QTest::newRow("this set's id, a byte of it") << false << 525 << false;
    QTest::newRow("another set's last session, a byte of the id") << true << 530 << true;
}

// A partial file whose set mark is damaged names a set that cannot be read: it is told as
// damaged and opens nothing, even when the damage hides that the set is another one.
void tst_PartialFileCommands::damagedSetTagIsNotApplied()
{
    QFETCH(bool, otherSet);
    QFETCH(int, flipped);
    QFETCH(bool, lastSession);
    QString file = createListedDataFile(path("refs.ref"), 9);
    QVERIFY(QDir(folder->path()).mkpath("refs"));
    QVERIFY(QDir(folder->path()).mkpath("other"));
    const QString other = createListedDataFile(path("other/refs.ref"), 9);
    SetIdentity identity;
    QVERIFY(SetIdentity::readFile(otherSet ? other : file, &identity));
    const QString name = path(lastSession ? "refs/refs.prt" : "refs/tagged.prt");
    QByteArray bytes = PartialFile::encode("refs",
        lastSession ? "Selected records in the last session" : "t", { 7, 2, 5 }, identity.id);
    bytes[flipped] = char(bytes.at(flipped) ^ 0x10);
    QVERIFY(TestSupport::writeAll(name, bytes));
    if (lastSession) {
        MainWindow writer(0, false, false);
        QCOMPARE(writer.openDataFiles(file, true, 0), 0);
        writer.recordModel()->setFileAutoSelect(true);
        writer.recordModel()->clearSelect();
        writer.closeDataFiles();
        QVERIFY(TestSupport::writeAll(name, bytes));
    }
    asked.clear();
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    if (!lastSession) {
        runner = openFirstPartialList;
        window.openPrt();
        QCOMPARE(window.currentFileState(), 1);
        QCOMPARE(window.recordModel()->recordNumber(), 9);
    }
    QCOMPARE(window.recordModel()->selectedNumber(), 0);
    bool said = false;
    for (const Messages::Request& request : asked)
        said = said || (request.text.contains(name) && request.text.contains("damaged"));
    QVERIFY(said);
    window.closeDataFiles();
    if (!lastSession)
        QCOMPARE(TestSupport::readAll(name), bytes);
}

// A window that had a set with a last session open makes a new set: the new set's last
// session is the window's own to write, and nothing is told of a change by another window.
void tst_PartialFileCommands::lastSessionOfANewSet()
{
    QString old = createListedDataFile(path("old.ref"), 9);
    QVERIFY(QDir(folder->path()).mkpath("old"));
    QVERIFY(
        writePartial(path("old/old.prt"), "old", { 4 }, "Selected records in the last session"));
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(old, true, 0), 0);
    chooserAnswers << path("made");
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<NewFileDialog*>(QApplication::activeModalWidget()))
            dialog->okButton->click();
    });
    window.newFile();
    QCOMPARE(window.currentDataFile(), path("made.ref"));
    DataModel* model = window.recordModel();
    for (int n = 1; n <= 2; ++n) {
        tagDataItems record;
        model->clearItems(&record, PlainAccess);
        QCOMPARE(model->getRecord(n, &record), 0);
        record.item[2] = QStringLiteral("Title %1").arg(n);
        record.modifiedItems = StoredItemMask;
        QVERIFY(DataBase::isStored(model->putRecord(n, &record)));
    }
    model->setFileAutoSelect(true);
    model->multiSelect({ 0, 2 });
    asked.clear();
    window.writeSettings(false);
    QVERIFY2(asked.isEmpty(), asked.isEmpty() ? "" : qPrintable(asked.first().text));
    QCOMPARE(storedPositions(path("made/made.prt")), QVector<short>({ 2 }));
    window.closeDataFiles();
    QCOMPARE(storedPositions(path("old/old.prt")), QVector<short>({ 4 }));
}

// A comment longer than the file keeps is stored cut: the list it was written with is what
// the file holds, so closing offers nothing, and another window's later change is not taken
// for one of this window.
void tst_PartialFileCommands::longCommentIsNoChangeOfTheList()
{
    QString file = createListedDataFile(path("refs.ref"), 9);
    QVERIFY(QDir(folder->path()).mkpath("refs"));
    QVERIFY(writePartial(path("refs/p.prt"), "refs", { 3, 1, 2 }, "short"));
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    runner = openFirstPartialList;
    window.openPrt();
    QCOMPARE(window.currentFileState(), 2);
    const QString comment = QString(20, QChar(0x00e9)) + QString(30, QLatin1Char('c'));
    QTimer::singleShot(0, [comment] {
        auto* dialog = qobject_cast<FileInfoDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        dialog->commentEditButton->click();
        dialog->commentEdit->setPlainText(comment);
        // The dialog gives a comment longer than the file keeps back to shorten.
        dialog->okButton->click();
        if (!dialog->isVisible())
            return;
        dialog->commentEdit->setPlainText(comment.left(35));
        dialog->okButton->click();
    });
    asked.clear();
    window.fileInfo();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().kind, Messages::Information);
    QCOMPARE(PartialFile::read(path("refs/p.prt")).comment, comment.left(35));
    QCOMPARE(storedPositions(path("refs/p.prt")), QVector<short>({ 3, 1, 2 }));
    // Another program writes the file; this window changed nothing since it wrote.
    QVERIFY(writePartial(path("refs/p.prt"), "refs", { 2 }, "theirs"));
    const QByteArray theirs = TestSupport::readAll(path("refs/p.prt"));
    asked.clear();
    window.closeDataFiles();
    QVERIFY2(asked.isEmpty(), asked.isEmpty() ? "" : qPrintable(asked.first().text));
    QCOMPARE(TestSupport::readAll(path("refs/p.prt")), theirs);
}

void tst_PartialFileCommands::lastSessionOfAnotherSetIsAsked_data()
{
    QTest::addColumn<int>("reply");
    QTest::addColumn<bool>("damaged"); // the tag has a changed byte, else names another set
    QTest::newRow("another set's, kept") << int(QMessageBox::No) << false;
    QTest::newRow("another set's, replaced") << int(QMessageBox::Ok) << false;
    QTest::newRow("a damaged tag, kept") << int(QMessageBox::No) << true;
}

// The set's folder holds the last session of another set of its name (one made before it
// under that name): quitting asks before replacing it, and No keeps it.
void tst_PartialFileCommands::lastSessionOfAnotherSetIsAsked()
{
    QFETCH(int, reply);
    QFETCH(bool, damaged);
    QString file = createListedDataFile(path("refs.ref"), 9);
    QVERIFY(QDir(folder->path()).mkpath("refs"));
    QVERIFY(QDir(folder->path()).mkpath("other"));
    const QString other = createListedDataFile(path("other/refs.ref"), 9);
    SetIdentity identity;
    QVERIFY(SetIdentity::readFile(damaged ? file : other, &identity));
    QByteArray bytes = PartialFile::encode(
        "refs", "Selected records in the last session", { 5, 2 }, identity.id);
    if (damaged)
        bytes[522] = char(bytes.at(522) ^ 0x01);
    const QString last = path("refs/refs.prt");
    QVERIFY(TestSupport::writeAll(last, bytes));
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    window.recordModel()->setFileAutoSelect(true);
    window.recordModel()->multiSelect({ 0, 1, 3 });
    asked.clear();
    replies << QMessageBox::StandardButton(reply);
    window.writeSettings(false);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).kind, Messages::Question);
    QVERIFY(asked.at(0).text.contains(last));
    if (reply == QMessageBox::Ok)
        QCOMPARE(storedPositions(last), QVector<short>({ 1, 3 }));
    else
        QCOMPARE(TestSupport::readAll(last), bytes);
    window.closeDataFiles();
}

void tst_PartialFileCommands::killedWindowLeavesWholeFiles_data()
{
    QTest::addColumn<QString>("point");
    QTest::addColumn<QVector<short>>("lastSession");
    QTest::newRow("stopped before quitting") << "before" << QVector<short>({ 8 });
    QTest::newRow("stopped after the quit's write") << "after" << QVector<short>({ 4, 6 });
}

// Another program's window stops dead while it shows a partial list: each file it wrote is
// whole, one it did not write is as it was, and the next window restores the last session
// without a word and leaves both files alone.
void tst_PartialFileCommands::killedWindowLeavesWholeFiles()
{
    QFETCH(QString, point);
    QFETCH(QVector<short>, lastSession);
    QString file = createListedDataFile(path("refs.ref"), 9);
    QVERIFY(QDir(folder->path()).mkpath("refs"));
    QVERIFY(writePartial(path("refs/p.prt"), "refs", { 4, 5, 6 }, "p"));
    {
        MainWindow writer(0, false, false);
        QCOMPARE(writer.openDataFiles(file, true, 0), 0);
        writer.recordModel()->setFileAutoSelect(true);
        writer.recordModel()->multiSelect({ 0, 8 });
        writer.writeSettings(false);
        writer.closeDataFiles();
    }
    QCOMPARE(storedPositions(path("refs/refs.prt")), QVector<short>({ 8 }));
    QCOMPARE(TestSupport::runChild("partialcommands_killed", { file, point }), 0);
    QCOMPARE(storedPositions(path("refs/p.prt")), QVector<short>({ 4, 6 }));
    QCOMPARE(storedPositions(path("refs/refs.prt")), lastSession);
    QCOMPARE(QDir(path("refs")).entryList(QDir::Files | QDir::Hidden, QDir::Name),
        QStringList({ "p.prt", "refs.prt" }));
    const QByteArray partial = TestSupport::readAll(path("refs/p.prt"));
    const QByteArray last = TestSupport::readAll(path("refs/refs.prt"));
    asked.clear();
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    QCOMPARE(window.recordModel()->selectedIDs(), lastSession);
    for (const Messages::Request& request : asked)
        QVERIFY2(!request.text.contains(path("refs")), qPrintable(request.text));
    runner = openFirstPartialList;
    window.openPrt();
    QCOMPARE(shownList(window.recordModel()), QVector<short>({ 4, 6 }));
    window.closeDataFiles();
    QCOMPARE(TestSupport::readAll(path("refs/p.prt")), partial);
    QCOMPARE(TestSupport::readAll(path("refs/refs.prt")), last);
}

void tst_PartialFileCommands::fullDiskKeepsThePartialFile_data()
{
    QTest::addColumn<int>("reply"); // to the offer at closing, the disk no longer full
    QTest::newRow("the change kept out") << int(QMessageBox::No);
    QTest::newRow("the change written at closing") << int(QMessageBox::Ok);
}

// A full disk when a row is taken out of the partial list: the file keeps its list whole
// and the failure is told; closing offers the change again, and only Yes writes it.
void tst_PartialFileCommands::fullDiskKeepsThePartialFile()
{
    QFETCH(int, reply);
    QString file = createListedDataFile(path("refs.ref"), 9);
    QVERIFY(QDir(folder->path()).mkpath("refs"));
    QVERIFY(writePartial(path("refs/p.prt"), "refs", { 1, 2, 3, 4, 5, 6, 7, 8, 9 }, "p"));
    const QByteArray before = TestSupport::readAll(path("refs/p.prt"));
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    runner = openFirstPartialList;
    window.openPrt();
    asked.clear();
    rlimit saved {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 616; // the header and four entries
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    window.deleteRecords({ 2 }, false);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    QCOMPARE(shownList(window.recordModel()), QVector<short>({ 1, 3, 4, 5, 6, 7, 8, 9 }));
    QCOMPARE(TestSupport::readAll(path("refs/p.prt")), before);
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.at(0).text.contains(path("refs/p.prt")));
    QVERIFY(asked.at(0).text.contains("could not be written"));
    asked.clear();
    replies << QMessageBox::StandardButton(reply);
    window.closeDataFiles();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).kind, Messages::Question);
    if (reply == QMessageBox::Ok)
        QCOMPARE(storedPositions(path("refs/p.prt")), QVector<short>({ 1, 3, 4, 5, 6, 7, 8, 9 }));
    else
        QCOMPARE(TestSupport::readAll(path("refs/p.prt")), before);
}

void tst_PartialFileCommands::changeRightAfterReadingIsAnotherWindows_data()
{
    QTest::addColumn<bool>("saved"); // the list was saved by this window, else opened
    QTest::newRow("opened") << false;
    QTest::newRow("saved") << true;
}

// Another program writes the partial file between this window's reading (or writing) it and
// showing its list: the window knows the list it shows from the bytes it read, so at
// closing the other program's list is told as another's change, never taken for this
// window's own and replaced after the plain offer to save.
void tst_PartialFileCommands::changeRightAfterReadingIsAnotherWindows()
{
    QFETCH(bool, saved);
    QString file = createListedDataFile(path("refs.ref"), 9);
    QVERIFY(QDir(folder->path()).mkpath("refs"));
    QVERIFY(writePartial(path("refs/p.prt"), "refs", { 3, 1, 2 }, "p"));
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    const QString name = path(saved ? "refs/s.prt" : "refs/p.prt");
    runner = [name, saved](QDialog& dialog) {
        int result = 0;
        if (saved) {
            auto* save = qobject_cast<SavePartialFileDialog*>(&dialog);
            save->toPartialFileBox->setChecked(true);
            save->okButton->click();
            result = save->result();
        } else {
            result = openFirstPartialList(dialog);
        }
        // Written as another program writes it, beside this program's writer.
        TestSupport::writeAll(name, PartialFile::encode("refs", "theirs", { 9 }));
        return result;
    };
    if (saved) {
        window.recordModel()->multiSelect({ 0, 3, 1, 2 });
        chooserAnswers << name;
        window.savePrt();
    } else {
        window.openPrt();
    }
    QCOMPARE(window.currentFileState(), 2);
    QCOMPARE(shownList(window.recordModel()).size(), 3);
    const QByteArray theirs = TestSupport::readAll(name);
    asked.clear();
    replies << QMessageBox::No;
    window.closeDataFiles();
    for (const Messages::Request& request : asked)
        QVERIFY2(request.text.contains("changed by another window"), qPrintable(request.text));
    QCOMPARE(TestSupport::readAll(name), theirs);
}

// A last session with a byte too many is told at opening and not applied; the user selects
// the same records again: quitting writes them whole, and the next opening selects them.
void tst_PartialFileCommands::damagedLastSessionOfTheSameSelectionIsWritten()
{
    QString file = createListedDataFile(path("refs.ref"), 9);
    QVERIFY(QDir(folder->path()).mkpath("refs"));
    const QString last = path("refs/refs.prt");
    {
        MainWindow writer(0, false, false);
        QCOMPARE(writer.openDataFiles(file, true, 0), 0);
        writer.recordModel()->setFileAutoSelect(true);
        writer.recordModel()->multiSelect({ 0, 3 });
        writer.writeSettings(false);
        writer.closeDataFiles();
    }
    QByteArray bytes = TestSupport::readAll(last);
    QCOMPARE(storedPositions(last), QVector<short>({ 3 }));
    bytes.append('\x01');
    QVERIFY(TestSupport::writeAll(last, bytes));
    {
        asked.clear();
        MainWindow window(0, false, false);
        QCOMPARE(window.openDataFiles(file, true, 0), 0);
        QCOMPARE(window.recordModel()->selectedNumber(), 0);
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.at(0).text.contains("damaged"));
        window.recordModel()->multiSelect({ 0, 3 });
        window.writeSettings(false);
        window.closeDataFiles();
    }
    QCOMPARE(TestSupport::readAll(last).size(), 610);
    asked.clear();
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    QVERIFY(asked.isEmpty());
    QCOMPARE(window.recordModel()->selectedIDs(), QVector<short>({ 3 }));
}

VORN_TEST_MAIN(tst_PartialFileCommands)
// A window that only reads the set (opened read only, or kept out by the window that writes
// it) makes nothing in the set's folders: Save as partial file, cancelled or saved, offers
// the user's own folder; link registration and the last session at quitting make nothing.
void tst_PartialFileCommands::readOnlyWindowMakesNoSetFolder_data()
{
    QTest::addColumn<bool>("writerOpen");
    QTest::newRow("opened read only") << false;
    QTest::newRow("another window writes it") << true;
}

void tst_PartialFileCommands::readOnlyWindowMakesNoSetFolder()
{
    QFETCH(bool, writerOpen);
    QString file = createListedDataFile(path("refs.ref"), 6);
    std::unique_ptr<MainWindow> writer;
    if (writerOpen) {
        writer = std::make_unique<MainWindow>(0, false, false);
        QCOMPARE(writer->openDataFiles(file, true, 0), 0);
        QVERIFY(writer->recordModel()->databaseWritable());
    }
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, writerOpen, 0), 0);
    QVERIFY(!window.recordModel()->databaseWritable());
    const QString own = QDir::homePath();
    QStringList offered;
    FileChooser::setHandler([&](const FileChooser::Request& request) {
        offered << request.folder;
        return chooserAnswers.isEmpty() ? QStringList()
                                        : QStringList { chooserAnswers.takeFirst() };
    });
    window.recordModel()->multiSelect({ 0, 2, 5 });
    // Cancelled.
    window.savePrt();
    QCOMPARE(offered.size(), 1);
    QVERIFY2(!LinkFolders::isBelow(folder->path(), offered.at(0)), qPrintable(offered.at(0)));
    QVERIFY(!QFileInfo::exists(path("refs")));
    // Saved in the user's own folder.
    chooserAnswers << own + QStringLiteral("/mine.prt");
    runner = saveWithOk;
    window.savePrt();
    runner = nullptr;
    QCOMPARE(storedPositions(own + QStringLiteral("/mine.prt")), QVector<short>({ 2, 5 }));
    QVERIFY(!QFileInfo::exists(path("refs")));
    // Link registration, by the command and by a drop.
    const QString linked = own + QStringLiteral("/paper.pdf");
    QVERIFY(TestSupport::writeAll(linked, "%PDF-1.4\n"));
    QString dropped = linked;
    window.recordList()->setCurrentIndex(window.recordModel()->index(0, 0));
    window.enterLink(dropped);
    QVERIFY(!QFileInfo::exists(path("refs")));
    QVERIFY(EnterLinkDialog::setLink(window.recordModel(), nullptr, file, linked, 1).isEmpty());
    QVERIFY(!QFileInfo::exists(path("refs")));
    // The last session at quitting.
    window.recordModel()->setFileAutoSelect(true);
    window.recordModel()->multiSelect({ 0, 1, 3 });
    window.writeSettings(false);
    window.closeDataFiles();
    QVERIFY(!QFileInfo::exists(path("refs")));
    FileChooser::setHandler([this](const FileChooser::Request&) {
        return chooserAnswers.isEmpty() ? QStringList()
                                        : QStringList { chooserAnswers.takeFirst() };
    });
}

void tst_PartialFileCommands::readersPartialFileIsFoundAgain_data()
{
    QTest::addColumn<bool>("takeForWriting");
    QTest::addColumn<bool>("setFolderHoldsOne");
    QTest::newRow("as reader") << false << false;
    QTest::newRow("as reader, the set's folder holds another") << false << true;
    QTest::newRow("after taking the set for writing") << true << false;
    QTest::newRow("after taking it, the set's folder holds another") << true << true;
}

// What a window that only reads the set saves goes into the user's own folder; the chooser
// of partial files lists that folder beside the set's, also once the window writes the set.
void tst_PartialFileCommands::readersPartialFileIsFoundAgain()
{
    QFETCH(bool, takeForWriting);
    QFETCH(bool, setFolderHoldsOne);
    QString file = createListedDataFile(path("refs.ref"), 6);
    if (setFolderHoldsOne) {
        QVERIFY(QDir(folder->path()).mkpath("refs"));
        QVERIFY(writePartial(path("refs/theirs.prt"), "refs", { 6, 4 }));
    }
    const QString own = QDir::homePath() + QStringLiteral("/vorndata");
    QVERIFY(QDir().mkpath(own));
    const QString mine = own + QStringLiteral("/reader.prt");
    const auto removeMine = qScopeGuard([&mine]() { QFile::remove(mine); });
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, false, 0), 0);
    QVERIFY(!window.recordModel()->databaseWritable());
    window.recordModel()->multiSelect({ 0, 2, 5 });
    chooserAnswers << mine;
    runner = saveWithOk;
    window.savePrt();
    QCOMPARE(storedPositions(mine), QVector<short>({ 2, 5 }));
    if (takeForWriting) {
        QCOMPARE(window.openDataFiles(file, true, 1), 0);
        QVERIFY(window.recordModel()->databaseWritable());
    }
    QStringList listed;
    runner = [&listed](QDialog& dialog) {
        auto* open = qobject_cast<OpenPartialFileDialog*>(&dialog);
        if (open == nullptr)
            return 0;
        QTreeWidgetItem* found = nullptr;
        for (QTreeWidgetItemIterator it(open->treeWidget); *it; ++it) {
            if (FolderBrowsing::isFileItem(*it)) {
                listed << (*it)->text(0);
                if ((*it)->text(0) == QLatin1String("reader.prt"))
                    found = *it;
            }
        }
        open->activated(found, 0);
        return open->result();
    };
    asked.clear();
    window.openPrt();
    runner = nullptr;
    QVERIFY2(asked.isEmpty(), asked.isEmpty() ? "" : qPrintable(asked.first().text));
    listed.sort();
    QCOMPARE(listed,
        setFolderHoldsOne ? QStringList({ "reader.prt", "theirs.prt" }) : QStringList("reader.prt"));
    QCOMPARE(window.currentFileState(), 2);
    QCOMPARE(window.currentPartialFile(), mine);
    QCOMPARE(shownList(window.recordModel()), QVector<short>({ 2, 5 }));
    // Removed from the chooser, it goes from the user's own folder.
    window.closeDataFiles();
    QCOMPARE(window.openDataFiles(file, takeForWriting, 0), 0);
    replies << QMessageBox::Ok;
    runner = [](QDialog& dialog) {
        auto* open = qobject_cast<OpenPartialFileDialog*>(&dialog);
        if (open == nullptr)
            return 0;
        for (QTreeWidgetItemIterator it(open->treeWidget); *it; ++it) {
            if ((*it)->text(0) == QLatin1String("reader.prt")) {
                open->treeWidget->setCurrentItem(*it);
                open->removeCurrentFile();
                break;
            }
        }
        return 0;
    };
    window.openPrt();
    runner = nullptr;
    QVERIFY(!QFileInfo::exists(mine));
}

// The folder a writer makes for the chooser goes again when nothing is saved in it.
void tst_PartialFileCommands::writerLeavesNoFolderForACancelledSave()
{
    QString file = createListedDataFile(path("refs.ref"), 4);
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    window.recordModel()->multiSelect({ 0, 2 });
    window.savePrt();
    QVERIFY(!QFileInfo::exists(path("refs")));
    chooserAnswers << path("elsewhere.prt");
    runner = saveWithOk;
    window.savePrt();
    QCOMPARE(storedPositions(path("elsewhere.prt")), QVector<short>({ 2 }));
    QVERIFY(!QFileInfo::exists(path("refs")));
    chooserAnswers << path("refs/in.prt");
    window.savePrt();
    QCOMPARE(storedPositions(path("refs/in.prt")), QVector<short>({ 2 }));
}

#include "tst_partialfilecommands.moc"
