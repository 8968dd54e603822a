/*
 * Runs the tagged text reader over many inputs and compares the records it builds with expected
 * strings. In the usual path a test sets the reading method with setMethod(), readText() writes
 * the input to a file and makes the reader, readAll() calls it until the end, and describe() turns
 * each record into one line. The method is shared state held by TaggedTextDialog, not an argument,
 * so it must be set before the reading starts and is reset around each row. The date and the
 * answer to questions are fixed once for the whole run.
 */
#include "characters.h"
#include "datamodel.h"
#include "dictionary.h"
#include "messages.h"
#include "taggedtextdialog.h"
#include "taggedtextimport.h"
#include "testsupport.h"
#include "today.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace
{
// The items 1 to 12 that hold text, as "i=text".
QString describe(const tagDataItems& record)
{
    // Item 0 is left out because the reader fills it with the date; dateAndClipboard() checks it.
    // The order follows the item numbers, not the input, so an AU line after a TI line still gives
    // "1=...;2=...".
    QStringList parts;
    for (int i = 1; i < StoredItemCount; ++i) {
        if (!record.item[i].isEmpty())
            parts << QString::number(i) + QLatin1Char('=') + record.item[i];
    }
    return parts.join(QLatin1Char(';'));
}

// answers has an entry for each call, including one that brought no record. records and buffers
// run in parallel: the same index means the same record, once as text and once as read.
struct Reading {
    QList<int> answers;
    QStringList records;
    QList<tagDataItems> buffers;
};

// Takes the input by value, so nothing done to it reaches the caller. With a null string the
// clipboard is read instead of a file.
Reading readAll(TaggedTextImport& source, DataModel& model, QString input, int code = CodeUtf8)
{
    Reading reading;
    tagDataItems record;
    // The buffer is cleared before each call, so text left from the last record cannot pass for
    // text of the next.
    model.clearItems(&record, 0);
    int answer = source.startImport(input, &record, code);
    // The guard ends the loop if the reader never reports its end, so that the test can fail
    // instead of hanging.
    for (int guard = 0; guard < 100000; ++guard) {
        reading.answers << answer;
        // The sign is tested first: -1 has all bits set and would pass for a record.
        if (answer > 0 && (answer & ImportRecord)) {
            reading.records << describe(record);
            reading.buffers << record;
        }
        if (answer <= 0 || (answer & ImportEnd))
            break;
        model.clearItems(&record, 0);
        answer = source.readFile(&record);
    }
    return reading;
}

// The default reading method changed by "slot=TAG" entries and options, each separated
// by a blank: oneline, punct, initials, extract, shorten, space=N, sep=PATTERN (sep= for
// none), uid=TEXT.
void setMethod(const QString& tags, const QString& options)
{
    // Starts from the default method, so slots and options not named here keep their defaults. An
    // unknown option is skipped without a word, so a misspelt one in a row tests the default
    // method.
    TaggedTextDialog::setDefaultFormat();
    tagTaggedTextFormat* f = TaggedTextDialog::format(QString());
    for (const QString& entry : tags.split(u' ', Qt::SkipEmptyParts)) {
        // Split at the first equals sign: "22=LP" puts LP into slot 22. Slots such as 5 or 11 are
        // item numbers, while 20 and 22 feed parts of the source in item 3.
        const int at = int(entry.indexOf(u'='));
        f->tag[entry.left(at).toInt()] = entry.mid(at + 1);
    }
    // Options are split at blanks, so a value cannot contain one. The number given to mid() is the
    // length of the prefix, so a bare "sep=" leaves an empty separator pattern.
    for (const QString& option : options.split(u' ', Qt::SkipEmptyParts)) {
        if (option == QLatin1String("oneline"))
            f->authorInOneLine = true;
        else if (option == QLatin1String("punct"))
            f->removePunctuation = true;
        else if (option == QLatin1String("initials"))
            f->changeAuthorName = true;
        else if (option == QLatin1String("extract"))
            f->dataExtraction = true;
        else if (option == QLatin1String("shorten"))
            f->journalShorten = true;
        else if (option.startsWith(QLatin1String("space=")))
            f->neglectSpace = option.mid(6).toInt();
        else if (option.startsWith(QLatin1String("sep=")))
            f->dataSeparator = option.mid(4);
        else if (option.startsWith(QLatin1String("uid=")))
            f->removeInUID = option.mid(4);
    }
}
} // namespace

// Reading user-defined tagged text with the reading method of the format editors.
class tst_TaggedTextImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void records_data();
    void records();
    void authors_data();
    void authors();
    void dateAndClipboard();
    void journalShortened();
    void journalSharingAKey_data();
    void journalSharingAKey();
    void unreadableFile();
    void hostileSeparators_data();
    void hostileSeparators();
    void hugeAndBinaryInput();
    void utf8UnderOtherCodes_data();
    void utf8UnderOtherCodes();

private:
    Reading readText(const QString& text, int code = CodeUtf8);

    std::unique_ptr<QTemporaryDir> folder;
};

void tst_TaggedTextImport::initTestCase()
{
    Today::set(QDate(2026, 1, 2));
    // A file another reading doubts the chosen code of is asked about: the user takes the
    // code offered.
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
}

void tst_TaggedTextImport::init()
{
    folder = std::make_unique<QTemporaryDir>();
    TaggedTextDialog::resetFormat();
}

void tst_TaggedTextImport::cleanup()
{
    TaggedTextDialog::resetFormat();
}

Reading tst_TaggedTextImport::readText(const QString& text, int code)
{
    // The name is fixed, and hostileSeparators() relies on it to read the same file again.
    const QString file = folder->filePath(QStringLiteral("tagged.txt"));
    // Written as UTF-8 whatever code is passed on, which is how a wrong choice of code is tested.
    TestSupport::writeAll(file, text.toUtf8());
    DataModel model;
    TaggedTextImport source(&model, nullptr);
    return readAll(source, model, file, code);
}

void tst_TaggedTextImport::records_data()
{
    QTest::addColumn<QString>("tags");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("records");
    // The last answer: 3 when the input ends inside a record, which is then delivered together
    // with the end, and 2 when an empty line had already closed the last record or nothing was
    // left to deliver.
    QTest::addColumn<int>("last");

    QTest::newRow("two records, no empty line at the end")
        << ""
        << ""
        << "AU  - Tolvan JD\nTI  - A title\n\nAU  - Smith K\n"
        << QStringList { "1=Tolvan JD;2=A title", "1=Smith K" } << 3;
    // Item 4 takes the first four characters, "1999" of "1999 Jan 5".
    QTest::newRow("year alone, four characters") << ""
                                                 << ""
                                                 << "DP  - 1999 Jan 5\n\n"
                                                 << QStringList { "4=1999" } << 2;
    // How repeated lines of one tag are joined depends on the item: authors and keywords with a
    // comma and a blank, titles with a blank, notes with nothing between.
    QTest::newRow("two author lines") << ""
                                      << ""
                                      << "AU  - Tolvan JD\nAU  - Smith K\n"
                                      << QStringList { "1=Tolvan JD, Smith K" } << 3;
    QTest::newRow("two title lines") << ""
                                     << ""
                                     << "TI  - First\nTI  - second\n"
                                     << QStringList { "2=First second" } << 3;
    QTest::newRow("two note lines") << "11=NT"
                                    << ""
                                    << "NT  - one\nNT  - two\n"
                                    << QStringList { "11=onetwo" } << 3;
    QTest::newRow("two keyword lines") << "5=KW"
                                       << ""
                                       << "KW  - cells\nKW  - mice\n"
                                       << QStringList { "5=cells, mice" } << 3;
    // Blanks and tabs before a continuation are dropped and one blank is put in their place.
    QTest::newRow("continuation lines") << ""
                                        << ""
                                        << "TI  - A long\n      title\n\t \tcontinued\nAB  - x\n"
                                        << QStringList { "2=A long title continued;6=x" } << 3;
    // The empty line has closed the record, so the indented line belongs to nothing and opens no
    // record of its own.
    QTest::newRow("continuation after the empty line") << ""
                                                       << ""
                                                       << "TI  - T\n\n   stray\nTI  - U\n"
                                                       << QStringList { "2=T", "2=U" } << 3;
    // A line with an unknown tag ends the title as well; otherwise its continuation would give "T
    // stray".
    QTest::newRow("continuation after a line without tag") << ""
                                                           << ""
                                                           << "TI  - T\nXX  - other\n   stray\n"
                                                           << QStringList { "2=T" } << 3;
    // A line of blanks does not count as empty here: both tags land in one record.
    QTest::newRow("blanks only inside a record") << ""
                                                 << ""
                                                 << "TI  - T\n   \nAU  - Tolvan JD\n"
                                                 << QStringList { "1=Tolvan JD;2=T" } << 3;
    QTest::newRow("one asterisk ends the record") << ""
                                                  << ""
                                                  << "TI  - T\n*\nTI  - U\n"
                                                  << QStringList { "2=T", "2=U" } << 3;
    QTest::newRow("empty data after the separator") << ""
                                                    << ""
                                                    << "TI  - \n   stray\nAU  - Tolvan JD\n"
                                                    << QStringList { "1=Tolvan JD" } << 3;
    QTest::newRow("no separator after the tag") << ""
                                                << ""
                                                << "TI  T\nAU Tolvan\n"
                                                << QStringList() << 2;
    QTest::newRow("colon") << ""
                           << ""
                           << "TI: T\n"
                           << QStringList { "2=T" } << 3;
    QTest::newRow("text between tag and separator") << ""
                                                    << ""
                                                    << "TIxx yy-T\n"
                                                    << QStringList() << 2;
    // Only the first separator is taken away; the second stays in the title.
    QTest::newRow("separator after blanks") << ""
                                            << ""
                                            << "TI \t - T - U\n"
                                            << QStringList { "2=T - U" } << 3;
    // AUID starts with AU, but what follows the tag is neither blank nor separator, so the line is
    // no author line. The AD line after it does not break the author list either.
    QTest::newRow("tag that begins a longer tag")
        << ""
        << ""
        << "AU  - Tolvan JD\nAUID- ORCID: 0000-0002-1825-0097\nAD  - Dept\nAU  - Grey A\n"
        << QStringList { "1=Tolvan JD, Grey A" } << 3;
    QTest::newRow("no separator configured") << ""
                                             << "sep="
                                             << "TI  T\nAUTolvan\n"
                                             << QStringList { "1=Tolvan;2=T" } << 3;
    // Slot 1 holds A and slot 2 AB. Taking the first slot whose tag fits the start of the line
    // would put x into item 1.
    QTest::newRow("whole tag, not a lower slot's prefix") << "1=A 2=AB"
                                                          << ""
                                                          << "AB - x\nA - y\n"
                                                          << QStringList { "1=y;2=x" } << 3;
    QTest::newRow("tags compared with case") << ""
                                             << ""
                                             << "ti  - T\nTi  - U\n"
                                             << QStringList() << 2;
    QTest::newRow("only source parts") << ""
                                       << ""
                                       << "TA  - J\nVI  - 12\nPG  - 1\n\n"
                                       << QStringList() << 2;
    // The parts come out as journal, volume, issue in brackets, colon and pages: J, 12, 3, 100 and
    // 110 give "J 12(3):100-110".
    QTest::newRow("source from its parts")
        << "20=IP 22=LP"
        << ""
        << "TA  - J\nVI  - 12\nIP  - 3\nPG  - 100\nLP  - 110\nTI  - T\n"
        << QStringList { "2=T;3=J 12(3):100-110" } << 3;
    // A last page shorter than the first borrows its leading digits: 1234 and 56 give 1234-1256.
    QTest::newRow("page range completed") << "22=LP"
                                          << ""
                                          << "TI  - T\nTA  - J\nPG  - 1234\nLP  - 56\n"
                                          << QStringList { "2=T;3=J:1234-1256" } << 3;
    QTest::newRow("volume and issue only") << "20=IP"
                                           << ""
                                           << "VI  - 12\nIP  - 3\nTI  - T\n"
                                           << QStringList { "2=T;3=12(3)" } << 3;
    QTest::newRow("last page alone is ignored") << "22=LP"
                                                << ""
                                                << "LP  - 110\nTI  - T\n"
                                                << QStringList { "2=T" } << 3;
    // The first record has a journal part, so its SO text is given up; the second has no parts and
    // keeps its own.
    QTest::newRow("parts replace the source tag")
        << ""
        << ""
        << "SO  - Old 1:2\nTA  - J\nTI  - T\n\nSO  - Kept\nTI  - U\n"
        << QStringList { "2=T;3=J", "2=U;3=Kept" } << 3;
    // The parts are gathered per record: J must be forgotten before the second title, or item 3
    // would appear there too.
    QTest::newRow("source parts do not leak") << ""
                                              << ""
                                              << "TA  - J\nTI  - T\n\nTI  - U\n"
                                              << QStringList { "2=T;3=J", "2=U" } << 3;
    // Each occurrence is removed, also inside the text, and case counts: ISBN4-88-ISBN2 becomes
    // 4-88-2 while isbn stays. The two lines are joined with a blank.
    QTest::newRow("text removed from the UID") << "12=UI"
                                               << "uid=ISBN"
                                               << "UI  - ISBN4-88-ISBN2\nUI  - isbn\n"
                                               << QStringList { "12=4-88-2 isbn" } << 3;
    // A record is marked by an asterisk at the start of one of its lines or by a lone asterisk
    // that ends it. So b and c are taken, a and d are not, and the dropped last record leaves a
    // plain end, 2.
    QTest::newRow("extraction takes marked records")
        << ""
        << "extract"
        << "TI  - a\n\n*TI  - b\n\nTI  - c\n*\nTI  - d\n"
        << QStringList { "2=b", "2=c" } << 2;
    // The mark may stand on a later line and still covers what was read before it, here the title
    // b.
    QTest::newRow("extraction, marked last record") << ""
                                                    << "extract"
                                                    << "TI  - a\n\nTI  - b\n*AU  - Tolvan\n"
                                                    << QStringList { "1=Tolvan;2=b" } << 3;
    QTest::newRow("asterisk dropped without extraction") << ""
                                                         << ""
                                                         << "*TI  - T\n"
                                                         << QStringList { "2=T" } << 3;
    // The first two characters of each line go before its tag is looked for: "12TI" becomes TI and
    // "..  more" a continuation. The lines xx and AU are used up completely, yet they do not close
    // the record, which is why the last answer is 3 and not 2.
    QTest::newRow("characters ignored at the start") << ""
                                                     << "space=2"
                                                     << "12TI  - T\n..  more\nxx\nAU\n"
                                                     << QStringList { "2=T more" } << 3;
    QTest::newRow("ignored characters longer than the line") << ""
                                                             << "space=30"
                                                             << "TI  - T\n   \n"
                                                             << QStringList() << 2;
    // The asterisk is looked for at the very start of the line, before the two characters are
    // counted off.
    QTest::newRow("marker before the ignored characters") << ""
                                                          << "extract space=2"
                                                          << "*12TI  - T\n"
                                                          << QStringList { "2=T" } << 3;
    QTest::newRow("asterisk after the ignored characters") << ""
                                                           << "extract space=2"
                                                           << "12*TI  - T\n"
                                                           << QStringList() << 2;
    QTest::newRow("asterisk after the ignored characters, no extraction")
        << ""
        << "space=2"
        << "12*TI  - T\n12TI  - U\n"
        << QStringList { "2=U" } << 3;
    // This is the largest 32-bit int: one more added to it, as for an asterisk in front, would
    // overflow. It must act like a count that is merely longer than the line.
    QTest::newRow("largest count of ignored characters") << ""
                                                         << "space=2147483647"
                                                         << "TI  - T\n"
                                                         << QStringList() << 2;
    QTest::newRow("negative count of ignored characters") << ""
                                                          << "space=-4"
                                                          << "TI  - T\n"
                                                          << QStringList { "2=T" } << 3;
    // Two carriage returns in a row make an empty line, which separates the records.
    QTest::newRow("CR line ends") << ""
                                  << ""
                                  << "TI  - T\r\rTI  - U\r" << QStringList { "2=T", "2=U" } << 3;
}

void tst_TaggedTextImport::records()
{
    QFETCH(QString, tags);
    QFETCH(QString, options);
    QFETCH(QString, input);
    QFETCH(QStringList, records);
    QFETCH(int, last);
    setMethod(tags, options);
    const Reading reading = readText(input);
    QCOMPARE(reading.records, records);
    QCOMPARE(reading.answers.last(), last);
    for (int i = 0; i + 1 < reading.answers.size(); ++i)
        QCOMPARE(reading.answers.at(i), int(ImportRecord));
    // At least one item must be marked as changed, and bits beyond the stored items, such as those
    // of slots 20 and 22, must not be set.
    for (const tagDataItems& record : reading.buffers)
        QVERIFY(record.modifiedItems > 0 && (record.modifiedItems & ~StoredItemMask) == 0);
}

void tst_TaggedTextImport::utf8UnderOtherCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("Shift-JIS") << int(CodeShiftJis);
    QTest::newRow("EUC-JP") << int(CodeEucJp);
    QTest::newRow("ASCII") << int(CodeAscii);
}

// A PubMed file read as tagged text: UTF-8 without a mark keeps its accents.
void tst_TaggedTextImport::utf8UnderOtherCodes()
{
    QFETCH(int, code);
    // The literal is split after \x9C because the b of ber is a hex digit and would be read as
    // part of the escape.
    const QString input = QString::fromUtf8("AU  - Caf\xC3\xA9 A\r\nAU  - de So\xC3\xA1rez P\r\n"
                                            "TI  - \xC3\x9C" "ber Caf\xC3\xA9s\r\n\r\n");
    // The chosen code does not match the file. Where the reader asks about it, the handler set in
    // initTestCase() answers Ok and so takes the code offered.
    const Reading reading = readText(input, code);
    QCOMPARE(reading.records,
        QStringList { QString::fromUtf8("1=Caf\xC3\xA9 A, de So\xC3\xA1rez P;2=\xC3\x9C" "ber "
                                        "Caf\xC3\xA9s") });
}

void tst_TaggedTextImport::authors_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("authors");

    // A name with a comma after the family name, one name a line, under the four
    // combinations of the punctuation and initials options.
    QTest::newRow("family, given") << ""
                                   << "Tolvan, Jarvel D"
                                   << "Tolvan, Jarvel D";
    // Given names shrink to their first letters, run together; the comma stays unless punct is set
    // as well.
    QTest::newRow("family, given; initials") << "initials"
                                             << "Tolvan, Jarvel D"
                                             << "Tolvan, JD";
    QTest::newRow("family, given; punctuation") << "punct"
                                                << "Tolvan, Jarvel D"
                                                << "Tolvan Jarvel D";
    QTest::newRow("family, given; punctuation, initials") << "punct initials"
                                                          << "Tolvan, Jarvel D"
                                                          << "Tolvan JD";
    QTest::newRow("family given") << ""
                                  << "Tolvan Jarvel D"
                                  << "Tolvan Jarvel D";
    QTest::newRow("family given; initials") << "initials"
                                            << "Tolvan Jarvel D"
                                            << "Tolvan JD";
    QTest::newRow("family given; punctuation") << "punct"
                                               << "Tolvan J.D."
                                               << "Tolvan JD";
    QTest::newRow("family given; punctuation, initials") << "punct initials"
                                                         << "Tolvan, J. D."
                                                         << "Tolvan JD";
    QTest::newRow("one word") << ""
                              << "Plato"
                              << "Plato";
    // A single word is a family name, so no initial is made of it.
    QTest::newRow("one word; initials") << "initials"
                                        << "Plato"
                                        << "Plato";
    // Even without oneline the semicolon comes out as a comma, the same sign that stands inside
    // Smith, Karl, so the result no longer shows where a name ends.
    QTest::newRow("semicolons in one line") << ""
                                            << "Tolvan JD; Smith, Karl"
                                            << "Tolvan JD, Smith, Karl";
    QTest::newRow("commas in one line") << ""
                                        << "Tolvan JD, Smith K"
                                        << "Tolvan JD, Smith K";

    QTest::newRow("list") << "oneline"
                          << "Tolvan JD, Smith K"
                          << "Tolvan JD, Smith K";
    QTest::newRow("list; initials") << "oneline initials"
                                    << "Tolvan Jarvel, Smith Karl A"
                                    << "Tolvan J, Smith KA";
    // With a semicolon in the line the commas belong to the names, so punct removes the one in
    // "Smith, K." and two names come out.
    QTest::newRow("list; punctuation") << "oneline punct"
                                       << "Tolvan J.D.; Smith, K."
                                       << "Tolvan JD, Smith K";
    QTest::newRow("list of one family, given") << "oneline"
                                               << "Smith, John"
                                               << "Smith, John";
    QTest::newRow("list with semicolons; initials") << "oneline initials"
                                                    << "Tolvan, Jarvel D; Smith, Karl"
                                                    << "Tolvan, JD, Smith, K";
    QTest::newRow("quoted name in a list") << "oneline"
                                           << "\"World Health Organization\", Tolvan JD"
                                           << "World Health Organization, Tolvan JD";
    // Two commas in a row, or a blank between them, make a name of no length, which leaves no
    // trace in the result.
    QTest::newRow("empty names dropped") << "oneline"
                                         << "Tolvan JD,, ,Smith K"
                                         << "Tolvan JD, Smith K";
}

void tst_TaggedTextImport::authors()
{
    QFETCH(QString, options);
    QFETCH(QString, line);
    QFETCH(QString, authors);
    setMethod(QString(), options);
    const Reading reading = readText(QStringLiteral("AU  - ") + line + QLatin1Char('\n'));
    QCOMPARE(reading.buffers.size(), 1);
    QCOMPARE(reading.buffers.at(0).item[1], authors);
}

void tst_TaggedTextImport::dateAndClipboard()
{
    setMethod(QString(), QString());
    QGuiApplication::clipboard()->setText(QStringLiteral("TI  - From the clipboard\n"));
    DataModel model;
    TaggedTextImport source(&model, nullptr);
    const Reading reading = readAll(source, model, QString());
    QCOMPARE(reading.records, QStringList { "2=From the clipboard" });
    QCOMPARE(reading.buffers.at(0).item[0], QStringLiteral("26/01/02"));
    // 1 << 2 is 4: only the title counts as changed, the date set by the reader does not.
    QCOMPARE(reading.buffers.at(0).modifiedItems, 1 << 2);
    QGuiApplication::clipboard()->clear();
}

void tst_TaggedTextImport::journalShortened()
{
    // Made only to find out whether the journal index can be used; the reader is not given this
    // object.
    Dictionary dictionary;
    if (!dictionary.prepareIndex())
        QSKIP("The journal dictionary of the build tree is missing.");
    setMethod(QString(), QStringLiteral("shorten"));
    const Reading reading = readText(QStringLiteral(
        "TA  - Journal of Cell Biology\nVI  - 5\nTI  - T\n\nTA  - No Such Journal\nTI  - U\n"));
    QCOMPARE(reading.records, (QStringList { "2=T;3=J Cell Biol 5", "2=U;3=No Such Journal" }));
}

void tst_TaggedTextImport::journalSharingAKey_data()
{
    QTest::addColumn<QString>("journal");
    QTest::addColumn<QString>("source");
    // Each shares its first 25 characters with journals the dictionary holds.
    QTest::newRow("not held, International Journal of") << "International Journal of Obesity"
                                                        << "International Journal of Obesity 5";
    QTest::newRow("not held, Physical Chemistry") << "Journal of Physical Chemistry C"
                                                  << "Journal of Physical Chemistry C 5";
    // The shared part is "Journal of the American C", 25 characters with its blanks, so the
    // letters after it must decide.
    QTest::newRow("not held, American C") << "Journal of the American Ceramic Society"
                                          << "Journal of the American Ceramic Society 5";
    QTest::newRow("held, International Journal of") << "International Journal of Epidemiology"
                                                    << "Int J Epidemiol 5";
    QTest::newRow("held, Physical Chemistry") << "Journal of Physical Chemistry B"
                                              << "J Phys Chem B 5";
}

// A journal the dictionary does not hold keeps its name, whatever journal shares its key.
void tst_TaggedTextImport::journalSharingAKey()
{
    QFETCH(QString, journal);
    QFETCH(QString, source);
    Dictionary dictionary;
    if (!dictionary.prepareIndex())
        QSKIP("The journal dictionary of the build tree is missing.");
    setMethod(QString(), QStringLiteral("shorten"));
    const Reading reading = readText(QStringLiteral("TA  - %1\nVI  - 5\nTI  - T\n").arg(journal));
    QCOMPARE(reading.records, QStringList { "2=T;3=" + source });
}

void tst_TaggedTextImport::unreadableFile()
{
    setMethod(QString(), QString());
    DataModel model;
    TaggedTextImport source(&model, nullptr);
    QString missing = folder->filePath(QStringLiteral("missing.txt"));
    tagDataItems record;
    QCOMPARE(source.startImport(missing, &record, CodeUtf8), -1);
    QCOMPARE(source.failure(), int(ImportSource::OpenFailed));
}

void tst_TaggedTextImport::hostileSeparators_data()
{
    QTest::addColumn<QString>("pattern");
    // True when the pattern itself is turned down before reading; false when it is used but its
    // search leads to no tag line.
    QTest::addColumn<bool>("refused");
    // Against a run of a ending in b this pattern tries each way of splitting the run, and the
    // number of ways doubles with each further a.
    QTest::newRow("nested quantifier") << "(a+)+$" << false;
    QTest::newRow("alternation") << "(a|aa)+$" << false;
    QTest::newRow("open bracket") << "[" << true;
    // The rest of this pattern is that of the first row, which is accepted, so it is the match
    // limit at its start that is refused.
    QTest::newRow("limit lifted") << "(*LIMIT_MATCH=2000000000)(a+)+$" << true;
}

void tst_TaggedTextImport::hostileSeparators()
{
    QFETCH(QString, pattern);
    QFETCH(bool, refused);
    setMethod(QString(), QStringLiteral("sep=") + pattern);
    // One long tag line, then many shorter ones.
    QString text
        = QStringLiteral("TI") + QString(1 << 19, QLatin1Char('a')) + QStringLiteral("b\n");
    // The b at the end keeps $ from matching, so a search can fail only after its full effort.
    // With 2000 such lines the cost of many searches is tested, not just that of one.
    const QString shortLine
        = QStringLiteral("AU") + QString(3000, QLatin1Char('a')) + QStringLiteral("b\n");
    for (int i = 0; i < 2000; ++i)
        text += shortLine;
    QElapsedTimer clock;
    clock.start();
    const Reading reading = readText(text);
    QVERIFY(reading.records.isEmpty());
    if (refused) {
        QCOMPARE(reading.answers, QList<int> { -1 });
        // The reader inside readText() is gone, so a second one reads the same file to give the
        // reason.
        DataModel model;
        TaggedTextImport source(&model, nullptr);
        QString file = folder->filePath(QStringLiteral("tagged.txt"));
        tagDataItems record;
        QCOMPARE(source.startImport(file, &record, CodeUtf8), -1);
        QCOMPARE(source.failure(), int(ImportSource::BadPattern));
        QVERIFY(!source.failureDetail().isEmpty());
    } else {
        // One answer, the end without a record: lines whose search fails are no tag lines and are
        // passed over.
        QCOMPARE(reading.answers, QList<int> { int(ImportEnd) });
    }
    // Unlimited, these searches would take hours; generous for a loaded machine.
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
}

void tst_TaggedTextImport::hugeAndBinaryInput()
{
    setMethod(QStringLiteral("11=NT"), QString());
    // A title continued by a hundred thousand lines, a note of endless tag lines, a
    // three-million-character line and bytes that are no text.
    QByteArray bytes = "TI  - start\n";
    // Uncut, the title would have 5 + 100000 x 16 = 1600005 characters.
    for (int i = 0; i < 100000; ++i)
        bytes += "   more title text\n";
    for (int i = 0; i < 20000; ++i)
        bytes += "NT  - note\n";
    bytes += "AB  - " + QByteArray(3 << 20, 'x') + "\n\n";
    // A journal and a volume each as long as a source may be: together they are longer.
    bytes += "TI  - t\nTA  - " + QByteArray(390, 'J') + "\nVI  - " + QByteArray(390, '1') + "\n\n";
    // No NUL among them: a NUL inside the text is damage in every code.
    for (int i = 0; i < 65536; ++i)
        bytes += char(i * 131 % 256 == 0 ? 1 : i * 131 % 256);
    const QString file = folder->filePath(QStringLiteral("huge.txt"));
    QVERIFY(TestSupport::writeAll(file, bytes));
    DataModel model;
    {
        // The bytes that are no text stop a run in a code they do not decode in, before
        // anything is read.
        TaggedTextImport refusing(&model, nullptr);
        QString input = file;
        tagDataItems record;
        QCOMPARE(refusing.startImport(input, &record, CodeShiftJis), -1);
        QCOMPARE(refusing.failure(), int(ImportSource::Undecodable));
        // What comes before the last 65536 bytes is ASCII, so the trouble must lie in that block.
        // As 131 is odd, the loop that wrote it goes through each value from 1 to 255.
        QVERIFY(refusing.undecoded().offset >= bytes.size() - 65536);
        QCOMPARE(refusing.undecoded().code, int(CodeShiftJis));
    }
    TaggedTextImport source(&model, nullptr);
    const Reading reading = readAll(source, model, file, CodeAscii);
    QVERIFY(!reading.buffers.isEmpty());
    QVERIFY(reading.answers.last() & ImportEnd);
    const QList<int> capacities = maxItemLengths();
    for (const tagDataItems& record : reading.buffers) {
        for (int i = 0; i < StoredItemCount; ++i)
            QVERIFY2(record.item[i].size() <= capacities.at(i), qPrintable(QString::number(i)));
    }
    // The joined source would have 390 + 1 + 390 = 781 characters. It must be cut to one below the
    // limit of item 3, not dropped. It is searched for among the records, since the binary bytes
    // at the end may add more of them.
    QVERIFY(std::any_of(reading.buffers.cbegin(), reading.buffers.cend(),
        [&capacities](const tagDataItems& record) {
            return record.item[3].size() == capacities.at(3) - 1 && record.item[3].startsWith(u'J');
        }));
    QVERIFY(reading.buffers.at(0).item[2].startsWith(QStringLiteral("start more title text")));
    // Exactly one below the limit: the title is filled up and then cut, while the rest of its
    // lines are passed over.
    QCOMPARE(reading.buffers.at(0).item[2].size(), capacities.at(2) - 1);
}

VORN_TEST_MAIN(tst_TaggedTextImport)
#include "tst_taggedtextimport.moc"
