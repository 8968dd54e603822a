/*
 * Runs import and download plug-ins through PluginImport and PluginDownload and checks the answers
 * and records that come back. ImportBundle installs the fixture plug-ins and writes the input
 * files, a tagPlugin names the plug-in to use, and drive() calls startImport() once and then
 * readFile() until the input ends or fails. An answer of 1 is a record, 2 the end, 3 a last record
 * together with the end, and a negative one a failure. The fixtures are steered by VORN_FIXTURE_
 * environment variables, which the tests set before they make the source and cleanup() takes away.
 */
#include "bundlepaths.h"
#include "characters.h"
#include "dataitems.h"
#include "messages.h"
#include "pluginaccess.h"
#include "plugindownload.h"
#include "pluginimport.h"
#include "plugininterfaces.h"
#include "settings.h"
#include "testsupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextCodec>

namespace
{
// Declared before the sources in each test, so that C++ destroys it after them and the plug-in
// files outlast the sources that use them.
class ImportBundle
{
public:
    ImportBundle()
    {
        for (const char* kind : { "import", "download", "export" })
            QDir().mkpath(dir.path() + QStringLiteral("/PlugIns/") + QLatin1String(kind));
        QDir().mkpath(dir.path() + QStringLiteral("/bin"));
        BundlePaths::setExecutableFolder(dir.path() + QStringLiteral("/bin"));
        // Both fixtures are installed from the start: a download plug-in has its reply read by an
        // import plug-in, so the download tests need the import folder filled too.
        importPath = add(QStringLiteral("import"), QStringLiteral("fixtureimport"));
        downloadPath = add(QStringLiteral("download"), QStringLiteral("fixturedownload"));
    }
    ~ImportBundle() { BundlePaths::setExecutableFolder(QString()); }
    // Returns the path of the copy, which refusedFiles passes on as the plug-in to use. asName
    // replaces the whole file name, suffix included.
    QString add(const QString& kind, const QString& fixture, const QString& asName = QString())
    {
        const QString target = dir.path() + QStringLiteral("/PlugIns/") + kind + QLatin1Char('/')
            + (asName.isEmpty() ? QStringLiteral("lib") + fixture + QStringLiteral(".so") : asName);
        QFile::copy(
            QStringLiteral(VORN_FIXTURE_PLUGINS "/lib") + fixture + QStringLiteral(".so"), target);
        return target;
    }
    // Writes the bytes untouched, so that line ends and byte-order marks reach the reader as
    // given. The counter gives input1.txt, input2.txt and so on, so a test with several inputs
    // does not overwrite an earlier one.
    QString file(const QByteArray& bytes)
    {
        const QString path = dir.path() + QStringLiteral("/input") + QString::number(++files)
            + QStringLiteral(".txt");
        TestSupport::writeAll(path, bytes);
        return path;
    }
    // Sets the path alone and leaves the other fields as tagPlugin makes them; a test that wants
    // the options asked for sets showOption itself.
    tagPlugin plugin(const QString& path) const
    {
        tagPlugin chosen;
        chosen.path = path;
        return chosen;
    }
    QTemporaryDir dir;
    QString importPath;
    QString downloadPath;
    int files = 0;
};

// What one run gave. The answers include the last one, even if it brought no record, so
// "a\n\nc\n\n" leaves three answers but two titles and two records.
struct Result {
    QList<int> answers;
    QStringList titles;
    QList<tagDataItems> records;
};

// Runs a source as the import run does: start, then readFile while the answer has bit 0
// and not bit 1; the buffer is emptied between records.
Result drive(ImportSource& source, QString input, int code = CodeUtf8)
{
    Result result;
    tagDataItems record;
    // startImport() takes the input by reference and may change it, as downloadReads shows; input
    // is therefore drive()'s own copy.
    int answer = source.startImport(input, &record, code);
    for (;;) {
        result.answers << answer;
        // The sign is tested first because -1 has every bit set and would otherwise pass for a
        // record.
        if (answer > 0 && (answer & ImportRecord)) {
            result.titles << record.item[2];
            result.records << record;
        }
        if (answer < 0 || (answer & ImportEnd))
            break;
        // A fresh record each time, so that an item the plug-in leaves alone does not keep its
        // value from the record before.
        record = tagDataItems();
        answer = source.readFile(&record);
    }
    return result;
}

// A null value removes the variable, while an empty one sets it to nothing. Data rows can so say
// "not set" with a plain QByteArray().
void setEnvironment(const char* name, const QByteArray& value)
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}
} // namespace

// The message handler is installed once for all tests, while the environment is cleared after
// every test and data row.
class TestPluginImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void fileEnds_data();
    void fileEnds();
    void codes_data();
    void codes();
    void optionAnswers_data();
    void optionAnswers();
    void bitsPassedNextTime();
    void clipboardCopied();
    void textInMemory();
    void formatErrorPassedUp();
    void endOfInputProperty();
    void readAheadSameRecords_data();
    void readAheadSameRecords();
    void readAheadStopsWithSource();
    void twoUsesStartClean();
    void refusedFiles();
    void downloadReads();
    void downloadRefusesReaders_data();
    void downloadRefusesReaders();
    void downloadStartFails();
    void fileKinds_data();
    void fileKinds();
    void itemsTrimmed_data();
    void itemsTrimmed();
};

void TestPluginImport::initTestCase()
{
    // A file another reading doubts the chosen code of is asked about: the user takes the
    // code offered.
    // Where the chosen code reads the file and others do too, the user keeps the code chosen.
    Messages::setHandler([](const Messages::Request& request) {
        // The questions are told apart by pieces of their wording. A text that matches none of
        // them gets Ok, so a change to the wording of the messages can change which code the tests
        // read with.
        return request.text.contains(QLatin1String(", the code chosen, but"))
                && !request.text.contains(QLatin1String("cannot be read as"))
                && !request.text.contains(QLatin1String("byte-order mark"))
            ? QMessageBox::No
            : QMessageBox::Ok;
    });
}

void TestPluginImport::cleanup()
{
    // Environment variables belong to the process and would steer the fixtures of the next test
    // too. A variable newly used by a test has to be added here. This runs after a failed check as
    // well.
    for (const char* name :
        { "VORN_FIXTURE_OPTION", "VORN_FIXTURE_ERROR_LINE", "VORN_FIXTURE_READER",
            "VORN_FIXTURE_START", "VORN_FIXTURE_REPLY", "VORN_FIXTURE_READ_AHEAD" })
        qunsetenv(name);
}

void TestPluginImport::fileEnds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("titles");
    // The empty line ends "a b" with answer 1. Nothing but the end of the input closes "c", so
    // record and end come in one answer, 1 + 2 = 3.
    QTest::newRow("last record without an empty line")
        << QByteArray("a\nb\n\nc") << QList<int> { 1, 3 } << QStringList { "a b", "c" };
    // Here the last empty line has already closed "c" with answer 1, so the end follows by itself
    // as 2.
    QTest::newRow("last record with an empty line")
        << QByteArray("a\n\nc\n\n") << QList<int> { 1, 1, 2 } << QStringList { "a", "c" };
    QTest::newRow("empty file") << QByteArray() << QList<int> { 2 } << QStringList();
    // Empty lines close a record only if something was gathered; otherwise the input counts as
    // empty.
    QTest::newRow("only empty lines")
        << QByteArray("\n\n\r\n") << QList<int> { 2 } << QStringList();
    // The line break after "c" ends its line but is no empty line, so the answer is 3 as without
    // it.
    QTest::newRow("CRLF") << QByteArray("a\r\nb\r\n\r\nc\r\n") << QList<int> { 1, 3 }
                          << QStringList { "a b", "c" };
}

void TestPluginImport::fileEnds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, titles);
    ImportBundle bundle;
    tagPlugin chosen = bundle.plugin(bundle.importPath);
    PluginImport source(nullptr, &chosen, nullptr);
    QVERIFY(source.isReady());
    const Result result = drive(source, bundle.file(bytes));
    QCOMPARE(result.answers, answers);
    QCOMPARE(result.titles, titles);
}

void TestPluginImport::codes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("bytes");
    // Two records with characters outside ASCII, so that reading with the wrong code would garble
    // the titles.
    const QString text = QStringLiteral("日本語の表題\r\n\r\n山田");
    // The code passed in is Shift-JIS although the bytes are UTF-16: the mark at the start has to
    // win over the code chosen. The last row does the same with UTF-8 against ASCII.
    QTest::newRow("UTF-16 with its mark")
        << int(CodeShiftJis) << QByteArray("\xFF\xFE") + TestSupport::utf16le(text);
    QTest::newRow("Shift-JIS") << int(CodeShiftJis)
                               << QTextCodec::codecForName("Shift_JIS")->fromUnicode(text);
    QTest::newRow("EUC-JP") << int(CodeEucJp)
                            << QTextCodec::codecForName("EUC-JP")->fromUnicode(text);
    QTest::newRow("UTF-8 with its mark")
        << int(CodeAscii) << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

void TestPluginImport::codes()
{
    QFETCH(int, code);
    QFETCH(QByteArray, bytes);
    ImportBundle bundle;
    tagPlugin chosen = bundle.plugin(bundle.importPath);
    PluginImport source(nullptr, &chosen, nullptr);
    const Result result = drive(source, bundle.file(bytes), code);
    QCOMPARE(
        result.titles, (QStringList { QStringLiteral("日本語の表題"), QStringLiteral("山田") }));
}

// The rows fit an answer whose bit 0 means "go on" and whose higher bits are the options: 11 is
// 1011 in binary and leaves 101, which is 5, and 1 leaves 0. The first two rows expect the 3
// stored beforehand to stay.
void TestPluginImport::optionAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<int>("storedBits");
    QTest::newRow("cancelled") << QByteArray("-1") << false << 3;
    QTest::newRow("nothing to store") << QByteArray("0") << false << 3;
    QTest::newRow("bits 5") << QByteArray("11") << true << 5;
    QTest::newRow("no options") << QByteArray("1") << true << 0;
}

void TestPluginImport::optionAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, ready);
    QFETCH(int, storedBits);
    ImportBundle bundle;
    // A known value to start from, so that a refused answer can be seen to leave it alone. The -9
    // used as default when reading back would show a missing entry.
    Settings().write(QStringLiteral("import/plugin"), QStringLiteral("libfixtureimport"), 3);
    setEnvironment("VORN_FIXTURE_OPTION", answer);
    tagPlugin chosen = bundle.plugin(bundle.importPath);
    chosen.showOption = true;
    PluginImport source(nullptr, &chosen, nullptr);
    QCOMPARE(source.isReady(), ready);
    QCOMPARE(Settings()
                 .read(QStringLiteral("import/plugin"), QStringLiteral("libfixtureimport"), -9)
                 .toInt(),
        storedBits);
    // A source that is not ready still has to answer calls without touching the record. The call
    // with a code, which names a file, gives -1; the one without a code, which passes the text
    // itself, gives -2.
    if (!ready) {
        QString file = bundle.file("a\n");
        tagDataItems record;
        QCOMPARE(source.startImport(file, &record, CodeUtf8), -1);
        QCOMPARE(record.item[2], QString());
        QString text = QStringLiteral("a");
        QCOMPARE(source.startImport(text, &record), -2);
    }
}

void TestPluginImport::bitsPassedNextTime()
{
    ImportBundle bundle;
    tagPlugin chosen = bundle.plugin(bundle.importPath);
    // By the rule of optionAnswers, 11 stores the options 5. The second source gets no answer from
    // the environment, so the 5 it reports has to come from what the first one stored.
    qputenv("VORN_FIXTURE_OPTION", "11");
    {
        PluginImport first(nullptr, &chosen, nullptr);
        QVERIFY(first.isReady());
    }
    qunsetenv("VORN_FIXTURE_OPTION");
    PluginImport second(nullptr, &chosen, nullptr);
    const Result result = drive(second, bundle.file("a\n"));
    QCOMPARE(result.records.size(), 1);
    // The fixture writes the options it was handed into item 11, which makes them visible from
    // outside.
    QCOMPARE(result.records.at(0).item[11], QStringLiteral("bits=5"));
}

void TestPluginImport::clipboardCopied()
{
    ImportBundle bundle;
    // The mark at the front must not end up in the title, which is expected to be a plain "a".
    QGuiApplication::clipboard()->setText(QStringLiteral("\uFEFFa\n\nb\nc"));
    tagPlugin chosen = bundle.plugin(bundle.importPath);
    PluginImport source(nullptr, &chosen, nullptr);
    tagDataItems record;
    // An input without a name, passed with a code, makes the source read the clipboard.
    QString none;
    QCOMPARE(source.startImport(none, &record, CodeUtf8), 1);
    QCOMPARE(record.item[2], QStringLiteral("a"));
    // Changed between two records: the second one must still come from the text taken at the
    // start.
    QGuiApplication::clipboard()->setText(QStringLiteral("changed"));
    record = tagDataItems();
    QCOMPARE(source.readFile(&record), 3);
    QCOMPARE(record.item[2], QStringLiteral("b c"));
}

void TestPluginImport::textInMemory()
{
    ImportBundle bundle;
    tagPlugin chosen = bundle.plugin(bundle.importPath);
    PluginImport source(nullptr, &chosen, nullptr);
    QString text = QStringLiteral("a\n\nb");
    tagDataItems record;
    QCOMPARE(source.startImport(text, &record), 1);
    // The caller may use its string again once startImport() has returned, so the source must not
    // go on reading through the reference it was given.
    text = QStringLiteral("something else\n\nentirely");
    record = tagDataItems();
    QCOMPARE(source.readFile(&record), 3);
    QCOMPARE(record.item[2], QStringLiteral("b"));
}

void TestPluginImport::formatErrorPassedUp()
{
    ImportBundle bundle;
    qputenv("VORN_FIXTURE_ERROR_LINE", "4");
    tagPlugin chosen = bundle.plugin(bundle.importPath);
    PluginImport source(nullptr, &chosen, nullptr);
    const Result result = drive(source, bundle.file("a\n\nb\nc\n\nd\n"));
    QCOMPARE(result.answers, (QList<int> { 1, -1 }));
    // An error on the final empty line is not turned into an end.
    qputenv("VORN_FIXTURE_ERROR_LINE", "2");
    PluginImport second(nullptr, &chosen, nullptr);
    QCOMPARE(drive(second, bundle.file("a")).answers, QList<int> { -1 });
}

void TestPluginImport::endOfInputProperty()
{
    ImportBundle bundle;
    tagPlugin chosen = bundle.plugin(bundle.importPath);
    PluginImport source(nullptr, &chosen, nullptr);
    // Variables of their own, handed to prepare() before the start; the fixture gives the data
    // file back in item 10.
    QString dataFile = QStringLiteral("/data/refs.ref");
    QString settingsFolder = bundle.dir.path();
    source.prepare(dataFile, settingsFolder);
    const Result result = drive(source, bundle.file("a\n\nb"));
    QCOMPARE(result.records.size(), 2);
    QCOMPARE(result.records.at(0).item[9], QString());
    // The fixture notes in item 9 whether it was told that the input ends, which has to be so for
    // the last record and not for an earlier one.
    QCOMPARE(result.records.at(1).item[9], QStringLiteral("end"));
    QCOMPARE(result.records.at(0).item[10], dataFile);
}

void TestPluginImport::readAheadSameRecords_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("errorLine");
    // Each record takes three lines, "title i", "more" and an empty one, so 500 records make 1500
    // lines.
    QByteArray many;
    for (int i = 0; i < 500; ++i)
        many += "title " + QByteArray::number(i) + "\nmore\n\n";
    // More records than the queue holds, so that the reading thread waits and goes on.
    QTest::newRow("many records") << many << QByteArray();
    QTest::newRow("many records, last without an empty line") << many + "last" << QByteArray();
    QTest::newRow("failure past the first queue") << many << QByteArray("601");
    QTest::newRow("failure in the second record") << many << QByteArray("4");
    QTest::newRow("one record") << QByteArray("a\n\n") << QByteArray();
    QTest::newRow("end property on the last record") << QByteArray("a\n\nb") << QByteArray();
}

// Records read on the reading thread are the records, answers and order the plain reading
// gives.
void TestPluginImport::readAheadSameRecords()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, errorLine);
    ImportBundle bundle;
    tagPlugin chosen = bundle.plugin(bundle.importPath);
    setEnvironment("VORN_FIXTURE_ERROR_LINE", errorLine);
    const QString input = bundle.file(bytes);
    QString dataFile = QStringLiteral("/data/refs.ref");
    QString settingsFolder = bundle.dir.path();
    // The reference run, with reading ahead still off. Its source ends with the block, before the
    // variable for the second run is set.
    Result plain;
    {
        PluginImport source(nullptr, &chosen, nullptr);
        source.prepare(dataFile, settingsFolder);
        plain = drive(source, input);
    }
    qputenv("VORN_FIXTURE_READ_AHEAD", "1");
    PluginImport source(nullptr, &chosen, nullptr);
    source.prepare(dataFile, settingsFolder);
    Result ahead = drive(source, input);
    int offThread = 0;
    // The mark comes cut to what the store keeps of the item.
    const QString mark = QStringLiteral("reading thread").left(maxItemLengths().at(8) - 1);
    for (tagDataItems& record : ahead.records) {
        offThread += record.item[8] == mark;
        record.item[8].clear();
    }
    QCOMPARE(ahead.answers, plain.answers);
    QCOMPARE(ahead.titles, plain.titles);
    QCOMPARE(ahead.records.size(), plain.records.size());
    for (int i = 0; i < plain.records.size(); ++i) {
        for (int item = 0; item < ItemCount; ++item)
            QCOMPARE(ahead.records.at(i).item[item], plain.records.at(i).item[item]);
        // Equal texts are not enough; which items count as modified has to agree as well.
        QCOMPARE(ahead.records.at(i).modifiedItems, plain.records.at(i).modifiedItems);
    }
    // The first record is always read on the caller's thread; the rest of a longer input
    // on the reading thread.
    if (plain.records.size() > 2)
        QCOMPARE(offThread, plain.records.size() - 1);
}

// A source destroyed while its reading thread is ahead, waiting on a full queue or in the
// middle of the input, ends that thread without reading the rest.
void TestPluginImport::readAheadStopsWithSource()
{
    ImportBundle bundle;
    tagPlugin chosen = bundle.plugin(bundle.importPath);
    qputenv("VORN_FIXTURE_READ_AHEAD", "1");
    // Far more records than the largest number taken below, so that much of the input is still
    // unread when the source ends.
    QByteArray many;
    for (int i = 0; i < 20000; ++i)
        many += "title " + QByteArray::number(i) + "\n\n";
    const QString input = bundle.file(many);
    // With 0 the source ends right after its start, with 200 well into the input. The destructor
    // runs at the end of each round, and a thread that did not stop would show as a hang.
    for (int taken : { 0, 1, 3, 200 }) {
        PluginImport source(nullptr, &chosen, nullptr);
        tagDataItems record;
        // A fresh copy each round, since startImport() takes its input by reference.
        QString file = input;
        int answer = source.startImport(file, &record, CodeUtf8);
        QCOMPARE(answer, 1);
        for (int i = 0; i < taken; ++i) {
            record = tagDataItems();
            answer = source.readFile(&record);
            QCOMPARE(answer, 1);
            // Title 0 was delivered by startImport(), so the first readFile() brings title 1.
            QCOMPARE(record.item[2], QStringLiteral("title %1").arg(i + 1));
        }
    }
}

void TestPluginImport::twoUsesStartClean()
{
    ImportBundle bundle;
    tagPlugin chosen = bundle.plugin(bundle.importPath);
    qputenv("VORN_FIXTURE_ERROR_LINE", "3");
    {
        PluginImport first(nullptr, &chosen, nullptr);
        QCOMPARE(drive(first, bundle.file("left\nover\nx\n")).answers, QList<int> { -1 });
    }
    qunsetenv("VORN_FIXTURE_ERROR_LINE");
    PluginImport second(nullptr, &chosen, nullptr);
    QCOMPARE(drive(second, bundle.file("fresh\n")).titles, QStringList { "fresh" });
}

void TestPluginImport::refusedFiles()
{
    ImportBundle bundle;
    // Outside the kind folder, misnamed, of another kind, or missing: never ready.
    const QStringList paths = { QStringLiteral(VORN_FIXTURE_PLUGINS "/libfixtureimport.so"),
        bundle.add(QStringLiteral("import"), QStringLiteral("fixtureimport"),
            QStringLiteral("libFixtureImport.so")),
        bundle.add(QStringLiteral("import"), QStringLiteral("fixtureexport")),
        bundle.dir.path() + QStringLiteral("/PlugIns/import/libmissing.so") };
    // Each path fails for one reason alone. The export plug-in in the import folder, for example,
    // bears its proper name and is only of the wrong kind.
    for (const QString& path : paths) {
        tagPlugin chosen = bundle.plugin(path);
        PluginImport source(nullptr, &chosen, nullptr);
        QVERIFY2(!source.isReady(), qPrintable(path));
    }
    // An input that is a folder or missing answers -1.
    tagPlugin chosen = bundle.plugin(bundle.importPath);
    PluginImport source(nullptr, &chosen, nullptr);
    tagDataItems record;
    // The plug-in is in order here and the input is at fault, so the failure comes from
    // startImport() and not from isReady().
    QString folder = bundle.dir.path();
    QCOMPARE(source.startImport(folder, &record, CodeUtf8), -1);
}

void TestPluginImport::downloadReads()
{
    ImportBundle bundle;
    qputenv("VORN_FIXTURE_REPLY", "a\n\nb");
    {
        Settings settings;
        // Stored before the source is made; the last check finds these values in the plug-in's
        // root object.
        settings.write(
            QStringLiteral("network"), QStringLiteral("proxy"), QStringLiteral("proxy.invalid"));
        settings.write(QStringLiteral("network"), QStringLiteral("port"), 8080);
    }
    tagPlugin chosen = bundle.plugin(bundle.downloadPath);
    PluginDownload source(nullptr, &chosen, nullptr);
    QVERIFY(source.isReady());
    tagDataItems record;
    QString query = QStringLiteral("cells");
    QCOMPARE(source.startImport(query, &record, CodeUtf8), 1);
    // The plug-in may rewrite the query, and the caller's string has to carry the new text
    // afterwards.
    QCOMPARE(query, QStringLiteral("cells (fetched)"));
    record = tagDataItems();
    // The last record is delivered although no empty line follows it.
    QCOMPARE(source.readFile(&record), 3);
    QCOMPARE(record.item[2], QStringLiteral("b"));
    // The host's root object: the same build of the same file is the same library.
    PluginLoader same;
    // Opening the file again reaches the library the source already uses, so its root object can
    // be looked at from here. The port was stored as a number and arrives as text.
    QVERIFY(PluginAccess::open(same, QStringLiteral("download"), bundle.downloadPath));
    QCOMPARE(same.instance()->property("proxy").toStringList(),
        (QStringList { "proxy.invalid", "8080", "", "" }));
}

void TestPluginImport::downloadRefusesReaders_data()
{
    QTest::addColumn<QByteArray>("reader");
    // Resolved, this path would lead to the installed import plug-in, yet it is refused for the
    // way it is written.
    QTest::newRow("up and back") << QByteArray("import/../import/libfixtureimport");
    QTest::newRow("parent") << QByteArray("import/../x");
    QTest::newRow("absolute") << QByteArray(VORN_FIXTURE_PLUGINS "/libfixtureimport");
    QTest::newRow("other kind") << QByteArray("export/libfixtureexport");
    QTest::newRow("nested") << QByteArray("import/sub/libfixtureimport");
    QTest::newRow("empty") << QByteArray("");
}

void TestPluginImport::downloadRefusesReaders()
{
    QFETCH(QByteArray, reader);
    ImportBundle bundle;
    // Really installed, so that the "other kind" row is refused for its kind and not because the
    // file is missing.
    bundle.add(QStringLiteral("export"), QStringLiteral("fixtureexport"));
    qputenv("VORN_FIXTURE_READER", reader);
    qputenv("VORN_FIXTURE_REPLY", "a\n");
    tagPlugin chosen = bundle.plugin(bundle.downloadPath);
    PluginDownload source(nullptr, &chosen, nullptr);
    QVERIFY(!source.isReady());
    tagDataItems record;
    QString query;
    // Even if the caller does not ask isReady(), starting must fail and not read the reply.
    QCOMPARE(source.startImport(query, &record, CodeUtf8), -1);
}

void TestPluginImport::downloadStartFails()
{
    ImportBundle bundle;
    // The fixture loads well and fails only when started, so isReady() is true and the failure
    // shows in the answer of startImport().
    qputenv("VORN_FIXTURE_START", "0");
    qputenv("VORN_FIXTURE_REPLY", "a\n");
    tagPlugin chosen = bundle.plugin(bundle.downloadPath);
    PluginDownload source(nullptr, &chosen, nullptr);
    QVERIFY(source.isReady());
    tagDataItems record;
    QString query;
    QCOMPARE(source.startImport(query, &record, CodeUtf8), -1);
    QCOMPARE(record.item[2], QString());
    // An empty reply fails the same way.
    qputenv("VORN_FIXTURE_START", "1");
    // An empty reply is a failure, -1, whereas an empty file in fileEnds is a plain end, 2.
    qputenv("VORN_FIXTURE_REPLY", "");
    PluginDownload empty(nullptr, &chosen, nullptr);
    QCOMPARE(empty.startImport(query, &record, CodeUtf8), -1);
}

// The kind follows from the library's file name in the path. Two plug-ins share the EndNote
// filter, and a name without a kind of its own gives an empty filter.
void TestPluginImport::fileKinds_data()
{
    QTest::addColumn<QString>("plugin");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("suffixes");
    QTest::newRow("RIS") << "/p/PlugIns/import/libris.so"
                         << "RIS file (*.ris *.txt)" << QStringList { "ris", "txt" };
    QTest::newRow("MEDLINE") << "/p/PlugIns/import/libpubmed.so"
                             << "MEDLINE file (*.nbib *.txt)" << QStringList { "nbib", "txt" };
    QTest::newRow("EndNote") << "/p/PlugIns/import/libendnoteexport.so"
                             << "EndNote file (*.enw *.txt)" << QStringList { "enw", "txt" };
    QTest::newRow("Scholar") << "/p/PlugIns/import/libgoogle.so"
                             << "EndNote file (*.enw *.txt)" << QStringList { "enw", "txt" };
    QTest::newRow("Web of Science")
        << "/p/PlugIns/import/libwebofscience.so"
        << "Web of Science file (*.ciw *.txt)" << QStringList { "ciw", "txt" };
    QTest::newRow("no kind of its own")
        << "/p/PlugIns/import/libovid.so" << QString() << QStringList();
}

void TestPluginImport::fileKinds()
{
    QFETCH(QString, plugin);
    QFETCH(QString, filter);
    QFETCH(QStringList, suffixes);
    QCOMPARE(importFileFilter(plugin), filter);
    // The suffixes are taken back out of the filter text: "RIS file (*.ris *.txt)" gives ris and
    // txt, and an empty filter gives none.
    QCOMPARE(importFilterSuffixes(filter), suffixes);
}

// Both ways of reading are covered, since each of them has to hand over trimmed items.
void TestPluginImport::itemsTrimmed_data()
{
    QTest::addColumn<QByteArray>("readAhead");
    QTest::newRow("read on the caller's thread") << QByteArray();
    QTest::newRow("read ahead") << QByteArray("1");
}

// Whatever a plug-in assembles, no item of a record handed over begins or ends with a
// blank; the fixture plug-in joins its lines into the title as they come.
void TestPluginImport::itemsTrimmed()
{
    QFETCH(QByteArray, readAhead);
    ImportBundle bundle;
    tagPlugin chosen = bundle.plugin(bundle.importPath);
    setEnvironment("VORN_FIXTURE_READ_AHEAD", readAhead);
    PluginImport source(nullptr, &chosen, nullptr);
    QVERIFY(source.isReady());
    const Result result = drive(
        source, bundle.file("  indented title\r\n\r\ntitle  \r\n\r\n\t tabs \t\r\n\r\n  last  "));
    // Blanks and tabs go at both ends only; the one inside "indented title" stays. The last record
    // has no line end after it and is trimmed just the same.
    QCOMPARE(result.titles, (QStringList { "indented title", "title", "tabs", "last" }));
}

VORN_TEST_MAIN(TestPluginImport)
#include "tst_pluginimport.moc"
