/*
 * Lays out the jump dialog in code and declares the dialog class on top of that form. The dialog
 * inherits the form through the Ui namespace, so its methods use the widgets as their own members.
 * The widget pointers hold no value until setupUi has run, so nothing may touch them earlier. The
 * widgets are children of the dialog or of its group box and are deleted with it.
 */
#ifndef JUMPRECORDDIALOG_H
#define JUMPRECORDDIALOG_H

#include "dialogbuttons.h"
#include "plaintext.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QVBoxLayout>

class DataModel;

// The form of the jump dialog.
class Ui_JumpRecordDialog
{
public:
    QLabel* label;
    QLineEdit* selectNumberEdit;
    QGroupBox* groupBox;
    QRadioButton* useNumberButton;
    QRadioButton* useIdButton;
    QPushButton* okButton;
    QPushButton* cancelButton;

    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("JumpRecordDialog"));
        auto* layout = new QVBoxLayout(dialog);
        auto* row = new QHBoxLayout;
        label = plainLabel(dialog);
        label->setObjectName(QStringLiteral("label"));
        selectNumberEdit = new QLineEdit(dialog);
        selectNumberEdit->setObjectName(QStringLiteral("selectNumberEdit"));
        selectNumberEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(selectNumberEdit);
        row->addWidget(label);
        row->addWidget(selectNumberEdit);
        layout->addLayout(row);
        groupBox = new QGroupBox(dialog);
        groupBox->setObjectName(QStringLiteral("groupBox"));
        auto* buttons = new QVBoxLayout(groupBox);
        // Both radio buttons have the group box as parent, which makes them exclude each other:
        // checking one clears the other.
        useNumberButton = new QRadioButton(groupBox);
        useNumberButton->setObjectName(QStringLiteral("useNumberButton"));
        useIdButton = new QRadioButton(groupBox);
        useIdButton->setObjectName(QStringLiteral("useIdButton"));
        buttons->addWidget(useNumberButton);
        buttons->addWidget(useIdButton);
        layout->addWidget(groupBox);
        auto* row2 = new QHBoxLayout;
        row2->addStretch(1);
        cancelButton = new QPushButton(dialog);
        cancelButton->setObjectName(QStringLiteral("cancelButton"));
        okButton = new QPushButton(dialog);
        okButton->setObjectName(QStringLiteral("okButton"));
        okButton->setDefault(true);
        row2->addWidget(cancelButton);
        row2->addWidget(okButton);
        layout->addLayout(row2);
        retranslateUi(dialog);
    }

    // Sets texts only, so it can run again for another language without building the form anew.
    void retranslateUi(QDialog* dialog)
    {
        // The same context as tr() in the dialog's own methods, so form and messages share one set
        // of translations.
        const char* context = "JumpRecordDialog";
        auto tr
            = [context](const char* text) { return QCoreApplication::translate(context, text); };
        dialog->setWindowTitle(tr("Jump the record to ..."));
        label->setText(tr("Record to jump"));
        groupBox->setTitle(tr("Number to jump"));
        useNumberButton->setText(tr("Use record &Number"));
        useIdButton->setText(tr("Use record &ID"));
        okButton->setText(tr("OK"));
        cancelButton->setText(tr("Cancel"));
    }
};

namespace Ui
{
class JumpRecordDialog : public Ui_JumpRecordDialog
{
};
} // namespace Ui

// Asks for a record by list number or record ID and hands back its list number.
class JumpRecordDialog : public QDialog, public Ui::JumpRecordDialog
{
    Q_OBJECT

public:
    JumpRecordDialog(DataModel* model, QWidget* parent = nullptr);
    // The list number of the chosen record; 0 when none was chosen.
    int result() const;

public slots:
    void setJump();

private:
    // Borrowed: the dialog does not delete it, and setJump reads the record counts from it.
    DataModel* model;
    QWidget* messageParent;
    // Set only when setJump has found a record. The accessor hides QDialog::result(), so whether
    // the dialog was accepted has to be taken from exec().
    int chosen = 0;
};

#endif
