/*
 * Pins the text in which records go to the clipboard or into a drag, and the reading of it. A
 * first line gives the record count, the current record, the base name and the record numbers; 13
 * lines of items and an empty line follow for each record. DataModel::sendRecord writes this for
 * the selected records and ListView::dragText for the current one, while TransferText::read takes
 * it apart. init makes a new folder for every test and data row, so the same file name can be used
 * again.
 */
#include "database.h"
#include "datamodel.h"
#include "listsettingdialog.h"
#include "listview.h"
#include "modelfixture.h"
#include "setjournal.h"
#include "settings.h"
#include "today.h"
#include "transfertext.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport.h"

// The transfer text: the clipboard and drag writers byte for byte, the reader, and the
// escapes that let backslashes, line breaks and blanks in names travel unchanged.
class tst_TransferText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void writeItem_data();
    void writeItem();
    void itemRoundTrip_data();
    void itemRoundTrip();
    void sendSelectedRecords();
    void sendNothingSelected();
    void sendRefusedWhileChangePending();
    void readBackEqualRecords();
    void baseNameWithBlanks_data();
    void baseNameWithBlanks();
    void baseNameLineBreaks();
    void badInput_data();
    void badInput();
    void dragTextOfCurrentRecord();

private:
    QString createFile(DataModel& model, const QString& name, int count);
    QTemporaryDir* folder = nullptr;
};

void tst_TransferText::initTestCase()
{
    ModelFixture::setUpProgram();
}

void tst_TransferText::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    QVERIFY(ModelFixture::useSettingsIn(*folder));
}

void tst_TransferText::cleanup()
{
    // The models of a test are locals and are gone by now, before the folder is removed with their
    // files.
    delete folder;
    folder = nullptr;
}

// Records 1 to count: "Author k", "Title k", and in record 2 the awkward items.
QString tst_TransferText::createFile(DataModel& model, const QString& name, int count)
{
    // The function fills record k. The year is padded to two digits after 20: record 7 gets 2007
    // and record 12 gets 2012.
    return ModelFixture::createFile(model, folder->filePath(name), QVector<bool>(6, false), count,
        [](int k, tagDataItems& record) {
            record.item[1] = QStringLiteral("Author %1").arg(k);
            record.item[2] = QStringLiteral("Title %1").arg(k);
            record.item[4] = QStringLiteral("20%1").arg(k, 2, 10, QLatin1Char('0'));
            // A path whose backslashes stand before n and t like escapes, a line break tag, and an
            // empty item.
            if (k == 2) {
                record.item[2] = QStringLiteral("C:\\new\\table");
                record.item[6] = QStringLiteral("first<br>second");
                record.item[9] = QString();
            }
        });
}

// CR, LF and CR LF each become one line break tag, so CR CR LF gives two. A backslash is doubled
// where n, t or another backslash follows, since the reader would take that pair for an escape;
// elsewhere it stays single.
void tst_TransferText::writeItem_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << "Cell growth"
                           << "Cell growth";
    QTest::newRow("CR LF") << "a\r\nb"
                           << "a<br>b";
    QTest::newRow("lone LF") << "\n"
                             << "<br>";
    QTest::newRow("lone CR") << "a\rb"
                             << "a<br>b";
    QTest::newRow("CR CR LF") << "a\r\r\nb"
                              << "a<br><br>b";
    // An empty item is written as one blank, because an empty line marks the end of a record.
    QTest::newRow("empty") << ""
                           << " ";
    QTest::newRow("tab kept") << "a\tb"
                              << "a\tb";
    QTest::newRow("backslash n") << "C:\\new"
                                 << "C:\\\\new";
    QTest::newRow("backslash t") << "\\tau"
                                 << "\\\\tau";
    QTest::newRow("other backslash") << "a\\b"
                                     << "a\\b";
    // The first backslash has another after it and is doubled, the second has an s after it and is
    // not, which makes three.
    QTest::newRow("two backslashes") << "\\\\server"
                                     << "\\\\\\server";
    QTest::newRow("trailing backslash") << "end\\"
                                        << "end\\";
}

void tst_TransferText::writeItem()
{
    QFETCH(QString, item);
    QFETCH(QString, written);
    QCOMPARE(TransferText::writeItem(item), written);
}

// These items hold line break tags but no raw line breaks, since a raw break comes back as a tag
// and not as it was.
void tst_TransferText::itemRoundTrip_data()
{
    QTest::addColumn<QString>("item");
    QTest::newRow("typed backslash n") << "\\n";
    QTest::newRow("path") << "C:\\new\\table\\";
    // Both backslashes are doubled, the second because of the n, and the reader turns the four
    // back into two.
    QTest::newRow("doubled before n") << "\\\\n";
    QTest::newRow("tex") << "$\\alpha\\beta\\newline$";
    QTest::newRow("line break tag") << "a<br>b";
    QTest::newRow("tab") << "a\tb";
    QTest::newRow("empty") << "";
    QTest::newRow("kana") << QString::fromUtf8("\xe3\x81\x82\\n");
}

void tst_TransferText::itemRoundTrip()
{
    QFETCH(QString, item);
    QCOMPARE(TransferText::readItem(TransferText::writeItem(item)), item);
}

void tst_TransferText::sendSelectedRecords()
{
    DataModel model;
    QVERIFY(!createFile(model, "refs.ref", 9).isEmpty());
    // Selected out of order on purpose: numbers and records must follow the order of selection, 7
    // 2 9, not that of the file.
    for (int row : { 7, 2, 9 })
        model.select(row);
    // A known text, so that the comparison cannot succeed on something left in the clipboard
    // before.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QString baseName = QStringLiteral("refs");
    // The 4 goes into the first line as the current record; it need not be among those selected.
    QVERIFY(model.sendRecord(baseName, 4));

    auto block = [](int k) {
        QString text
            = QStringLiteral("24/05/10\nAuthor %1\nTitle %1\n \n20%2\n \n \n \nEJ\n \n \n \n \n\n")
                  .arg(k)
                  .arg(k, 2, 10, QLatin1Char('0'));
        return text;
    };
    QString expected = QStringLiteral("TransferFile 3 4 refs 7 2 9\n") + block(7);
    // Record 2 is spelled out, because its title has both backslashes doubled and its seventh item
    // keeps the line break tag.
    expected
        += QStringLiteral("24/05/10\nAuthor 2\nC:\\\\new\\\\table\n \n2002\n \nfirst<br>second\n"
                          " \nEJ\n \n \n \n \n\n");
    expected += block(9);
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    QVERIFY(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("\n\n")));
}

void tst_TransferText::sendNothingSelected()
{
    DataModel model;
    QVERIFY(!createFile(model, "refs.ref", 3).isEmpty());
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    QString baseName = QStringLiteral("refs");
    QVERIFY(!model.sendRecord(baseName, 1));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
}

// A window that only reads the set sends no record while another window's change of it is
// under way (or cut off and not put back): a record it touches may read as part old, part
// new. The clipboard stays as it was.
void tst_TransferText::sendRefusedWhileChangePending()
{
    QString path;
    {
        // The inner block ends this model before the writer opens the same set.
        DataModel model;
        path = createFile(model, "refs.ref", 3);
        QVERIFY(!path.isEmpty());
    }
    DataBase writer;
    writer.setDatabaseFileNames(path);
    QCOMPARE(writer.openDatabase(QIODevice::ReadWrite), 0);
    QVERIFY(writer.databaseWritable());
    // The writer is a bare DataBase without a model, so these steps are made one by one before the
    // change begins.
    writer.adjustRecordNumber(writer.expandVectors(0));
    writer.initializeloc();
    writer.setxloc();
    // The change stays under way from here to endChange, and the journal of the set is pending in
    // between, as checked below.
    writer.beginChange();
    tagDataItems record;
    writer.clearItems(&record, PlainAccess);
    QCOMPARE(writer.getData(2, &record), 0);
    record.item[6] = QString(3000, QLatin1Char('n'));
    record.modifiedItems = StoredItemMask;
    QCOMPARE(writer.putData(2, &record), int(DataBase::PutExisting));
    QVERIFY(SetJournal::pending(SetJournal::journalPaths(path)));

    DataModel reader;
    reader.setDatabaseFileNames(path);
    // Opening succeeds although the writer has the set; the reader merely cannot write, which is
    // the case this test needs.
    QCOMPARE(reader.openDatabase(QIODevice::ReadWrite), 0);
    reader.initializeDatabase();
    QVERIFY(!reader.databaseWritable());
    for (int row : { 1, 2, 3 })
        reader.select(row);
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    QString baseName = QStringLiteral("refs");
    QVERIFY(!reader.pendingChangeRefusal().isEmpty());
    QVERIFY(reader.pendingChangeRefusal().contains(QStringLiteral("refs.ref")));
    QVERIFY(!reader.sendRecord(baseName, 1));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    // Nor is one dragged out.
    ListView view;
    view.setModel(&reader);
    view.setCurrentIndex(reader.index(1, 1));
    QVERIFY(view.dragText().isEmpty());

    // Once the change has ended, the records go.
    QCOMPARE(writer.endChange(), 0);
    // The same reader, selection and view work again without being reopened.
    QVERIFY(reader.pendingChangeRefusal().isEmpty());
    QVERIFY(reader.sendRecord(baseName, 1));
    QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("TransferFile")));
    QVERIFY(view.dragText().startsWith(QStringLiteral("TransferFile")));
}

void tst_TransferText::readBackEqualRecords()
{
    DataModel model;
    QVERIFY(!createFile(model, "refs.ref", 4).isEmpty());
    model.select(4);
    model.select(2);
    QString baseName = QStringLiteral("refs");
    QVERIFY(model.sendRecord(baseName, 1));

    TransferHeader header;
    QList<tagDataItems> records;
    QCOMPARE(TransferText::read(QGuiApplication::clipboard()->text(), &header, &records),
        int(TransferText::ReadOk));
    QCOMPARE(header.current, 1);
    QCOMPARE(header.baseName, QStringLiteral("refs"));
    QCOMPARE(header.records, QVector<int>({ 4, 2 }));
    QCOMPARE(records.size(), 2);
    for (int r = 0; r < 2; ++r) {
        tagDataItems stored;
        model.clearItems(&stored, PlainAccess);
        QCOMPARE(model.getRawRecord(header.records.at(r), &stored), 0);
        // The blocks hold no record numbers, so read has to take them from the first line, matched
        // by position.
        QCOMPARE(records.at(r).physicalNumber, header.records.at(r));
        for (int i = 0; i < StoredItemCount; ++i)
            QCOMPARE(records.at(r).item[i], stored.item[i]);
    }
    // Record 2 was selected second, hence index 1. Its title is back to single backslashes.
    QCOMPARE(records.at(1).item[2], QStringLiteral("C:\\new\\table"));
}

// A base name may hold blanks and even numbers, because the count tells how many numbers at the
// end of the line are records. With a count of 2, refs 12 34 7 2 gives the name refs 12 34 and the
// records 7 and 2.
void tst_TransferText::baseNameWithBlanks_data()
{
    QTest::addColumn<QString>("baseName");
    QTest::newRow("plain") << "refs";
    QTest::newRow("one blank") << "my refs";
    QTest::newRow("blanks around") << " two  blanks ";
    QTest::newRow("digits") << "refs 12 34";
    QTest::newRow("empty") << "";
}

void tst_TransferText::baseNameWithBlanks()
{
    QFETCH(QString, baseName);
    const QString line = TransferText::firstLine(5, baseName, { 7, 2 });
    QCOMPARE(line, QStringLiteral("TransferFile 2 5 ") + baseName + QStringLiteral(" 7 2\n"));
    TransferHeader header;
    // firstLine ends in a line break, and the line is handed to readFirstLine without it.
    QCOMPARE(TransferText::readFirstLine(line.chopped(1), &header), int(TransferText::ReadOk));
    QCOMPARE(header.baseName, baseName);
    QCOMPARE(header.current, 5);
    QCOMPARE(header.records, QVector<int>({ 7, 2 }));
}

void tst_TransferText::baseNameLineBreaks()
{
    // A line break in a file name would end the first line early.
    QCOMPARE(TransferText::firstLine(1, QStringLiteral("a\nb\rc"), { 1 }),
        QStringLiteral("TransferFile 1 1 a b c 1\n"));
}

void tst_TransferText::badInput_data()
{
    // Thirteen lines, a to m, make one record; a data row adds the empty line after it where
    // needed.
    const QString block = QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\n");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("result");
    QTest::newRow("empty") << "" << int(TransferText::NotTransferText);
    QTest::newRow("other text") << "Hello\n" << int(TransferText::NotTransferText);
    // The signature must match as a whole word, not as the beginning of a longer one.
    QTest::newRow("longer signature") << "TransferFiles 1 1 a 1\n"
                                      << int(TransferText::NotTransferText);
    QTest::newRow("signature alone") << "TransferFile\n" << int(TransferText::BadFirstLine);
    QTest::newRow("count not a number") << "TransferFile x 1 a 1\n"
                                        << int(TransferText::BadFirstLine);
    QTest::newRow("negative count") << "TransferFile -1 1 a\n" << int(TransferText::BadFirstLine);
    QTest::newRow("huge count") << "TransferFile 99999 1 a 1\n" << int(TransferText::BadFirstLine);
    // Three records are announced, but a single number follows the base name.
    QTest::newRow("numbers missing") << "TransferFile 3 1 a 5\n" << int(TransferText::BadFirstLine);
    QTest::newRow("number not a number")
        << "TransferFile 2 1 a 5 x\n" + block + "\n" + block << int(TransferText::BadFirstLine);
    QTest::newRow("block cut") << "TransferFile 1 1 a 5\na\nb\nc\n"
                               << int(TransferText::MissingRecords);
    // The first record is complete, yet the announced second one is not there.
    QTest::newRow("second block missing") << "TransferFile 2 1 a 5 6\n" + block + "\n"
                                          << int(TransferText::MissingRecords);
    // A fourteenth line stands where the empty line has to be.
    QTest::newRow("fourteen lines") << "TransferFile 1 1 a 5\n" + block + "n\n\n"
                                    << int(TransferText::BadRecord);
    // The letter case of the signature does not matter, and CR LF is taken as a line end.
    QTest::newRow("sound, lower case, CR LF")
        << "transferfile 1 1 a 5\r\n" + QString(block).replace("\n", "\r\n") + "\r\n"
        << int(TransferText::ReadOk);
    // The end of the text closes the last record just as an empty line does.
    QTest::newRow("sound, last empty line missing")
        << "TransferFile 1 1 a 5\n" + block << int(TransferText::ReadOk);
}

void tst_TransferText::badInput()
{
    QFETCH(QString, text);
    QFETCH(int, result);
    TransferHeader header;
    QList<tagDataItems> records;
    QCOMPARE(TransferText::read(text, &header, &records), result);
    // After a failure both lists must be empty, even if a record before the fault was complete, so
    // that no caller takes over part of a transfer.
    if (result != TransferText::ReadOk) {
        QVERIFY(records.isEmpty());
        QVERIFY(header.records.isEmpty());
    } else {
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.at(0).item[12], QStringLiteral("m"));
    }
}

void tst_TransferText::dragTextOfCurrentRecord()
{
    DataModel model;
    QVERIFY(!createFile(model, "refs.ref", 12).isEmpty());
    ListView view;
    view.setModel(&model);
    QVERIFY(view.dragText().isEmpty());
    // Rows count from 0, so row 11 is record 12. A drag carries one record, which the first line
    // also gives as the current one.
    view.setCurrentIndex(model.index(11, 1));
    QVERIFY(view.dragText().startsWith(
        QStringLiteral("TransferFile 1 12 refs 12\n24/05/10\nAuthor 12\n")));
    // A typed backslash sequence is sent escaped, as by the clipboard writer.
    view.setCurrentIndex(model.index(1, 1));
    QCOMPARE(view.dragText(),
        QStringLiteral(
            "TransferFile 1 2 refs 2\n24/05/10\nAuthor 2\nC:\\\\new\\\\table\n \n2002\n \n"
            "first<br>second\n \nEJ\n \n \n \n \n\n"));
    // The new-record row has nothing to drag.
    view.setCurrentIndex(model.index(12, 1));
    QVERIFY(view.dragText().isEmpty());

    // The last pair is a doubled backslash followed by n. It becomes one backslash and the n stays
    // a letter, so no second line break arises, while the single escapes before it turn into a tab
    // and a line break tag.
    QString item = QStringLiteral("\\tx\\ny\\\\n");
    QCOMPARE(ListView::reformString(item), QStringLiteral("\tx<br>y\\n"));
}

// The class is declared in a source file, so the moc output is included at the end, where the
// class is already known.
VORN_TEST_MAIN(tst_TransferText)
#include "tst_transfertext.moc"
