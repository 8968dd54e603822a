/*
 * Tests the dialog that lists the records a find marked, mostly by driving it through the main
 * window. Each test starts from a fresh six-record file in which records 2 and 5 carry the find's
 * marks. The review helper installs a runner that is handed the dialog, works its widgets and
 * returns a result code. What the runner sees is stored in locals and compared afterwards,
 * together with the model's selection and the main list's current row. The size tests build the
 * dialog directly instead and work through the stored "find"/"size" setting.
 */
#include "datamodel.h"
#include "dialogrunner.h"
#include "findfixture.h"
#include "listupdialog.h"
#include "listupproxymodel.h"
#include "listview.h"
#include "mainwindow.h"
#include "messages.h"
#include "settings.h"
#include "testsupport.h"
#include "windowgeometry.h"

#include <QtTest>
#include <functional>
#include <memory>

namespace
{

// Marks the given list numbers as a stored find result.
void markFound(DataModel* model, const QList<int>& rows, const QString& command)
{
    model->prepareFind();
    model->setFound(0);
    // The marks are set by physical number, while the callers give list numbers; the two can
    // differ once a record has been deleted.
    for (int n : rows)
        model->setFound(model->physicalNumber(n));
    // The count comes from the list passed in, so rows must hold no number twice or the count
    // would exceed the marks. An empty list stores a find with no hits.
    model->setFindResult(int(rows.size()), command, QString());
}

QList<int> selection(DataModel* model)
{
    // Keeps the order in which the model holds the selection, which selectAllAppends and
    // spaceToggles compare.
    QList<int> rows;
    for (short n : model->selectedRecords())
        rows << n;
    return rows;
}

} // namespace

// The review of the records that a find marked, as the main window shows it.
class tst_FoundReview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs init and cleanup around each test function and around each row of a data table,
    // so no row sees the file, window or selection of the row before.
    void init();
    void cleanup();

    void noSearchNoReview();
    void listsMarkedRecords();
    void showsUnsearchedCount();
    void activation_data();
    void activation();
    void selectAllAppends_data();
    void selectAllAppends();
    void spaceToggles();
    void followOption();
    void cancelKeepsSelections();
    void emptyResult();
    void keepsSize();
    void storedSizeHeldToScreen_data();
    void storedSizeHeldToScreen();

private:
    // Shows the newest find result with the review worked by act, which returns the
    // dialog's result code.
    void review(const std::function<int(ListupDialog&)>& act);

    // Holds the data file the window has open, so it has to outlive the window.
    QTemporaryDir* folder = nullptr;
    std::unique_ptr<MainWindow> window;
    DataModel* model = nullptr;
    // Filled by the message handler, which is installed once for the whole run; init empties it
    // last, so messages raised while opening the file do not count.
    QList<Messages::Request> asked;
    int reviews = 0;
};

void tst_FoundReview::initTestCase()
{
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return QMessageBox::Ok;
    });
}

// Six records; a find marks 2 and 5.
void tst_FoundReview::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    QVERIFY(FindFixture::setUp(*folder));
    QVector<FindFixture::Row> rows;
    for (int k = 1; k <= 6; ++k)
        rows.append({ QStringLiteral("Author%1 A").arg(k), QStringLiteral("Title %1").arg(k),
            "2001", "k" });
    QString path = folder->filePath("review.ref");
    {
        // The file is written through a model of its own, which is closed and destroyed before the
        // window opens the same path.
        DataModel fresh;
        QVERIFY(FindFixture::createFile(fresh, path, rows));
        fresh.closeDatabase();
    }
    window = std::make_unique<MainWindow>(0, false, true);
    QCOMPARE(window->openDataFiles(path, true, 0), 0);
    model = window->recordModel();
    // The marks go on the window's own model, so this has to come after the file is open.
    markFound(model, { 2, 5 }, QStringLiteral("T:Title"));
    // Puts the main list on row 0, the starting point against which the tests judge whether the
    // list has moved.
    window->jump(1);
    asked.clear();
    reviews = 0;
}

void tst_FoundReview::cleanup()
{
    // The runner keeps act, whose captures refer to locals of a test that has ended by now, so it
    // is taken out first. The window then goes before the folder that holds its file.
    DialogRunner::setRunner(nullptr);
    window.reset();
    delete folder;
    folder = nullptr;
}

void tst_FoundReview::review(const std::function<int(ListupDialog&)>& act)
{
    DialogRunner::setRunner([this, act](QDialog& dialog) {
        auto* listup = qobject_cast<ListupDialog*>(&dialog);
        // Any other dialog is turned away uncounted, so reviews counts only review dialogs here.
        if (listup == nullptr)
            return int(QDialog::Rejected);
        ++reviews;
        return act(*listup);
    });
    // The runner works inside this call, so the locals it fills can be compared as soon as review
    // returns.
    window->showFindResult(model->findTurn());
}

void tst_FoundReview::noSearchNoReview()
{
    // This runner counts a dialog of any type, so reviews staying 0 means that none was opened.
    DialogRunner::setRunner([this](QDialog&) {
        ++reviews;
        return int(QDialog::Rejected);
    });
    // Turn 0 brings the message even though init has stored a find result.
    window->showFindResult(0);
    QCOMPARE(reviews, 0);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).text, QStringLiteral("No search has been made."));
}

void tst_FoundReview::listsMarkedRecords()
{
    QList<int> sourceRows;
    QStringList fields;
    QList<int> wrongHidden;
    // QCOMPARE normally leaves its function with a plain return, which a lambda returning int does
    // not allow. The lambdas therefore only collect values, and the test compares them afterwards.
    review([&](ListupDialog& dialog) {
        QAbstractItemModel* shown = dialog.recordView->model();
        // The view shows a proxy, so its rows are mapped back to source rows, which are list
        // numbers less one: records 2 and 5 give 1 and 4. If the cast fails, the loop is skipped
        // and the comparison below fails on an empty list.
        auto* proxy = qobject_cast<QSortFilterProxyModel*>(shown);
        for (int row = 0; proxy != nullptr && row < shown->rowCount(); ++row)
            sourceRows << proxy->mapToSource(shown->index(row, 1)).row();
        fields << dialog.findStringEdit->toPlainText() << dialog.recordNumberFound->text()
               << dialog.findTurnEdit->text() << dialog.windowTitle();
        for (int column = 0; column < model->maxColumnNumber(); ++column) {
            if (dialog.recordView->isColumnHidden(column) != (model->getItemID(column) < 0))
                wrongHidden << column;
        }
        return int(QDialog::Accepted);
    });
    // Shows that the dialog was really worked; without it, wrongHidden would be empty simply
    // because nothing was looked at.
    QCOMPARE(reviews, 1);
    QCOMPARE(sourceRows, (QList<int> { 1, 4 }));
    QCOMPARE(fields,
        (QStringList { "T:Title", "2", QString::number(model->findNumber()),
            "Review records found by search" }));
    // Columns without an item are hidden, as in the main list.
    QCOMPARE(wrongHidden, QList<int>());
    // OK without a pick leaves the list where it was.
    QCOMPARE(window->recordList()->currentIndex().row(), 0);
}

// The review of a find that could not search every record to the end says how many it
// could not; another find's review says nothing of it.
void tst_FoundReview::showsUnsearchedCount()
{
    // Done step by step rather than through markFound, which has no argument for the unsearched
    // count, the 7 passed last below.
    model->prepareFind();
    model->setFound(0);
    model->setFound(model->physicalNumber(3));
    model->setFindResult(1, QStringLiteral("T:^(a+)+$|3"), QString(), 7);
    QString note;
    QString count;
    bool visible = false;
    review([&](ListupDialog& dialog) {
        note = dialog.unsearchedLabel->text();
        // isVisible() would also be false while the dialog itself is not on screen; isHidden()
        // tells only whether the label was hidden on its own account.
        visible = !dialog.unsearchedLabel->isHidden();
        count = dialog.recordNumberFound->text();
        return int(QDialog::Rejected);
    });
    QVERIFY(visible);
    QCOMPARE(count, QStringLiteral("1"));
    QVERIFY2(note.startsWith(QStringLiteral("7 records could not be searched to the end")),
        qPrintable(note));
    // review always shows the newest find, so an older turn needs its own runner. As visible is
    // still true from above, the last check also fails if no dialog comes up.
    DialogRunner::setRunner([&](QDialog& dialog) {
        auto* listup = qobject_cast<ListupDialog*>(&dialog);
        visible = listup != nullptr && !listup->unsearchedLabel->isHidden();
        return int(QDialog::Rejected);
    });
    window->showFindResult(1);
    QVERIFY(!visible);
}

void tst_FoundReview::activation_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("picked");
    QTest::addColumn<int>("currentAfter");
    QTest::addColumn<QList<int>>("selected");
    // picked is the list number the dialog hands back, 0 for none, and currentAfter is a row of
    // the main list, one lower: the second found record is 5, on row 4. Column 0 changes the
    // selection instead and leaves the dialog open.
    QTest::newRow("second found, column 1") << 1 << 1 << true << 5 << 4 << QList<int>();
    QTest::newRow("first found, column 3") << 0 << 3 << true << 2 << 1 << QList<int>();
    QTest::newRow("column 0 toggles") << 1 << 0 << false << 0 << 0 << QList<int> { 5 };
}

void tst_FoundReview::activation()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, closes);
    QFETCH(int, picked);
    QFETCH(int, currentAfter);
    QFETCH(QList<int>, selected);
    int result = -1;
    int code = -1;
    review([&](ListupDialog& dialog) {
        QTableView* table = dialog.recordView;
        // Emitted by hand, because whether one click or two activates an item depends on the
        // platform's style.
        emit table->activated(table->model()->index(row, column));
        // The dialog's own result() gives the picked list number and hides the one in QDialog,
        // which has to be named to get the accept or reject code.
        result = dialog.result();
        code = dialog.QDialog::result();
        return code;
    });
    QCOMPARE(code, int(closes ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(result, picked);
    QCOMPARE(window->recordList()->currentIndex().row(), currentAfter);
    QCOMPARE(selection(model), selected);
}

void tst_FoundReview::selectAllAppends_data()
{
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<QList<int>>("after");
    QTest::newRow("none selected") << QList<int>() << QList<int> { 2, 5 };
    QTest::newRow("2 selected") << QList<int> { 2 } << QList<int> { 2, 5 };
    // Found records not yet selected go behind the existing selection in list order, and those
    // already in it keep their place: 5 becomes 5, 2 and not 2, 5.
    QTest::newRow("5 selected") << QList<int> { 5 } << QList<int> { 5, 2 };
    QTest::newRow("others first") << QList<int> { 6, 1 } << QList<int> { 6, 1, 2, 5 };
    QTest::newRow("all found selected") << QList<int> { 5, 2 } << QList<int> { 5, 2 };
}

void tst_FoundReview::selectAllAppends()
{
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, after);
    for (int n : before)
        model->select(n);
    review([](ListupDialog& dialog) {
        dialog.selectAllButton->click();
        // Rejected on purpose: the selection made by the button has to stay although the dialog is
        // not accepted.
        return int(QDialog::Rejected);
    });
    QCOMPARE(selection(model), after);
}

void tst_FoundReview::spaceToggles()
{
    QList<QList<int>> steps;
    review([&](ListupDialog& dialog) {
        QTableView* table = dialog.recordView;
        table->setCurrentIndex(table->model()->index(1, 1));
        QTest::keyClick(table, Qt::Key_Space);
        steps << selection(model);
        // A toggle resets the table, which then has no current row.
        table->setCurrentIndex(table->model()->index(0, 1));
        QTest::keyClick(table, Qt::Key_L, Qt::ControlModifier);
        steps << selection(model);
        table->setCurrentIndex(table->model()->index(0, 1));
        QTest::keyClick(table, Qt::Key_L, Qt::ControlModifier);
        steps << selection(model);
        // The toggle just before left no current row, so Space has nothing to act on and the
        // fourth step equals the third.
        QTest::keyClick(table, Qt::Key_Space);
        steps << selection(model);
        return int(QDialog::Rejected);
    });
    QCOMPARE(steps, (QList<QList<int>> { { 5 }, { 5, 2 }, { 5 }, { 5 } }));
}

void tst_FoundReview::followOption()
{
    QList<int> seen;
    bool startedOn = true;
    review([&](ListupDialog& dialog) {
        QSignalSpy follows(&dialog, &ListupDialog::currentChanged);
        startedOn = dialog.synchronizeBox->isChecked();
        QTableView* table = dialog.recordView;
        table->setCurrentIndex(table->model()->index(1, 1));
        seen << int(follows.size()) << window->recordList()->currentIndex().row();
        dialog.synchronizeBox->setChecked(true);
        table->setCurrentIndex(table->model()->index(0, 1));
        // The signal carries a list number (2), while the main list reports a row (1). The -1
        // stands for no signal, since last() must not be called on an empty spy.
        seen << int(follows.size()) << (follows.isEmpty() ? -1 : follows.last().at(0).toInt())
             << window->recordList()->currentIndex().row();
        return int(QDialog::Rejected);
    });
    QVERIFY(!startedOn);
    // Off: the main list stays on row 0; on: it follows to list number 2 (row 1).
    QCOMPARE(seen, (QList<int> { 0, 0, 1, 2, 1 }));
    // The choice lasts for the process.
    bool kept = false;
    review([&kept](ListupDialog& dialog) {
        kept = dialog.synchronizeBox->isChecked();
        // Besides preparing the next check, this leaves the option off for later tests in the same
        // process.
        dialog.synchronizeBox->setChecked(false);
        return int(QDialog::Rejected);
    });
    QVERIFY(kept);
    review([&kept](ListupDialog& dialog) {
        kept = dialog.synchronizeBox->isChecked();
        return int(QDialog::Rejected);
    });
    QVERIFY(!kept);
    QCOMPARE(reviews, 3);
}

void tst_FoundReview::cancelKeepsSelections()
{
    review([](ListupDialog& dialog) {
        QTableView* table = dialog.recordView;
        // Column 0 changes the model's selection at once, so the later Cancel does not take it
        // back.
        emit table->activated(table->model()->index(0, 0));
        dialog.cancelButton->click();
        return dialog.QDialog::result();
    });
    QCOMPARE(selection(model), QList<int> { 2 });
    QCOMPARE(window->recordList()->currentIndex().row(), 0);
}

void tst_FoundReview::emptyResult()
{
    markFound(model, {}, QStringLiteral("nothing"));
    // Starts at -1, so that 0 can only come from a dialog that was opened with an empty table.
    int rows = -1;
    review([&rows](ListupDialog& dialog) {
        rows = dialog.recordView->model()->rowCount();
        dialog.selectAllButton->click();
        return int(QDialog::Accepted);
    });
    QCOMPARE(rows, 0);
    QCOMPARE(model->selectedNumber(), 0);
}

void tst_FoundReview::keepsSize()
{
    ListupProxyModel proxy;
    proxy.setSourceModel(model);
    {
        ListupDialog dialog(model, &proxy, QStringLiteral("showfounddialog.htm"));
        dialog.show();
        dialog.resize(720, 530);
        // Retried for a while, as the new size need not be in the settings as soon as resize()
        // returns.
        QTRY_COMPARE(Settings().read("find", "size", QSize()).toSize(), QSize(720, 530));
    }
    {
        ListupDialog dialog(model, &proxy, QStringLiteral("showfounddialog.htm"));
        // This dialog is never shown, so the stored size must already be applied by its
        // constructor.
        QCOMPARE(dialog.size(), QSize(720, 530));
    }
    // QSize counts as valid when neither side is negative, so 0 x 400 passes isValid(); only
    // isEmpty() tells that it is unusable.
    Settings().write("find", "size", QSize(0, 400));
    ListupDialog dialog(model, &proxy, QStringLiteral("showfounddialog.htm"));
    QVERIFY(dialog.size() != QSize(0, 400));
}

void tst_FoundReview::storedSizeHeldToScreen_data()
{
    QTest::addColumn<QSize>("stored");
    // Enlarged on a large monitor, then opened on a small screen; or a damaged file.
    QTest::newRow("enlarged elsewhere") << QSize(1900, 1400);
    QTest::newRow("damaged") << QSize(20000, 15000);
}

void tst_FoundReview::storedSizeHeldToScreen()
{
    QFETCH(QSize, stored);
    const QRect area(0, 0, 800, 800);
    setAvailableScreenArea(area);
    // Runs on every way out, including the early return of a failed check, so the small screen
    // does not reach later tests.
    const auto restore = qScopeGuard([] { setAvailableScreenArea(QRect()); });
    Settings().write("find", "size", stored);
    ListupProxyModel proxy;
    proxy.setSourceModel(model);
    ListupDialog dialog(model, &proxy, QStringLiteral("showfounddialog.htm"));
    QVERIFY2(dialog.width() <= area.width() && dialog.height() <= area.height(),
        qPrintable(QStringLiteral("%1 x %2").arg(dialog.width()).arg(dialog.height())));
    // Its buttons lie inside it.
    for (const QWidget* button : { static_cast<QWidget*>(dialog.okButton),
             static_cast<QWidget*>(dialog.cancelButton),
             static_cast<QWidget*>(dialog.selectAllButton) }) {
        // The dialog is not shown, so its layout has to be applied by hand before the buttons have
        // their final places.
        dialog.layout()->activate();
        const QRect placed(button->mapTo(&dialog, QPoint(0, 0)), button->size());
        QVERIFY(dialog.rect().contains(placed));
    }
}

VORN_TEST_MAIN(tst_FoundReview)
#include "tst_foundreview.moc"
