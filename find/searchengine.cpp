#include "searchengine.h"

#include "database.h"
#include "datamodel.h"
#include "storetally.h"
#include "texttags.h"
#include "userpattern.h"

#include <QList>

namespace
{

// The stored item that holds the record's group code.
const int GroupItem = 8;

// Sets the busy state for the life of a run, whatever path leaves it.
class BusyGuard
{
public:
    explicit BusyGuard(const std::function<void(bool)>& hook)
        : busy(hook)
    {
        if (busy)
            busy(true);
    }
    ~BusyGuard()
    {
        if (busy)
            busy(false);
    }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    const std::function<void(bool)>& busy;
};

// The text with each unit that is half a character (an item cut inside a pair) as U+FFFD,
// unit for unit: the pattern engine matches nothing at all in a text that is not UTF-16.
QString matchable(const QString& text)
{
    if (text.isValidUtf16())
        return text;
    QString subject = text;
    for (qsizetype i = 0; i < subject.size(); ++i) {
        const QChar c = subject.at(i);
        if (c.isHighSurrogate() && i + 1 < subject.size() && subject.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            subject[i] = QChar::ReplacementCharacter;
    }
    return subject;
}

// after with "\\1" to "\\99" as QString::replace reads them (a number up to the capture
// count) replaced by that capture of m, taken from text.
QString expanded(
    const QString& after, const QRegularExpressionMatch& m, const QString& text, int groups)
{
    QString result;
    for (qsizetype i = 0; i < after.size(); ++i) {
        int no = after.at(i) == u'\\' && i + 1 < after.size() ? after.at(i + 1).digitValue() : -1;
        if (no <= 0 || no > groups) {
            result += after.at(i);
            continue;
        }
        int length = 2;
        const int second = i + 2 < after.size() ? after.at(i + 2).digitValue() : -1;
        if (second >= 0 && no * 10 + second <= groups) {
            no = no * 10 + second;
            length = 3;
        }
        if (m.capturedStart(no) >= 0)
            result += QStringView(text).mid(m.capturedStart(no), m.capturedLength(no));
        i += length - 1;
    }
    return result;
}

// The changes that replace every match of pattern in text by after, as QString::replace
// does; half characters are matched as U+FFFD and kept as they were. finished is false when
// the search ran into the step limit before the end of the text, so that later matches were
// missed.
QList<ShownTextEdit> replacements(
    const QString& text, const QRegularExpression& pattern, const QString& after, bool* finished)
{
    const QString subject = matchable(text);
    QList<ShownTextEdit> edits;
    qsizetype from = 0;
    QRegularExpressionMatchIterator it = pattern.globalMatch(subject);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        edits.append({ m.capturedStart(), m.capturedLength(),
            expanded(after, m, text, pattern.captureCount()) });
        const qsizetype last = m.capturedEnd();
        // After an empty match the search goes on past the next character.
        const bool pair = last + 1 < subject.size() && subject.at(last).isHighSurrogate();
        from = m.capturedLength() > 0 ? last : last + (pair ? 2 : 1);
    }
    *finished = from > subject.size() || pattern.match(subject, from).isValid();
    return edits;
}

// The changes that replace every occurrence of value in text by after, left to right.
QList<ShownTextEdit> plainReplacements(
    const QString& text, const QString& value, const QString& after)
{
    QList<ShownTextEdit> edits;
    for (qsizetype at = text.indexOf(value); at >= 0 && !value.isEmpty();
         at = text.indexOf(value, at + value.size()))
        edits.append({ at, value.size(), after });
    return edits;
}

QString applied(const QString& text, const QList<ShownTextEdit>& edits)
{
    QString result;
    qsizetype last = 0;
    for (const ShownTextEdit& edit : edits) {
        result += QStringView(text).mid(last, edit.start - last);
        result += edit.text;
        last = edit.start + edit.length;
    }
    result += QStringView(text).mid(last);
    return result;
}

// A match that runs into the step limit is no match; it sets *limited.
bool matches(const QRegularExpression& pattern, const QString& text, bool* limited)
{
    const QRegularExpressionMatch m = pattern.match(matchable(text));
    if (!m.isValid())
        *limited = true;
    return m.hasMatch();
}

// Every text, an empty or absent item too, begins with and contains the empty text.
bool containsText(const QString& text, const QString& value, Qt::CaseSensitivity cs)
{
    return value.isEmpty() || text.contains(value, cs);
}

bool beginsWithText(const QString& text, const QString& value, Qt::CaseSensitivity cs)
{
    return value.isEmpty() || text.startsWith(value, cs);
}

} // namespace

SearchEngine::SearchEngine(DataModel* dataModel)
    : model(dataModel)
{
}

void SearchEngine::setParameters(bool narrowDown, Qt::CaseSensitivity cs, bool word, bool pattern)
{
    narrow = narrowDown;
    sensitivity = cs;
    wholeWord = word;
    regularExpression = pattern;
}

void SearchEngine::fail(int code, const QString& detail)
{
    errorCode = code;
    errorDetail = detail;
    if (onError)
        onError(code, detail);
}

void SearchEngine::failParse(const SearchTree& tree)
{
    // A command too long says how many conditions it had.
    fail(tree.commandError(),
        tree.commandError() == SearchTree::TooLong ? QString::number(tree.conditionCount())
                                                   : QString());
}

void SearchEngine::progress(int i, int count)
{
    if (onProgress && count > 0)
        onProgress(int(qint64(100) * i / count));
}

QRegularExpression SearchEngine::compilePattern(
    const QString& pattern, Qt::CaseSensitivity cs, bool whole)
{
    // Settings such as "(*UCP)" count at the start only, so they stay in front of the group
    // a whole match puts the pattern in. A limit among them could undo ours (the last one
    // counts), so such a pattern is refused.
    const qsizetype start = UserPattern::settingsLength(pattern);
    if (UserPattern::setsLimit(pattern))
        return QRegularExpression(QStringLiteral("("));
    QString text = QStringLiteral("(*LIMIT_MATCH=%1)(*LIMIT_DEPTH=%1)").arg(int(MatchLimit))
        + pattern.left(start);
    // Marks count as word characters in \w and \b, as in word search.
    const QString marked = UserPattern::withMarks(pattern.mid(start));
    text += whole ? QStringLiteral("\\A(?:") + marked + QStringLiteral(")\\z") : marked;
    // Word boundaries and classes such as \w know every script, not ASCII only.
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (cs == Qt::CaseInsensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(text, options);
}

QString SearchEngine::leafPattern(const QString& value) const
{
    // In word search the value keeps its pattern characters, as a pattern would. Its edges
    // are \b with marks as word characters, as Qt 4's engine had them: vowel signs and
    // accents written apart belong to their word, and no word ends at them.
    static const QString edge = UserPattern::wordEdge();
    return regularExpression ? value : edge + value + edge;
}

bool SearchEngine::compileLeaves(const find_node* node)
{
    if (node == nullptr)
        return true;
    if (node->leaf != nullptr) {
        const QString text = leafPattern(node->leaf->value);
        Compiled compiled { compilePattern(text, sensitivity),
            compilePattern(text, sensitivity, true) };
        if (!compiled.any.isValid() || !compiled.whole.isValid()) {
            const QString reason = compiled.any.isValid() ? QString() : compiled.any.errorString();
            fail(InvalidPattern,
                node->leaf->value
                    + (reason.isEmpty() ? QString()
                                        : QStringLiteral(" (") + reason + QStringLiteral(")")));
            return false;
        }
        compiled.any.optimize();
        compiled.whole.optimize();
        patterns.insert(node->leaf, compiled);
    }
    return compileLeaves(node->left) && compileLeaves(node->right);
}

bool SearchEngine::checkLogics(const find_node* node)
{
    if (node == nullptr)
        return true;
    if (node->leaf != nullptr && node->leaf->comparison >= 5)
        return false;
    return checkLogics(node->left) && checkLogics(node->right);
}

int SearchEngine::execSearch(const QString& command, bool single)
{
    unfinished = 0;
    errorCode = 0;
    errorDetail.clear();
    patterns.clear();
    SearchTree tree(model);
    const find_node* root = tree.setSearchTree(command);
    if (root == nullptr) {
        failParse(tree);
        return -1;
    }
    if (single && root->logic != SearchTree::Leaf) {
        fail(NotSimple);
        return -1;
    }
    highlightPattern.clear();
    if (root->leaf != nullptr && root->leaf->itemNumber == AllItems && root->leaf->comparison == 0)
        // In word search the editor marks whole words only, as the find matched them; a
        // plain find matched its value as literal text, so the editor marks that text.
        highlightPattern = regularExpression || wholeWord
            ? leafPattern(root->leaf->value)
            : QRegularExpression::escape(root->leaf->value);
    if ((regularExpression || wholeWord) && !checkLogics(root)) {
        fail(NoOrdering);
        return -1;
    }
    if ((regularExpression || wholeWord) && !compileLeaves(root))
        return -1;

    model->setFound(0);
    model->clearItems(&buffer, PlainAccess);
    buffer.logicalNumber = 0;
    BusyGuard busy(onBusy);
    const int count = model->recordNumber();
    int found = 0;
    for (int i = 1; i <= count; ++i) {
        if (i % 10 == 0)
            progress(i, count);
        if (narrow && !model->isFound(i, 0))
            continue;
        if (model->getRecord(i, &buffer) != 0)
            continue;
        limited = false;
        if (find(root)) {
            model->setFound(model->physicalNumber(i));
            ++found;
        }
        if (limited)
            ++unfinished;
    }
    if (onProgress)
        onProgress(100);
    patterns.clear();
    return found;
}

int SearchEngine::checkCommand(const QString& command)
{
    errorCode = 0;
    errorDetail.clear();
    patterns.clear();
    SearchTree tree(model);
    const find_node* root = tree.setSearchTree(command);
    if (root == nullptr) {
        failParse(tree);
        return -1;
    }
    if ((regularExpression || wholeWord) && !checkLogics(root)) {
        fail(NoOrdering);
        return -1;
    }
    const bool compiled = !(regularExpression || wholeWord) || compileLeaves(root);
    patterns.clear();
    return compiled ? 0 : -1;
}

bool SearchEngine::find(const find_node* node)
{
    if (node == nullptr)
        return false;
    switch (node->logic) {
    case SearchTree::Leaf:
        return node->leaf != nullptr && value(node->leaf);
    case SearchTree::And:
        return find(node->left) && find(node->right);
    case SearchTree::Not:
        return find(node->left) && !find(node->right);
    case SearchTree::Or: {
        const bool left = find(node->left);
        const bool right = find(node->right);
        return left || right;
    }
    default:
        return false;
    }
}

QString SearchEngine::itemText(int item)
{
    // The list shows a row number for item 0; a find compares the stored date instead.
    if (item == 0)
        return buffer.item[0];
    // A find compares what the user sees: a typed tag as typed, effects not at all.
    return shownItemText(model->getItemString(item, &buffer, 0));
}

bool SearchEngine::value(const find_leaf* leaf)
{
    if (regularExpression || wholeWord) {
        const auto it = patterns.constFind(leaf);
        if (it == patterns.constEnd())
            return false;
        return regExpValue(leaf, it->any, it->whole);
    }
    const QString& v = leaf->value;
    if (leaf->itemNumber == AllItems) {
        const bool begins = leaf->comparison == 4;
        bool any = false;
        for (int item = 0; item < StoredItemCount && !any; ++item) {
            const QString t = shownItemText(buffer.item[item]);
            any = begins ? beginsWithText(t, v, sensitivity) : containsText(t, v, sensitivity);
        }
        // Negative comparisons over all items: no item holds the value (decision 27).
        return leaf->comparison == 3 || leaf->comparison == 4 ? !any : any;
    }
    if (leaf->itemNumber < 0 || leaf->itemNumber >= ItemCount)
        return false;
    const QString t = itemText(leaf->itemNumber);
    switch (leaf->comparison) {
    case 0:
        return containsText(t, v, sensitivity);
    case 1:
        return beginsWithText(t, v, sensitivity);
    case 2:
        return t.compare(v, sensitivity) == 0;
    case 3:
        return !containsText(t, v, sensitivity);
    case 4:
        return !beginsWithText(t, v, sensitivity);
    case 5:
        return t.compare(v, sensitivity) < 0;
    case 6:
        return t.compare(v, sensitivity) <= 0;
    case 7:
        return t.compare(v, sensitivity) > 0;
    case 8:
        return t.compare(v, sensitivity) >= 0;
    default:
        return false;
    }
}

bool SearchEngine::regExpValue(
    const find_leaf* leaf, const QRegularExpression& pattern, const QRegularExpression& whole)
{
    if (leaf->itemNumber == AllItems) {
        bool somewhere = false;
        bool entire = false;
        for (int item = 0; item < StoredItemCount && !(somewhere && entire); ++item) {
            const QString t = shownItemText(buffer.item[item]);
            if (!somewhere && matches(pattern, t, &limited))
                somewhere = true;
            if (leaf->comparison == 4 && !entire && matches(whole, t, &limited))
                entire = true;
        }
        // Negative comparisons over all items: no item matches (decision 27).
        if (leaf->comparison == 3)
            return !somewhere;
        if (leaf->comparison == 4)
            return !entire;
        return somewhere;
    }
    if (leaf->itemNumber < 0 || leaf->itemNumber >= ItemCount)
        return false;
    const QString t = itemText(leaf->itemNumber);
    switch (leaf->comparison) {
    case 0:
        return matches(pattern, t, &limited);
    case 1: {
        const QRegularExpressionMatch m = pattern.match(matchable(t));
        if (!m.isValid())
            limited = true;
        return m.hasMatch() && m.capturedStart() == 0;
    }
    case 2:
        return matches(whole, t, &limited);
    case 3:
        return !matches(pattern, t, &limited);
    case 4:
        return !matches(whole, t, &limited);
    default:
        return false;
    }
}

int SearchEngine::execReplace(
    int item, const QString& findText, const QString& replacement, bool selectedOnly)
{
    report = ReplaceReport();
    StoreTally tally(model);
    errorCode = 0;
    errorDetail.clear();
    if (item < 0 || item >= StoredItemCount || findText.isEmpty())
        return 0;
    QRegularExpression pattern;
    if (regularExpression || wholeWord) {
        pattern = compilePattern(leafPattern(findText), sensitivity);
        if (!pattern.isValid()) {
            fail(InvalidPattern, findText);
            return 0;
        }
    }
    // What the store keeps: its item length holds the terminating unit too.
    const int limit = maxItemLengths().value(item) - 1;
    BusyGuard busy(onBusy);
    model->clearItems(&buffer, PlainAccess);
    buffer.logicalNumber = 0;
    const int count = model->recordNumber();
    tally.begin();
    for (int i = 1; i <= count; ++i) {
        if (i % 10 == 0)
            progress(i, count);
        const auto target = [&](int n) {
            return model->isFound(n, 0) && (!selectedOnly || model->isSelected(n));
        };
        if (onStep && !onStep(i - 1)) {
            report.stopped = true;
            for (int j = i; j <= count; ++j)
                report.notReached += target(j);
            break;
        }
        if (!target(i))
            continue;
        if (model->getRecord(i, &buffer) != 0) {
            ++report.unreadable;
            continue;
        }
        // The group item holds a code, and a find compares the group's name: the name is
        // what is replaced, and the result must name a group again.
        // Item text is replaced where the user sees it and written back by the item text
        // writer: a typed tag stays text, the effects stay where they were.
        const QString before = item == GroupItem ? itemText(GroupItem) : buffer.item[item];
        const QString shown = item == GroupItem ? before : shownItemText(before);
        bool finished = true;
        const QList<ShownTextEdit> edits = regularExpression || wholeWord
            ? replacements(shown, pattern, replacement, &finished)
            : plainReplacements(shown, findText, replacement);
        if (!finished) {
            ++report.unfinished;
            continue;
        }
        // A change that leaves what the user sees as it was is no change.
        if (edits.isEmpty() || applied(shown, edits) == shown)
            continue;
        QString text
            = item == GroupItem ? applied(before, edits) : editShownItemText(before, edits);
        if (text == before)
            continue;
        if (item == GroupItem) {
            // The store would turn any other text into the first group silently.
            text = model->database()->groupCode(text);
            if (text.isEmpty()) {
                ++report.notGroup;
                continue;
            }
            if (text == buffer.item[item])
                continue;
        }
        // The store ends an item at a NUL, so a text holding one would be cut there.
        if (text.size() > limit || text.contains(QChar(0))) {
            ++report.tooLong;
            continue;
        }
        buffer.item[item] = text;
        buffer.modifiedItems |= 1 << item;
        const int rc = model->putRecord(i, &buffer);
        tally.note(rc, i, buffer);
        if (rc == DataBase::PutIndexFailed) {
            ++report.written;
            if (!model->database()->indexFull())
                ++report.indexFailed;
        } else if (rc < 0) {
            ++report.refused;
            if (report.refusedWhy.isEmpty())
                report.refusedWhy = tally.lastRefusal();
        } else {
            ++report.written;
        }
    }
    report.indexFull = tally.indexFullCount();
    report.storeTrouble = tally.report();
    report.written -= tally.takenBackCount();
    if (onProgress)
        onProgress(100);
    return report.written;
}
