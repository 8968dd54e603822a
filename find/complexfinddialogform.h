/*
 * Builds the widgets, layout and texts of a dialog that takes a typed search command. setupUi
 * creates the widgets, stores them in the public members, arranges them from top to bottom and
 * finishes with retranslateUi, which fills in the captions. The members hold no usable pointer
 * until setupUi has run. Qt's parent links own the widgets, so the form deletes nothing. No signal
 * is connected here; behaviour has to come from the class that uses the form.
 */
#ifndef COMPLEXFINDDIALOGFORM_H
#define COMPLEXFINDDIALOGFORM_H

#include "combobox.h"
#include "dialogbuttons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// The form of the complex find dialog.
class Ui_ComplexFindDialog
{
public:
    QLabel* label;
    QLineEdit* findTurnEdit;
    QLabel* label_2;
    QLabel* label_4;
    // Editable, so the command is the box's current text, which need not match one of its list
    // entries.
    ComboBox* commandBox;
    QLabel* label_7;
    QCommandLinkButton* itemButton;
    QLabel* label_8;
    QCommandLinkButton* logicButton;
    QComboBox* itemBox;
    QComboBox* logicBox;
    QGroupBox* optionGroupBox;
    QCheckBox* focusBox;
    QCheckBox* caseBox;
    QCheckBox* wordBox;
    QLabel* label_3;
    QCommandLinkButton* switchButton;
    QProgressBar* progressBar;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    // Call it once per dialog and before touching any member: a second QVBoxLayout would be
    // refused, because the dialog already has a layout.
    void setupUi(QDialog* dialog)
    {
        // A name that the caller has already given the dialog is kept.
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("ComplexFindDialog"));
        auto* layout = new QVBoxLayout(dialog);

        auto* turnRow = new QHBoxLayout;
        label = named<QLabel>(dialog, "label");
        // Plain text stops the label from detecting rich text, so a translation that contains
        // markup characters is shown literally.
        label->setTextFormat(Qt::PlainText);
        findTurnEdit = named<QLineEdit>(dialog, "findTurnEdit");
        findTurnEdit->setReadOnly(true);
        findTurnEdit->setMaximumWidth(60);
        label_2 = named<QLabel>(dialog, "label_2");
        label_2->setTextFormat(Qt::PlainText);
        turnRow->addWidget(label);
        turnRow->addWidget(findTurnEdit);
        turnRow->addWidget(label_2);
        turnRow->addStretch();
        layout->addLayout(turnRow);

        auto* commandRow = new QHBoxLayout;
        label_4 = named<QLabel>(dialog, "label_4");
        label_4->setTextFormat(Qt::PlainText);
        commandBox = named<ComboBox>(dialog, "commandBox");
        commandBox->setEditable(true);
        // With NoInsert, Return in the edit field does not add the typed text to the list; entries
        // have to be added by code.
        commandBox->setInsertPolicy(QComboBox::NoInsert);
        commandBox->setMinimumWidth(360);
        commandRow->addWidget(label_4);
        commandRow->addWidget(commandBox, 1);
        layout->addLayout(commandRow);

        auto* pickGrid = new QGridLayout;
        label_7 = named<QLabel>(dialog, "label_7");
        label_7->setTextFormat(Qt::PlainText);
        itemButton = named<QCommandLinkButton>(dialog, "itemButton");
        itemButton->setIcon(QIcon(QStringLiteral(":/images/upward.png")));
        label_8 = named<QLabel>(dialog, "label_8");
        label_8->setTextFormat(Qt::PlainText);
        logicButton = named<QCommandLinkButton>(dialog, "logicButton");
        logicButton->setIcon(QIcon(QStringLiteral(":/images/upward.png")));
        itemBox = named<QComboBox>(dialog, "itemBox");
        logicBox = named<QComboBox>(dialog, "logicBox");
        pickGrid->addWidget(label_7, 0, 0);
        pickGrid->addWidget(itemButton, 0, 1);
        pickGrid->addWidget(label_8, 0, 2);
        pickGrid->addWidget(logicButton, 0, 3);
        // Row 1, column 0, one row high and two columns wide: the box lies under both label_7 and
        // itemButton. logicBox does the same for columns 2 and 3.
        pickGrid->addWidget(itemBox, 1, 0, 1, 2);
        pickGrid->addWidget(logicBox, 1, 2, 1, 2);
        layout->addLayout(pickGrid);

        optionGroupBox = named<QGroupBox>(dialog, "optionGroupBox");
        auto* optionRow = new QHBoxLayout(optionGroupBox);
        // The options are children of the group box, so hiding or disabling the group takes them
        // along.
        focusBox = named<QCheckBox>(optionGroupBox, "focusBox");
        caseBox = named<QCheckBox>(optionGroupBox, "caseBox");
        wordBox = named<QCheckBox>(optionGroupBox, "wordBox");
        optionRow->addWidget(focusBox);
        optionRow->addWidget(caseBox);
        optionRow->addWidget(wordBox);
        layout->addWidget(optionGroupBox);

        auto* switchRow = new QHBoxLayout;
        label_3 = named<QLabel>(dialog, "label_3");
        label_3->setTextFormat(Qt::PlainText);
        switchButton = named<QCommandLinkButton>(dialog, "switchButton");
        switchRow->addWidget(label_3);
        switchRow->addWidget(switchButton);
        layout->addLayout(switchRow);

        progressBar = named<QProgressBar>(dialog, "progressBar");
        // A new progress bar starts below its minimum and shows no progress; 0 gives it a defined
        // start.
        progressBar->setValue(0);
        layout->addWidget(progressBar);

        okButton = named<QPushButton>(dialog, "okButton");
        cancelButton = named<QPushButton>(dialog, "cancelButton");
        helpButton = named<QPushButton>(dialog, "helpButton");
        okButton->setDefault(true);
        layout->addLayout(helpCancelOkRow(helpButton, cancelButton, okButton));

        // Comes last because it writes through the widget pointers set above.
        retranslateUi(dialog);
    }

    // Sets texts only, so it can run again after a language change without disturbing what the
    // user has entered or checked.
    void retranslateUi(QDialog* dialog)
    {
        const char* context = "ComplexFindDialog";
        // The source text is the lookup key within the context, so rewording a string here loses
        // its translation until the catalogue follows; the source text is then shown.
        auto tr
            = [context](const char* text) { return QCoreApplication::translate(context, text); };
        dialog->setWindowTitle(tr("Find records by complex command"));
        label->setText(tr("Search number"));
        // The 16 is part of the translated text and does not follow a change of
        // ComplexFindDialog::HistorySize.
        label_2->setText(tr("(Search history is saved up to 16 times)"));
        label_4->setText(tr("Search command"));
        label_7->setText(tr("Target item"));
        itemButton->setToolTip(tr("Insert the current item"));
        label_8->setText(tr("Logic"));
        logicButton->setToolTip(tr("Insert the currrent logic"));
        optionGroupBox->setTitle(tr("Options"));
        focusBox->setText(tr("Narrow down the previous search"));
        caseBox->setText(tr("&Case-sensitive search"));
        wordBox->setText(tr("&Word search"));
        label_3->setText(tr("Switch to guided find"));
        switchButton->setToolTip(tr("Swith to the dialog for guided find"));
        okButton->setText(tr("OK"));
        cancelButton->setText(tr("Cancel"));
        helpButton->setText(tr("&Help"));
    }

private:
    // W needs a constructor that takes just a parent. The parent owns the new widget, and the
    // object name makes it reachable through findChild.
    template <typename W> static W* named(QWidget* parent, const char* name)
    {
        auto* widget = new W(parent);
        widget->setObjectName(QLatin1String(name));
        return widget;
    }
};

namespace Ui
{
// The namespace lets a dialog class of the same name inherit the form without a clash.
class ComplexFindDialog : public Ui_ComplexFindDialog
{
};
} // namespace Ui

#endif
