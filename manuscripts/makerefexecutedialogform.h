/*
 * Builds the widgets and layouts of the reference-list dialog in code, in the pattern Qt's form
 * compiler uses. The dialog class inherits this form, so its constructor calls setupUi first and
 * then fills the fields, hides what it does not need and connects the buttons. setupUi creates
 * everything and ends with retranslateUi, which puts in the visible texts. No signal is connected
 * here.
 */
#ifndef MAKEREFEXECUTEDIALOGFORM_H
#define MAKEREFEXECUTEDIALOGFORM_H

#include "plaintext.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

// The form of the reference-list run's dialog.
class Ui_MakeRefExecuteDialog
{
public:
    // These pointers are unset until setupUi has run. The widgets belong to their Qt parents, so
    // nothing here deletes them.
    QVBoxLayout* verticalLayout;
    QLabel* label_4;
    QLineEdit* formatEdit;
    QLabel* label_6;
    QLineEdit* directoryEdit;
    QGroupBox* groupBox;
    QGridLayout* gridLayout;
    QLabel* label;
    QLineEdit* sourceEdit;
    QLabel* label_2;
    QLineEdit* resultEdit;
    QCheckBox* theBibliographyBox;
    QHBoxLayout* progressLayout;
    QProgressBar* progressBar;
    QLabel* taskLabel;
    QHBoxLayout* buttonLayout;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    // Must run before any member is used. The order in which the fields are created is also the
    // default tab order, so moving a block changes keyboard navigation.
    void setupUi(QDialog* dialog)
    {
        // A name the caller has already given is kept.
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("MakeRefExecuteDialog"));
        dialog->resize(370, 247);
        verticalLayout = new QVBoxLayout(dialog);
        // Holds the dialog at its layout's size hint: the user cannot resize it, and it shrinks or
        // grows by itself when the check box or the progress row is hidden or shown.
        verticalLayout->setSizeConstraint(QLayout::SetFixedSize);
        label_4 = plainLabel(dialog);
        label_4->setObjectName(QStringLiteral("label_4"));
        verticalLayout->addWidget(label_4);
        formatEdit = readOnlyEdit(dialog, "formatEdit");
        verticalLayout->addWidget(formatEdit);
        // Lets the "&" shortcut in the label's text move the focus to this field.
        label_4->setBuddy(formatEdit);
        label_6 = plainLabel(dialog);
        label_6->setObjectName(QStringLiteral("label_6"));
        verticalLayout->addWidget(label_6);
        directoryEdit = readOnlyEdit(dialog, "directoryEdit");
        // Keeps room for a long path; as the layout fixes the size, this also sets the least width
        // of the dialog.
        directoryEdit->setMinimumWidth(340);
        verticalLayout->addWidget(directoryEdit);

        groupBox = new QGroupBox(dialog);
        groupBox->setObjectName(QStringLiteral("groupBox"));
        gridLayout = new QGridLayout(groupBox);
        label = plainLabel(groupBox);
        label->setObjectName(QStringLiteral("label"));
        sourceEdit = readOnlyEdit(groupBox, "sourceEdit");
        label->setBuddy(sourceEdit);
        label_2 = plainLabel(groupBox);
        label_2->setObjectName(QStringLiteral("label_2"));
        resultEdit = readOnlyEdit(groupBox, "resultEdit");
        label_2->setBuddy(resultEdit);
        gridLayout->addWidget(label, 0, 0);
        gridLayout->addWidget(sourceEdit, 0, 1);
        gridLayout->addWidget(label_2, 1, 0);
        gridLayout->addWidget(resultEdit, 1, 1);
        verticalLayout->addWidget(groupBox);

        theBibliographyBox = new QCheckBox(dialog);
        theBibliographyBox->setObjectName(QStringLiteral("theBibliographyBox"));
        verticalLayout->addWidget(theBibliographyBox);

        // Created without a parent; addLayout below hands it to the outer layout, while its
        // widgets are children of the dialog.
        progressLayout = new QHBoxLayout();
        progressBar = new QProgressBar(dialog);
        progressBar->setObjectName(QStringLiteral("progressBar"));
        progressBar->setMaximumHeight(10);
        progressBar->setValue(0);
        progressBar->setTextVisible(false);
        taskLabel = plainLabel(dialog);
        taskLabel->setObjectName(QStringLiteral("taskLabel"));
        progressLayout->addWidget(progressBar);
        progressLayout->addWidget(taskLabel);
        verticalLayout->addLayout(progressLayout);

        buttonLayout = new QHBoxLayout();
        // The stretching spacer pushes the buttons to the right edge.
        buttonLayout->addItem(
            new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        okButton = new QPushButton(dialog);
        okButton->setObjectName(QStringLiteral("okButton"));
        // Enter presses OK unless another button has the focus.
        okButton->setDefault(true);
        cancelButton = new QPushButton(dialog);
        cancelButton->setObjectName(QStringLiteral("cancelButton"));
        helpButton = new QPushButton(dialog);
        helpButton->setObjectName(QStringLiteral("helpButton"));
        buttonLayout->addWidget(okButton);
        buttonLayout->addWidget(cancelButton);
        buttonLayout->addWidget(helpButton);
        verticalLayout->addLayout(buttonLayout);

        // Comes last because it writes to widgets created above.
        retranslateUi(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(text("Settings for reference citations and reference list"));
        label_4->setText(text("&Format used for making references"));
        label_6->setText(text("Directory of original manuuscript file"));
        groupBox->setTitle(text("Setting of files"));
        label->setText(text("&Original manuscipt file"));
        label_2->setText(text("&Result is written to:"));
        theBibliographyBox->setText(
            text("For TeX source output, use \"&thebibilography\" environment"));
        // Not passed through translation; a later call would also reset whatever task text is
        // showing.
        taskLabel->setText(QStringLiteral("[0/3]"));
        okButton->setText(text("OK"));
        cancelButton->setText(text("Cancel"));
        helpButton->setText(text("&Help"));
    }

private:
    // Translations are looked up by this context and the exact source text, so changing either
    // loses them; without a match the source text itself is shown.
    static QString text(const char* source)
    {
        return QCoreApplication::translate("MakeRefExecuteDialog", source);
    }
    // The text can still be selected and copied, but only code can change it.
    static QLineEdit* readOnlyEdit(QWidget* parent, const char* name)
    {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        return edit;
    }
};

namespace Ui
{
// The namespace lets the form and the dialog that inherits it share one class name.
class MakeRefExecuteDialog : public Ui_MakeRefExecuteDialog
{
};
} // namespace Ui

#endif
