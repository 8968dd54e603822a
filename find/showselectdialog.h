#ifndef SHOWSELECTDIALOG_H
#define SHOWSELECTDIALOG_H

#include "showselectdialogform.h"

#include <QDialog>
#include <QModelIndex>
#include <QVector>

class DataModel;
class QResizeEvent;
class ShowSelectProxyModel;

// Reviews the selected records in selection order: moves a record to another place of the
// order, takes records out of the selection, sorts the selection, lets the main window
// follow the current row and closes with a record for the main window to show. Every change
// goes straight to the record store; Cancel keeps them.
class ShowSelectDialog : public QDialog, public Ui::ShowSelectDialog
{
    Q_OBJECT

public:
    explicit ShowSelectDialog(QWidget* parent = nullptr);

    void prepareShowSelect(DataModel* model, ShowSelectProxyModel* proxy);
    void removeSelection(int number, int column);
    // The logical number of the record chosen to be shown, 0 for none.
    int result() const;

    // Whether the main window follows the review's current row; kept for the whole run.
    static bool synchronizing();

signals:
    void currentChanged(int number);
    void selectionChanged(QModelIndex index);

public slots:
    void synchronize(bool on);
    void exchangeSelected(int from, int to);
    void currentChanged();
    void rowActivated(const QModelIndex& index);
    void deselect();
    void sort();
    void help();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Makes the selection the given logical numbers, in that order.
    void rebuildSelection(const QVector<short>& rows);

    DataModel* dataModel = nullptr;
    ShowSelectProxyModel* proxyModel = nullptr;
    int chosen = 0;
};

#endif
