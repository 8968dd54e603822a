// Feeds arbitrary text to the find command parser, as typed or pasted into the command
// find, and compiles every comparison's pattern as a find run would, then matches it
// against a record's worth of text: no crash, a tree or an error code, and no pattern
// that runs without end (the match limit holds).
#include "searchengine.h"
#include "searchtree.h"
#include "userpattern.h"
#include "vocabulary.h"

#include <QRegularExpression>
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace
{

const QString Letters = QStringLiteral("DWQSYKCLGRMNUAETBOJVIP@FZ");

void fail(const char* what)
{
    std::fprintf(stderr, "findfuzz: %s\n", what);
    std::abort();
}

int leaves(const find_node* node, int depth)
{
    if (node == nullptr)
        return 0;
    if (depth > SearchTree::MaxDepth + 1)
        fail("a tree deeper than the parser allows");
    if (node->leaf != nullptr) {
        if (node->leaf->itemNumber < 0 || node->leaf->itemNumber > 29)
            fail("a comparison on no item");
        return 1;
    }
    if (node->left == nullptr && node->right == nullptr)
        fail("a connector without operands");
    return leaves(node->left, depth + 1) + leaves(node->right, depth + 1);
}

void match(const find_node* node, const QString& text)
{
    if (node == nullptr)
        return;
    if (node->leaf != nullptr) {
        // Counting marks as word characters adds no capture a replacement could name.
        const QString& value = node->leaf->value;
        const QString marked = UserPattern::withMarks(value);
        if (marked != value
            && QRegularExpression(marked).captureCount() != QRegularExpression(value).captureCount())
            fail("a pattern whose captures changed when marks joined its words");
        for (bool whole : { false, true }) {
            const QRegularExpression pattern
                = SearchEngine::compilePattern(node->leaf->value, Qt::CaseInsensitive, whole);
            if (pattern.isValid())
                (void)pattern.match(text).hasMatch();
        }
        return;
    }
    match(node->left, text);
    match(node->right, text);
}

} // namespace

// A typed value made ready for a command is read back as exactly that value, whatever
// operators, connectors, parentheses or quotation marks it holds.
void literal(const QString& value)
{
    if (value.isEmpty())
        return;
    SearchTree tree(Letters);
    const find_node* root = tree.setSearchTree(QStringLiteral("W:") + makeFindString(value));
    if (tree.conditionCount() > SearchTree::MaxConditions)
        return;
    if (root == nullptr || root->leaf == nullptr)
        fail("a typed value that made no single comparison");
    if (root->leaf->itemNumber != 1 || root->leaf->comparison != 0 || root->leaf->value != value)
        fail("a typed value that was not read back as it was typed");
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    // Commands are one line of a dialog; longer inputs only slow the search for faults.
    if (size > 4096)
        return 0;
    const QString command
        = QString::fromUtf8(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    literal(command);
    SearchTree tree(Letters);
    const find_node* root = tree.setSearchTree(command);
    if (root == nullptr) {
        if (tree.commandError() >= 0)
            fail("a failed parse without an error code");
        if ((tree.commandError() == SearchTree::TooLong)
            != (tree.conditionCount() > SearchTree::MaxConditions))
            fail("a command refused as too long within the limit, or kept beyond it");
        return 0;
    }
    if (tree.conditionCount() > SearchTree::MaxConditions)
        fail("a tree with more conditions than a find takes");
    if (leaves(root, 0) == 0)
        fail("a tree without a comparison");
    SearchTree::dump(root);
    SearchEngine::checkLogics(root);
    match(root,
        command.left(200) + QStringLiteral(" Smith J, Tanaka K. aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa")
            + QString::fromUtf8(" Über café κύτταρο клетка 細胞 第２報 𐐨"));
    return 0;
}
