/*
 * Checks how AuthorOutput turns a stored string of names into the author text of a list entry or a
 * citation. output_data() holds rows of rule words, names, a group code and the wanted text;
 * output() has rules() turn the words into a tagListFormat and compares the result. citation()
 * fills one record and runs citation bodies through cite(). citationFormatRules() hands a
 * tagAuthorFormat to output(), which holds both kinds of format to the same name rules. Each test
 * makes its own format and AuthorOutput, so none depends on another.
 */
#include "authorformat.h"
#include "authoroutput.h"
#include "dataitems.h"
#include "listformat.h"
#include "listformatdialog.h"

#include <QtTest>
#include "testsupport.h"

namespace {

// Applies "key=value" words to a default list format: max, lead, sep, etal, jetal,
// last, punct, how; flags: upper, abbr, spaces, family, exchange, nospace, comma.
tagListFormat rules(const QString& words)
{
    tagListFormat f;
    // The defaults come first, so a row names just the rules in which it differs, and an empty
    // string of rules tests the defaults themselves.
    ListFormatDialog::setDefaultFormat(&f);
    for (const QString& word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString key = word.section(QLatin1Char('='), 0, 0);
        // Blanks separate the words, so a value writes its blanks as underscores: etal=,_et_al
        // gives ", et al". Everything behind the first equals sign belongs to the value; a flag
        // has an empty one, which is not looked at.
        const QString value = word.section(QLatin1Char('='), 1).replace(QLatin1Char('_'), QLatin1Char(' '));
        if (key == "max")
            f.maxAuthor = value.toInt();
        else if (key == "lead")
            f.leadingNumber = value.toInt();
        else if (key == "sep")
            f.separator = value;
        else if (key == "etal")
            f.etal = value;
        else if (key == "jetal")
            f.jetal = value;
        else if (key == "last")
            f.auSeparator = value.toInt();
        else if (key == "punct")
            f.auPunctuation = value.toInt();
        else if (key == "how")
            f.howToExchangeNames = value.toInt();
        else if (key == "upper")
            f.authorUpper = true;
        else if (key == "abbr")
            f.abbreviateAuthor = true;
        else if (key == "spaces")
            f.addSpaces = true;
        else if (key == "family")
            f.familyOnly = true;
        else if (key == "exchange")
            f.exchangeNames = true;
        else if (key == "nospace")
            f.noSpaceInName = true;
        else if (key == "comma")
            f.addCommaBefore = true;
        else
            qFatal("unknown rule %s", qPrintable(key));
    }
    return f;
}

// Gives "Name1 A, Name2 A" for a count of 2 and an empty string for 0. The numbers show at which
// name a cut list ends.
QString numberedNames(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << QStringLiteral("Name%1 A").arg(i);
    return names.join(QStringLiteral(", "));
}

} // namespace

class tst_AuthorOutput : public QObject
{
    Q_OBJECT

private slots:
    void output_data();
    void output();
    void citation_data();
    void citation();
    void citationFormatRules();
};

void tst_AuthorOutput::output_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("expected");

    const QString three = "Smith J, Brown A, Lee K";
    const QString five = "Abe X, Baker Y, Cole Z, Dunn W, Eddy V";
    QTest::newRow("as written") << "" << three << "EJ" << three;
    QTest::newRow("empty") << "" << "" << "EJ" << "";
    // With the default rules 200 names end after the 199th with et al, while 199 are written in
    // full. The max=500 below does not lift that limit.
    QTest::newRow("200 names") << "" << numberedNames(200) << "EJ"
                               << numberedNames(199) + " et al";
    QTest::newRow("199 names") << "" << numberedNames(199) << "EJ" << numberedNames(199);
    QTest::newRow("max above 199") << "max=500" << numberedNames(200) << "EJ"
                                   << numberedNames(199) + " et al";
    QTest::newRow("2/1 of five") << "max=2 lead=1" << five << "EJ" << "Abe X et al";
    // A lead of 4 is more than max allows, so 2 names stand before et al, not 4.
    QTest::newRow("lead above max") << "max=2 lead=4" << five << "EJ" << "Abe X, Baker Y et al";
    // An etal value that starts with a comma or semicolon follows the name directly; the plain et
    // al gets a blank before it.
    QTest::newRow("comma et al") << "max=2 lead=1 etal=,_et_al" << five << "EJ" << "Abe X, et al";
    QTest::newRow("semicolon et al") << "max=2 lead=1 etal=;et_al" << five << "EJ" << "Abe X;et al";
    // punct=2 also puts a period behind et al, unless the value already ends with one, as in the
    // next row.
    QTest::newRow("period et al, inserted")
        << "max=2 lead=1 punct=2" << five << "EJ" << "Abe, X. et al.";
    QTest::newRow("et al. keeps one period")
        << "max=2 lead=1 punct=2 etal=et_al." << five << "EJ" << "Abe, X. et al.";
    // An empty separator falls back to comma and blank, and a single character gets a blank behind
    // it.
    QTest::newRow("empty separator") << "sep=" << three << "EJ" << three;
    QTest::newRow("one-character separator") << "sep=;" << three << "EJ"
                                             << "Smith J; Brown A; Lee K";
    QTest::newRow("and, three names") << "last=1" << three << "EJ" << "Smith J, Brown A and Lee K";
    QTest::newRow("ampersand, two names") << "last=2" << "Smith J, Brown A" << "EJ"
                                          << "Smith J & Brown A";
    // The last separator is left out of a cut list, since the name before et al is not the last
    // one. No lead is given here, and max then sets how many names stay.
    QTest::newRow("and, cut list") << "last=1 max=2" << three << "EJ" << "Smith J, Brown A et al";
    QTest::newRow("and, one name") << "last=1" << "Smith J" << "EJ" << "Smith J";
    // The comma before "and" needs at least three names; with two names, or without a last
    // separator, the flag changes nothing.
    QTest::newRow("comma before and, three") << "last=1 comma" << three << "EJ"
                                             << "Smith J, Brown A, and Lee K";
    QTest::newRow("comma before and, two") << "last=1 comma" << "Smith J, Brown A" << "EJ"
                                           << "Smith J and Brown A";
    QTest::newRow("comma, plain separator") << "comma" << three << "EJ" << three;
    // how=2 turns the names behind the first and how=1 just the first. how=0 turns a name in
    // either place, as later rows show; a lone family name has nothing to turn.
    QTest::newRow("exchange all but first")
        << "exchange how=2" << three << "EJ" << "Smith J, A Brown, K Lee";
    QTest::newRow("exchange first only") << "exchange how=1" << three << "EJ"
                                         << "J Smith, Brown A, Lee K";
    QTest::newRow("exchange, family alone") << "exchange how=0" << "Smith" << "EJ" << "Smith";
    // Quotes mark a group author: they are dropped, and the words inside keep their order and get
    // no initials, even under punct=2 or exchange.
    QTest::newRow("corporate") << "" << "\"World Health Org.\", Smith J" << "EJ"
                               << "World Health Org., Smith J";
    // One person after a quoted group author: the list is split at ';', which hands the
    // person over as ", Smith J"; the family name stays Smith.
    QTest::newRow("corporate, then one person, initials")
        << "punct=2" << "\"WHO Group\", Smith J" << "EJ" << "WHO Group, Smith, J.";
    QTest::newRow("corporate, then one person, exchanged")
        << "exchange how=0" << "\"WHO Group\", Smith J" << "EJ" << "WHO Group, J Smith";
    QTest::newRow("corporate, then two persons, initials")
        << "punct=2" << "\"WHO Group\", Smith J, Doe K" << "EJ"
        << "WHO Group, Smith, J., Doe, K.";
    QTest::newRow("corporate alone, initials") << "punct=2" << "\"WHO Group\"" << "EJ"
                                               << "WHO Group";
    QTest::newRow("upper case") << "upper max=2 lead=1" << three << "EJ" << "SMITH J et al";
    // Upper case covers the "and" between names too, though not the et al in the row above.
    QTest::newRow("upper case, separators")
        << "upper last=1" << "Smith J, van Berg A" << "EJ" << "SMITH J AND VAN BERG A";
    // The period inside the family name goes as well, so the removal is not limited to initials.
    QTest::newRow("family only, periods gone")
        << "family punct=1" << "Smith J, O.Brien A" << "EJ" << "Smith, OBrien";
    QTest::newRow("initials") << "abbr punct=2" << "Smith John Albert" << "EJ" << "Smith, J.A.";
    QTest::newRow("spaced initials")
        << "abbr punct=2 spaces" << "Smith John Albert" << "EJ" << "Smith, J. A.";
    QTest::newRow("initials, removed") << "abbr punct=1" << "Smith John Albert" << "EJ"
                                       << "Smith JA";
    // The comma in the input ends the family name, so this is one person and not two.
    QTest::newRow("initials exchanged") << "abbr punct=2 exchange how=0" << "Smith, John"
                                        << "EJ" << "J. Smith";
    // Without abbr, JD is still read as two initials and gets its periods, while James in the next
    // row stays written out.
    QTest::newRow("given names inserted") << "punct=2" << "Watson JD" << "EJ" << "Watson, J.D.";
    QTest::newRow("written-out name kept") << "punct=2" << "Watson James" << "EJ"
                                           << "Watson, James";
    QTest::newRow("punctuation removed") << "punct=1" << "Watson J.D." << "EJ" << "Watson JD";
    QTest::newRow("comma after family") << "" << "Watson, James" << "EJ" << "Watson, James";
    // Text such as %1 in a name must come through unchanged; QString::arg would take it for a
    // place marker if names became part of a pattern.
    QTest::newRow("percent in a name") << "" << "A%2B Smith, 50%1 Lee" << "EJ"
                                       << "A%2B Smith, 50%1 Lee";
    // Both the plain blank and the ideographic space U+3000 inside a name are removed; the blank
    // behind the separator stays.
    QTest::newRow("local names") << "nospace" << QString::fromUtf8("山田 太郎, 鈴木\u3000花子")
                                 << "KJ" << QString::fromUtf8("山田太郎, 鈴木花子");
    QTest::newRow("local, blanks kept") << "" << QString::fromUtf8("山田 太郎, 鈴木\u3000花子")
                                        << "KJ" << QString::fromUtf8("山田 太郎, 鈴木\u3000花子");
    // In group KJ the cut list ends with jetal instead of etal, and neither upper nor last has an
    // effect.
    QTest::newRow("local et al, no upper, no last separator")
        << "upper last=1 max=2 lead=2 jetal=ほか" << "yamada, suzuki, sato, kato" << "KJ"
        << QString::fromUtf8("yamada, suzuki ほか");
    QTest::newRow("local, all written, no and")
        << "last=1" << "yamada, suzuki, sato" << "KJ" << "yamada, suzuki, sato";
    QTest::newRow("local corporate") << "" << "\"Japan Society\", sato" << "KJ"
                                     << "Japan Society, sato";
    // The ideographic comma splits names as well, but the output is joined with the format's own
    // separator.
    QTest::newRow("local family only") << "family" << QString::fromUtf8("山田 太郎、鈴木 花子")
                                       << "KJ" << QString::fromUtf8("山田, 鈴木");
    QTest::newRow("local one character") << "" << QString::fromUtf8("林") << "KJ"
                                         << QString::fromUtf8("林");
}

void tst_AuthorOutput::output()
{
    QFETCH(QString, rules);
    QFETCH(QString, names);
    QFETCH(QString, group);
    QFETCH(QString, expected);
    // The fetched variable hides the function of the same name, hence the leading colons. The
    // format is passed on by address; being declared before author, it outlives it.
    tagListFormat format = ::rules(rules);
    AuthorOutput author;
    author.setFormat(&format);
    QCOMPARE(author.output(names, group), expected);
}

void tst_AuthorOutput::citation_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");
    QTest::newRow("authors and year") << "A, Y" << "Smith J and Brown A, 2001";
    // Text in braces is copied as it stands, without the braces. Outside them letters count as
    // capitals: a and y work like A and Y, and x comes out as X.
    QTest::newRow("literal") << "{p}x" << "pX";
    QTest::newRow("lower-case letters") << "a {in} y" << "Smith J and Brown A in 2001";
    // The # gives physicalNumber, @ gives item 22 and U gives item 12, whose %1 must survive when
    // the text is put together.
    QTest::newRow("first, last, id, doi, uid") << "F/Z/#/@/U"
                                                << "Smith J/Brown A/17/10.1/x%1";
    QTest::newRow("editors") << "E" << "Lee K";
}

void tst_AuthorOutput::citation()
{
    QFETCH(QString, body);
    QFETCH(QString, expected);
    tagAuthorFormat format;
    format.citeCommand = body;
    // Two authors do not exceed a maxAuthor of 2, so both are written, joined by "and"; the
    // leadingNumber of 1 would matter from a third author on. auPunctuation 1 takes the periods
    // out of item 13.
    format.maxAuthor = 2;
    format.leadingNumber = 1;
    format.auSeparator = 1;
    format.auPunctuation = 1;
    AuthorOutput author;
    author.setFormat(&format);
    tagDataItems record;
    record.physicalNumber = 17;
    record.item[4] = QStringLiteral("2001");
    record.item[8] = QStringLiteral("EJ");
    record.item[12] = QStringLiteral("x%1");
    record.item[13] = QStringLiteral("Smith J., Brown A.");
    record.item[14] = QStringLiteral("Lee K");
    record.item[22] = QStringLiteral("10.1");
    record.item[23] = QStringLiteral("Smith J");
    record.item[24] = QStringLiteral("Brown A");
    QCOMPARE(author.cite(&record), expected);
}

void tst_AuthorOutput::citationFormatRules()
{
    // The citation format's own rule names reach the same rules.
    tagAuthorFormat format;
    // With a maxAuthor of 0 two names are not cut, so jetal does not appear in either result.
    format.maxAuthor = 0;
    format.jetal = QStringLiteral(",ほか");
    format.jSeparator = QStringLiteral("・");
    format.noSpaceInName = true;
    format.upperCase = true;
    format.familyNameOnly = true;
    AuthorOutput author;
    author.setFormat(&format);
    QCOMPARE(author.output(QStringLiteral("Smith J, Brown A"), QStringLiteral("EJ")),
        QStringLiteral("SMITH, BROWN"));
    // The names are split at the ideographic comma, lose their given names and are joined by
    // jSeparator, which gets a blank behind it because it is a single character.
    QCOMPARE(author.output(QString::fromUtf8("山田 太郎、鈴木 花子"), QStringLiteral("KJ")),
        QString::fromUtf8("山田・ 鈴木"));
}

// Q_OBJECT stands in a .cpp file, so the moc output has to be included behind the class; without
// it the meta-object code would be missing at link time.
VORN_TEST_GUILESS_MAIN(tst_AuthorOutput)
#include "tst_authoroutput.moc"
