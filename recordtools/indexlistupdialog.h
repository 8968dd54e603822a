#ifndef INDEXLISTUPDIALOG_H
#define INDEXLISTUPDIALOG_H

#include <QDialog>
#include <QVector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class Ui_IndexListupDialog
{
public:
    QLabel* label;
    QGroupBox* groupBox;
    QRadioButton* numberButton;
    QRadioButton* idButton;
    QGroupBox* groupBox_2;
    QRadioButton* recordNumbersButton;
    QRadioButton* totalNumberButton;
    QRadioButton* numberKeywordButton;
    QCheckBox* toClipboardBox;
    QLabel* codeLabel;
    QComboBox* codeBox;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class IndexListupDialog : public Ui_IndexListupDialog
{
};
} // namespace Ui

// The options of the index listing: record numbers or IDs, line format, clipboard or
// file, character code. They last until the program ends and change only on OK.
class IndexListupDialog : public QDialog, public Ui::IndexListupDialog
{
    Q_OBJECT

public:
    explicit IndexListupDialog(QWidget* parent = nullptr);
    // Numbers (1) or IDs (0), line format, clipboard (1), character code.
    static QVector<int> result();

public slots:
    void setParameters();
    void help();
};

#endif
