/*
 * Builds the widgets of a dialog that composes a search from fields instead of typed syntax.
 * setupUi lays out, from top to bottom, a search number, a first comparison, the connector
 * buttons, a second comparison, the options, a switch button, a progress bar and the closing
 * buttons, then calls retranslateUi for the texts. GuidedFindDialog inherits the form, calls
 * setupUi first in its constructor and afterwards fills the pickers, hides the optional groups and
 * connects the signals. The widgets belong to their Qt parents, so the pointers here are never
 * deleted by the form.
 */
#ifndef GUIDEDFINDDIALOGFORM_H
#define GUIDEDFINDDIALOGFORM_H

#include "dialogbuttons.h"
#include "lineedit.h"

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

// The form of the guided find dialog.
class Ui_GuidedFindDialog
{
public:
    // These pointers are not initialised; they become valid in setupUi.
    QLabel* label;
    QLineEdit* findTurnEdit;
    QLabel* label_2;
    QGroupBox* commandGroupBox;
    // The label numbers follow no screen order: here label_8 captions command1Edit, label_4
    // item1Box and label_5 logic1Box.
    QLabel* label_8;
    LineEdit* command1Edit;
    QLabel* label_4;
    QComboBox* item1Box;
    QLabel* label_5;
    QComboBox* logic1Box;
    QLabel* label_3;
    QCommandLinkButton* moreButton;
    // Hidden by GuidedFindDialog until moreCommand shows it together with moreGroupBox.
    QGroupBox* connectGroupBox;
    QPushButton* andButton;
    QPushButton* orButton;
    QPushButton* notButton;
    QGroupBox* moreGroupBox;
    // In the second comparison label_10 captions command2Edit, label_9 item2Box and label_6
    // logic2Box.
    QLabel* label_10;
    LineEdit* command2Edit;
    QLabel* label_9;
    QComboBox* item2Box;
    QLabel* label_6;
    QComboBox* logic2Box;
    QGroupBox* optionGroupBox;
    QCheckBox* focusBox;
    QCheckBox* caseBox;
    QCheckBox* wordBox;
    QCheckBox* regularExpressionBox;
    QLabel* label_7;
    QCommandLinkButton* switchButton;
    QProgressBar* progressBar;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    // Runs once per dialog. Every widget is created with its parent at once, so nothing is left
    // without an owner.
    void setupUi(QDialog* dialog)
    {
        // Sets a default name only, leaving one chosen by the caller in place.
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("GuidedFindDialog"));
        // Passing the dialog installs this as its top-level layout, which GuidedFindDialog later
        // reaches through layout() to fix the size.
        auto* layout = new QVBoxLayout(dialog);

        auto* turnRow = new QHBoxLayout;
        label = named<QLabel>(dialog, "label");
        label->setTextFormat(Qt::PlainText);
        findTurnEdit = named<QLineEdit>(dialog, "findTurnEdit");
        // Shows a number that the dialog computes. A read-only field can still take the keyboard
        // focus, so the dialog has to move the focus on to a field for typing.
        findTurnEdit->setReadOnly(true);
        findTurnEdit->setMaximumWidth(60);
        label_2 = named<QLabel>(dialog, "label_2");
        label_2->setTextFormat(Qt::PlainText);
        turnRow->addWidget(label);
        turnRow->addWidget(findTurnEdit);
        turnRow->addWidget(label_2);
        turnRow->addStretch();
        // A row made without a parent gets its owner here, when the outer layout takes it over.
        layout->addLayout(turnRow);

        commandGroupBox = named<QGroupBox>(dialog, "commandGroupBox");
        // The grid has four columns: caption and field, twice. Widgets that span columns line up
        // with these pairs.
        auto* commandGrid = new QGridLayout(commandGroupBox);
        label_8 = named<QLabel>(commandGroupBox, "label_8");
        label_8->setTextFormat(Qt::PlainText);
        command1Edit = named<LineEdit>(commandGroupBox, "command1Edit");
        label_4 = named<QLabel>(commandGroupBox, "label_4");
        label_4->setTextFormat(Qt::PlainText);
        item1Box = named<QComboBox>(commandGroupBox, "item1Box");
        label_5 = named<QLabel>(commandGroupBox, "label_5");
        label_5->setTextFormat(Qt::PlainText);
        logic1Box = named<QComboBox>(commandGroupBox, "logic1Box");
        label_3 = named<QLabel>(commandGroupBox, "label_3");
        label_3->setTextFormat(Qt::PlainText);
        moreButton = named<QCommandLinkButton>(commandGroupBox, "moreButton");
        // A path into the compiled Qt resources; if the image is not there, the icon is just empty
        // and no error is raised.
        moreButton->setIcon(QIcon(QStringLiteral(":/images/indicator.png")));
        commandGrid->addWidget(label_8, 0, 0);
        // Row 0, column 1, one row high and three columns wide, so the text field fills the space
        // beside its caption.
        commandGrid->addWidget(command1Edit, 0, 1, 1, 3);
        commandGrid->addWidget(label_4, 1, 0);
        commandGrid->addWidget(item1Box, 1, 1);
        commandGrid->addWidget(label_5, 1, 2);
        commandGrid->addWidget(logic1Box, 1, 3);
        // Spans columns 0 to 2 and leaves column 3 for moreButton, whose purpose this label
        // explains.
        commandGrid->addWidget(label_3, 2, 0, 1, 3);
        commandGrid->addWidget(moreButton, 2, 3);
        layout->addWidget(commandGroupBox);

        connectGroupBox = named<QGroupBox>(dialog, "connectGroupBox");
        auto* connectRow = new QHBoxLayout(connectGroupBox);
        // Plain push buttons at this point; the dialog makes them checkable before it marks the
        // current connector.
        andButton = named<QPushButton>(connectGroupBox, "andButton");
        orButton = named<QPushButton>(connectGroupBox, "orButton");
        notButton = named<QPushButton>(connectGroupBox, "notButton");
        connectRow->addWidget(andButton);
        connectRow->addWidget(orButton);
        connectRow->addWidget(notButton);
        layout->addWidget(connectGroupBox);

        moreGroupBox = named<QGroupBox>(dialog, "moreGroupBox");
        // Mirrors the first comparison's grid, so both sets of fields line up once this group is
        // shown.
        auto* moreGrid = new QGridLayout(moreGroupBox);
        label_10 = named<QLabel>(moreGroupBox, "label_10");
        label_10->setTextFormat(Qt::PlainText);
        // Stays empty while the group is hidden and unused, and an empty second value makes the
        // command a single comparison.
        command2Edit = named<LineEdit>(moreGroupBox, "command2Edit");
        label_9 = named<QLabel>(moreGroupBox, "label_9");
        label_9->setTextFormat(Qt::PlainText);
        item2Box = named<QComboBox>(moreGroupBox, "item2Box");
        label_6 = named<QLabel>(moreGroupBox, "label_6");
        label_6->setTextFormat(Qt::PlainText);
        logic2Box = named<QComboBox>(moreGroupBox, "logic2Box");
        moreGrid->addWidget(label_10, 0, 0);
        moreGrid->addWidget(command2Edit, 0, 1, 1, 3);
        moreGrid->addWidget(label_9, 1, 0);
        moreGrid->addWidget(item2Box, 1, 1);
        moreGrid->addWidget(label_6, 1, 2);
        moreGrid->addWidget(logic2Box, 1, 3);
        layout->addWidget(moreGroupBox);

        optionGroupBox = named<QGroupBox>(dialog, "optionGroupBox");
        // Two by two: narrowing and case in the first row, word search and regular expression in
        // the second. The last two exclude each other through the dialog's slots.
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

        auto* switchRow = new QHBoxLayout;
        label_7 = named<QLabel>(dialog, "label_7");
        label_7->setTextFormat(Qt::PlainText);
        switchButton = named<QCommandLinkButton>(dialog, "switchButton");
        switchRow->addWidget(label_7);
        switchRow->addWidget(switchButton);
        layout->addLayout(switchRow);

        progressBar = named<QProgressBar>(dialog, "progressBar");
        // Gives the bar a defined start; the dialog hides it until a search begins.
        progressBar->setValue(0);
        layout->addWidget(progressBar);

        okButton = named<QPushButton>(dialog, "okButton");
        cancelButton = named<QPushButton>(dialog, "cancelButton");
        helpButton = named<QPushButton>(dialog, "helpButton");
        // Return in a text field presses OK, and so starts the search.
        okButton->setDefault(true);
        layout->addLayout(helpCancelOkRow(helpButton, cancelButton, okButton));

        retranslateUi(dialog);
    }

    // Touches texts and tooltips only, never the picker entries, which the dialog adds itself; a
    // language change therefore needs those refilled separately.
    void retranslateUi(QDialog* dialog)
    {
        // Must match the context in the translation catalogue, or the lookup fails and the source
        // texts appear.
        const char* context = "GuidedFindDialog";
        auto tr
            = [context](const char* text) { return QCoreApplication::translate(context, text); };
        dialog->setWindowTitle(tr("Find records by search command"));
        label->setText(tr("Search number"));
        label_2->setText(tr("(Search history is saved up to 16 times)"));
        commandGroupBox->setTitle(tr("Search command"));
        label_8->setText(tr("Look for"));
        label_4->setText(tr("Target item"));
        label_5->setText(tr("Logic"));
        label_3->setText(tr("Additional search command to connect"));
        // The button shows just its icon, since label_3 beside it carries the wording.
        moreButton->setText(QString());
        connectGroupBox->setTitle(tr("Connect search commands with ....."));
        andButton->setText(tr("AND"));
        orButton->setText(tr("OR"));
        notButton->setText(tr("NOT"));
        moreGroupBox->setTitle(tr("Additional search command"));
        label_10->setText(tr("Look for"));
        label_9->setText(tr("Target item"));
        label_6->setText(tr("Logic"));
        optionGroupBox->setTitle(tr("Options"));
        // The ampersand marks the Alt shortcut: N here, then C, W, R and H below. A new caption
        // needs a letter that is still free.
        focusBox->setText(tr("&Narrow down the previous search"));
        caseBox->setText(tr("&Case-sensitive search"));
        wordBox->setText(tr("&Word search"));
        regularExpressionBox->setText(tr("Use &Regular expression"));
        label_7->setText(tr("Switch to the dialog for complex command"));
        switchButton->setToolTip(tr("Switch to the dialog for find by complex command"));
        okButton->setText(tr("OK"));
        cancelButton->setText(tr("Cancel"));
        helpButton->setText(tr("&Help"));
    }

private:
    // Creates any widget type that can be built from a parent alone, and names it so that
    // findChild can locate it.
    template <typename W> static W* named(QWidget* parent, const char* name)
    {
        auto* widget = new W(parent);
        widget->setObjectName(QLatin1String(name));
        return widget;
    }
};

namespace Ui
{
// Adds nothing to the form; it exists so that the dialog can inherit Ui::GuidedFindDialog while
// bearing the same name outside the namespace.
class GuidedFindDialog : public Ui_GuidedFindDialog
{
};
} // namespace Ui

#endif
