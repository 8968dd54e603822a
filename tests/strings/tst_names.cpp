/*
 * Checks how a field is divided at separator texts, how its first line is cut off, which character
 * parts a list of names, and how one name becomes family name, given names and initials. The
 * separators are state of the whole process: setFieldSeparators replaces them and setDupFirst and
 * setDupSecond read them, so the order of the slots matters. setName is tested on whole names and
 * fills a tagNames; getInitial is tested apart from it, on a tagNames filled by hand. The tables
 * state the rules, and the test methods only pass the rows on.
 */
#include "names.h"

#include <QtTest>
#include "testsupport.h"

Q_DECLARE_METATYPE(tagNames)

class TestNames : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the slots in the order declared here. A slot moved above this one that sets the
    // separators would make it fail, since no test can bring back the unset state.
    void separatorsBeforeSetup();
    void settingSeparators();
    void firstAndSecondPart_data();
    void firstAndSecondPart();
    void userSeparators();
    void firstLine_data();
    void firstLine();
    void delimiter_data();
    void delimiter();
    void splitName_data();
    void splitName();
    void initials_data();
    void initials();
};

// In the order setFieldSeparators takes them: the separators of kinds 1, 2 and 3, then the general
// one. They are also what a list of the wrong length falls back to.
static QStringList defaults()
{
    return { QStringLiteral("(Ed)"), QStringLiteral("(In)"), QStringLiteral("(pp)"),
        QStringLiteral("||") };
}

// Runs first: the separators are process-wide and nothing has set them yet.
void TestNames::separatorsBeforeSetup()
{
    // Covers the kinds 1 to 3 and, with 0 and 4, two that have no separator of their own.
    for (int kind = 0; kind < 5; ++kind)
        QVERIFY(fieldSeparator(kind).isEmpty());
    // Unset separators divide nothing: the whole field is its first part.
    QCOMPARE(
        setDupFirst(QStringLiteral("Smith J (Ed) Doe K"), 1), QStringLiteral("Smith J (Ed) Doe K"));
    // With nothing to divide at, there is no second part.
    QCOMPARE(setDupSecond(QStringLiteral("Smith J (Ed) Doe K"), 1), QString());
}

void TestNames::settingSeparators()
{
    setFieldSeparators(
        { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D") });
    QCOMPARE(fieldSeparator(1), QStringLiteral("A"));
    QCOMPARE(fieldSeparator(2), QStringLiteral("B"));
    QCOMPARE(fieldSeparator(3), QStringLiteral("C"));
    // The fourth text answers for every kind tested outside 1 to 3, negative ones included, so an
    // odd kind never reads past the list.
    QCOMPARE(fieldSeparator(0), QStringLiteral("D"));
    QCOMPARE(fieldSeparator(7), QStringLiteral("D"));
    QCOMPARE(fieldSeparator(-1), QStringLiteral("D"));

    // Five texts instead of four: the list is turned down as a whole. Had its first four been
    // used, kind 0 would answer x.
    setFieldSeparators(defaults().mid(0, 3) << QStringLiteral("x") << QStringLiteral("y"));
    QCOMPARE(fieldSeparator(0), QStringLiteral("||"));
    // Three texts are turned down as well, and none of a, b and c is kept. The kinds are read as
    // 1, 2, 3, 0 to match the order of defaults().
    setFieldSeparators({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
    QCOMPARE(
        QStringList({ fieldSeparator(1), fieldSeparator(2), fieldSeparator(3), fieldSeparator(0) }),
        defaults());
}

// Both parts come back without the blanks around the separator. Kind 1 divides at (Ed), 2 at (In)
// and 3 at (pp), each also at the general || when its own separator is missing.
void TestNames::firstAndSecondPart_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("editors") << "Smith J (Ed) Doe K" << 1 << "Smith J"
                             << "Doe K";
    QTest::newRow("several authors") << "Smith J, Doe K (Ed) Brown L" << 1 << "Smith J, Doe K"
                                     << "Brown L";
    QTest::newRow("general separator") << "Smith J || Doe K" << 1 << "Smith J"
                                       << "Doe K";
    // The second part ends at the next separator, so C belongs to neither part.
    QTest::newRow("two editor separators") << "A (Ed) B (Ed) C" << 1 << "A"
                                           << "B";
    // An empty first part is kept as such; B does not move up into its place.
    QTest::newRow("separator first") << "(Ed) B" << 1 << ""
                                     << "B";
    QTest::newRow("separator last") << "A (Ed)" << 1 << "A"
                                    << "";
    QTest::newRow("separator only") << "(Ed)" << 1 << ""
                                    << "";
    QTest::newRow("no separator") << "Smith J" << 1 << "Smith J"
                                  << "";
    QTest::newRow("empty") << "" << 1 << ""
                           << "";
    QTest::newRow("general first") << "|| rest" << 1 << ""
                                   << "rest";
    // The two parts are found apart from each other: the first ends at ||, the second starts after
    // (Ed), and x falls into neither.
    QTest::newRow("general after editors") << "A || x (Ed) B" << 1 << "A"
                                           << "B";
    QTest::newRow("case-sensitive") << "A (ed) B" << 1 << "A (ed) B"
                                    << "";
    QTest::newRow("book title") << "Chapter one (In) The book" << 2 << "Chapter one"
                                << "The book";
    // A line break ends the first part too, so the word more is lost although it stands before
    // (In).
    QTest::newRow("title line break") << "Title<br>more (In) Book" << 2 << "Title"
                                      << "Book";
    // The page range is handed on as written; 12-5 is not filled out to 12-15.
    QTest::newRow("pages") << "Publisher (pp) 12-5" << 3 << "Publisher"
                           << "12-5";
    QTest::newRow("japanese") << QString::fromUtf8("山田太郎、鈴木花子 (Ed) 佐藤一郎") << 1
                              << QString::fromUtf8("山田太郎、鈴木花子")
                              << QString::fromUtf8("佐藤一郎");
}

void TestNames::firstAndSecondPart()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    // Set for each row, so the result does not depend on what the slot before left behind.
    setFieldSeparators(defaults());
    QTEST(setDupFirst(text, kind), "first");
    QTEST(setDupSecond(text, kind), "second");
}

void TestNames::userSeparators()
{
    setFieldSeparators({ QStringLiteral("/ed/"), QStringLiteral("(In)"), QStringLiteral("(pp)"),
        QStringLiteral("##") });
    QCOMPARE(setDupFirst(QStringLiteral("Smith J /ed/ Doe K"), 1), QStringLiteral("Smith J"));
    // There is no /ed/ in this text, so kind 1 falls back to the general separator, now ##.
    QCOMPARE(setDupSecond(QStringLiteral("Smith J ## Doe K"), 1), QStringLiteral("Doe K"));
    // The default texts are no longer separators.
    QCOMPARE(
        setDupFirst(QStringLiteral("Smith J (Ed) Doe K"), 1), QStringLiteral("Smith J (Ed) Doe K"));
    // A separator the user left empty divides nothing.
    setFieldSeparators(
        { QString(), QStringLiteral("(In)"), QStringLiteral("(pp)"), QStringLiteral("||") });
    // An empty text is found at position 0 of any string. Searched for like the others, it would
    // leave an empty first part instead of Smith J.
    QCOMPARE(setDupFirst(QStringLiteral("Smith J"), 1), QStringLiteral("Smith J"));
    QCOMPARE(setDupSecond(QStringLiteral("Smith J || Doe K"), 1), QStringLiteral("Doe K"));
    // The slots after this one do not set the separators themselves, so they are left at the
    // defaults.
    setFieldSeparators(defaults());
}

// The line ends at a <br> tag, CR LF, CR or LF, and is trimmed except where CR LF ends it.
void TestNames::firstLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("tag break") << "  Title line<br>second  "
                               << "Title line";
    // The one break that leaves the blank before it in place.
    QTest::newRow("crlf keeps blank") << "abc \r\ndef"
                                      << "abc ";
    QTest::newRow("cr") << "abc\rdef"
                        << "abc";
    QTest::newRow("lf") << " abc\ndef"
                        << "abc";
    // CR LF is looked for before a single LF, so the earlier LF does not end the line and stays
    // inside the result.
    QTest::newRow("crlf before lf") << "a\nb\r\nc"
                                    << "a\nb";
    QTest::newRow("tag at start") << "<br>x"
                                  << "";
    // Without a break the whole text is the line, still trimmed.
    QTest::newRow("none") << "  plain  "
                          << "plain";
    QTest::newRow("empty") << ""
                           << "";
}

void TestNames::firstLine()
{
    QFETCH(QString, text);
    QTEST(reformTail(text), "line");
}

// The answer is the character at which a list is to be split into names. The hard case is a comma,
// which may part two names or stand inside one inverted name.
void TestNames::delimiter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QChar>("delimiter");
    // QTEST wants the column and the result to be of the same type, so these are QChar and not
    // plain char.
    const QChar comma = QLatin1Char(',');
    const QChar semi = QLatin1Char(';');
    QTest::newRow("semicolons") << "Smith J; Doe K" << 1 << "E" << semi;
    QTest::newRow("two names") << "Smith J, Doe K" << 1 << "E" << comma;
    // The comma belongs to the name. Answering with a semicolon keeps Smith, John in one piece
    // when the list is split.
    QTest::newRow("one inverted name") << "Smith, John" << 1 << "E" << semi;
    // Being inverted does not settle it: with several commas the answer is a comma again.
    QTest::newRow("inverted names") << "Smith, J., Doe, K." << 1 << "E" << comma;
    QTest::newRow("single name") << "Smith J" << 1 << "E" << comma;
    // The same text as under mark E, which answers semicolon; under K the comma always parts names
    // in these rows.
    QTest::newRow("local inverted") << "Smith, John" << 1 << "K" << comma;
    QTest::newRow("local two names") << "Smith J, Doe K" << 1 << "K" << comma;
    // Two words stand before the comma, but the first has no capital, so they are not taken for a
    // family name with initials.
    QTest::newRow("lower-case particle") << "van Gogh, Vincent" << 1 << "E" << semi;
    // Also two words before the comma, yet the answer is a comma: É and Ñ have to count as
    // capitals, which a test for A to Z alone would miss.
    QTest::newRow("accented capitals") << QString::fromUtf8("Él Ña, Doe K") << 1 << "E" << comma;
    QTest::newRow("keywords") << "Smith, John" << 5 << "E" << comma;
    // For item 5 the text is not weighed at all in these rows: even a semicolon in it leaves the
    // answer a comma.
    QTest::newRow("keywords semicolon") << "a; b" << 5 << "E" << comma;
    // These characters have no upper case, so the text is answered like van Gogh, Vincent above.
    QTest::newRow("japanese") << QString::fromUtf8("山田 太郎, 鈴木") << 1 << "E" << semi;
}

void TestNames::delimiter()
{
    QFETCH(QString, text);
    QFETCH(int, item);
    QFETCH(QString, mark);
    QTEST(getDelimiter(text, item, mark.at(0)), "delimiter");
}

// The last two columns are the fullGiven of two calls: the initials closed up without points, then
// spaced and with points.
void TestNames::splitName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("given1");
    QTest::addColumn<QString>("given2");
    QTest::addColumn<bool>("comma");
    QTest::addColumn<QString>("plain"); // spaced false, mode 0
    QTest::addColumn<QString>("dotted"); // spaced true, mode 2
    // A given part of capitals only is a run of initials, so JA gives two, while John gives one.
    QTest::newRow("initials") << "Smith JA"
                              << "Smith"
                              << "JA"
                              << "" << false << "JA"
                              << "J. A.";
    QTest::newRow("inverted") << "Smith, John A."
                              << "Smith"
                              << "John"
                              << "A." << true << "JA"
                              << "J. A.";
    QTest::newRow("inverted dotted") << "Smith, John A.B."
                                     << "Smith"
                                     << "John"
                                     << "A.B." << true << "JAB"
                                     << "J. A. B.";
    QTest::newRow("three words") << "Smith John Albert"
                                 << "Smith"
                                 << "John"
                                 << "Albert" << false << "JA"
                                 << "J. A.";
    // Runs of blanks count as one. The last word becomes given2 and all words between it and the
    // family name go to given1.
    QTest::newRow("four words") << "Smith  John Albert   Edward"
                                << "Smith"
                                << "John Albert"
                                << "Edward" << false << "JAE"
                                << "J. A. E.";
    QTest::newRow("inverted three given") << "Smith, John Albert Edward"
                                          << "Smith"
                                          << "John Albert"
                                          << "Edward" << true << "JAE"
                                          << "J. A. E.";
    // A word gives one initial, and the capital after the hyphen does not add a second.
    QTest::newRow("hyphenated") << "Dupont, Jean-Pierre"
                                << "Dupont"
                                << "Jean-Pierre"
                                << "" << true << "J"
                                << "J.";
    // A given name without a capital gives no initial, and so no point either.
    QTest::newRow("lower-case given") << "Gogh, van"
                                      << "Gogh"
                                      << "van"
                                      << "" << true << ""
                                      << "";
    // Text after the second comma is dropped, and Jr does not end up in given2.
    QTest::newRow("second comma ignored") << "Smith, J, Jr"
                                          << "Smith"
                                          << "J"
                                          << "" << true << "J"
                                          << "J.";
    // The comma is noted even though no given name follows it. In the row blank part after, the
    // text before the comma holds a given name already and the flag stays false.
    QTest::newRow("comma without given") << "Smith,  "
                                         << "Smith"
                                         << ""
                                         << "" << true << ""
                                         << "";
    // After a quoted group author a list split at ';' hands the person over as ", Smith J":
    // the empty part before the comma is dropped.
    QTest::newRow("empty part before") << ", Smith J"
                                       << "Smith"
                                       << "J"
                                       << "" << false << "J"
                                       << "J.";
    // Once the blank part is gone no comma is left, so the rest is divided at its blanks like
    // Smith John A, and the flag is false.
    QTest::newRow("blank part before") << " , Smith John A"
                                       << "Smith"
                                       << "John"
                                       << "A" << false << "JA"
                                       << "J. A.";
    // A blank part between two commas or after the last is dropped as well.
    QTest::newRow("blank part between") << "Smith, , John A"
                                        << "Smith"
                                        << "John"
                                        << "A" << true << "JA"
                                        << "J. A.";
    QTest::newRow("blank part after") << "Smith JA, "
                                      << "Smith"
                                      << "JA"
                                      << "" << false << "JA"
                                      << "J. A.";
    QTest::newRow("empty part before one word") << ", Plato"
                                                << "Plato"
                                                << ""
                                                << "" << false << ""
                                                << "";
    // Quotes keep a group author whole: its blanks do not divide it, all of it is the family name,
    // and it has no initials.
    QTest::newRow("quoted") << "\"World Health Organization\""
                            << "World Health Organization"
                            << ""
                            << "" << false << ""
                            << "";
    // A missing closing quote does no harm: the opening one is still dropped and the rest is the
    // family name.
    QTest::newRow("unclosed quote") << "\"WHO"
                                    << "WHO"
                                    << ""
                                    << "" << false << ""
                                    << "";
    QTest::newRow("single word") << "Plato"
                                 << "Plato"
                                 << ""
                                 << "" << false << ""
                                 << "";
    QTest::newRow("quote inside word") << "Pla\"to"
                                       << "Plato"
                                       << ""
                                       << "" << false << ""
                                       << "";
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << "" << false << ""
                           << "";
    // A text of blanks gives the same empty parts as an empty one.
    QTest::newRow("blank") << "   "
                           << ""
                           << ""
                           << "" << false << ""
                           << "";
    QTest::newRow("accented initial")
        << QString::fromUtf8("Ångström, Émile") << QString::fromUtf8("Ångström")
        << QString::fromUtf8("Émile") << "" << true << QString::fromUtf8("É")
        << QString::fromUtf8("É.");
    // The blank divides family and given name as usual, but characters without upper case give no
    // initials.
    QTest::newRow("japanese") << QString::fromUtf8("山田 太郎") << QString::fromUtf8("山田")
                              << QString::fromUtf8("太郎") << "" << false << ""
                              << "";
    QTest::newRow("japanese one word")
        << QString::fromUtf8("山田太郎") << QString::fromUtf8("山田太郎") << ""
        << "" << false << ""
        << "";
}

void TestNames::splitName()
{
    QFETCH(QString, name);
    const tagNames plain = setName(name, false, 0);
    QTEST(plain.family, "family");
    QTEST(plain.given1, "given1");
    QTEST(plain.given2, "given2");
    QTEST(plain.commaAfterFamily, "comma");
    QTEST(plain.fullGiven, "plain");
    // Only the initials are compared here, as the parts were checked on the first call.
    QTEST(setName(name, true, 2).fullGiven, "dotted");
}

// Points come with mode 2 only; modes 0 and 1 give bare letters. The blanks between initials
// depend on spaced alone.
void TestNames::initials_data()
{
    QTest::addColumn<QString>("given1");
    QTest::addColumn<QString>("given2");
    QTest::addColumn<bool>("spaced");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("initials");
    QTest::newRow("plain") << "JA"
                           << "" << false << 0 << "JA";
    QTest::newRow("spaced") << "JA"
                            << "" << true << 0 << "J A";
    QTest::newRow("points") << "JA"
                            << "" << false << 2 << "J.A.";
    QTest::newRow("spaced points") << "JA"
                                   << "" << true << 2 << "J. A.";
    QTest::newRow("mode 1 no points") << "JA"
                                      << "" << true << 1 << "J A";
    QTest::newRow("word") << "John"
                          << "" << false << 2 << "J.";
    // The first given name adds nothing, not even a blank in front of K.
    QTest::newRow("only second") << "van"
                                 << "K" << true << 2 << "K.";
    // The blank stands between the two given parts as well as between the letters K and L.
    QTest::newRow("second spaced") << "J"
                                   << "KL" << true << 0 << "J K L";
    // The empty piece between the two points is passed over and gives no initial.
    QTest::newRow("dotted pieces") << "J..A."
                                   << "" << false << 0 << "JA";
    // Without given names the result is empty, with no stray point even in mode 2.
    QTest::newRow("none") << ""
                          << "" << true << 2 << "";
}

void TestNames::initials()
{
    QFETCH(QString, given1);
    QFETCH(QString, given2);
    QFETCH(bool, spaced);
    QFETCH(int, mode);
    // Just the two given parts are filled in, as the initials are made from them and not from the
    // family name.
    tagNames names;
    names.given1 = given1;
    names.given2 = given2;
    QTEST(getInitial(names, spaced, mode), "initials");
}

VORN_TEST_GUILESS_MAIN(TestNames)
#include "tst_names.moc"
