/*
 * Checks MainWindow::indexfind(): what the index dialog is given, and whether a second dialog
 * follows the search. The runner installed by init() plays the user: it notes the dialog's find
 * number, grid and font, types a prefix, selects a key when pickKey is set and presses OK. Dialogs
 * of another class are noted by name and rejected. The test sets pickKey and the list's grid
 * before it calls the command, then compares the noted values with the window and its model.
 */
#include "datamodel.h"
#include "dialogrunner.h"
#include "indexdialog.h"
#include "lineedit.h"
#include "listview.h"
#include "mainwindow.h"
#include "messages.h"
#include "settings.h"
#include "tableview.h"
#include "testsupport.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace
{

// Writes one record per keyword string and closes the file so that a window can open it; false at
// the first failing step.
bool createKeywordFile(const QString& path, const QStringList& keywords)
{
    DataModel model;
    model.setDatabaseFileNames(path);
    if (model.createDatabase({ false, true, false, false, false, false }, "index") != 0)
        return false;
    model.initializeDatabase();
    for (const QString& words : keywords) {
        tagDataItems record;
        model.clearItems(&record, 0);
        const int n = model.recordNumber() + 1;
        if (model.getRecord(n, &record) != 0)
            return false;
        record.item[1] = QStringLiteral("Author%1 A").arg(n);
        record.item[2] = QStringLiteral("Title %1").arg(n);
        record.item[4] = QStringLiteral("2005");
        record.item[5] = words;
        record.item[8] = QStringLiteral("EJ");
        record.modifiedItems = StoredItemMask;
        if (model.putRecord(n, &record) != 1)
            return false;
    }
    model.closeDatabase();
    return true;
}

} // namespace

// The main window's find from the index: what it hands the dialog and when the review opens.
class tst_IndexFindCommand : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void reviewOnlyWhenFound_data();
    void reviewOnlyWhenFound();

private:
    QTemporaryDir* folder = nullptr;
    // Class names of the dialogs in the order they were run.
    QStringList dialogs;
    QString findNumber;
    bool grid = false;
    QFont font;
    bool pickKey = true;
};

void tst_IndexFindCommand::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    Settings::setInitialDir(folder->filePath(".vorn"), folder->path());
    QDir().mkpath(folder->filePath(".vorn"));
    dialogs.clear();
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
    DialogRunner::setRunner([this](QDialog& d) {
        // Noted before the cast, so that a dialog which is not an IndexDialog is recorded too.
        dialogs << QString::fromLatin1(d.metaObject()->className());
        auto* dialog = qobject_cast<IndexDialog*>(&d);
        // The int cast gives this return the same type as the last one, which a lambda with a
        // deduced return type requires.
        if (dialog == nullptr)
            return int(QDialog::Rejected);
        findNumber = dialog->findTurnEdit->text();
        grid = dialog->indexView->showGrid();
        font = dialog->indexView->font();
        dialog->commandEdit->setText("gen");
        if (pickKey)
            dialog->indexView->selectionModel()->select(dialog->keyModel()->index(0, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        dialog->okButton->click();
        return dialog->QDialog::result();
    });
}

void tst_IndexFindCommand::cleanup()
{
    // Both hooks are removed, as the runner works on members of this object.
    DialogRunner::setRunner(nullptr);
    Messages::setHandler(nullptr);
    delete folder;
    folder = nullptr;
}

void tst_IndexFindCommand::reviewOnlyWhenFound_data()
{
    QTest::addColumn<bool>("pick");
    QTest::addColumn<bool>("showGrid");
    // The grid flag changes along with the pick, so the dialog is seen to follow the list in both
    // states.
    QTest::newRow("a key picked") << true << true;
    QTest::newRow("nothing picked") << false << false;
}

void tst_IndexFindCommand::reviewOnlyWhenFound()
{
    QFETCH(bool, pick);
    QFETCH(bool, showGrid);
    pickKey = pick;
    QString path = folder->filePath("records.ref");
    // gene stands in records 1 and 2, cell in records 1 and 3, so either key alone finds two
    // records.
    QVERIFY(createKeywordFile(path, { "gene,cell", "gene", "cell" }));
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    window.recordList()->setShowGrid(showGrid);
    DataModel* model = qobject_cast<DataModel*>(window.recordList()->model());
    QVERIFY(model);
    // Taken before the command, because the find itself moves the number on by one.
    const int turn = model->findTurn();

    window.indexfind();
    QVERIFY(!dialogs.isEmpty());
    QCOMPARE(dialogs.at(0), QStringLiteral("IndexDialog"));
    QCOMPARE(findNumber, QString::number(turn + 1));
    QCOMPARE(grid, showGrid);
    QCOMPARE(font, window.recordList()->font());
    // The number advances even when nothing was picked; that find then has a result of 0.
    QCOMPARE(model->findTurn(), turn + 1);
    QCOMPARE(model->findResult(model->findTurn()), pick ? 2 : 0);
    // The review of the found records opens only when something was found.
    QCOMPARE(dialogs.size(), pick ? 2 : 1);
    if (pick)
        QCOMPARE(dialogs.at(1), QStringLiteral("ListupDialog"));
}

VORN_TEST_MAIN(tst_IndexFindCommand)
#include "tst_indexfind.moc"
