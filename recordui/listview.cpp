/*
 * Turns header clicks into sorts and mouse drags into transfer text. A click asks the receivers of
 * sortRequested for leave, has the DataModel sort, then resets it and emits listSorted. A left
 * press stores its position, and a move far enough from it packs the current record into a drag.
 * With a model that is not a DataModel, sorting and dragging do nothing.
 */
#include "listview.h"

#include "characters.h"
#include "datamodel.h"
#include "transfertext.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>

ListView::ListView(QWidget* parent)
    : TableView(parent)
{
    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(1, Qt::DescendingOrder);
    connect(header, &QHeaderView::sectionClicked, this, &ListView::startSort);
}

void ListView::startSort(int column)
{
    auto* records = qobject_cast<DataModel*>(model());
    if (records == nullptr)
        return;
    const QHeaderView* header = horizontalHeader();
    bool descending = false;
    if (header->isSortIndicatorShown()) {
        if (column == 0 && !records->usingIDForDisplay())
            return;
        // The indicator has already flipped when this is read: the first click on column 1 of a
        // new view turns its descending order to ascending, so descending is false.
        descending = header->sortIndicatorSection() == column
            && header->sortIndicatorOrder() == Qt::DescendingOrder;
    }
    bool allowed = true;
    // The receiver writes through a pointer to a local variable, so it must be connected directly
    // and answer before emit returns.
    emit sortRequested(&allowed);
    if (!allowed) {
        // The header flipped its indicator before this slot ran; the order stays.
        horizontalHeader()->setSortIndicator(sortedColumn, sortedOrder);
        return;
    }
    sortedColumn = header->sortIndicatorSection();
    sortedOrder = header->sortIndicatorOrder();
    if (records->startSort(column, descending)) {
        records->invalidate();
        emit listSorted();
    }
}

void ListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        pressPosition = event->position().toPoint();
    TableView::mousePressEvent(event);
}

void ListView::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - pressPosition).manhattanLength()
            >= QApplication::startDragDistance()) {
        // Returning here keeps the base class from also acting on the move that starts the drag.
        startDrag();
        return;
    }
    TableView::mouseMoveEvent(event);
}

void ListView::contextMenuEvent(QContextMenuEvent* event)
{
    emit contextMenu(event);
}

QString ListView::dragText()
{
    auto* records = qobject_cast<DataModel*>(model());
    const QModelIndex current = currentIndex();
    if (records == nullptr || !current.isValid())
        return QString();
    // Records count from 1, model rows from 0: with 5 records, row index 4 is record 5, and index
    // 5 gives 6 and is turned away below.
    const int row = current.row() + 1;
    // The new-record row holds nothing stored to send; nor is a record passed on that another
    // window's pending change may have left part old, part new.
    if (row > records->recordNumber() || !records->pendingChangeRefusal().isEmpty())
        return QString();
    tagDataItems record;
    records->clearItems(&record, PlainAccess);
    if (records->getRecord(row, &record) != 0)
        return QString();
    const int p = records->physicalNumber(row);
    return TransferText::firstLine(p, strippedNode(records->databaseFileName()), { p })
        + TransferText::recordBlock(record);
}

void ListView::startDrag()
{
    const QString text = dragText();
    if (text.isEmpty())
        return;
    auto* data = new QMimeData;
    data->setText(text);
    if (auto* records = qobject_cast<DataModel*>(model()))
        TransferText::attachSetIdentity(data, records->setIdentity());
    // The drag takes ownership of the mime data, and exec returns only when the drag has ended.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
}

QString ListView::reformString(QString& text)
{
    return TransferText::convertEscapes(text);
}
