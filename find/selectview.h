#ifndef SELECTVIEW_H
#define SELECTVIEW_H

#include "tableview.h"

#include <QPoint>
#include <QPointer>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QItemSelection;
class QKeyEvent;
class QMimeData;
class QMouseEvent;

// The table of the selected-records review. It changes nothing itself: dragging a row onto
// another asks for that selected record to be moved there, Delete and Space ask for the
// current record to be deselected, and every change of the current row is announced.
class SelectView : public TableView
{
    Q_OBJECT

public:
    explicit SelectView(QWidget* parent = nullptr);

    // Drags the current row; nothing without one.
    void startDrag();
    // The drag data of the current row (its number as decimal text), or null without a
    // current row. Only data made here is taken back by a drop; the caller owns it.
    QMimeData* createDragData();

signals:
    void selectedRowChanged();
    void deselect();
    // Move the selected record at row from to row to; to is -1 below the last row.
    void exchangeSelected(int from, int to);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void selectionChanged(
        const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    using TableView::startDrag;
    // Text dropped from elsewhere would reorder the selection by whatever number it holds.
    bool ownDrag(const QDropEvent* event) const;

    QPoint dragStartPosition;
    QPointer<QMimeData> dragData;
};

#endif
