#ifndef COMBINEFINDDIALOG_H
#define COMBINEFINDDIALOG_H

#include "combinationdialog.h"

#include <QDialog>
#include <QString>

class DataModel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

// The form of the combination of two find results.
class Ui_CombineFindDialog
{
public:
    QLabel* titleLabel;
    QTableWidget* tableWidget;
    QGroupBox* groupBox;
    QLabel* label;
    QToolButton* search1Button;
    QLineEdit* search1Edit;
    QLabel* label_3;
    QPushButton* andButton;
    QPushButton* orButton;
    QPushButton* notButton;
    QLabel* label_2;
    QToolButton* search2Button;
    QLineEdit* search2Edit;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class CombineFindDialog : public Ui_CombineFindDialog
{
};
} // namespace Ui

// Combines two stored find results with AND, OR or NOT into a new stored result, working on
// the records' find marks alone. Opening it with 16 results stored drops the oldest.
class CombineFindDialog : public CombinationDialog, public Ui::CombineFindDialog
{
    Q_OBJECT

public:
    CombineFindDialog(DataModel* model, QWidget* parent = nullptr);
    // The hit count of the stored combination, 0 when nothing was stored.
    int result() const { return hits; }
    void showFound();

public slots:
    void setSearch1();
    void setSearch2();
    void combine();
    void help();

private:
    DataModel* model = nullptr;
    QWidget* parentWidget = nullptr;
    int hits = 0;
};

#endif
