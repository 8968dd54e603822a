#ifndef ENTERFIELDDIALOG_H
#define ENTERFIELDDIALOG_H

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

class Ui_EnterFieldDialog
{
public:
    QLabel* label;
    QLineEdit* numberEdit;
    QLabel* label_2;
    QComboBox* fieldBox;
    QLabel* label_3;
    QLineEdit* textEdit;
    QGroupBox* groupBox_3;
    QRadioButton* enterBeforeButton;
    QRadioButton* enterAfterButton;
    QCheckBox* addCommaBox;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class EnterFieldDialog : public Ui_EnterFieldDialog
{
};
} // namespace Ui

// Enters one text into one item of every selected record: an empty item receives the text,
// a filled one gets it at its head or tail, joined by a blank or a comma and a blank.
class EnterFieldDialog : public QDialog, public Ui::EnterFieldDialog
{
    Q_OBJECT

public:
    EnterFieldDialog(DataModel* model, QWidget* parent = nullptr);

    // The new text of an item: the entered text alone when the item is empty.
    static QString joined(
        const QString& present, const QString& entered, bool head, const QString& separator);
    // The same for item text: the entered text as typed, without the item's effects.
    static QString joinedItemText(
        const QString& present, const QString& entered, bool head, const QString& separator);
    // The same for the authors: the list reads the names it held and those entered (each
    // read alone), joined at ";" where the joint asked for would make one of two, or two
    // of one.
    static QString joinedNames(const QString& present, const QString& entered, bool head,
        const QString& separator, QChar mark);

public slots:
    void enterField();
    void help();

private:
    DataModel* model;
    QWidget* parentWindow;
    // Taken once, in selection order; later selections do not reach the dialog.
    QVector<short> records;
};

#endif
