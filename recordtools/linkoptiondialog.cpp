/*
 * Edits the options for linked files and gives the rest of the program static functions to read
 * them. Most options live only in the "link" group of the settings and are written by setOption()
 * on OK. The link-button option is also held in memory: a change in the dialog takes effect in the
 * running program at once, reject() puts the opening value back, and setOption() stores it and
 * then reads it again. The registration method decides which group boxes are visible.
 */
#include "linkoptiondialog.h"

#include "helpbrowser.h"
#include "plaintext.h"
#include "settings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace
{
const QString linkGroup = QStringLiteral("link");

// Holds the link-button option as the running program sees it, which may differ from the settings
// file while the dialog is open. Callers assign through the returned reference.
bool& highlightLinkButton()
{
    static bool value = false;
    return value;
}

// False makes the next enableButton() read the settings file again; clearing it is how the value
// held by highlightLinkButton() is dropped.
bool& highlightReady()
{
    static bool ready = false;
    return ready;
}

QLabel* panelLabel(QWidget* parent)
{
    auto* label = plainLabel(parent);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setWordWrap(true);
    return label;
}
} // namespace

void Ui_LinkOptionDialog::setupUi(QDialog* dialog)
{
    auto* layout = new QVBoxLayout(dialog);
    explanationLabel = panelLabel(dialog);
    layout->addWidget(explanationLabel);

    // The method, naming and file buttons have separate group boxes because radio buttons exclude
    // each other per parent. Under one parent, choosing a naming rule would clear the registration
    // method.
    methodGroupBox = new QGroupBox(dialog);
    auto* method = new QVBoxLayout(methodGroupBox);
    uniqueFolderButton = new QRadioButton(methodGroupBox);
    memoFieldButton = new QRadioButton(methodGroupBox);
    method->addWidget(uniqueFolderButton);
    method->addWidget(memoFieldButton);
    layout->addWidget(methodGroupBox);

    linkGroupBox = new QGroupBox(dialog);
    auto* link = new QVBoxLayout(linkGroupBox);
    highlightLinkBox = new QCheckBox(linkGroupBox);
    label_3 = panelLabel(linkGroupBox);
    link->addWidget(highlightLinkBox);
    link->addWidget(label_3);
    layout->addWidget(linkGroupBox);

    namingGroupBox = new QGroupBox(dialog);
    auto* naming = new QVBoxLayout(namingGroupBox);
    uniqueNameButton = new QRadioButton(namingGroupBox);
    sameNameButton = new QRadioButton(namingGroupBox);
    naming->addWidget(uniqueNameButton);
    naming->addWidget(sameNameButton);
    layout->addWidget(namingGroupBox);

    linkPathGroupBox = new QGroupBox(dialog);
    auto* pathLayout = new QVBoxLayout(linkPathGroupBox);
    auto* pathRow = new QHBoxLayout;
    label = plainLabel(linkPathGroupBox);
    linkPathEdit = new QLineEdit(linkPathGroupBox);
    label->setBuddy(linkPathEdit);
    pathRow->addWidget(label);
    pathRow->addWidget(linkPathEdit);
    pathLayout->addLayout(pathRow);
    linkLabel = panelLabel(linkPathGroupBox);
    pathLayout->addWidget(linkLabel);
    layout->addWidget(linkPathGroupBox);

    fileGroupBox = new QGroupBox(dialog);
    auto* file = new QHBoxLayout(fileGroupBox);
    preserveButton = new QRadioButton(fileGroupBox);
    deleteButton = new QRadioButton(fileGroupBox);
    confirmButton = new QRadioButton(fileGroupBox);
    file->addWidget(preserveButton);
    file->addWidget(deleteButton);
    file->addWidget(confirmButton);
    layout->addWidget(fileGroupBox);

    auto* buttons = new QHBoxLayout;
    okButton = new QPushButton(dialog);
    defaultButton = new QPushButton(dialog);
    cancelButton = new QPushButton(dialog);
    helpButton = new QPushButton(dialog);
    okButton->setDefault(true);
    for (QPushButton* button : { okButton, defaultButton, cancelButton, helpButton })
        buttons->addWidget(button);
    layout->addLayout(buttons);
    // The dialog keeps to the size its layout asks for, so it shrinks and grows as
    // onUniqueFolderButton() hides and shows group boxes.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    retranslateUi(dialog);
}

// The form class is no QObject and has no tr() of its own; calling LinkOptionDialog's puts the
// texts in that translation context.
void Ui_LinkOptionDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(LinkOptionDialog::tr("Link options"));
    explanationLabel->setText(LinkOptionDialog::tr(
        "Linked files are copied to the current link folder. The link folder is located under "
        "the current directory containing the current data file.  If the registration is done "
        "in the standard (default) method, files are copied to the folder unique to each "
        "record.  Otherwise, the file name is written in the Memo field. \nex: When data file "
        "is papers.ref, the current link folder is papers/link under the directory where "
        "papers.ref is located.  The folder unique to the record number 123 is papers00123 and "
        "is located as papers/link/papers00123."));
    methodGroupBox->setTitle(LinkOptionDialog::tr("Method of registration for linked files"));
    uniqueFolderButton->setText(
        LinkOptionDialog::tr("In the folder unique to each record (&default)"));
    memoFieldButton->setText(LinkOptionDialog::tr("In &Memo field (for data compatibility)"));
    linkGroupBox->setTitle(LinkOptionDialog::tr("Enable/disable the link button in the tool bar"));
    highlightLinkBox->setText(
        LinkOptionDialog::tr("Show the existence of the link folder by enabling link button"));
    label_3->setText(LinkOptionDialog::tr("This option potentially slows down the speed of "
                                          "display.  Turn off this option when display speed "
                                          "is not satisfactory."));
    namingGroupBox->setTitle(LinkOptionDialog::tr("The name of linked file in the link folder"));
    uniqueNameButton->setText(LinkOptionDialog::tr("New &unique file name"));
    sameNameButton->setText(LinkOptionDialog::tr("Same as &original name"));
    linkPathGroupBox->setTitle(
        LinkOptionDialog::tr("Outside link path to read links defined in Memo field"));
    label->setText(LinkOptionDialog::tr("&Link path"));
    linkLabel->setText(LinkOptionDialog::tr(
        "Link path defined above is used to find out the files defined in Memo field. This "
        "path is used only to show linked files and is not used for new registration."));
    fileGroupBox->setTitle(LinkOptionDialog::tr("Original file"));
    preserveButton->setText(LinkOptionDialog::tr("P&reserve"));
    deleteButton->setText(LinkOptionDialog::tr("Dele&te"));
    confirmButton->setText(LinkOptionDialog::tr("Confirm &every time"));
    okButton->setText(LinkOptionDialog::tr("OK"));
    defaultButton->setText(LinkOptionDialog::tr("Default &setting"));
    defaultButton->setToolTip(LinkOptionDialog::tr("Back to default setting"));
    cancelButton->setText(LinkOptionDialog::tr("Cancel"));
    helpButton->setText(LinkOptionDialog::tr("&Help"));
}

// The signals are connected before the widgets are filled, so slots can already run while stored
// values are put in. highlightOnOpening is taken before any button changes, which gives reject()
// the true starting value.
LinkOptionDialog::LinkOptionDialog(QString dataFilePath, QWidget* parent)
    : QDialog(parent)
    , path(std::move(dataFilePath))
{
    setupUi(this);
    connect(defaultButton, &QPushButton::clicked, this, &LinkOptionDialog::setDefault);
    connect(highlightLinkBox, &QCheckBox::toggled, this, &LinkOptionDialog::changeHighlightLink);
    connect(uniqueFolderButton, &QRadioButton::toggled, this,
        &LinkOptionDialog::onUniqueFolderButton);
    connect(okButton, &QPushButton::clicked, this, &LinkOptionDialog::setOption);
    connect(cancelButton, &QPushButton::clicked, this, &LinkOptionDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &LinkOptionDialog::help);

    Settings settings;
    const bool standard = settings.read(linkGroup, QStringLiteral("defaultRegistration"), true)
                              .toBool();
    const int deleteFile = settings.read(linkGroup, QStringLiteral("deleteFile"), 0).toInt();
    const bool uniqueName = settings.read(linkGroup, QStringLiteral("uniqueName"), true).toBool();
    // The box shows the value the file holds now, which is put in effect: another program
    // may have changed it; cancelling then changes nothing more.
    highlightReady() = false;
    highlightOnOpening = enableButton();
    uniqueFolderButton->setChecked(standard);
    memoFieldButton->setChecked(!standard);
    // The comparisons also cover numbers outside 0 to 2, so one button is checked whatever number
    // is stored: 5 shows as Confirm and is written back as 2 on OK, -1 shows as Preserve and
    // becomes 0.
    preserveButton->setChecked(deleteFile <= 0);
    deleteButton->setChecked(deleteFile == 1);
    confirmButton->setChecked(deleteFile >= 2);
    linkPathEdit->setText(settings.read(linkGroup, QStringLiteral("linkPath"), QString())
                              .toString());
    uniqueNameButton->setChecked(uniqueName);
    sameNameButton->setChecked(!uniqueName);
    {
        // The value is already in effect, so the box is filled without calling
        // changeHighlightLink().
        const QSignalBlocker blocker(highlightLinkBox);
        highlightLinkBox->setChecked(highlightOnOpening);
    }
    // Needed for the Memo method: uniqueFolderButton starts unchecked, so setChecked(false) emits
    // no toggled() and onUniqueFolderButton() does not run. With the standard method these lines
    // repeat what the slot has done.
    namingGroupBox->setVisible(!standard);
    linkPathGroupBox->setVisible(!standard);
    linkGroupBox->setVisible(standard);
}

// The setting says whether the folder method is in use and this returns its opposite: true means
// registration in the Memo field. Without a stored value the answer is false.
bool LinkOptionDialog::compatibleMode()
{
    Settings settings;
    return !settings.read(linkGroup, QStringLiteral("defaultRegistration"), true).toBool();
}

// 0 preserves the original file, 1 deletes it and 2 asks every time. The number is returned as
// stored; unlike in the dialog, it is not brought into that range.
int LinkOptionDialog::deleteLinkedFile()
{
    Settings settings;
    return settings.read(linkGroup, QStringLiteral("deleteFile"), 0).toInt();
}

// Reads and changes nothing: true means a linked file gets a new unique name, which is also the
// answer when nothing is stored.
bool LinkOptionDialog::setUniqueName()
{
    Settings settings;
    return settings.read(linkGroup, QStringLiteral("uniqueName"), true).toBool();
}

QString LinkOptionDialog::linkPath()
{
    Settings settings;
    return settings.read(linkGroup, QStringLiteral("linkPath"), QString()).toString();
}

// After the first read the held value is returned until the constructor or setOption() clears
// highlightReady(), so a change made in an open dialog shows here at once.
bool LinkOptionDialog::enableButton()
{
    if (!highlightReady()) {
        Settings settings;
        highlightLinkButton()
            = settings.read(linkGroup, QStringLiteral("highlightLinkButton"), false).toBool();
        highlightReady() = true;
    }
    return highlightLinkButton();
}

// Changes the widgets and the running link-button option but writes nothing to the settings; OK
// stores the result and Cancel takes the option back. The link path text stays as it is.
void LinkOptionDialog::setDefault()
{
    // If the Memo method was chosen, this emits toggled(true), and onUniqueFolderButton() brings
    // linkGroupBox back.
    uniqueFolderButton->setChecked(true);
    memoFieldButton->setChecked(false);
    namingGroupBox->hide();
    linkPathGroupBox->hide();
    highlightLinkButton() = true;
    highlightLinkBox->setChecked(true);
    preserveButton->setChecked(true);
    uniqueNameButton->setChecked(true);
}

void LinkOptionDialog::changeHighlightLink(bool on)
{
    highlightLinkButton() = on;
}

void LinkOptionDialog::onUniqueFolderButton(bool on)
{
    namingGroupBox->setVisible(!on);
    linkPathGroupBox->setVisible(!on);
    linkGroupBox->setVisible(on);
    // Leaving the folder method turns the link-button option off. Going back to it shows the box
    // again but leaves it unchecked.
    if (!on) {
        highlightLinkBox->setChecked(false);
        highlightLinkButton() = false;
    }
}

void LinkOptionDialog::setOption()
{
    {
        // The block destroys this Settings object before enableButton() below opens its own and
        // reads the values back.
        Settings settings;
        settings.write(linkGroup, QStringLiteral("defaultRegistration"),
            uniqueFolderButton->isChecked());
        settings.write(linkGroup, QStringLiteral("deleteFile"),
            deleteButton->isChecked() ? 1 : confirmButton->isChecked() ? 2 : 0);
        settings.write(linkGroup, QStringLiteral("linkPath"), linkPathEdit->text());
        settings.write(linkGroup, QStringLiteral("uniqueName"), uniqueNameButton->isChecked());
        settings.write(linkGroup, QStringLiteral("highlightLinkButton"), highlightLinkButton());
    }
    // In effect: what the file holds now, another program's change with it.
    highlightReady() = false;
    enableButton();
    accept();
}

// Cancel leaves the running program's link-button option as the dialog found it.
void LinkOptionDialog::reject()
{
    // Escape and the window's close button get here too, since QDialog sends them through the
    // virtual reject(). setOption() ends with accept() and so keeps the new value.
    highlightLinkButton() = highlightOnOpening;
    QDialog::reject();
}

void LinkOptionDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("linkoptiondialog.htm"));
}
