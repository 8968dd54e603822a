/*
 * Checks how citation marks in a manuscript become numbers or author names and how the reference
 * list is written. Some tests fill the fields of a MakeRefRun by hand and check one step. Others
 * write a manuscript into the temporary folder, run MakeRefExecuteDialog on it and compare the
 * result, the log and the messages. The direct tests follow a fixed order: marks go into
 * recordPositions, sortRecordPosition builds recordTable from them, and alignCitations or
 * outputList then reads that table. Data files are created once and shared, while the formats,
 * which are program-wide state, are set afresh before each test.
 */
#include "../recordui/modelfixture.h"
#include "../store/limitedwrites.h"
#include "authorformat.h"
#include "authorformatdialog.h"
#include "characters.h"
#include "datamodel.h"
#include "editauthorformatdialog.h"
#include "listformat.h"
#include "listformatdialog.h"
#include "makerefexecutedialog.h"
#include "makerefrun.h"
#include "messages.h"
#include "numberformat.h"
#include "numberformatdialog.h"
#include "richtextfontdialog.h"
#include "settings.h"
#include "sortdialog.h"
#include "testsupport.h"
#include "textoutput.h"
#include "textparse.h"
#include "writenumberformatdialog.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <tuple>
#include <unistd.h>

// The reference-list maker: cited data files, numbering, citation texts, the list and
// whole runs over manuscripts in a temporary folder.
class tst_MakeRef : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, and init and cleanup around each test
    // function and each of its data rows. What is set up here must therefore stay unchanged by the
    // tests, or a later one sees the difference.
    void initTestCase();
    void init();
    void cleanup();
    // Qt Test pairs a slot whose name ends in "_data" with the test of the same name: it runs
    // first and builds the table whose rows the test fetches with QFETCH. Renaming one of the two
    // without the other leaves the test without its rows.
    void setNumbers_data();
    void setNumbers();
    void findFile();
    void numbering_data();
    void numbering();
    void authorCitations();
    void emptySortOrder();
    void listKinds();
    void richTextFonts();
    void groupHeadings();
    void startNumberFollowed_data();
    void startNumberFollowed();
    void startNumberNearLargest();
    void texInsertion_data();
    void texInsertion();
    void wholeRun();
    void codes_data();
    void codes();
    void existingResult();
    void existingLogOnly();
    void logFailureReported();
    void logThroughLinks();
    void failuresLeaveNoModel();
    void fileSizeLimit();
    void richTextAndTeXKinds();
    void options();
    void ownMarkStandsAlone();
    void keptLetters_data();
    void keptLetters();
    void logCountsWhatItCannotHold();
    void htmlKeepsLettersBeyondTheFirstPlane_data();
    void htmlKeepsLettersBeyondTheFirstPlane();
    void citationRows_data();
    void citationRows();
    void citationRowsInRun();
    void writtenMarksReadBack_data();
    void writtenMarksReadBack();
    void backReferencesBeyond16Bits();
    void secondMarksTold_data();
    void secondMarksTold();
    void citationLogNames();
    void citationDirections_data();
    void citationDirections();

private:
    void recordMessages();
    // Static, so that it can be handed to ModelFixture::createFile as the callback that fills
    // record k.
    static void fillMakeRefRecord(int k, tagDataItems& record);
    static QByteArray readMakeRefFile(const QString& path);
    static void writeMakeRefFile(const QString& path, const QByteArray& bytes);
    // Builds marks as a scan of a manuscript would leave them. Group 0 starts a new citation and
    // 1, 2 and so on continue it, so groups 0, 1, 0 make two citations. File 0 is the run's own
    // model and 1 the first further data file.
    static QVector<tagRecordPosition> makeRefMarks(
        const QVector<int>& records, const QVector<int>& groups, const QVector<int>& files = {});
    // Joins the citation texts with "|", so that one string in a data row can state all the
    // citations of a manuscript and their order.
    static QString numbersOf(const QVector<tagCitePosition>& cites);
    // Runs the dialog's OK on a manuscript; the run's result code of the dialog.
    int runDialog(const QString& path, int kind, int code, QVector<bool> options);
    // Style 3 writes numbers in square brackets and style 0 replaces the citation by nothing;
    // serial turns 1, 2, 3 into 1-3.
    void setFormats(int numberStyle, bool serial);
    // Citation by number with the options (1 sorting by title, 2 group, 4 repeated).
    static void setNumberingOptions(MakeRefRun& run, int options, int startNumber);

    // Holds the data files, the manuscripts, the results and the logs. Tests that run the dialog
    // on manuscripts of their own mostly work in a subfolder named after them, so that a result or
    // log left by one test does not raise the question about replacing in another.
    QTemporaryDir folder;
    // Open on papers.ref from initTestCase on. Tests that need other records create a DataModel of
    // their own and leave this one as it is.
    DataModel* model = nullptr;
    // Parent of the dialogs. failuresLeaveNoModel also searches its children for data models that
    // a run has left open.
    QWidget* window = nullptr;
    // What the program told the user, in order, each as "title/text". init empties it, and a test
    // with several runs clears it between them so that sizes and positions count from the run at
    // hand.
    QStringList messages;
    // The button given to questions; other kinds of message get OK. A test sets it before the run
    // that is to ask, and init puts it back to OK.
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

// Records count from 1, and the author is picked by k % 3: record 1 is by Jones, record 2 by
// Adams, record 3 by Smith and two others, record 4 by Jones again. Expected lists such as "4.
// Jones K: Title 4" rest on this cycle, so changing the array changes expectations in several
// tests.
void tst_MakeRef::fillMakeRefRecord(int k, tagDataItems& record)
{
    static const char* const authors[] = { "Smith J, Brown A, Green B", "Jones K", "Adams L" };
    record.item[1] = QString::fromLatin1(authors[k % 3]);
    // Record 11 carries "##" in its title because a manuscript writes a plain "#" that way;
    // wholeRun cites it to see what becomes of the sign in the list.
    record.item[2] = k == 11 ? QStringLiteral("Hash ##") : QStringLiteral("Title %1").arg(k);
    record.item[3] = QStringLiteral("J Test 1:%1").arg(k);
    record.item[4] = QString::number(2000 + k);
    record.item[8] = QStringLiteral("EJ");
}

// A file that cannot be opened gives the same empty array as an empty file. Where the difference
// matters, the tests ask QFile::exists as well.
QByteArray tst_MakeRef::readMakeRefFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the bytes as they are, with no conversion of line ends or character code, and replaces an
// earlier file. A failing QVERIFY here marks the test as failed but returns only from this helper,
// so the calling test still goes on.
void tst_MakeRef::writeMakeRefFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

QVector<tagRecordPosition> tst_MakeRef::makeRefMarks(
    const QVector<int>& records, const QVector<int>& groups, const QVector<int>& files)
{
    QVector<tagRecordPosition> marks;
    for (int i = 0; i < records.size(); ++i) {
        tagRecordPosition mark;
        // Offsets are made up but rise without overlapping: mark 0 covers 0 to 2, mark 1 covers 10
        // to 12. There is no text behind them, so they serve tests of numbering and not of
        // replacing.
        mark.startOffset = 10 * i;
        mark.endOffset = 10 * i + 2;
        mark.recordNumber = records.at(i);
        // value() gives 0 past the end of the vector, so a short or omitted list of groups or
        // files means separate citations of the run's own data file.
        mark.groupIndex = groups.value(i);
        mark.fileIndex = files.value(i);
        mark.markText = QLatin1Char('#') + QString::number(records.at(i));
        marks << mark;
    }
    return marks;
}

QString tst_MakeRef::numbersOf(const QVector<tagCitePosition>& cites)
{
    QStringList texts;
    for (const tagCitePosition& cite : cites)
        texts << cite.citeText;
    return texts.join(QLatin1Char('|'));
}

void tst_MakeRef::initTestCase()
{
    // The program's setup comes first, since the models and dialogs below are built on it. The
    // second step needs the temporary folder, which exists as soon as the test object does.
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(folder));
    window = new QWidget;
    model = new DataModel(this);
    // All the shared data files go into this one folder, because a file cited by name is sought
    // from the folder of the model's own file.
    QDir().mkpath(folder.filePath(QStringLiteral("data")));
    // Twelve records, of which the last is deleted at the end of this function: numbers 1 to 11
    // can be cited, 12 stands for a deleted record and anything above for one out of range.
    QVERIFY(!ModelFixture::createFile(*model, folder.filePath(QStringLiteral("data/papers.ref")),
        QVector<bool>(8, false), 12, fillMakeRefRecord)
                 .isEmpty());
    // A further data file beside it, cited by name.
    DataModel other;
    // The model is local and ends with this function; the tests need only the file it leaves on
    // disk, which a run opens again by the name "other".
    QVERIFY(!ModelFixture::createFile(other, folder.filePath(QStringLiteral("data/other.ref")),
        QVector<bool>(8, false), 3, [](int k, tagDataItems& r) {
            r.item[1] = QStringLiteral("Zimmer Q");
            r.item[2] = QStringLiteral("Other %1").arg(k);
            r.item[4] = QStringLiteral("1999");
            r.item[8] = QStringLiteral("EJ");
        }).isEmpty());
    // Records the citation rows cite: without authors, with a bracket in the first author,
    // two alike by first author and year, one of its own.
    DataModel alike;
    // Eleven records, each made for one case of citing by author name. The data rows of
    // citationRows refer to them by number, so a new record belongs at the end.
    QVERIFY(!ModelFixture::createFile(alike, folder.filePath(QStringLiteral("data/alike.ref")),
        QVector<bool>(8, false), 11, [](int k, tagDataItems& r) {
            // Record 11 is filled apart and returns early, because the arrays below have ten
            // entries and k - 1 would reach past them.
            if (k == 11) {
                // Two hundred authors, within what the item holds.
                QStringList names;
                // Makes 200 different two-letter names: n = 0 gives "Aa", n = 26 gives "Ba" and n
                // = 199 gives "Hr". citationRows_data builds the same sequence to state the
                // expected citation, so both loops must change together.
                for (int n = 0; n < 200; ++n)
                    names << QString(QChar('A' + n / 26)) + QChar('a' + n % 26);
                r.item[1] = names.join(QStringLiteral(", "));
                r.item[2] = QStringLiteral("Many hands");
                r.item[4] = QStringLiteral("2020");
                r.item[8] = QStringLiteral("EJ");
                return;
            }
            static const char* const authors[] = { "", "", "Smith [Jr] J",
                "Smith J, Brown A, Green B", "Smith J, Jones K, Lee M", "Adams L", "", "", "", "" };
            static const char* const titles[] = { "Editorial on the state of the field", "",
                "Brackets", "First of two", "Second of two", "Alone", "<i> </i><br>",
                "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe7\xa0\x94\xe7\xa9\xb6",
                "Short note", "<i>Annals of the Royal</i> Society" };
            static const char* const years[]
                = { "1999", "", "2012", "2001", "2001", "2005", "", "", "", "" };
            r.item[1] = QString::fromUtf8(authors[k - 1]);
            r.item[2] = QString::fromUtf8(titles[k - 1]);
            r.item[4] = QString::fromUtf8(years[k - 1]);
            r.item[8] = QStringLiteral("EJ");
        }).isEmpty());
    // Record 12 is deleted.
    QCOMPARE(model->deleteRecords({ short(model->logicalNumber(12)) }, false, false) >= 0, true);
    // logicalNumber turns a record number into the position that deleteRecords and
    // TextOutput::cite work with. For a deleted record it is zero or below, and this confirms that
    // record 12 really is gone before tests rely on it.
    QVERIFY(model->logicalNumber(12) <= 0);
}

// Puts back whatever a test may have changed in the program-wide formats. The list is set to
// "author: title" with entries numbered "1. ", which is the shape nearly all expected lists have,
// such as "1. Jones K: Title 1".
void tst_MakeRef::init()
{
    messages.clear();
    answer = QMessageBox::Ok;
    recordMessages();
    ListFormatDialog::resetFormats();
    tagListFormat* list = ListFormatDialog::listFormat();
    ListFormatDialog::setDefaultFormat(list);
    list->listTitle = QStringLiteral("References");
    list->formatCommand[0] = QStringLiteral("A: T");
    // The second command array is set alike, so that the expected entry does not depend on which
    // of the two the list takes for a record.
    list->jFormatCommand[0] = QStringLiteral("A: T");
    list->numberFormat = 2;
    list->startNumber = 1;
    setFormats(3, true);
    AuthorFormatDialog::resetFormat();
    AuthorFormatDialog::setDefaultFormat();
    // Citations by author name stand in round brackets, while setFormats gives numbers square
    // ones. The expected texts thus show which kind was written, as in "([record deleted])"
    // against "[1]".
    AuthorFormatDialog::format(QString())->citeEnclosure = QStringLiteral("(%1)");
    // A static member, which listKinds and startNumberFollowed leave set to true; without this
    // line later TeX runs would write the other environment.
    MakeRefRun::theBibliographyOutput = false;
}

// Replaces the message boxes by a recorder, so a run neither waits for a click nor hides what it
// said. fileSizeLimit installs a handler of its own and calls this again afterwards.
void tst_MakeRef::recordMessages()
{
    Messages::setHandler([this](const Messages::Request& request) {
        messages << request.title + QLatin1Char('/') + request.text;
        return request.kind == Messages::Question ? answer : QMessageBox::Ok;
    });
}

// The handler holds a pointer to this object, so it is taken away as soon as the test ends; init
// installs a new one for the next.
void tst_MakeRef::cleanup()
{
    Messages::setHandler(nullptr);
}

// Resets the number format before setting its fields, so nothing from an earlier call in the same
// test remains. Superscript is off to keep the citation texts plain strings that can be compared;
// listKinds tests the superscript form separately.
void tst_MakeRef::setFormats(int numberStyle, bool serial)
{
    NumberFormatDialog::resetFormat();
    NumberFormatDialog::setDefaultFormat();
    tagNumberFormat* number = NumberFormatDialog::format(QString());
    number->formatNumber = numberStyle;
    number->startNumber = 1;
    number->setSerialNumber = serial;
    number->superScript = false;
}

// Takes the options as bits so that a data row can name a combination in one number: 5 is sorting
// with repeated citation, 6 is group citation with repeated citation.
void tst_MakeRef::setNumberingOptions(MakeRefRun& run, int options, int startNumber)
{
    run.citationByNumber = true;
    run.sorting = options & 1;
    run.groupCitation = options & 2;
    // Group citation brings repeated citation with it, since each group lists its own records even
    // if an earlier group had them. Option 2 alone therefore sets both fields.
    run.repeatedCitation = (options & 4) || run.groupCitation;
    run.startNumber = startNumber;
    // Sorting goes by item 2, the title, ascending, with the other two keys switched off by -1.
    // This is shared state that init does not reset, so a test that sorts by title must come
    // through here first.
    tagSortOption* sort = SortDialog::listFormat();
    sort->targets[0] = 2;
    sort->targets[1] = sort->targets[2] = -1;
    sort->reversed[0] = false;
}

// The values count from 0 and the start number is added, so 0, 1, 2 with start 1 stands for the
// numbers 1, 2 and 3.
void tst_MakeRef::setNumbers_data()
{
    QTest::addColumn<QVector<int>>("values");
    QTest::addColumn<bool>("serial");
    QTest::addColumn<QString>("text");
    QTest::newRow("one") << QVector<int> { 0 } << true << "1";
    QTest::newRow("two") << QVector<int> { 0, 1 } << true << "1, 2";
    // A dash needs three numbers in a row: 1, 2, 3 becomes "1-3", while the two of the row above
    // stay "1, 2".
    QTest::newRow("three serial") << QVector<int> { 0, 1, 2 } << true << "1-3";
    QTest::newRow("three plain") << QVector<int> { 0, 1, 2 } << false << "1, 2, 3";
    // One list may hold both forms: 0 to 3 make "1-4", the gap at 4 ends the run, and 5 and 6 are
    // too few for a dash and stay "6, 7".
    QTest::newRow("runs") << QVector<int> { 0, 1, 2, 3, 5, 6 } << true << "1-4, 6, 7";
    QTest::newRow("gap") << QVector<int> { 0, 2, 3 } << true << "1, 3, 4";
    // Equal values are neither merged nor taken as a run: 2, 2 is written "3, 3".
    QTest::newRow("same") << QVector<int> { 2, 2 } << true << "3, 3";
    // The function keeps the order it is given; putting the numbers of a citation in rising order
    // happens before it is called.
    QTest::newRow("falling") << QVector<int> { 4, 1, 2 } << false << "5, 2, 3";
    QTest::newRow("none") << QVector<int> {} << true << "";
}

void tst_MakeRef::setNumbers()
{
    QFETCH(QVector<int>, values);
    QFETCH(bool, serial);
    QFETCH(QString, text);
    QCOMPARE(MakeRefRun::setNumbers(values, 1, serial), text);
}

// Searches a made-up folder tree for files cited by name. Found are files in the data folder, one
// level below it and in folders beside it. A name that would leave this scope, or that two places
// share, gives an empty path.
void tst_MakeRef::findFile()
{
    QTemporaryDir tree;
    const QString root = tree.path();
    // Creates the folders on the way and an empty file. A name and a place are enough here, as
    // findFile is not asked to open anything.
    auto touch = [&](const QString& relative) {
        QDir().mkpath(QFileInfo(root + QLatin1Char('/') + relative).path());
        QFile file(root + QLatin1Char('/') + relative);
        QVERIFY(file.open(QIODevice::WriteOnly));
    };
    // "direct" lies both in the data folder and below it: the data folder's own file wins and the
    // second one does not make the name ambiguous.
    touch(QStringLiteral("top/data/direct.ref"));
    touch(QStringLiteral("top/data/sub/direct.ref"));
    touch(QStringLiteral("top/data/sub/below.ref"));
    touch(QStringLiteral("top/sibling/beside.ref"));
    // "twice" lies in a subfolder and in a folder beside the data folder. Neither place goes
    // before the other, so the expected answer is no file at all instead of a choice.
    touch(QStringLiteral("top/data/sub/twice.ref"));
    touch(QStringLiteral("top/sibling/twice.ref"));
    // Cited as "mixed" and found as "Mixed.ref": case is ignored in the comparison, but the path
    // comes back as it is written on disk.
    touch(QStringLiteral("top/data/Mixed.ref"));
    touch(QStringLiteral("top/data/sub/sub2/deep.ref"));
    touch(QStringLiteral("elsewhere/linked.ref"));
    // Lies just above the data folder, where a plain search does not look. It gives the name
    // "../x" something real to reach, so the empty answer shows that such names are refused and
    // not merely that nothing was there.
    touch(QStringLiteral("top/x.ref"));
    touch(QStringLiteral("top/data/.hidden/secret.ref"));
    // The linked folder leads outside the tree that is searched. "linked" must stay unfound
    // although the path through the link exists.
    QVERIFY(
        QFile::link(root + QStringLiteral("/elsewhere"), root + QStringLiteral("/top/data/link")));
    // A data file that is a link counts only when it leads to a file of its own folder.
    QVERIFY(QFile::link(root + QStringLiteral("/elsewhere/linked.ref"),
        root + QStringLiteral("/top/data/outward.ref")));
    QVERIFY(QFile::link(root + QStringLiteral("/top/data/direct.ref"),
        root + QStringLiteral("/top/data/inward.ref")));

    // The run gets no model, because findFile works from the folder and the name it is passed.
    MakeRefRun run(nullptr, MakeRefRun::PlainText, 2);
    const QString data = root + QStringLiteral("/top/data");
    QCOMPARE(run.findFile(data, QStringLiteral("direct")), data + QStringLiteral("/direct.ref"));
    QCOMPARE(run.findFile(data, QStringLiteral("below")), data + QStringLiteral("/sub/below.ref"));
    QCOMPARE(run.findFile(data, QStringLiteral("beside")),
        root + QStringLiteral("/top/sibling/beside.ref"));
    QCOMPARE(run.findFile(data, QStringLiteral("twice")), QString());
    QCOMPARE(run.findFile(data, QStringLiteral("mixed")), data + QStringLiteral("/Mixed.ref"));
    QCOMPARE(run.findFile(data, QStringLiteral("deep")), QString());
    QCOMPARE(run.findFile(data, QStringLiteral("linked")), QString());
    QCOMPARE(run.findFile(data, QStringLiteral("secret")), QString());
    QCOMPARE(run.findFile(data, QStringLiteral("../x")), QString());
    QCOMPARE(run.findFile(data, QStringLiteral("sub/below")), QString());
    QCOMPARE(run.findFile(data, QStringLiteral("..")), QString());
    QCOMPARE(run.findFile(data, QStringLiteral("missing")), QString());
    QCOMPARE(run.findFile(data, QStringLiteral("outward")), QString());
    // The answer is the path of the link inside the folder, not that of the file it leads to.
    QCOMPARE(run.findFile(data, QStringLiteral("inward")), data + QStringLiteral("/inward.ref"));
}

// Each row gives the marks by record and group, and expects the citations and the table of rows.
// In the table "1:0" is a first entry of record 1 and "1:1" a repeat that refers to row 1, counted
// from 1. Record 0 is one out of range and -2 a deleted one.
void tst_MakeRef::numbering_data()
{
    QTest::addColumn<QVector<int>>("records");
    QTest::addColumn<QVector<int>>("groups");
    QTest::addColumn<int>("options"); // 1 sorting, 2 group, 4 repeated
    QTest::addColumn<QString>("cites");
    QTest::addColumn<QString>("rows"); // record:repeatOf
    QTest::newRow("A B A apart") << QVector<int> { 1, 2, 1 } << QVector<int> { 0, 0, 0 } << 0
                                 << "[1]|[2]|[1]"
                                 << "1:0 2:0";
    // Three marks in one citation: record 1 has one row and so one number, and the numbers are put
    // in rising order, 1, 2, 1 becoming "1, 1, 2". The double number stays.
    QTest::newRow("A B A grouped")
        << QVector<int> { 1, 2, 1 } << QVector<int> { 0, 1, 2 } << 0 << "[1, 1, 2]"
        << "1:0 2:0";
    // The same marks with repeated citation: the second mark of record 1 gets row 3 of its own,
    // which refers back to row 1, and is cited as 3.
    QTest::newRow("A B A repeated")
        << QVector<int> { 1, 2, 1 } << QVector<int> { 0, 0, 0 } << 4 << "[1]|[2]|[3]"
        << "1:0 2:0 1:1";
    // Numbers count citations here and not records. Record 3 alone is group 1, records 1 and 3
    // together are group 2, and the repeat of record 3 gets a row of its own that points at row 1.
    QTest::newRow("group citation")
        << QVector<int> { 3, 1, 3 } << QVector<int> { 0, 0, 1 } << 2 << "[1]|[2]"
        << "3:0 1:0 3:1";
    // The last citation holds records 5, 2 and 3 in that order and is written "2, 3, 5". Numbers
    // follow first citation, so sorting them inside the bracket changes no number.
    QTest::newRow("rising") << QVector<int> { 1, 2, 3, 4, 5, 5, 2, 3 }
                            << QVector<int> { 0, 0, 0, 0, 0, 0, 1, 2 } << 0
                            << "[1]|[2]|[3]|[4]|[5]|[2, 3, 5]"
                            << "1:0 2:0 3:0 4:0 5:0";
    // The mark of record 0 cannot be sorted by title, so sorting is given up for the whole run.
    // The citation of 5, 2 and 3 then keeps the order in which it was written.
    QTest::newRow("unusable keeps order")
        << QVector<int> { 1, 2, 3, 4, 5, 5, 2, 3, 0 } << QVector<int> { 0, 0, 0, 0, 0, 0, 1, 2, 0 }
        << 1 << "[1]|[2]|[3]|[4]|[5]|[5, 2, 3]|[6]"
        << "1:0 2:0 3:0 4:0 5:0 0:0";
    // Titles rise with the record numbers, so the table becomes records 1, 2, 3 although record 3
    // is cited first; its two marks both read "[3]".
    QTest::newRow("sorted by title")
        << QVector<int> { 3, 1, 2, 3 } << QVector<int> { 0, 0, 0, 0 } << 1 << "[3]|[1]|[2]|[3]"
        << "1:0 2:0 3:0";
    // Two marks of deleted records are not taken for the same record: each gets a row, and record
    // 7 after them is number 3.
    QTest::newRow("deleted rows apart")
        << QVector<int> { -2, -2, 7 } << QVector<int> { 0, 0, 0 } << 0 << "[1]|[2]|[3]"
        << "-2:0 -2:0 7:0";
}

void tst_MakeRef::numbering()
{
    QFETCH(QVector<int>, records);
    QFETCH(QVector<int>, groups);
    QFETCH(int, options);
    QFETCH(QString, cites);
    QFETCH(QString, rows);
    setFormats(3, false);
    MakeRefRun run(model, MakeRefRun::PlainText, 2);
    setNumberingOptions(run, options, 1);
    // The order of these two steps matters: the table is derived from the marks, and
    // alignCitations below looks the marks up in the table.
    run.recordPositions = makeRefMarks(records, groups);
    run.recordTable = run.sortRecordPosition();
    QStringList table;
    for (const tagRecordTable& row : run.recordTable)
        table << QString::number(row.record) + QLatin1Char(':') + QString::number(row.repeatOf);
    QCOMPARE(table.join(QLatin1Char(' ')), rows);
    QCOMPARE(numbersOf(run.alignCitations()), cites);
    // Sorting that had to be given up is told once, and the run's own flag is turned off, so the
    // steps after it see the order that was really used.
    QCOMPARE(messages.size(), options & 1 && records.contains(0) ? 1 : 0);
    QCOMPARE(run.sorting, bool(options & 1) && !records.contains(0));

    // No enclosure: the group is replaced by nothing.
    setFormats(0, false);
    // Changing the format after the run was made has effect, because the format is shared state
    // that alignCitations reads when it is called. Just one mark is set anew; the table of the
    // first part stays.
    run.recordPositions = makeRefMarks({ 1 }, { 0 });
    QCOMPARE(numbersOf(run.alignCitations()), QString());
}

// Without citationByNumber a run cites by author names. The expected texts come from TextOutput
// itself, so this test fixes how they are joined, enclosed and matched to the right data file, and
// leaves their wording to citationRows.
void tst_MakeRef::authorCitations()
{
    DataModel* other = nullptr;
    MakeRefRun run(model, MakeRefRun::PlainText, 2);
    run.dataFileNames << QStringLiteral("other");
    // The run's own model is entry 0 and the files named in dataFileNames follow, so "other" is
    // entry 1 and is what file index 1 in the marks means.
    run.dataModels = run.setDataModels();
    QCOMPARE(run.dataModels.size(), 2);
    other = run.dataModels.at(1);
    // Four marks, three citations: records 1 and 2 share a bracket, a deleted record stands alone,
    // and the last is record 1 of "other". It has the number of the first mark but must not be
    // taken for the same record.
    run.recordPositions = makeRefMarks({ 1, 2, -2, 1 }, { 0, 1, 0, 0 }, { 0, 0, 0, 1 });
    run.recordTable = run.sortRecordPosition();
    const QVector<tagCitePosition> cites = run.alignCitations();
    TextOutput output(model, CodeUtf16, nullptr);
    output.startCitation(AuthorFormatDialog::format(QString()));
    const QString first = output.cite(model->logicalNumber(1));
    const QString second = output.cite(model->logicalNumber(2));
    QVERIFY(first.contains(QStringLiteral("Jones")));
    QVERIFY(second.contains(QStringLiteral("Adams")));
    TextOutput otherOutput(other, CodeUtf16, nullptr);
    otherOutput.startCitation(AuthorFormatDialog::format(QString()));
    const QString third = otherOutput.cite(other->logicalNumber(1));
    QVERIFY(third.contains(QStringLiteral("Zimmer")));
    QCOMPARE(numbersOf(cites),
        QStringLiteral("(") + first + QStringLiteral("; ") + second + QStringLiteral(")|")
            + QStringLiteral("([record deleted])|(") + third + QStringLiteral(")"));
    // A citation keeps the marks it replaces, written one after the other.
    QCOMPARE(cites.first().marksText, QStringLiteral("#1#2"));
    // Closes the further data files and leaves the run's own model, which it did not open.
    run.releaseModels();
    QCOMPARE(run.dataModels.size(), 1);
}

// Rows for citing by author name, with records from alike.ref. The notes are what the run tells
// its user about citations that could be misread; a row gives the beginning of each note, or all
// of it.
void tst_MakeRef::citationRows_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVector<int>>("records"); // of alike, one mark each
    QTest::addColumn<QString>("cites"); // "|" joined
    QTest::addColumn<QStringList>("notes"); // what the notes hold, in order
    // A record without authors is cited by the first four words of its title, with an ellipsis
    // where more words follow: "Editorial on the state of the field" is cut after "state", while
    // "Short note" stays whole.
    const QString editorial = QStringLiteral(
        "Record 1 of alike has no author: it is cited by the first words of its title, "
        "\"Editorial on the state\u2026\".");
    // Record 2 has neither author, title nor year. The mark "#2" takes the place of the author,
    // and the empty year leaves "(#2, )".
    const QString nothing = QStringLiteral(
        "Record 2 of alike has neither author nor title: it is cited by its number, #2.");
    // Every stock format and one that writes full authors: a record without authors keeps
    // a citation a reader sees.
    QTest::newRow("(A, Y)") << QStringLiteral("(A, Y)") << QVector<int> { 1, 2 }
                            << QStringLiteral("(Editorial on the state\u2026, 1999)|(#2, )")
                            << QStringList { editorial, nothing };
    QTest::newRow("(A)") << QStringLiteral("(A)") << QVector<int> { 1, 2 }
                         << QStringLiteral("(Editorial on the state\u2026)|(#2)")
                         << QStringList { editorial, nothing };
    QTest::newRow("[A, Y]") << QStringLiteral("[A, Y]") << QVector<int> { 1 }
                            << QStringLiteral("[Editorial on the state\u2026, 1999]")
                            << QStringList { editorial };
    QTest::newRow("[A]") << QStringLiteral("[A]") << QVector<int> { 1 }
                         << QStringLiteral("[Editorial on the state\u2026]")
                         << QStringList { editorial };
    QTest::newRow("(A, [Y])") << QStringLiteral("(A, [Y])") << QVector<int> { 1 }
                              << QStringLiteral("(Editorial on the state\u2026, [1999])")
                              << QStringList { editorial };
    // W writes every author, never cut by et al.
    QTest::newRow("(W, Y)") << QStringLiteral("(W, Y)") << QVector<int> { 4, 1 }
                            << QStringLiteral("(Smith J, Brown A and Green B, 2001)|(Editorial on "
                                              "the state\u2026, 1999)")
                            << QStringList { editorial };
    // A citation that would show nothing at all (a hand-edited format file, which no check
    // saw) is the mark.
    QTest::newRow("nothing to show")
        << QStringLiteral("(Y)") << QVector<int> { 2, 6 } << QStringLiteral("(#2)|(2005)")
        << QStringList { QStringLiteral("The citation of record 2 of alike would show nothing "
                                        "under this citation format: the mark #2 was written "
                                        "in its place.") };
    // Brackets inside a name are dropped from the citation, while the words in them stay: "Smith
    // [Jr] J" becomes "Smith Jr J". No note is expected, as the author is still recognisable.
    QTest::newRow("a bracket in the first author")
        << QStringLiteral("(A, Y)") << QVector<int> { 3 } << QStringLiteral("(Smith Jr J, 2012)")
        << QStringList();
    // Two records read alike: named, once, whichever is cited how often.
    const QString alike = QStringLiteral(
        "Record 4 of alike and record 5 of alike are both cited as \"Smith J et al, 2001\"");
    // Records 4 and 5 share first author and year and have more than two authors, so both shorten
    // to "Smith J et al, 2001". Record 4 is cited twice, yet one note is expected for the pair.
    QTest::newRow("two records alike")
        << QStringLiteral("(A, Y)") << QVector<int> { 4, 6, 5, 4 }
        << QStringLiteral("(Smith J et al, 2001)|(Adams L, 2005)|(Smith J et al, 2001)|(Smith J et "
                          "al, 2001)")
        << QStringList { alike };
    // Titles of tags alone, of Japanese, of two words, of tags around the first words: the
    // citation shows words a reader sees, and never leaves a tag open.
    QTest::newRow("titles without authors")
        << QStringLiteral("(A)") << QVector<int> { 7, 8, 9, 10 }
        << QStringLiteral("(#7)|(\u65e5\u672c\u8a9e\u306e\u7814\u7a76)|(Short note)|(Annals of "
                          "the Royal\u2026)")
        << QStringList { QStringLiteral("Record 7 of alike has neither author nor title: it is "
                                        "cited by its number, #7."),
               QStringLiteral("Record 8 of alike has no author"),
               QStringLiteral("Record 9 of alike has no author"),
               QStringLiteral("Record 10 of alike has no author") };
    // Two records alike under every stock format.
    const QStringList stock { QStringLiteral("(A)"), QStringLiteral("[A]"),
        QStringLiteral("[A, Y]"), QStringLiteral("(A, [Y])") };
    // In step with the list of formats above: entry k is what records 4 and 5 read as under format
    // k. A format added to one list needs its text in the other.
    const QStringList stockCites { QStringLiteral("(Smith J et al)"),
        QStringLiteral("[Smith J et al]"), QStringLiteral("[Smith J et al, 2001]"),
        QStringLiteral("(Smith J et al, [2001])") };
    for (int k = 0; k < stock.size(); ++k) {
        // The note quotes the citation without its enclosure, so the first and last characters are
        // cut: "[Smith J et al, 2001]" becomes "Smith J et al, 2001". An inner bracket stays, as
        // in "Smith J et al, [2001]".
        const QString inner = stockCites.at(k).mid(1, stockCites.at(k).size() - 2);
        QTest::addRow("two records alike under %s", qPrintable(stock.at(k)))
            << stock.at(k) << QVector<int> { 4, 5 }
            << stockCites.at(k) + QLatin1Char('|') + stockCites.at(k)
            << QStringList { QStringLiteral("Record 4 of alike and record 5 of alike are both "
                                            "cited as \"%1\"")
                                 .arg(inner) };
    }
    // W writes all of two hundred authors.
    QStringList hundreds;
    // 199 names joined by commas; the 200th, "Hr", follows after "and". The year after it shows
    // that the citation is not cut short at this length.
    for (int n = 0; n < 199; ++n)
        hundreds << QString(QChar('A' + n / 26)) + QChar('a' + n % 26);
    QTest::newRow("(W, Y) with 200 authors") << QStringLiteral("(W, Y)") << QVector<int> { 11 }
                                             << QStringLiteral("(")
            + hundreds.join(QStringLiteral(", ")) + QStringLiteral(" and Hr, 2020)")
                                             << QStringList();
    // The same record cited twice reads alike too, but it is one record, so there is nothing to
    // note.
    QTest::newRow("one record twice")
        << QStringLiteral("(A, Y)") << QVector<int> { 6, 6 }
        << QStringLiteral("(Adams L, 2005)|(Adams L, 2005)") << QStringList();
}

void tst_MakeRef::citationRows()
{
    QFETCH(QString, format);
    QFETCH(QVector<int>, records);
    QFETCH(QString, cites);
    QFETCH(QStringList, notes);
    // The check that guards the format dialog accepts all formats used here except "(Y)", which
    // gives 4. That format can still arrive from a file, which is why its row bypasses the check
    // and sets it directly.
    QCOMPARE(EditAuthorFormatDialog::checkFormatCommands(format),
        QTest::currentDataTag() == QLatin1String("nothing to show") ? 4 : 0);
    tagAuthorFormat* author = AuthorFormatDialog::format(QString());
    // Up to two authors are written out; with more, one is kept and "et al" added. Record 4 with
    // its three authors therefore reads "Smith J et al".
    author->maxAuthor = 2;
    author->leadingNumber = 1;
    // Splits a format into what is inside and what is around it: "(A, Y)" gives the command "A, Y"
    // and the enclosure "(%1)", into which the finished citation is put.
    const QStringList parts = AuthorFormatDialog::splitFormat(format);
    author->citeCommand = parts.at(0);
    author->citeEnclosure = parts.at(1);
    MakeRefRun run(model, MakeRefRun::PlainText, 2);
    run.citationByNumber = false;
    run.dataFileNames << QStringLiteral("alike");
    run.dataModels = run.setDataModels();
    QCOMPARE(run.dataModels.size(), 2);
    QVector<int> groups;
    for (int k = 0; k < records.size(); ++k)
        groups << 0;
    // All marks carry file index 1, which is "alike"; index 0 would cite the records of papers.ref
    // with the same numbers.
    run.recordPositions = makeRefMarks(records, groups, QVector<int>(records.size(), 1));
    run.recordTable = run.sortRecordPosition();
    QCOMPARE(numbersOf(run.alignCitations()), cites);
    // The count is compared first: it catches a note too many and keeps at(k) in the loop below
    // within range.
    QCOMPARE(run.listNotes.size(), notes.size());
    for (int k = 0; k < notes.size(); ++k)
        QVERIFY2(run.listNotes.at(k).startsWith(notes.at(k)), qPrintable(run.listNotes.at(k)));
    run.releaseModels();
}

void tst_MakeRef::citationRowsInRun()
{
    // A whole run by author names under "(A)": the record without authors keeps a citation
    // a reader sees, both records cited alike are listed and named, in the message and the
    // log.
    tagAuthorFormat* author = AuthorFormatDialog::format(QString());
    author->maxAuthor = 2;
    author->leadingNumber = 1;
    author->citeCommand = QStringLiteral("A");
    author->citeEnclosure = QStringLiteral("(%1)");
    const QString work = folder.filePath(QStringLiteral("rows"));
    QDir().mkpath(work);
    const QString paper = work + QStringLiteral("/rows.txt");
    // "<alike>" in front of the number names the data file; a bare "#1" would mean record 1 of
    // papers.ref. The brackets belong to the mark and go with it, so that the enclosure of the
    // format is the one that remains.
    writeMakeRefFile(
        paper, "No author [<alike>#1]. Alike [<alike>#4] and [<alike>#5]. Bracket [<alike>#3].\n");
    QCOMPARE(runDialog(paper, MakeRefRun::PlainText, 2, { false, false, false, false, false }),
        int(QDialog::Accepted));
    const QString result = QString::fromUtf8(readMakeRefFile(work + QStringLiteral("/rows2.txt")));
    QVERIFY2(result.startsWith(QStringLiteral(
                 "No author (Editorial on the state\u2026). Alike (Smith J et al) and (Smith J et "
                 "al). Bracket (Smith Jr J).\n")),
        qPrintable(result));
    // Records 4 and 5 share a citation text, yet both must have an entry: the list goes by record
    // and not by what the citation reads.
    for (const char* title :
        { "Editorial on the state of the field", "First of two", "Second of two", "Brackets" })
        QVERIFY2(result.contains(QLatin1String(title)), title);
    const QString all = messages.join(QLatin1Char('\n'));
    const QString log = QString::fromUtf8(readMakeRefFile(work + QStringLiteral("/rows2.log")));
    for (const QString& note :
        { QStringLiteral("Record 1 of alike has no author: it is cited by the first words of its "
                         "title"),
            QStringLiteral("Record 4 of alike and record 5 of alike are both cited as \"Smith J "
                           "et al\"") }) {
        QVERIFY2(all.contains(note), qPrintable(all));
        QVERIFY2(log.contains(note), qPrintable(log));
    }
    // An entry of the log with nothing after the arrow would mean that a citation was replaced by
    // empty text.
    QVERIFY2(!log.contains(QStringLiteral(" => \n")), qPrintable(log));
}

// Two styles, square and curly brackets, and eleven author names give 44 rows. The names hold what
// could end a mark early or look like one: single, nested and reversed brackets, a backslash
// before a bracket, and "#12]", which must not be read as record 12.
void tst_MakeRef::writtenMarksReadBack_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("curly");
    QTest::addColumn<QString>("author");
    for (const int style : { 1, 2 }) {
        for (const bool curly : { false, true }) {
            for (const char* author :
                { "Smith [Jr] J", "Smith {Jr} J", "Lee]", "[Lee", "Smith [[Jr]] J", "]]Lee[[",
                    "Lee [a [b] c]", "Lee \\]", "#12] Lee", "Lee <x>", "Lee, Smith [Jr] J" }) {
                QTest::addRow("style %d%s, %s", style, curly ? " curly" : "", author)
                    << style << curly << QString::fromUtf8(author);
            }
        }
    }
}

void tst_MakeRef::writtenMarksReadBack()
{
    // What the mark writer puts on the clipboard, the maker reads back as the record's mark,
    // whatever brackets the first author holds.
    QFETCH(int, style);
    QFETCH(bool, curly);
    QFETCH(QString, author);
    {
        // The inner block ends the Settings object before readParameters fetches the values that
        // it wrote.
        Settings s;
        s.write(QStringLiteral("select"), QStringLiteral("formatNumber"), style);
        s.write(QStringLiteral("select"), QStringLiteral("parenthesis"), curly);
    }
    WriteNumberFormatDialog::readParameters();
    tagDataItems record;
    // Empties all items first, as just the author and the year are set below.
    model->clearItems(&record, PlainAccess);
    record.item[1] = author;
    record.item[4] = QStringLiteral("2012");
    QString name = QStringLiteral("papers");
    const QString mark = WriteNumberFormatDialog::setNumber(model, name, &record, 3);
    // The first argument is the name of the manuscript's own data file. Text stands on both sides
    // of the mark, so that an end found too early or too late would show.
    TextParse scanner(
        QStringLiteral("papers"), QStringLiteral("See ") + mark + QStringLiteral(" x"));
    QCOMPARE(scanner.parse(), 0);
    QCOMPARE(scanner.recordPositions().size(), 1);
    QCOMPARE(scanner.recordPositions().first().recordNumber, 3);
    // The maker reads square brackets; a curly mark is read by its number.
    if (!curly)
        QCOMPARE(scanner.recordPositions().first().markText, mark);
    // Nothing is left over that looked like a mark, and no bracket is reported as unclosed: the
    // name inside was taken as part of the mark and not as text of the manuscript.
    QVERIFY(scanner.leftMarks().isEmpty());
    QVERIFY(scanner.unclosedLines().isEmpty());
}

void tst_MakeRef::backReferencesBeyond16Bits()
{
    // Repeated citation: a record cited again after more than 32,767 entries is a
    // back-reference to its first entry, not an entry of its own.
    MakeRefRun run(model, MakeRefRun::PlainText, 2);
    setNumberingOptions(run, 4, 1);
    QVector<int> records;
    // Just above 32,767, the largest signed 16-bit number. A row number of 33,001 kept in 16 bits
    // would turn into -32,535.
    const int count = 33000;
    for (int k = 0; k < count; ++k)
        records << 1 + k % 8;
    // Record 11's first row comes after 33,000 rows; its repeat names that row.
    records << 11 << 11;
    QVector<int> groups;
    for (int k = 0; k < records.size(); ++k)
        groups << 0;
    run.recordPositions = makeRefMarks(records, groups);
    run.recordTable = run.sortRecordPosition();
    // With repeated citation each mark has a row, so the table is as long as the list of marks:
    // 33,002. The first mark of record 11 is row 33,001 and the second refers to that row.
    QCOMPARE(run.recordTable.size(), records.size());
    QCOMPARE(run.recordTable.last().repeatOf, count + 1);
    // The number written for a back-reference is the row's number counted from the start number;
    // with start 1 the two are equal.
    QCOMPARE(run.repeatNumber(run.recordTable.last().repeatOf, {}), qint64(count + 1));
}

// A run without a model can read no titles. Record 5 is cited first and stays number 1, and in the
// second citation records 2 and 5 have the numbers 2 and 1, written "[1, 2]".
void tst_MakeRef::emptySortOrder()
{
    // Rows whose records cannot be read give no order: the order of first citation stays.
    setFormats(3, false);
    MakeRefRun run(nullptr, MakeRefRun::PlainText, 2);
    run.sorting = true;
    run.citationByNumber = true;
    run.startNumber = 1;
    run.recordPositions = makeRefMarks({ 5, 2, 5 }, { 0, 0, 1 });
    run.recordTable = run.sortRecordPosition();
    QCOMPARE(run.recordTable.size(), 2);
    QCOMPARE(run.recordTable.at(0).record, short(5));
    QCOMPARE(numbersOf(run.alignCitations()), QStringLiteral("[1]|[1, 2]"));
}

void tst_MakeRef::listKinds()
{
    // Twelve rows: two digits, an indent of 560 twips at the default size of 12 points.
    MakeRefRun rich(model, MakeRefRun::RichText, 2);
    // Rows are written into the table directly, as model, record and the row they repeat. Record
    // -2 at the end is a deleted one, which adds an entry of a different kind to the eleven
    // ordinary ones.
    for (int r = 1; r <= 11; ++r)
        rich.recordTable.append({ model, short(r), 0 });
    rich.recordTable.append({ model, short(-2), 0 });
    QBuffer richBuffer;
    richBuffer.open(QIODevice::WriteOnly);
    // outputList returns 0 when the list was written; it puts the list into any open device, here
    // a buffer in memory.
    QCOMPARE(rich.outputList(richBuffer), 0);
    const QByteArray rtf = richBuffer.data();
    QVERIFY2(rtf.contains("{\\pard\\plain \\f0\\fs24 \\fi-560\\li560 "), rtf.constData());
    const QList<QByteArray> richLines = rtf.split('\n');
    // The text for a deleted record is written on another path than ordinary entries. Its line
    // must end the paragraph too, or the entry after it would run on in the same one.
    bool exceptionEnds = false;
    for (const QByteArray& line : richLines)
        exceptionEnds
            = exceptionEnds || (line.contains("record deleted]") && line.endsWith("\\par "));
    QVERIFY2(exceptionEnds, rtf.constData());
    // A doubled backslash would be the RTF escape for a backslash as text, and the reader would
    // see "\par" printed instead of a new paragraph.
    QVERIFY(!rtf.contains("\\\\par"));
    // Every entry, the exception's too, is one paragraph: no empty one after it.
    QVERIFY2(!rtf.contains("\\par\\par"), rtf.right(300).constData());
    // Twelve entries, each ending one paragraph, after the opening "\\pard".
    QCOMPARE(rtf.mid(rtf.indexOf("{\\pard")).count("\\par"), 1 + 12);

    // Plain text: the title block, then the entries.
    MakeRefRun plain(model, MakeRefRun::PlainText, 2);
    // One row of each kind: an ordinary record, one out of range, and a repeat of row 1. Each
    // takes a number, so the repeat is entry 3 and names entry 1.
    plain.recordTable.append({ model, short(2), 0 });
    plain.recordTable.append({ model, short(0), 0 });
    plain.recordTable.append({ model, short(2), 1 });
    QBuffer plainBuffer;
    plainBuffer.open(QIODevice::WriteOnly);
    QCOMPARE(plain.outputList(plainBuffer), 0);
    const QString text = QString::fromUtf8(plainBuffer.data());
    QVERIFY2(text.startsWith(QStringLiteral("\n\nReferences\n\n1. ")), qPrintable(text));
    QVERIFY(text.section(QLatin1Char('\n'), 4, 4).contains(QStringLiteral("Title 2")));
    QVERIFY2(text.contains(QStringLiteral("2. [record out of range]\n")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("3. duplicated record: see 1")), qPrintable(text));

    // HTML: markup stays markup, the title's text is escaped.
    ListFormatDialog::listFormat()->listTitle = QStringLiteral("R&D <refs>");
    MakeRefRun html(model, MakeRefRun::Html, 2);
    html.recordTable.append({ model, short(2), 0 });
    QBuffer htmlBuffer;
    htmlBuffer.open(QIODevice::WriteOnly);
    QCOMPARE(html.outputList(htmlBuffer), 0);
    // In HTML the line breaks around the title are tags and must stay tags, while "&" and "<" in
    // the title itself are text and must be escaped.
    QVERIFY2(htmlBuffer.data().startsWith("<br><br>R&amp;D &lt;refs&gt;<br><br>"),
        htmlBuffer.data().constData());
    // Superscript is first noted in the text and turned into the markup of the kind of manuscript
    // afterwards. The "<" between the numbers is escaped, and the tags around them are not.
    const QVariant cite
        = html.setOutputVariant(MakeRefRun::setCitePhrases(QStringLiteral("1<2"), true));
    QCOMPARE(cite.toByteArray(), QByteArray("<sup>1&lt;2</sup>"));

    // TeX, both environments.
    for (const bool bibliography : { false, true }) {
        // The choice of environment is static, so it is set before the run is used. The loop ends
        // with true, which init undoes for the next test.
        MakeRefRun::theBibliographyOutput = bibliography;
        MakeRefRun tex(model, MakeRefRun::TeX, 2);
        tex.recordTable.append({ model, short(3), 0 });
        QBuffer texBuffer;
        texBuffer.open(QIODevice::WriteOnly);
        QCOMPARE(tex.outputList(texBuffer), 0);
        const QByteArray bytes = texBuffer.data();
        if (bibliography) {
            // The argument 9 is LaTeX's sample of the widest label, one digit for a list of one
            // entry. Each item starts with a key made of the data file's name and the record
            // number, where the plain list environment has a label in brackets.
            QVERIFY(bytes.contains("\n\\begin{thebibliography}{9}\n\\bibitem{papers:"));
            QVERIFY(bytes.endsWith("\\end{thebibliography}"));
        } else {
            QVERIFY2(bytes.contains("\n\\begin{list}{}{}\n\\item["), bytes.constData());
            QVERIFY(bytes.endsWith("\\end{list}"));
        }
    }
}

// Checks where an RTF manuscript is changed: in the font table, if a character set is missing, and
// near the end, where the list goes.
void tst_MakeRef::richTextFonts()
{
    MakeRefRun run(model, MakeRefRun::RichText, 2);
    run.manuscriptBytes = QByteArray("{\\rtf1{\\fonttbl{\\f0\\froman\\fcharset0 Times;}"
                                     "{\\f1\\fnil\\fcharset128 Mincho;}}Text #1.\\par }");
    const int offset = run.setRichTextFonts();
    // The index of "}}" is the brace that closes the last font; one further is the brace that
    // closes the table. New fonts go between the two, so they become part of the table.
    QCOMPARE(offset, int(run.manuscriptBytes.indexOf("}}Text")) + 1);
    // Character sets 0 and 128 are already in the manuscript's table, so one font entry, for 161,
    // is added.
    QCOMPARE(run.fontEntries.size(), 1);
    QVERIFY(run.fontEntries.first().contains("\\fcharset161"));
    // The list goes before the last closing brace. Behind it the list would stand outside the
    // document.
    QCOMPARE(run.setListInsertOffset(), int(run.manuscriptBytes.size()) - 1);

    run.manuscriptBytes = QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset128 B;}"
                                     "{\\f2\\fcharset161 C;}}x}");
    // With all three character sets present there is nothing to insert; 0 then stands for "no
    // change" and the list of entries is empty.
    QCOMPARE(run.setRichTextFonts(), 0);
    QVERIFY(run.fontEntries.isEmpty());
    // The last brace is also the first character, so offset 0 is a real position here and must not
    // be mistaken for "none found".
    run.manuscriptBytes = QByteArray("}abc");
    QCOMPARE(run.setListInsertOffset(), 0);
}

// Records 1 and 2 form the first group and record 3 the second. The list is divided by headings
// that carry the citation's number, and the entries below them have none of their own.
void tst_MakeRef::groupHeadings()
{
    MakeRefRun run(model, MakeRefRun::PlainText, 2);
    run.citationByNumber = true;
    run.groupCitation = run.repeatedCitation = true;
    run.recordPositions = makeRefMarks({ 1, 2, 3 }, { 0, 1, 0 });
    run.recordTable = run.sortRecordPosition();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QCOMPARE(run.outputList(buffer), 0);
    const QStringList lines = QString::fromUtf8(buffer.data()).split(QLatin1Char('\n'));
    // Two empty lines, the title, an empty line, a heading, two entries, a heading, one entry, and
    // the empty piece after the last line end: ten in all.
    QCOMPARE(lines.size(), 10);
    QCOMPARE(lines.mid(0, 5), QStringList({ "", "", "References", "", "[group 1]" }));
    QVERIFY(lines.at(5).contains(QStringLiteral("Title 1")) && !lines.at(5).at(0).isDigit());
    QVERIFY(lines.at(6).contains(QStringLiteral("Title 2")));
    QCOMPARE(lines.at(7), QStringLiteral("[group 2]"));
    QVERIFY(lines.at(8).contains(QStringLiteral("Title 3")));
    // The list format keeps its numbering off afterwards.
    QCOMPARE(ListFormatDialog::listFormat()->numberFormat, 0);
}

// All rows start at 5. The list is stated line by line, so that numbers, headings and
// back-references are compared together with the citations.
void tst_MakeRef::startNumberFollowed_data()
{
    QTest::addColumn<QVector<int>>("records");
    QTest::addColumn<QVector<int>>("groups");
    QTest::addColumn<int>("options"); // 1 sorting, 2 group, 4 repeated
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<QString>("cites");
    QTest::addColumn<QStringList>("list");
    // Five marks in three citations, "5", "6-8" and "9". The fifth mark repeats row 1, whose
    // number is 1 + 5 - 1 = 5, and so its entry reads "see 5" and not "see 1".
    QTest::newRow("repeated citation")
        << QVector<int> { 1, 2, 3, 4, 1 } << QVector<int> { 0, 0, 1, 2, 0 } << 4 << QString()
        << "[5]|[6-8]|[9]"
        << QStringList { "5. Jones K: Title 1", "6. Adams L: Title 2",
               "7. Smith J, Brown A, Green B: Title 3", "8. Jones K: Title 4",
               "9. duplicated record: see 5" };
    // With a text of its own for repeats, the "#" in it is replaced by the number referred to:
    // "see entry #" becomes "see entry 5".
    QTest::newRow("repeated citation with its own text")
        << QVector<int> { 2, 1, 2 } << QVector<int> { 0, 0, 0 } << 4 << "see entry #"
        << "[5]|[6]|[7]"
        << QStringList { "5. Adams L: Title 2", "6. Jones K: Title 1", "7. see entry 5" };
    // The repeated row sorts beside its first one, and names it wherever it stands.
    QTest::newRow("repeated citation, sorted")
        << QVector<int> { 3, 1, 2, 1 } << QVector<int> { 0, 0, 0, 0 } << 5 << QString()
        << "[8]|[6]|[7]|[5]"
        << QStringList { "5. duplicated record: see 6", "6. Jones K: Title 1",
               "7. Adams L: Title 2", "8. Smith J, Brown A, Green B: Title 3" };
    // Seven marks in six citations, numbered 5 to 10. Record 1 comes again alone as the third
    // group, number 7, and its back-reference names group 5, where it was listed, and not a line
    // of the list.
    QTest::newRow("group citation")
        << QVector<int> { 1, 2, 3, 1, 4, 5, 6 } << QVector<int> { 0, 1, 0, 0, 0, 0, 0 } << 6
        << QString() << "[5]|[6]|[7]|[8]|[9]|[10]"
        << QStringList { "[group 5]", "Jones K: Title 1", "Adams L: Title 2", "[group 6]",
               "Smith J, Brown A, Green B: Title 3", "[group 7]", "duplicated record: see 5",
               "[group 8]", "Jones K: Title 4", "[group 9]", "Adams L: Title 5", "[group 10]",
               "Smith J, Brown A, Green B: Title 6" };
}

// The citations are compared before the list is written. Both are derived from the same table, so
// a difference in one of them alone points at the step that counts differently.
void tst_MakeRef::startNumberFollowed()
{
    // A chapter that continues the numbering: every number written, in the citations, the
    // list, its back-references and its group headings, counts from the start number.
    QFETCH(QVector<int>, records);
    QFETCH(QVector<int>, groups);
    QFETCH(int, options);
    QFETCH(QString, repeated);
    QFETCH(QString, cites);
    QFETCH(QStringList, list);
    setFormats(3, true);
    MakeRefRun run(model, MakeRefRun::PlainText, 2);
    setNumberingOptions(run, options, 5);
    run.repeatedFormat = repeated;
    run.recordPositions = makeRefMarks(records, groups);
    run.recordTable = run.sortRecordPosition();
    QCOMPARE(numbersOf(run.alignCitations()), cites);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QCOMPARE(run.outputList(buffer), 0);
    QStringList lines = QString::fromUtf8(buffer.data()).split(QLatin1Char('\n'));
    QCOMPARE(lines.mid(0, 4), QStringList({ "", "", "References", "" }));
    lines = lines.mid(4);
    // Drops the empty pieces that come from the final line ends, so that a row of the data needs
    // to state just the lines with text.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QCOMPARE(lines, list);

    // TeX numbers a bibliography itself: it starts where the citations do.
    MakeRefRun::theBibliographyOutput = true;
    MakeRefRun tex(model, MakeRefRun::TeX, 2);
    // LaTeX's \bibitem raises the counter enumiv before it prints it, so for a list that starts at
    // 5 the counter must be set to 4.
    tex.startNumber = 5;
    tex.recordTable.append({ model, short(3), 0 });
    QBuffer texBuffer;
    texBuffer.open(QIODevice::WriteOnly);
    QCOMPARE(tex.outputList(texBuffer), 0);
    QVERIFY2(texBuffer.data().contains(
                 "\\begin{thebibliography}{9}\n\\setcounter{enumiv}{4}\n\\bibitem{papers:3}"),
        texBuffer.data().constData());
}

void tst_MakeRef::startNumberNearLargest()
{
    // Numbers past the largest int are written whole, and a back-reference names the number
    // its entry carries.
    setFormats(3, true);
    MakeRefRun run(model, MakeRefRun::PlainText, 2);
    // 2147483646 is one below the largest 32-bit int. Of the four rows the third and fourth go
    // past it; counted in an int they would overflow.
    setNumberingOptions(run, 4, 2147483646);
    run.recordPositions = makeRefMarks({ 1, 2, 3, 3 }, { 0, 0, 0, 0 });
    run.recordTable = run.sortRecordPosition();
    QCOMPARE(
        numbersOf(run.alignCitations()), "[2147483646]|[2147483647]|[2147483648]|[2147483649]");
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QCOMPARE(run.outputList(buffer), 0);
    const QString list = QString::fromUtf8(buffer.data());
    QVERIFY2(list.contains(QStringLiteral("2147483648. Smith J")), qPrintable(list));
    // The repeat is row 4 and refers to row 3, whose number is 3 + 2147483646 - 1 = 2147483648.
    // The sum needs the wider type just as the citation does.
    QVERIFY2(list.contains(QStringLiteral("2147483649. duplicated record: see 2147483648")),
        qPrintable(list));
}

// The offset is where the list is put in a TeX manuscript: just before the \end{document} that
// really ends it, or at the end of the text if there is none.
void tst_MakeRef::texInsertion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::newRow("end") << "a\n\\end{document}\n" << 2;
    QTest::newRow("none") << "abc" << 3;
    // The first \end{document} stands in a comment and does not count. That line is 17 characters
    // with its line end and "x" with its own is 2, so the real one begins at 19.
    QTest::newRow("commented") << "% \\end{document}\nx\n\\end{document}" << 19;
    // "\%" is a printed percent sign and starts no comment, so the end on the same line counts, at
    // offset 5.
    QTest::newRow("escaped percent") << "50\\% \\end{document}" << 5;
    QTest::newRow("at start") << "\\end{document}" << 0;
    // The end a verbatim block or a switched-off part only shows is no end.
    QTest::newRow("in verbatim") << "\\begin{verbatim}\n\\end{document}\n\\end{verbatim}\nx\n"
                                    "\\end{document}"
                                 << 49;
    // What stands between \iffalse and \fi is skipped by TeX. With its line end that part is 26
    // characters long, and the real end follows it.
    QTest::newRow("switched off") << "\\iffalse\\end{document}\\fi\n\\end{document}" << 26;
    QTest::newRow("percent in a URL") << "\\url{a%b}\\end{document}" << 9;
}

void tst_MakeRef::texInsertion()
{
    QFETCH(QString, text);
    QFETCH(int, offset);
    MakeRefRun run(model, MakeRefRun::TeX, 2);
    // For TeX the position is sought in the decoded text, while richTextFonts sets
    // manuscriptBytes: RTF is handled as bytes.
    run.manuscriptText = text;
    QCOMPARE(run.setListInsertOffset(), offset);
}

int tst_MakeRef::runDialog(const QString& path, int kind, int code, QVector<bool> options)
{
    // A first run: no log of an earlier one, which the dialog would ask about replacing.
    MakeRefRun probe(nullptr, kind, code);
    // The log's name depends on the kind as well as on the path, so a run of the same kind is
    // asked for it. An earlier result is not removed here and would still bring up the question
    // about replacing.
    probe.setManuscript(path);
    QFile::remove(probe.logPath());
    // The dialog takes the path by a non-const reference, so it gets a copy and the caller's path
    // stays as it was.
    QString manuscript = path;
    MakeRefExecuteDialog dialog(model, manuscript, kind, code, true, window);
    QString repeated;
    // Judging by the test of the options, the first three flags are sorting, citation by number
    // and a numbered list, and the fourth is group citation. The usual set here, false, true,
    // true, false, false, numbers in the order of first citation.
    dialog.setOptions(repeated, options);
    dialog.startMakeRef();
    return dialog.result();
}

// Follows one manuscript through a complete run, then tries the ways in which a run ends early or
// has nothing to do. messages is cleared between the parts because several compare the whole list.
void tst_MakeRef::wholeRun()
{
    const QString work = folder.filePath(QStringLiteral("work"));
    QDir().mkpath(work);
    const QString paper = work + QStringLiteral("/paper.txt");
    // "#1, #2" are two marks that make one citation, "##" is the escaped form of a plain "#", and
    // #11 is the record whose title holds "##".
    const QByteArray original("See #1, #2. Price ##3 and ##4, ##5; #11.");
    writeMakeRefFile(paper, original);
    QCOMPARE(runDialog(paper, MakeRefRun::PlainText, 2, { false, true, true, false, false }),
        int(QDialog::Accepted));
    const QByteArray result = readMakeRefFile(work + QStringLiteral("/paper2.txt"));
    QVERIFY2(result.startsWith("See [1, 2]. Price #3 and #4, #5; [3].\n\nReferences\n\n1. "),
        result.constData());
    // The result goes into a file of its own; the manuscript must be the same byte for byte.
    QCOMPARE(readMakeRefFile(paper), original);
    const QString log = QString::fromUtf8(readMakeRefFile(work + QStringLiteral("/paper2.log")));
    QVERIFY2(log.startsWith(QStringLiteral("=====CITATION LOG=====\n\n//  European characters")),
        qPrintable(log));
    // The date in the log is compared as fixed text, so this check holds only as long as the
    // program's date is held fixed for the tests. The end of the log pairs the marks as they were
    // written with the text put in their place.
    QVERIFY2(
        log.contains(QStringLiteral("are rearranged so that smaller numbers appear earlier.\n \n"
                                    "[date]\n2024/05/10\n\n[source file]\n")
            + work + QStringLiteral("/paper.txt\n\n[target file]\n") + work
            + QStringLiteral("/paper2.txt\n\n[data files]\n") + model->databaseFileName()
            + QStringLiteral("\n\n\n#1,#2. => [1, 2]\n#11. => [3]\n")),
        qPrintable(log));
    QVERIFY(messages.isEmpty());

    // The finished manuscript is scanned again: a record title holding "##" shows one "#".
    QVERIFY(result.contains("3. Hash #") || result.contains(": Hash #"));
    QVERIFY(!result.contains("Hash ##"));
    // The original has nine "#". Three go with the cited marks, three more as halves of "##3",
    // "##4" and "##5", and one comes in with the title of record 11, which leaves four.
    QCOMPARE(result.count('#'), original.count('#') - 3 - 3 + 1);

    // Cancel writes no log and leaves the earlier one; a name with several points.
    const QByteArray earlierLog = readMakeRefFile(work + QStringLiteral("/paper2.log"));
    QVERIFY(earlierLog.contains("#1,#2. => [1, 2]"));
    // The name is cut at its first point, so "paper.part1.tex" gives the result "paper2.tex". Its
    // log would be "paper2.log", the one left by the run above, which makes it a fair test of
    // whether Cancel touches that file.
    const QString part = work + QStringLiteral("/paper.part1.tex");
    writeMakeRefFile(part, "x");
    {
        QString manuscript = part;
        MakeRefExecuteDialog dialog(model, manuscript, MakeRefRun::PlainText, 2, true, window);
        QCOMPARE(dialog.resultEdit->text(), QStringLiteral("paper2.tex"));
        QCOMPARE(dialog.sourceEdit->text(), QStringLiteral("paper.tex"));
        // The choice of the bibliography environment goes by the kind of run and not by the file's
        // suffix: this file ends in ".tex" but is opened as plain text.
        QVERIFY(dialog.theBibliographyBox->isHidden());
        dialog.cancelButton->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    QCOMPARE(readMakeRefFile(work + QStringLiteral("/paper2.log")), earlierLog);
    QVERIFY(!QFile::exists(work + QStringLiteral("/paper2.tex")));

    // An empty manuscript is refused with its reason; marks of deleted records still succeed.
    const QString empty = work + QStringLiteral("/empty.txt");
    writeMakeRefFile(empty, QByteArray());
    QCOMPARE(runDialog(empty, MakeRefRun::PlainText, 2, { true, true, true, false, false }),
        int(QDialog::Rejected));
    QCOMPARE(messages,
        QStringList { QStringLiteral("Making up references./") + QDir::toNativeSeparators(empty)
            + QStringLiteral(" is empty: it holds no citation to number.") });
    messages.clear();
    // An RTF manuscript with no "}" to put the list before says so too.
    const QString open = work + QStringLiteral("/open.rtf");
    // The list goes before the last "}" of an RTF file. Here there is none, so the run stops with
    // a reason instead of guessing a place.
    writeMakeRefFile(open, "{\\rtf1 See #1.\\par");
    QCOMPARE(runDialog(open, MakeRefRun::RichText, 2, { true, true, true, false, false }),
        int(QDialog::Rejected));
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().contains(QStringLiteral("has no closing \"}\"")),
        qPrintable(messages.first()));
    messages.clear();
    const QString gone = work + QStringLiteral("/gone.txt");
    // Sorting is asked for and names are cited. Record 12 is deleted, so each of its two marks
    // brings a message, and a third says that sorting was given up; the run still succeeds and
    // lists both marks apart.
    writeMakeRefFile(gone, "A #12 and #12.");
    QCOMPARE(runDialog(gone, MakeRefRun::PlainText, 2, { true, false, true, false, false }),
        int(QDialog::Accepted));
    QCOMPARE(messages.size(), 3);
    QVERIFY(messages.at(0).endsWith(QStringLiteral("Record id = 12 is deleted from the file.")));
    QVERIFY(messages.at(2).endsWith(QStringLiteral("Retry sorting after revising the text.")));
    const QByteArray goneResult = readMakeRefFile(work + QStringLiteral("/gone2.txt"));
    QVERIFY2(goneResult.startsWith("A ([record deleted]) and ([record deleted]).\n\nReferences\n\n"
                                   "1. [record deleted]\n2. [record deleted]\n"),
        goneResult.constData());

    // A manuscript with the suffix "log" makes a result named like the log: no log then.
    const QString logged = work + QStringLiteral("/notes.log");
    // Result and log would both be "notes2.log". The result has to win, so the file must begin
    // with the manuscript's text and not with the heading of a log.
    writeMakeRefFile(logged, "As #2 said.");
    QCOMPARE(runDialog(logged, MakeRefRun::PlainText, 2, { false, true, true, false, false }),
        int(QDialog::Accepted));
    QVERIFY(readMakeRefFile(work + QStringLiteral("/notes2.log")).startsWith("As [1] said.\n"));

    // No marks at all.
    messages.clear();
    const QString plainText = work + QStringLiteral("/none.txt");
    writeMakeRefFile(plainText, "Nothing cited.");
    // A manuscript without marks ends as rejected with a message of its own, which tells it apart
    // from the empty file above.
    QCOMPARE(runDialog(plainText, MakeRefRun::PlainText, 2, { true, true, true, false, false }),
        int(QDialog::Rejected));
    QCOMPARE(messages,
        QStringList { QStringLiteral("Reading and locating citations in the manuscript/No "
                                     "citations described in the text.") });
}

void tst_MakeRef::codes_data()
{
    QTest::addColumn<int>("code");
    // Codes 0 to 6 are indexes into the program's list of code names, which also names the rows.
    for (int code = 0; code <= 6; ++code)
        QTest::newRow(qPrintable(getCodecNames().at(code))) << code;
}

void tst_MakeRef::codes()
{
    QFETCH(int, code);
    const QString work = folder.filePath(QStringLiteral("codes"));
    QDir().mkpath(work);
    const QString path = work + QStringLiteral("/text%1.txt").arg(code);
    // One accented Latin letter, three Japanese characters and a Greek capital, so that the codes
    // differ in which of them they can hold.
    const QString text = QStringLiteral("\u00e9 \u65e5\u672c\u8a9e \u03a9 #1.");
    writeMakeRefFile(path, encodeText(text, code, true));
    QCOMPARE(runDialog(path, MakeRefRun::PlainText, code, { false, true, true, false, false }),
        int(QDialog::Accepted));
    const QByteArray result
        = readMakeRefFile(work + QStringLiteral("/text%1").arg(code) + QStringLiteral("2.txt"));
    // The expected text is taken through the code and back as well. A character that the code
    // cannot hold is then compared in the form it is written in, and one text serves all seven
    // codes.
    const QString expected = decodeText(
        encodeText(QStringLiteral("\u00e9 \u65e5\u672c\u8a9e \u03a9 [1]."), code, false), code);
    QVERIFY2(decodeText(result, code).startsWith(expected + QStringLiteral("\n\nReferences")),
        qPrintable(decodeText(result, code)));
    const QByteArray utf8Mark("\xEF\xBB\xBF");
    const QByteArray utf16Mark("\xFF\xFE");
    const bool marked = code == CodeUtf8Bom || code == CodeUtf16Bom;
    const QByteArray mark = code == CodeUtf8Bom ? utf8Mark : utf16Mark;
    QCOMPARE(result.startsWith(mark), marked);
    // The result is put together from the manuscript's text and the list. The byte-order mark
    // belongs at the very start, and a second one further in would become a stray character in the
    // middle of the text.
    if (marked)
        QVERIFY(!result.mid(mark.size()).contains(mark));

    // A marked manuscript chosen as Shift-JIS is read and written in its mark's code.
    if (code == CodeUtf8Bom) {
        const QString chosen = work + QStringLiteral("/chosen.txt");
        writeMakeRefFile(chosen, encodeText(text, CodeUtf8Bom, true));
        // The user's choice of code gives way to the mark found in the file; read as Shift-JIS,
        // the bytes of "é" would come out as other characters.
        QCOMPARE(runDialog(chosen, MakeRefRun::PlainText, CodeShiftJis,
                     { false, true, true, false, false }),
            int(QDialog::Accepted));
        const QByteArray out = readMakeRefFile(work + QStringLiteral("/chosen2.txt"));
        QVERIFY(out.startsWith(utf8Mark + QStringLiteral("\u00e9 ").toUtf8()));
    }
}

void tst_MakeRef::existingResult()
{
    const QString work = folder.filePath(QStringLiteral("existing"));
    QDir().mkpath(work);
    const QString paper = work + QStringLiteral("/paper.txt");
    writeMakeRefFile(paper, "See #1.");
    const QString result = work + QStringLiteral("/paper2.txt");
    writeMakeRefFile(result, "old");
    const QString log = work + QStringLiteral("/paper2.log");
    writeMakeRefFile(log, "earlier log");
    answer = QMessageBox::No;
    QString manuscript = paper;
    {
        // Works on the dialog itself and not through runDialog, which would remove the log that
        // this test needs. The same dialog is started twice, so a refusal must leave it ready for
        // another try.
        MakeRefExecuteDialog dialog(model, manuscript, MakeRefRun::PlainText, 2, true, window);
        QString repeated;
        dialog.setOptions(repeated, { false, true, true, false, false });
        dialog.startMakeRef();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // One question names both files that would be replaced.
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.first().contains(
            QStringLiteral("already exist.\nDo you want to replace them?")));
        QVERIFY(messages.first().contains(QDir::toNativeSeparators(result)));
        QVERIFY(messages.first().contains(QDir::toNativeSeparators(log)));
        QCOMPARE(readMakeRefFile(result), QByteArray("old"));
        // The log of the earlier run stays until the user agrees to write the result.
        QCOMPARE(readMakeRefFile(log), QByteArray("earlier log"));
        // Consent now lets the second start replace both files, which the checks after this block
        // read from disk.
        answer = QMessageBox::Ok;
        dialog.startMakeRef();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QVERIFY(readMakeRefFile(result).startsWith("See [1]."));
    QVERIFY(readMakeRefFile(log).startsWith("=====CITATION LOG"));

    // A result that is the manuscript itself is never written.
    const QString twin = work + QStringLiteral("/twin.txt");
    writeMakeRefFile(twin, "See #1.");
    // "twin2.txt", the name the result would get, leads to the manuscript itself. Writing there
    // would replace the source, so the run is refused even though the answer to questions is OK.
    QVERIFY(QFile::link(twin, work + QStringLiteral("/twin2.txt")));
    messages.clear();
    QCOMPARE(runDialog(twin, MakeRefRun::PlainText, 2, { false, true, true, false, false }),
        int(QDialog::Rejected));
    QCOMPARE(readMakeRefFile(twin), QByteArray("See #1."));
    QVERIFY(messages.last().contains(QStringLiteral("is the manuscript itself")));
}

// A log that cannot be made (a folder stands in its place) leaves the result made and says
// so, instead of ending as if the log were there.
void tst_MakeRef::logFailureReported()
{
    const QString work = folder.filePath(QStringLiteral("nolog"));
    // A folder with something in it bears the log's name. runDialog's removal of an old log has no
    // effect on it, and the program can neither open it as a file nor put a file in its place.
    QDir().mkpath(work + QStringLiteral("/paper2.log/inside"));
    const QString paper = work + QStringLiteral("/paper.txt");
    writeMakeRefFile(paper, "See #1.");
    messages.clear();
    // The run still counts as accepted: the result is what was asked for, and the missing log is
    // told in the last message.
    QCOMPARE(runDialog(paper, MakeRefRun::PlainText, 2, { false, true, true, false, false }),
        int(QDialog::Accepted));
    QVERIFY(readMakeRefFile(work + QStringLiteral("/paper2.txt")).startsWith("See [1]."));
    QVERIFY(QFileInfo(work + QStringLiteral("/paper2.log/inside")).isDir());
    QVERIFY(!messages.isEmpty());
    QVERIFY(messages.last().contains(QStringLiteral("could not be written whole")));
}

void tst_MakeRef::logThroughLinks()
{
    // The log starts when the user agrees to write the result; an old log that is another name of a
    // file (a hard link) or leads to one (a symbolic link) is replaced, never emptied in place.
    const QString work = folder.filePath(QStringLiteral("loglinks"));
    QDir().mkpath(work);
    const QString paper = work + QStringLiteral("/hm.txt");
    writeMakeRefFile(paper, "My manuscript #1 text.");
    // The POSIX call gives the manuscript a second name, "hm2.log", which is exactly the name of
    // its log. Both names share one content, so emptying the log in place would empty the
    // manuscript.
    QVERIFY(::link(QFile::encodeName(paper).constData(),
                QFile::encodeName(work + QStringLiteral("/hm2.log")).constData())
        == 0);
    const QString other = work + QStringLiteral("/other.ref");
    writeMakeRefFile(other, "kept");
    const QString second = work + QStringLiteral("/q.txt");
    writeMakeRefFile(second, "See #1.");
    QVERIFY(QFile::link(other, work + QStringLiteral("/q2.log")));
    // Goes past runDialog, which would delete the links before the run and leave nothing to test.
    // init has set the answer to OK, so replacing is agreed to.
    for (const QString& path : { paper, second }) {
        QString manuscript = path;
        MakeRefExecuteDialog dialog(model, manuscript, MakeRefRun::PlainText, 2, true, window);
        QString repeated;
        dialog.setOptions(repeated, { false, true, true, false, false });
        dialog.startMakeRef();
    }
    QCOMPARE(readMakeRefFile(paper), QByteArray("My manuscript #1 text."));
    QCOMPARE(readMakeRefFile(other), QByteArray("kept"));
    QVERIFY(readMakeRefFile(work + QStringLiteral("/hm2.log")).startsWith("=====CITATION LOG"));
    // The link itself has made way for an ordinary file, and the file it led to still holds
    // "kept".
    QVERIFY(!QFileInfo(work + QStringLiteral("/q2.log")).isSymLink());
    QVERIFY(readMakeRefFile(work + QStringLiteral("/q2.log")).startsWith("=====CITATION LOG"));
}

void tst_MakeRef::existingLogOnly()
{
    // No result yet, but a log of the same name: it is not replaced without asking.
    const QString work = folder.filePath(QStringLiteral("logonly"));
    QDir().mkpath(work);
    const QString paper = work + QStringLiteral("/paper.txt");
    writeMakeRefFile(paper, "See #1.");
    const QString log = work + QStringLiteral("/paper2.log");
    writeMakeRefFile(log, "my notes");
    answer = QMessageBox::No;
    QString manuscript = paper;
    // The log is the subject here, so the dialog is used directly; runDialog would remove it
    // first.
    MakeRefExecuteDialog dialog(model, manuscript, MakeRefRun::PlainText, 2, true, window);
    QString repeated;
    dialog.setOptions(repeated, { false, true, true, false, false });
    dialog.startMakeRef();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // With one file in the way the question is in the singular and names that file, where
    // existingResult expects one question about two.
    QCOMPARE(messages,
        QStringList { QStringLiteral("Making up references./") + QDir::toNativeSeparators(log)
            + QStringLiteral(" already exists.\nDo you want to replace it?") });
    QCOMPARE(readMakeRefFile(log), QByteArray("my notes"));
    // A refusal stops the run before the result is written, so neither of the two files changes or
    // appears.
    QVERIFY(!QFile::exists(work + QStringLiteral("/paper2.txt")));
    answer = QMessageBox::Ok;
    dialog.startMakeRef();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(readMakeRefFile(log).startsWith("=====CITATION LOG"));
}

void tst_MakeRef::failuresLeaveNoModel()
{
    const QString work = folder.filePath(QStringLiteral("failures"));
    QDir().mkpath(work);
    const QString path = work + QStringLiteral("/cites.txt");
    // The second further file is missing: the first is closed again, the third never sought.
    writeMakeRefFile(path, "[<other>#1] [<absent>#1] [<third>#1]");
    // findChildren searches all levels below the window, so it also finds a model that hangs on
    // some object in between. The count is taken after runDialog has returned and its dialog is
    // gone.
    const auto modelsAlive = [this] { return window->findChildren<DataModel*>().size(); };
    QCOMPARE(modelsAlive(), 0);
    QCOMPARE(runDialog(path, MakeRefRun::PlainText, 2, { false, true, true, false, false }),
        int(QDialog::Rejected));
    // One message, about "absent". A second one about "third" would show that the run went on
    // after the failure.
    QCOMPARE(messages,
        QStringList { QStringLiteral(
            "Opening data files/Data file [absent] does not exist within the scope.") });
    QCOMPARE(modelsAlive(), 0);

    // Abort at a number above the total.
    messages.clear();
    answer = QMessageBox::Abort;
    // papers.ref has twelve records, so 999 is out of range and brings a question. The further
    // file is cited too, so that a model is open at the moment of the abort.
    writeMakeRefFile(path, "See #999 and [<other>#1].");
    QVERIFY2(runDialog(path, MakeRefRun::PlainText, 2, { false, true, true, false, false })
            == QDialog::Rejected,
        qPrintable(messages.join("@") + readMakeRefFile(work + "/cites2.txt")));
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.first().startsWith(QStringLiteral("Verifying record number in file papers/")));
    QCOMPARE(modelsAlive(), 0);
    QVERIFY(!QFile::exists(work + QStringLiteral("/cites2.txt")));

    // A successful run with a further file closes it as well; OK at the question goes on.
    answer = QMessageBox::Ok;
    // The same manuscript with OK: the run goes on, and the number out of range is written as
    // "[record out of range]" instead of stopping it.
    QCOMPARE(runDialog(path, MakeRefRun::PlainText, 2, { false, true, true, false, false }),
        int(QDialog::Accepted));
    QCOMPARE(modelsAlive(), 0);
    QVERIFY(
        readMakeRefFile(work + QStringLiteral("/cites2.txt")).contains("[record out of range]"));
}

void tst_MakeRef::fileSizeLimit()
{
    const QString work = folder.filePath(QStringLiteral("limit"));
    QDir().mkpath(work);
    const QString paper = work + QStringLiteral("/big.txt");
    // A little over 20,000 bytes, well above the limit of 8,192, so writing the result must fail
    // part of the way.
    writeMakeRefFile(paper, QByteArray(20000, 'x') + " #1.");
    const QString result = work + QStringLiteral("/big2.txt");
    writeMakeRefFile(result, "old");
    // The function that runs under the limit sums up its checks in its return value, 0 for good
    // and 1 for bad, and the comparison is made outside. It records messages in a list of its own,
    // so recordMessages is called again afterwards.
    const int code = runWithFileLimit(8192, [&] {
        QStringList seen;
        Messages::setHandler([&seen](const Messages::Request& request) {
            seen << request.text;
            return QMessageBox::Ok;
        });
        const int r
            = runDialog(paper, MakeRefRun::PlainText, 2, { false, true, true, false, false });
        // Two messages are expected: the question about the existing result, answered with OK, and
        // the failure to write. The rejected result tells the caller that nothing was made.
        return r == QDialog::Rejected && seen.size() == 2
                && seen.last().contains(QStringLiteral("could not be written"))
            ? 0
            : 1;
    });
    recordMessages();
    QCOMPARE(code, 0);
    // Consent to replace was given, and still the earlier file is whole: it may give way only once
    // the new one is complete.
    QCOMPARE(readMakeRefFile(result), QByteArray("old"));

    // With the user's consent to replace both: a run that cannot write its result leaves the
    // earlier log as it was too, not a log cut off by the full disk.
    const QString log = work + QStringLiteral("/big2.log");
    writeMakeRefFile(log, "old log");
    const int replaced = runWithFileLimit(8192, [&] {
        QStringList seen;
        Messages::setHandler([&seen](const Messages::Request& request) {
            seen << request.text;
            return QMessageBox::Ok;
        });
        QString manuscript = paper;
        // Started without runDialog, since the old log has to be there when the run begins.
        MakeRefExecuteDialog dialog(model, manuscript, MakeRefRun::PlainText, 2, true, window);
        QString repeated;
        dialog.setOptions(repeated, { false, true, true, false, false });
        dialog.startMakeRef();
        return dialog.result() == QDialog::Rejected && seen.size() == 2
                && seen.first().contains(QStringLiteral("already exist"))
                && seen.last().contains(QStringLiteral("could not be written"))
            ? 0
            : 1;
    });
    recordMessages();
    QCOMPARE(replaced, 0);
    QCOMPARE(readMakeRefFile(result), QByteArray("old"));
    QCOMPARE(readMakeRefFile(log), QByteArray("old log"));
}

void tst_MakeRef::richTextAndTeXKinds()
{
    const QString work = folder.filePath(QStringLiteral("kinds"));
    QDir().mkpath(work);
    // Both kinds run now: RTF replaces its mark, TeX finds no cite command in it.
    for (const int kind : { int(MakeRefRun::RichText), int(MakeRefRun::TeX) }) {
        const QString path = work
            + (kind == MakeRefRun::TeX ? QStringLiteral("/a.tex") : QStringLiteral("/a.rtf"));
        // Both kinds get the same text. As RTF "#1" is a mark; as TeX, where citations are \cite
        // commands, there is none.
        writeMakeRefFile(path, "{\\rtf1 #1 }");
        messages.clear();
        QVERIFY2(runDialog(path, kind, 2, { false, true, true, false, false })
                == int(kind == MakeRefRun::TeX ? QDialog::Rejected : QDialog::Accepted),
            qPrintable(messages.join(QLatin1Char('\n'))));
        if (kind == MakeRefRun::TeX) {
            QCOMPARE(messages.size(), 1);
            QVERIFY(
                messages.first().endsWith(QStringLiteral("No citations described in the text.")));
        } else {
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
            // The citation comes as a group of its own with its font, so the setting ends at the
            // closing brace and the text after it keeps the manuscript's font.
            QVERIFY(readMakeRefFile(work + QStringLiteral("/a2.rtf"))
                        .startsWith("{\\rtf1 {\\loch\\f0 [1]} "));
        }
    }
    // The two manuscripts, the RTF result and the logs: a TeX manuscript's is named apart
    // from the log TeX writes for the result.
    QCOMPARE(QDir(work).entryList(QDir::Files),
        QStringList(
            { QStringLiteral("a.rtf"), QStringLiteral("a.tex"), QStringLiteral("a2-citations.log"),
                QStringLiteral("a2.log"), QStringLiteral("a2.rtf") }));
    QString tex = work + QStringLiteral("/a.tex");
    // The box takes its first state from this static choice, which is therefore set before the
    // dialog is made.
    MakeRefRun::theBibliographyOutput = true;
    MakeRefExecuteDialog dialog(model, tex, MakeRefRun::TeX, 2, true, window);
    QVERIFY(!dialog.theBibliographyBox->isHidden());
    QVERIFY(dialog.theBibliographyBox->isChecked());
    QString rtf = work + QStringLiteral("/a.rtf");
    MakeRefExecuteDialog rich(model, rtf, MakeRefRun::RichText, 2, true, window);
    // The dialog was opened with code 2 but the run holds 1: an RTF manuscript does not follow the
    // code that was chosen.
    QCOMPARE(rich.run().codecIndex, 1);
}

void tst_MakeRef::options()
{
    QString path = folder.filePath(QStringLiteral("options.txt"));
    MakeRefExecuteDialog dialog(model, path, MakeRefRun::PlainText, 2, true, window);
    QCOMPARE(dialog.windowTitle(),
        QStringLiteral("Settings for reference citations and reference list"));
    QCOMPARE(dialog.formatEdit->text(), QStringLiteral("default format"));
    QVERIFY(dialog.progressBar->isHidden() && dialog.taskLabel->isHidden());
    QString repeated = QStringLiteral("see #");
    // Stands for a count left by an earlier run of the same dialog. setOptions must clear it, or
    // old unusable marks would count against the next sorting.
    dialog.run().invalidForSortCount = 4;
    // Group citation: repeated citation on, sorting off, so each heading precedes its group.
    dialog.setOptions(repeated, { true, true, false, true, false });
    QVERIFY(!dialog.run().sorting);
    QVERIFY(dialog.run().repeatedCitation);
    QVERIFY(dialog.run().citationByNumber && !dialog.run().listWithNumber);
    QCOMPARE(dialog.run().invalidForSortCount, 0);
    QCOMPARE(dialog.run().repeatedFormat, repeated);
    // Setting the options again without group citation must bring sorting back and turn repeated
    // citation off, so nothing of the first setting may stick.
    dialog.setOptions(repeated, { true, false, true, false, false });
    QVERIFY(dialog.run().sorting && !dialog.run().repeatedCitation);
}

// A title that ends with its own full stop, question or exclamation mark is not followed
// by the template's ".".
void tst_MakeRef::ownMarkStandsAlone()
{
    DataModel marks;
    QVERIFY(!ModelFixture::createFile(marks, folder.filePath(QStringLiteral("data/marks.ref")),
        QVector<bool>(8, false), 3, [](int k, tagDataItems& r) {
            static const char* const titles[] = { "Vitamin D supplementation.", "Why?", "Now!" };
            r.item[1] = QStringLiteral("Doe A");
            r.item[2] = QString::fromLatin1(titles[k - 1]);
            r.item[3] = QStringLiteral("N Engl J Med 380(1):33-44");
            r.item[8] = QStringLiteral("EJ");
        }).isEmpty());
    // "T. S" puts a full stop between title and source. "Why?" then shows whether the stop gives
    // way: "Why? N Engl J Med" and not "Why?. N Engl J Med".
    ListFormatDialog::listFormat()->formatCommand[0] = QStringLiteral("T. S");
    MakeRefRun plain(&marks, MakeRefRun::PlainText, 2);
    for (short r = 1; r <= 3; ++r)
        plain.recordTable.append({ &marks, r, 0 });
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QCOMPARE(plain.outputList(buffer), 0);
    const QString text = QString::fromUtf8(buffer.data());
    QVERIFY2(text.contains(QStringLiteral("1. Vitamin D supplementation. N Engl J Med")),
        qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("2. Why? N Engl J Med")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("3. Now! N Engl J Med")), qPrintable(text));
    // Closes the file while the test can still do so in order; the model itself ends with the
    // function.
    marks.closeDatabase();
}

// Each row names the kind, the code, what the result must contain and which characters are lost.
// An empty last column means that nothing may be lost and no message may appear.
void tst_MakeRef::keptLetters_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QString>("lost");
    const QString latin = QString::fromUtf8("Müller H, Çiçek S: Über die Größe");
    const QString greek = QString::fromUtf8("Adams L: βήτα γάμμα");
    // HTML can write any character as a number, so nothing is lost. Shift-JIS holds the plain
    // Greek letters, which stay as they are, but not the accented ones, which become "&#942;" and
    // "&#940;".
    QTest::newRow("HTML, Shift-JIS")
        << int(MakeRefRun::Html) << int(CodeShiftJis)
        << QStringList { QStringLiteral("M&#252;ller H, &#199;i&#231;ek S: &#220;ber die "
                                        "Gr&#246;&#223;e"),
               QString::fromUtf8("Adams L: β&#942;τα γ&#940;μμα") }
        << QString();
    // The reverse case: ISO 8859-1 holds the German and Turkish letters of the first record and
    // none of the Greek, so the second title is written wholly in numbers.
    QTest::newRow("HTML, ISO 8859-1")
        << int(MakeRefRun::Html) << int(CodeAscii)
        << QStringList { latin,
               QStringLiteral("Adams L: &#946;&#942;&#964;&#945; &#947;&#940;&#956;&#956;&#945;") }
        << QString();
    // TeX has accent commands for the Latin letters, but the two accented Greek ones have no such
    // form here and become "?". They are named in the order in which they first occur.
    QTest::newRow("TeX, Shift-JIS")
        << int(MakeRefRun::TeX) << int(CodeShiftJis)
        << QStringList { QStringLiteral("M{\\\"u}ller H, {\\c C}i{\\c c}ek S: {\\\"U}ber die "
                                        "Gr{\\\"o}{\\ss}e"),
               QString::fromUtf8("Adams L: β?τα γ?μμα") }
        << QString::fromUtf8("ή (U+03AE), ά (U+03AC)");
    // Nine Greek letters are lost and so nine "?" are written, but seven are named: the second "α"
    // and the second "μ" are not named again.
    QTest::newRow("TeX, ISO 8859-1")
        << int(MakeRefRun::TeX) << int(CodeAscii)
        << QStringList { latin, QStringLiteral("Adams L: ???? ?????") }
        << QString::fromUtf8("β (U+03B2), ή (U+03AE), τ (U+03C4), α (U+03B1), γ (U+03B3), "
                             "ά (U+03AC), μ (U+03BC)");
}

void tst_MakeRef::htmlKeepsLettersBeyondTheFirstPlane_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("written");
    // The first letter is U+20BB7, which is 134071, and the one in the title U+1D538, which is
    // 120120. Each takes two 16-bit units in a QString; written unit by unit, it would give two
    // references that stand for no character.
    QTest::newRow("Shift-JIS") << int(CodeShiftJis)
                               << QString::fromUtf8("&#134071;田 T: &#120120; and M&#252;ller");
    // Here "田" is missing from the code as well and becomes "&#30000;", while "ü" is held and
    // stays a letter.
    QTest::newRow("ISO 8859-1") << int(CodeAscii)
                                << QString::fromUtf8("&#134071;&#30000; T: &#120120; and Müller");
}

// An HTML manuscript's list in an 8-bit code writes a letter beyond the first plane ("𠮷",
// "𝔸") as one numeric reference, as every other letter the code lacks: no "?", no message.
void tst_MakeRef::htmlKeepsLettersBeyondTheFirstPlane()
{
    QFETCH(int, code);
    QFETCH(QString, written);
    const QString work = folder.filePath(QStringLiteral("astral-%1").arg(code));
    QDir().mkpath(work);
    DataModel letters;
    QVERIFY(!ModelFixture::createFile(letters, work + QStringLiteral("/astral.ref"),
        QVector<bool>(8, false), 1, [](int, tagDataItems& r) {
            r.item[1] = QString::fromUtf8("𠮷田 T");
            r.item[2] = QString::fromUtf8("𝔸 and Müller");
            r.item[4] = QStringLiteral("2020");
            r.item[8] = QStringLiteral("KJ");
        }).isEmpty());
    const QString path = work + QStringLiteral("/paper.htm");
    writeMakeRefFile(path, QByteArray("<html><body><p>See #1.</p></body></html>"));
    {
        QString manuscript = path;
        // The dialog is given this test's own model, so the bare mark "#1" means the single record
        // of that file.
        MakeRefExecuteDialog dialog(&letters, manuscript, MakeRefRun::Html, code, true, window);
        QString repeated;
        dialog.setOptions(repeated, { false, true, true, false, false });
        dialog.startMakeRef();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    const QByteArray bytes = readMakeRefFile(work + QStringLiteral("/paper2.htm"));
    const QString result = decodeText(bytes, code);
    QVERIFY2(result.contains(written), qPrintable(result));
    // The manuscript has no question mark of its own, so any "?" in the result would be a lost
    // character.
    QVERIFY2(!result.contains(QLatin1Char('?')), qPrintable(result));
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
    const QString log = decodeText(readMakeRefFile(work + QStringLiteral("/paper2.log")), code);
    QVERIFY(!log.contains(QStringLiteral("cannot be written")));
}

// The list of a manuscript in an 8-bit code keeps letters the code lacks in the form its
// kind can hold; what is still written as "?" is named in the log and the end message.
void tst_MakeRef::keptLetters()
{
    QFETCH(int, kind);
    QFETCH(int, code);
    QFETCH(QStringList, written);
    QFETCH(QString, lost);
    // A folder for each row, so that no result or log of another row is there to be asked about.
    const QString work = folder.filePath(QStringLiteral("letters%1-%2").arg(kind).arg(code));
    QDir().mkpath(work);
    DataModel letters;
    QVERIFY(!ModelFixture::createFile(letters, work + QStringLiteral("/letters.ref"),
        QVector<bool>(8, false), 2, [](int k, tagDataItems& r) {
            r.item[1] = k == 1 ? QString::fromUtf8("Müller H, Çiçek S") : QStringLiteral("Adams L");
            r.item[2]
                = k == 1 ? QString::fromUtf8("Über die Größe") : QString::fromUtf8("βήτα γάμμα");
            r.item[4] = QStringLiteral("2020");
            r.item[8] = QStringLiteral("EJ");
        }).isEmpty());
    const bool tex = kind == MakeRefRun::TeX;
    const QString path = work + (tex ? QStringLiteral("/paper.tex") : QStringLiteral("/paper.htm"));
    // The mark differs by kind: TeX cites by a key made of the data file's name and the record
    // number, HTML by "#" and the number.
    writeMakeRefFile(path,
        tex ? QByteArray("\\documentclass{article}\n\\begin{document}\n"
                         "See~\\cite{letters: 1} and~\\cite{letters: 2}.\n\\end{document}\n")
            : QByteArray("<html><body><p>See #1 and #2.</p></body></html>"));
    {
        QString manuscript = path;
        MakeRefExecuteDialog dialog(&letters, manuscript, kind, code, true, window);
        QString repeated;
        dialog.setOptions(repeated, { false, true, true, false, false });
        dialog.startMakeRef();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    const QString resultPath
        = work + (tex ? QStringLiteral("/paper2.tex") : QStringLiteral("/paper2.htm"));
    const QByteArray bytes = readMakeRefFile(resultPath);
    // The result is decoded with the manuscript's code. Bytes that do not belong to the code would
    // not survive the way there and back, which the next comparison relies on.
    const QString result = decodeText(bytes, code);
    // The bytes are the code's own: read back and written again they stay the same.
    QCOMPARE(encodeText(result, code, false), bytes);
    for (const QString& text : written)
        QVERIFY2(result.contains(text), qPrintable(text + QStringLiteral(" in ") + result));
    const QString log = decodeText(
        readMakeRefFile(
            work + (tex ? QStringLiteral("/paper2-citations.log") : QStringLiteral("/paper2.log"))),
        code);
    // Rows without losses end here, after checking that neither the messages, nor the log, nor the
    // result speaks of one.
    if (lost.isEmpty()) {
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
        QVERIFY(!log.contains(QStringLiteral("cannot be written")));
        QVERIFY(!result.contains(QLatin1Char('?')));
        return;
    }
    const QString named = QStringLiteral("cannot be written in ") + getCodecNames().value(code)
        + QStringLiteral(" and were written as \"?\": ");
    // All lost characters are named in a single message at the end of the run, and not one by one.
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().endsWith(named + lost), qPrintable(messages.first()));
    // The log is in the manuscript's code: the character codes name what it cannot show.
    QVERIFY2(
        log.contains(named + decodeText(encodeText(lost, code, false), code)), qPrintable(log));
    // And its last line counts what the log itself could not hold, by code points alone.
    const QString last = log.trimmed().section(QLatin1Char('\n'), -1);
    QVERIFY2(last.contains(QStringLiteral("characters of this log cannot be written in ")
                 + getCodecNames().value(code)),
        qPrintable(log));
    static const QRegularExpression point(QStringLiteral("U\\+[0-9A-F]{4}"));
    // Picks each "U+XXXX" out of the expected text and looks for it in the last line. Code points
    // are plain ASCII and survive in any of these codes, where the letters themselves would turn
    // into "?".
    for (auto it = point.globalMatch(lost); it.hasNext();) {
        const QString code = it.next().captured();
        QVERIFY2(last.contains(code), qPrintable(code + QStringLiteral(" in ") + last));
    }
}

// The log is written in the manuscript's code even where only the log holds a character the
// code lacks (a folder's name): the log's last line names it by its code point.
void tst_MakeRef::logCountsWhatItCannotHold()
{
    // The Greek capital stands in the folder's name, which the log writes with the paths of the
    // files. The record and the manuscript are plain, so the loss concerns the log alone.
    const QString work = folder.filePath(QString::fromUtf8("\u03A9mega"));
    QDir().mkpath(work);
    DataModel plain;
    QVERIFY(!ModelFixture::createFile(plain, work + QStringLiteral("/plain.ref"),
        QVector<bool>(8, false), 1, [](int, tagDataItems& r) {
            r.item[1] = QStringLiteral("Adams L");
            r.item[2] = QStringLiteral("Plain title");
            r.item[4] = QStringLiteral("2020");
            r.item[8] = QStringLiteral("EJ");
        }).isEmpty());
    const QString path = work + QStringLiteral("/paper.tex");
    writeMakeRefFile(path,
        QByteArray("\\documentclass{article}\n\\begin{document}\nSee~\\cite{plain: 1}.\n"
                   "\\end{document}\n"));
    {
        QString manuscript = path;
        // The program is passed a path it can open; the code for the run, which lacks the letter,
        // decides merely how the text of the log is written.
        MakeRefExecuteDialog dialog(&plain, manuscript, MakeRefRun::TeX, CodeAscii, true, window);
        QString repeated;
        dialog.setOptions(repeated, { false, true, true, false, false });
        dialog.startMakeRef();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    const QString log
        = decodeText(readMakeRefFile(work + QStringLiteral("/paper2-citations.log")), CodeAscii);
    QVERIFY2(
        log.trimmed().endsWith(QStringLiteral("These characters of this log cannot be written in ")
            + getCodecNames().value(CodeAscii)
            + QStringLiteral(" and were written as \"?\": U+03A9")),
        qPrintable(log));
    // The list itself lost nothing.
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
}

// Three brackets hold a second mark behind a comma, a semicolon or a space, and stay as they are.
// "[#9#10]" is a chain and is cited. Numbering starts there with 1 and 2, so the brackets left
// alone use up no numbers, and "[#1 no ##2]" becomes 3.
void tst_MakeRef::secondMarksTold_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("manuscript");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("plain text")
        << int(MakeRefRun::PlainText)
        << QByteArray("A [#3, #4]. B [#5; #6]. C [#7 #8]. D [#9#10]. E [#1 no ##2].\n")
        << QByteArray("A [#3, #4]. B [#5; #6]. C [#7 #8]. D [1, 2]. E [3].");
    QTest::newRow("HTML") << int(MakeRefRun::Html)
                          << QByteArray("<p>A [#3, #4]. B [#5; #6]. C [#7 #8]. D [#9#10]. E [#1 no "
                                        "##2].</p>\n")
                          << QByteArray("<p>A [#3, #4]. B [#5; #6]. C [#7 #8]. D [1, 2]. E [3].");
    // The same sentences in RTF, where each citation is wrapped in a group with its font, while
    // the brackets that are left alone stay bare.
    QTest::newRow("RTF") << int(MakeRefRun::RichText)
                         << QByteArray("{\\rtf1\\ansi A [#3, #4]. B [#5; #6]. C [#7 #8]. D "
                                       "[#9#10]. E [#1 no ##2].\\par}")
                         << QByteArray("A [#3, #4]. B [#5; #6]. C [#7 #8]. D {\\loch\\f0 [1, 2]}. "
                                       "E {\\loch\\f0 [3]}.");
}

// A second mark typed into a bracket's comment would be lost with the comment: the bracket
// stays as written and is named; chained marks are cited, and the log writes them as the
// manuscript does.
void tst_MakeRef::secondMarksTold()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, manuscript);
    QFETCH(QByteArray, written);
    const QString work = folder.filePath(QStringLiteral("second%1").arg(kind));
    QDir().mkpath(work);
    const char* suffix = kind == MakeRefRun::RichText ? "rtf"
        : kind == MakeRefRun::Html                    ? "htm"
                                                      : "txt";
    const QString path = work + QStringLiteral("/marks.") + QLatin1String(suffix);
    writeMakeRefFile(path, manuscript);
    QCOMPARE(runDialog(path, kind, CodeUtf8, { false, true, true, false, false }),
        int(QDialog::Accepted));
    const QByteArray result
        = readMakeRefFile(work + QStringLiteral("/marks2.") + QLatin1String(suffix));
    QVERIFY2(result.contains(written), result.constData());
    const QString all = messages.join(QLatin1Char('\n'));
    // Each bracket left as written must be named together with the second mark in it, so that the
    // user can find and split it.
    for (const auto& told : { qMakePair(QStringLiteral("[#3, #4]"), QStringLiteral("#4")),
             qMakePair(QStringLiteral("[#5; #6]"), QStringLiteral("#6")),
             qMakePair(QStringLiteral("[#7 #8]"), QStringLiteral("#8")) }) {
        const QString named = QStringLiteral("The citation mark ") + told.first
            + QStringLiteral(" holds a second mark, ") + told.second
            + QStringLiteral(", in its comment");
        QVERIFY2(all.contains(named), qPrintable(named + QLatin1Char('\n') + all));
    }
    // "##2" in a comment is an escaped "#" and no mark, so that bracket is cited without any word
    // about it.
    QVERIFY2(!all.contains(QStringLiteral("[#1 no")), qPrintable(all));
    const QString log = QString::fromUtf8(readMakeRefFile(work + QStringLiteral("/marks2.log")));
    QVERIFY2(log.contains(QStringLiteral("\n[#9#10] => [1, 2]\n")), qPrintable(log));
    // A doubled sign would mean that the log took the second mark of the chain for text and
    // escaped it.
    QVERIFY2(!log.contains(QStringLiteral("##10")), qPrintable(log));
}

void tst_MakeRef::citationLogNames()
{
    // pdflatex writes the log of "paper2.tex" as "paper2.log": a TeX manuscript's citation log
    // has a name TeX does not use; the others keep theirs.
    const QString folderPath = folder.filePath(QStringLiteral("names"));
    for (const int kind : { int(MakeRefRun::PlainText), int(MakeRefRun::Html),
             int(MakeRefRun::RichText), int(MakeRefRun::TeX) }) {
        MakeRefRun run(nullptr, kind, CodeUtf8);
        // All four kinds get the same path with the suffix "tex", which shows that the kind of the
        // run decides the log's name and not the suffix.
        run.setManuscript(folderPath + QStringLiteral("/paper.part1.tex"));
        QCOMPARE(QFileInfo(run.resultPath()).fileName(), QStringLiteral("paper2.tex"));
        QCOMPARE(QFileInfo(run.logPath()).fileName(),
            kind == MakeRefRun::TeX ? QStringLiteral("paper2-citations.log")
                                    : QStringLiteral("paper2.log"));
    }
}

void tst_MakeRef::citationDirections_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("code");
    QTest::newRow("plain text, UTF-8") << int(MakeRefRun::PlainText) << int(CodeUtf8);
    QTest::newRow("plain text, UTF-16") << int(MakeRefRun::PlainText) << int(CodeUtf16Bom);
    QTest::newRow("HTML, UTF-8") << int(MakeRefRun::Html) << int(CodeUtf8);
    QTest::newRow("HTML, Shift-JIS") << int(MakeRefRun::Html) << int(CodeShiftJis);
    QTest::newRow("RTF") << int(MakeRefRun::RichText) << int(CodeShiftJis);
}

// An author's right-to-left override or isolate ends with the author in every citation the
// maker writes, as it does in the list: the year and the text after the citation read as
// written.
void tst_MakeRef::citationDirections()
{
    QFETCH(int, kind);
    QFETCH(int, code);
    const QString work = folder.filePath(QStringLiteral("directions%1-%2").arg(kind).arg(code));
    QDir().mkpath(work);
    DataModel records;
    QVERIFY(!ModelFixture::createFile(records, work + QStringLiteral("/rtl.ref"),
        QVector<bool>(8, false), 2, [](int k, tagDataItems& r) {
            // U+202E opens an override that U+202C closes, and U+2067 opens an isolate that U+2069
            // closes. Both stand inside the author's name without a closer, so the maker has to
            // add it.
            r.item[1] = k == 1 ? QStringLiteral("Le\u202Evi D") : QStringLiteral("St\u2067one K");
            r.item[2] = QStringLiteral("Title %1").arg(k);
            r.item[4] = k == 1 ? QStringLiteral("2004") : QStringLiteral("2011");
            r.item[8] = QStringLiteral("EJ");
        }).isEmpty());
    tagAuthorFormat* author = AuthorFormatDialog::format(QString());
    author->citeCommand = QStringLiteral("A, Y");
    author->citeEnclosure = QStringLiteral("(%1)");
    const char* suffix = kind == MakeRefRun::RichText ? "rtf"
        : kind == MakeRefRun::Html                    ? "htm"
                                                      : "txt";
    const QString path = work + QStringLiteral("/paper.") + QLatin1String(suffix);
    const QString text = QStringLiteral("See #1. Later work agrees #2. End.");
    writeMakeRefFile(path,
        kind == MakeRefRun::RichText ? "{\\rtf1\\ansi " + text.toLatin1() + "\\par}"
            : kind == MakeRefRun::Html
            ? encodeText(QStringLiteral("<p>") + text + QStringLiteral("</p>"), code, true)
            : encodeText(text, code, true));
    {
        QString manuscript = path;
        MakeRefExecuteDialog dialog(&records, manuscript, kind, code, true, window);
        QString repeated;
        // The second flag is off, which makes the run cite by author name; with numbers the names
        // would appear in the list alone.
        dialog.setOptions(repeated, { false, false, true, false, false });
        dialog.startMakeRef();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    const QByteArray bytes
        = readMakeRefFile(work + QStringLiteral("/paper2.") + QLatin1String(suffix));
    if (kind == MakeRefRun::RichText) {
        // RTF writes the marks as "\uN": each closer stands between its opener and the year.
        for (const auto& marks : { std::make_tuple("\\u8238", "\\u8236", "2004"),
                 std::make_tuple("\\u8295", "\\u8297", "2011") }) {
            // Each search starts from the opener, so a closer or a year that stands earlier in the
            // file is not taken for the one that follows it. Decimal 8238 and 8236 are U+202E and
            // U+202C, 8295 and 8297 are U+2067 and U+2069.
            const int open = int(bytes.indexOf(std::get<0>(marks)));
            const int close = int(bytes.indexOf(std::get<1>(marks), open));
            const int year = int(bytes.indexOf(std::get<2>(marks), open));
            QVERIFY2(open > 0 && close > open && year > close, bytes.constData());
        }
        return;
    }
    QString result = decodeText(bytes, code);
    // Turns the numeric references back into characters, so that one check serves both HTML codes
    // and plain text.
    if (kind == MakeRefRun::Html)
        result.replace(QStringLiteral("&#8238;"), QStringLiteral("\u202E"))
            .replace(QStringLiteral("&#8236;"), QStringLiteral("\u202C"))
            .replace(QStringLiteral("&#8295;"), QStringLiteral("\u2067"))
            .replace(QStringLiteral("&#8297;"), QStringLiteral("\u2069"));
    // Makes sure that the openers are still in the result. Without them the check below would pass
    // for a text from which the direction characters had simply been dropped.
    QVERIFY2(result.contains(QChar(0x202E)) && result.contains(QChar(0x2067)), qPrintable(result));
    // Nothing is open where each year begins, after each citation, or at the end.
    for (const QString& at : { QStringLiteral(", 2004)"), QStringLiteral(". Later"),
             QStringLiteral(", 2011)"), QStringLiteral(". End") }) {
        const int end = int(result.indexOf(at));
        QVERIFY2(end > 0, qPrintable(at + QLatin1Char('\n') + result));
        const QString before = result.left(end);
        // closeDirections adds the closers that a text still lacks. If it returns the text
        // unchanged, nothing is open at that point.
        QCOMPARE(closeDirections(before, false), before);
    }
}

// The macro supplies the program's main for this class. The class with Q_OBJECT is defined in a
// source file and not in a header, so its moc output has to be included here, after the
// definition, or the program does not link.
VORN_TEST_MAIN(tst_MakeRef)
#include "tst_makeref.moc"
