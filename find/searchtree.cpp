/*
 * Parses a find command into a binary tree whose inner nodes are connectors and whose leaves are
 * single comparisons. setSearchTree reduces connector words to single characters and counts the
 * conditions; analysis then splits the text recursively and hands a piece without connector or
 * group to newLeaf. Quoted text is skipped while connectors, groups and comparison operators are
 * looked for, and loses its marks only in the leaf. The tree belongs to the SearchTree object: the
 * next setSearchTree call or the destructor frees it, so a returned node must not be kept longer.
 */
#include "searchtree.h"

#include "datamodel.h"
#include "vocabulary.h"

#include <QList>
#include <QPair>
#include <QStringView>

namespace
{

const QChar Quote(u'"');

// The quotation mark closing the one at open, or -1.
int closingQuote(const QString& text, int open)
{
    // Doubled marks need no special case here: "a""b" is seen as two adjoining quoted stretches, 0
    // to 2 and 3 to 5, and callers that step from one to the next skip both.
    return int(text.indexOf(Quote, open + 1));
}

// The ")" closing the "(" at open, or -1. Parentheses between quotation marks are text.
int matchingParenthesis(const QString& text, int open)
{
    int nesting = 0;
    for (int i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == Quote) {
            const int close = closingQuote(text, i);
            // An unclosed mark inside a group ends the search as well, so analysis reports ("a as
            // Parenthesis and not as Quotation.
            if (close < 0)
                return -1;
            i = close;
        } else if (c == u'(') {
            ++nesting;
        } else if (c == u')' && --nesting == 0) {
            return i;
        }
    }
    return -1;
}

// The text with every connector word or symbol outside quotation marks replaced by its
// character: a quoted value is literal text, connector words in it included.
QString normalised(const QString& command)
{
    // The words carry their blanks, so "Android" is left alone and "a and b" becomes "a*b". The
    // doubled symbols must shrink to one character, because analysis cuts out exactly one; the
    // second half would otherwise leave an empty operand.
    static const QList<QPair<QString, QString>> connectors = {
        { QStringLiteral(" AND "), QStringLiteral("*") },
        { QStringLiteral(" OR "), QStringLiteral("+") },
        { QStringLiteral(" NOT "), QStringLiteral("!") },
        { QStringLiteral("||"), QStringLiteral("+") },
        { QStringLiteral("&&"), QStringLiteral("*") },
    };
    QString text;
    int from = 0;
    while (from < command.size()) {
        const int open = int(command.indexOf(Quote, from));
        QString plain = command.mid(from, open < 0 ? -1 : open - from);
        for (const auto& connector : connectors)
            plain.replace(connector.first, connector.second, Qt::CaseInsensitive);
        text += plain;
        if (open < 0)
            break;
        const int close = closingQuote(command, open);
        // An unclosed quotation mark is reported by the analysis; its text stays as it is.
        const int end = close < 0 ? int(command.size()) : close + 1;
        text += QStringView(command).mid(open, end - open);
        from = end;
    }
    return text;
}

// The text with every character between quotation marks, and the marks, blanked out, so
// that operators are looked for outside quoted values only.
QString unquotedPart(const QString& text)
{
    // Blanking keeps the length, so a position found in the result is valid in the original:
    // T="a=b" becomes T= and five blanks, and the only "=" left is at 1.
    QString masked = text;
    for (int i = 0; i < masked.size(); ++i) {
        if (masked.at(i) != Quote)
            continue;
        const int close = closingQuote(masked, i);
        const int end = close < 0 ? int(masked.size()) - 1 : close;
        for (int k = i; k <= end; ++k)
            masked[k] = u' ';
        i = end;
    }
    return masked;
}

// The literal string when text is one quoted value (a doubled mark inside it standing for
// one mark), else a null string.
QString quotedLiteral(const QString& text)
{
    if (text.size() < 2 || !text.startsWith(Quote) || !text.endsWith(Quote))
        return QString();
    QString literal = QStringLiteral("");
    for (int i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != Quote) {
            literal += c;
        } else if (i == text.size() - 1) {
            return literal;
        } else if (text.at(i + 1) == Quote) {
            literal += Quote;
            ++i;
        } else {
            return QString();
        }
    }
    // Reached when the last mark was used up as the second half of a doubled one, as in "a"" with
    // its three marks.
    return QString();
}

} // namespace

SearchTree::SearchTree(DataModel* dataModel)
    : model(dataModel)
    , operators(logicStrings())
{
    if (model != nullptr) {
        // The place of a letter in this string is its item number, which newLeaf relies on, so the
        // letters must be added in item order.
        for (int item = 0; item < model->totalItemNumber(); ++item)
            letters += model->itemHeaderChar(item);
    }
}

SearchTree::SearchTree(const QString& itemLetters)
    : letters(itemLetters)
    , operators(logicStrings())
{
}

SearchTree::~SearchTree()
{
    if (root != nullptr)
        removeFnode(root);
}

// After a failure the result is null, but the partly built tree stays in root, where tree() still
// returns it, until the next call or the destructor removes it.
find_node* SearchTree::setSearchTree(const QString& command)
{
    const QString text = normalised(command);
    if (root != nullptr)
        removeFnode(root);
    root = newNode(nullptr, text);
    // A chain of 1000 conditions has 999 connectors and puts its deepest leaf on level 1000, which
    // analysis still accepts. Counting first spares the recursion for longer commands.
    conditions = countConditions(text);
    error = conditions > MaxConditions ? TooLong : analysis(root);
    return error == 0 ? root : nullptr;
}

// Splits at the loosest connector outside groups and quotes: OR before AND before NOT. So a+b*c
// becomes a OR (b AND c), and a*b!c becomes a AND (b NOT c). Returns 0 or the first error met, the
// left operand being analysed before the right.
int SearchTree::analysis(find_node* node)
{
    const int levels = depth(node);
    // A group that is the whole text is opened in place and its inside analysed again;
    // each group opened counts as a level of nesting.
    for (int opened = 0;; ++opened) {
        if (levels + opened > MaxDepth)
            return TooDeep;
        const QString text = node->text.trimmed();
        if (text.isEmpty())
            return Empty;
        int andAt = -1;
        int notAt = -1;
        int orAt = -1;
        bool group = false;
        // The scan stops at the first OR but runs on to the last AND and NOT. Taking the last one
        // groups from the left, which matters for NOT: a!b!c must mean (a NOT b) NOT c.
        for (int i = 0; i < text.size() && orAt < 0; ++i) {
            const QChar c = text.at(i);
            if (c == u'(') {
                const int close = matchingParenthesis(text, i);
                if (close < 0)
                    return Parenthesis;
                group = true;
                i = close;
            } else if (c == Quote) {
                const int close = closingQuote(text, i);
                if (close < 0)
                    return Quotation;
                i = close;
            } else if (c == u'*' || c == u'&') {
                andAt = i;
            } else if (c == u'!') {
                const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
                // A "!" directly before ":" or "=" is no connector and stays in the text for
                // newLeaf; countConditions must apply the same test.
                if (next != u':' && next != u'=')
                    notAt = i;
            } else if (c == u'+' || c == u'|') {
                orAt = i;
            }
        }
        int at = -1;
        int logic = Leaf;
        if (orAt >= 0) {
            at = orAt;
            // An AND or NOT at position 0 has no left operand and is not split at, whereas a
            // leading OR is, and its empty left side then gives Empty.
            logic = Or;
        } else if (andAt > 0) {
            at = andAt;
            logic = And;
        } else if (notAt > 0) {
            at = notAt;
            logic = Not;
        }
        if (at >= 0) {
            node->logic = logic;
            // Both children are linked to their parent before they are analysed: depth climbs the
            // parent links, and removeFnode can reach them if the parse fails halfway.
            node->left = newNode(node, text.left(at));
            node->right = newNode(node, text.mid(at + 1));
            const int result = analysis(node->left);
            return result != 0 ? result : analysis(node->right);
        }
        if (!group) {
            node->logic = Leaf;
            node->leaf = newLeaf(text);
            return 0;
        }
        // Only "()" gets here as EmptyGroup; "( )" is opened first and its blank inside gives
        // Empty on the next round.
        if (text.size() <= 2)
            return EmptyGroup;
        if (!text.startsWith(u'(') || !text.endsWith(u')'))
            return GroupMisused;
        QString inner = text;
        node->text = removeParenthesis(inner);
    }
}

find_node* SearchTree::newNode(find_node* parent, const QString& text)
{
    auto* node = new find_node;
    node->parent = parent;
    node->text = text;
    return node;
}

find_leaf* SearchTree::newLeaf(const QString& text)
{
    auto* leaf = new find_leaf;
    // An operator between quotation marks is part of the value.
    const QString outside = unquotedPart(text);
    int comparison = -1;
    int position = -1;
    // The last operator in the list that occurs wins, not the leftmost in the text. An operator
    // that contains another must therefore stand after it in the list, or the shorter one would be
    // taken.
    for (int k = 0; k < operators.size(); ++k) {
        const int at = int(outside.indexOf(operators.at(k)));
        if (at >= 0) {
            comparison = k;
            position = at;
        }
    }
    if (comparison < 0) {
        leaf->itemNumber = AllItems;
        leaf->comparison = 0;
        QString value = text;
        leaf->value = removeQuatations(value);
        return leaf;
    }
    leaf->comparison = comparison;
    QString value = text.mid(position + operators.at(comparison).size());
    leaf->value = removeQuatations(value);
    leaf->itemNumber = AllItems;
    const QString name = text.left(position).trimmed();
    if (position == 0 || name.isEmpty() || name == QLatin1String("All")
        || name == QLatin1String("all"))
        return leaf;
    // Only the first letter of the name counts, in upper case, so "title" is looked up as T. A
    // letter that belongs to no item leaves the leaf on all items.
    const QChar letter = name.at(0).toUpper();
    const int item = letters.indexOf(letter);
    if (item >= 0)
        leaf->itemNumber = item;
    return leaf;
}

// Changes its argument as well as returning it, so the caller passes a copy. The text becomes
// empty when no closed group is found.
QString SearchTree::removeParenthesis(QString& text)
{
    const int open = text.indexOf(u'(');
    const int close = open < 0 ? -1 : matchingParenthesis(text, open);
    text = close < 0 ? QString() : text.mid(open + 1, close - open - 1);
    return text;
}

QString SearchTree::removeQuatations(QString& text)
{
    // A quoted value is taken literally, blanks at its ends included; two marks alone stay.
    text = text.trimmed();
    if (text.size() > 2) {
        const QString literal = quotedLiteral(text);
        if (!literal.isNull())
            text = literal;
    }
    return text;
}

// Frees children before their node, and clears root when that is the node removed, so that the
// destructor does not free it again. The recursion goes no deeper than the MaxDepth limit kept by
// analysis.
void SearchTree::removeFnode(find_node* node)
{
    if (node == nullptr)
        return;
    removeFnode(node->left);
    removeFnode(node->right);
    delete node->leaf;
    if (node == root)
        root = nullptr;
    delete node;
}

// One more than the connectors outside quotation marks, as the analysis splits at them.
int SearchTree::countConditions(const QString& text)
{
    int count = 1;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == Quote) {
            const int close = text.indexOf(Quote, i + 1);
            if (close < 0)
                break;
            i = close;
        } else if (c == u'*' || c == u'&' || c == u'+' || c == u'|') {
            // Connectors inside groups count too, and so does a leading one that analysis will not
            // split at, so the count can exceed the number of leaves.
            ++count;
        } else if (c == u'!') {
            const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
            if (next != u':' && next != u'=')
                ++count;
        }
    }
    return count;
}

// Counts the node itself, so the root is on level 1.
int SearchTree::depth(const find_node* node) const
{
    int levels = 0;
    for (; node != nullptr; node = node->parent)
        ++levels;
    return levels;
}

QString SearchTree::dump(const find_node* node)
{
    if (node == nullptr)
        return QString();
    if (node->logic == Leaf) {
        // A node that was never analysed, such as the root after TooLong, still has logic 0 but no
        // leaf.
        if (node->leaf == nullptr)
            return QStringLiteral("?");
        return QStringLiteral("%1/%2/%3")
            .arg(node->leaf->itemNumber)
            .arg(node->leaf->comparison)
            .arg(node->leaf->value);
    }
    const QString word = node->logic == And ? QStringLiteral("AND")
        : node->logic == Not                ? QStringLiteral("NOT")
        : node->logic == Or                 ? QStringLiteral("OR")
                                            : QStringLiteral("?");
    // One call fills in all three parts, so a "%2" inside an operand's value is not taken for a
    // place marker.
    return QStringLiteral("(%1 %2 %3)").arg(dump(node->left), word, dump(node->right));
}
