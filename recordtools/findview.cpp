#include "findview.h"

FindView::FindView(QWidget* parent)
    : TableView(parent)
{
}

void FindView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // The base handling keeps the highlight in step with the current row.
    TableView::selectionChanged(selected, deselected);
    emit selectedRowChanged();
}
