/*
 * Replaces a string in one item of the records that a find turns up. The constructor sets the
 * boxes from three file-level flags and the settings; startFind then does the whole job and closes
 * the dialog. It runs the find, stores it as a new turn, asks, and replaces in the marked records,
 * with one Search object serving both runs. The order counts: selectedTargets reads the marks
 * under the turn not stored yet, whereas execReplace asks for turn 0. What the engine left
 * unchanged goes into one warning built from its report.
 */
#include "replacedialog.h"

#include "datamodel.h"
#include "dialogbuttons.h"
#include "findcommand.h"
#include "helpbrowser.h"
#include "longcommand.h"
#include "messages.h"
#include "search.h"
#include "searchtree.h"
#include "settings.h"
#include "vocabulary.h"

namespace
{

// What the last replacement used, for the life of the program.
bool focusOnFind = false;
// At most one of these two is in force: the constructor drops wordSearch when useRegularExpression
// is set, and the box handlers keep the boxes exclusive.
bool wordSearch = false;
bool useRegularExpression = false;

// The value the find compares with: the prepared string as the command reader takes it.
QString lookedFor(DataModel* model, const QString& command)
{
    // Gives a null string when the command does not parse or its root is not a single condition.
    // The value is returned as a QString of its own, so it outlives the tree.
    SearchTree tree(model);
    const find_node* root = tree.setSearchTree(command);
    return root != nullptr && root->leaf != nullptr ? root->leaf->value : QString();
}

} // namespace

// Clears the flags held in memory; the replaceSelectedOnly entry in the settings stays as it is.
void ReplaceDialog::resetOptions()
{
    focusOnFind = false;
    wordSearch = false;
    useRegularExpression = false;
}

ReplaceDialog::ReplaceDialog(DataModel* dataModel, QWidget* parent)
    : QDialog(parent)
    , model(dataModel)
{
    setupUi(this);
    // With findNumber() at 0 the dialog shows 1 and narrowing is off, as there is no earlier find
    // to narrow; with 3 it shows 4 and narrowing can be chosen.
    const int next = model->findNumber() + 1;
    findTurnEdit->setText(QStringLiteral("%1").arg(next));
    const bool canNarrow = next > 1;
    focusBox->setEnabled(canNarrow);

    if (model->selectedNumber() <= 0) {
        selectOnlyBox->setEnabled(false);
        selectOnlyBox->setChecked(false);
    } else {
        selectOnlyBox->setChecked(
            Settings()
                .read(QStringLiteral("find"), QStringLiteral("replaceSelectedOnly"), true)
                .toBool());
    }

    // The group item is offered too: the engine replaces in the group's name, as the find
    // compares it, and keeps every record in a group.
    for (int item = 1; item < StoredItemCount; ++item)
        itemBox->addItem(model->itemHeader(item));
    itemBox->setCurrentIndex(0);

    // The box shows a fixed rule: startFind passes Qt::CaseSensitive whatever it says, because the
    // engine's plain replace looks for its value case-sensitively.
    caseBox->setChecked(true);
    caseBox->setEnabled(false);

    // The signals are not connected yet, so the handlers do not run here and the enabled states
    // have to be set by hand.
    if (useRegularExpression) {
        wordSearch = false;
        wordBox->setEnabled(false);
        focusBox->setChecked(false);
    } else {
        focusBox->setChecked(canNarrow && focusOnFind);
        wordBox->setChecked(wordSearch);
        regularExpressionBox->setEnabled(!wordSearch);
    }
    regularExpressionBox->setChecked(useRegularExpression);

    progressBar->hide();
    // The dialog takes the size its layout asks for, so it grows by itself when startFind shows
    // the hidden progress bar.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(okButton, &QAbstractButton::clicked, this, &ReplaceDialog::startFind);
    connect(cancelButton, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QAbstractButton::clicked, this, &ReplaceDialog::help);
    connect(wordBox, &QCheckBox::stateChanged, this, &ReplaceDialog::wordBoxChanged);
    connect(regularExpressionBox, &QCheckBox::stateChanged, this,
        &ReplaceDialog::regularExpressionBoxChanged);
    // The read-only count at the top takes no typing.
    focusFirstTextField(this);
}

// Unticking the other box fires its own handler, which enables this one again; the exchange ends
// there, since that handler unticks nothing on Unchecked.
void ReplaceDialog::wordBoxChanged(int state)
{
    if (state != Qt::Unchecked)
        regularExpressionBox->setChecked(false);
    regularExpressionBox->setEnabled(state == Qt::Unchecked);
}

void ReplaceDialog::regularExpressionBoxChanged(int state)
{
    if (state != Qt::Unchecked)
        wordBox->setChecked(false);
    wordBox->setEnabled(state == Qt::Unchecked);
}

// Records marked by the find just made (not stored yet) that are also selected.
int ReplaceDialog::selectedTargets()
{
    // setFindResult has not run, so the marks are under the turn after the last one: with
    // findTurn() at 3 they are read at 4.
    const int pending = model->findTurn() + 1;
    int count = 0;
    for (int i = 1; i <= model->recordNumber(); ++i) {
        if (model->isFound(i, pending) && model->isSelected(i))
            ++count;
    }
    return count;
}

void ReplaceDialog::startFind()
{
    const bool narrow = focusBox->isEnabled() && focusBox->isChecked();
    // A disabled box says nothing about the user's wish, so the remembered choice is kept for a
    // later dialog.
    if (focusBox->isEnabled())
        focusOnFind = focusBox->isChecked();
    wordSearch = wordBox->isChecked();
    useRegularExpression = regularExpressionBox->isChecked();

    const QString prepared = makeFindString(commandEdit->text());
    if (prepared.isEmpty()) {
        reject();
        return;
    }
    const bool selectedOnly = model->selectedNumber() > 0 && selectOnlyBox->isChecked();
    // Item 0 is not offered, so row 0 of the box is item 1.
    const int item = itemBox->currentIndex() + 1;
    // A header character T and a prepared string abc make the command T:abc.
    const QString command = QString(model->itemHeaderChar(item)) + QLatin1Char(':') + prepared;
    const QString replacement = replaceEdit->text();

    // Taken before the new find changes the model, as it goes into the stored text of a narrowed
    // find.
    const int serial = FindCommand::shownSerial(model);
    model->prepareFind();
    progressBar->show();
    Search search(model, progressBar, this);
    // The engine keeps these for execReplace too, so find and replace match by the same rules.
    search.setParameters(narrow, Qt::CaseSensitive, wordSearch, useRegularExpression);
    // The true asks for a single condition; a command joined by logic is refused. Any refused
    // command gives -1, which passes into targets and ends in the branch for no records.
    const int count = search.execSearch(command, true);
    const int targets = selectedOnly && count > 0 ? selectedTargets() : count;

    // Records the pattern could not search to the end are neither found nor replaced.
    const QString unsearched = search.unfinishedRecords() > 0
        ? QLatin1Char('\n') + Search::unfinishedText(search.unfinishedRecords())
        : QString();
    if (targets <= 0) {
        Messages::information(this, tr("Replacing strings in the records"),
            tr("No record as the target of replacement was found.") + unsearched);
        accept();
        return;
    }
    // The find is stored with its full count, not targets, and before the question, so it remains
    // even if the user declines to replace.
    model->setFindResult(count, narrow ? FindCommand::narrowed(serial, command) : command,
        QString(), search.unfinishedRecords());
    model->setShowTurn(model->findTurn());

    // Taken from the parsed command rather than the typed text, so the replace looks for what the
    // find compared. execReplace changes nothing when it is empty.
    const QString findText = lookedFor(model, command);
    QString question = tr("%1 records found.\n").arg(count);
    if (selectedOnly)
        question += tr("%1 records found in selected records.\n").arg(targets);
    // The note starts with a newline for the other message; here that is cut off and one is put at
    // the end.
    if (!unsearched.isEmpty())
        question += unsearched.mid(1) + QLatin1Char('\n');
    // Both arguments go in at one pass, so a %2 inside the looked-for text stays as typed.
    question += tr("Start replacing [%1] with [%2]?").arg(findText, replacement);
    const QString title = tr("Replace strings in %1").arg(model->itemHeader(item));
    if (Messages::question(this, title, question) == QMessageBox::Ok) {
        {
            // Events are handled between records, and Cancel stops there: each record is
            // written whole or not at all.
            LongCommand command(
                this, tr("Replacing strings in the records..."), model->recordNumber(), true);
            // The engine passes the number of records already gone through, 0 before the first,
            // and stops when the answer is false.
            search.setStepCheck([&command](int done) { return command.step(done); });
            search.execReplace(item, findText, replacement, selectedOnly);
            // The check refers to the local LongCommand, so it must go before that object does.
            search.setStepCheck(nullptr);
        }
        const ReplaceReport& report = search.replaceReport();
        Settings().write(
            QStringLiteral("find"), QStringLiteral("replaceSelectedOnly"), selectedOnly);
        if (!report.clean())
            reportLeftUnchanged(report, item);
    }
    accept();
}

// Builds one line for each reason that occurred, so several can stand together in a single box.
void ReplaceDialog::reportLeftUnchanged(const ReplaceReport& report, int item)
{
    QStringList lines;
    // notReached counts remaining targets, not remaining records: stopped before record 5 of 10
    // with targets 6 and 9, it is 2.
    if (report.stopped)
        lines << tr("The replacement was stopped: %1 records were changed; %2 records were not "
                    "reached and are unchanged.")
                     .arg(QString::number(report.written), QString::number(report.notReached));
    // The engine also counts here a new text that holds a NUL character.
    if (report.tooLong > 0)
        lines << tr("%1 records were left unchanged: the new text would not fit in the item.")
                     .arg(report.tooLong);
    if (report.notGroup > 0)
        lines << tr("%1 records were left unchanged: the new text in %2 would not be the "
                    "name of a group.")
                     .arg(QString::number(report.notGroup), model->itemHeader(item));
    if (report.unfinished > 0)
        lines << tr("%1 records were left unchanged: the regular expression needed too many "
                    "steps on their text.")
                     .arg(report.unfinished);
    // The count covers all refusals, but refusedWhy keeps the first reason that was not empty.
    if (report.refused > 0)
        lines << tr("%1 records were left unchanged: %2.")
                     .arg(QString::number(report.refused),
                         report.refusedWhy.isEmpty() ? tr("the data file could not be written")
                                                     : report.refusedWhy);
    if (report.unreadable > 0)
        lines << tr("%1 records could not be read and were left unchanged.").arg(report.unreadable);
    // These records are counted in written as well. The engine leaves out of this number the
    // failures it meets while the index is full.
    if (report.indexFailed > 0)
        lines << tr("%1 records were changed but the index could not be updated.")
                     .arg(report.indexFailed);
    if (!report.storeTrouble.isEmpty())
        lines << report.storeTrouble;
    Messages::warning(this, tr("Replacing strings in the records"), lines.join(QLatin1Char('\n')));
}

void ReplaceDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("replacedialog.htm"));
}
