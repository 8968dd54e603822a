/*
 * Turns mouse and key input on the table into signals and leaves the data alone. A left press
 * stores its position, a move beyond the drag distance starts a drag carrying the current row
 * number as text, and a drop sends that number and the target row through exchangeSelected. Drag
 * events from elsewhere are ignored through ownDrag().
 */
#include "selectview.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

SelectView::SelectView(QWidget* parent)
    : TableView(parent)
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

QMimeData* SelectView::createDragData()
{
    // Before a model is set there is no selection model, and that counts as having no current row.
    const int row = selectionModel() != nullptr ? selectionModel()->currentIndex().row() : -1;
    if (row < 0)
        return nullptr;
    auto* data = new QMimeData;
    data->setText(QString::number(row));
    // The guarded pointer turns null once the data is deleted, so ownDrag() cannot match a drag
    // that is over.
    dragData = data;
    return data;
}

void SelectView::startDrag()
{
    QMimeData* data = createDragData();
    if (data == nullptr)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // exec() returns only when the drag has ended; the QDrag owns the data from setMimeData() on.
    drag->exec(Qt::MoveAction);
}

bool SelectView::ownDrag(const QDropEvent* event) const
{
    // The first test covers drags started by startDrag(); the second accepts data from
    // createDragData() that arrives with another source or none.
    return event->source() == this || (!dragData.isNull() && event->mimeData() == dragData.data());
}

void SelectView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        dragStartPosition = event->position().toPoint();
    TableView::mousePressEvent(event);
}

void SelectView::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - dragStartPosition).manhattanLength()
            >= QApplication::startDragDistance())
        startDrag();
    TableView::mouseMoveEvent(event);
}

void SelectView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Space)
        emit deselect();
    // The list's own key commands (select, delete, find) do not apply here.
    QAbstractItemView::keyPressEvent(event);
}

void SelectView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!ownDrag(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void SelectView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!ownDrag(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void SelectView::dropEvent(QDropEvent* event)
{
    if (!ownDrag(event)) {
        event->ignore();
        return;
    }
    const int target = indexAt(event->position().toPoint()).row();
    if (event->mimeData()->hasText()) {
        bool ok = false;
        const int from = event->mimeData()->text().toInt(&ok);
        emit exchangeSelected(ok ? from : 0, target);
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void SelectView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // The base handling keeps the highlight in step with the current row.
    TableView::selectionChanged(selected, deselected);
    emit selectedRowChanged();
}
