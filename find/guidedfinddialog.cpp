/*
 * Turns the fields of the guided dialog into a command string, runs it as a search and stores the
 * outcome when records were found. The constructor fills the pickers, restores the options of the
 * last search and connects the signals; the slots then keep conflicting options apart and track
 * the connecting word in connector. startFind gets the command through setCommand and remembers
 * the options in file-level variables, which the next dialog reads.
 */
#include "guidedfinddialog.h"

#include "datamodel.h"
#include "dialogbuttons.h"
#include "findcommand.h"
#include "findform.h"
#include "helpbrowser.h"
#include "messages.h"
#include "search.h"
#include "vocabulary.h"

namespace
{

// What the last guided find used, for the life of the program.
bool focusOnFind = false;
// Holds 0 or 1, matching the unchecked and checked case box.
int caseSensitive = 0;
bool wordSearch = false;
// Takes precedence when a dialog opens: the constructor then clears caseSensitive and wordSearch.
bool useRegularExpression = false;

void fillItems(QComboBox* box, DataModel* model)
{
    // Entry 0 stands for all items and entry n for item n, so the box index can serve directly as
    // the position in FindCommand::itemName. With totalItemNumber() at 4, items 1, 2 and 3 are
    // added.
    box->addItem(QCoreApplication::translate("GuidedFindDialog", "All Items"));
    for (int item = 1; item < model->totalItemNumber(); ++item)
        box->addItem(model->itemHeader(item));
    box->setCurrentIndex(0);
}

} // namespace

// Reaches only dialogs constructed later. One already open keeps its boxes, and its startFind
// writes their values back here.
void GuidedFindDialog::resetOptions()
{
    focusOnFind = false;
    caseSensitive = 0;
    wordSearch = false;
    useRegularExpression = false;
}

GuidedFindDialog::GuidedFindDialog(DataModel* dataModel, QWidget* parent)
    : QDialog(parent)
    , model(dataModel)
    , parentWidget(parent)
    , operatorHeadings(logicHeadings())
{
    setupUi(this);
    nextNumber = model->findNumber() + 1;
    findTurnEdit->setText(QStringLiteral("%1").arg(nextNumber));
    // Without a stored result there is nothing to narrow down: the option shows off.
    const bool canNarrow = nextNumber > 1;
    focusBox->setEnabled(canNarrow);

    fillItems(item1Box, model);
    fillItems(item2Box, model);
    // The index picked here later selects from logicStrings(), so both lists must keep the same
    // order.
    logic1Box->addItems(operatorHeadings);
    logic2Box->addItems(operatorHeadings);
    logic1Box->setCurrentIndex(0);
    logic2Box->setCurrentIndex(0);

    connector = 0;
    // Must precede setButtons, because setChecked has no effect on a button that is not checkable.
    andButton->setCheckable(true);
    orButton->setCheckable(true);
    notButton->setCheckable(true);
    setButtons();

    // The change handlers are connected further down, so checking a box here does not run them;
    // the disabled states they would set are set by hand.
    if (useRegularExpression) {
        caseSensitive = 0;
        wordSearch = false;
        caseBox->setEnabled(false);
        wordBox->setEnabled(false);
        logic1Box->setEnabled(false);
        logic2Box->setEnabled(false);
        focusBox->setChecked(false);
    } else {
        focusBox->setChecked(canNarrow && focusOnFind);
        caseBox->setChecked(caseSensitive == 1);
        wordBox->setChecked(wordSearch);
        if (wordSearch) {
            logic1Box->setEnabled(false);
            logic2Box->setEnabled(false);
            regularExpressionBox->setEnabled(false);
        }
    }
    regularExpressionBox->setChecked(useRegularExpression);

    connectGroupBox->hide();
    moreGroupBox->hide();
    moreButton->setEnabled(false);
    progressBar->hide();
    // The dialog keeps to its size hint, so it grows by itself when moreCommand shows the hidden
    // groups or startFind the progress bar.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(command1Edit, &QLineEdit::textChanged, this, &GuidedFindDialog::commandTextChanged);
    connect(moreButton, &QAbstractButton::clicked, this, &GuidedFindDialog::moreCommand);
    connect(andButton, &QAbstractButton::clicked, this, &GuidedFindDialog::setAnd);
    connect(orButton, &QAbstractButton::clicked, this, &GuidedFindDialog::setOr);
    connect(notButton, &QAbstractButton::clicked, this, &GuidedFindDialog::setNot);
    connect(wordBox, &QCheckBox::stateChanged, this, &GuidedFindDialog::wordBoxChanged);
    connect(regularExpressionBox, &QCheckBox::stateChanged, this,
        &GuidedFindDialog::regularExpressionBoxChanged);
    connect(switchButton, &QAbstractButton::clicked, this, &GuidedFindDialog::changeDialog);
    connect(okButton, &QAbstractButton::clicked, this, &GuidedFindDialog::startFind);
    connect(cancelButton, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QAbstractButton::clicked, this, &GuidedFindDialog::help);
    // The read-only count at the top takes no typing.
    focusFirstTextField(this);
}

void GuidedFindDialog::setButtons()
{
    FindForm::showConnector(andButton, orButton, notButton, connector);
}

QString GuidedFindDialog::setCommand(
    const QString& value1, const QString& value2, const QString& connectorWord)
{
    return FindCommand::join(model, item1Box->currentIndex(), logic1Box->currentIndex(), value1,
        item2Box->currentIndex(), logic2Box->currentIndex(), value2, connectorWord);
}

// Only ever switches the button on. It stays enabled when the text is cleared, which is why
// moreCommand checks the text again.
void GuidedFindDialog::commandTextChanged(const QString& text)
{
    if (!text.isEmpty())
        moreButton->setEnabled(true);
}

void GuidedFindDialog::moreCommand()
{
    if (command1Edit->text().isEmpty())
        return;
    connectGroupBox->show();
    moreGroupBox->show();
    moreButton->setEnabled(false);
}

// The click has already toggled the button. setButtons sets all three anew, so clicking the
// selected connector cannot leave none checked.
void GuidedFindDialog::setAnd()
{
    connector = 0;
    setButtons();
}

void GuidedFindDialog::setOr()
{
    connector = 1;
    setButtons();
}

void GuidedFindDialog::setNot()
{
    connector = 2;
    setButtons();
}

void GuidedFindDialog::wordBoxChanged(int state)
{
    FindForm::wordSearchChanged(state != Qt::Unchecked, logic1Box, logic2Box, regularExpressionBox);
}

void GuidedFindDialog::regularExpressionBoxChanged(int state)
{
    FindForm::regularExpressionChanged(
        state != Qt::Unchecked, logic1Box, logic2Box, caseBox, wordBox);
}

void GuidedFindDialog::startFind()
{
    const QString value1 = makeFindString(command1Edit->text());
    QString value2 = makeFindString(command2Edit->text());
    static const char* const words[] = { "AND", "OR", "NOT" };
    QString connectorWord = QLatin1String(words[qBound(0, connector, 2)]);
    // Tests the converted value. Returning here keeps the dialog open and the remembered options
    // unchanged.
    if (value1.isEmpty()) {
        Messages::information(
            parentWidget, tr("Find command is empty"), tr("Find command is not entered."));
        return;
    }
    if (value2.isEmpty())
        connectorWord.clear();
    const QString command = setCommand(value1, value2, connectorWord);

    // A disabled narrowing option counts as off and keeps what was remembered.
    const bool narrow = focusBox->isEnabled() && focusBox->isChecked();
    if (focusBox->isEnabled())
        focusOnFind = focusBox->isChecked();
    caseSensitive = caseBox->isChecked() ? 1 : 0;
    wordSearch = wordBox->isChecked();
    useRegularExpression = regularExpressionBox->isChecked();

    // Read before the new search is prepared, so it names the result that was on show when the
    // user pressed OK.
    const int serial = FindCommand::shownSerial(model);
    progressBar->show();
    model->prepareFind();
    Search search(model, progressBar, this);
    search.setParameters(narrow, caseSensitive == 1 ? Qt::CaseSensitive : Qt::CaseInsensitive,
        wordSearch, useRegularExpression);
    const int count = search.execSearch(command, false);
    search.reportUnfinished();
    const QString pattern = search.highlighterPattern();
    // The search gets the bare command and the narrow flag; only the stored text carries the
    // prefix, "#5 AND (...)" for serial 5. Without a hit nothing is stored, yet the dialog still
    // closes as accepted.
    if (count > 0)
        model->setFindResult(count, narrow ? FindCommand::narrowed(serial, command) : command,
            pattern, search.unfinishedRecords());
    accept();
}

// Cancel ends in reject() too, so the flag, set first, is what tells the caller that the other
// dialog is wanted.
void GuidedFindDialog::changeDialog()
{
    switchRequested = true;
    reject();
}

void GuidedFindDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("guidedfinddialog.htm"));
}
