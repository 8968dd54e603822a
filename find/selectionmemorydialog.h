#ifndef SELECTIONMEMORYDIALOG_H
#define SELECTIONMEMORYDIALOG_H

#include <QDialog>
#include <QString>

class DataModel;
class QLabel;
class QPushButton;
class QTableWidget;
class SelectionMemory;

// The form of the selection memory dialog.
class Ui_SelectionMemoryDialog
{
public:
    QLabel* titleLabel;
    QTableWidget* tableWidget;
    QPushButton* okButton;
    QPushButton* newButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class SelectionMemoryDialog : public Ui_SelectionMemoryDialog
{
};
} // namespace Ui

// Lists the selection memories of the open data file, switches the live selection to another
// one and creates new, empty ones. Opening it stores the live selection in the current memory.
class SelectionMemoryDialog : public QDialog, public Ui::SelectionMemoryDialog
{
    Q_OBJECT

public:
    SelectionMemoryDialog(DataModel* model, QWidget* parent = nullptr);
    void showSelections();

public slots:
    void newMemory();
    void select();
    void selected(int row, int column);
    void help();

private:
    DataModel* model = nullptr;
    QWidget* parentWidget = nullptr;
    SelectionMemory* memories = nullptr;
};

#endif
