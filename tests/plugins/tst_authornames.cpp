/*
 * Checks how lists of author names are split and how single names are shortened to initials,
 * turned round and given or stripped of periods. Each operation has a table of rows, and its test
 * runs once for each row, fetching the columns by name and comparing what AuthorNames returns. The
 * separator matters beyond splitting: with ";" a comma may stand inside a name, as in "Smith,
 * John", while with "," a name is written with blanks, as in "Smith J". Rows share no state, so
 * one can be added or dropped without touching the others.
 */
#include "authornames.h"
#include "testsupport.h"

// The name operations of the author edit plug-ins.
class TestAuthorNames : public QObject
{
    Q_OBJECT

private slots:
    // QtTest finds the rows of a test by adding _data to the name of its slot. Renaming one of a
    // pair without the other leaves the test without rows, and its QFETCH then has no column to
    // read.
    void getDelimiter_data();
    void getDelimiter();
    void setInitial_data();
    void setInitial();
    void exchangeName_data();
    void exchangeName();
    void setEachName_data();
    void setEachName();
    void punctuation_data();
    void punctuation();
};

void TestAuthorNames::getDelimiter_data()
{
    // Values streamed into a row fill the columns in the order they are added here, and the type
    // given here must be the one QFETCH asks for.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("separator");
    QTest::newRow("semicolon") << "Smith, John; Doe, Jane Ann"
                               << "E"
                               << ";";
    // A single comma can also part two names: "Smith JR" before it already ends in initials, so
    // the comma is the separator.
    QTest::newRow("two capitals") << "Smith JR, Doe J"
                                  << "E"
                                  << ",";
    // The only comma stands between family and given name. Answering "," would cut one author into
    // "Smith" and "John", so ";" is expected although the line has none.
    QTest::newRow("one name with comma") << "Smith, John"
                                         << "E"
                                         << ";";
    // Three words before the comma do not make it a list separator, so the number of words alone
    // cannot decide.
    QTest::newRow("particles") << "van der Berg, Jan"
                               << "E"
                               << ";";
    QTest::newRow("no comma") << "Smith J"
                              << "E"
                              << ",";
    // With more than one comma and no semicolon the comma is expected, even though it also stands
    // between family name and initial here.
    QTest::newRow("several commas") << "Smith, J, Doe, K"
                                    << "E"
                                    << ",";
    // The same text as in the row "one name with comma", which gives ";" for the mark "E". Only
    // the mark differs, so it must take part in the choice.
    QTest::newRow("local language mark") << "Smith, John"
                                         << "K"
                                         << ",";
}

void TestAuthorNames::getDelimiter()
{
    QFETCH(QString, line);
    QFETCH(QString, mark);
    QFETCH(QString, separator);
    // The mark is passed as a single character, so its column must not be empty. Wrapping the
    // answer in QString gives QCOMPARE the same type on both sides.
    QCOMPARE(QString(AuthorNames::getDelimiter(line, mark.at(0))), separator);
}

// "literal" is the plain rule's result; "result" ours, which differs only where the plain
// rule would leave a stray blank or drop given names.
void TestAuthorNames::setInitial_data()
{
    // A true "kept" means that a reason is expected along with the unchanged name. An unchanged
    // name alone does not imply it: "Smith JR" comes back as it was with "kept" false.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("kept");
    QTest::newRow("comma") << "Smith, John Ronald"
                           << ";"
                           << "Smith, JR"
                           << "Smith, JR" << false;
    QTest::newRow("no comma") << "Smith John Ronald"
                              << ","
                              << "Smith JR"
                              << "Smith JR" << false;
    QTest::newRow("initials") << "Smith JR"
                              << ","
                              << "Smith JR"
                              << "Smith JR" << false;
    QTest::newRow("particles") << "van der Berg, Jan"
                               << ";"
                               << "van der Berg, J"
                               << "van der Berg, J" << false;
    // The hyphen survives between the capitals: "Jean-Pierre" becomes "J-P", not "JP".
    QTest::newRow("hyphen") << "Dupont, Jean-Pierre"
                            << ";"
                            << "Dupont, J-P"
                            << "Dupont, J-P" << false;
    QTest::newRow("periods inside") << "Smith, J.R."
                                    << ";"
                                    << "Smith, J.R."
                                    << "Smith, J.R." << false;
    // Periods stay, but the blank between initials goes, so "J. R." and "J.R." end up alike.
    QTest::newRow("periods apart") << "Smith, J. R."
                                   << ";"
                                   << "Smith, J.R."
                                   << "Smith, J.R." << false;
    // The plain rule takes the first word as the family name and the capitals of the rest, G and
    // M, which gives "Le GM". The expected result treats only the closing "M" as initials and
    // leaves "Le Guyader" whole.
    QTest::newRow("two-word family") << "Le Guyader M"
                                     << ","
                                     << "Le GM"
                                     << "Le Guyader M" << false;
    QTest::newRow("two-word family, full given name") << "Le Guyader, Marie"
                                                      << ";"
                                                      << "Le Guyader, M"
                                                      << "Le Guyader, M" << false;
    // Without a comma the family name runs through the small-letter particles up to "Berg", and
    // only "Jan" is shortened. The plain rule would stop after "van" and turn "Berg" into a B.
    QTest::newRow("particles, no comma") << "van der Berg Jan"
                                         << ","
                                         << "van BJ"
                                         << "van der Berg J" << false;
    QTest::newRow("initials apart") << "Smith J R"
                                    << ","
                                    << "Smith JR"
                                    << "Smith JR" << false;
    QTest::newRow("four words") << "Smith John Ronald Reuel"
                                << ","
                                << "Smith JRR"
                                << "Smith JRR" << false;
    // Only capitals count after the comma, so "de" vanishes and "Jong" leaves J.
    QTest::newRow("lower-case word") << "Smith, de Jong"
                                     << ";"
                                     << "Smith, J"
                                     << "Smith, J" << false;
    // There is no capital to take from "jean", and shortening would leave "Smith, " without a
    // given name. The name is returned whole, and the reason must be filled.
    QTest::newRow("no capital") << "Smith, jean"
                                << ";"
                                << "Smith, "
                                << "Smith, jean" << true;
    // One word has no given names to lose, so it stays as it is without a reason, and no blank is
    // added after it.
    QTest::newRow("one word") << "Smith"
                              << ","
                              << "Smith "
                              << "Smith" << false;
    // Once the empty part is dropped, "Smith John" has no comma of its own. The result still gets
    // one, because the separator is ";".
    QTest::newRow("empty part before") << ", Smith John"
                                       << ";"
                                       << "Smith, J"
                                       << "Smith, J" << false;
    // The three blanks come back untouched, with a reason.
    QTest::newRow("blanks only") << "   "
                                 << ","
                                 << "    "
                                 << "   " << true;
    // The name is left alone without a reason, unlike "Smith, jean", which has no capital either.
    QTest::newRow("local language")
        << QString::fromUtf8("山田 太郎") << "," << QString::fromUtf8("山田 太郎")
        << QString::fromUtf8("山田 太郎") << false;
}

void TestAuthorNames::setInitial()
{
    QFETCH(QString, name);
    QFETCH(QString, separator);
    QFETCH(QString, result);
    QFETCH(bool, kept);
    QString reason;
    // The reason starts empty for each row, since the slot runs anew each time, so any text in it
    // afterwards comes from this call.
    QCOMPARE(AuthorNames::setInitial(name, separator.at(0), &reason), result);
    QCOMPARE(!reason.isEmpty(), kept);
}

void TestAuthorNames::exchangeName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QString>("result");
    QTest::newRow("comma") << "Smith, John"
                           << "John Smith"
                           << "John Smith";
    QTest::newRow("no comma") << "Smith John"
                              << "John Smith"
                              << "John Smith";
    // Nothing tells given from family name here. The first word simply moves to the end, which is
    // why two words can be turned back by a second call.
    QTest::newRow("given first") << "John Smith"
                                 << "Smith John"
                                 << "Smith John";
    QTest::newRow("comma, two given") << "Smith, John Ronald"
                                      << "John Ronald Smith"
                                      << "John Ronald Smith";
    QTest::newRow("three words") << "Smith John Ronald"
                                 << "John Ronald Smith"
                                 << "John Ronald Smith";
    QTest::newRow("particles, comma") << "van der Berg, Jan"
                                      << "Jan van der Berg"
                                      << "Jan van der Berg";
    // Without a comma, particles in small letters go with the family name, and so do the
    // words before a closing run of initials.
    QTest::newRow("particles, no comma") << "van der Berg Jan"
                                         << "der Berg Jan van"
                                         << "Jan van der Berg";
    // The closing "M" marks where the given names begin, so "Le Guyader" moves as one piece.
    QTest::newRow("two-word family, initials") << "Le Guyader M"
                                               << "Guyader M Le"
                                               << "M Le Guyader";
    QTest::newRow("two-word family, two initials") << "García Márquez GA"
                                                   << "Márquez GA García"
                                                   << "GA García Márquez";
    QTest::newRow("one word") << "Smith"
                              << " Smith"
                              << "Smith";
    QTest::newRow("empty part before") << ", Smith John"
                                       << "John Smith"
                                       << "John Smith";
    // A blank part between two commas is no part: no blanks lead the name.
    QTest::newRow("blank part") << "Smith, , John A"
                                << "John A Smith"
                                << "John A Smith";
    QTest::newRow("blank part after the given names") << "Smith, John A, , "
                                                      << "John A Smith"
                                                      << "John A Smith";
    // All parts after the first keep their order and go before the family name, and the double
    // blank before "Jr" is not carried over.
    QTest::newRow("three parts") << "Smith, John,  Jr"
                                 << "John Jr Smith"
                                 << "John Jr Smith";
    QTest::newRow("local language")
        << QString::fromUtf8("山田 太郎") << QString::fromUtf8("山田 太郎")
        << QString::fromUtf8("山田 太郎");
}

// The second check applies only to names with exactly one blank and no comma: "Smith John" becomes
// "John Smith" and then "Smith John" again. Three words would not return: "Smith John Ronald"
// gives "John Ronald Smith", and moving the first word again gives "Ronald Smith John".
void TestAuthorNames::exchangeName()
{
    QFETCH(QString, name);
    QFETCH(QString, result);
    QCOMPARE(AuthorNames::exchangeName(name), result);
    // Twice restores a two-word name written without comma.
    if (!name.contains(QLatin1Char(',')) && name.split(QLatin1Char(' ')).size() == 2)
        QCOMPARE(AuthorNames::exchangeName(AuthorNames::exchangeName(name)), name);
}

void TestAuthorNames::setEachName_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("result");
    QTest::newRow("one") << "J"
                         << "J.";
    QTest::newRow("two") << "JR"
                         << "J.R.";
    // Periods already there are not doubled.
    QTest::newRow("periods") << "J.R."
                             << "J.R.";
    // Each capital gets its period before the hyphen, while the next row leaves "Jean-Pierre"
    // alone because its capitals are followed by small letters.
    QTest::newRow("hyphen") << "J-P"
                            << "J.-P.";
    QTest::newRow("hyphenated name") << "Jean-Pierre"
                                     << "Jean-Pierre";
    QTest::newRow("inner capital") << "McDonald"
                                   << "McDonald";
    QTest::newRow("apostrophe") << "O'Brien"
                                << "O'Brien";
    // A word of capitals is taken as initials whatever its length. This function cannot tell a
    // family name, so a caller must not pass one such as "SMITH" if it is to stay whole.
    QTest::newRow("capitals") << "SMITH"
                              << "S.M.I.T.H.";
}

void TestAuthorNames::setEachName()
{
    QFETCH(QString, word);
    QFETCH(QString, result);
    QCOMPARE(AuthorNames::setEachName(word), result);
}

void TestAuthorNames::punctuation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("literalAdd");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QString>("literalRemove");
    QTest::addColumn<QString>("removed");
    QTest::newRow("initials") << "Smith JR"
                              << ","
                              << "Smith J.R."
                              << "Smith J.R."
                              << "Smith JR"
                              << "Smith JR";
    // The blank between the initials stays in both directions, unlike in setInitial, which joins
    // "J R" into "JR".
    QTest::newRow("spaced") << "Smith J R"
                            << ","
                            << "Smith J. R."
                            << "Smith J. R."
                            << "Smith J R"
                            << "Smith J R";
    QTest::newRow("comma") << "Smith, JR"
                           << ";"
                           << "Smith, J.R."
                           << "Smith, J.R."
                           << "Smith, JR"
                           << "Smith, JR";
    // The missing blank after the comma is put in by both operations, so removing periods also
    // changes the spacing.
    QTest::newRow("comma without blank") << "Smith,J.R."
                                         << ";"
                                         << "Smith, J.R."
                                         << "Smith, J.R."
                                         << "Smith, JR"
                                         << "Smith, JR";
    // Only the initials lose their periods: "St." belongs to the family name and keeps its own.
    QTest::newRow("family with period") << "St. John A.B."
                                        << ","
                                        << "St. John A.B."
                                        << "St. John A.B."
                                        << "St John AB"
                                        << "St. John AB";
    // The first word is the family name and stays "SMITH", although setEachName alone would turn
    // it into "S.M.I.T.H.".
    QTest::newRow("family in capitals") << "SMITH JR"
                                        << ","
                                        << "S.M.I.T.H. J.R."
                                        << "SMITH J.R."
                                        << "SMITH JR"
                                        << "SMITH JR";
    // A lone word counts as a family or group name, so its capitals get no periods.
    QTest::newRow("one word") << "WHO"
                              << ","
                              << "W.H.O."
                              << "WHO"
                              << "WHO"
                              << "WHO";
    // A name in quotation marks passes unchanged both ways, periods included.
    QTest::newRow("quoted") << "\"W.H.O.\""
                            << ","
                            << "\"W.H.O.\""
                            << "\"W.H.O.\""
                            << "\"WHO\""
                            << "\"W.H.O.\"";
    // After a quoted group author a list split at ';' leaves the person's name behind the
    // comma: the empty part before it is dropped, as one after a name is.
    QTest::newRow("empty part before") << ", Smith J"
                                       << ";"
                                       << "Smith J."
                                       << "Smith J."
                                       << "Smith J"
                                       << "Smith J";
    QTest::newRow("empty part after") << "Smith J.R.,"
                                      << ","
                                      << "Smith J.R."
                                      << "Smith J.R."
                                      << "Smith JR"
                                      << "Smith JR";
    // Only the outer empty parts go, together with their commas. The comma between "Smith" and
    // "JR" stays.
    QTest::newRow("empty parts around") << " , Smith, JR , "
                                        << ";"
                                        << "Smith, J.R."
                                        << "Smith, J.R."
                                        << "Smith, JR"
                                        << "Smith, JR";
    // The period after "T" stays even on removal, as a name in these characters is left whole.
    QTest::newRow("local language") << QString::fromUtf8("山田 T.") << ","
                                    << QString::fromUtf8("山田 T.") << QString::fromUtf8("山田 T.")
                                    << QString::fromUtf8("山田 T.") << QString::fromUtf8("山田 T.");
}

void TestAuthorNames::punctuation()
{
    QFETCH(QString, name);
    QFETCH(QString, separator);
    QFETCH(QString, added);
    QFETCH(QString, removed);
    // Both calls start from the original name, not from each other's result, so each row states
    // two independent expectations.
    QCOMPARE(AuthorNames::addPunct(name, separator.at(0)), added);
    QCOMPARE(AuthorNames::removePunct(name, separator.at(0)), removed);
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// here, after the class, for its slots to be found.
VORN_TEST_GUILESS_MAIN(TestAuthorNames)
#include "tst_authornames.moc"
