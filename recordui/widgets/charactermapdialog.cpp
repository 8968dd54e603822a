/*
 * Shows the character grid in a dialog and hands the chosen code back through a static field.
 * chooseCharacter is the way in for text inputs: it asks the installed chooser if there is one,
 * and otherwise runs the dialog and reads the code after it was accepted. The last table used is
 * kept for the whole process.
 */
#include "charactermapdialog.h"

#include "characterwidget.h"
#include "helpbrowser.h"

#include <QFont>

// Which table the next dialog of the process shows first; set by Select.
static bool europeanCharacter = true;

int CharacterMapDialog::character = 0;

// The handler is built on the first call, so it exists whichever caller comes first; the reference
// lets setChooser replace it.
static CharacterMapDialog::Chooser& chooser()
{
    static CharacterMapDialog::Chooser handler;
    return handler;
}

CharacterMapDialog::CharacterMapDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    // Clears the code of an earlier dialog, so that mappedCharacter gives 0 if this one is
    // cancelled.
    character = 0;

    characterWidget_ = new CharacterWidget;
    characterWidget_->startWidget(QFont(QStringLiteral("Arial"), 12), europeanCharacter);
    characterArea->setWidget(characterWidget_); // replaces and deletes the placeholder
    // setWidget has deleted the widget that setupUi stored here, so the pointer must not be used
    // again.
    scrollAreaWidgetContents = nullptr;

    europeanButton->setChecked(europeanCharacter);
    othersButton->setChecked(!europeanCharacter);

    // Connected after the buttons got their first state, so setting that state does not run
    // showTable again.
    connect(
        europeanButton, &QRadioButton::toggled, characterWidget_, &CharacterWidget::setEuropean);
    connect(othersButton, &QRadioButton::toggled, characterWidget_, &CharacterWidget::setOthers);
    connect(okButton, &QPushButton::clicked, this, &CharacterMapDialog::setCharacter);
    connect(cancelButton, &QPushButton::clicked, this, &CharacterMapDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &CharacterMapDialog::help);
    characterWidget_->setFocus();
}

int CharacterMapDialog::mappedCharacter()
{
    return character;
}

void CharacterMapDialog::setCharacter()
{
    // Stored here and not on toggling, so a cancelled dialog leaves the remembered table alone.
    europeanCharacter = europeanButton->isChecked();
    character = characterWidget_->result();
    accept();
}

void CharacterMapDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("charactermapdialog.htm"));
}

int CharacterMapDialog::chooseCharacter(QWidget* parent)
{
    if (chooser())
        return chooser()(parent);
    CharacterMapDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    return mappedCharacter();
}

void CharacterMapDialog::setChooser(Chooser handler)
{
    chooser() = std::move(handler);
}
