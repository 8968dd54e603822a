/*
 * Builds the widgets of the replace dialog in code and holds the pointers to them. ReplaceDialog
 * inherits them through Ui::ReplaceDialog and calls setupUi first in its constructor; setupUi
 * creates and lays out the widgets, then has retranslateUi fill in the texts. Contents that depend
 * on the data, such as the item names and the find number, come from the dialog afterwards.
 */
#ifndef REPLACEDIALOGFORM_H
#define REPLACEDIALOGFORM_H

#include "dialogbuttons.h"
#include "lineedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// The form of the replace dialog.
class Ui_ReplaceDialog
{
public:
    // The pointers have no initial value, so none may be read before setupUi. The widgets belong
    // to their Qt parents and the form deletes nothing.
    QLabel* label;
    QLineEdit* findTurnEdit;
    QLabel* label_2;
    QGroupBox* commandGroupBox;
    // Left empty here; the dialog adds the item headers in an order its row arithmetic relies on.
    QComboBox* itemBox;
    LineEdit* commandEdit;
    QLabel* label_5;
    LineEdit* replaceEdit;
    QCheckBox* selectOnlyBox;
    QGroupBox* optionGroupBox;
    QCheckBox* focusBox;
    QCheckBox* caseBox;
    QCheckBox* wordBox;
    QCheckBox* regularExpressionBox;
    QProgressBar* progressBar;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    // Meant to run once per dialog, before anything else touches the widgets.
    void setupUi(QDialog* dialog)
    {
        // A name the caller has already given is kept.
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("ReplaceDialog"));
        // Being built on the dialog makes this its main layout, the one layout() returns when the
        // constructor fixes the size.
        auto* layout = new QVBoxLayout(dialog);

        auto* turnRow = new QHBoxLayout;
        label = named<QLabel>(dialog, "label");
        // Translated text is shown literally, even if it looks like markup.
        label->setTextFormat(Qt::PlainText);
        findTurnEdit = named<QLineEdit>(dialog, "findTurnEdit");
        findTurnEdit->setReadOnly(true);
        findTurnEdit->setMaximumWidth(60);
        label_2 = named<QLabel>(dialog, "label_2");
        label_2->setTextFormat(Qt::PlainText);
        turnRow->addWidget(label);
        turnRow->addWidget(findTurnEdit);
        turnRow->addWidget(label_2);
        // The stretch takes the spare width and keeps the short number field next to its labels.
        turnRow->addStretch();
        layout->addLayout(turnRow);

        commandGroupBox = named<QGroupBox>(dialog, "commandGroupBox");
        auto* commandRow = new QHBoxLayout(commandGroupBox);
        itemBox = named<QComboBox>(commandGroupBox, "itemBox");
        commandEdit = named<LineEdit>(commandGroupBox, "commandEdit");
        commandEdit->setMinimumWidth(260);
        commandRow->addWidget(itemBox);
        // The factor 1 gives spare width to the text field rather than the item box.
        commandRow->addWidget(commandEdit, 1);
        layout->addWidget(commandGroupBox);

        auto* replaceRow = new QHBoxLayout;
        label_5 = named<QLabel>(dialog, "label_5");
        label_5->setTextFormat(Qt::PlainText);
        replaceEdit = named<LineEdit>(dialog, "replaceEdit");
        replaceRow->addWidget(label_5);
        replaceRow->addWidget(replaceEdit, 1);
        layout->addLayout(replaceRow);

        selectOnlyBox = named<QCheckBox>(dialog, "selectOnlyBox");
        layout->addWidget(selectOnlyBox);

        optionGroupBox = named<QGroupBox>(dialog, "optionGroupBox");
        auto* optionGrid = new QGridLayout(optionGroupBox);
        focusBox = named<QCheckBox>(optionGroupBox, "focusBox");
        caseBox = named<QCheckBox>(optionGroupBox, "caseBox");
        wordBox = named<QCheckBox>(optionGroupBox, "wordBox");
        regularExpressionBox = named<QCheckBox>(optionGroupBox, "regularExpressionBox");
        optionGrid->addWidget(focusBox, 0, 0);
        optionGrid->addWidget(caseBox, 0, 1);
        optionGrid->addWidget(wordBox, 1, 0);
        optionGrid->addWidget(regularExpressionBox, 1, 1);
        layout->addWidget(optionGroupBox);

        progressBar = named<QProgressBar>(dialog, "progressBar");
        // A new QProgressBar has no value yet; 0 makes it start as an empty bar.
        progressBar->setValue(0);
        layout->addWidget(progressBar);

        okButton = named<QPushButton>(dialog, "okButton");
        cancelButton = named<QPushButton>(dialog, "cancelButton");
        helpButton = named<QPushButton>(dialog, "helpButton");
        // Enter in a text field presses OK and so starts the find.
        okButton->setDefault(true);
        layout->addLayout(helpCancelOkRow(helpButton, cancelButton, okButton));

        // Comes last because it writes to widgets that must all exist by then.
        retranslateUi(dialog);
    }

    // Sets texts and nothing else, so it can run again after a change of language without losing
    // input.
    void retranslateUi(QDialog* dialog)
    {
        const char* context = "ReplaceDialog";
        // The form is no QObject and has no tr() of its own; this one looks texts up under the
        // context ReplaceDialog, which the translations must use too.
        auto tr
            = [context](const char* text) { return QCoreApplication::translate(context, text); };
        dialog->setWindowTitle(tr("Replace strings in records"));
        label->setText(tr("Search number"));
        label_2->setText(tr("(Search history is saved up to 16 times)"));
        commandGroupBox->setTitle(tr("String to search"));
        label_5->setText(tr("String to replace"));
        selectOnlyBox->setText(tr("Replace strings only in selected records"));
        optionGroupBox->setTitle(tr("Options"));
        // The letter after each & is the Alt shortcut; N, C, W, R and H differ, so none is
        // ambiguous.
        focusBox->setText(tr("&Narrow down the previous search"));
        caseBox->setText(tr("&Case-sensitive search"));
        wordBox->setText(tr("&Word search"));
        regularExpressionBox->setText(tr("Use &Regular expression"));
        okButton->setText(tr("OK"));
        cancelButton->setText(tr("Cancel"));
        helpButton->setText(tr("&Help"));
    }

private:
    // Creates a child that its parent deletes. The object name lets findChild reach the widget.
    template <typename W> static W* named(QWidget* parent, const char* name)
    {
        auto* widget = new W(parent);
        widget->setObjectName(QLatin1String(name));
        return widget;
    }
};

namespace Ui
{
// The namespace lets the form share its name with the dialog class that inherits it.
class ReplaceDialog : public Ui_ReplaceDialog
{
};
} // namespace Ui

#endif
