/*
 * Feeds typed find commands to SearchTree and checks either the text dump of the resulting tree or
 * the error code. The rows of parse_data pair one command with one outcome, while literalValue
 * starts from a bare value, lets makeFindString prepare it and expects the parser to give the same
 * value back. The last two tests work on the limits for the number of conditions and for nested
 * parentheses. The parsers are all built over the one Letters string, so the item numbers expected
 * here follow from the order of that string.
 */
#include "searchtree.h"
#include "testsupport.h"
#include "vocabulary.h"

#include <QtTest>

// The find command parser: precedence, grouping, quoting and every quirk of the language,
// checked against a dump of the tree ("item/comparison/value" leaves) or the error code.
class tst_SearchTree : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void literalValue_data();
    void literalValue();
    void depthLimit();
    void deepGroups();
};

namespace
{
// The position of a letter is the item number shown in a leaf: D is 0, W is 1, Q is 2, A is 13 and
// @ is 22. Moving a letter breaks the expected trees, and X must stay absent for the unknown
// letter row.
const QString Letters = QStringLiteral("DWQSYKCLGRMNUAETBOJVIP@FZ");
}

// In the expected leaves the middle number is 0 for a colon, 1 for =, 2 for ==, 3 for a negated
// colon, 4 for !=, 5 for < and 8 for >=. Item 29 is what a condition gets when no item letter is
// recognised.
void tst_SearchTree::parse_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("tree"); // empty when the parse fails
    QTest::addColumn<int>("error");

    QTest::newRow("and before or") << "A:x AND B:y OR C:z"
                                   << "((13/0/x AND 16/0/y) OR 6/0/z)" << 0;
    QTest::newRow("or splits first") << "A:x OR B:y AND C:z"
                                     << "(13/0/x OR (16/0/y AND 6/0/z))" << 0;
    // OR chains nest to the right, since the split is at the first OR; the AND chain below nests
    // to the left, since its split is at the last AND.
    QTest::newRow("or chain") << "a OR b OR c"
                              << "(29/0/a OR (29/0/b OR 29/0/c))" << 0;
    QTest::newRow("and chain") << "a AND b AND c"
                               << "((29/0/a AND 29/0/b) AND 29/0/c)" << 0;
    QTest::newRow("not tightest") << "a AND b NOT c"
                                  << "(29/0/a AND (29/0/b NOT 29/0/c))" << 0;
    QTest::newRow("not then and") << "a NOT b AND c"
                                  << "((29/0/a NOT 29/0/b) AND 29/0/c)" << 0;
    QTest::newRow("lower case and") << "A:x and B:y"
                                    << "(13/0/x AND 16/0/y)" << 0;
    QTest::newRow("mixed case or") << "A:x Or B:y"
                                   << "(13/0/x OR 16/0/y)" << 0;
    QTest::newRow("symbols") << "A:x||B:y&&C:z"
                             << "(13/0/x OR (16/0/y AND 6/0/z))" << 0;
    QTest::newRow("single characters") << "a|b&c"
                                       << "(29/0/a OR (29/0/b AND 29/0/c))" << 0;
    // A connector word counts only with blanks around it, so the whole of xANDB:y stays one value.
    QTest::newRow("no blanks no connector") << "A:xANDB:y"
                                            << "13/0/xANDB:y" << 0;
    // With nothing to its left NOT is no connector. The text before the colon is then "NOT A", and
    // its first letter N gives item 11.
    QTest::newRow("leading not is text") << "NOT A:x"
                                         << "11/0/x" << 0;
    QTest::newRow("connector inside quotes") << "Q:\"war and peace\""
                                             << "2/0/war and peace" << 0;
    QTest::newRow("symbols inside quotes") << "Q:\"a && b || c\""
                                           << "2/0/a && b || c" << 0;
    // The value keeps its own blanks, so the dump has two before OR: one ends the value " and "
    // and one belongs to the connector.
    QTest::newRow("quoted connector then connector") << "Q:\" and \" OR W:x"
                                                     << "(2/0/ and  OR 1/0/x)" << 0;
    // The quoted parenthesis must not close the group, or the group would end after W:"a and leave
    // an open quotation mark.
    QTest::newRow("parenthesis inside quotes in a group") << "(W:\"a)b\") AND Q:c"
                                                          << "(1/0/a)b AND 2/0/c)" << 0;
    QTest::newRow("group") << "(A:x)"
                           << "13/0/x" << 0;
    QTest::newRow("groups opened after split") << "(A:x) AND (B:y)"
                                               << "(13/0/x AND 16/0/y)" << 0;
    // Without a connector between them only the first group is read, and the parse still succeeds.
    QTest::newRow("second group dropped") << "(A:x)(B:y)"
                                          << "13/0/x" << 0;
    QTest::newRow("nested groups") << "((A:x OR B:y)) AND C:z"
                                   << "((13/0/x OR 16/0/y) AND 6/0/z)" << 0;
    QTest::newRow("empty group") << "()"
                                 << "" << -6;
    QTest::newRow("empty nested group") << "(())"
                                        << "" << -6;
    QTest::newRow("group inside leaf") << "A:(x)"
                                       << "" << -12;
    QTest::newRow("quoted parentheses") << "A:\"(x)\""
                                        << "13/0/(x)" << 0;
    QTest::newRow("unclosed group") << "(A:x"
                                    << "" << -2;
    QTest::newRow("unclosed quote") << "A:\"x"
                                    << "" << -4;
    QTest::newRow("leading or") << "+A:x"
                                << "" << -1;
    // A symbol needs no blank after it, so it splits here and the missing right operand is an
    // error. The word AND in the next row lacks its closing blank and therefore stays in the
    // value.
    QTest::newRow("trailing and symbol") << "A:x &&"
                                         << "" << -1;
    QTest::newRow("trailing and word is text") << "A:x AND"
                                               << "13/0/x AND" << 0;
    // Unlike the leading + above, which fails with -1, this sign is left in the text. It is no
    // item letter, so the item falls back to 29 although A follows.
    QTest::newRow("leading and is text") << "*A:x"
                                         << "29/0/x" << 0;
    QTest::newRow("not included") << "A!:x"
                                  << "13/3/x" << 0;
    QTest::newRow("not node") << "A:x NOT B:y"
                              << "(13/0/x NOT 16/0/y)" << 0;
    // NOT straight before a colon is a negated comparison, not a connector. The item comes from
    // the leading A, the value is what follows the colon, and the x in between is lost.
    QTest::newRow("not before colon") << "A:x NOT :y"
                                      << "13/3/y" << 0;
    QTest::newRow("operator only") << ":x"
                                   << "29/0/x" << 0;
    QTest::newRow("value only") << "x"
                                << "29/0/x" << 0;
    QTest::newRow("All") << "All:x"
                         << "29/0/x" << 0;
    QTest::newRow("all") << "all:x"
                         << "29/0/x" << 0;
    // Only the spellings All and all mean no particular item; in capitals the word is judged by
    // its first letter, A, which is item 13.
    QTest::newRow("ALL is a letter") << "ALL:x"
                                     << "13/0/x" << 0;
    QTest::newRow("unknown letter") << "Xyz:x"
                                    << "29/0/x" << 0;
    QTest::newRow("letter any case") << "w:smith"
                                     << "1/0/smith" << 0;
    QTest::newRow("at sign item") << "@:x"
                                  << "22/0/x" << 0;
    QTest::newRow("quoted without operator") << "\"a b\""
                                             << "29/0/a b" << 0;
    QTest::newRow("operator inside quotes is text") << "W:\"a=b\""
                                                    << "1/0/a=b" << 0;
    QTest::newRow("operators inside quotes only") << "\"a<b\""
                                                  << "29/0/a<b" << 0;
    QTest::newRow("tag inside quotes") << "Q:\"<i>\""
                                       << "2/0/<i>" << 0;
    QTest::newRow("doubled quotation mark") << "W:\"say \"\"hi\"\"\""
                                            << "1/0/say \"hi\"" << 0;
    QTest::newRow("quotation mark alone") << "W:\"\"\"\""
                                          << "1/0/\"" << 0;
    // The outer quotation marks come off only when they enclose one quoted value. Here the first
    // closes after a, so taking off the outermost pair would leave a" "b.
    QTest::newRow("two quoted values stay as written") << "W:\"a\" \"b\""
                                                       << "1/0/\"a\" \"b\"" << 0;
    QTest::newRow("equal with quoted colon") << "W=\"a:b\""
                                             << "1/1/a:b" << 0;
    QTest::newRow("larger or equal") << "Y>=2000"
                                     << "4/8/2000" << 0;
    QTest::newRow("smaller") << "Y < 2000 "
                             << "4/5/2000" << 0;
    QTest::newRow("identical") << "Y==2000"
                               << "4/2/2000" << 0;
    QTest::newRow("not equal") << "W!=smith"
                               << "1/4/smith" << 0;
    // A value of just two quotation marks is kept as text instead of becoming an empty value.
    QTest::newRow("two quotes kept") << "W:\"\""
                                     << "1/0/\"\"" << 0;
    QTest::newRow("quoted value keeps its blanks") << "W: \" a \" "
                                                   << "1/0/ a " << 0;
    QTest::newRow("empty") << ""
                           << "" << -1;
    QTest::newRow("blanks") << "   "
                            << "" << -1;
    QTest::newRow("empty right operand") << "a OR "
                                         << "" << -1;
}

void tst_SearchTree::parse()
{
    QFETCH(QString, command);
    QFETCH(QString, tree);
    QFETCH(int, error);
    SearchTree parser(Letters);
    const find_node* root = parser.setSearchTree(command);
    QCOMPARE(parser.commandError(), error);
    // The pointer and the error code must agree: a tree comes with code 0, and a null pointer with
    // any other code.
    QCOMPARE(root == nullptr, error != 0);
    // Rows that fail have no tree to dump, so their empty tree column is not compared.
    if (root != nullptr)
        QCOMPARE(SearchTree::dump(root), tree);
}

void tst_SearchTree::literalValue_data()
{
    QTest::addColumn<QString>("value");
    // The values hold what the language would otherwise act on: operators, connector words and
    // symbols, parentheses, quotation marks and outer blanks. Each value also names its row, so a
    // failure shows which one did not survive.
    for (const char* value : { "<i>", "p<0.05", "a=b", "war and peace", " and ", "a && b", ", ",
             " the ", "a || b", "x NOT y", "(ed)", "\"", "\"\"", "say \"hi\"", "\"a:b\"",
             "!", "A:x", "  ", "plain", "a)b(", "50% <= 60%" })
        QTest::newRow(value) << QString::fromUtf8(value);
}

// A typed value made ready for a command is read back as exactly that value: one
// comparison, nothing inside it read as operator, connector or group, blanks kept.
void tst_SearchTree::literalValue()
{
    QFETCH(QString, value);
    SearchTree parser(Letters);
    // The prefix gives item 2 and comparison 0, so any other number below means that the value
    // leaked into the parsing of the condition.
    const find_node* root = parser.setSearchTree(QStringLiteral("Q:") + makeFindString(value));
    QVERIFY(root != nullptr);
    QCOMPARE(root->logic, int(SearchTree::Leaf));
    QCOMPARE(root->leaf->itemNumber, 2);
    QCOMPARE(root->leaf->comparison, 0);
    QCOMPARE(root->leaf->value, value);
}

// A pasted command with more conditions than a find takes is refused as too long, with
// its count, before it is walked into the stack.
void tst_SearchTree::depthLimit()
{
    // The last condition holds a quoted bar. If it were counted as a connector, the command would
    // have one condition more than MaxConditions and be refused.
    const QString longest
        = QStringLiteral("A:x OR ").repeated(SearchTree::MaxConditions - 1) + "A:\"a|b\"";
    SearchTree accepted(Letters);
    QVERIFY(accepted.setSearchTree(longest) != nullptr);
    QCOMPARE(accepted.conditionCount(), int(SearchTree::MaxConditions));

    for (const QString& connector : { QStringLiteral(" OR "), QStringLiteral(" AND "),
             QStringLiteral(" NOT "), QStringLiteral("||"), QStringLiteral("&&") }) {
        // One condition plus MaxConditions + 9 repeats makes MaxConditions + 10. That exact count
        // is expected for each connector, so counting goes on past the limit and treats words and
        // symbols alike.
        const QString deep
            = QStringLiteral("A:x") + (connector + "A:x").repeated(SearchTree::MaxConditions + 9);
        SearchTree parser(Letters);
        QVERIFY(parser.setSearchTree(deep) == nullptr);
        QCOMPARE(parser.commandError(), int(SearchTree::TooLong));
        QCOMPARE(parser.conditionCount(), SearchTree::MaxConditions + 10);
    }
}

void tst_SearchTree::deepGroups()
{
    // There is a single condition inside the parentheses, so only nesting is at work here. The
    // accepted depth must also leave no trace in the tree, which is one plain leaf.
    const int levels = SearchTree::MaxDepth - 1;
    SearchTree accepted(Letters);
    const find_node* root
        = accepted.setSearchTree(QString(levels, u'(') + "W:x" + QString(levels, u')'));
    QVERIFY(root != nullptr);
    QCOMPARE(SearchTree::dump(root), QStringLiteral("1/0/x"));

    SearchTree refused(Letters);
    QVERIFY(refused.setSearchTree(QString(SearchTree::MaxDepth + 10, u'(') + "W:x"
                + QString(SearchTree::MaxDepth + 10, u')'))
        == nullptr);
    QCOMPARE(refused.commandError(), int(SearchTree::TooDeep));
}

VORN_TEST_GUILESS_MAIN(tst_SearchTree)
#include "tst_searchtree.moc"
