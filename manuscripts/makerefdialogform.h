/*
 * Builds the widgets of the reference-list method dialog and gives them their texts. setupUi
 * creates the widgets from top to bottom, places them in nested layouts and finally calls
 * retranslateUi, which sets only texts and tooltips. Two private helpers create named widgets and
 * the three equally built choice boxes. No signal is connected and no button is checked here: the
 * dialog class that inherits this form does both after setupUi.
 */
#ifndef MAKEREFDIALOGFORM_H
#define MAKEREFDIALOGFORM_H

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

// The form of the reference-list method dialog: the format's name, the format-file box,
// the three choice boxes side by side, the hidden citation options and the buttons.
class Ui_MakeRefDialog
{
public:
    // The pointers are not set until setupUi has run and must not be used before. The widgets
    // belong to their Qt parents, so nothing here deletes them.
    QLabel* label;
    QLineEdit* currentFormatEdit;
    QGroupBox* groupBox_4;
    QPushButton* importButton;
    QPushButton* copyButton;
    QPushButton* exportButton;
    QCheckBox* programDataBox;
    QGroupBox* groupBox;
    QRadioButton* sortingButton;
    QRadioButton* noSortingButton;
    QLabel* label_2;
    QToolButton* sortDetailButton;
    QGroupBox* groupBox_2;
    QRadioButton* byNumberButton;
    QRadioButton* byAuthorButton;
    QLabel* label_4;
    QToolButton* citeDetailButton;
    QGroupBox* groupBox_3;
    QRadioButton* withNumberingButton;
    QRadioButton* withoutNumberingButton;
    QLabel* label_5;
    QToolButton* listDetailButton;
    // Holds the citation options; it is built visible, and the dialog's constructor hides it until
    // the user asks for it.
    QGroupBox* optionBox;
    QRadioButton* standardCitationButton;
    QRadioButton* groupCitationButton;
    QRadioButton* repeatedCitationButton;
    QLabel* label_3;
    QLineEdit* repeatedCitationEdit;
    QPushButton* okButton;
    QPushButton* optionButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    // Call it once for each dialog. The order of creation is also the default tab order, so moving
    // a block changes how the Tab key travels through the window.
    void setupUi(QDialog* dialog)
    {
        // A name the caller has already given is kept.
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("MakeRefDialog"));
        // Only a starting size: MakeRefDialog fixes the window to its layout's size hint
        // afterwards.
        dialog->resize(411, 402);
        auto* layout = new QVBoxLayout(dialog);

        // A row is made without a parent; addLayout hands it over to the outer layout, which then
        // owns it.
        auto* nameRow = new QHBoxLayout;
        label = named<QLabel>(dialog, "label");
        // Plain text keeps a translated label from being read as rich text.
        label->setTextFormat(Qt::PlainText);
        currentFormatEdit = named<QLineEdit>(dialog, "currentFormatEdit");
        currentFormatEdit->setMinimumWidth(90);
        // The buddy receives the focus when the label's shortcut, marked by the ampersand in its
        // text, is pressed.
        label->setBuddy(currentFormatEdit);
        nameRow->addWidget(label);
        // The stretch factor gives spare width to the edit, not to the label.
        nameRow->addWidget(currentFormatEdit, 1);
        layout->addLayout(nameRow);

        groupBox_4 = named<QGroupBox>(dialog, "groupBox_4");
        auto* files = new QVBoxLayout(groupBox_4);
        auto* fileButtons = new QHBoxLayout;
        importButton = named<QPushButton>(groupBox_4, "importButton");
        importButton->setIcon(QIcon(QStringLiteral(":/images/import.png")));
        copyButton = named<QPushButton>(groupBox_4, "copyButton");
        copyButton->setIcon(QIcon(QStringLiteral(":/images/copy.png")));
        exportButton = named<QPushButton>(groupBox_4, "exportButton");
        exportButton->setIcon(QIcon(QStringLiteral(":/images/export.png")));
        for (QPushButton* button : { importButton, copyButton, exportButton }) {
            // Push buttons in a dialog are auto-default unless told otherwise. Left so, a focused
            // file button would take the Enter key from OK.
            button->setAutoDefault(false);
            fileButtons->addWidget(button);
        }
        files->addLayout(fileButtons);
        programDataBox = named<QCheckBox>(groupBox_4, "programDataBox");
        files->addWidget(programDataBox);
        layout->addWidget(groupBox_4);

        auto* choices = new QHBoxLayout;
        // choiceBox fills the member pointers passed to it by reference, so they are valid only
        // from the next line on.
        groupBox = choiceBox(dialog, "groupBox", sortingButton, "sortingButton", noSortingButton,
            "noSortingButton", label_2, "label_2", sortDetailButton, "sortDetailButton");
        // A tool button shows its icon instead of its text by default. The other two detail
        // buttons get no icon and show the dots set in retranslateUi.
        sortDetailButton->setIcon(QIcon(QStringLiteral(":/images/sort.png")));
        groupBox_2
            = choiceBox(dialog, "groupBox_2", byNumberButton, "byNumberButton", byAuthorButton,
                "byAuthorButton", label_4, "label_4", citeDetailButton, "citeDetailButton");
        groupBox_3 = choiceBox(dialog, "groupBox_3", withNumberingButton, "withNumberingButton",
            withoutNumberingButton, "withoutNumberingButton", label_5, "label_5", listDetailButton,
            "listDetailButton");
        choices->addWidget(groupBox);
        choices->addWidget(groupBox_2);
        choices->addWidget(groupBox_3);
        layout->addLayout(choices);

        optionBox = named<QGroupBox>(dialog, "optionBox");
        auto* options = new QVBoxLayout(optionBox);
        // Having optionBox as parent makes these three one exclusive group, apart from the radio
        // buttons in the choice boxes.
        standardCitationButton = named<QRadioButton>(optionBox, "standardCitationButton");
        groupCitationButton = named<QRadioButton>(optionBox, "groupCitationButton");
        repeatedCitationButton = named<QRadioButton>(optionBox, "repeatedCitationButton");
        options->addWidget(standardCitationButton);
        options->addWidget(groupCitationButton);
        options->addWidget(repeatedCitationButton);
        auto* repeatedRow = new QHBoxLayout;
        label_3 = named<QLabel>(optionBox, "label_3");
        label_3->setTextFormat(Qt::PlainText);
        repeatedCitationEdit = named<QLineEdit>(optionBox, "repeatedCitationEdit");
        label_3->setBuddy(repeatedCitationEdit);
        repeatedRow->addWidget(label_3);
        repeatedRow->addWidget(repeatedCitationEdit, 1);
        options->addLayout(repeatedRow);
        layout->addWidget(optionBox);

        auto* buttons = new QHBoxLayout;
        okButton = named<QPushButton>(dialog, "okButton");
        optionButton = named<QPushButton>(dialog, "optionButton");
        cancelButton = named<QPushButton>(dialog, "cancelButton");
        helpButton = named<QPushButton>(dialog, "helpButton");
        // Enter in one of the line edits presses this button and so stores the set.
        okButton->setDefault(true);
        buttons->addWidget(okButton);
        buttons->addWidget(optionButton);
        buttons->addWidget(cancelButton);
        buttons->addWidget(helpButton);
        layout->addLayout(buttons);

        // Must stay last, as it uses the widgets created above.
        retranslateUi(dialog);
    }

    // Changes no choice and no entered text, so it can run again after a change of language.
    void retranslateUi(QDialog* dialog)
    {
        // The context is the dialog's class name, the same one tr() uses inside MakeRefDialog, so
        // both find their texts in one place of a translation.
        auto tr
            = [](const char* text) { return QCoreApplication::translate("MakeRefDialog", text); };
        dialog->setWindowTitle(tr("Methods and formats of making references"));
        // The letters after the ampersands are shortcuts and differ from each other across this
        // form, here F for the name. A new text needs a letter not yet taken, or the shortcut
        // becomes ambiguous.
        label->setText(tr("Name of the current &format"));
        groupBox_4->setTitle(tr("Import, Copy or Export formats from/to format files"));
        importButton->setText(tr("&Import"));
        importButton->setToolTip(tr("Import format from the files"));
        copyButton->setText(tr("Copy"));
        copyButton->setToolTip(tr("Copy from text export formats"));
        exportButton->setText(tr("&Export"));
        exportButton->setToolTip(tr("Export the current format to files"));
        programDataBox->setText(
            tr("Use the directory of &program data for import, copy and export"));
        groupBox->setTitle(tr("Sorting"));
        sortingButton->setText(tr("Pe&rform sorting"));
        noSortingButton->setText(tr("&No sorting"));
        // The letter stands in brackets because this label's shortcut leads to the button beside
        // it, which shows no text of its own.
        label_2->setText(tr("Detail(&S)"));
        sortDetailButton->setText(tr("..."));
        sortDetailButton->setToolTip(tr("Detail for sorting"));
        groupBox_2->setTitle(tr("Citation"));
        byNumberButton->setText(tr("by Num&ber"));
        byAuthorButton->setText(tr("by &Author names"));
        label_4->setText(tr("Detail(&C)"));
        citeDetailButton->setText(tr("..."));
        citeDetailButton->setToolTip(tr("Detail for citation"));
        groupBox_3->setTitle(tr("Reference list"));
        withNumberingButton->setText(tr("&With numbering"));
        withoutNumberingButton->setText(tr("No n&umbering"));
        label_5->setText(tr("Detail(&L)"));
        listDetailButton->setText(tr("..."));
        listDetailButton->setToolTip(tr("Detail for reference list"));
        optionBox->setTitle(tr("Citation options"));
        standardCitationButton->setText(tr("Standard citation (cancel atypical citation options)"));
        groupCitationButton->setText(tr("Cite multiple records as one group"));
        repeatedCitationButton->setText(tr("Cite the same records repeatedly"));
        label_3->setText(tr("Format for repeated citations"));
        okButton->setText(tr("OK"));
        optionButton->setText(tr("&Options"));
        cancelButton->setText(tr("Cancel"));
        helpButton->setText(tr("&Help"));
    }

private:
    // The parent passed in owns the new widget. For radio buttons it also decides which ones
    // exclude each other.
    template <typename W> static W* named(QWidget* parent, const char* name)
    {
        auto* widget = new W(parent);
        // The object name repeats the member's name, so style sheets and findChild can address the
        // widget.
        widget->setObjectName(QLatin1String(name));
        return widget;
    }

    // One of the three choice boxes: two exclusive radio buttons above a detail row.
    static QGroupBox* choiceBox(QWidget* parent, const char* name, QRadioButton*& first,
        const char* firstName, QRadioButton*& second, const char* secondName, QLabel*& detail,
        const char* detailName, QToolButton*& button, const char* buttonName)
    {
        auto* box = named<QGroupBox>(parent, name);
        auto* column = new QVBoxLayout(box);
        // Both buttons get the box as parent, since radio buttons exclude each other only among
        // siblings. With the dialog as parent, choosing a citation style would clear the sorting
        // choice.
        first = named<QRadioButton>(box, firstName);
        second = named<QRadioButton>(box, secondName);
        column->addWidget(first);
        column->addWidget(second);
        auto* row = new QHBoxLayout;
        detail = named<QLabel>(box, detailName);
        detail->setTextFormat(Qt::PlainText);
        button = named<QToolButton>(box, buttonName);
        // The detail text's shortcut leads to the small button, whose own text has no shortcut
        // letter.
        detail->setBuddy(button);
        row->addWidget(detail);
        row->addWidget(button);
        // The stretch takes the spare width, keeping label and button together at the left.
        row->addStretch();
        column->addLayout(row);
        return box;
    }
};

namespace Ui
{
// The namespace lets the form carry the same name as the dialog class that inherits it.
class MakeRefDialog : public Ui_MakeRefDialog
{
};
} // namespace Ui

#endif
