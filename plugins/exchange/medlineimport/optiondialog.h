/*
 * Declares the PubMed option dialog and the plain class holding its widgets. Option bits go in
 * through the constructor and come back through result() once the dialog has closed.
 */
#ifndef OPTIONDIALOG_H
#define OPTIONDIALOG_H

#include "pluginobject.h"

class QCheckBox;
class QGroupBox;
class QPushButton;

class Ui_OptionDialog
{
public:
    QGroupBox* nameOptionBox = nullptr;
    QCheckBox* fullNameBox = nullptr;
    QCheckBox* addSpaceBox = nullptr;
    QCheckBox* addPeriodBox = nullptr;
    QCheckBox* convertNameBox = nullptr;
    QGroupBox* groupBox = nullptr;
    QCheckBox* issueParenthesisBox = nullptr;
    QCheckBox* importDOIBox = nullptr;
    QCheckBox* importMeSHBox = nullptr;
    QCheckBox* importInstitutionBox = nullptr;
    QCheckBox* importPMIDBox = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* helpButton = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

// The MEDLINE reader's options: one box per option bit.
class OptionDialog : public PluginOptionDialog
{
    Q_OBJECT

public:
    OptionDialog(int optionBits, QWidget* parent);
    // Hides QDialog::result(): on an OptionDialog this gives the option bits, not Accepted or
    // Rejected, which exec() returns.
    int result() const { return bits; }
    Ui_OptionDialog ui;

public slots:
    void setOption();

private:
    QList<QPair<QCheckBox*, int>> boxes() const;
    // Changed by setOption() alone after construction.
    int bits;
};

#endif
