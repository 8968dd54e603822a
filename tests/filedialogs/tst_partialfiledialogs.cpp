/*
 * Drives the save, open and restore-selection dialogs of partial files without a user, by setting
 * their widgets and clicking their buttons. openModel() builds a data file in a temporary folder
 * and opens it again as the shared model; writePartial() lays partial files in the folder refs
 * beside it. A dialog is prepared first, then operated, and the checks read its result, the
 * model's list and selection, and the files. Messages go to a handler that notes them in asked and
 * answers with reply, so no box waits for a click. Record number and comment are static in the
 * dialog classes and outlive a single dialog.
 */
#include "datamodel.h"
#include "messages.h"
#include "openpartialfiledialog.h"
#include "restoreselectdialog.h"
#include "savepartialfiledialog.h"
#include "settings.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace
{
// Fills a new data file with numbered records through a model of its own and closes it. An empty
// string tells the caller that some step failed.
QString makeDataFileInPartialfiledialogs(const QString& path, int records)
{
    DataModel model;
    const QString file = model.setDatabaseFileNames(path);
    if (model.createDatabase(QVector<bool>(6, false), QStringLiteral("test")) != 0)
        return QString();
    model.initializeDatabase();
    for (int i = 0; i < records; ++i) {
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        const int n = model.recordNumber() + 1;
        if (model.getRecord(n, &record) != 0)
            return QString();
        record.item[1] = QStringLiteral("Author%1 A").arg(i + 1);
        record.item[2] = QStringLiteral("Title %1").arg(i + 1);
        record.item[4] = QStringLiteral("2001");
        record.modifiedItems = StoredItemMask;
        if (model.putRecord(n, &record) != 1)
            return QString();
    }
    model.closeDatabase();
    return file;
}

// True when the file was written; positions are given plainly, without the leading 0 that the
// model's selection lists carry.
bool writePartial(const QString& path, const QString& base, const QVector<short>& positions,
    const QString& comment = QString())
{
    QString b = base;
    QString p = path;
    QString c = comment;
    return SavePartialFileDialog::writePartialFile(b, p, c, positions, false) == 0;
}

QStringList topTexts(QTreeWidget* tree)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts << tree->topLevelItem(i)->text(0);
    return texts;
}

QTreeWidgetItem* findTop(QTreeWidget* tree, const QString& name)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(0) == name)
            return tree->topLevelItem(i);
    }
    return nullptr;
}
} // namespace

// The save, open and restore-selection dialogs of partial files on a real data file.
class tst_PartialFileDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listingShowsOnlyOwnPartialFiles();
    void missingFolderListsNothing();
    void openReplacesTheList();
    void selectAppendsToTheSelection();
    void fileOfDeletedRecordsClosesTheChooser();
    void deleteAsksAndSparesFolders();
    void deleteRefusedThroughALink();
    void deleteKeepsAFileWrittenSinceListed();
    void saveWithMoveShowsTheSavedRecords();
    void saveWithoutSelectionWritesNothing();
    void failedSaveIsReported();
    void restoreSelectPresets_data();
    void restoreSelectPresets();
    void restoreSelectOnReadOnlyFile();

private:
    void openModel(int records, QIODevice::OpenMode mode = QIODevice::ReadWrite);
    QString path(const QString& name) const { return folder->filePath(name); }

    QTemporaryDir* folder = nullptr;
    // Created by openModel() and deleted by cleanup(); null in a test that has not opened a data
    // file.
    DataModel* model = nullptr;
    QString dataFile;
    // Requests in the order they came; their number tells whether a question was followed by a
    // second message.
    QList<Messages::Request> asked;
    // Read at each request, so a test can change it between two questions.
    QMessageBox::StandardButton reply = QMessageBox::Ok;
};

void tst_PartialFileDialogs::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    asked.clear();
    reply = QMessageBox::Ok;
    // The lambda holds this object and reads asked and reply when called, so cleanup() takes the
    // handler away again.
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return reply;
    });
}

void tst_PartialFileDialogs::cleanup()
{
    // The model goes before the folder, because its open data file lies in there.
    delete model;
    model = nullptr;
    Messages::setHandler(nullptr);
    delete folder;
    folder = nullptr;
}

// Builds the data file with one model, then opens it with a second in the wanted mode, so a
// read-only test still gets records. The subfolder refs is where the tests keep their partial
// files.
void tst_PartialFileDialogs::openModel(int records, QIODevice::OpenMode mode)
{
    dataFile = makeDataFileInPartialfiledialogs(path("refs.ref"), records);
    QVERIFY(!dataFile.isEmpty());
    model = new DataModel;
    model->setDatabaseFileNames(dataFile);
    QCOMPARE(model->openDatabase(mode), 0);
    model->initializeDatabase();
    QVERIFY(QDir(folder->path()).mkpath("refs"));
}

void tst_PartialFileDialogs::listingShowsOnlyOwnPartialFiles()
{
    // Of the files laid directly in refs just good.prt belongs in the list: X.PRT has its suffix
    // in capitals, other.prt names another set, and header.prt ends at byte 608 with no position.
    // Of the folders, refs is shown because it has the base name, while link has not.
    openModel(5);
    QVERIFY(writePartial(path("refs/good.prt"), "refs", { 1, 2 }, "two"));
    QVERIFY(writePartial(path("refs/X.PRT"), "refs", { 1 }));
    QVERIFY(writePartial(path("refs/other.prt"), "ab", { 1 }));
    QVERIFY(TestSupport::writeAll(
        path("refs/header.prt"), TestSupport::readAll(path("refs/good.prt")).left(608)));
    QVERIFY(QDir(folder->path()).mkpath("refs/refs"));
    QVERIFY(QDir(folder->path()).mkpath("refs/link"));
    QVERIFY(writePartial(path("refs/refs/inner.prt"), "refs", { 3 }));
    // A base-named link back to the folder itself would list for ever.
    QVERIFY(QFile::link(path("refs"), path("refs/refs/refs")));

    OpenPartialFileDialog dialog;
    QString partialFolder = path("refs");
    QString base = "refs";
    QVERIFY(dialog.preparePartialFile(model, partialFolder, base) > 0);
    QCOMPARE(dialog.baseFileEdit->text(), QStringLiteral("refs.ref"));
    QTreeWidget* tree = dialog.treeWidget;
    QCOMPARE(topTexts(tree), QStringList({ "good.prt", "refs" }));
    QTreeWidgetItem* good = findTop(tree, "good.prt");
    QCOMPARE(good->text(1), QStringLiteral("2"));
    QCOMPARE(good->text(2), QStringLiteral("two"));
    QTreeWidgetItem* sub = findTop(tree, "refs");
    // One child: inner.prt. The link refs/refs/refs is left out, which ends the descent.
    QCOMPARE(sub->childCount(), 1);
    QCOMPARE(sub->child(0)->text(0), QStringLiteral("inner.prt"));
    QVERIFY(tree->currentItem() == nullptr);

    // Opening the nested file reads folder/base name/file name.
    tree->setCurrentItem(sub->child(0));
    dialog.okButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(OpenPartialFileDialog::fileName(), path("refs/refs/inner.prt"));
    // inner.prt holds one position, so the list shrinks from five records to one.
    QCOMPARE(model->recordNumber(), 1);
}

void tst_PartialFileDialogs::missingFolderListsNothing()
{
    openModel(2);
    OpenPartialFileDialog dialog;
    QString partialFolder = path("nothing");
    QString base = "refs";
    QCOMPARE(dialog.preparePartialFile(model, partialFolder, base), 0);
    QCOMPARE(dialog.treeWidget->topLevelItemCount(), 0);
}

void tst_PartialFileDialogs::openReplacesTheList()
{
    openModel(9);
    QVERIFY(writePartial(path("refs/p.prt"), "refs", { 7, 2, 5 }, "mine"));
    // Index 0 of a selection list is a placeholder; this selects record 1, and opening has to drop
    // that selection.
    model->multiSelect({ 0, 1 });
    OpenPartialFileDialog dialog;
    QString partialFolder = path("refs");
    QString base = "refs";
    QVERIFY(dialog.preparePartialFile(model, partialFolder, base) > 0);
    dialog.activated(findTop(dialog.treeWidget, "p.prt"), 1);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(OpenPartialFileDialog::listReplaced());
    QCOMPARE(OpenPartialFileDialog::recordNumber(), 3);
    QCOMPARE(OpenPartialFileDialog::comment(), QStringLiteral("mine"));
    QCOMPARE(model->recordNumber(), 3);
    // The order is the file's own, 7, 2, 5, not sorted by record number.
    QCOMPARE(model->physicalNumber(1), 7);
    QCOMPARE(model->physicalNumber(2), 2);
    QCOMPARE(model->physicalNumber(3), 5);
    QCOMPARE(model->selectedNumber(), 0);
    Settings settings;
    QVERIFY(settings.read("openPartialFile", "dialogSize", QVariant()).isValid());
    QCOMPARE(settings.read("openPartialFile", "itemWidth", QVariant()).toStringList().size(), 2);
}

void tst_PartialFileDialogs::selectAppendsToTheSelection()
{
    openModel(9);
    QVERIFY(writePartial(path("refs/p.prt"), "refs", { 7, 2, 5 }));
    // The list stands in another order than the physical one.
    QVERIFY(model->moveRecord(9, 1));
    // Selections take places in the list, while files hold physical numbers, so 4 and 2 are
    // converted first.
    model->multiSelect({ 0, short(model->logicalNumber(4)), short(model->logicalNumber(2)) });
    OpenPartialFileDialog dialog;
    QString partialFolder = path("refs");
    QString base = "refs";
    dialog.preparePartialFile(model, partialFolder, base);
    dialog.selectPartialButton->setChecked(true);
    dialog.treeWidget->setCurrentItem(findTop(dialog.treeWidget, "p.prt"));
    dialog.okButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!OpenPartialFileDialog::listReplaced());
    // The dialog counts the three records of the file, though record 2 was selected already and is
    // not added twice: 4, 2 and then 7, 5.
    QCOMPARE(OpenPartialFileDialog::recordNumber(), 3);
    QCOMPARE(model->recordNumber(), 9);
    QCOMPARE(model->selectedIDs(), QVector<short>({ 4, 2, 7, 5 }));
}

void tst_PartialFileDialogs::fileOfDeletedRecordsClosesTheChooser()
{
    openModel(5);
    // Clears what an earlier test may have stored, so that the check at the end sees just this
    // dialog.
    Settings().remove("openPartialFile");
    QVERIFY(writePartial(path("refs/gone.prt"), "refs", { 2, 3 }));
    QVERIFY(model->deleteRecords({ 2, 3 }, false, false) >= 0);
    OpenPartialFileDialog dialog;
    QString partialFolder = path("refs");
    QString base = "refs";
    dialog.preparePartialFile(model, partialFolder, base);
    QTreeWidgetItem* gone = findTop(dialog.treeWidget, "gone.prt");
    QVERIFY(gone != nullptr);
    // The listing still counts two, since the probe reads the file without asking whether its
    // records are deleted; the loss shows up on opening.
    QCOMPARE(gone->text(1), QStringLiteral("2"));
    dialog.activated(gone, 0);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(OpenPartialFileDialog::recordNumber(), 0);
    // Five records less the two deleted: the list is not replaced by an empty one.
    QCOMPARE(model->recordNumber(), 3);
    QVERIFY(!Settings().contains("openPartialFile/dialogSize"));
}

void tst_PartialFileDialogs::deleteAsksAndSparesFolders()
{
    openModel(3);
    QVERIFY(writePartial(path("refs/a.prt"), "refs", { 1 }));
    QVERIFY(QDir(folder->path()).mkpath("refs/refs"));
    OpenPartialFileDialog dialog;
    QString partialFolder = path("refs");
    QString base = "refs";
    dialog.preparePartialFile(model, partialFolder, base);
    QTreeWidget* tree = dialog.treeWidget;

    // No current entry, then a folder entry: nothing is asked or removed.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &del);
    tree->setCurrentItem(findTop(tree, "refs"));
    QApplication::sendEvent(&dialog, &del);
    QVERIFY(asked.isEmpty());
    QVERIFY(QFileInfo(path("refs/refs")).isDir());

    tree->setCurrentItem(findTop(tree, "a.prt"));
    reply = QMessageBox::No;
    // With No the file stays. This calls the method directly; the second attempt comes through the
    // Delete key.
    dialog.removeCurrentFile();
    QVERIFY(QFileInfo::exists(path("refs/a.prt")));
    reply = QMessageBox::Ok;
    QApplication::sendEvent(&dialog, &del);
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.at(1).title, QStringLiteral("Partial files"));
    QCOMPARE(
        asked.at(1).text, QStringLiteral("Delete the partial file [%1]?").arg(path("refs/a.prt")));
    QVERIFY(!QFileInfo::exists(path("refs/a.prt")));
    QCOMPARE(topTexts(tree), QStringList({ "refs" }));
}

// A folder swapped for a symbolic link after listing: its file is not deleted through it.
void tst_PartialFileDialogs::deleteRefusedThroughALink()
{
    openModel(3);
    QVERIFY(QDir(folder->path()).mkpath("refs/refs"));
    QVERIFY(writePartial(path("refs/refs/a.prt"), "refs", { 1 }));
    OpenPartialFileDialog dialog;
    QString partialFolder = path("refs");
    QString base = "refs";
    dialog.preparePartialFile(model, partialFolder, base);
    QTreeWidgetItem* listed = findTop(dialog.treeWidget, "refs");
    QVERIFY(listed != nullptr && listed->childCount() == 1);
    // After the swap the listed path refs/refs/a.prt still leads to the same file, now through the
    // link, so testing whether it exists would not show the change.
    QVERIFY(QDir().rename(path("refs/refs"), path("victim")));
    QVERIFY(QFile::link(path("victim"), path("refs/refs")));
    dialog.treeWidget->setCurrentItem(listed->child(0));
    dialog.removeCurrentFile();
    QCOMPARE(asked.size(), 2);
    QVERIFY(asked.at(1).text.contains(path("refs/refs") + "]"));
    QVERIFY(QFileInfo::exists(path("victim/a.prt")));
}

// Another window rewrote the listed file after the list was made: the file the user was
// asked about is no longer what lies there, and it stays, named.
void tst_PartialFileDialogs::deleteKeepsAFileWrittenSinceListed()
{
    openModel(3);
    QVERIFY(writePartial(path("refs/a.prt"), "refs", { 1 }));
    OpenPartialFileDialog dialog;
    QString partialFolder = path("refs");
    QString base = "refs";
    dialog.preparePartialFile(model, partialFolder, base);
    // Three positions instead of one, so size and bytes differ from the file that was listed.
    QVERIFY(writePartial(path("refs/a.prt"), "refs", { 1, 2, 3 }));
    const QByteArray written = TestSupport::readAll(path("refs/a.prt"));
    dialog.treeWidget->setCurrentItem(findTop(dialog.treeWidget, "a.prt"));
    reply = QMessageBox::Ok;
    dialog.removeCurrentFile();
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.at(1).kind, Messages::Warning);
    QVERIFY2(asked.at(1).text.contains(path("refs/a.prt")) && asked.at(1).text.contains("kept"),
        qPrintable(asked.at(1).text));
    QCOMPARE(TestSupport::readAll(path("refs/a.prt")), written);
    QVERIFY(findTop(dialog.treeWidget, "a.prt") != nullptr);
}

void tst_PartialFileDialogs::saveWithMoveShowsTheSavedRecords()
{
    openModel(9);
    // Selected in the order 7, 2, 5 after the placeholder; the file and the list later shown keep
    // that order.
    model->multiSelect({ 0, 7, 2, 5 });
    SavePartialFileDialog dialog;
    QString partialFolder = path("refs");
    QString base = "refs";
    QString file = path("refs/a.b.prt");
    dialog.preparePartialFile(model, partialFolder, base, file);
    // Just the last suffix is taken off, so the dot inside the name survives.
    QCOMPARE(dialog.fileNameEdit->text(), QStringLiteral("a.b"));
    QCOMPARE(dialog.recordNumberEdit->text(), QStringLiteral("3"));
    QCOMPARE(dialog.directoryEdit->text(), partialFolder);
    // The box takes no more than the file keeps: the window and the file agree.
    dialog.commentEdit->setText(QString(50, QLatin1Char('w')));
    QCOMPARE(dialog.commentEdit->text(), QString(35, QLatin1Char('w')));
    dialog.toPartialFileBox->setChecked(true);
    dialog.okButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(SavePartialFileDialog::comment(), QString(35, QLatin1Char('w')));
    QString probe = file;
    QCOMPARE(OpenPartialFileDialog::validate(probe, base), 3);
    QCOMPARE(OpenPartialFileDialog::comment(), QString(35, QLatin1Char('w')));

    // The move takes the list the save remembered and makes it the model's list, clearing the
    // selection.
    QCOMPARE(dialog.moveToPartialFile(model), 3);
    QCOMPARE(model->physicalNumber(1), 7);
    QCOMPARE(model->physicalNumber(2), 2);
    QCOMPARE(model->physicalNumber(3), 5);
    QCOMPARE(model->selectedNumber(), 0);
    // Taken once: a second call switches nothing.
    QCOMPARE(dialog.moveToPartialFile(model), 0);
}

void tst_PartialFileDialogs::saveWithoutSelectionWritesNothing()
{
    openModel(4);
    // The remembered positions are shared by the class, so this write leaves 1, 2 there. A dialog
    // that saved nothing must not take them for its own when asked to move.
    QVERIFY(writePartial(path("refs/earlier.prt"), "refs", { 1, 2 }));
    SavePartialFileDialog dialog;
    QString partialFolder = path("refs");
    QString base = "refs";
    QString file = path("refs/new.prt");
    dialog.preparePartialFile(model, partialFolder, base, file);
    dialog.toPartialFileBox->setChecked(true);
    dialog.okButton->click();
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(dialog.moveToPartialFile(model), 0);
    QCOMPARE(model->recordNumber(), 4);
}

void tst_PartialFileDialogs::failedSaveIsReported()
{
    openModel(4);
    model->multiSelect({ 0, 1 });
    SavePartialFileDialog dialog;
    QString partialFolder = path("refs");
    QString base = "refs";
    QString file = path("refs/no/such/folder.prt");
    dialog.preparePartialFile(model, partialFolder, base, file);
    dialog.toPartialFileBox->setChecked(true);
    dialog.okButton->click();
    // One message that names the file; as nothing was saved, the move below returns 0 and the list
    // keeps its four records.
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.at(0).text.contains(file));
    QCOMPARE(dialog.moveToPartialFile(model), 0);
    QCOMPARE(model->recordNumber(), 4);
}

void tst_PartialFileDialogs::restoreSelectPresets_data()
{
    QTest::addColumn<bool>("on");
    QTest::newRow("option on") << true;
    QTest::newRow("option off") << false;
}

void tst_PartialFileDialogs::restoreSelectPresets()
{
    QFETCH(bool, on);
    openModel(2);
    model->setFileAutoSelect(on);
    RestoreSelectDialog dialog(model);
    QCOMPARE(dialog.onButton->isChecked(), on);
    QCOMPARE(dialog.offButton->isChecked(), !on);
    // Restoring now is preset when the option is off; with it on, the box starts empty.
    QCOMPARE(dialog.selectNowBox->isChecked(), !on);

    // OK stores the other choice; the box decides whether to restore now.
    (on ? dialog.offButton : dialog.onButton)->setChecked(true);
    // With on true, the box is empty and OK ends as Rejected although the option was stored; with
    // on false it is ticked and OK ends as Accepted. The result tells the caller whether to
    // restore now.
    dialog.okButton->click();
    QCOMPARE(model->fileAutoSelect(), !on);
    QCOMPARE(dialog.result(), int(on ? QDialog::Rejected : QDialog::Accepted));

    RestoreSelectDialog cancelled(model);
    (on ? cancelled.onButton : cancelled.offButton)->setChecked(true);
    // Asks for the first value again, but Cancel must leave the one stored by OK.
    cancelled.cancelButton->click();
    QCOMPARE(model->fileAutoSelect(), !on);
}

// Neither turning the option on nor the box is open to the user here, yet OK still ends as
// Accepted.
void tst_PartialFileDialogs::restoreSelectOnReadOnlyFile()
{
    openModel(2, QIODevice::ReadOnly);
    RestoreSelectDialog dialog(model);
    QVERIFY(!dialog.onButton->isEnabled());
    QVERIFY(!dialog.selectNowBox->isEnabled());
    dialog.okButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

// The test class is declared in this source file, so the moc output has to be included here after
// it.
VORN_TEST_MAIN(tst_PartialFileDialogs)
#include "tst_partialfiledialogs.moc"
