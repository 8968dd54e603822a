#include "datamodel.h"
#include "dialogrunner.h"
#include "findfixture.h"
#include "listview.h"
#include "mainwindow.h"
#include "messages.h"
#include "searchengine.h"
#include "testsupport.h"

#include <QtTest>

// The main window's find, selection and sort commands on a small data file.
class tst_FindCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nextAndPreviousFound();
    void showFindResultWithoutSearch();
    void clearFindResultAsks();
    void selectAllKeepsEarlierOrder();
    void reverseSelection();
    void clearSelectionClearsAutoSelect();
    void clearSortClearsAutoSort();
    void combineSelectionsNeedsTwo();

private:
    QString createFile(const QString& name, int records);
    int findMarked(MainWindow& window, const QString& command);
    static int currentRow(MainWindow& window);

    QTemporaryDir* folder = nullptr;
    QList<Messages::Request> asked;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

void tst_FindCommands::initTestCase()
{
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return request.kind == Messages::Question ? answer : QMessageBox::Ok;
    });
}

void tst_FindCommands::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    QVERIFY(FindFixture::setUp(*folder));
    asked.clear();
    answer = QMessageBox::Ok;
    // A find result opens its review; these tests close it at once.
    DialogRunner::setRunner([](QDialog&) { return int(QDialog::Rejected); });
}

void tst_FindCommands::cleanup()
{
    DialogRunner::setRunner(nullptr);
    delete folder;
    folder = nullptr;
}

// Records 2, 4 and 6 hold "even" in their title.
QString tst_FindCommands::createFile(const QString& name, int records)
{
    QVector<FindFixture::Row> rows;
    for (int k = 1; k <= records; ++k)
        rows.append({ QStringLiteral("Author%1 A").arg(k),
            QStringLiteral("Title %1 %2").arg(k).arg(k % 2 ? "odd" : "even"), "2001", "k" });
    DataModel model;
    if (!FindFixture::createFile(model, folder->filePath(name), rows))
        return QString();
    model.closeDatabase();
    return folder->filePath(name);
}

int tst_FindCommands::findMarked(MainWindow& window, const QString& command)
{
    DataModel* model = window.recordModel();
    SearchEngine engine(model);
    engine.setParameters(false, Qt::CaseInsensitive, false, false);
    model->prepareFind();
    const int n = engine.execSearch(command, false);
    if (n > 0)
        model->setFindResult(n, command, QString());
    window.showFindResult(model->findTurn());
    return n;
}

int tst_FindCommands::currentRow(MainWindow& window)
{
    return window.recordList()->currentIndex().row();
}

void tst_FindCommands::nextAndPreviousFound()
{
    QString path = createFile("next.ref", 6);
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    QCOMPARE(findMarked(window, "even"), 3);
    window.jump(1);
    QMetaObject::invokeMethod(&window, "nextFound");
    QCOMPARE(currentRow(window), 1);
    QMetaObject::invokeMethod(&window, "nextFound");
    QCOMPARE(currentRow(window), 3);
    QMetaObject::invokeMethod(&window, "nextFound");
    QCOMPARE(currentRow(window), 5);
    // Past the last one: the row stays.
    QMetaObject::invokeMethod(&window, "nextFound");
    QCOMPARE(currentRow(window), 5);
    QMetaObject::invokeMethod(&window, "prevFound");
    QCOMPARE(currentRow(window), 3);
    window.jump(2);
    QMetaObject::invokeMethod(&window, "prevFound");
    QCOMPARE(currentRow(window), 1);
    window.jump(1);
    QMetaObject::invokeMethod(&window, "prevFound");
    QCOMPARE(currentRow(window), 0);
    QVERIFY(asked.isEmpty());
}

void tst_FindCommands::showFindResultWithoutSearch()
{
    QString path = createFile("none.ref", 2);
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    window.showFindResult(0);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Finding strings in the records"));
    QCOMPARE(asked.at(0).text, QStringLiteral("No search has been made."));
}

void tst_FindCommands::clearFindResultAsks()
{
    QString path = createFile("clear.ref", 4);
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    QCOMPARE(findMarked(window, "even"), 2);
    answer = QMessageBox::No;
    QMetaObject::invokeMethod(&window, "clearFindResult");
    QCOMPARE(window.recordModel()->findTurn(), 1);
    answer = QMessageBox::Ok;
    QMetaObject::invokeMethod(&window, "clearFindResult");
    QCOMPARE(window.recordModel()->findTurn(), 0);
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.at(0).title, QStringLiteral("Clear all search records"));
    QCOMPARE(asked.at(0).text, QStringLiteral("Do you want to clear?"));
}

void tst_FindCommands::selectAllKeepsEarlierOrder()
{
    QString path = createFile("all.ref", 5);
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    DataModel* model = window.recordModel();
    model->select(4);
    model->select(2);
    answer = QMessageBox::No;
    QMetaObject::invokeMethod(&window, "selectAll");
    QCOMPARE(model->selectedNumber(), 2);
    answer = QMessageBox::Ok;
    QMetaObject::invokeMethod(&window, "selectAll");
    QCOMPARE(model->selectedRecords(), (QVector<short> { 4, 2, 1, 3, 5 }));
    QCOMPARE(asked.at(0).title, QStringLiteral("Select all records."));
    QCOMPARE(asked.at(0).text, QStringLiteral("Select all records?"));
}

void tst_FindCommands::reverseSelection()
{
    QString path = createFile("reverse.ref", 4);
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    DataModel* model = window.recordModel();
    QMetaObject::invokeMethod(&window, "reverseSelect");
    QCOMPARE(model->selectedRecords(), (QVector<short> { 1, 2, 3, 4 }));
    QMetaObject::invokeMethod(&window, "reverseSelect");
    QCOMPARE(model->selectedNumber(), 0);
    model->select(3);
    model->select(1);
    QMetaObject::invokeMethod(&window, "reverseSelect");
    QCOMPARE(model->selectedRecords(), (QVector<short> { 2, 4 }));
    QVERIFY(asked.isEmpty());
}

void tst_FindCommands::clearSelectionClearsAutoSelect()
{
    QString path = createFile("autoselect.ref", 3);
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    DataModel* model = window.recordModel();
    model->setFileAutoSelect(true);
    model->select(2);
    QMetaObject::invokeMethod(&window, "clearSelect");
    QCOMPARE(model->selectedNumber(), 0);
    QVERIFY(!model->fileAutoSelect());
    QCOMPARE(asked.at(0).title, QStringLiteral("Clear all selections."));
    QCOMPARE(asked.at(0).text, QStringLiteral("Clear and reset all selections?"));
}

void tst_FindCommands::clearSortClearsAutoSort()
{
    QString path = createFile("autosort.ref", 4);
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    DataModel* model = window.recordModel();
    QVERIFY(model->moveRecord(4, 1));
    model->setFileAutoSort(true);
    answer = QMessageBox::No;
    QMetaObject::invokeMethod(&window, "clearSort");
    QVERIFY(model->fileAutoSort());
    QCOMPARE(model->physicalNumber(1), 4);
    answer = QMessageBox::Ok;
    QMetaObject::invokeMethod(&window, "clearSort");
    QVERIFY(!model->fileAutoSort());
    QCOMPARE(model->physicalNumber(1), 1);
    QCOMPARE(model->physicalNumber(4), 4);
    QCOMPARE(asked.at(0).title, QStringLiteral("Clear sorting to restore original arrangement"));
    QCOMPARE(asked.at(0).text, QStringLiteral("Do you want to clear sorting?"));
}

void tst_FindCommands::combineSelectionsNeedsTwo()
{
    QString path = createFile("memories.ref", 3);
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    QMetaObject::invokeMethod(&window, "combineSelMemory");
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title,
        QStringLiteral("Combine two selection memories to make a new set of selections."));
    QCOMPARE(asked.at(0).text,
        QStringLiteral("At least 2 selection memories needed to make combined selections."));
}

VORN_TEST_MAIN(tst_FindCommands)
#include "tst_findcommands.moc"
