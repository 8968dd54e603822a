/*
 * Connects the find engine to the user interface of a calling dialog. The constructor hangs hooks
 * on the engine for progress, the wait cursor and errors; most other methods pass straight through
 * to it. A run therefore moves the bar and shows its error box while the call is still going on,
 * and the caller gets just the result.
 */
#include "search.h"

#include "messages.h"

#include <QGuiApplication>
#include <QProgressBar>

// The hooks capture this, which is sound because the engine is a member and ends with the object.
Search::Search(DataModel* dataModel, QProgressBar* bar, QDialog* parent)
    : QDialog(parent)
    , model(dataModel)
    , progressBar(bar)
    , parentDialog(parent)
    , engine(dataModel)
{
    engine.onProgress = [this](int percent) {
        if (progressBar != nullptr)
            progressBar->setValue(percent);
    };
    // Qt stacks override cursors, so each set needs its restore; the engine's BusyGuard makes both
    // calls however the run ends.
    engine.onBusy = [](bool busy) {
        if (busy)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    };
    // The user has seen the error by the time execSearch or checkCommand returns -1.
    engine.onError = [this](int code, const QString& detail) { confirmCommandError(code, detail); };
}

void Search::setParameters(
    bool narrow, Qt::CaseSensitivity sensitivity, bool wholeWord, bool regularExpression)
{
    engine.setParameters(narrow, sensitivity, wholeWord, regularExpression);
}

int Search::execSearch(const QString& command, bool single)
{
    // The engine reports percentages, so the bar must run from 0 to 100 whatever range it had.
    if (progressBar != nullptr)
        progressBar->setRange(0, 100);
    return engine.execSearch(command, single);
}

int Search::checkCommand(const QString& command)
{
    return engine.checkCommand(command);
}

QString Search::highlighterPattern() const
{
    return engine.highlighterPattern();
}

// Every execSearch starts this count afresh; a replace keeps its own in the ReplaceReport.
int Search::unfinishedRecords() const
{
    return engine.unfinishedRecords();
}

QString Search::unfinishedText(int count)
{
    return tr("%1 records could not be searched to the end: the regular expression needed too "
              "many steps on their text, and counted there as not matching.")
        .arg(count);
}

void Search::reportUnfinished()
{
    const int count = engine.unfinishedRecords();
    if (count > 0)
        Messages::warning(
            parentDialog, tr("Finding strings in the records"), unfinishedText(count));
}

int Search::execReplace(
    int item, const QString& find, const QString& replacement, bool selectedOnly)
{
    if (progressBar != nullptr)
        progressBar->setRange(0, 100);
    return engine.execReplace(item, find, replacement, selectedOnly);
}

// An empty function removes the check, and the replace then runs through without asking.
void Search::setStepCheck(std::function<bool(int)> check)
{
    engine.onStep = std::move(check);
}

// The reference is to the engine's own report, which the next execReplace overwrites.
const ReplaceReport& Search::replaceReport() const
{
    return engine.replaceReport();
}

// A code without a case, such as -9, gives a null string.
QString Search::commandErrorText(int code, const QString& detail)
{
    switch (code) {
    case -1:
        return tr("Find command is empty.");
    case -2:
        return tr("Parenthesis is not balanced.");
    case -3:
        return tr("Bracket is not balanced.");
    case -4:
        return tr("Quation marks are not balanced.");
    case -5:
        return tr("Find command should be a simple phrase.");
    case -6:
        return tr("Find command is not given.");
    case -7:
        return tr("Node creation failed.");
    case -8:
        return tr("Leaf creation failed.");
    case -10:
        return tr("Find logic is inappropriate.");
    case -11:
        return tr("Comparison with regular expression (including word search) unacceptable.");
    case -12:
        return tr("Misusage of (...). All string containing (...) should be embraced in \"....\".");
    // Here detail is the number of conditions the command had, supplied by failParse.
    case SearchTree::TooLong:
        return tr("The find command is too long: it has %1 conditions, and a find takes at "
                  "most %2.")
            .arg(detail, QString::number(SearchTree::MaxConditions));
    // Here detail is the pattern, followed in a find by the pattern engine's reason in parentheses
    // when it has one.
    case SearchEngine::InvalidPattern:
        return tr("The regular expression is not valid: %1").arg(detail);
    default:
        return QString();
    }
}

void Search::confirmCommandError(int code, const QString& detail)
{
    Messages::information(parentDialog, tr("Find command error"), commandErrorText(code, detail));
}

// Tests the record now in the engine's buffer, so it tells something only once a record has been
// read there.
bool Search::find(find_node* node)
{
    return engine.find(node);
}

// With a pattern or word search the leaf needs its compiled pattern; execSearch clears those at
// its end, and without one the answer is false.
bool Search::value(find_leaf* leaf)
{
    return engine.value(leaf);
}

// False as soon as one leaf has a comparison of 5 or more, the ordering ones, which a pattern
// cannot answer.
bool Search::checkLogics(find_node* node)
{
    return SearchEngine::checkLogics(node);
}
