/*
 * Reports Delete and Space as deselect() and each selection change as selectedRowChanged(). It
 * defines the same class name as selectview.cpp, so one program can link only one of them.
 */
#include "selectviewstandin.h"

#include <QKeyEvent>

SelectView::SelectView(QWidget* parent)
    : TableView(parent)
{
    setAcceptDrops(true);
}

void SelectView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Space)
        emit deselect();
    // The record list's own key commands do not apply here.
    QTableView::keyPressEvent(event);
}

void SelectView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTableView::selectionChanged(selected, deselected);
    emit selectedRowChanged();
}
