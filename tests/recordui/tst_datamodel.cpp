/*
 * Exercises DataModel, the table model that puts a record data file behind item views and record
 * editors. A test typically builds a small data file in a temporary folder, loads a row into the
 * model's edit buffer by reading it with Qt::EditRole, hands over edits with setEachItemData and
 * stores them with saveData or by reading another row. Results are checked through the model, its
 * signals, the messages it would have shown, and a second DataBase that reads the file on its own.
 * Rows count from 0 and record numbers from 1, so row 0 is record 1, and the row after the last
 * record stands for a new one. The message handler, the fixed date and the list settings are set
 * once for the run, while the folder, the message log and the answer are renewed before every
 * test.
 */
#include "database.h"
#include "datamodel.h"
#include "indexfile.h"
#include "listsettingdialog.h"
#include "messages.h"
#include "settings.h"
#include "today.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QTextEdit>
#include <QtTest>
#include "testsupport.h"

// The record editor's rich-text editor gives its content in the item text form.
class ItemEditor : public QTextEdit
{
    Q_OBJECT
public:
    // The model's fieldOverflow signal carries this number, so a test can tell which editor a
    // warning is about.
    explicit ItemEditor(int item) { setProperty("editorID", item); }
    // Q_INVOKABLE makes the method callable by name through the meta-object, without the caller
    // knowing this class.
    Q_INVOKABLE QString toSimpleHtml() const { return simple; }
    void type(const QString& text)
    {
        // The markup is kept apart from the shown text because setPlainText would show a <br> as
        // five literal characters.
        simple = text;
        setPlainText(text);
        // Must come after setPlainText: the model takes text only from a document marked as
        // modified, so without the mark the edit would be ignored.
        document()->setModified(true);
    }

private:
    QString simple;
};

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data
// supplies the rows for the test of the same name, and init and cleanup run around each of those
// rows as well. The helpers below stand outside the slots section and so are not run as tests.
class tst_DataModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void modelTester();
    void emptyDataFile();
    void headersAndNumbers_data();
    void headersAndNumbers();
    void foundAndSelectedRoles();
    void textLengths_data();
    void textLengths();
    void dateMarksEveryItem();
    void authorsSetList_data();
    void authorsSetList();
    void localLanguageAuthors();
    void groupAndRemark();
    void saveQuestion_data();
    void saveQuestion();
    void newRecordRow();
    void nothingToSave();
    void readOnlySaveKeepsEdits();
    void refusedSaveKeepsEdits();
    void indexFailureStillSaves();
    void fullIndexSaveSaysSo();
    void fullOverflowSaveSaysSo();
    void dataModifiedAndReset();
    void restoreDatabaseRelaysSignals();
    void resizeSectionStoresWidth();
    void headerWidthsSetByProgramAreQuiet();
    void sortByColumn();

private:
    // Gives the path of the new data file, or an empty string if it could not be created.
    QString createFile(DataModel& model, const QString& name, const QList<QStringList>& records);
    void addRecord(DataModel& model, const QStringList& items);
    // Takes the physical number, which stays with a record when it is moved or the list is sorted.
    QString readItem(const QString& path, int physical, int item);
    void writeIni(const QByteArray& text);

    // Owned by the fixture: made in init, deleted in cleanup.
    QTemporaryDir* folder = nullptr;
    // Messages raised since init, oldest first. Tests clear it in the middle when only the
    // messages of the next step matter.
    QList<Messages::Request> asked;
    // The reply given to questions only. Other kinds of message get Ok whatever is set here.
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

void tst_DataModel::initTestCase()
{
    // A fixed day makes the date proposed for a new record predictable: emptyDataFile expects
    // 24/05/10.
    Today::set(QDate(2024, 5, 10));
    ListSettingDialog::initailizeListSetting(7, 50);
    // Replies at once in place of a message box, which would block an unattended run. The handler
    // captures this, so it relies on the test object living through the whole run.
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return request.kind == Messages::Question ? answer : QMessageBox::Ok;
    });
}

void tst_DataModel::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    const QString settingsFolder = folder->filePath(QStringLiteral(".vorn"));
    // The settings folder has to exist before the settings are pointed at it, and it is separate
    // for each test so that stored widths or display options do not carry over.
    QVERIFY(QDir().mkpath(settingsFolder));
    Settings::setInitialDir(settingsFolder, folder->path());
    asked.clear();
    answer = QMessageBox::Ok;
    // This is a static setting that outlives any one model. saveQuestion turns it on, so it is put
    // back here or later tests would meet unexpected questions.
    DataModel::setConfirmationNeeded(false);
}

void tst_DataModel::cleanup()
{
    // Undoes the limit set in fullIndexSaveSaysSo. It is done here because a failed check leaves a
    // test function early, and the limit would otherwise reach the tests that follow.
    IndexFile::setPageLimitForTest(0);
    // Deleting the QTemporaryDir removes the folder with its files. The models are locals of the
    // tests and are gone by now.
    delete folder;
    folder = nullptr;
}

// Replaces the whole settings file. The file is closed when the function returns, so the text is
// on disk by then. Call it before the model is made, or follow it with resetListItems as
// modelTester does, so that the model works with the new text.
void tst_DataModel::writeIni(const QByteArray& text)
{
    QFile file(Settings::programFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Items 0 to 12 of a record: date, authors, title, source, year, ... as given; the rest empty.
void tst_DataModel::addRecord(DataModel& model, const QStringList& items)
{
    // Goes through the store calls directly, without the edit buffer, so building test data does
    // not depend on the editing code under test.
    tagDataItems record;
    model.clearItems(&record, PlainAccess);
    // One past the last record is the place of a new one. With three records stored, n is 4.
    const int n = model.recordNumber() + 1;
    // Reading the free place succeeds and readies the record for it. It has to come before the
    // items are filled in, since the buffer is handed over to be written.
    QCOMPARE(model.getRecord(n, &record), 0);
    for (int i = 0; i < items.size(); ++i)
        record.item[i] = items.at(i);
    // Marks the stored items as changed, the empty ones included, so that the whole record is
    // written.
    record.modifiedItems = StoredItemMask;
    QCOMPARE(model.putRecord(n, &record), 1);
}

QString tst_DataModel::createFile(
    DataModel& model, const QString& name, const QList<QStringList>& records)
{
    const QString path = model.setDatabaseFileNames(folder->filePath(name));
    // All six flags are off here. Tests that need an index file create the database themselves
    // with the first three on.
    if (model.createDatabase(QVector<bool>(6, false), QStringLiteral("test")) != 0)
        return QString();
    model.initializeDatabase();
    for (const QStringList& items : records)
        addRecord(model, items);
    // The records went in behind the model's editing path, so the model is told to look at the
    // store afresh before a test counts rows.
    model.invalidate();
    return path;
}

// A stored item as another store reads it back from the file.
QString tst_DataModel::readItem(const QString& path, int physical, int item)
{
    // A separate read-only store sees only what has reached the file. An edit still held in the
    // model's buffer cannot show up here and make a test pass.
    DataBase store;
    store.setDatabaseFileNames(path);
    // The bracketed texts returned on failure match no expected value, so a failed read shows up
    // in the caller's comparison with its cause.
    if (store.openDatabase(QIODevice::ReadOnly) != 0)
        return QStringLiteral("<cannot open>");
    // The record tables are sized and filled before anything is read: capacity first, then the
    // record number, then the location tables.
    const int capacity = store.expandVectors(0);
    store.adjustRecordNumber(capacity);
    store.initializeloc();
    store.setxloc();
    tagDataItems record;
    store.clearItems(&record, RawAccess);
    if (store.getRawData(physical, &record) != 0)
        return QStringLiteral("<cannot read>");
    return record.item[item];
}

// Authors, titles and years each sort into a definite order, and the values have parts that the
// list drops: the second author of the first record and the letter in "2001a".
static const QList<QStringList> threeRecords
    = { { "24/01/02", "Smith J<br>Brown K", "Cell growth", "J Cell Biol 12:1-9", "2001a" },
          { "24/01/03", "Adams P", "Apoptosis", "Nature 400:10-20", "1999" },
          { "24/01/04", "Zhou L", "Mitosis", "Science 300:5-7", "2003" } };

void tst_DataModel::modelTester()
{
    DataModel model;
    // The tester watches the model's signals and structure from here to the end of the test and
    // reports a breach as a test failure. It is attached before the file is created, so the change
    // from no data to four rows is watched too.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(!createFile(model, "tester.ref", threeRecords).isEmpty());
    // Three records and the row for a new one.
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.columnCount(), 13);
    // A table has no children, so a valid parent index must give no rows.
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    writeIni("[display]\ncurrent\\idDisplay=true\ncurrent\\fields=24, 15, 3, 4, -1\n");
    // The model exists already, so it has to be told to take up the display settings just written.
    model.resetListItems();
    ItemEditor editor(2);
    model.data(model.index(3, 2), Qt::EditRole);
    editor.type(QStringLiteral("A new record"));
    model.setEachItemData(&editor, model.index(3, 2));
    // Row 3 is the new record's row, so the save gives back record number 4.
    QCOMPARE(model.saveData(), 4);
    model.invalidate();
    QCOMPARE(model.rowCount(), 5);
}

void tst_DataModel::emptyDataFile()
{
    DataModel model;
    QVERIFY(!createFile(model, "empty.ref", {}).isEmpty());
    QCOMPARE(model.rowCount(), 1);
    // The new record's row stays blank in the list although its edit role offers starting values,
    // as the next checks show.
    for (int c = 0; c < model.columnCount(); ++c)
        QVERIFY(!model.data(model.index(0, c), Qt::DisplayRole).isValid());
    QCOMPARE(model.data(model.index(0, 0), Qt::EditRole).toString(), QStringLiteral("24/05/10"));
    QCOMPARE(model.data(model.index(0, 1), Qt::EditRole).toString(), QString());
    QCOMPARE(model.data(model.index(0, 8), Qt::EditRole).toString(), QStringLiteral("EJ"));
    // An invalid index must give an invalid value and not reach for a record.
    QVERIFY(!model.data(model.index(-1, 0), Qt::DisplayRole).isValid());
    QVERIFY(!model.data(QModelIndex(), Qt::EditRole).isValid());
}

void tst_DataModel::headersAndNumbers_data()
{
    QTest::addColumn<bool>("ids");
    QTest::addColumn<QString>("header0");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("list numbers") << false << "Number" << QStringList { "1", "2", "3" };
    // Moving record 3 to the first place gives the order 3, 1, 2. List numbers ignore the move,
    // while record IDs travel with their records.
    QTest::newRow("record IDs") << true << "ID" << QStringList { "3", "1", "2" };
}

void tst_DataModel::headersAndNumbers()
{
    QFETCH(bool, ids);
    QFETCH(QString, header0);
    QFETCH(QStringList, numbers);
    // The empty text still creates the settings file, so both rows of data start from a file that
    // exists.
    writeIni(ids ? "[display]\ncurrent\\idDisplay=true\n" : "");
    DataModel model;
    createFile(model, "numbers.ref", threeRecords);
    // The order is changed in the store itself, which is why invalidate has to follow.
    QVERIFY(model.database()->moveRecord(3, 1));
    model.invalidate();
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), header0);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("First Author"));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Year"));
    QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Title"));
    // The list shows four columns by default, while the model always reports thirteen, one for
    // each item. The surplus columns must stay without header and text.
    for (int c = 4; c < 13; ++c) {
        QVERIFY(!model.headerData(c, Qt::Horizontal).isValid());
        QVERIFY(!model.data(model.index(0, c)).isValid());
    }
    QCOMPARE(model.headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), 1);
    QCOMPARE(model.headerData(0, Qt::Vertical).toInt(), 1);
    QCOMPARE(model.getColumnWidth(0), 50);
    QCOMPARE(model.getColumnWidth(1), 140);
    QCOMPARE(model.getColumnWidth(4), 0);
    QCOMPARE(model.getColumnWidth(6), 0);
    QCOMPARE(model.data(model.index(0, 0), DataModel::IdDisplayRole).toBool(), ids);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(model.data(model.index(row, 0)).toString(), numbers.at(row));
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("Zhou L"));
    // Row 1 is now the first record. Its year is stored as "2001a" and the list shows "2001".
    QCOMPARE(model.data(model.index(1, 2)).toString(), QStringLiteral("2001"));
    QCOMPARE(model.data(model.index(1, 3)).toString(), QStringLiteral("Cell growth"));
    QCOMPARE(model.itemHeaderChar(4), QLatin1Char('Y'));
    QCOMPARE(model.itemHeaderChar(27), QLatin1Char(' '));
    // The lookup by letter ignores case: 'Y' was given for item 4 and 'y' finds it.
    QCOMPARE(model.headerID(QLatin1Char('y')), 4);
    QCOMPARE(model.fieldID(QStringLiteral("Date")), 0);
    // "Number" heads a column but is not an item of the record, so it gives -1.
    QCOMPARE(model.fieldID(QStringLiteral("Number")), -1);
    QCOMPARE(model.itemWidth(29), 0);
}

void tst_DataModel::foundAndSelectedRoles()
{
    writeIni("[display]\ncurrent\\idDisplay=true\n");
    DataModel model;
    createFile(model, "roles.ref", threeRecords);
    DataBase* store = model.database();
    store->prepareFind();
    store->setvfind(0);
    // The numbers are record numbers: 2 is the record in row 1. Marking 0 does not make row 0 a
    // found row, as the checks below show.
    store->setvfind(2);
    store->setFindResult(1, QStringLiteral("W=Adams"), QStringLiteral("Adams"));
    QCOMPARE(model.data(model.index(1, 0), DataModel::FoundRole).toBool(), true);
    QCOMPARE(model.data(model.index(0, 0), DataModel::FoundRole).toBool(), false);
    // Row 3 is the new record's row, which has no record that could be found.
    QCOMPARE(model.data(model.index(3, 0), DataModel::FoundRole).toBool(), false);

    QSignalSpy selected(&model, &DataModel::recordSelected);
    // The order of the two calls matters: the selection display lists record 3 first because it
    // was selected first.
    model.select(3);
    model.select(1);
    QCOMPARE(selected.count(), 2);
    QCOMPARE(model.data(model.index(2, 0), DataModel::SelectedRole).toBool(), true);
    QCOMPARE(model.data(model.index(1, 0), DataModel::SelectedRole).toBool(), false);
    // From here the rows of SelectionOrderRole count selected records, not the rows of the list.
    // With two selected, rows 0 and 1 have values and row 2 has none.
    model.setSelectionDisplay(true);
    QCOMPARE(model.data(model.index(0, 0), DataModel::SelectionOrderRole).toString(),
        QStringLiteral("3"));
    QCOMPARE(model.data(model.index(1, 1), DataModel::SelectionOrderRole).toString(),
        QStringLiteral("Smith J"));
    QVERIFY(!model.data(model.index(2, 0), DataModel::SelectionOrderRole).isValid());
    // The link value is 1 at the first selected record and -1 at the last.
    QCOMPARE(model.data(model.index(0, 0), DataModel::SelectionLinkRole).toInt(), 1);
    QCOMPARE(model.data(model.index(1, 0), DataModel::SelectionLinkRole).toInt(), -1);
    QVERIFY(!model.data(model.index(2, 0), DataModel::SelectionLinkRole).isValid());
}

void tst_DataModel::textLengths_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("overflow");
    const QString year19 = QString(19, QLatin1Char('9'));
    QTest::newRow("year whole") << 4 << year19 << year19 << false;
    // The year holds 19 characters, so the twentieth, the 8, is dropped and reported.
    QTest::newRow("year cut") << 4 << year19 + "8" << year19 << true;
    const QString uid = QString(15, QLatin1Char('u'));
    QTest::newRow("uid cut") << 12 << uid + "vw" << uid << true;
    // A cut never leaves half of a surrogate pair.
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");
    // Lengths count UTF-16 units. The text has 14 + 2 + 1 = 17 units against a capacity of 15, and
    // a cut at 15 would split the pair, so the whole pair goes and 14 remain.
    QTest::newRow("pair kept whole") << 12 << QString(14, QLatin1Char('u')) + clef + "x"
                                     << QString(14, QLatin1Char('u')) << true;
    // The List and the remark are held to their capacities like every other item.
    const QString list = QString(199, QLatin1Char('L'));
    QTest::newRow("list whole") << 7 << list << list << false;
    // The List holds 199 characters, so the five added ones are dropped.
    QTest::newRow("list cut") << 7 << list + "MNOPQ" << list << true;
    QTest::newRow("remark whole") << 9 << "ABCDEFGHIJK"
                                  << "ABCDEFGHIJK" << false;
    // The remark holds 11 characters, so the twelfth, the L, is lost.
    QTest::newRow("remark one past") << 9 << "ABCDEFGHIJKL"
                                     << "ABCDEFGHIJK" << true;
    QTest::newRow("remark cut") << 9 << "Read-carefully!"
                                << "Read-carefu" << true;
    // Ten characters and a pair make 12 units against 11. The cut at 11 would fall inside the
    // pair, so only the ten stay.
    QTest::newRow("remark pair kept whole")
        << 9 << QString(10, QLatin1Char('r')) + clef << QString(10, QLatin1Char('r')) << true;
}

void tst_DataModel::textLengths()
{
    QFETCH(int, item);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QFETCH(bool, overflow);
    DataModel model;
    createFile(model, "lengths.ref", threeRecords);
    QSignalSpy spy(&model, &DataModel::fieldOverflow);
    // Loads the row into the edit buffer. Without this there is no record for setEachItemData to
    // change.
    model.data(model.index(0, item), Qt::EditRole);
    // The remark box's line edit carries no item number: the warning names item 9.
    ItemEditor editor(item + 100);
    QLineEdit remark;
    if (item == 9) {
        remark.setText(text);
        model.setEachItemData(&remark, model.index(0, item));
        // The box shows what is kept.
        QCOMPARE(remark.text(), stored);
    } else {
        editor.type(text);
        model.setEachItemData(&editor, model.index(0, item));
        // Taking the text over clears the mark, so the same text is not handed over a second time.
        QVERIFY(!editor.document()->isModified());
    }
    QCOMPARE(spy.count(), overflow ? 1 : 0);
    if (overflow)
        QCOMPARE(spy.first().first().toInt(), item == 9 ? 9 : item + 100);
    // Only the bit of this item is looked at, because an edit may mark others with it.
    QCOMPARE(model.itemModified() & (1 << item), 1 << item);
    QCOMPARE(model.saveData(), 1);
    QCOMPARE(model.itemModified(), 0);
    // Reading row 1 moves the buffer to another record, so the next line compares what was stored
    // and not what is left in the buffer.
    model.data(model.index(1, item), Qt::EditRole);
    QCOMPARE(model.data(model.index(0, item), Qt::EditRole).toString(), stored);
}

void tst_DataModel::dateMarksEveryItem()
{
    DataModel model;
    createFile(model, "date.ref", threeRecords);
    model.data(model.index(1, 0), Qt::EditRole);
    QTextEdit editor;
    editor.setPlainText(QStringLiteral("24/02/29"));
    // Set by hand after the text, since an unmodified document would be passed over.
    editor.document()->setModified(true);
    model.setEachItemData(&editor, model.index(1, 0));
    // Bits 0 to 12: a changed date marks all thirteen items of the record, not just item 0.
    QCOMPARE(model.itemModified(), 0x1fff);
    // An editor whose document is unchanged hands nothing over.
    QTextEdit untouched;
    untouched.setPlainText(QStringLiteral("ignored"));
    untouched.document()->setModified(false);
    model.setEachItemData(&untouched, model.index(1, 2));
    QCOMPARE(model.saveData(), 2);
    model.data(model.index(0, 0), Qt::EditRole);
    QCOMPARE(model.data(model.index(1, 0), Qt::EditRole).toString(), QStringLiteral("24/02/29"));
    QCOMPARE(model.data(model.index(1, 2), Qt::EditRole).toString(), QStringLiteral("Apoptosis"));
}

void tst_DataModel::authorsSetList_data()
{
    QTest::addColumn<QString>("authors");
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("listCut");
    QTest::newRow("two lines") << "Smith J<br>Brown K"
                               << "Smith J" << false;
    // Empty lines at the front are skipped, so the List gets the first line that has text, not an
    // empty one.
    QTest::newRow("leading break") << "<br><br>Brown K<br>Smith J"
                                   << "Brown K" << false;
    QTest::newRow("empty") << ""
                           << "" << false;
    // A first line the List cannot hold is cut with the List's warning.
    const QString line = QString(199, QLatin1Char('a'));
    QTest::newRow("first line at the List's capacity") << line + "<br>Brown K" << line << false;
    // 199 + 3 characters are cut back to 199.
    QTest::newRow("first line past the List's capacity") << line + "bcd<br>Brown K" << line << true;
}

void tst_DataModel::authorsSetList()
{
    QFETCH(QString, authors);
    QFETCH(QString, list);
    QFETCH(bool, listCut);
    DataModel model;
    createFile(model, "authors.ref", threeRecords);
    QSignalSpy renew(&model, &DataModel::renewList);
    QSignalSpy overflow(&model, &DataModel::fieldOverflow);
    model.data(model.index(1, 1), Qt::EditRole);
    ItemEditor editor(1);
    editor.type(authors);
    model.setEachItemData(&editor, model.index(1, 1));
    // The model fills in the List itself here, so it does not ask for it with renewList.
    QCOMPARE(renew.count(), 0);
    QCOMPARE(overflow.count(), listCut ? 1 : 0);
    // The warning names item 7, the List that was cut, and not editor 1 in which the text was
    // typed.
    if (listCut)
        QCOMPARE(overflow.first().first().toInt(), 7);
    // One edit of the authors marks two items: 2 + 128 = 130.
    QCOMPARE(model.itemModified(), (1 << 1) | (1 << 7));
    QCOMPARE(model.saveData(), 2);
    model.data(model.index(0, 1), Qt::EditRole);
    QCOMPARE(model.data(model.index(1, 7), Qt::EditRole).toString(), list);
    QCOMPARE(model.data(model.index(1, 8), Qt::EditRole).toString(), QStringLiteral("EJ"));
}

void tst_DataModel::localLanguageAuthors()
{
    DataModel model;
    // The eighth text fills item 7, so the record has a List that the edit could wrongly replace.
    createFile(
        model, "local.ref", { { "24/01/02", "Smith J", "Title", "", "2001", "", "", "Smith J" } });
    QSignalSpy renew(&model, &DataModel::renewList);
    model.data(model.index(0, 1), Qt::EditRole);
    ItemEditor editor(1);
    editor.type(QString::fromUtf8("山田太郎<br>Smith J"));
    model.setEachItemData(&editor, model.index(0, 1));
    // With a first line in Japanese the model does not derive the List from it. It emits renewList
    // and leaves item 7 unmarked.
    QCOMPARE(renew.count(), 1);
    QCOMPARE(model.itemModified(), 1 << 1);
    QCOMPARE(model.saveData(), 1);
    model.data(model.index(1, 1), Qt::EditRole);
    QCOMPARE(model.data(model.index(0, 7), Qt::EditRole).toString(), QStringLiteral("Smith J"));
    // The group went from EJ to KJ with the authors and was stored, although only bit 1 was set
    // before the save.
    QCOMPARE(model.data(model.index(0, 8), Qt::EditRole).toString(), QStringLiteral("KJ"));
}

void tst_DataModel::groupAndRemark()
{
    DataModel model;
    createFile(model, "group.ref", threeRecords);
    model.data(model.index(0, 8), Qt::EditRole);
    QComboBox box;
    // The entries are in the order of the store's groups, because the model goes by the position
    // in the box. Position 0 is the EJ the record already has.
    for (int t = 0; t < 10; ++t)
        box.addItem(model.database()->getGroup(t));
    box.setCurrentIndex(0);
    model.setEachItemData(&box, model.index(0, 8));
    // Choosing the group the record already has is not a change.
    QCOMPARE(model.itemModified(), 0);
    box.setCurrentIndex(3);
    model.setEachItemData(&box, model.index(0, 8));
    QCOMPARE(model.itemModified(), 1 << 8);
    QLineEdit remark;
    model.setEachItemData(&remark, model.index(0, 9));
    // An empty remark equals the stored empty one, so bit 9 stays clear and only the group is
    // marked.
    QCOMPARE(model.itemModified(), 1 << 8);
    remark.setText(QStringLiteral("read"));
    model.setEachItemData(&remark, model.index(0, 9));
    QCOMPARE(model.itemModified(), (1 << 8) | (1 << 9));
    QCOMPARE(model.saveData(), 1);
    model.data(model.index(1, 8), Qt::EditRole);
    QCOMPARE(model.data(model.index(0, 8), Qt::EditRole).toString(), QStringLiteral("EB"));
    QCOMPARE(model.data(model.index(0, 9), Qt::EditRole).toString(), QStringLiteral("read"));
}

void tst_DataModel::saveQuestion_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("answerButton");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QString>("stored");
    // The columns are whether saving asks, the button pressed, the number of questions expected
    // and the title then found in the file.
    QTest::newRow("asked, saved") << true << int(QMessageBox::Ok) << 1 << "Changed";
    QTest::newRow("asked, dropped") << true << int(QMessageBox::No) << 1 << "Cell growth";
    // The No is there on purpose: were the question asked after all, the change would be dropped
    // and the row would fail.
    QTest::newRow("saved without asking") << false << int(QMessageBox::No) << 0 << "Changed";
}

// Reading another row through the edit role saves or drops the changes first.
void tst_DataModel::saveQuestion()
{
    QFETCH(bool, confirm);
    QFETCH(int, answerButton);
    QFETCH(int, questions);
    QFETCH(QString, stored);
    DataModel model;
    const QString path = createFile(model, "question.ref", threeRecords);
    DataModel::setConfirmationNeeded(confirm);
    answer = QMessageBox::StandardButton(answerButton);
    QCOMPARE(model.data(model.index(0, 2), Qt::EditRole).toString(), QStringLiteral("Cell growth"));
    ItemEditor editor(2);
    editor.type(QStringLiteral("Changed"));
    model.setEachItemData(&editor, model.index(0, 2));
    // Asking for row 2 while row 0 has changes settles them first, then loads row 2.
    QCOMPARE(model.data(model.index(2, 2), Qt::EditRole).toString(), QStringLiteral("Mitosis"));
    QCOMPARE(asked.size(), questions);
    if (questions) {
        QCOMPARE(asked.first().title, QStringLiteral("Vorn data file"));
        QCOMPARE(asked.first().text, QStringLiteral("Save the current data?"));
        // No is the default button, so confirming without choosing drops the changes.
        QCOMPARE(asked.first().defaultButton, QMessageBox::No);
    }
    // The buffer is left without changes in both cases, whether they were stored or dropped.
    QCOMPARE(model.itemModified(), 0);
    QCOMPARE(readItem(path, 1, 2), stored);
}

void tst_DataModel::newRecordRow()
{
    DataModel model;
    createFile(model, "new.ref", threeRecords);
    QSignalSpy rows(&model, &DataModel::rowCountChanged);
    QSignalSpy registered(&model, &DataModel::recordRegistered);
    model.data(model.index(3, 1), Qt::EditRole);
    ItemEditor editor(1);
    editor.type(QStringLiteral("Young M"));
    model.setEachItemData(&editor, model.index(3, 1));
    // No saveData call here: reading row 0 is what stores the new record.
    QCOMPARE(model.data(model.index(0, 1), Qt::EditRole).toString(),
        QStringLiteral("Smith J<br>Brown K"));
    QCOMPARE(rows.count(), 1);
    // The signal carries the number of rows added, not the new total.
    QCOMPARE(rows.first().first().toInt(), 1);
    QVERIFY(registered.count() >= 1);
    // The stored record takes row 3 and a fresh row for the next one appears after it.
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(model.data(model.index(3, 1)).toString(), QStringLiteral("Young M"));
}

void tst_DataModel::nothingToSave()
{
    DataModel model;
    const QString path = createFile(model, "nothing.ref", threeRecords);
    // No row has been loaded yet. The second call below has a row loaded but no change in it. Both
    // give -1 without a message.
    QCOMPARE(model.saveData(), -1);
    model.data(model.index(0, 2), Qt::EditRole);
    QCOMPARE(model.saveData(), -1);
    QCOMPARE(model.itemModified(), 0);
    QVERIFY(asked.isEmpty());
}

void tst_DataModel::readOnlySaveKeepsEdits()
{
    QString path;
    {
        // The inner block closes this model's files before the second model opens them read only.
        DataModel model;
        path = createFile(model, "readonly.ref", threeRecords);
    }
    DataModel model;
    model.setDatabaseFileNames(path);
    QCOMPARE(model.openDatabase(QIODevice::ReadOnly), 0);
    model.initializeDatabase();
    model.invalidate();
    model.data(model.index(0, 2), Qt::EditRole);
    ItemEditor editor(2);
    editor.type(QStringLiteral("Changed"));
    model.setEachItemData(&editor, model.index(0, 2));
    // The value is the same -1 as for nothing to save. The message and the kept marks tell the two
    // apart.
    QCOMPARE(model.saveData(), -1);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().title, QStringLiteral("Data file is read only"));
    // The refusal says why: the data file was opened read only.
    QCOMPARE(asked.first().text,
        QStringLiteral("Updating data failed (file writing is prohibited).\n\n"
                       "readonly.ref was opened read only."));
    QCOMPARE(model.itemModified(), 1 << 2);
    QCOMPARE(readItem(path, 1, 2), QStringLiteral("Cell growth"));
    // Moving on asks before the kept changes go.
    asked.clear();
    answer = QMessageBox::No;
    // With No the model stays on row 0, so the read of row 1 gives an invalid value and the
    // changes survive.
    QVERIFY(!model.data(model.index(1, 2), Qt::EditRole).isValid());
    // Testing the mark after the refused move shows that the buffer was not replaced by record 2.
    QCOMPARE(model.itemModified(), 1 << 2);
    QCOMPARE(asked.last().kind, Messages::Question);
    // Here Ok means giving up the changes, as they cannot be stored in a read-only file. The move
    // to row 1 then goes through.
    answer = QMessageBox::Ok;
    QCOMPARE(model.data(model.index(1, 2), Qt::EditRole).toString(), QStringLiteral("Apoptosis"));
    QCOMPARE(model.itemModified(), 0);
}

// A buffer that no longer holds the record at its place is refused by the store; the
// user learns why and the changes stay.
void tst_DataModel::refusedSaveKeepsEdits()
{
    DataModel model;
    const QString path = createFile(model, "refused.ref", threeRecords);
    model.data(model.index(0, 2), Qt::EditRole);
    ItemEditor editor(2);
    editor.type(QStringLiteral("Changed"));
    model.setEachItemData(&editor, model.index(0, 2));
    // Moves the record in the store while the model still holds it as record 1, so the buffer and
    // its place no longer agree.
    QVERIFY(model.database()->moveRecord(1, 3));
    QCOMPARE(model.saveData(), -1);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().kind, Messages::Warning);
    QVERIFY(asked.first().text.contains(QStringLiteral("not been saved")));
    QCOMPARE(model.itemModified(), 1 << 2);
    // Physical number 1 still names the moved record, so this shows that its title was not
    // overwritten.
    QCOMPARE(readItem(path, 1, 2), QStringLiteral("Cell growth"));
}

// A record stored although its index entries failed counts as stored; the user is told
// to rebuild the index.
void tst_DataModel::indexFailureStillSaves()
{
    QString path;
    {
        DataModel model;
        path = model.setDatabaseFileNames(folder->filePath(QStringLiteral("index.ref")));
        // The first three flags on give this data file an index, index.idx, which is damaged
        // below.
        QCOMPARE(model.createDatabase({ true, true, true, false, false, false }, QString()), 0);
        model.initializeDatabase();
        addRecord(model, threeRecords.at(0));
    }
    // The root page of the index turns to garbage.
    QFile index(folder->filePath(QStringLiteral("index.idx")));
    QVERIFY(index.open(QIODevice::ReadWrite));
    // Makes sure that a second block of 902 bytes exists, so that the write below replaces a page
    // instead of extending the file.
    QVERIFY(index.size() >= 2 * 902);
    // The first 902 bytes are left as they are, so the index can still be opened and fails only
    // when keys are entered.
    index.seek(902);
    index.write(QByteArray(902, char(0xff)));
    // Closing writes the bytes out before the model opens the same file.
    index.close();

    DataModel model;
    model.setDatabaseFileNames(path);
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    model.invalidate();
    QSignalSpy rows(&model, &DataModel::rowCountChanged);
    model.data(model.index(1, 1), Qt::EditRole);
    ItemEditor editor(1);
    editor.type(QStringLiteral("Young M"));
    model.setEachItemData(&editor, model.index(1, 1));
    // The save gives the record's number as for any stored record, since only the index part
    // failed.
    QCOMPARE(model.saveData(), 2);
    QCOMPARE(model.itemModified(), 0);
    QCOMPARE(rows.count(), 1);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().kind, Messages::Warning);
    QVERIFY(asked.first().text.contains(QStringLiteral("rebuild the index")));
    // The two index troubles have different remedies, so the message for a damaged index must not
    // speak of a full one.
    QVERIFY(!asked.first().text.contains(QStringLiteral("index is full")));
    QCOMPARE(readItem(path, 2, 1), QStringLiteral("Young M"));
}

// A save whose keys do not fit in a full index is stored and says that the index is full,
// not that it needs a rebuild.
void tst_DataModel::fullIndexSaveSaysSo()
{
    DataModel model;
    const QString path = model.setDatabaseFileNames(folder->filePath(QStringLiteral("full.ref")));
    QCOMPARE(model.createDatabase({ true, true, true, false, false, false }, QString()), 0);
    model.initializeDatabase();
    // Three pages fill up within thirty small records, which saves building a huge file. The limit
    // is in force before the first key goes in.
    IndexFile::setPageLimitForTest(3);
    for (int i = 1; i <= 30; ++i) {
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        QCOMPARE(model.getRecord(i, &record), 0);
        // The running number makes the keys of each record different, so the index keeps growing.
        record.item[1] = QStringLiteral("Author%1 A, Other%1 B").arg(i);
        record.item[2] = QStringLiteral("Title %1").arg(i);
        record.item[5] = QStringLiteral("kw%1a, kw%1b, kw%1c").arg(i);
        record.modifiedItems = StoredItemMask;
        // Once the index is full the result is no longer the plain 1, so the test asks isStored,
        // which also accepts a record stored without all its keys.
        QVERIFY(DataBase::isStored(model.putRecord(i, &record)));
    }
    QVERIFY(model.database()->indexFull());
    model.invalidate();
    // Any column loads the whole record. Reading item 1 is enough to edit item 5 of row 29.
    model.data(model.index(29, 1), Qt::EditRole);
    ItemEditor editor(5);
    editor.type(QStringLiteral("kw30a, kw30b, kw30c, another keyword"));
    model.setEachItemData(&editor, model.index(29, 5));
    // Drops what came up while the file was filled, so that the count below is of this save alone.
    asked.clear();
    QCOMPARE(model.saveData(), 30);
    QCOMPARE(model.itemModified(), 0);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().kind, Messages::Warning);
    const QString text = asked.first().text;
    QVERIFY(text.startsWith(QStringLiteral("The record has been saved, but the index is full")));
    QVERIFY(text.contains(QStringLiteral("Check duplication")));
    QVERIFY(!text.contains(QStringLiteral("Please rebuild the index")));
    QCOMPARE(readItem(path, 30, 5), QStringLiteral("kw30a, kw30b, kw30c, another keyword"));
}

// A save that needs overflow records a full overflow file cannot give: the record is not
// saved, and the message says the overflow file is full, names the record and what helps.
void tst_DataModel::fullOverflowSaveSaysSo()
{
    DataModel model;
    const QString path = model.setDatabaseFileNames(folder->filePath(QStringLiteral("long.ref")));
    QCOMPARE(model.createDatabase({ true, true, true, false, false, false }, QString()), 0);
    model.initializeDatabase();
    for (int i = 1; i <= 2; ++i) {
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        QCOMPARE(model.getRecord(i, &record), 0);
        record.item[1] = QStringLiteral("Author%1 A").arg(i);
        record.item[2] = QStringLiteral("Title %1").arg(i);
        // Only the first record gets a text long enough to need the overflow file. That gives the
        // file some records, so the limit set below is above zero.
        if (i == 1)
            record.item[11] = QString(3000, QLatin1Char('n'));
        record.modifiedItems = StoredItemMask;
        QCOMPARE(model.putRecord(i, &record), 1);
    }
    // The files are closed before the overflow file's header is changed from outside, so that the
    // model reads the new header when it opens them again.
    model.closeDatabase();
    {
        DataFile ovf(OvfRecordLength);
        ovf.setFileName(folder->filePath(QStringLiteral("long.ovf")));
        QVERIFY(ovf.openFile(QIODevice::ReadWrite) >= 0);
        RefHeader h = ovf.header();
        QVERIFY(h.recordCount > 0);
        // Setting the limit to the present count makes the file full without filling it.
        h.maxRecords = h.recordCount;
        QVERIFY(ovf.writeHeader(h) >= 0);
        QVERIFY(ovf.isFull());
    }
    model.setDatabaseFileNames(path);
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    // Row 1 is record 2, which has used no overflow records so far and needs new ones for 3000
    // characters.
    model.data(model.index(1, 1), Qt::EditRole);
    ItemEditor editor(11);
    editor.type(QString(3000, QLatin1Char('m')));
    model.setEachItemData(&editor, model.index(1, 11));
    asked.clear();
    QCOMPARE(model.saveData(), int(DataModel::NotSaved));
    // The marks stay, so the long text can be shortened and saved again.
    QVERIFY(model.itemModified() != 0);
    QCOMPARE(asked.size(), 1);
    const QString text = asked.first().text;
    QVERIFY2(text.startsWith(QStringLiteral("The record has not been saved.\nThe data file is "
                                            "full: its overflow file has no place left for the "
                                            "long items of record 2 (Author2 A, \"Title 2\")")),
        qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("or a new data file")));
    QVERIFY(text.endsWith(QStringLiteral("The changes are kept in the editor.")));
    // The item is still empty in the file: no part of the refused text was written.
    QCOMPARE(readItem(path, 2, 11), QString());
}

void tst_DataModel::dataModifiedAndReset()
{
    DataModel model;
    const QString path = createFile(model, "pasted.ref", threeRecords);
    model.data(model.index(1, 0), Qt::EditRole);
    tagDataItems pasted;
    pasted.item[2] = QStringLiteral("Pasted title");
    pasted.item[3] = QStringLiteral("Not taken");
    // Only bit 2 is set, so dataModified takes the title and leaves out the text put in item 3.
    pasted.modifiedItems = 1 << 2;
    QCOMPARE(model.dataModified(&pasted), 1 << 2);
    QCOMPARE(model.itemModified(), 1 << 2);
    // Clearing the marks also gives up the pasted title, as the next read of the same row shows.
    QCOMPARE(model.resetItemModified(), 0);
    QCOMPARE(model.itemModified(), 0);
    QCOMPARE(model.data(model.index(1, 2), Qt::EditRole).toString(), QStringLiteral("Apoptosis"));
    QCOMPARE(model.dataModified(&pasted), 1 << 2);
    // Empties the buffer together with its changes, so there is nothing left to save.
    model.clearBuffer();
    QCOMPARE(model.saveData(), -1);
    QCOMPARE(readItem(path, 2, 2), QStringLiteral("Apoptosis"));
}

void tst_DataModel::restoreDatabaseRelaysSignals()
{
    DataModel model;
    const QString path = createFile(model, "restore.ref", threeRecords);
    model.data(model.index(0, 2), Qt::EditRole);
    ItemEditor editor(2);
    editor.type(QStringLiteral("Unsaved"));
    model.setEachItemData(&editor, model.index(0, 2));
    // Closes the data file without saving. The edit is dropped with no question asked, and only
    // the new record's row remains.
    model.restoreDatabase();
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.itemModified(), 0);
    model.setDatabaseFileNames(path);
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    // The spies are set between opening and initializing, because initializeDatabase is what
    // raises recordRegistered.
    QSignalSpy registered(&model, &DataModel::recordRegistered);
    QSignalSpy selected(&model, &DataModel::recordSelected);
    QSignalSpy found(&model, &DataModel::findTurnChanged);
    model.initializeDatabase();
    QVERIFY(registered.count() >= 1);
    model.select(1);
    QCOMPARE(selected.count(), 1);
    // Called on the store, not on the model: the signal must still reach the model's listeners
    // after the data file was closed and another opened.
    model.database()->clearFind();
    QCOMPARE(found.count(), 1);
    QCOMPARE(model.data(model.index(2, 2), Qt::EditRole).toString(), QStringLiteral("Mitosis"));
    QCOMPARE(readItem(path, 1, 2), QStringLiteral("Cell growth"));
}

void tst_DataModel::resizeSectionStoresWidth()
{
    DataModel model;
    // The arguments are those of QHeaderView::sectionResized: column, old width, new width.
    model.resizeSection(2, 56, 90);
    QCOMPARE(model.getColumnWidth(2), 90);
    model.resizeSection(0, 50, 80);
    QCOMPARE(model.getColumnWidth(0), 80);
    int items[5];
    int widths[5];
    // The result is still 50, so the new width of column 0 is held by the model and not stored
    // with the list settings.
    QCOMPARE(ListSettingDialog::getDisplaySettings(items, widths, false), 50);
    // The array starts at column 1, so the 90 given to column 2 stands in second place.
    QCOMPARE(QVector<int>(widths, widths + 5), (QVector<int> { 140, 90, 490, 0, 0 }));
}

// Another program's user widened a column. Widths this program's header sets itself (a set
// opened, the last column stretched) give way to it and are told to nobody; a width this
// program's user drags is the user's change, kept and told.
void tst_DataModel::headerWidthsSetByProgramAreQuiet()
{
    QList<Settings::SaveNote> notes;
    // The handler writes to a local list, so it must not outlive this function.
    Settings::setSaveNoteHandler([&](const Settings::SaveNote& note) {
        if (note.kind == Settings::SaveNote::Overlaid)
            notes << note;
    });
    // Declared after the list, so it runs before the list is destroyed, and it also runs when a
    // check fails and returns early.
    const auto restore = qScopeGuard([] { Settings::setSaveNoteHandler(nullptr); });
    const QStringList read { "140", "90", "490", "0", "0" };
    Settings().write("display/current", "width", read);
    DataModel model;
    QTableView view;
    view.setModel(&model);
    model.watchHeader(view.horizontalHeader());
    // A press is a press only: no sorting by a click here.
    view.horizontalHeader()->setSectionsClickable(false);
    // Attaching the view and watching the header may resize sections, but the stored widths must
    // come through unchanged.
    QCOMPARE(Settings().read("display/current", "width", QStringList()).toStringList(), read);
    const QString path = Settings::programFilePath();
    QByteArray bytes = TestSupport::readAll(path);
    // Without this check a missing 490 would make the replacement do nothing, and the test would
    // then compare against the wrong text.
    QVERIFY(bytes.contains("490"));
    bytes.replace("490", "252");
    // Writes the file directly, past Settings, as another program would. The added line break
    // makes the size differ, since 252 is as long as 490.
    QVERIFY(TestSupport::writeAll(path, bytes + "\n"));
    const QStringList theirs { "140", "90", "252", "0", "0" };

    // No mouse button is down, so this counts as a width set by the program. Column 3 is the third
    // stored value, and it must stay at 252 instead of becoming 360.
    view.horizontalHeader()->resizeSection(3, 360);
    QCOMPARE(Settings().read("display/current", "width", QStringList()).toStringList(), theirs);
    QVERIFY(notes.isEmpty());

    QWidget* viewport = view.horizontalHeader()->viewport();
    // The button is held during the resize, which is how the model tells a user's drag from a
    // width the program sets.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(2, 2));
    view.horizontalHeader()->resizeSection(2, 120);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(2, 2));
    const QStringList stored
        = Settings().read("display/current", "width", QStringList()).toStringList();
    // Column 2 is the second stored value, since column 0 is not in the list.
    QCOMPARE(stored.value(1), QStringLiteral("120"));
    // Laid on what this program read last (its own quiet save gave way): no one else changed
    // it since, so nobody is told.
    QVERIFY(notes.isEmpty());
}

void tst_DataModel::sortByColumn()
{
    DataModel model;
    createFile(model, "sort.ref", threeRecords);
    // By first author, ascending: Adams is physical record 2, Smith 1 and Zhou 3, so 2 comes first
    // and 3 last.
    QVERIFY(model.startSort(1, false));
    QCOMPARE(model.physicalNumber(1), 2);
    QCOMPARE(model.physicalNumber(3), 3);
    // By year, descending: 2003, 2001a, 1999 gives the physical order 3, 1, 2.
    QVERIFY(model.startSort(2, true));
    QCOMPARE(model.physicalNumber(1), 3);
    // The inverse lookup: physical record 3 now stands at place 1.
    QCOMPARE(model.logicalNumber(3), 1);
    // Column 0 holds the number and column 7 shows no field, so there is nothing to sort by and
    // the call reports false.
    QVERIFY(!model.startSort(0, false));
    QVERIFY(!model.startSort(7, false));
}

// The classes with Q_OBJECT are defined in this .cpp file, so the moc output has to be included
// after them. Without it their meta-object code would be missing at link time.
VORN_TEST_MAIN(tst_DataModel)
#include "tst_datamodel.moc"
