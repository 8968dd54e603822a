#ifndef COMBINESELECTDIALOG_H
#define COMBINESELECTDIALOG_H

#include "combinationdialog.h"

#include <QDialog>
#include <QString>
#include <QVector>

class DataModel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class SelectionMemory;

// Set operations on physical record numbers; each keeps the order of its first argument.
// The elements of a that occur in b.
QVector<short> combineAnd(const QVector<short>& a, const QVector<short>& b);
// a, then the elements of b that do not occur in a, in b's order.
QVector<short> combineOr(const QVector<short>& a, const QVector<short>& b);
// The elements of a that are not in b and are records of the list (listRecords).
QVector<short> combineNot(
    const QVector<short>& a, const QVector<short>& b, const QVector<short>& listRecords);

// The form of the combination of two selection memories.
class Ui_CombineSelectDialog
{
public:
    QLabel* titleLabel;
    QTableWidget* tableWidget;
    QGroupBox* groupBox;
    QLabel* label;
    QToolButton* memory1Button;
    QLineEdit* memory1Edit;
    QLabel* label_3;
    QPushButton* andButton;
    QPushButton* orButton;
    QPushButton* notButton;
    QLabel* label_2;
    QToolButton* memory2Button;
    QLineEdit* memory2Edit;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class CombineSelectDialog : public Ui_CombineSelectDialog
{
};
} // namespace Ui

// Combines two selection memories with AND, OR or NOT into a new memory, which becomes the
// current one and the list's selection. Opening it stores the live selection in the current
// memory.
class CombineSelectDialog : public CombinationDialog, public Ui::CombineSelectDialog
{
    Q_OBJECT

public:
    CombineSelectDialog(DataModel* model, QWidget* parent = nullptr);
    void newMemory(QVector<short> records, QString& comment);
    void showSelections();

public slots:
    void setMemory1();
    void setMemory2();
    void combine();
    void help();

private:
    DataModel* model = nullptr;
    QWidget* parentWidget = nullptr;
    SelectionMemory* memories = nullptr;
};

#endif
