/*
 * Checks the review of selected records from the model to the main window. A DataModel holds the
 * selection, a ShowSelectProxyModel narrows it to the selected records in their picking order, and
 * a ShowSelectDialog turns keys, moves and activations into changes of that selection. Most tests
 * open a small file with openFile, select records, join the parts with prepare and compare the
 * order in the model with the order the proxy shows. The delegate test paints into an image
 * instead. Dialogs that would wait for a user are answered by a DialogRunner function, and message
 * texts land in told.
 */
#include "datamodel.h"
#include "dialogrunner.h"
#include "findfixture.h"
#include "listview.h"
#include "mainwindow.h"
#include "messages.h"
#include "showselectdelegate.h"
#include "showselectdialog.h"
#include "showselectproxymodel.h"
#include "sortdialog.h"
#include "testsupport.h"

#include <QPainter>
#include <QStandardItemModel>
#include <QtTest>

// The review of the selected records: its list, moves, removals, sorting and painting.
class tst_ShowSelect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void proxyShowsSelectionInOrder();
    void moves_data();
    void moves();
    void deleteTakesRecordOut();
    void activation();
    void synchronizeFollowsRow();
    void sort_data();
    void sort();
    void delegatePaintsInsideCell();
    void mainWindowShowSelected();

private:
    bool openFile(DataModel& model, int records);
    void prepare(ShowSelectDialog& dialog, ShowSelectProxyModel& proxy, DataModel& model);
    static QList<int> serials(QAbstractItemModel& proxy);

    QTemporaryDir* folder = nullptr;
    QStringList told;
};

namespace
{

const QColor green(0, 255, 0);

// Every pixel outside the rectangle still has the background colour.
bool untouchedOutside(const QImage& image, const QRect& rect)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!rect.contains(x, y) && image.pixelColor(x, y) != green)
                return false;
        }
    }
    return true;
}

// Gives the largest x of a dark pixel, or -1 when there is none. The green background has a grey
// value of 127 and the row shade 192, so the limit of 100 lets neither count as text.
int rightmostDark(const QImage& image, const QRect& rect)
{
    int right = -1;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 100)
                right = qMax(right, x);
        }
    }
    return right;
}

// Copies the model's short numbers into a QList<int>, so that they compare directly with the
// expected lists of the data tables.
QList<int> selectionInShowselect(DataModel& model)
{
    const QVector<short> rows = model.selectedRecords();
    return QList<int>(rows.cbegin(), rows.cend());
}

bool hasColour(const QImage& image, const QRect& rect, const QColor& colour)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (image.pixelColor(x, y) == colour)
                return true;
        }
    }
    return false;
}

} // namespace

void tst_ShowSelect::initTestCase()
{
    // Answers Ok in place of a message box, so no test stops at a modal window.
    Messages::setHandler([this](const Messages::Request& request) {
        told << request.text;
        return QMessageBox::Ok;
    });
}

void tst_ShowSelect::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    QVERIFY(FindFixture::setUp(*folder));
    SortDialog::resetOptions();
    told.clear();
}

void tst_ShowSelect::cleanup()
{
    // The runners capture locals of a test by reference and must not outlive it. Taking the runner
    // away here also covers a test that left early on a failed check.
    DialogRunner::setRunner(nullptr);
    SortDialog::resetOptions();
    delete folder;
    folder = nullptr;
}

// Records 1, 2, 3 ... with years 2003, 2001, 2002, 2004, ...
bool tst_ShowSelect::openFile(DataModel& model, int records)
{
    // Five years allow at most five records, since they are read with at().
    const QStringList years { "2003", "2001", "2002", "2004", "2005" };
    QVector<FindFixture::Row> rows;
    for (int k = 0; k < records; ++k)
        rows.append({ QStringLiteral("Author%1 A").arg(k + 1),
            QStringLiteral("Title %1").arg(k + 1), years.at(k), QStringLiteral("k") });
    return FindFixture::createFile(model, folder->filePath(QStringLiteral("review.ref")), rows);
}

void tst_ShowSelect::prepare(
    ShowSelectDialog& dialog, ShowSelectProxyModel& proxy, DataModel& model)
{
    // The selection display is on and the proxy is in the view before prepareShowSelect runs, so
    // the dialog starts with the selected rows in place and can make the first one current.
    model.setSelectionDisplay(true);
    proxy.setSourceModel(&model);
    dialog.recordView->setModel(&proxy);
    dialog.prepareShowSelect(&model, &proxy);
    // A view does not take ownership of its delegate, so the delegate gets the view as its parent
    // and is deleted with it.
    dialog.recordView->setItemDelegate(new ShowSelectDelegate(dialog.recordView));
}

// The logical numbers shown in the review, row by row.
QList<int> tst_ShowSelect::serials(QAbstractItemModel& proxy)
{
    QList<int> list;
    for (int row = 0; row < proxy.rowCount(); ++row)
        list << proxy.index(row, 0).data(DataModel::SelectionOrderRole).toInt();
    return list;
}

void tst_ShowSelect::proxyShowsSelectionInOrder()
{
    DataModel model;
    QVERIFY(openFile(model, 4));
    // Picked as 3 and then 1, so that picking order and file order differ. A proxy in file order
    // would give 1, 3.
    model.select(3);
    model.select(1);
    ShowSelectDialog dialog;
    ShowSelectProxyModel proxy;
    prepare(dialog, proxy, model);
    QCOMPARE(proxy.rowCount(), 2);
    QCOMPARE(serials(proxy), QList<int>({ 3, 1 }));
    QCOMPARE(proxy.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Serial"));
    QCOMPARE(proxy.headerData(1, Qt::Horizontal), model.headerData(1, Qt::Horizontal));
    QCOMPARE(dialog.recordView->currentIndex().row(), 0);
    model.closeDatabase();
}

void tst_ShowSelect::moves_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QList<int>>("expected");
    // A move takes the record out and puts it in at the target; it does not swap two. From 1, 2, 3
    // record 1 leaves 2, 3 and lands at the end, where a swap would give 3, 2, 1.
    QTest::newRow("A onto C") << 0 << 2 << QList<int>({ 2, 3, 1 });
    QTest::newRow("C onto A") << 2 << 0 << QList<int>({ 3, 1, 2 });
    // Targets of -1 and 40 both mean the end of the list, while a source outside the list leaves
    // the order alone.
    QTest::newRow("A below the last row") << 0 << -1 << QList<int>({ 2, 3, 1 });
    QTest::newRow("B onto itself") << 1 << 1 << QList<int>({ 1, 2, 3 });
    QTest::newRow("from past the end") << 3 << 0 << QList<int>({ 1, 2, 3 });
    QTest::newRow("from before the start") << -1 << 0 << QList<int>({ 1, 2, 3 });
    QTest::newRow("to past the end") << 0 << 40 << QList<int>({ 2, 3, 1 });
}

void tst_ShowSelect::moves()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QList<int>, expected);
    DataModel model;
    QVERIFY(openFile(model, 3));
    model.select(1);
    model.select(2);
    model.select(3);
    ShowSelectDialog dialog;
    ShowSelectProxyModel proxy;
    prepare(dialog, proxy, model);
    // Emitted by hand, so the dialog's handling runs without a drag. The numbers are zero-based
    // rows of the review, not record numbers.
    emit dialog.recordView->exchangeSelected(from, to);
    QCOMPARE(selectionInShowselect(model), expected);
    QCOMPARE(serials(proxy), expected);
    QCOMPARE(model.selectedNumber(), 3);
    model.closeDatabase();
}

void tst_ShowSelect::deleteTakesRecordOut()
{
    DataModel model;
    QVERIFY(openFile(model, 3));
    model.select(1);
    model.select(2);
    model.select(3);
    ShowSelectDialog dialog;
    ShowSelectProxyModel proxy;
    prepare(dialog, proxy, model);
    // The test fills in the count itself, so the "2" further down shows that the dialog wrote it
    // on the removal.
    dialog.selectedNumberEdit->setText(QStringLiteral("3"));
    QSignalSpy changed(&dialog, &ShowSelectDialog::selectionChanged);
    // The key acts on the current row, so that is set first. Row 1 holds record 2, which leaves 1
    // and 3.
    dialog.recordView->setCurrentIndex(proxy.index(1, 1));
    QTest::keyClick(dialog.recordView, Qt::Key_Delete);
    QCOMPARE(dialog.selectedNumberEdit->text(), QStringLiteral("2"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 1);
    QCOMPARE(selectionInShowselect(model), QList<int>({ 1, 3 }));
    // The row goes when the record model is reset, as the main window does.
    QCOMPARE(proxy.rowCount(), 3);
    model.invalidate();
    QCOMPARE(serials(proxy), QList<int>({ 1, 3 }));

    // Space does the same; after the last one Delete does nothing more.
    dialog.recordView->setCurrentIndex(proxy.index(0, 1));
    QTest::keyClick(dialog.recordView, Qt::Key_Space);
    model.invalidate();
    dialog.recordView->setCurrentIndex(proxy.index(0, 1));
    QTest::keyClick(dialog.recordView, Qt::Key_Delete);
    model.invalidate();
    QCOMPARE(proxy.rowCount(), 0);
    QCOMPARE(model.selectedNumber(), 0);
    QTest::keyClick(dialog.recordView, Qt::Key_Delete);
    // Delete, Space and Delete each announced one removal. The fourth key met an empty list and
    // added none.
    QCOMPARE(changed.count(), 3);
    QCOMPARE(dialog.selectedNumberEdit->text(), QStringLiteral("0"));
    model.closeDatabase();
}

void tst_ShowSelect::activation()
{
    DataModel model;
    QVERIFY(openFile(model, 3));
    model.select(2);
    model.select(3);
    ShowSelectDialog dialog;
    ShowSelectProxyModel proxy;
    prepare(dialog, proxy, model);
    // Column 0 takes the record out of the selectionInShowselect.
    emit dialog.recordView->activated(proxy.index(0, 0));
    QCOMPARE(model.selectedNumber(), 1);
    // The dialog's result is the number of the chosen record, and 0 means that none was chosen.
    QCOMPARE(dialog.result(), 0);
    model.invalidate();
    // Another column closes the review with that record.
    emit dialog.recordView->activated(proxy.index(0, 2));
    // Record 2 is gone from the list, so row 0 now holds record 3.
    QCOMPARE(dialog.result(), 3);
    // ShowSelectDialog has a result() that hides the one of QDialog, so the accept code needs the
    // qualified call.
    QCOMPARE(int(dialog.QDialog::result()), int(QDialog::Accepted));
    QCOMPARE(model.selectedNumber(), 1);
    // Numbers outside the data file do nothing.
    dialog.removeSelection(0, 0);
    dialog.removeSelection(4, 0);
    QCOMPARE(model.selectedNumber(), 1);
    model.closeDatabase();
}

void tst_ShowSelect::synchronizeFollowsRow()
{
    DataModel model;
    QVERIFY(openFile(model, 3));
    model.select(3);
    model.select(1);
    ShowSelectDialog dialog;
    ShowSelectProxyModel proxy;
    prepare(dialog, proxy, model);
    // currentChanged is overloaded; this picks the signal that carries a record number.
    QSignalSpy follow(&dialog, QOverload<int>::of(&ShowSelectDialog::currentChanged));
    // The tick is shared by the dialogs of the process, so the test sets a known state instead of
    // relying on the one it finds.
    dialog.synchronizeBox->setChecked(false);
    dialog.recordView->selectRow(1);
    QCOMPARE(follow.count(), 0);
    dialog.synchronizeBox->setChecked(true);
    QVERIFY(ShowSelectDialog::synchronizing());
    dialog.recordView->selectRow(0);
    QCOMPARE(follow.count(), 1);
    // The signal carries the record number, not the row: row 0 holds record 3, the first one
    // picked.
    QCOMPARE(follow.at(0).at(0).toInt(), 3);
    // The choice outlives the dialog.
    {
        ShowSelectDialog next;
        QVERIFY(next.synchronizeBox->isChecked());
        next.synchronizeBox->setChecked(false);
    }
    QVERIFY(!ShowSelectDialog::synchronizing());
    model.closeDatabase();
}

void tst_ShowSelect::sort_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QList<int>>("expected");
    // Records 1, 2, 3 have the years 2003, 2001, 2002, so ascending order is 2, 3, 1.
    QTest::newRow("accepted") << 3 << true << QList<int>({ 2, 3, 1 });
    QTest::newRow("cancelled") << 3 << false << QList<int>({ 1, 2, 3 });
    QTest::newRow("one record") << 1 << true << QList<int>({ 1 });
}

void tst_ShowSelect::sort()
{
    QFETCH(int, records);
    QFETCH(bool, accept);
    QFETCH(QList<int>, expected);
    DataModel model;
    QVERIFY(openFile(model, records));
    for (int row = 1; row <= records; ++row)
        model.select(row);
    int shown = 0;
    // Called in place of running the dialog. It sets the keys, clicks a button and hands back the
    // result that the click left; a dialog of another kind is rejected.
    DialogRunner::setRunner([&shown, accept](QDialog& dialog) {
        auto* sort = qobject_cast<SortDialog*>(&dialog);
        if (sort == nullptr)
            return int(QDialog::Rejected);
        ++shown;
        sort->priority1Box->setCurrentIndex(6); // year
        // Entry 18 means no key, so the year alone decides the order.
        sort->priority2Box->setCurrentIndex(18);
        sort->priority3Box->setCurrentIndex(18);
        (accept ? sort->okButton : sort->cancelButton)->click();
        return sort->result();
    });
    ShowSelectDialog dialog;
    ShowSelectProxyModel proxy;
    prepare(dialog, proxy, model);
    dialog.sortButton->click();
    QCOMPARE(shown, 1);
    QCOMPARE(selectionInShowselect(model), expected);
    QCOMPARE(serials(proxy), expected);
    // The selectionInShowselect's own choice was used; the data sort's is untouched.
    QCOMPARE(SortDialog::selectFormat()->targets[0], accept ? 4 : 25);
    // 25 is the default first key. An accepted selection sort holds 4 instead, the key behind box
    // entry 6.
    QCOMPARE(SortDialog::routineFormat()->targets[0], 25);
    QVERIFY(told.isEmpty());
    model.closeDatabase();
}

void tst_ShowSelect::delegatePaintsInsideCell()
{
    QStandardItemModel source(3, 3);
    const QString text = QStringLiteral("A long title that cannot fit into a narrow column at all");
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            // Only these two roles are filled, so text found in the image was read through them
            // and not through the display role.
            source.setData(source.index(row, column), text, DataModel::SelectionOrderRole);
            source.setData(source.index(row, column), 1, DataModel::SelectionLinkRole);
        }
    }
    ShowSelectDelegate delegate;
    QStyleOptionViewItem option;
    option.font = QFont(QStringLiteral("Liberation Sans"), 10);
    // Whole pixels only, so the colours can be compared exactly.
    option.font.setStyleStrategy(QFont::NoAntialias);
    option.state = QStyle::State_Enabled;
    // Spans x 50 to 129 and y 20 to 39: right() is left + width - 1, so both edges still belong to
    // the cell.
    const QRect cell(50, 20, 80, 20);
    option.rect = cell;

    QImage image(200, 60, QImage::Format_RGB32);
    image.fill(green);
    {
        // The block ends the painter before the image is read or filled again.
        QPainter painter(&image);
        delegate.paint(&painter, option, source.index(1, 1));
    }
    QVERIFY(untouchedOutside(image, cell));
    // Shaded inside, but not on the cell's left column or bottom line.
    QCOMPARE(image.pixelColor(cell.left() + 1, cell.top()), QColor(192, 192, 192));
    QCOMPARE(image.pixelColor(cell.left(), cell.top() + 5), green);
    QCOMPARE(image.pixelColor(cell.left() + 5, cell.bottom()), green);
    // The text is cut short of the cell's own right edge.
    const int right = rightmostDark(image, cell);
    // Makes sure that text was drawn at all, because the -1 for no dark pixel would pass the next
    // check. There the last dark pixel may lie at 127 at most, with the cell ending at 129.
    QVERIFY(right > cell.left() + 2);
    QVERIFY2(right < cell.right() - 1, qPrintable(QString::number(right)));

    // The serial column: purple on white, white on purple when selected.
    image.fill(green);
    {
        QPainter painter(&image);
        delegate.paint(&painter, option, source.index(2, 0));
    }
    QVERIFY(untouchedOutside(image, cell));
    QVERIFY(hasColour(image, cell, QColor(128, 0, 128)));
    QVERIFY(!hasColour(image, cell, QColor(192, 192, 192)));
    option.state |= QStyle::State_Selected;
    image.fill(green);
    {
        QPainter painter(&image);
        delegate.paint(&painter, option, source.index(2, 0));
    }
    QVERIFY(hasColour(image, cell, QColor(255, 255, 255)));
    QVERIFY(hasColour(image, cell, QColor(128, 0, 128)));
}

void tst_ShowSelect::mainWindowShowSelected()
{
    QVector<FindFixture::Row> rows;
    for (int k = 1; k <= 3; ++k)
        rows.append({ QStringLiteral("Author%1 A").arg(k), QStringLiteral("Title %1").arg(k),
            QStringLiteral("2001"), QStringLiteral("k") });
    QString path = folder->filePath(QStringLiteral("window.ref"));
    {
        // The block closes the file and drops this model before the window opens the same path.
        DataModel model;
        QVERIFY(FindFixture::createFile(model, path, rows));
        model.closeDatabase();
    }
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    DataModel* model = window.recordModel();
    int runs = 0;
    QString listLetter;
    QString count;
    int shownRows = 0;
    DialogRunner::setRunner([&](QDialog& dialog) {
        auto* review = qobject_cast<ShowSelectDialog*>(&dialog);
        if (review == nullptr)
            return int(QDialog::Rejected);
        ++runs;
        listLetter = review->selectedListEdit->text();
        count = review->selectedNumberEdit->text();
        shownRows = review->recordView->model()->rowCount();
        // Taking the first one out resets the main list, then the second is chosen.
        review->removeSelection(3, 0);
        // Packs both counts into one number: two rows before the removal and one after it give 2 *
        // 10 + 1 = 21.
        shownRows = shownRows * 10 + review->recordView->model()->rowCount();
        // Column 0 took a record out; another column chooses the record and accepts the dialog.
        review->removeSelection(1, 2);
        return review->QDialog::result();
    });
    // With nothing selected the review is not opened, so the runner is not called.
    QMetaObject::invokeMethod(&window, "showSelected");
    QCOMPARE(runs, 0);

    model->select(3);
    model->select(1);
    // Moves the main list away from record 1, so that row 0 at the end can only come from the
    // choice made in the review.
    window.jump(2);
    QMetaObject::invokeMethod(&window, "showSelected");
    QCOMPARE(runs, 1);
    QCOMPARE(listLetter, QStringLiteral("A"));
    QCOMPARE(count, QStringLiteral("2"));
    QCOMPARE(shownRows, 21);
    QCOMPARE(window.recordList()->currentIndex().row(), 0);
    QCOMPARE(model->selectedNumber(), 1);
    // The selectionInShowselect-first order is off again.
    QCOMPARE(model->data(model->index(0, 0), DataModel::SelectionLinkRole).toInt(), 0);
    QVERIFY(told.isEmpty());
    QVERIFY(window.close());
}

VORN_TEST_MAIN(tst_ShowSelect)
#include "tst_showselect.moc"
