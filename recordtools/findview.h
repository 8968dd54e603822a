#ifndef FINDVIEW_H
#define FINDVIEW_H

#include "tableview.h"

class QItemSelection;

// The table of the found-records review: the record table that announces every change of
// its current row.
class FindView : public TableView
{
    Q_OBJECT

public:
    explicit FindView(QWidget* parent = nullptr);

signals:
    void selectedRowChanged();

protected:
    void selectionChanged(
        const QItemSelection& selected, const QItemSelection& deselected) override;
};

#endif
