#ifndef SELECTVIEWSTANDIN_H
#define SELECTVIEWSTANDIN_H

#include "tableview.h"

class QItemSelection;
class QKeyEvent;

// The list of the selected-records review: a record table that announces every change of
// its selection and asks, on Delete or Space, for the current record to be deselected.
// Moving rows by drag and drop is announced through exchangeSelected.
class SelectView : public TableView
{
    Q_OBJECT

public:
    explicit SelectView(QWidget* parent = nullptr);

signals:
    void selectedRowChanged();
    void deselect();
    void exchangeSelected(int from, int to);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void selectionChanged(
        const QItemSelection& selected, const QItemSelection& deselected) override;
};

#endif
