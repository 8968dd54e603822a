#ifndef LISTVIEW_H
#define LISTVIEW_H

#include "tableview.h"

#include <QPoint>
#include <QString>

class QContextMenuEvent;
class QMouseEvent;

// The main record list: sorting by a click on a column header, dragging the current
// record out as transfer text, and the context menu as a signal (the main window pops
// up the menu).
class ListView : public TableView
{
    Q_OBJECT

public:
    explicit ListView(QWidget* parent = nullptr);

    // Writes the current record as transfer text of one record and runs a copy drag.
    virtual void startDrag();
    // The transfer text of the current record; empty when there is no record to drag (no
    // current row, the new-record row, or a record that cannot be read).
    QString dragText();
    // What a transfer-text reader makes of an item line's escapes.
    static QString reformString(QString& text);

    // Where the last left-button press was: the origin of a drag.
    QPoint pressPosition;

public slots:
    void startSort(int column);

signals:
    void contextMenu(QContextMenuEvent* event);
    // Before a header click reorders the list; a receiver that must keep the order (edits
    // the store refused) clears *allowed.
    void sortRequested(bool* allowed);
    // After a header click reordered the list and the views were reset.
    void listSorted();

protected:
    using TableView::startDrag;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The indicator of the order the list shows.
    int sortedColumn = 1;
    Qt::SortOrder sortedOrder = Qt::DescendingOrder;
};

#endif
