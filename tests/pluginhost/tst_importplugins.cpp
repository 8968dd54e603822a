/*
 * Loads import plug-in libraries, feeds them sample texts and compares what comes out. For the
 * record tests a fixture is decoded from UTF-8, encoded again by inCode and given to importInto,
 * which runs a whole TextImportDialog into a new data file and reads the records back. The message
 * tests go through readWithSeam instead, which calls PluginImport without a dialog or data file
 * and collects its answers, while messageShown gathers the messages. Both ways write their input
 * into the folder that init renews before each test.
 */
#include "bundlepaths.h"
#include "characters.h"
#include "datamodel.h"
#include "importfixture.h"
#include "importrun.h"
#include "messages.h"
#include "pluginaccess.h"
#include "pluginimport.h"
#include "settings.h"
#include "testsupport.h"
#include "textimportdialog.h"

#include <QTemporaryDir>
#include <QTextCodec>

namespace
{
// Items 1-12 of a stored record; the date (item 0) is the plug-in's own clock.
using Stored = QStringList;

// Pads to the 12 items that importInto collects, since lists of different length never compare
// equal. An expectation may therefore stop at its last filled item: one with 8 strings gains four
// empty ones. Null and empty strings compare equal, so the padding matches items stored as "".
Stored stored(std::initializer_list<QString> items)
{
    Stored list(items);
    while (list.size() < 12)
        list << QString();
    return list;
}

tagPlugin importPlugin(const QString& file)
{
    tagPlugin plugin;
    plugin.path = PluginAccess::kindFolder(QStringLiteral("import")) + QLatin1Char('/') + file;
    return plugin;
}

// Every code other than Shift-JIS and EUC-JP ends in UTF-8 with a byte-order mark, so this cannot
// produce UTF-8 without one.
QByteArray inCode(const QString& text, int code)
{
    if (code == CodeShiftJis)
        return QTextCodec::codecForName("Shift_JIS")->fromUnicode(text);
    if (code == CodeEucJp)
        return QTextCodec::codecForName("EUC-JP")->fromUnicode(text);
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

const char* const enwTitle = "Calcium transport in adult rat cardiomyocytes";
} // namespace

class TestImportPlugins : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void intoDataFile_data();
    void intoDataFile();
    void everyCodeSameRecords_data();
    void everyCodeSameRecords();
    void scholarWarningThroughSeam();
    void messageFromReadingThread();

public slots:
    // Public, because Qt Test would take a private slot for a test function.
    void messageShown(const QString& title, const QString& text);

private:
    QList<int> readWithSeam(const QString& library, const QByteArray& bytes);
    QList<QStringList> importInto(
        const QString& library, const QByteArray& bytes, int code, int bits);

    std::unique_ptr<QTemporaryDir> folder;
    // Counts on through all tests, as they share one object. everyCodeSameRecords imports four
    // times into the same folder, and the number gives each import its own file: refs1.ref,
    // refs2.ref and so on.
    int runs = 0;
    QString settingsFolder;
    // Two entries for each message, the title and then the text.
    QStringList shown;
};

void TestImportPlugins::init()
{
    BundlePaths::setExecutableFolder(QString());
    settingsFolder = ImportFixture::useFreshFolder(folder);
    // Where the chosen code reads the file and others do too, the user keeps the code chosen.
    Messages::setHandler([](const Messages::Request& request) {
        // The answer hangs on the wording of the message. No is given only when the first phrase
        // is there and the other two are not; any other message, including one whose wording has
        // changed, gets Ok.
        return request.text.contains(QLatin1String(", the code chosen, but"))
                && !request.text.contains(QLatin1String("cannot be read as"))
                && !request.text.contains(QLatin1String("byte-order mark"))
            ? QMessageBox::No
            : QMessageBox::Ok;
    });
}

void TestImportPlugins::cleanup()
{
    Messages::setHandler(nullptr);
}

void TestImportPlugins::intoDataFile_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QList<Stored>>("expected");
    // Index 0 in these lists is item 1 of the record, so "EJ" at index 7 is item 8.
    const QList<Stored> endNote {
        stored({ "Smith, John Robert; Doe, Jane", enwTitle,
            "Journal of Cardiac Research [10.1000/jcr.2009.12] 12:1234-1256", "2009",
            "Calcium, \"Heart, adult\"",
            "Calcium uptake was measured. The results show a steady rise.", "", "EJ", "",
            "https://example.org/a1", "Printed copy", "ABC123" }),
        stored({ "Lee Anne<br>(Ed) Miller Karl", "Cell growth<br>(In) Handbook of Cells",
            "Example Press", "2011", "", "", "", "EC" }),
        stored({ "山田 太郎, 佐藤 花子", "心筋細胞のカルシウム輸送", "日本生理学雑誌 70:10-18",
            "2015", "", "", "", "KJ" }),
    };
    // Nearly the same records as endNote, but not interchangeable: here the author list keeps its
    // closing semicolon, the volume carries its issue as 12(3), and the second record has an
    // abstract and pages in place of the publisher.
    const QList<Stored> ris {
        stored({ "Smith, John R.; Doe, Jane;", enwTitle,
            "Journal of Cardiac Research [10.1000/jcr.2009.12] 12(3):1234-1256", "2009",
            "Calcium, \"Heart, adult\"",
            "Calcium uptake was measured. The results show a steady rise.", "", "EJ", "",
            "https://example.org/a1", "Printed copy", "ABC123" }),
        stored({ "Lee, Anne;<br>(Ed)Miller, Karl", "Cell growth", "45-67", "2011", "",
            "About cells.", "", "EC" }),
        stored({ "山田太郎, 佐藤花子", "心筋細胞のカルシウム輸送", "日本生理学雑誌 70:10-18",
            "2015", "", "", "", "KJ" }),
    };
    // Google Scholar's reader keeps fewer fields.
    QList<Stored> scholarEndNote = endNote;
    scholarEndNote[0] = stored(
        { "Smith, John Robert; Doe, Jane", enwTitle, "Journal of Cardiac Research 12:1234-1256",
            "2009", "Calcium, \"Heart, adult\"", "", "", "EJ" });
    scholarEndNote[1] = stored(
        { "Lee Anne<br>(Ed) Miller Karl", "Cell growth", "45-67", "2011", "", "", "", "EC" });
    QList<Stored> scholarRis = ris;
    // Item 5, the keywords, stands at index 4; the subtraction keeps the item number readable.
    scholarRis[0][5 - 1] = QString();
    for (int code : { int(CodeUtf8Bom), int(CodeShiftJis) }) {
        const QByteArray name = code == CodeShiftJis ? " Shift-JIS" : " UTF-8 with mark";
        QTest::newRow("EndNote" + name) << "libendnoteexport.so"
                                        << "endnote/three-records.enw" << code << 0x60 << endNote;
        QTest::newRow("RIS" + name) << "libris.so"
                                    << "ris/three-records.ris" << code << 0x2 << ris;
        QTest::newRow("Google EndNote" + name)
            << "libgoogle.so"
            << "endnote/three-records.enw" << code << 0 << scholarEndNote;
        QTest::newRow("Google RIS" + name) << "libgoogle.so"
                                           << "ris/three-records.ris" << code << 0 << scholarRis;
    }
}

// Returns the list collected so far when a step fails, mostly an empty one, so that the caller's
// comparison fails. QVERIFY and QCOMPARE cannot be used here, because they leave the function
// without a return value.
QList<QStringList> TestImportPlugins::importInto(
    const QString& library, const QByteArray& bytes, int code, int bits)
{
    QList<QStringList> records;
    const QString input = folder->filePath(QStringLiteral("input.txt"));
    if (!TestSupport::writeAll(input, bytes))
        return records;
    const QString key = QFileInfo(library).completeBaseName();
    // Has to be written before the dialog runs: the bits are not passed to it, so the settings are
    // their only way in. The key is the file name without its suffix, "libris" for "libris.so".
    Settings().write(QStringLiteral("import/plugin"), key, bits);
    DataModel model;
    const QString path = folder->filePath(QStringLiteral("refs%1.ref").arg(++runs));
    model.setDatabaseFileNames(path);
    if (model.createDatabase({ true, true, true, false, false, false }, QStringLiteral("t")) != 0)
        return records;
    model.initializeDatabase();
    tagPlugin plugin = importPlugin(library);
    QString importFile = input;
    TextImportDialog dialog(
        &model, importFile, &plugin, TextImportDialog::PluginFile, false, nullptr);
    QString dataFile = path;
    QString settings = settingsFolder;
    if (dialog.prepareTextImport(dataFile, settings, ImportRun::Continuous, 0, code, 0) != 1)
        return records;
    ImportFixture::runToEnd(dialog);
    // A run counts as complete only if the dialog was accepted and ending() still says Running;
    // any other ending gives no records.
    if (dialog.result() != QDialog::Accepted || dialog.run().ending() != ImportRun::Running)
        return records;
    for (int i = 0; i < model.recordNumber(); ++i) {
        tagDataItems record;
        model.clearItems(&record, 0);
        // Records are numbered from 1, hence i + 1. Item 0 depends on the day of the run, so only
        // its length of 8 is checked and the loop below starts at item 1.
        if (model.getRawRecord(i + 1, &record) != 0 || record.item[0].size() != 8)
            return records;
        Stored items;
        for (int item = 1; item < StoredItemCount; ++item)
            items << record.item[item];
        records << items;
    }
    // The bits the run used are kept for the next one.
    if (Settings().read(QStringLiteral("import/plugin"), key, -1).toInt() != bits)
        records << QStringList { "bits lost" };
    // A "bits lost" row makes the list longer than expected, which fails the caller's comparison.
    // The fallback of -1 matters for rows with bits 0, where a missing key would otherwise pass as
    // kept.
    return records;
}

void TestImportPlugins::intoDataFile()
{
    QFETCH(QString, library);
    QFETCH(QString, fixture);
    QFETCH(int, code);
    QFETCH(int, bits);
    QFETCH(QList<Stored>, expected);
    QString text = QString::fromUtf8(TestSupport::readAll(TestSupport::dataPath(fixture)));
    // Google Scholar's text begins with its first tag line.
    if (library == QLatin1String("libgoogle.so"))
        text = text.mid(text.indexOf(QRegularExpression(QStringLiteral("\\S"))));
    // The code is given twice, once to encode the bytes and once as the code chosen in the import,
    // so the two always agree here.
    QCOMPARE(importInto(library, inCode(text, code), code, bits), expected);
}

void TestImportPlugins::everyCodeSameRecords_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("firstTitle");
    QTest::newRow("Web of Science")
        << "libwebofscience.so"
        << "wos/two-records.txt" << 0xF << 2 << "Calcium transport in adult rat cardiomyocytes";
    QTest::newRow("Ovid") << "libovid.so"
                          << "ovid/three-records.txt" << 0x7 << 3
                          << "Calcium transport in adult rat cardiomyocytes.";
    QTest::newRow("CiNii") << "libcinii.so"
                           << "cinii/three-records.txt" << 0x7 << 3 << "心筋細胞のカルシウム輸送";
    QTest::newRow("Ichushi") << "libichuo.so"
                             << "ichushi/two-records.txt" << 0x7 << 2 << "心筋細胞のカルシウム輸送";
}

// Each code gives the same stored records; every import loads and unloads the library
// again, so the later runs also show that nothing of a run stays behind.
void TestImportPlugins::everyCodeSameRecords()
{
    QFETCH(QString, library);
    QFETCH(QString, fixture);
    QFETCH(int, bits);
    QFETCH(int, count);
    QFETCH(QString, firstTitle);
    const QString text = QString::fromUtf8(TestSupport::readAll(TestSupport::dataPath(fixture)));
    const QList<Stored> first = importInto(library, inCode(text, CodeUtf8Bom), CodeUtf8Bom, bits);
    // Count and title are checked before the loop, because imports that all failed would return
    // equal empty lists and pass the comparison. The count also guards at(0).
    QCOMPARE(first.size(), count);
    QCOMPARE(first.at(0).at(1), firstTitle);
    // UTF-8 is imported a second time on purpose: with the same input and code, a difference could
    // only come from something the first run left behind.
    for (int code : { int(CodeUtf8Bom), int(CodeShiftJis), int(CodeEucJp) })
        QCOMPARE(importInto(library, inCode(text, code), code, bits), first);
}

void TestImportPlugins::messageShown(const QString& title, const QString& text)
{
    shown << title << text;
}

// Reads bytes through a plug-in with its message seam connected, as the import run does;
// the answers in order, the messages in shown.
QList<int> TestImportPlugins::readWithSeam(const QString& library, const QByteArray& bytes)
{
    QList<int> answers;
    tagPlugin chosen = importPlugin(library);
    PluginImport source(nullptr, &chosen, nullptr);
    // A second loader on the path that source uses, needed to reach the object that sends the
    // signal. The tests rely on both loaders giving the same plug-in instance.
    PluginLoader same;
    PluginAccess::open(same, QStringLiteral("import"), chosen.path);
    // The test object is shared, so messages from an earlier test would still be in the list.
    shown.clear();
    // The signal is looked up by name at run time, and connect returns false if the plug-in lacks
    // it. With a direct connection the slot runs at once in the sending thread; a queued one would
    // need an event loop, which this function does not start. A failure here returns an empty
    // list.
    if (!source.isReady() || !same.isLoaded()
        || !connect(same.instance(), SIGNAL(messageRequested(QString, QString)), this,
            SLOT(messageShown(QString, QString)), Qt::DirectConnection))
        return answers;
    const QString input = folder->filePath(QStringLiteral("seam.txt"));
    if (!TestSupport::writeAll(input, bytes))
        return answers;
    tagDataItems record;
    QString file = input;
    int answer = source.startImport(file, &record, CodeUtf8);
    answers << answer;
    // Goes on while the answer is positive and lacks the ImportEnd bit. The stopping answer is
    // recorded too: 1 followed by -1 gives { 1, -1 }.
    while (answer > 0 && !(answer & ImportEnd)) {
        // A fresh record for each call, so that no item of the previous one can remain in it.
        record = tagDataItems();
        answers << (answer = source.readFile(&record));
    }
    return answers;
}

void TestImportPlugins::scholarWarningThroughSeam()
{
    const QList<int> answers
        = readWithSeam(QStringLiteral("libgoogle.so"), "<html>\n%T A\n\nTI  - B\nER  - \n");
    // readWithSeam returns an empty list when its set-up fails, and last() must not be called on
    // that.
    QVERIFY(!answers.isEmpty());
    // The input mixes a %T line with TI and ER lines. The final answer is still positive, so this
    // message is a warning and does not end the reading as an error.
    QCOMPARE(answers.last(), 2);
    QCOMPARE(shown,
        (QStringList { "Warning: data incompatibility error!",
            "Data does not contain text sent by Google Scholar." }));
}

// A summary the MEDLINE reader meets only after its first record is read on the reading
// thread: the message still goes through the seam, and the failure ends the input.
void TestImportPlugins::messageFromReadingThread()
{
    // The first title gives 1. The line "1: x" then turns the next answer into -1, and the record
    // with title y is never delivered.
    QCOMPARE(readWithSeam(QStringLiteral("libpubmed.so"), "TI  - a\n1: x\n\nTI  - y\n\n"),
        (QList<int> { 1, -1 }));
    QCOMPARE(shown,
        (QStringList { "File format error for import",
            "Reading Summary instead of MEDLINE format.  Impossible to import.\n"
            "Read HELP for further information." }));
}

VORN_TEST_MAIN(TestImportPlugins)
#include "tst_importplugins.moc"
