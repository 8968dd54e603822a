/*
 * Tests dragging in CustomListWidget: reordering within a list, copying from another list and
 * drops from outside. DragList overrides execDrag, so a press and a long enough move on the
 * viewport run the test's whileDragging callback at the point where the platform's drag loop would
 * run. That callback builds text data from the last recorded drag and sends enter and drop events
 * to the target list. The tests then compare the drag record, the reported drop action and the
 * order of the items.
 */
#include "customlistwidget.h"

#include <QDrag>
#include <QMimeData>
#include <QtTest>
#include <functional>
#include "testsupport.h"

// A list whose drags run the test's drop instead of a platform drag loop.
class DragList : public CustomListWidget
{
public:
    explicit DragList(const QStringList& items)
        : CustomListWidget(nullptr)
    {
        addItems(items);
        // Tall enough that a point 30 pixels below a few rows still lies in the viewport.
        resize(200, 300);
    }
    // The text of each drag started, in order; it stays empty when a move starts none.
    QStringList dragged;
    std::function<void()> whileDragging;

protected:
    // Runs inside the mouse move that starts the drag, so a drop made by the callback happens
    // while the list still regards its drag as running. The text is recorded first because the
    // callbacks read it back with last().
    Qt::DropAction execDrag(QDrag* drag) override
    {
        dragged << drag->mimeData()->text();
        // An extra entry makes the later comparison of dragged fail if the drag names another
        // source.
        if (drag->source() != this)
            dragged << "unexpected drag";
        if (whileDragging)
            whileDragging();
        return Qt::IgnoreAction;
    }
};

static QStringList texts(const QListWidget& list)
{
    QStringList out;
    for (int row = 0; row < list.count(); ++row)
        out << list.item(row)->text();
    return out;
}

// A point on a row of the list's viewport, or below the last row for -1.
static QPoint rowPoint(const QListWidget& list, int row)
{
    if (row >= 0)
        return list.visualItemRect(list.item(row)).center();
    // An empty list has no last row to measure from, so 0 is used and the point becomes (10, 30).
    const int bottom = list.count() ? list.visualItemRect(list.item(list.count() - 1)).bottom() : 0;
    return QPoint(10, bottom + 30);
}

// Sends one left-button event to the viewport, which is where an item view gets its mouse input. A
// move has no button that caused it but Left counts as held; a release is caused by Left with
// nothing held any more.
static void mouse(QListWidget& list, QEvent::Type type, const QPoint& pos)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held
        = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(pos), list.viewport()->mapToGlobal(QPointF(pos)), button, held,
        Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &event);
}

// Drags data onto a list and drops it there, as the application delivers a drop: only to
// the widget that accepted the drag's entry. Returns the drop action the list set, or
// IgnoreAction when the entry or the drop was not accepted.
static Qt::DropAction drop(QListWidget& list, const QPoint& pos, const QMimeData& data)
{
    const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
    QDragEnterEvent enter(pos, actions, &data, Qt::LeftButton, Qt::NoModifier);
    // Acceptance is cleared before sending, here and for the drop, so that an accepted event shows
    // that the list accepted it.
    enter.setAccepted(false);
    QApplication::sendEvent(list.viewport(), &enter);
    if (!enter.isAccepted())
        return Qt::IgnoreAction;
    QDropEvent event(QPointF(pos), actions, &data, Qt::LeftButton, Qt::NoModifier);
    event.setAccepted(false);
    QApplication::sendEvent(list.viewport(), &event);
    return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
}

// The caller owns the returned data and must keep it alive until the drop has been delivered.
static QMimeData* textData(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

class TestCustomListWidget : public QObject
{
    Q_OBJECT
private slots:
    void construction();
    void exist_data();
    void exist();
    void reorder_data();
    void reorder();
    void dragDistance();
    void pressOnEmptySpace();
    void fromAnotherList_data();
    void fromAnotherList();
    void fromAnotherApplication();
    void dropWithoutText();
    void dragEnterAndMoveAcceptAnything();
};

// startCustomListWidget(false) turns drops on, while true leaves the setting as it is: drops stay
// off the first time, and stay on after setAcceptDrops(true).
void TestCustomListWidget::construction()
{
    CustomListWidget list(nullptr);
    QCOMPARE(list.selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(!list.acceptDrops());
    list.startCustomListWidget(true);
    QVERIFY(!list.acceptDrops());
    list.startCustomListWidget(false);
    QVERIFY(list.acceptDrops());
    list.setAcceptDrops(true);
    list.startCustomListWidget(true);
    QVERIFY(list.acceptDrops());
}

// An item is found only by its whole text, with the same case and blanks.
void TestCustomListWidget::exist_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::newRow("exact") << "Beta" << true;
    QTest::newRow("other case") << "beta" << false;
    QTest::newRow("leading blank") << " Beta" << false;
    QTest::newRow("trailing blank") << "Beta " << false;
    QTest::newRow("part") << "Bet" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("item with blank") << "Gamma ray" << true;
}

void TestCustomListWidget::exist()
{
    QFETCH(QString, text);
    QFETCH(bool, found);
    DragList list({ "Alpha", "Beta", "Gamma ray" });
    QCOMPARE(list.exist(text), found);
}

// The moved item ends up at the row number that the target had before the move. A from row 0 onto
// C in row 2 gives B, C, A, D, so it lands behind C; D from row 3 onto B in row 1 lands in front
// of B. Below the last item it goes to the end.
void TestCustomListWidget::reorder_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("onto"); // -1: below the last item
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("A onto C lands after C") << 0 << 2 << QStringList { "B", "C", "A", "D" };
    QTest::newRow("D onto B lands before B") << 3 << 1 << QStringList { "A", "D", "B", "C" };
    QTest::newRow("C onto A") << 2 << 0 << QStringList { "C", "A", "B", "D" };
    QTest::newRow("onto its own row") << 1 << 1 << QStringList { "A", "B", "C", "D" };
    QTest::newRow("A below the last") << 0 << -1 << QStringList { "B", "C", "D", "A" };
    QTest::newRow("D below the last") << 3 << -1 << QStringList { "A", "B", "C", "D" };
}

void TestCustomListWidget::reorder()
{
    QFETCH(int, from);
    QFETCH(int, onto);
    QFETCH(QStringList, expected);
    DragList list({ "A", "B", "C", "D" });
    list.startCustomListWidget(false);
    // Taken before the drag, while the rows are still in their original places.
    const QPoint target = rowPoint(list, onto);
    Qt::DropAction action = Qt::IgnoreAction;
    list.whileDragging = [&] {
        std::unique_ptr<QMimeData> data(textData(list.dragged.last()));
        action = drop(list, target, *data);
    };
    const QPoint start = rowPoint(list, from);
    mouse(list, QEvent::MouseButtonPress, start);
    // A move of exactly the start distance is enough; dragDistance shows that one pixel less is
    // not.
    mouse(list, QEvent::MouseMove, start + QPoint(QApplication::startDragDistance(), 0));
    mouse(list, QEvent::MouseButtonRelease, start + QPoint(QApplication::startDragDistance(), 0));

    // from also gives the letter: row 3 is 'A' + 3, which is "D".
    QCOMPARE(list.dragged, QStringList { QString(QChar('A' + from)) });
    // The action starts as IgnoreAction, so a drop that was never made or not accepted fails here.
    QCOMPARE(action, Qt::CopyAction);
    QCOMPARE(texts(list), expected);
    // The moved item has to stay current in its new row.
    QCOMPARE(list.currentItem()->text(), QString(QChar('A' + from)));
}

void TestCustomListWidget::dragDistance()
{
    DragList list({ "A", "B", "C" });
    const QPoint start = rowPoint(list, 1);
    const int distance = QApplication::startDragDistance();
    mouse(list, QEvent::MouseButtonPress, start);
    mouse(list, QEvent::MouseMove, start + QPoint(distance - 1, 0));
    QCOMPARE(list.dragged, QStringList());
    // The distance is the sum of both directions, measured from the press. With a distance of 10
    // this point is 5 across and 5 down, which is enough, although the straight line is only about
    // 7.
    mouse(list, QEvent::MouseMove, start + QPoint(distance / 2, distance - distance / 2));
    QCOMPARE(list.dragged, QStringList { "B" });
    mouse(list, QEvent::MouseButtonRelease, start);

    // Without the left button held, moving starts nothing.
    list.dragged.clear();
    mouse(list, QEvent::MouseButtonPress, start);
    mouse(list, QEvent::MouseButtonRelease, start);
    // Built by hand because the mouse helper reports Left as held for every move.
    QMouseEvent hover(QEvent::MouseMove, QPointF(start + QPoint(40, 0)),
        list.viewport()->mapToGlobal(QPointF(start + QPoint(40, 0))), Qt::NoButton, Qt::NoButton,
        Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &hover);
    QCOMPARE(list.dragged, QStringList());
}

// A press below the items drags the current item, if any; the drop then finds no item at
// the press position and leaves the order alone.
void TestCustomListWidget::pressOnEmptySpace()
{
    DragList list({ "A", "B", "C" });
    list.startCustomListWidget(false);
    const QPoint empty = rowPoint(list, -1);
    const QPoint moved = empty + QPoint(QApplication::startDragDistance(), 0);

    // With no current item there is nothing to drag, so the first round must record no drag.
    list.setCurrentItem(nullptr);
    mouse(list, QEvent::MouseButtonPress, empty);
    mouse(list, QEvent::MouseMove, moved);
    mouse(list, QEvent::MouseButtonRelease, moved);
    QCOMPARE(list.dragged, QStringList());

    list.setCurrentRow(2);
    list.whileDragging = [&] {
        std::unique_ptr<QMimeData> data(textData(list.dragged.last()));
        drop(list, rowPoint(list, 0), *data);
    };
    mouse(list, QEvent::MouseButtonPress, empty);
    QVERIFY(list.currentItem());
    // Read after the press, since the press itself may change which item is current.
    const QString current = list.currentItem()->text();
    mouse(list, QEvent::MouseMove, moved);
    mouse(list, QEvent::MouseButtonRelease, moved);
    QCOMPARE(list.dragged, QStringList { current });
    QCOMPARE(texts(list), QStringList({ "A", "B", "C" }));
}

// An item from another list goes in front of the row it is dropped on. Below the last row it goes
// in front of the last item, unlike a move within the list, which goes to the end. An empty list
// simply takes it as its first item.
void TestCustomListWidget::fromAnotherList_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("onto"); // -1: below the last item
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("onto a row") << QStringList { "A", "B", "C" } << 1
                                << QStringList { "A", "Y", "B", "C" };
    QTest::newRow("onto the first")
        << QStringList { "A", "B", "C" } << 0 << QStringList { "Y", "A", "B", "C" };
    QTest::newRow("below the last: in front of it")
        << QStringList { "A", "B", "C" } << -1 << QStringList { "A", "B", "Y", "C" };
    QTest::newRow("empty list") << QStringList() << -1 << QStringList { "Y" };
    QTest::newRow("no duplicate check") << QStringList { "Y" } << 0 << QStringList { "Y", "Y" };
}

void TestCustomListWidget::fromAnotherList()
{
    QFETCH(QStringList, items);
    QFETCH(int, onto);
    QFETCH(QStringList, expected);
    DragList source({ "X", "Y" });
    source.startCustomListWidget(true);
    DragList target(items);
    target.startCustomListWidget(false);
    const QPoint point = rowPoint(target, onto);
    source.whileDragging = [&] {
        std::unique_ptr<QMimeData> data(textData(source.dragged.last()));
        // Checked inside the callback because the drop happens during the source's mouse move.
        QCOMPARE(drop(target, point, *data), Qt::CopyAction);
    };
    const QPoint start = rowPoint(source, 1);
    mouse(source, QEvent::MouseButtonPress, start);
    mouse(source, QEvent::MouseMove, start + QPoint(0, QApplication::startDragDistance()));
    mouse(source, QEvent::MouseButtonRelease, start);
    QCOMPARE(source.dragged, QStringList { "Y" });
    QCOMPARE(texts(target), expected);
    // The source keeps its item: dragging between lists copies.
    QCOMPARE(texts(source), QStringList({ "X", "Y" }));
}

void TestCustomListWidget::fromAnotherApplication()
{
    DragList list({ "A", "B" });
    list.startCustomListWidget(false);
    // A press remembered from earlier must not turn an outside drop into a move.
    mouse(list, QEvent::MouseButtonPress, rowPoint(list, 0));
    mouse(list, QEvent::MouseButtonRelease, rowPoint(list, 0));
    // No drag is running now, so the text is inserted in front of the row hit, and A, the item
    // pressed earlier, stays in place.
    std::unique_ptr<QMimeData> data(textData("Outside"));
    QCOMPARE(drop(list, rowPoint(list, 1), *data), Qt::CopyAction);
    QCOMPARE(texts(list), QStringList({ "A", "Outside", "B" }));
}

void TestCustomListWidget::dropWithoutText()
{
    DragList list({ "A", "B" });
    list.startCustomListWidget(false);
    QMimeData data;
    // The payload equals an item's text but has a foreign type. The list must not read it as text:
    // the drop is accepted, yet nothing is added or moved.
    data.setData("application/x-vorn-other", "B");
    QCOMPARE(drop(list, rowPoint(list, 0), data), Qt::CopyAction);
    QCOMPARE(texts(list), QStringList({ "A", "B" }));
}

// Enter and move events are accepted whatever the data holds, and they propose MoveAction. The
// drop itself reports CopyAction, as the other tests check.
void TestCustomListWidget::dragEnterAndMoveAcceptAnything()
{
    DragList list({ "A" });
    list.startCustomListWidget(false);
    QMimeData data;
    data.setData("application/x-vorn-other", "x");
    const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
    QDragEnterEvent enter(QPoint(5, 5), actions, &data, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    QApplication::sendEvent(list.viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QCOMPARE(enter.dropAction(), Qt::MoveAction);
    QDragMoveEvent move(QPoint(6, 6), actions, &data, Qt::LeftButton, Qt::NoModifier);
    move.setAccepted(false);
    QApplication::sendEvent(list.viewport(), &move);
    QVERIFY(move.isAccepted());
    QCOMPARE(move.dropAction(), Qt::MoveAction);
}

VORN_TEST_MAIN(TestCustomListWidget)
#include "tst_customlistwidget.moc"
