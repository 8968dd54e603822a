/*
 * Runs a find command typed by the user and stores its hits in the model as a find result. The
 * options and past commands sit in file-level variables: startFind updates them, the next dialog
 * starts from them and resetOptions clears them. The item and logic buttons merely insert text
 * into the command field. changeDialog closes the dialog with the same code as Cancel, so a caller
 * has to check switchRequested to tell the two apart.
 */
#include "complexfinddialog.h"

#include "datamodel.h"
#include "dialogbuttons.h"
#include "findcommand.h"
#include "helpbrowser.h"
#include "messages.h"
#include "search.h"
#include "vocabulary.h"

namespace
{

// What the last complex find used, for the life of the program.
QStringList commands;
bool focusOnFind = false;
// Held as 0 or 1; startFind turns it into the Qt case setting for the search.
int caseSensitive = 0;
bool wordSearch = false;

} // namespace

QStringList ComplexFindDialog::history()
{
    return commands;
}

void ComplexFindDialog::resetOptions()
{
    commands.clear();
    focusOnFind = false;
    caseSensitive = 0;
    wordSearch = false;
}

ComplexFindDialog::ComplexFindDialog(DataModel* dataModel, QWidget* parent)
    : QDialog(parent)
    , model(dataModel)
    , parentWidget(parent)
    , operatorHeadings(logicHeadings())
{
    setupUi(this);
    // With findNumber() at 0 this is find 1 and there is no earlier one to narrow, so focusBox is
    // disabled; from 2 on it can be used.
    nextNumber = model->findNumber() + 1;
    findTurnEdit->setText(QStringLiteral("%1").arg(nextNumber));
    const bool canNarrow = nextNumber > 1;
    focusBox->setEnabled(canNarrow);

    itemBox->addItem(tr("All Items"));
    // Starts at 1 because entry 0 stands for all items. Box index and item number therefore agree,
    // and itemSelected can pass the index on as it is.
    for (int item = 1; item < model->totalItemNumber(); ++item)
        itemBox->addItem(model->itemHeader(item));
    itemBox->setCurrentIndex(0);
    logicBox->addItems(operatorHeadings);
    logicBox->setCurrentIndex(0);

    commandBox->addItems(commands);
    // An editable combo box shows its first entry once items are added, so the text is emptied to
    // start with a blank command.
    commandBox->setEditText(QString());

    // A disabled narrowing option shows off; the remembered state stays for later.
    focusBox->setChecked(canNarrow && focusOnFind);
    caseBox->setChecked(caseSensitive == 1);
    wordBox->setChecked(wordSearch);
    // wordBoxChanged is connected further down and does not run for the setChecked above, so its
    // effect on logicBox is applied here by hand.
    if (wordSearch) {
        logicBox->setCurrentIndex(0);
        logicBox->setEnabled(false);
    }

    progressBar->hide();
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(itemButton, &QAbstractButton::clicked, this, &ComplexFindDialog::itemSelected);
    connect(logicButton, &QAbstractButton::clicked, this, &ComplexFindDialog::logicSelected);
    connect(wordBox, &QCheckBox::stateChanged, this, &ComplexFindDialog::wordBoxChanged);
    connect(switchButton, &QAbstractButton::clicked, this, &ComplexFindDialog::changeDialog);
    connect(okButton, &QAbstractButton::clicked, this, &ComplexFindDialog::startFind);
    connect(cancelButton, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QAbstractButton::clicked, this, &ComplexFindDialog::help);
    // The read-only count at the top takes no typing.
    focusFirstTextField(this);
}

// Inserts at the cursor and replaces selected text, so a command can be put together piece by
// piece. The focus goes back to the field for further typing.
void ComplexFindDialog::itemSelected()
{
    commandBox->lineEdit()->insert(FindCommand::itemName(model, itemBox->currentIndex()));
    commandBox->setFocus();
}

void ComplexFindDialog::logicSelected()
{
    commandBox->lineEdit()->insert(logicStrings().value(logicBox->currentIndex()));
    commandBox->setFocus();
}

// While word search is on, the operator is held at entry 0 and cannot be changed; switching it off
// enables the box but does not bring back the earlier choice.
void ComplexFindDialog::wordBoxChanged(int state)
{
    if (state != Qt::Unchecked)
        logicBox->setCurrentIndex(0);
    logicBox->setEnabled(state == Qt::Unchecked);
}

void ComplexFindDialog::startFind()
{
    const QString command = commandBox->lineEdit()->text();
    if (command.isEmpty()) {
        Messages::information(
            parentWidget, tr("Find command is incomplete"), tr("Find command is not entered."));
        return;
    }
    const bool narrow = focusBox->isEnabled() && focusBox->isChecked();
    if (focusBox->isEnabled())
        focusOnFind = focusBox->isChecked();
    caseSensitive = caseBox->isChecked() ? 1 : 0;
    wordSearch = wordBox->isChecked();

    // Read before prepareFind and the new search change the model's finds, so it reflects the
    // state in which the user started this one.
    const int serial = FindCommand::shownSerial(model);
    model->prepareFind();
    progressBar->show();
    Search search(model, progressBar, this);
    search.setParameters(
        narrow, caseSensitive == 1 ? Qt::CaseSensitive : Qt::CaseInsensitive, wordSearch, false);
    const int count = search.execSearch(command, false);
    search.reportUnfinished();
    const QString pattern = search.highlighterPattern();
    // A find without hits is neither stored nor added to the history, yet its options are
    // remembered and the dialog still closes as accepted.
    if (count > 0) {
        commands.append(command);
        // Drops the oldest commands from the front until HistorySize are left. A command used
        // twice is listed twice.
        while (commands.size() > HistorySize)
            commands.removeFirst();
        model->setFindResult(count, narrow ? FindCommand::narrowed(serial, command) : command,
            pattern, search.unfinishedRecords());
    }
    accept();
}

void ComplexFindDialog::changeDialog()
{
    switchRequested = true;
    reject();
}

void ComplexFindDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("complexfinddialog.htm"));
}
