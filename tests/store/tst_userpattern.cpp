/*
 * Checks how UserPattern rewrites a regular expression so that combining marks count as word
 * characters, and how it reads the settings at a pattern's start. Most cases are table rows: a
 * pattern goes through withMarks, the result is compiled by QRegularExpression, and its matches in
 * a subject are joined into one string and compared with the expected text. Other tests look at
 * the rewritten pattern itself, its captures, or its class form over the whole of Unicode. The
 * tests share no state, only the two helpers allMatches and u.
 */
#include "testsupport.h"
#include "userpattern.h"

#include <QRegularExpression>
#include <QtTest>

// User patterns count combining marks as word characters: \w, \W, \b, \B and the word
// classes, and nothing that only looks like them (escaped backslashes, quoted text,
// comments, property names).
class TestUserPattern : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs each slot with the one of the same name plus "_data" and runs it once per row,
    // so renaming one of a pair without the other cuts the test off from its rows.
    void matches_data();
    void matches();
    void keepsInvalidPattern_data();
    void keepsInvalidPattern();
    void keepsCaptures();
    void classOtherIsNotWord();
    void closesForGroup_data();
    void closesForGroup();
    void startSettings_data();
    void startSettings();
};

namespace
{

// Every match of the rewritten pattern in subject, joined by "|".
QString allMatches(const QString& pattern, const QString& subject)
{
    // Without the Unicode option \w and [[:alpha:]] know ASCII letters only, and the Hindi, Thai
    // and Arabic rows could not match.
    const QRegularExpression re(
        UserPattern::withMarks(pattern), QRegularExpression::UseUnicodePropertiesOption);
    // An invalid pattern matches nothing, which would look like success in the rows that expect an
    // empty string. The marker makes them fail and shows the library's message.
    if (!re.isValid())
        return QStringLiteral("<invalid: ") + re.errorString() + QLatin1Char('>');
    QStringList found;
    QRegularExpressionMatchIterator it = re.globalMatch(subject);
    while (it.hasNext())
        found << it.next().captured();
    return found.join(QLatin1Char('|'));
}

// Subjects with accents or other scripts are narrow literals, so this relies on the compiler
// storing them as UTF-8.
QString u(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

void TestUserPattern::matches_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("expected");

    // The accent is a code point of its own after a plain "e", so the first word is five
    // characters long and its last one is a mark.
    const QString cafe = u("Cafe\u0301 au lait!");
    QTest::newRow("\\w, accent apart") << "\\w+" << cafe << u("Cafe\u0301|au|lait");
    QTest::newRow("\\w, Hindi") << "\\w+" << u("हिन्दी भाषा") << u("हिन्दी|भाषा");
    QTest::newRow("\\w, Thai") << "\\w+" << u("ภาษาไทย ที่") << u("ภาษาไทย|ที่");
    QTest::newRow("\\w, pointed Arabic") << "\\w+" << u("كَتَبَ كتب") << u("كَتَبَ|كتب");
    QTest::newRow("\\W") << "\\W+" << cafe << u(" | |!");
    // The empty expectation means no match: the mark after "Cafe" belongs to the word, so no edge
    // lies between "e" and U+0301. The \B row below is the mirror case and must match there.
    QTest::newRow("\\b") << "\\bCafe\\b" << cafe << QString();
    QTest::newRow("\\b, Hindi") << u("\\bहिन्द\\b") << u("हिन्दी") << QString();
    QTest::newRow("\\b, whole word") << "\\bau\\b" << cafe << "au";
    QTest::newRow("\\B") << "\\bCafe\\B" << cafe << "Cafe";
    QTest::newRow("\\B between words") << "\\Bl" << cafe << QString();
    QTest::newRow("class \\w") << "[\\w]+" << cafe << u("Cafe\u0301|au|lait");
    QTest::newRow("class \\w and more") << "[!\\w]+" << cafe << u("Cafe\u0301|au|lait!");
    QTest::newRow("negated class \\w") << "[^\\w ]+" << cafe << "!";
    QTest::newRow("class \\W") << "[\\W]+" << cafe << u(" | |!");
    // Here the joined text is easy to misread: the matches are "a" from the first word, " a", a
    // lone space, "a" from "lait" and "!". The mark is in none of them, as it is no \W.
    QTest::newRow("class \\W and more") << "[a\\W]+" << cafe << u("a| a| |a|!");
    QTest::newRow("negated class \\W") << "[^a\\W]+" << cafe << u("C|fe\u0301|u|l|it");
    // "^" is literal only while it isn't first in the class. A rewrite that took \W out from
    // before it would turn the class into a negated one.
    QTest::newRow("class \\W, ^ next") << "[\\W^]+"
                                       << "a^ b"
                                       << "^ ";
    QTest::newRow("class \\W, ] first") << "[]\\W]+"
                                        << "a] b"
                                        << "] ";
    QTest::newRow("class \\w and \\W") << "[\\w\\W]"
                                       << "a\u0301" << u("a|\u0301");
    QTest::newRow("word class") << "[[:word:]]+" << cafe << u("Cafe\u0301|au|lait");
    QTest::newRow("not word class") << "[[:^word:]]+" << cafe << u(" | |!");
    // Only the word classes take in marks: [[:alpha:]] still stops before the accent, giving
    // "Cafe".
    QTest::newRow("other POSIX class") << "[[:alpha:]]+" << cafe << "Cafe|au|lait";
    QTest::newRow("escaped backslash") << "\\\\w"
                                       << "a\\w"
                                       << "\\w";
    // Three backslashes reach the library before the "b": the first two are a literal backslash,
    // the third begins \b. Pairs must be read from the left to tell this from the row above.
    QTest::newRow("escaped backslash, then \\b") << "\\\\\\bw"
                                                 << "\\w"
                                                 << "\\w";
    // The quantifier after \E applies to the last quoted character alone, so the pattern is a
    // backslash and then one or more "w".
    QTest::newRow("quoted") << "\\Q\\w\\E+"
                            << "\\www"
                            << "\\www";
    QTest::newRow("quoted in class") << "[\\Q\\W\\E]+"
                                     << "a\\W"
                                     << "\\W";
    QTest::newRow("property") << "\\p{M}" << cafe << u("\u0301");
    QTest::newRow("property, then \\w") << "\\p{Ll}+\\w" << cafe << u("afe\u0301|au|lait");
    // \c takes the next character whatever it is, so the second backslash is used up as control
    // character 0x1c and the "w" after it is a plain letter.
    QTest::newRow("control backslash")
        << "\\c\\w" << QString(QChar(0x1c)) + "w" << QString(QChar(0x1c)) + "w";
    QTest::newRow("backspace in class") << "[\\b]" << QString(QChar(8)) << QString(QChar(8));
    QTest::newRow("comment") << "(?#\\b)a"
                             << "ba"
                             << "a";
    // The "[" inside the comment must not open a class, or the \w on the next line would be read
    // as a class member.
    QTest::newRow("extended comment")
        << "(?x)\\w+ # [ \n \\w" << u("ab cd\u0301") << u("ab|cd\u0301");
    // The class stays the class it was: no range, POSIX name, "^" or "]" forms anew where
    // \W stood, and what may come before a class's first character is read as the library
    // reads it.
    QTest::newRow("class \\W, then an empty quote and -") << "[a\\W\\Q\\E-z]+"
                                                          << "m-z a"
                                                          << "-z a";
    // The first "]" closes the class, which holds "[", \W, ":" and the letters of "alpha"; the
    // second is a literal that "+" repeats. So ":" followed by "]]" matches. Were \W replaced by
    // something that let "[" and ":" meet, a POSIX name would form.
    QTest::newRow("class \\W, then a POSIX-like text") << "[[\\W:alpha:]]+"
                                                       << "a[:]] b"
                                                       << ":]]";
    QTest::newRow("class, \\E before ]") << "[\\E]\\w]+"
                                         << "a]b c"
                                         << "a]b|c";
    QTest::newRow("class, \\E before ^") << "[\\E^\\W]+" << cafe << u("Cafe\u0301|au|lait");
    QTest::newRow("class, spaces before ] under xx") << "(?xx)[ ]\\w]+"
                                                     << "a]b c"
                                                     << "a]b|c";
    // The "[" is part of the verb's name, so \w stands outside any class and the final "]" is a
    // literal.
    QTest::newRow("verb name") << "(*:[)\\w]"
                               << "a] b"
                               << "a]";
    QTest::newRow("callout text") << "(?C\"[\")\\w]"
                                  << "a] b"
                                  << "a]";
    // Extended syntax holds only up to the group's ")", so "#" is a literal here and the class
    // behind it is real. Taken for a comment, it would hide the "[" up to the newline.
    QTest::newRow("extended syntax ends with its group") << "(?x:a)#[b\n\\W]"
                                                         << "a#b a#\n"
                                                         << "a#b|a#\n";
    QTest::newRow("extended syntax turned off") << "(?x)(?-x)a#[b\n\\W]"
                                                << "a#b a#!"
                                                << "a#b|a#!";
}

void TestUserPattern::matches()
{
    QFETCH(QString, pattern);
    QFETCH(QString, subject);
    QFETCH(QString, expected);
    QCOMPARE(allMatches(pattern, subject), expected);
}

void TestUserPattern::keepsInvalidPattern_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::newRow("open group") << "(\\w";
    QTest::newRow("open class") << "[\\W";
    // Rewriting can hide an error: a group put in place of \b could take the star, and the pattern
    // would become valid.
    QTest::newRow("quantified edge") << "\\b*";
    QTest::newRow("range to \\W") << "[a-\\W]";
    QTest::newRow("trailing backslash") << "\\w\\";
}

// The user's own error is reported for a text that is no pattern.
void TestUserPattern::keepsInvalidPattern()
{
    QFETCH(QString, pattern);
    QCOMPARE(UserPattern::withMarks(pattern), pattern);
}

// Replacements name captures by number: the rewritten forms add none.
void TestUserPattern::keepsCaptures()
{
    // In the subject below, group 1 takes the word with its accent, group 2 the comma, the class
    // the space, and the last \b lies before "1". One more capturing group in the rewritten text
    // would shift these numbers.
    const QRegularExpression re(UserPattern::withMarks(QStringLiteral("(\\w+)\\b(\\W)[\\W\\d]\\b")),
        QRegularExpression::UseUnicodePropertiesOption);
    QVERIFY(re.isValid());
    QCOMPARE(re.captureCount(), 2);
    const QRegularExpressionMatch m = re.match(u("Cafe\u0301, 1"));
    QCOMPARE(m.captured(1), u("Cafe\u0301"));
    QCOMPARE(m.captured(2), QStringLiteral(","));
}

// Inside a class \W stands for what [^\w\p{M}] matches, every character alike.
void TestUserPattern::classOtherIsNotWord()
{
    const auto options = QRegularExpression::UseUnicodePropertiesOption;
    const QRegularExpression inClass(UserPattern::withMarks(QStringLiteral("^[\\W]$")), options);
    // The reference isn't passed through withMarks, so the rewritten class is measured against the
    // library's own \w and \p{M}.
    const QRegularExpression outside(QStringLiteral("^[^\\w\\p{M}]$"), options);
    QVERIFY(inClass.isValid());
    int differing = 0;
    for (char32_t c = 0; c <= 0x10ffff; ++c) {
        // Surrogates are halves of a UTF-16 pair and no characters by themselves, so they can't
        // form a valid subject.
        if (c >= 0xd800 && c < 0xe000)
            continue;
        const QString s = QString::fromUcs4(&c, 1);
        if (inClass.match(s).hasMatch() != outside.match(s).hasMatch())
            ++differing;
    }
    // Differences are counted and compared once, after more than a million characters, so a
    // failure tells how many are wrong.
    QCOMPARE(differing, 0);
}

void TestUserPattern::closesForGroup_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("expected");
    // Without a closing \E the ")" added by the test would be quoted too, and the group would stay
    // open.
    QTest::newRow("quoted to the end") << "\\Qa(\\w"
                                       << "xa(\\w"
                                       << "a(\\w";
    QTest::newRow("extended comment to the end") << "(?x)\\w+ # name"
                                                 << "ab cd"
                                                 << "ab|cd";
    QTest::newRow("closed comment") << "(?x)\\w+ # name\n!"
                                    << "ab! cd"
                                    << "ab!";
}

// Finds and the highlighter put the pattern inside a group: text that runs to the end of
// the pattern, quoted or a comment, is closed first, so the group's end stays pattern.
void TestUserPattern::closesForGroup()
{
    // The ")" is added directly behind the rewritten text, with no newline or \E between, so
    // withMarks alone has to end an open quote or comment.
    QFETCH(QString, pattern);
    QFETCH(QString, subject);
    QFETCH(QString, expected);
    QCOMPARE(allMatches(QStringLiteral("(?:") + UserPattern::withMarks(pattern) + u')', subject),
        expected);
}

// The length counts characters of the leading settings: (*UTF), (*CRLF) and (*NO_JIT) are 6 + 7 +
// 9 = 22. It ends at the first item that isn't a setting, while the limit flag looks past an
// unknown item: (*XYZ) before a limit gives length 0 and still true.
void TestUserPattern::startSettings_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("limit");
    QTest::newRow("none") << "\\w+" << 0 << false;
    QTest::newRow("one") << "(*UCP)\\w+" << 6 << false;
    QTest::newRow("several") << "(*UTF)(*CRLF)(*NO_JIT)a" << 22 << false;
    QTest::newRow("a verb is pattern") << "(*UCP)(*FAIL)|a" << 6 << false;
    QTest::newRow("a mark is pattern") << "(*MARK:x)a" << 0 << false;
    QTest::newRow("limit first") << "(*LIMIT_MATCH=9)a" << 16 << true;
    QTest::newRow("limit behind a setting") << "(*UCP)(*LIMIT_DEPTH=99)a" << 23 << true;
    QTest::newRow("limit behind an unknown item") << "(*XYZ)(*LIMIT_HEAP=99)a" << 0 << true;
    QTest::newRow("limit in the pattern") << "a(*LIMIT_MATCH=9)" << 0 << false;
}

// Settings that count at the start only are found, so a group can go behind them, and any
// limit among the opening items is told.
void TestUserPattern::startSettings()
{
    QFETCH(QString, pattern);
    QFETCH(int, length);
    QFETCH(bool, limit);
    QCOMPARE(int(UserPattern::settingsLength(pattern)), length);
    QCOMPARE(UserPattern::setsLimit(pattern), limit);
}

VORN_TEST_GUILESS_MAIN(TestUserPattern)
#include "tst_userpattern.moc"
