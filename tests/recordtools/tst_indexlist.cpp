/*
 * Runs the index listing over small databases built in a temporary folder and compares the file,
 * the clipboard text, the return value and the failure code with what is expected. The two
 * builders fill a DataModel with known records, and an IndexList made from that model and four
 * option numbers then writes the listing through listup. The init and cleanup slots supply the
 * folder and the fixed date that the expected texts depend on. Separate tests cover the padding
 * helpers, the options dialog, whose chosen values outlive the dialog object, and index files cut
 * short between closing and reopening the database.
 */
#include "characters.h"
#include "datamodel.h"
#include "fixturesyncs.h"
#include "indexlist.h"
#include "indexlistupdialog.h"
#include "testsupport.h"
#include "today.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// 250 records; keywords only on a few of them.
bool createFileInIndexlist(DataModel& model, const QString& path, QVector<bool> options,
    const QMap<int, QString>& keywords)
{
    const FixtureSyncs quick;
    model.setDatabaseFileNames(path);
    if (model.createDatabase(options, QStringLiteral("list")) != 0)
        return false;
    model.initializeDatabase();
    for (int i = 1; i <= 250; ++i) {
        tagDataItems record;
        model.clearItems(&record, 0);
        // One past the present count addresses a new record, so each pass appends. The count is
        // read again on each pass because it grows with every record stored; starting from an
        // empty database, n equals i, and the keys of the keywords map are therefore record
        // numbers.
        const int n = model.recordNumber() + 1;
        if (model.getRecord(n, &record) != 0)
            return false;
        record.item[1] = QStringLiteral("Author%1 A").arg(i);
        record.item[2] = QStringLiteral("Title %1").arg(i);
        record.item[3] = QStringLiteral("J Test %1:1-9").arg(i);
        record.item[4] = QStringLiteral("2001");
        // value() gives an empty string for a number that is not in the map, so those records add
        // no keyword to the index.
        record.item[5] = keywords.value(i);
        record.item[8] = QStringLiteral("EJ");
        record.modifiedItems = StoredItemMask;
        if (model.putRecord(n, &record) != 1)
            return false;
    }
    model.setRecordAlignment();
    return true;
}

// Of the six index switches the second stands for the keywords, as the "Indexed fields = keywords"
// heading in goldenText shows.
const QVector<bool> keywordsOnly { false, true, false, false, false, false };

// Records shaped as real ones: two or three authors and four keywords each, both indexed.
bool createRealShaped(DataModel& model, const QString& path, int records)
{
    const FixtureSyncs quick;
    model.setDatabaseFileNames(path);
    if (model.createDatabase({ true, true, false, false, false, false }, QStringLiteral("real"))
        != 0)
        return false;
    model.initializeDatabase();
    for (int i = 1; i <= records; ++i) {
        tagDataItems record;
        model.clearItems(&record, 0);
        const int n = model.recordNumber() + 1;
        if (model.getRecord(n, &record) != 0)
            return false;
        // The numbers set how often a name or keyword recurs. With 400 records there are 400
        // different Tanaka, 97 Meyer and 13 Olsen names, and 41, 59, 400 and 7 different keywords,
        // 1017 in all, so the index mixes keys with a single entry and keys with many.
        record.item[1]
            = QStringLiteral("Tanaka%1 H, Meyer%2 K, Olsen%3 P").arg(i).arg(i % 97).arg(i % 13);
        record.item[2] = QStringLiteral("On the structure of sample %1").arg(i);
        record.item[4] = QStringLiteral("2001");
        record.item[5] = QStringLiteral("protein folding %1; kinetics %2; assay %3; model %4")
                             .arg(i % 41)
                             .arg(i % 59)
                             .arg(i)
                             .arg(i % 7);
        record.item[8] = QStringLiteral("EJ");
        record.modifiedItems = StoredItemMask;
        if (model.putRecord(n, &record) != 1)
            return false;
    }
    model.setRecordAlignment();
    return true;
}

// A file that cannot be opened gives a marker text instead of empty bytes, so a missing listing is
// not mistaken for an empty one and shows up in the failed comparison.
QByteArray bytesOfInIndexlist(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

// The index listing: its text in the three formats, its bytes per code, and its endings.
class tst_IndexList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fields_data();
    void fields();
    void goldenText_data();
    void goldenText();
    void bytesPerCode_data();
    void bytesPerCode();
    void lostCharactersAskedFirst_data();
    void lostCharactersAskedFirst();
    void onlyDuplicateKeys();
    void emptyIndexKeepsOldFile();
    void clipboardGetsUnicode();
    void optionsChangeOnlyOnOk();
    void cutIndexIsNeverListedAsWhole_data();
    void cutIndexIsNeverListedAsWhole();

private:
    // Usable from init to cleanup, while folder is set; outside that span the pointer is null.
    QString path(const QString& name) const { return folder->filePath(name); }
    QTemporaryDir* folder = nullptr;
};

// Qt Test calls this before each test function and again for each data row, so no row sees files
// left by another. The fixed day is what makes the "Date = 24/05/10" heading predictable.
void tst_IndexList::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    Today::set(QDate(2024, 5, 10));
}

// Runs after a failed test too, since a failing check merely returns from the test function. The
// models are locals of the test functions and are gone by now, before deleting the QTemporaryDir
// removes the folder from disk.
void tst_IndexList::cleanup()
{
    Today::set(QDate());
    delete folder;
    folder = nullptr;
}

// A field is the key, a space, dots up to 26 characters less the key's length, and a closing
// space. "Smith J" has 7 characters and gets 19 dots: 7 + 1 + 19 + 1 = 28. At 25 one dot is left,
// at 26 none, and a longer key is kept whole, so 30 characters make a field of 32.
void tst_IndexList::fields_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("field");
    QTest::newRow("7 characters") << "Smith J"
                                  << "Smith J " + QString(19, '.') + " ";
    QTest::newRow("25 characters") << QString(25, 'k') << QString(25, 'k') + " . ";
    QTest::newRow("26 characters") << QString(26, 'k') << QString(26, 'k') + "  ";
    QTest::newRow("30 characters") << QString(30, 'k') << QString(30, 'k') + "  ";
}

void tst_IndexList::fields()
{
    QFETCH(QString, key);
    QFETCH(QString, field);
    QCOMPARE(IndexListText::keywordField(key), field);
    if (key.size() < 26)
        QCOMPARE(IndexListText::keywordField(key).size(), 28);
    // The field is one wider than the digits asked for, which keeps a space before the number:
    // width 3 gives four characters. A number too long for that is written whole, without the
    // space, not cut.
    QCOMPARE(IndexListText::numberField(7, 3), QStringLiteral("   7"));
    QCOMPARE(IndexListText::numberField(150, 3), QStringLiteral(" 150"));
    QCOMPARE(IndexListText::numberField(12345, 3), QStringLiteral("12345"));
    QCOMPARE(IndexListText::numberWidth(9), 1);
    QCOMPARE(IndexListText::numberWidth(10), 2);
    // Zero still takes one digit, so an empty list does not lead to a width of 0.
    QCOMPARE(IndexListText::numberWidth(0), 1);
}

// The three keys have five letters each, hence 26 - 5 = 21 dots. Format 0 lists the records of a
// key, format 1 gives their number after the key and format 2 puts the number first. "Smith" and
// "SMITH" stay separate keys here, unlike in the index dialog, which sums them.
void tst_IndexList::goldenText_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("logical");
    QTest::addColumn<QString>("blocks");
    const QString dots21 = QString(21, '.');
    const QString dots21s = "Smith " + dots21 + " ";
    QTest::newRow("format 0") << 0 << true
                              << "\nalpha " + dots21 + "    7,   12,    0" + "\n" + dots21s + "   7"
            + "\nSMITH " + dots21 + "   12";
    QTest::newRow("format 0 by ID") << 0 << false
                                    << "\nalpha " + dots21 + "    7,   12,  250" + "\n" + dots21s
            + "   7" + "\nSMITH " + dots21 + "   12";
    QTest::newRow("format 1") << 1 << true
                              << "\nalpha " + dots21 + "    3" + "\n" + dots21s + "   1"
            + "\nSMITH " + dots21 + "    1";
    QTest::newRow("format 2") << 2 << true
                              << QStringLiteral("\n   3: alpha\n   1: Smith\n   1: SMITH");
}

void tst_IndexList::goldenText()
{
    QFETCH(int, format);
    QFETCH(bool, logical);
    QFETCH(QString, blocks);
    DataModel model;
    QVERIFY(createFileInIndexlist(model, path("a.ref"), keywordsOnly,
        { { 7, "Smith,alpha" }, { 12, "SMITH,alpha" }, { 250, "alpha" } }));
    // Record 250 leaves the list: its list number is 0; 249 rows give three digits.
    model.setRecordNumber(249);
    model.setRecordAlignment();
    // The options are, in order: list numbers (1) or record IDs (0), the format, file (0) or
    // clipboard (1), and the character code.
    IndexList list(&model, { logical ? 1 : 0, format, 0, CodeUtf8 });
    QCOMPARE(list.listup(path("a.ref"), path("list.txt")), 3);
    QCOMPARE(list.failure(), IndexList::NoFailure);
    // The blocks begin with their own line break, which leaves two blank lines after the heading.
    // The 5 entries are 3 for alpha and 1 each for Smith and SMITH; record 250 is counted although
    // it is outside the list.
    const QString expected = "Data File = " + path("a.ref")
        + "\nIndexed fields = keywords\nDate = 24/05/10\n\nTotal number of keywords and "
          "entries is written at the end.\n\n"
        + blocks + "\n\nTotal number of keywords = 3\nTotal number of entries  = 5\n\n";
    QCOMPARE(QString::fromUtf8(bytesOfInIndexlist(path("list.txt"))), expected);
}

// UTF-16 is expected with the low byte first, so U+65E5 becomes E5 65. Those arrays need an
// explicit length because the constructor would otherwise stop at the first zero byte.
void tst_IndexList::bytesPerCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("keyword");
    QTest::newRow("UTF-16 (with BOM)") << int(CodeUtf16Bom) << QByteArray("\xFF\xFE\x44\x00", 4)
                                       << QByteArray("c\0a\0f\0\xE9\0\xE5\x65", 10);
    QTest::newRow("UTF-16") << int(CodeUtf16) << QByteArray("\x44\x00", 2)
                            << QByteArray("c\0a\0f\0\xE9\0\xE5\x65", 10);
    // The D of "Data" is written as \x44 because a plain D right after \xBF would be read as one
    // more hex digit of that escape.
    QTest::newRow("UTF-8 (with BOM)") << int(CodeUtf8Bom) << QByteArray("\xEF\xBB\xBF\x44")
                                      << QByteArray("caf\xC3\xA9\xE6\x97\xA5");
    QTest::newRow("UTF-8") << int(CodeUtf8) << QByteArray("Data")
                           << QByteArray("caf\xC3\xA9\xE6\x97\xA5");
    // This code keeps é as the single byte E9 and replaces only the Japanese letter with "?".
    QTest::newRow("ASCII") << int(CodeAscii) << QByteArray("Data") << QByteArray("caf\xE9?");
}

void tst_IndexList::bytesPerCode()
{
    QFETCH(int, code);
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, keyword);
    DataModel model;
    QVERIFY(createFileInIndexlist(
        model, path("a.ref"), keywordsOnly, { { 3, QString::fromUtf8("café日") } }));
    IndexList list(&model, { 1, 0, 0, code });
    QCOMPARE(list.listup(path("a.ref"), path("list.txt")), 1);
    const QByteArray bytes = bytesOfInIndexlist(path("list.txt"));
    QVERIFY2(bytes.startsWith(start), bytes.left(8).toHex().constData());
    QVERIFY(bytes.contains(keyword));
    // A mark stands only at the start.
    if (code == CodeUtf16Bom)
        QCOMPARE(bytes.indexOf(QByteArray("\xFF\xFE", 2), 1), -1);
    if (code == CodeUtf8Bom)
        QCOMPARE(bytes.indexOf(QByteArray("\xEF\xBB\xBF"), 1), -1);
}

void tst_IndexList::lostCharactersAskedFirst_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("characters");
    // "𠮷" lies beyond every code but Unicode, "é" beyond the Japanese ones, "田" beyond
    // ISO 8859-1.
    QTest::newRow("Shift-JIS, yes") << int(CodeShiftJis) << true << 2 << 2;
    QTest::newRow("Shift-JIS, no") << int(CodeShiftJis) << false << 2 << 2;
    // "é" survives here, so one key is affected; it loses 𠮷, 田, 一 and 郎. 𠮷 is a surrogate pair in
    // the QString but counts as one character, which makes 4 and not 5.
    QTest::newRow("ASCII, no") << int(CodeAscii) << false << 1 << 4;
    QTest::newRow("UTF-8") << int(CodeUtf8) << true << 0 << 0;
}

// What the code cannot hold is written as "?": the listing asks before it puts such a file
// in place, as the lists do, and counts what it wrote so; No keeps the old file.
void tst_IndexList::lostCharactersAskedFirst()
{
    QFETCH(int, code);
    QFETCH(bool, answer);
    QFETCH(int, lines);
    QFETCH(int, characters);
    DataModel model;
    QVERIFY(createFileInIndexlist(model, path("a.ref"), keywordsOnly,
        { { 3, QString::fromUtf8("𠮷田 一郎") }, { 5, QString::fromUtf8("café") },
            { 7, QStringLiteral("plain") } }));
    QVERIFY(TestSupport::writeAll(path("list.txt"), "old listing"));
    IndexList list(&model, { 1, 0, 0, code });
    QList<QPair<int, int>> asked;
    // Each call is recorded, so comparing the list with a single pair also proves that the
    // question came exactly once. The first number counts the keys affected, the second the
    // characters lost.
    list.setLostCharacterQuestion([&](int keys, int lost) {
        asked << qMakePair(keys, lost);
        return answer;
    });
    const int listed = list.listup(path("a.ref"), path("list.txt"));
    if (lines == 0) {
        QVERIFY(asked.isEmpty());
        QCOMPARE(listed, 3);
        QCOMPARE(list.lostCharacterTotal(), 0);
        return;
    }
    QCOMPARE(asked, (QList<QPair<int, int>> { { lines, characters } }));
    QCOMPARE(list.lostCharacterTotal(), characters);
    if (answer) {
        QCOMPARE(listed, 3);
        QVERIFY(bytesOfInIndexlist(path("list.txt")).contains("plain"));
    } else {
        QCOMPARE(listed, -1);
        QCOMPARE(list.failure(), IndexList::Declined);
        QCOMPARE(bytesOfInIndexlist(path("list.txt")), QByteArray("old listing"));
    }
}

// An indexed field without any entry still produces a listing: listup returns 0 and the file holds
// heading and totals. With no field indexed, as in emptyIndexKeepsOldFile, it returns -1 and
// writes nothing. Both report NoEntry, so the return value is what tells them apart.
void tst_IndexList::onlyDuplicateKeys()
{
    DataModel model;
    QVERIFY(createFileInIndexlist(
        model, path("a.ref"), { false, false, true, false, false, false }, {}));
    IndexList list(&model, { 1, 0, 0, CodeUtf8 });
    QCOMPARE(list.listup(path("a.ref"), path("list.txt")), 0);
    QCOMPARE(list.failure(), IndexList::NoEntry);
    const QString text = QString::fromUtf8(bytesOfInIndexlist(path("list.txt")));
    QVERIFY(text.startsWith("Data File = "));
    QVERIFY(text.contains("Indexed fields = \n"));
    // With no key blocks between them, the two line breaks ending the heading meet the two that
    // open the totals, which gives four in a row.
    QVERIFY(text.endsWith("written at the end.\n\n\n\nTotal number of keywords = 0\n"
                          "Total number of entries  = 0\n\n"));
}

void tst_IndexList::emptyIndexKeepsOldFile()
{
    DataModel model;
    QVERIFY(createFileInIndexlist(model, path("a.ref"), QVector<bool>(6, false), {}));
    QFile old(path("list.txt"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older listing");
    old.close();
    IndexList list(&model, { 1, 0, 0, CodeUtf8 });
    QCOMPARE(list.listup(path("a.ref"), path("list.txt")), -1);
    QCOMPARE(list.failure(), IndexList::NoEntry);
    QCOMPARE(bytesOfInIndexlist(path("list.txt")), QByteArray("an older listing"));
    // A longer old file is replaced whole by a shorter listing.
    DataModel other;
    QVERIFY(createFileInIndexlist(other, path("b.ref"), keywordsOnly, { { 1, "one" } }));
    // Opening with WriteOnly empties the file first, so it now holds nothing but the long run of
    // x. Any tail left behind by the shorter listing would contain 100 of them in sequence.
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(100000, 'x'));
    old.close();
    IndexList second(&other, { 1, 0, 0, CodeUtf8 });
    QCOMPARE(second.listup(path("b.ref"), path("list.txt")), 1);
    QVERIFY(!bytesOfInIndexlist(path("list.txt")).contains(QByteArray(100, 'x')));
    // A folder that cannot hold the file.
    IndexList third(&other, { 1, 0, 0, CodeUtf8 });
    QCOMPARE(third.listup(path("b.ref"), path("missing/list.txt")), -1);
    QCOMPARE(third.failure(), IndexList::CannotOpen);
}

void tst_IndexList::clipboardGetsUnicode()
{
    DataModel model;
    QVERIFY(createFileInIndexlist(
        model, path("a.ref"), keywordsOnly, { { 3, QString::fromUtf8("日本") } }));
    // A known text goes in first, so that content left from elsewhere cannot pass for the listing.
    QApplication::clipboard()->setText("before");
    // The code is deliberately one that cannot hold 日本: the clipboard receives the QString text
    // whatever code is chosen, and no file name is needed.
    IndexList list(&model, { 1, 1, 1, CodeAscii });
    QCOMPARE(list.listup(path("a.ref"), QString()), 1);
    const QString text = QApplication::clipboard()->text();
    QVERIFY(text.startsWith("Data File = "));
    QVERIFY(text.contains(QString::fromUtf8("\n日本 ")));
    QVERIFY(text.endsWith("Total number of entries  = 1\n\n"));
    QVERIFY(!text.startsWith(QChar(0xfeff)));
}

void tst_IndexList::optionsChangeOnlyOnOk()
{
    const QVector<int> initial = IndexListupDialog::result();
    // result() is static and shared by all dialogs in the process. These starting values hold only
    // if no earlier test has confirmed a dialog, which is why the listing tests pass their options
    // directly.
    QCOMPARE(initial, QVector<int>({ 1, 0, 0, 1 }));
    {
        IndexListupDialog dialog;
        QCOMPARE(dialog.codeBox->count(), 7);
        QCOMPARE(dialog.codeBox->currentIndex(), 1);
        dialog.idButton->setChecked(true);
        dialog.numberKeywordButton->setChecked(true);
        dialog.cancelButton->click();
    }
    QCOMPARE(IndexListupDialog::result(), initial);
    {
        IndexListupDialog dialog;
        dialog.idButton->setChecked(true);
        dialog.totalNumberButton->setChecked(true);
        dialog.codeBox->setCurrentIndex(5);
        dialog.okButton->click();
        // The static result() hides the inherited one, so the accepted state has to be asked for
        // through QDialog.
        QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
    }
    QCOMPARE(IndexListupDialog::result(), QVector<int>({ 0, 1, 0, 5 }));
    IndexListupDialog again;
    QVERIFY(again.idButton->isChecked());
    QVERIFY(again.totalNumberButton->isChecked());
    QCOMPARE(again.codeBox->currentIndex(), 5);
    // Puts the shared options back to the starting values 1, 0, 0, 1 through the dialog itself, so
    // that this test leaves nothing changed for what runs later.
    again.numberButton->setChecked(true);
    again.recordNumbersButton->setChecked(true);
    again.codeBox->setCurrentIndex(1);
    again.okButton->click();
}

VORN_TEST_MAIN(tst_IndexList)
// An index file cut short (a copy or a sync cut off, a full disk) is never listed as a small
// one: opened only to be read, the listing says that the index cannot be read and lists
// nothing; opened for writing, the index is made again and listed whole.
void tst_IndexList::cutIndexIsNeverListedAsWhole_data()
{
    QTest::addColumn<int>("permille");
    QTest::newRow("cut to 91.5 %") << 915;
    QTest::newRow("cut to half") << 500;
}

void tst_IndexList::cutIndexIsNeverListedAsWhole()
{
    QFETCH(int, permille);
    const QString set = path("real.ref");
    DataModel model;
    QVERIFY(createRealShaped(model, set, 400));
    IndexList whole(&model, { 1, 0, 0, CodeUtf8 });
    // The listing of the intact index is the yardstick: its key count and its file are compared
    // with the rebuilt index at the end. The check for more than 400 keys makes sure that the
    // index is large enough for a cut to matter.
    const int keywords = whole.listup(set, path("whole.txt"));
    QVERIFY2(keywords > 400, qPrintable(QString::number(keywords)));
    // The index is cut while the database is closed, because the damage is detected on opening and
    // reported through openNotes.
    model.closeDatabase();
    QFile index(path("real.idx"));
    // Multiplying before dividing matters in whole numbers: 915 / 1000 alone would be 0. An index
    // of 100000 bytes is cut to 91500.
    QVERIFY(index.resize(index.size() * permille / 1000));
    QFile old(path("list.txt"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older listing");
    old.close();

    QCOMPARE(model.openDatabase(QIODevice::ReadOnly), 0);
    QVERIFY(model.openNotes() & DataBase::OpenIndexCutShort);
    // Reading only, the index cannot be made again, so the listing must refuse and leave the older
    // file untouched.
    IndexList cut(&model, { 1, 0, 0, CodeUtf8 });
    QCOMPARE(cut.listup(set, path("list.txt")), -1);
    QCOMPARE(cut.failure(), IndexList::IndexUnreadable);
    QCOMPARE(bytesOfInIndexlist(path("list.txt")), QByteArray("an older listing"));
    model.closeDatabase();

    // The read-only opening has left the index file cut, so this opening meets the same damage and
    // can repair it.
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    QVERIFY(model.openNotes() & DataBase::OpenIndexRebuilt);
    IndexList again(&model, { 1, 0, 0, CodeUtf8 });
    QCOMPARE(again.listup(set, path("list.txt")), keywords);
    // Whole files can be compared because the heading is the same in both: same data file path,
    // same fixed date.
    QCOMPARE(bytesOfInIndexlist(path("list.txt")), bytesOfInIndexlist(path("whole.txt")));
}

#include "tst_indexlist.moc"
