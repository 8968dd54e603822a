#ifndef SELECTRECORDDIALOG_H
#define SELECTRECORDDIALOG_H

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVector>

class DataModel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Reading a typed list of record numbers: "3, 5-7 10", "-3" (1 to 3), "98-" (98 to the last).
namespace RecordNumbers
{
// The tokens of an entry: commas and runs of white space both separate.
QStringList tokens(const QString& text);
// The first and last number a token names, low <= high; false for a token that holds no
// number at all ("-", "--"). A piece that is not a number reads as 0; "n-" ends at lastNumber.
bool bounds(const QString& token, int lastNumber, qint64* low, qint64* high);
} // namespace RecordNumbers

// The form of the selection by record numbers.
class Ui_SelectRecordDialog
{
public:
    QLabel* label;
    QLineEdit* selectNumberEdit;
    QGroupBox* groupBox;
    QRadioButton* useNumberButton;
    QRadioButton* useIdButton;
    QGroupBox* groupBox_2;
    QRadioButton* selectButton;
    QRadioButton* deselectButton;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class SelectRecordDialog : public Ui_SelectRecordDialog
{
};
} // namespace Ui

// Selects or deselects the records named by typed numbers and ranges, as list positions or
// as record IDs. Only live rows of the list are passed on; the rest are counted and reported.
class SelectRecordDialog : public QDialog, public Ui::SelectRecordDialog
{
    Q_OBJECT

public:
    SelectRecordDialog(DataModel* model, QWidget* parent = nullptr);

    // How many typed numbers the last select() left out because they name no live row.
    qint64 leftOut() const { return skipped; }

public slots:
    int analyze(QString& text);
    void select();
    void setSelect();
    void help();

private:
    DataModel* model = nullptr;
    QStringList tokenList;
    qint64 skipped = 0;
};

#endif
