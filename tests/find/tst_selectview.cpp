/*
 * Sends made-up drag events and key clicks to a SelectView over a small three-row model and checks
 * which signals come out. Drag data from createDragData goes back into the same view through drop,
 * first as a drag entering and then as a drop, and exchangeSelected has to report the source and
 * target rows. Foreign data has to be refused even when its text looks right. init builds a fresh
 * model and view for each run of a test, and cleanup removes them.
 */
#include "selectview.h"
#include "testsupport.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>
#include <memory>

// The selected-records table: drags within itself, deselect keys and row announcements.
class tst_SelectView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dropOwnRow_data();
    void dropOwnRow();
    void foreignDropRefused();
    void noDragWithoutCurrentRow();
    void deselectKeys_data();
    void deselectKeys();
    void rowChangeKeepsHighlight();

private:
    bool drop(const QMimeData* data, QPoint position, QDropEvent::Type type = QEvent::Drop);

    QStandardItemModel* model = nullptr;
    SelectView* view = nullptr;
};

void tst_SelectView::init()
{
    model = new QStandardItemModel(3, 2);
    for (int row = 0; row < 3; ++row)
        model->setItem(row, 0, new QStandardItem(QString::number(row + 1)));
    view = new SelectView;
    view->setModel(model);
    // 300 pixels leave empty viewport under the three rows, which the drop below the rows needs.
    view->resize(300, 300);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
}

void tst_SelectView::cleanup()
{
    // The view goes while the model it shows still exists. setModel gave it no ownership, so both
    // need a delete.
    delete view;
    delete model;
}

// Sends a drop (or a drag entering) at a viewport position; true when the view took it.
bool tst_SelectView::drop(const QMimeData* data, QPoint position, QDropEvent::Type type)
{
    // A drag entering needs its own event class and counts as taken once accepted. A drop must
    // also end with the move action, so one accepted as a copy gives false.
    if (type == QEvent::DragEnter) {
        QDragEnterEvent event(position, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view->viewport(), &event);
        return event.isAccepted();
    }
    QDropEvent event(position, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, {}, type);
    QCoreApplication::sendEvent(view->viewport(), &event);
    return event.isAccepted() && event.dropAction() == Qt::MoveAction;
}

void tst_SelectView::dropOwnRow_data()
{
    QTest::addColumn<int>("dragged");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("expected");
    // A target of -1 means a point under the last row, and the signal reports that place as -1
    // too.
    QTest::newRow("below the rows") << 2 << -1 << -1;
    QTest::newRow("on its own row") << 2 << 2 << 2;
    QTest::newRow("on the first row") << 1 << 0 << 0;
}

void tst_SelectView::dropOwnRow()
{
    QFETCH(int, dragged);
    QFETCH(int, target);
    QFETCH(int, expected);
    view->setCurrentIndex(model->index(dragged, 0));
    // The caller owns the mime data, hence the unique_ptr. Its text is the zero-based row, so
    // dragging row 2 gives "2".
    std::unique_ptr<QMimeData> data(view->createDragData());
    QVERIFY(data);
    QCOMPARE(data->text(), QString::number(dragged));
    const QPoint position = target < 0 ? QPoint(5, view->viewport()->height() - 3)
                                       : view->visualRect(model->index(target, 0)).center();
    // If the rows filled the viewport, the point would hit one of them and the -1 case would prove
    // nothing.
    QVERIFY(target >= 0 || !view->indexAt(position).isValid());
    QSignalSpy spy(view, &SelectView::exchangeSelected);
    QVERIFY(drop(data.get(), position, QEvent::DragEnter));
    QVERIFY(drop(data.get(), position));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), dragged);
    QCOMPARE(spy.at(0).at(1).toInt(), expected);
}

void tst_SelectView::foreignDropRefused()
{
    view->setCurrentIndex(model->index(1, 0));
    QMimeData foreign;
    // This is the very text a drag of row 1 would carry, so the refusal cannot rest on the text
    // alone.
    foreign.setText(QStringLiteral("1"));
    QMimeData letters;
    letters.setText(QStringLiteral("abc"));
    QSignalSpy spy(view, &SelectView::exchangeSelected);
    const QPoint onRow = view->visualRect(model->index(2, 0)).center();
    QVERIFY(!drop(&foreign, onRow, QEvent::DragEnter));
    QVERIFY(!drop(&foreign, onRow));
    QVERIFY(!drop(&letters, onRow));
    QCOMPARE(spy.size(), 0);
}

void tst_SelectView::noDragWithoutCurrentRow()
{
    view->setCurrentIndex(QModelIndex());
    QVERIFY(view->createDragData() == nullptr);
    // Has to return at once: a real drag would run its own event loop and hold up the test.
    view->startDrag();
}

void tst_SelectView::deselectKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("deselects");
    QTest::newRow("Delete") << int(Qt::Key_Delete) << 1;
    QTest::newRow("Space") << int(Qt::Key_Space) << 1;
    QTest::newRow("Ctrl+F") << int(Qt::Key_F) << 0;
}

void tst_SelectView::deselectKeys()
{
    QFETCH(int, key);
    QFETCH(int, deselects);
    view->setCurrentIndex(model->index(1, 0));
    QSignalSpy deselect(view, &SelectView::deselect);
    QSignalSpy removed(view, &TableView::delrecord);
    QSignalSpy selected(view, &TableView::select);
    QSignalSpy found(view, &TableView::find);
    const auto modifiers = key == Qt::Key_F ? Qt::ControlModifier : Qt::NoModifier;
    QTest::keyClick(view, Qt::Key(key), modifiers);
    QCOMPARE(deselect.size(), deselects);
    // The list's own key commands are not used here.
    QCOMPARE(removed.size() + selected.size() + found.size(), 0);
}

void tst_SelectView::rowChangeKeepsHighlight()
{
    QSignalSpy spy(view, &SelectView::selectedRowChanged);
    view->selectRow(2);
    // One row change may be announced more than once, so only a lower bound is checked, and after
    // the Up key the count has to grow.
    QVERIFY(spy.size() >= 1);
    QVERIFY(view->selectionModel()->isRowSelected(2, QModelIndex()));
    const int before = int(spy.size());
    QTest::keyClick(view, Qt::Key_Up);
    QVERIFY(spy.size() > before);
    QVERIFY(view->selectionModel()->isRowSelected(1, QModelIndex()));
    QVERIFY(!view->selectionModel()->isRowSelected(2, QModelIndex()));
}

VORN_TEST_MAIN(tst_SelectView)
#include "tst_selectview.moc"
