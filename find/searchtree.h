#ifndef SEARCHTREE_H
#define SEARCHTREE_H

#include <QString>
#include <QStringList>

class DataModel;

// One comparison of a find command.
struct find_leaf {
    int itemNumber = 29; // 0 to 28, 29 for all items
    int comparison = 0; // position in the operator list
    QString value;
};

// A node of the logic tree: a connector with two operands, or a leaf.
struct find_node {
    find_node* parent = nullptr;
    find_node* left = nullptr;
    find_node* right = nullptr;
    find_leaf* leaf = nullptr;
    int logic = 0; // 0 leaf, 1 AND, 2 NOT, 4 OR
    QString text;
};

// Turns one find command into a logic tree. It only parses: no record is read and no
// message shown; a failed parse leaves a negative code in commandError().
class SearchTree
{
public:
    enum Logic { Leaf = 0, And = 1, Not = 2, Or = 4 };
    enum Error {
        Empty = -1,
        Parenthesis = -2,
        Quotation = -4,
        EmptyGroup = -6,
        TooDeep = -10,
        GroupMisused = -12,
        TooLong = -14
    };
    // Deeper trees are refused, so that neither the parse nor a walk over the tree can
    // exhaust the stack on a pasted command.
    enum { MaxDepth = 1000 };
    // Commands with more conditions are refused before they are parsed; a chain of them
    // is as deep as it is long, so this keeps such chains within MaxDepth.
    enum { MaxConditions = 1000 };

    explicit SearchTree(DataModel* model);
    // The item letters in item order, for callers without a record model.
    explicit SearchTree(const QString& itemLetters);
    ~SearchTree();
    SearchTree(const SearchTree&) = delete;
    SearchTree& operator=(const SearchTree&) = delete;

    find_node* setSearchTree(const QString& command);
    int commandError() const { return error; }
    // The conditions counted in the last command, whether or not it parsed.
    int conditionCount() const { return conditions; }
    find_node* tree() const { return root; }

    // A readable form of a tree, for checking the parse.
    static QString dump(const find_node* node);

private:
    int analysis(find_node* node);
    find_node* newNode(find_node* parent, const QString& text);
    find_leaf* newLeaf(const QString& text);
    QString removeParenthesis(QString& text);
    QString removeQuatations(QString& text);
    void removeFnode(find_node* node);
    int depth(const find_node* node) const;
    static int countConditions(const QString& text);

    DataModel* model = nullptr;
    QString letters;
    QStringList operators;
    find_node* root = nullptr;
    int error = 0;
    int conditions = 0;
};

#endif
