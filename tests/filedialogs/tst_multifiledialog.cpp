/*
 * Checks how the dialog for a find over several files shares data files between a tree of
 * candidates and a table of chosen ones. init() builds four small files and opens main.ref
 * read-only as the current file. Adding takes a file out of the tree and puts it in the table,
 * removing brings it back, and the current file stays in the table throughout. The tests press the
 * buttons or call the slots directly, then compare whole columns of text. What the caller gets is
 * result(), a flat list of strings that is empty after Cancel.
 */
#include "datamodel.h"
#include "multifiledialog.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace
{
// Writes a data file with the given number of records and closes it again, so that the dialog
// finds it complete on disk. It gives false at the first step that fails, and the folder in path
// must already exist.
bool makeDataFile(const QString& path, int records, const QString& comment)
{
    DataModel model;
    model.setDatabaseFileNames(path);
    if (model.createDatabase(QVector<bool>(6, false), comment) != 0)
        return false;
    model.initializeDatabase();
    for (int i = 0; i < records; ++i) {
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        const int n = model.recordNumber() + 1;
        if (model.getRecord(n, &record) != 0)
            return false;
        record.item[1] = QStringLiteral("Author%1 A").arg(i + 1);
        record.item[2] = QStringLiteral("Title %1").arg(i + 1);
        record.modifiedItems = StoredItemMask;
        if (model.putRecord(n, &record) != 1)
            return false;
    }
    model.closeDatabase();
    return true;
}

// Top-level names in the order shown, files and folders alike.
QStringList listed(QTreeWidget* tree)
{
    QStringList names;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        names << tree->topLevelItem(i)->text(0);
    return names;
}

// Needs an item in each cell of the column, since item() gives null for a cell that was never
// filled.
QStringList tableColumn(QTableWidget* table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << table->item(row, column)->text();
    return texts;
}
} // namespace

// The list of data files for a find over several files: the current file's green row,
// adding and removing, names compared without case, and the four strings per file.
class tst_MultifileDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensWithTheCurrentFile();
    void addAndRemoveRoundTrip();
    void removeWithoutCurrentRowOrOnCurrentFile();
    void okGivesFourStringsPerFile();
    void cancelGivesNothing();
    void filesToldApartByDeviceAndInode();

private:
    // Builds the full path without creating anything; folder must be set, so it works only between
    // init() and cleanup().
    QString path(const QString& name) const { return folder->filePath(name); }
    QTemporaryDir* folder = nullptr;
    DataModel* model = nullptr;
    QString current;
};

void tst_MultifileDialog::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    QVERIFY(makeDataFile(path("main.ref"), 3, "main"));
    QVERIFY(makeDataFile(path("b.ref"), 12, "bee"));
    QVERIFY(makeDataFile(path("c.ref"), 2, "sea"));
    // makeDataFile() does not make folders, so sub has to exist before d.ref is written into it.
    QVERIFY(QDir(folder->path()).mkpath("sub"));
    QVERIFY(makeDataFile(path("sub/d.ref"), 1, "dee"));
    model = new DataModel;
    current = path("main.ref");
    model->setDatabaseFileNames(current);
    QCOMPARE(model->openDatabase(QIODevice::ReadOnly), 0);
    model->initializeDatabase();
}

void tst_MultifileDialog::cleanup()
{
    delete model;
    model = nullptr;
    delete folder;
    folder = nullptr;
}

void tst_MultifileDialog::opensWithTheCurrentFile()
{
    MultifileDialog dialog(model, current);
    QCOMPARE(dialog.tableWidget->rowCount(), 1);
    // The table's columns are folder, name, record count and comment. For the current file the
    // last one holds a fixed text in place of its stored comment, "main".
    QCOMPARE(tableColumn(dialog.tableWidget, 1), QStringList({ "main.ref" }));
    QCOMPARE(dialog.tableWidget->item(0, 2)->text(), QStringLiteral("3"));
    QCOMPARE(dialog.tableWidget->item(0, 3)->text(), QStringLiteral("Current data file"));
    QCOMPARE(dialog.tableWidget->item(0, 0)->background().color(), QColor(128, 255, 128));
    // main.ref is missing here because it is already in the table. Files come before folders.
    QCOMPARE(listed(dialog.treeWidget), QStringList({ "b.ref", "c.ref", "sub" }));
    QCOMPARE(dialog.treeWidget->topLevelItem(0)->text(1), QStringLiteral("12"));
    QCOMPARE(dialog.treeWidget->currentItem(), dialog.treeWidget->topLevelItem(0));
    // Files are told apart by what they are, not by their letters: a name in other
    // letter case that names no file is not the current file.
    QString folderText = folder->path();
    QString upper = "MAIN.REF";
    QVERIFY(!dialog.isSelected(folderText, upper));
    QString same = "main.ref";
    QVERIFY(dialog.isSelected(folderText, same));
}

// s12.ref is open; S12.ref is another set, link.ref a symbolic link to s12.ref: the list
// offers S12.ref and not the open set under its second name, and neither row of the
// open set can be removed.
void tst_MultifileDialog::filesToldApartByDeviceAndInode()
{
    QVERIFY(QDir(folder->path()).mkpath("two"));
    // These two names differ only in case, so the test needs a file system that keeps them as
    // separate files.
    QVERIFY(makeDataFile(path("two/s12.ref"), 2, "lower"));
    QVERIFY(makeDataFile(path("two/S12.ref"), 3, "upper"));
    QVERIFY(QFile::link(path("two/s12.ref"), path("two/link.ref")));
    // Declared before the dialog so that it outlives the dialog that holds a pointer to it.
    DataModel open;
    QString s12 = path("two/s12.ref");
    open.setDatabaseFileNames(s12);
    QCOMPARE(open.openDatabase(QIODevice::ReadOnly), 0);
    open.initializeDatabase();
    MultifileDialog dialog(&open, s12);
    QCOMPARE(listed(dialog.treeWidget), QStringList({ "S12.ref" }));
    QString two = path("two");
    QString link = "link.ref";
    // The link counts as selected because it leads to the open file, though its own name is not in
    // the table.
    QVERIFY(dialog.isSelected(two, link));
    dialog.treeWidget->topLevelItem(0)->setSelected(true);
    dialog.addButton->click();
    QCOMPARE(tableColumn(dialog.tableWidget, 1), QStringList({ "S12.ref", "s12.ref" }));
    QVERIFY(listed(dialog.treeWidget).isEmpty());
}

void tst_MultifileDialog::addAndRemoveRoundTrip()
{
    MultifileDialog dialog(model, current);
    QTreeWidget* tree = dialog.treeWidget;
    // Clears whatever the dialog selected on opening, so that exactly the rows picked below are
    // added.
    tree->clearSelection();
    tree->topLevelItem(0)->setSelected(true);
    tree->topLevelItem(1)->setSelected(true);
    // The third row is the folder sub. Adding passes over it: the table grows from 1 to 3 rows,
    // and sub stays in the tree.
    tree->topLevelItem(2)->setSelected(true);
    dialog.addButton->click();
    QCOMPARE(dialog.tableWidget->rowCount(), 3);
    QCOMPARE(listed(tree), QStringList({ "sub" }));
    QVERIFY(tree->currentItem() == nullptr);

    // On a folder this enters it; on a file, as with d.ref below, activation adds the file to the
    // table.
    dialog.selected(tree->topLevelItem(0), 0);
    QCOMPARE(dialog.directoryEdit->text(), path("sub"));
    QCOMPARE(listed(tree), QStringList({ "d.ref" }));
    dialog.activated(tree->topLevelItem(0), 0);
    QCOMPARE(dialog.tableWidget->rowCount(), 4);
    // Rows are ordered by folder.
    QCOMPARE(tableColumn(dialog.tableWidget, 0).last(), path("sub"));

    // Back in the parent folder, so that the removed b.ref can show up in the tree again. c.ref
    // stays out because it is still in the table.
    dialog.goUp();
    const int row = int(tableColumn(dialog.tableWidget, 1).indexOf("b.ref"));
    dialog.tableWidget->setCurrentCell(row, 0);
    dialog.removeButton->click();
    QCOMPARE(dialog.tableWidget->rowCount(), 3);
    QCOMPARE(listed(tree), QStringList({ "b.ref", "sub" }));
}

void tst_MultifileDialog::removeWithoutCurrentRowOrOnCurrentFile()
{
    MultifileDialog dialog(model, current);
    // Leaves the table without a current row; remove() must then do nothing.
    dialog.tableWidget->setCurrentCell(-1, -1);
    dialog.remove();
    QCOMPARE(dialog.tableWidget->rowCount(), 1);
    // Row 0 is the current file, which Remove must leave in place.
    dialog.tableWidget->setCurrentCell(0, 1);
    dialog.removeButton->click();
    QCOMPARE(dialog.tableWidget->rowCount(), 1);
}

void tst_MultifileDialog::okGivesFourStringsPerFile()
{
    MultifileDialog dialog(model, current);
    dialog.treeWidget->clearSelection();
    dialog.treeWidget->topLevelItem(1)->setSelected(true);
    dialog.addButton->click();
    dialog.okButton->click();
    // Files follow one another in table order, four strings each, so file i starts at index 4 * i:
    // c.ref's name is at 1 and main.ref's at 5. The counts are text too.
    QCOMPARE(dialog.result(),
        QStringList({ folder->path(), "c.ref", "2", "sea", folder->path(), "main.ref", "3",
            "Current data file" }));
}

void tst_MultifileDialog::cancelGivesNothing()
{
    MultifileDialog dialog(model, current);
    dialog.cancelButton->click();
    // Empty even though the table still held the current file's row.
    QVERIFY(dialog.result().isEmpty());
}

VORN_TEST_MAIN(tst_MultifileDialog)
#include "tst_multifiledialog.moc"
