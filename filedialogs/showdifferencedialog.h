#ifndef SHOWDIFFERENCEDIALOG_H
#define SHOWDIFFERENCEDIALOG_H

#include <QDialog>
#include <QString>
#include <QVector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class Ui_ShowDifferenceDialog
{
public:
    QLabel* label;
    QLineEdit* targetFileEdit;
    QGroupBox* groupBox;
    QLabel* label_2;
    QLineEdit* commonEdit;
    QLabel* label_3;
    QLineEdit* uniqueEdit;
    QLabel* label_4;
    QLineEdit* missingEdit;
    QCheckBox* selectUniqueBox;
    QPushButton* okButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class ShowDifferenceDialog : public Ui_ShowDifferenceDialog
{
};
} // namespace Ui

// The counts of a comparison of two data files, with the choice to select the records
// that only the open data file holds.
class ShowDifferenceDialog : public QDialog, public Ui::ShowDifferenceDialog
{
    Q_OBJECT

public:
    ShowDifferenceDialog(const QString& target, QVector<int> counts, QWidget* parent = nullptr);
    bool selectUniqueRecords() const;

public slots:
    void help();
};

#endif
