/*
 * Edits, loads and stores the one author citation format that the program shares. The record and
 * its loaded flag live at file scope, so the static functions work without a dialog and each
 * dialog shows and changes the same record. Values travel from the settings into the record, from
 * there into the widgets, and back into the record only at OK; writeSettings is a separate step
 * that the dialog itself does not take. The cite command and enclosure are derived from the chosen
 * sample format and never stored. The dialog does not load the record, so format() or
 * readSettings() has to run before initializeFormat() for the stored values to appear.
 */
#include "authorformatdialog.h"

#include "editauthorformatdialog.h"
#include "helpbrowser.h"
#include "settings.h"
#include "standin.h"


namespace {

// Until it is loaded this holds the zeros and empty strings of tagAuthorFormat, which differ from
// the defaults used on reading (maxAuthor 0 here, 2 there).
tagAuthorFormat defFmt;
// True once defFmt holds loaded or default values; while it is false, format() and writeSettings()
// read the settings first.
bool ready = false;

const QString citationGroup = QStringLiteral("authorFormat/citation");
const QString optionGroup = QStringLiteral("authorFormat/option");

} // namespace

AuthorFormatDialog::AuthorFormatDialog(DataModel* model, QWidget* parent)
    : QDialog(parent)
    , model(model)
{
    setupUi(this);
    authorFormatBox->addItems(EditAuthorFormatDialog::readSettings(false));
    // A spin box clamps what it is given: a stored 250 shows as 100, and OK then puts 100 into the
    // record.
    maxAuthorBox->setRange(0, 100);
    leadingNumberBox->setRange(0, 100);
    // Keeps the window at its layout's size hint, so it grows and shrinks as the exchange options
    // are shown and hidden.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // A first copy, so that reject() has something to restore even if initializeFormat() never
    // runs; that call replaces it.
    savedFormat = defFmt;
    savedReady = ready;
    connect(exchangeNamesBox, &QAbstractButton::clicked, this, &AuthorFormatDialog::exchangeOption);
    connect(exchangeOptionButton, &QAbstractButton::clicked, this, &AuthorFormatDialog::exchangeGroup);
    connect(editFormatButton, &QAbstractButton::clicked, this, &AuthorFormatDialog::editFormat);
    connect(okButton, &QAbstractButton::clicked, this, &AuthorFormatDialog::setFormat);
    connect(defaultButton, &QAbstractButton::clicked, this, &AuthorFormatDialog::setDefault);
    connect(cancelButton, &QAbstractButton::clicked, this, &AuthorFormatDialog::reject);
    connect(helpButton, &QAbstractButton::clicked, this, &AuthorFormatDialog::help);
}

namespace {

// Radio buttons of one group by value 0, 1, 2; a value outside selects none.
void selectButton(const QList<QRadioButton*>& buttons, int value)
{
    // Qt refuses to uncheck the checked button of an auto-exclusive group, so a value outside the
    // range could not clear the old choice unless exclusiveness is lifted meanwhile.
    for (QRadioButton* button : buttons)
        button->setAutoExclusive(false);
    for (int i = 0; i < buttons.size(); ++i)
        buttons.at(i)->setChecked(i == value);
    for (QRadioButton* button : buttons)
        button->setAutoExclusive(true);
}

// The reverse of selectButton, for lists of three: 2 is the answer whenever neither of the first
// two buttons is checked.
int selectedButton(const QList<QRadioButton*>& buttons)
{
    if (buttons.at(0)->isChecked())
        return 0;
    return buttons.at(1)->isChecked() ? 1 : 2;
}

} // namespace

// Fills the widgets from the shared record. Only the first call takes the copy for Cancel; a later
// call shows the record again without moving the point Cancel returns to.
void AuthorFormatDialog::initializeFormat()
{
    if (!shown) {
        // What Cancel goes back to: the record as this dialog first shows it.
        savedFormat = defFmt;
        shown = true;
    }
    showFormat();
}

void AuthorFormatDialog::showFormat()
{
    // A format the list does not hold is kept at OK unless another is picked.
    const int number = defFmt.formatNumber;
    StandIn::showChoice(authorFormatBox,
        number >= 0 && number < authorFormatBox->count() ? number : -1, number,
        QString::number(number));
    maxAuthorBox->setValue(defFmt.maxAuthor);
    leadingNumberBox->setValue(defFmt.leadingNumber);
    etalEdit->setText(defFmt.etal);
    jetalEdit->setText(defFmt.jetal);
    separatorEdit->setText(defFmt.separator);
    jSeparatorEdit->setText(defFmt.jSeparator);
    commaBeforePunctuationBox->setChecked(defFmt.commaBeforePunctuation);
    upperCaseBox->setChecked(defFmt.upperCase);
    abbreviateFirstBox->setChecked(defFmt.abbreviateFirst);
    addSpaceBox->setChecked(defFmt.addSpaces);
    familyNameOnlyBox->setChecked(defFmt.familyNameOnly);
    exchangeNamesBox->setChecked(defFmt.exchangeNames);
    noSpaceInNameBox->setChecked(defFmt.noSpaceInName);
    selectButton({ sameSeparatorButton, andSeparatorButton, ampersandSeparatorButton },
        defFmt.auSeparator);
    selectButton({ punctuationAsIsButton, removePunctuationButton, insertPunctuationButton },
        defFmt.auPunctuation);
    selectButton({ exchangeAllButton, exchangeFirstButton, exchangeExceptFirstButton },
        defFmt.howToExchangeNames);
    // The exchange box is connected through clicked, which setChecked does not emit, so
    // exchangeOption() has not run and the off state is applied here.
    if (!defFmt.exchangeNames) {
        exchangeOptionButton->setEnabled(false);
        exchangeGroupBox->hide();
    }
}

void AuthorFormatDialog::setFormat()
{
    defFmt.formatNumber = StandIn::keeps(authorFormatBox) ? StandIn::kept(authorFormatBox).toInt()
                                                          : authorFormatBox->currentIndex();
    // Needs the new formatNumber, which it may also correct, so it comes straight after that
    // assignment.
    setFormatCommand();
    defFmt.maxAuthor = maxAuthorBox->value();
    defFmt.leadingNumber = leadingNumberBox->value();
    defFmt.etal = etalEdit->text();
    defFmt.jetal = jetalEdit->text();
    defFmt.separator = separatorEdit->text();
    defFmt.jSeparator = jSeparatorEdit->text();
    defFmt.auSeparator
        = selectedButton({ sameSeparatorButton, andSeparatorButton, ampersandSeparatorButton });
    defFmt.auPunctuation = selectedButton(
        { punctuationAsIsButton, removePunctuationButton, insertPunctuationButton });
    defFmt.howToExchangeNames
        = selectedButton({ exchangeAllButton, exchangeFirstButton, exchangeExceptFirstButton });
    defFmt.commaBeforePunctuation = commaBeforePunctuationBox->isChecked();
    defFmt.upperCase = upperCaseBox->isChecked();
    defFmt.abbreviateFirst = abbreviateFirstBox->isChecked();
    defFmt.addSpaces = addSpaceBox->isChecked();
    defFmt.familyNameOnly = familyNameOnlyBox->isChecked();
    defFmt.exchangeNames = exchangeNamesBox->isChecked();
    defFmt.noSpaceInName = noSpaceInNameBox->isChecked();
    accept();
}

// Changes the shared record at once, before OK; only reject() takes that back.
void AuthorFormatDialog::setDefault()
{
    setDefaultFormat();
    showFormat();
}

// Escape and closing the window end here too, since QDialog sends both through reject(). The flag
// returns to its value at construction: if the record was not loaded then, the next format() reads
// the settings anew.
void AuthorFormatDialog::reject()
{
    defFmt = savedFormat;
    ready = savedReady;
    QDialog::reject();
}

void AuthorFormatDialog::editFormat()
{
    EditAuthorFormatDialog editor(model, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    const QStringList formats = EditAuthorFormatDialog::readSettings(false);
    // Taken before clear(), which drops the current index. The choice is carried over by number,
    // not by text: number 6 in a list cut to five formats no longer has a row and is passed as
    // index -1.
    const int number = StandIn::keeps(authorFormatBox) ? StandIn::kept(authorFormatBox).toInt()
                                                       : authorFormatBox->currentIndex();
    authorFormatBox->clear();
    authorFormatBox->addItems(formats);
    StandIn::showChoice(authorFormatBox,
        number >= 0 && number < authorFormatBox->count() ? number : -1, number,
        QString::number(number));
}

void AuthorFormatDialog::exchangeGroup()
{
    exchangeGroupBox->show();
}

void AuthorFormatDialog::exchangeOption(bool on)
{
    exchangeOptionButton->setEnabled(on);
    if (!on)
        exchangeGroupBox->hide();
}

void AuthorFormatDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("authorformatdialog.htm"));
}

// Returns the address of the shared record, not a copy: the pointer stays valid, but what it shows
// changes with OK, Cancel, Default and each reload. The file matters only while nothing is loaded;
// after that it is ignored.
tagAuthorFormat* AuthorFormatDialog::format(const QString& file)
{
    if (!ready)
        readSettings(file);
    return &defFmt;
}

// An empty file name means the record may be kept if already loaded; a named file is read every
// time and replaces the record.
void AuthorFormatDialog::readSettings(const QString& file)
{
    if (ready && file.isEmpty())
        return;
    Settings s(file);
    auto integer = [&](const QString& group, const char* key, int def) {
        return s.read(group, QLatin1String(key), def).toInt();
    };
    auto flag = [&](const QString& group, const char* key, bool def) {
        return s.read(group, QLatin1String(key), def).toBool();
    };
    auto text = [&](const QString& group, const char* key, const char* def) {
        return s.read(group, QLatin1String(key), QString::fromLatin1(def)).toString();
    };
    // The fallbacks from here on agree with the values setDefaultFormat() assigns, so a change to
    // one belongs in both.
    defFmt.formatNumber = integer(citationGroup, "formatNumber", 0);
    setFormatCommand();
    defFmt.maxAuthor = integer(citationGroup, "maxAuthor", 2);
    defFmt.leadingNumber = integer(citationGroup, "leadingNumber", 1);
    defFmt.etal = text(citationGroup, "etal", "et al");
    defFmt.jetal = text(citationGroup, "jetal", "et al");
    defFmt.separator = text(citationGroup, "separator", ",");
    defFmt.jSeparator = text(citationGroup, "jSeparator", ",");
    defFmt.auSeparator = integer(citationGroup, "auSeparator", 1);
    defFmt.commaBeforePunctuation = flag(citationGroup, "commaBeforePunctuation", false);
    defFmt.auPunctuation = integer(optionGroup, "auPunctuation", 1);
    defFmt.upperCase = flag(optionGroup, "upperCase", false);
    defFmt.abbreviateFirst = flag(optionGroup, "abbreviateFirst", false);
    defFmt.addSpaces = flag(optionGroup, "addSpaces", false);
    defFmt.familyNameOnly = flag(optionGroup, "familyNameOnly", false);
    defFmt.exchangeNames = flag(optionGroup, "exchangeNames", false);
    defFmt.howToExchangeNames = integer(optionGroup, "howToExchangeNames", 1);
    defFmt.noSpaceInName = flag(optionGroup, "noSpaceInName", false);
    ready = true;
}

// Writes the record as it stands. The cite command and enclosure are left out because
// readSettings() derives them again from formatNumber.
void AuthorFormatDialog::writeSettings(const QString& file)
{
    // A record never loaded holds zeros; the user's stored format is loaded first so
    // that writing it back cannot wipe it.
    if (!ready)
        readSettings(QString());
    Settings s(file);
    s.write(citationGroup, QStringLiteral("formatNumber"), defFmt.formatNumber);
    s.write(citationGroup, QStringLiteral("maxAuthor"), defFmt.maxAuthor);
    s.write(citationGroup, QStringLiteral("leadingNumber"), defFmt.leadingNumber);
    s.write(citationGroup, QStringLiteral("etal"), defFmt.etal);
    s.write(citationGroup, QStringLiteral("jetal"), defFmt.jetal);
    s.write(citationGroup, QStringLiteral("separator"), defFmt.separator);
    s.write(citationGroup, QStringLiteral("jSeparator"), defFmt.jSeparator);
    s.write(citationGroup, QStringLiteral("auSeparator"), defFmt.auSeparator);
    s.write(citationGroup, QStringLiteral("commaBeforePunctuation"), defFmt.commaBeforePunctuation);
    s.write(optionGroup, QStringLiteral("auPunctuation"), defFmt.auPunctuation);
    s.write(optionGroup, QStringLiteral("upperCase"), defFmt.upperCase);
    s.write(optionGroup, QStringLiteral("abbreviateFirst"), defFmt.abbreviateFirst);
    s.write(optionGroup, QStringLiteral("addSpaces"), defFmt.addSpaces);
    s.write(optionGroup, QStringLiteral("familyNameOnly"), defFmt.familyNameOnly);
    s.write(optionGroup, QStringLiteral("exchangeNames"), defFmt.exchangeNames);
    s.write(optionGroup, QStringLiteral("howToExchangeNames"), defFmt.howToExchangeNames);
    s.write(optionGroup, QStringLiteral("noSpaceInName"), defFmt.noSpaceInName);
}

// Derives the command and enclosure from formatNumber, so it must run after each change of that
// number.
void AuthorFormatDialog::setFormatCommand()
{
    const QStringList formats = EditAuthorFormatDialog::readSettings(false);
    // The correction goes into the record itself: with five formats, number 7 becomes 0 and is
    // later written as 0. With an empty list, value() yields an empty string and the command is
    // empty.
    if (defFmt.formatNumber < 0 || defFmt.formatNumber >= formats.size())
        defFmt.formatNumber = 0;
    const QStringList parts = splitFormat(formats.value(defFmt.formatNumber));
    defFmt.citeCommand = parts.at(0);
    defFmt.citeEnclosure = parts.at(1);
}

// Splits a sample format into command and enclosure, always two parts, as setFormatCommand()
// relies on. "[A, Y]" gives "A, Y" and "[%1]"; "(A]" has no matching pair and stays whole with
// "%1".
QStringList AuthorFormatDialog::splitFormat(QString text)
{
    const QString t = text.trimmed();
    QString enclosure = QStringLiteral("%1");
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')')))
        enclosure = QStringLiteral("(%1)");
    else if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        enclosure = QStringLiteral("[%1]");
    QString command = t;
    // Below three characters nothing lies between the brackets: "()" and even a lone "(", which
    // both starts and ends the text only for its own kind of bracket when paired, are handled
    // before mid() is reached.
    if (enclosure != QLatin1String("%1"))
        command = t.size() < 3 ? QStringLiteral("A") : t.mid(1, t.size() - 2);
    return { command.trimmed(), enclosure };
}

void AuthorFormatDialog::setDefaultFormat()
{
    defFmt.formatNumber = 0;
    setFormatCommand();
    defFmt.maxAuthor = 2;
    defFmt.leadingNumber = 1;
    defFmt.etal = QStringLiteral("et al");
    defFmt.jetal = QStringLiteral("et al");
    defFmt.separator = QStringLiteral(",");
    defFmt.jSeparator = QStringLiteral(",");
    defFmt.auSeparator = 1;
    defFmt.commaBeforePunctuation = false;
    defFmt.auPunctuation = 1;
    defFmt.upperCase = false;
    defFmt.abbreviateFirst = false;
    defFmt.addSpaces = false;
    defFmt.familyNameOnly = false;
    defFmt.exchangeNames = false;
    defFmt.howToExchangeNames = 1;
    // Marks the defaults as loaded, or the next format() would overwrite them with the stored
    // settings.
    ready = true;
}

// Leaves the values in place but makes the next format() read them again from the settings.
void AuthorFormatDialog::clearReady()
{
    ready = false;
}

// Unlike clearReady(), also drops the values, so nothing of the old format remains for a dialog
// opened before the next load.
void AuthorFormatDialog::resetFormat()
{
    defFmt = tagAuthorFormat();
    ready = false;
}
