/*
 * Lays out the export dialog in code and carries its choices between the settings, variables of
 * the process and the widgets. The constructor reads the settings, fits the choice of records to
 * the current selection and sets the widgets; the toggle slots then only enable or disable what
 * depends on a choice. setExport() is the way back, from the widgets to the variables and the
 * settings, and results() reads the variables, so it gives the user's choices only after OK. The
 * Detail buttons open the format editors on top of the dialog.
 */
#include "exportdialog.h"

#include "datamodel.h"
#include "helpbrowser.h"
#include "listformatdialog.h"
#include "namedbutton.h"
#include "settings.h"
#include "transferformatdialog.h"

#include <QCheckBox>
#include <QCommandLinkButton>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace
{
// The four choices live for the process and are reloaded at every construction.
int fileType = 0;
// Which records: 0 the current one, 1 the selected ones, 2 all. Like fileType (0 text, 1 transfer
// text, 2 data exchange) it is the index into a button array of the constructor and is stored as a
// number, so another order there would change the meaning of settings already saved.
int exportMethod = 0;
bool exportToClipboard = false;
bool exportRichText = false;

ExportDialog::EditorRunner editorRunner;

const QString group = QStringLiteral("export");

int runEditor(QDialog& dialog)
{
    // An empty std::function tests as false, so the dialog's own modal loop is the default.
    return editorRunner ? editorRunner(dialog) : dialog.exec();
}
} // namespace

void Ui_ExportDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("ExportDialog"));
    vboxLayout = new QVBoxLayout(dialog);
    // Holds the dialog at the size its contents ask for; the user cannot resize it.
    vboxLayout->setSizeConstraint(QLayout::SetFixedSize);
    // Radio buttons with the same parent exclude one another, so the parent decides the group: the
    // file type and the records are chosen independently because each has its own box.
    auto radio = [](QWidget* parent, QLayout* layout, const char* name) {
        auto* button = new QRadioButton(parent);
        button->setObjectName(QLatin1String(name));
        layout->addWidget(button);
        return button;
    };
    auto link = [](QWidget* parent, QVBoxLayout* layout, const char* name) {
        auto* row = new QHBoxLayout();
        row->addStretch();
        auto* button = new QCommandLinkButton(parent);
        button->setObjectName(QLatin1String(name));
        button->setFixedSize(80, 32);
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter on a focused
        // Detail button would then open its editor instead of pressing OK.
        button->setAutoDefault(false);
        row->addWidget(button);
        layout->addLayout(row);
        return button;
    };
    auto* top = new QHBoxLayout();
    groupBox = new QGroupBox(dialog);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    auto* kinds = new QVBoxLayout(groupBox);
    textButton = radio(groupBox, kinds, "textButton");
    textLinkButton = link(groupBox, kinds, "textLinkButton");
    formatedTextButton = radio(groupBox, kinds, "formatedTextButton");
    formatedTextLinkButton = link(groupBox, kinds, "formatedTextLinkButton");
    dataExchangeButton = radio(groupBox, kinds, "dataExchangeButton");
    top->addWidget(groupBox);

    groupBox_2 = new QGroupBox(dialog);
    groupBox_2->setObjectName(QStringLiteral("groupBox_2"));
    auto* records = new QVBoxLayout(groupBox_2);
    currentRecordButton = radio(groupBox_2, records, "currentRecordButton");
    selectedRecordButton = radio(groupBox_2, records, "selectedRecordButton");
    allRecordButton = radio(groupBox_2, records, "allRecordButton");
    records->addStretch();
    top->addWidget(groupBox_2);
    vboxLayout->addLayout(top);

    groupBox_3 = new QGroupBox(dialog);
    groupBox_3->setObjectName(QStringLiteral("groupBox_3"));
    auto* clipboard = new QVBoxLayout(groupBox_3);
    clipboardBox = new QCheckBox(groupBox_3);
    clipboardBox->setObjectName(QStringLiteral("clipboardBox"));
    clipboard->addWidget(clipboardBox);
    richTextBox = new QCheckBox(groupBox_3);
    richTextBox->setObjectName(QStringLiteral("richTextBox"));
    clipboard->addWidget(richTextBox);
    vboxLayout->addWidget(groupBox_3);

    auto* buttons = new QHBoxLayout();
    okButton = addNamedButton(dialog, buttons, "okButton");
    okButton->setDefault(true);
    buttons->addStretch();
    cancelButton = addNamedButton(dialog, buttons, "cancelButton");
    buttons->addStretch();
    helpButton = addNamedButton(dialog, buttons, "helpButton");
    vboxLayout->addLayout(buttons);
    // Comes last because it sets texts on the widgets made above.
    retranslateUi(dialog);
}

void Ui_ExportDialog::retranslateUi(QDialog* dialog)
{
    // QDialog::tr puts these texts into the translation context \"QDialog\"; calling tr() of
    // another class would look them up elsewhere and miss their translations.
    dialog->setWindowTitle(QDialog::tr("Export data as a file or to clipboard"));
    groupBox->setTitle(QDialog::tr("File type to export"));
    textButton->setText(QDialog::tr("&Text file"));
    textLinkButton->setText(QDialog::tr("Detail"));
    formatedTextButton->setText(QDialog::tr("Plain text file for &data transfer"));
    formatedTextLinkButton->setText(QDialog::tr("Detail"));
    dataExchangeButton->setText(QDialog::tr("File for data &exchange"));
    groupBox_2->setTitle(QDialog::tr("Records to export"));
    currentRecordButton->setText(QDialog::tr("&Current record"));
    selectedRecordButton->setText(QDialog::tr("&Selected records"));
    allRecordButton->setText(QDialog::tr("&All records"));
    groupBox_3->setTitle(QDialog::tr("Export to clipboard"));
    clipboardBox->setText(QDialog::tr("Export to cli&pboard"));
    richTextBox->setText(QDialog::tr("Export as &rich text on clipboard export"));
    okButton->setText(QDialog::tr("OK"));
    cancelButton->setText(QDialog::tr("Cancel"));
    helpButton->setText(QDialog::tr("&Help"));
}

ExportDialog::ExportDialog(
    DataModel* model, QString& settingsFolder, int currentRecord, bool partialFile, QWidget* parent)
    : QDialog(parent)
    , model(model)
    , settingsFolder(settingsFolder)
    , currentRecord(currentRecord)
    , partialFile(partialFile)
{
    setupUi(this);
    {
        Settings settings;
        // The numbers index the button arrays below, so a stored value out of range has to be
        // clamped: 7 becomes 2, and text that is no number reads as 0.
        fileType = qBound(0, settings.read(group, QStringLiteral("fileType"), 0).toInt(), 2);
        exportMethod
            = qBound(0, settings.read(group, QStringLiteral("exportMethod"), 0).toInt(), 2);
        exportToClipboard
            = settings.read(group, QStringLiteral("exportToClipboard"), false).toBool();
        exportRichText = settings.read(group, QStringLiteral("exportRichText"), false).toBool();
    }
    // With a selection, \"current\" is raised to \"selected\" while \"all\" stays: a stored 0 with
    // five records selected opens as 1. Without a selection, or without a model, a stored 1 falls
    // back to 0 and its button is disabled.
    if (model && model->selectedNumber() > 0) {
        if (exportMethod == 0)
            exportMethod = 1;
    } else {
        if (exportMethod == 1)
            exportMethod = 0;
        selectedRecordButton->setEnabled(false);
    }
    QRadioButton* methods[] = { currentRecordButton, selectedRecordButton, allRecordButton };
    // The buttons are set before the slots are connected, so no slot runs for these first values.
    // That is why the enabled states are worked out by hand below.
    methods[exportMethod]->setChecked(true);
    QRadioButton* kinds[] = { textButton, formatedTextButton, dataExchangeButton };
    kinds[fileType]->setChecked(true);
    textLinkButton->setEnabled(fileType == 0);
    formatedTextLinkButton->setEnabled(fileType == 1);
    clipboardBox->setChecked(exportToClipboard);
    richTextBox->setChecked(exportRichText);
    // Rich text needs both the text file type and the clipboard; the toggle slots keep to this
    // same rule.
    richTextBox->setEnabled(fileType == 0 && exportToClipboard);

    connect(textButton, &QRadioButton::toggled, this, &ExportDialog::onTextButton);
    connect(formatedTextButton, &QRadioButton::toggled, this, &ExportDialog::onFormatedTextButton);
    connect(dataExchangeButton, &QRadioButton::toggled, this, &ExportDialog::onDataExchangeButton);
    connect(clipboardBox, &QCheckBox::toggled, this, &ExportDialog::onClipboardBox);
    connect(textLinkButton, &QPushButton::clicked, this, &ExportDialog::setText);
    connect(formatedTextLinkButton, &QPushButton::clicked, this, &ExportDialog::setFormatedText);
    connect(okButton, &QPushButton::clicked, this, &ExportDialog::setExport);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &ExportDialog::help);
}

QVector<int> ExportDialog::results() const
{
    // The callers rely on this order. The variables belong to the process, so after Cancel this
    // gives the values the constructor settled on, not what was clicked, and constructing another
    // dialog changes the answer.
    return { fileType, exportMethod, exportToClipboard ? 1 : 0, exportRichText ? 1 : 0 };
}

void ExportDialog::setEditorRunner(EditorRunner runner)
{
    editorRunner = std::move(runner);
}

void ExportDialog::onTextButton(bool on)
{
    // Runs for both directions: the Detail button follows the text choice.
    textLinkButton->setEnabled(on);
    // With the clipboard off the rich text box is disabled already and has to stay so, whatever
    // the file type.
    if (clipboardBox->isChecked())
        richTextBox->setEnabled(on);
}

void ExportDialog::onFormatedTextButton(bool on)
{
    formatedTextLinkButton->setEnabled(on);
    // Only switching on matters here. When this button goes off in favour of text, onTextButton()
    // decides on the rich text box.
    if (on)
        richTextBox->setEnabled(false);
}

void ExportDialog::onDataExchangeButton(bool on)
{
    // This type has no Detail button, so there is only the rich text box to disable. Its tick is
    // kept and shows again when the user returns to text.
    if (on)
        richTextBox->setEnabled(false);
}

void ExportDialog::onClipboardBox(bool on)
{
    // For the other two types the box stays disabled even when the clipboard is switched on.
    if (textButton->isChecked())
        richTextBox->setEnabled(on);
}

void ExportDialog::setText()
{
    ListFormatDialog dialog(model, this);
    // Has to come before the dialog is run, since it gives the editor its record and folder.
    dialog.startOutputFormat(currentRecord, true, settingsFolder, QString(), QString());
    // The answer is not needed: nothing in this dialog depends on whether the editor was left with
    // OK or Cancel.
    runEditor(dialog);
}

void ExportDialog::setFormatedText()
{
    // Looks at the button as it stands now, not at exportMethod, which changes only on OK. Current
    // and selected records both pass 1.
    TransferFormatDialog dialog(model, allRecordButton->isChecked() ? 2 : 1, partialFile, this);
    runEditor(dialog);
}

void ExportDialog::setExport()
{
    // Within a group one button is checked, so the last value needs no test of its own.
    fileType = textButton->isChecked() ? 0 : formatedTextButton->isChecked() ? 1 : 2;
    exportMethod = currentRecordButton->isChecked() ? 0 : selectedRecordButton->isChecked() ? 1 : 2;
    exportRichText = richTextBox->isChecked();
    exportToClipboard = clipboardBox->isChecked();
    // The slots disable the rich text box without clearing it, so a tick may be left over from a
    // time when the clipboard was on.
    if (!exportToClipboard)
        exportRichText = false;
    {
        // The block ends the Settings object before accept() closes the dialog and the caller goes
        // on.
        Settings settings;
        settings.write(group, QStringLiteral("fileType"), fileType);
        settings.write(group, QStringLiteral("exportMethod"), exportMethod);
        settings.write(group, QStringLiteral("exportToClipboard"), exportToClipboard);
        settings.write(group, QStringLiteral("exportRichText"), exportRichText);
    }
    accept();
}

void ExportDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("exportdialog.htm"));
}
