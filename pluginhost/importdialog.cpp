/*
 * Lays out the import dialog in code and keeps its five choices in variables of the process, which
 * the constructor fills from the settings and setImport() writes back on OK. Choices depend on one
 * another: direct download rules out the clipboard, reading one by one makes the display duration
 * idle, and duplicates can be checked only with a data model. Signals keep the widgets in step
 * while the dialog is open, and the constructor sets the same states for the start. results()
 * reads the variables, so the caller should ask for them after OK.
 */
#include "importdialog.h"

#include "datamodel.h"
#include "helpbrowser.h"
#include "messages.h"
#include "namedbutton.h"
#include "plaintext.h"
#include "settings.h"
#include "taggedtextdialog.h"
#include "transferformatdialog.h"

#include <QCheckBox>
#include <QCommandLinkButton>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace
{
// The kind of source: 0 a downloaded file, 1 transfer text, 2 tagged text, 3 direct download. It
// is stored as a number and indexes the array kinds in the constructor, so the two have to keep
// the same order.
int fileType = 0;
// 0 test read, 1 one by one, 2 continuous, in the order of the array methods in the constructor.
int importMethod = 0;
// In tenths of a second, from 0 to 100; the box shows seconds.
int duration = 0;
bool readFromClipboard = false;
// What happens to duplicates: 0 nothing, 1 exclude them, 2 ask. This is not the order on the
// screen, where \"do nothing\" comes last.
int automaticExclude = 2;

const QString group()
{
    return QStringLiteral("import");
}
} // namespace

void Ui_ImportDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("ImportDialog"));
    vboxLayout = new QVBoxLayout(dialog);
    // Ties the dialog to the size its contents ask for. It therefore grows by itself when
    // setOption() shows the hidden group.
    vboxLayout->setSizeConstraint(QLayout::SetFixedSize);
    // The parent also makes the group: radio buttons under one box exclude one another and leave
    // those in the other boxes alone.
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
        row->addWidget(button);
        layout->addLayout(row);
        return button;
    };
    auto* top = new QHBoxLayout();
    groupBox = new QGroupBox(dialog);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    auto* kinds = new QVBoxLayout(groupBox);
    downloadedFileButton = radio(groupBox, kinds, "downloadedFileButton");
    formatedTextButton = radio(groupBox, kinds, "formatedTextButton");
    formatedTextLinkButton = link(groupBox, kinds, "formatedTextLinkButton");
    taggedTextButton = radio(groupBox, kinds, "taggedTextButton");
    taggedTextLinkButton = link(groupBox, kinds, "taggedTextLinkButton");
    directDownloadButton = radio(groupBox, kinds, "directDownloadButton");
    top->addWidget(groupBox);

    groupBox_2 = new QGroupBox(dialog);
    groupBox_2->setObjectName(QStringLiteral("groupBox_2"));
    auto* methods = new QVBoxLayout(groupBox_2);
    testReadButton = radio(groupBox_2, methods, "testReadButton");
    oneByOneButton = radio(groupBox_2, methods, "oneByOneButton");
    continuousButton = radio(groupBox_2, methods, "continuousButton");
    auto* durationRow = new QHBoxLayout();
    label_2 = plainLabel(groupBox_2);
    label_2->setObjectName(QStringLiteral("label_2"));
    durationBox = new QDoubleSpinBox(groupBox_2);
    durationBox->setObjectName(QStringLiteral("durationBox"));
    durationBox->setAlignment(Qt::AlignRight);
    // One decimal, steps of 0.1 and a range up to 10.0 match the stored tenths from 0 to 100, so
    // each stored value can be shown exactly as one setting of the box.
    durationBox->setDecimals(1);
    durationBox->setSingleStep(0.1);
    durationBox->setRange(0.0, 10.0);
    // Lets the shortcut letter in the label's text move the focus to the box, which has no text of
    // its own to carry one.
    label_2->setBuddy(durationBox);
    label = plainLabel(groupBox_2);
    label->setObjectName(QStringLiteral("label"));
    durationRow->addWidget(label_2);
    durationRow->addWidget(durationBox);
    durationRow->addWidget(label);
    methods->addLayout(durationRow);
    top->addWidget(groupBox_2);
    vboxLayout->addLayout(top);

    importBox = new QGroupBox(dialog);
    importBox->setObjectName(QStringLiteral("importBox"));
    auto* clipboardLayout = new QVBoxLayout(importBox);
    clipboardBox = new QCheckBox(importBox);
    clipboardBox->setObjectName(QStringLiteral("clipboardBox"));
    clipboardLayout->addWidget(clipboardBox);
    vboxLayout->addWidget(importBox);

    optionBox = new QGroupBox(dialog);
    optionBox->setObjectName(QStringLiteral("optionBox"));
    auto* options = new QVBoxLayout(optionBox);
    autoExcludeButton = radio(optionBox, options, "autoExcludeButton");
    confirmExcludeButton = radio(optionBox, options, "confirmExcludeButton");
    noExcludeButton = radio(optionBox, options, "noExcludeButton");
    vboxLayout->addWidget(optionBox);

    auto* buttons = new QHBoxLayout();
    okButton = addNamedButton(dialog, buttons, "okButton");
    okButton->setDefault(true);
    optionButton = addNamedButton(dialog, buttons, "optionButton");
    cancelButton = addNamedButton(dialog, buttons, "cancelButton");
    helpButton = addNamedButton(dialog, buttons, "helpButton");
    vboxLayout->addLayout(buttons);
    // Needs all the widgets above, so it stays at the end.
    retranslateUi(dialog);
}

void Ui_ImportDialog::retranslateUi(QDialog* dialog)
{
    // The texts are looked up in the translation context \"QDialog\", not in one named after this
    // dialog.
    dialog->setWindowTitle(QDialog::tr("Import from outer sources"));
    groupBox->setTitle(QDialog::tr("File type to import"));
    downloadedFileButton->setText(QDialog::tr("&File from outside database"));
    formatedTextButton->setText(QDialog::tr("&Plain text file for data transfer"));
    formatedTextLinkButton->setText(QDialog::tr("Detail"));
    taggedTextButton->setText(QDialog::tr("&Tagged text file"));
    taggedTextLinkButton->setText(QDialog::tr("Detail"));
    directDownloadButton->setText(QDialog::tr("&Direct download from database"));
    groupBox_2->setTitle(QDialog::tr("Import method"));
    testReadButton->setText(QDialog::tr("Test &Read"));
    oneByOneButton->setText(QDialog::tr("Read &One by one"));
    continuousButton->setText(QDialog::tr("&Continuous read"));
    label_2->setText(QDialog::tr("Display d&uration"));
    label->setText(QDialog::tr("seconds"));
    importBox->setTitle(QDialog::tr("Import from clipboard"));
    clipboardBox->setText(QDialog::tr("Read from c&lipboard"));
    optionBox->setTitle(QDialog::tr("Options for duplicated records"));
    autoExcludeButton->setText(QDialog::tr("&Automatically exclude from import"));
    confirmExcludeButton->setText(QDialog::tr("Con&firm whether it is imported or excluded"));
    noExcludeButton->setText(QDialog::tr("Do &nothing (just import)"));
    okButton->setText(QDialog::tr("OK"));
    optionButton->setText(QDialog::tr("Opt&ion"));
    cancelButton->setText(QDialog::tr("Cancel"));
    helpButton->setText(QDialog::tr("&Help"));
}

ImportDialog::ImportDialog(DataModel* dataModel, QString settingsFolder, QWidget* parent)
    : QDialog(parent)
    , dataModel(dataModel)
    , settingsFolder(settingsFolder)
{
    setupUi(this);
    {
        Settings settings;
        // Clamped because the numbers are used as array indexes and as the box's value. A stored
        // file type of 9 becomes 3, and a stored interval of 250 becomes 100, shown as 10.0
        // seconds.
        fileType = qBound(0, settings.read(group(), QStringLiteral("fileType"), 0).toInt(), 3);
        importMethod
            = qBound(0, settings.read(group(), QStringLiteral("importMethod"), 0).toInt(), 2);
        duration
            = qBound(0, settings.read(group(), QStringLiteral("displayInterval"), 0).toInt(), 100);
        readFromClipboard
            = settings.read(group(), QStringLiteral("readFromClipboard"), false).toBool();
        automaticExclude
            = qBound(0, settings.read(group(), QStringLiteral("automaticExclude"), 2).toInt(), 2);
    }
    // Tenths to seconds: 23 is shown as 2.3.
    durationBox->setValue(duration / 10.0);
    // These three connections are made before the buttons are checked, so checking one of them
    // below already runs its slot. A button that starts unchecked sends no signal, however, and
    // the states are therefore also set outright further down.
    connect(taggedTextButton, &QRadioButton::toggled, taggedTextLinkButton, &QWidget::setEnabled);
    connect(
        formatedTextButton, &QRadioButton::toggled, formatedTextLinkButton, &QWidget::setEnabled);
    // Reading one by one makes no use of the duration, so the box is disabled for it and enabled
    // for the other two methods.
    connect(oneByOneButton, &QRadioButton::toggled, durationBox,
        [this](bool on) { durationBox->setEnabled(!on); });
    QRadioButton* kinds[]
        = { downloadedFileButton, formatedTextButton, taggedTextButton, directDownloadButton };
    kinds[fileType]->setChecked(true);
    // The form starts in its first group, the kind of file, not in the duration below.
    kinds[fileType]->setFocus(Qt::OtherFocusReason);
    QRadioButton* methods[] = { testReadButton, oneByOneButton, continuousButton };
    methods[importMethod]->setChecked(true);
    // New widgets start enabled, so the Detail buttons of the types not chosen have to be switched
    // off here.
    formatedTextLinkButton->setEnabled(fileType == 1);
    taggedTextLinkButton->setEnabled(fileType == 2);
    durationBox->setEnabled(importMethod != 1);
    // The same rule as in setClipboard(), which is connected only further down and so has not run
    // for a stored file type of 3.
    if (fileType == 3) {
        readFromClipboard = false;
        clipboardBox->setEnabled(false);
    }
    clipboardBox->setChecked(readFromClipboard);
    // Without a model there are no records to compare with: the choice is forced to \"do nothing\"
    // and the other two buttons cannot be picked.
    if (!dataModel) {
        automaticExclude = 0;
        autoExcludeButton->setEnabled(false);
        confirmExcludeButton->setEnabled(false);
    } else if (!dataModel->isIndexed(3)) {
        // Without duplicate-check keys only the DOI can be compared; the run says so.
        const QString note = tr("The index holds no duplicate-check keys: records are "
                                "compared by their DOI only.");
        autoExcludeButton->setToolTip(plainToolTip(note));
        confirmExcludeButton->setToolTip(plainToolTip(note));
    }
    // Ordered by the value of automaticExclude and not by position on the screen: 0, 1 and 2 have
    // to find the same buttons that setImport() turns back into these numbers.
    QRadioButton* excludes[] = { noExcludeButton, autoExcludeButton, confirmExcludeButton };
    excludes[automaticExclude]->setChecked(true);
    // The group stays hidden until the Option button is pressed. Its buttons keep their state
    // meanwhile, and setImport() reads them whether they were shown or not.
    optionBox->hide();
    connect(formatedTextLinkButton, &QPushButton::clicked, this, &ImportDialog::setFormattedText);
    connect(taggedTextLinkButton, &QPushButton::clicked, this, &ImportDialog::setTaggedText);
    connect(directDownloadButton, &QRadioButton::toggled, this, &ImportDialog::setClipboard);
    connect(okButton, &QPushButton::clicked, this, &ImportDialog::setImport);
    connect(optionButton, &QPushButton::clicked, this, &ImportDialog::setOption);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &ImportDialog::help);
}

QVector<int> ImportDialog::results()
{
    // Callers take the values by position. Before OK they are those settled by the constructor,
    // except that picking direct download has cleared the clipboard flag at once.
    return { fileType, importMethod, duration, readFromClipboard ? 1 : 0, automaticExclude };
}

void ImportDialog::setImport()
{
    if (formatedTextButton->isChecked())
        fileType = 1;
    else if (taggedTextButton->isChecked())
        fileType = 2;
    else if (directDownloadButton->isChecked())
        fileType = 3;
    else
        fileType = 0;
    // The test read is what remains when neither of the other two is checked, so an unclear state
    // ends in 0.
    importMethod = oneByOneButton->isChecked() ? 1 : continuousButton->isChecked() ? 2 : 0;
    // Rounded to the box's tenth first, so 2.3 s is 23 and not 22.
    duration = qMin(100, int(qRound(durationBox->value() * 100.0) / 10));
    readFromClipboard = clipboardBox->isChecked();
    // The reverse of the array excludes in the constructor; a change to one needs the other.
    automaticExclude = autoExcludeButton->isChecked() ? 1
        : confirmExcludeButton->isChecked()           ? 2
                                                      : 0;
    {
        // The keys and their meaning have to match what the constructor reads. The duration goes
        // under \"displayInterval\", still in tenths.
        Settings settings;
        settings.write(group(), QStringLiteral("fileType"), fileType);
        settings.write(group(), QStringLiteral("importMethod"), importMethod);
        settings.write(group(), QStringLiteral("displayInterval"), duration);
        settings.write(group(), QStringLiteral("readFromClipboard"), readFromClipboard);
        settings.write(group(), QStringLiteral("automaticExclude"), automaticExclude);
    }
    accept();
}

void ImportDialog::setOption()
{
    // Works one way only: the group stays open until the dialog is gone, and the button that
    // opened it has nothing left to do.
    optionBox->show();
    optionButton->setEnabled(false);
}

void ImportDialog::setClipboard(bool on)
{
    // The tick is dropped for good, not just hidden. With the clipboard ticked, choosing direct
    // download clears and disables the box; going back to a file type enables it again, but
    // unticked.
    if (on)
        readFromClipboard = false;
    clipboardBox->setEnabled(!on);
    clipboardBox->setChecked(readFromClipboard);
}

// The transfer-text and tagged-text formats are edited in their own dialogs.
void ImportDialog::setFormattedText()
{
    // The import side passes 0 and false here, where the export dialog passes 1 or 2 for its
    // records. The result of exec() is not used, as nothing in this dialog depends on it.
    TransferFormatDialog dialog(dataModel, 0, false, this);
    dialog.exec();
}

void ImportDialog::setTaggedText()
{
    TaggedTextDialog dialog(this);
    // Gives the editor its model and folder, so it has to come before exec().
    dialog.startTaggedText(dataModel, settingsFolder);
    dialog.exec();
}

void ImportDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("importdialog.htm"));
}
