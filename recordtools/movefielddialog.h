#ifndef MOVEFIELDDIALOG_H
#define MOVEFIELDDIALOG_H

#include <QDialog>
#include <QString>
#include <QVector>

class DataModel;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
struct tagDataItems;

class Ui_MoveFieldDialog
{
public:
    QLabel* label;
    QLineEdit* numberEdit;
    QGroupBox* groupBox;
    QLabel* label_2;
    QLabel* label_3;
    QComboBox* fieldABox;
    QLabel* label_4;
    QComboBox* fieldBBox;
    QGroupBox* groupBox_3;
    QRadioButton* moveBeforeButton;
    QRadioButton* moveAfterButton;
    QRadioButton* exchangeButton;
    QGroupBox* groupBox_2;
    QCheckBox* deleteBox;
    QCheckBox* addCommaBox;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class MoveFieldDialog : public Ui_MoveFieldDialog
{
};
} // namespace Ui

// Moves, copies or exchanges the texts of two items (field A and field B) in every selected
// record: A's text goes in front of or behind B's, or the two change places; A may be
// emptied afterwards.
class MoveFieldDialog : public QDialog, public Ui::MoveFieldDialog
{
    Q_OBJECT

public:
    enum Mode { Before, End, Exchange };

    MoveFieldDialog(DataModel* model, QWidget* parent = nullptr);

    // Applies one move to a record buffer. The separator goes in even when a side is empty.
    static void moveTexts(tagDataItems& record, int fieldA, int fieldB, Mode mode, bool deleteA,
        const QString& separator);

public slots:
    void setExchange(bool on);
    void moveField();
    void help();

private:
    DataModel* model;
    QWidget* parentWindow;
    // Taken once, in selection order; later selections do not reach the dialog.
    QVector<short> records;
};

#endif
