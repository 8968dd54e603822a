#ifndef SHOWFOUNDDIALOG_H
#define SHOWFOUNDDIALOG_H

#include <QDialog>
#include <QString>

class DataModel;
class QLabel;
class QPushButton;
class QTableWidget;

// The form of the find history.
class Ui_ShowFoundDialog
{
public:
    QLabel* titleLabel;
    QTableWidget* tableWidget;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class ShowFoundDialog : public Ui_ShowFoundDialog
{
};
} // namespace Ui

// Lists the stored find results, oldest first, and lets the user pick one to show again.
class ShowFoundDialog : public QDialog, public Ui::ShowFoundDialog
{
    Q_OBJECT

public:
    ShowFoundDialog(DataModel* model, QWidget* parent = nullptr);
    // The 1-based number of the chosen stored result, 0 when none was chosen.
    int result() const { return chosen; }
    int showFound();

public slots:
    void select();
    void select(int row, int column);
    void help();

private:
    DataModel* model = nullptr;
    int chosen = 0;
};

#endif
