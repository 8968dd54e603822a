#include "customlistwidget.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <algorithm>

// The list whose drag is running, for drops that do not carry their source.
static QPointer<CustomListWidget> draggingList;

CustomListWidget::CustomListWidget(QWidget* parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void CustomListWidget::startCustomListWidget(bool flag)
{
    if (!flag)
        setAcceptDrops(true);
}

bool CustomListWidget::exist(QString& text)
{
    for (int row = 0; row < count(); ++row)
        if (item(row)->text() == text)
            return true;
    return false;
}

void CustomListWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        startPos = event->position().toPoint();
    QListWidget::mousePressEvent(event);
}

void CustomListWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        const int distance = (event->position().toPoint() - startPos).manhattanLength();
        if (distance >= QApplication::startDragDistance())
            startDrag();
    }
    QListWidget::mouseMoveEvent(event);
}

void CustomListWidget::startDrag()
{
    QListWidgetItem* item = currentItem();
    if (!item)
        return;
    auto* mimeData = new QMimeData;
    mimeData->setText(item->text());
    auto* drag = new QDrag(this);
    drag->setMimeData(mimeData);
    // The item stays here whatever the outcome: a move within the list is made by the drop.
    draggingList = this;
    execDrag(drag);
    draggingList = nullptr;
    drag->deleteLater();
}

Qt::DropAction CustomListWidget::execDrag(QDrag* drag)
{
    return drag->exec(Qt::MoveAction);
}

void CustomListWidget::dragEnterEvent(QDragEnterEvent* event)
{
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void CustomListWidget::dragMoveEvent(QDragMoveEvent* event)
{
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void CustomListWidget::dropEvent(QDropEvent* event)
{
    CustomListWidget* source = qobject_cast<CustomListWidget*>(event->source());
    if (!source)
        source = draggingList;

    const QPoint pos = event->position().toPoint();
    QListWidgetItem* target = itemAt(pos);
    const int targetRow = target ? row(target) : count() - 1;

    if (event->mimeData()->hasText()) {
        if (source == this) {
            const QListWidgetItem* dragged = itemAt(startPos);
            if (dragged) {
                QListWidgetItem* moved = takeItem(row(dragged));
                insertItem(std::max(0, targetRow), moved);
                setCurrentItem(moved);
            }
        } else {
            insertItem(std::max(0, targetRow), event->mimeData()->text());
        }
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
