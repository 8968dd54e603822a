/*
 * Drives MainWindow::startImport() directly and compares three things: the value it returns, the
 * messages it raises and the number of records the model then holds. A test opens a new data file
 * in a temporary folder, names a plugin, and passes an input file with its kind, method and
 * character code. Handlers installed once by initTestCase() collect the messages and run the
 * import dialog without a user. Failures are brought about by environment variables, a file-size
 * limit or hooks in the writing code. These act on the whole process, so they are undone in
 * cleanup() or straight after the import, before a check can leave the test early.
 */
#include "../importfixture.h"
#include "bundlepaths.h"
#include "characters.h"
#include "datafile.h"
#include "datamodel.h"
#include "mainwindow.h"
#include "messages.h"
#include "pluginaccess.h"
#include "savefilecommit.h"
#include "settings.h"
#include "testsupport.h"
#include "textimportdialog.h"
#include "today.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

// QtTest uses one object for the whole run, so members and handlers carry over from one test, and
// from one data row, to the next unless init() or cleanup() resets them. A new test that changes
// something process-wide has to add its undoing there.
class TestImportCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void importsAndListsRecords();
    void testReadWritesNothing();
    void stoppedRunsSayWhy();
    void startFailures_data();
    void startFailures();
    void unknownKind();
    void wrongCodeStops_data();
    void wrongCodeStops();
    void brokenFiles_data();
    void brokenFiles();
    void fullDiskStopNamesItsCause();
    void failingDeviceStopNamesItsCause_data();
    void failingDeviceStopNamesItsCause();
    void runAfterTestReadAsksOnce();

private:
    QString createFile(const QString& name);
    tagPlugin fixturePlugin();

    // Replaced by init() before each test and data row. Destroying the old QTemporaryDir deletes
    // its files, so a name such as refs.ref can be used again without meeting records of an
    // earlier test.
    std::unique_ptr<QTemporaryDir> folder;
    // Owned by the object and not by fixturePlugin(), because the copied plugin has to stay on
    // disk after that method returns. Null until a test first asks for the fixture plugin.
    std::unique_ptr<QTemporaryDir> bundle;
    // Requests in the order they were shown, so at(0) is the first message since the last clear. A
    // test that imports twice either clears the list in between or compares the size again after
    // the second run.
    QList<Messages::Request> asked;
};

void TestImportCommand::initTestCase()
{
    // A fixed date keeps whatever is taken from Today the same on whichever day the tests run.
    Today::set(QDate(2026, 1, 2));
    // Answering Ok at once lets a run go on without a user. Where the message is a question about
    // the character code, Ok accepts the code offered; brokenFiles() relies on this to get whole
    // records out of UTF-8 files passed as Shift-JIS.
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return QMessageBox::Ok;
    });
    TextImportDialog::setRunHandler(ImportFixture::runToEnd);
}

void TestImportCommand::init()
{
    folder = std::make_unique<QTemporaryDir>();
    // The message handler outlives a test, so requests left from an earlier one would upset the
    // checks that exactly one message was shown.
    asked.clear();
    BundlePaths::setExecutableFolder(QString());
}

// QtTest calls this after a failed test too, when a QCOMPARE has left the function halfway. The
// environment belongs to the process: an error line of 5 left behind by stoppedRunsSayWhy() would
// still be set when startFailures() uses the same fixture plugin.
void TestImportCommand::cleanup()
{
    BundlePaths::setExecutableFolder(QString());
    qunsetenv("VORN_FIXTURE_OPTION");
    qunsetenv("VORN_FIXTURE_ERROR_LINE");
}

QString TestImportCommand::createFile(const QString& name)
{
    return ImportFixture::createDataFile(folder->filePath(name));
}

// The import fixture in a bundle of its own (the executable folder moves there).
tagPlugin TestImportCommand::fixturePlugin()
{
    bundle = std::make_unique<QTemporaryDir>();
    QDir().mkpath(bundle->filePath(QStringLiteral("PlugIns/import")));
    QDir().mkpath(bundle->filePath(QStringLiteral("bin")));
    // The folders are made first because QFile::copy() does not create missing ones.
    // VORN_FIXTURE_PLUGINS has to be a string literal, since it is joined to the file name at
    // compile time.
    QFile::copy(QStringLiteral(VORN_FIXTURE_PLUGINS "/libfixtureimport.so"),
        bundle->filePath(QStringLiteral("PlugIns/import/libfixtureimport.so")));
    // Moved before importPlugin() is called, which is given no more than a bare file name. In the
    // bundle, bin lies beside PlugIns.
    BundlePaths::setExecutableFolder(bundle->filePath(QStringLiteral("bin")));
    return ImportFixture::importPlugin(QStringLiteral("libfixtureimport.so"));
}

// The plain case: method 2 reads continuously, the sample's three records are stored without a
// message, and the value returned equals the count in the model.
void TestImportCommand::importsAndListsRecords()
{
    QString path = createFile(QStringLiteral("refs.ref"));
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    tagPlugin plugin = ImportFixture::importPlugin(QStringLiteral("libpubmed.so"));
    QString file = TestSupport::dataPath(QStringLiteral("medline/three-records.txt"));
    QCOMPARE(window.startImport(file, &plugin, 0, 2, 0, CodeUtf8, 0, false), 3);
    QVERIFY(asked.isEmpty());
    QCOMPARE(window.recordModel()->recordNumber(), 3);
}

// Method 0 reads without storing, so the return value and the record count are both 0 although the
// same sample gives three records in a continuous run. The 2 before the last argument, where the
// other calls in this class pass 0, must not bring up a message either.
void TestImportCommand::testReadWritesNothing()
{
    QString path = createFile(QStringLiteral("refs.ref"));
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    tagPlugin plugin = ImportFixture::importPlugin(QStringLiteral("libpubmed.so"));
    QString file = TestSupport::dataPath(QStringLiteral("medline/three-records.txt"));
    QCOMPARE(window.startImport(file, &plugin, 0, 0, 0, CodeUtf8, 2, false), 0);
    QCOMPARE(window.recordModel()->recordNumber(), 0);
    QVERIFY(asked.isEmpty());
}

void TestImportCommand::stoppedRunsSayWhy()
{
    QString path = createFile(QStringLiteral("refs.ref"));
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    tagPlugin plugin = fixturePlugin();
    qputenv("VORN_FIXTURE_ERROR_LINE", "5");
    QString file = folder->filePath(QStringLiteral("input.txt"));
    TestSupport::writeAll(file, "a\n\nb\n\nc\n");
    QCOMPARE(window.startImport(file, &plugin, 0, 2, 0, CodeUtf8, 0, false), 2);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Data import"));
    QVERIFY2(
        asked.at(0).text.contains(QStringLiteral("expected format")), qPrintable(asked.at(0).text));
    QVERIFY(asked.at(0).text.endsWith(QStringLiteral("Records written before it stopped: 2")));
    QCOMPARE(window.recordModel()->recordNumber(), 2);
}

void TestImportCommand::startFailures_data()
{
    QTest::addColumn<QString>("input"); // "empty", "missing", "clipboard"
    // The streamed type has to match the column's type exactly. A bare literal is stored as a
    // QString, so this column needs QByteArray spelled out even where there is no option.
    QTest::addColumn<QByteArray>("option");
    QTest::addColumn<bool>("brokenPath");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::newRow("empty file") << "empty" << QByteArray() << false
                                << "No effective record data found.";
    QTest::newRow("missing file") << "missing" << QByteArray() << false << "File open failure.";
    // The one row without a message: a cancel returns -1 like the other failed starts, but there
    // is nothing to tell the user. startFailures() therefore returns before it looks at the text.
    QTest::newRow("options cancelled") << "empty" << QByteArray("-1") << false << "";
    QTest::newRow("plugin missing")
        << "empty" << QByteArray() << true
        << "The plugin libfixtureimport.so.gone cannot be used: it is no regular file.\nNo "
           "record was read.";
}

void TestImportCommand::startFailures()
{
    QFETCH(QString, input);
    QFETCH(QByteArray, option);
    QFETCH(bool, brokenPath);
    QFETCH(QString, message);
    QString path = createFile(QStringLiteral("refs.ref"));
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    tagPlugin plugin = fixturePlugin();
    // The change is to the path in the struct, while the copied library stays in the bundle. The
    // failure thus comes from the name alone, and the message can be expected to quote it with
    // .gone at its end.
    if (brokenPath)
        plugin.path += QStringLiteral(".gone");
    if (!option.isEmpty())
        qputenv("VORN_FIXTURE_OPTION", option);
    QString file = folder->filePath(QStringLiteral("input.txt"));
    // For the missing row nothing is written, so file names something that does not exist in the
    // new folder.
    if (input == QLatin1String("empty"))
        TestSupport::writeAll(file, "");
    QCOMPARE(window.startImport(file, &plugin, 0, 2, 0, CodeUtf8, 0, false), -1);
    if (message.isEmpty()) {
        QVERIFY(asked.isEmpty());
        return;
    }
    // Exactly one message also shows that a failed start is not reported twice. The text is
    // compared by its start, which lets details follow it.
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.at(0).text.startsWith(message), qPrintable(asked.at(0).text));
    QCOMPARE(window.recordModel()->recordNumber(), 0);
}

void TestImportCommand::wrongCodeStops_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("method");
    // Both methods are tried with each pairing, eight rows in all, because the refusal must not
    // depend on whether records would be stored: a test read returns -1 here just as a continuous
    // run does.
    for (int method : { 0, 2 }) {
        const char* read = method == 0 ? "test read" : "continuous";
        QTest::addRow("PubMed as UTF-8, %s", read) << 0 << int(CodeUtf8) << method;
        QTest::addRow("PubMed as Shift-JIS, %s", read) << 0 << int(CodeShiftJis) << method;
        QTest::addRow("PubMed as EUC-JP, %s", read) << 0 << int(CodeEucJp) << method;
        // Shift-JIS would not fit this text's expectation: there \xE1 followed by z makes a valid
        // two-byte character, so the first wrong byte would not be the \xE1 that wrongCodeStops()
        // looks for.
        QTest::addRow("transfer text as UTF-8, %s", read)
            << int(TextImportDialog::TransferText) << int(CodeUtf8) << method;
    }
}

// A Latin-1 export read in a code it is not written in stops before any record is read
// or stored, naming the first byte that is no character of the code, and the code.
void TestImportCommand::wrongCodeStops()
{
    QFETCH(int, kind);
    QFETCH(int, code);
    QFETCH(int, method);
    QString path = createFile(QStringLiteral("refs.ref"));
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    tagPlugin plugin = ImportFixture::importPlugin(QStringLiteral("libpubmed.so"));
    // The PubMed text has \xE9 as its first accented byte, the transfer text \xE1. A space follows
    // that \xE9, and a space cannot continue a character in UTF-8, Shift-JIS or EUC-JP, so the
    // three codes fail at the same byte.
    const QByteArray bytes = kind == 0
        ? QByteArray("PMID- 1\nTI  - Caf\xE9 society.\nFAU - Alc\xE1zar, Jos\xE9\n"
                     "AU  - Alc\xE1zar J\nDP  - 2001\nTA  - Rev Esp\nVI  - 3\nPG  - 1-9\n\n")
        : QByteArray("TransferFile 1 1 r 1\n01/01/01\nAlc\xE1zar J\nCaf\xE9 society\n\n");
    QString file = folder->filePath(QStringLiteral("latin1.txt"));
    QVERIFY(TestSupport::writeAll(file, bytes));
    QCOMPARE(window.startImport(file, &plugin, kind, method, 0, code, 0, false), -1);
    QCOMPARE(window.recordModel()->recordNumber(), 0);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Data import"));
    const int first = int(bytes.indexOf(kind == 0 ? '\xE9' : '\xE1')) + 1;
    const int line = int(bytes.left(first).count('\n')) + 1;
    // The code that alone reads the file is named with its reading of the line.
    const QString said = asked.at(0).text;
    QVERIFY2(said.startsWith(QDir::toNativeSeparators(file) + QStringLiteral(" cannot be read as ")
                 + getCodecNames().value(code) + QStringLiteral(": byte ") + QString::number(first)
                 + QStringLiteral(" (line ") + QString::number(line)
                 + QStringLiteral(") is no character of that code.\nRead as ASCII (ISO 8859-1), "
                                  "every byte of the file reads (line ")
                 + QString::number(line) + QStringLiteral(" reads \"")),
        qPrintable(said));
    QVERIFY2(said.endsWith(QStringLiteral("\"): choose ASCII (ISO 8859-1) and import again. "
                                         "Nothing was imported.")),
        qPrintable(said));
    QVERIFY2(said.contains(kind == 0 ? QString::fromUtf8("Café society") : QString::fromUtf8("Alcázar")),
        qPrintable(said));
    // Read in its own code the file imports.
    asked.clear();
    // A test read would return 0 whatever it had read, so the count of 1 is asked of the
    // continuous rows alone.
    if (method == 2)
        QCOMPARE(window.startImport(file, &plugin, kind, method, 0, CodeAscii, 0, false), 1);
}

void TestImportCommand::brokenFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("records");
    QTest::addColumn<QStringList>("said"); // parts of the one message
    // This record is 49 bytes on 5 lines, counting the empty line that ends it. The positions
    // expected in the damaged rows below build on these figures.
    const QByteArray one = "PMID- 1\nTI  - Caf\xC3\xA9 one.\nAU  - Lee A\nDP  - 2001\n\n";
    const QByteArray two = "PMID- 2\nTI  - Caf\xC3\xA9 two.\nAU  - Grey B\nDP  - 2002\n\n";
    // Shift-JIS reads these UTF-8 files too, and so does ISO 8859-1: the user is asked
    // (and here says UTF-8, offered first).
    const QString question = QStringLiteral(
        " reads as Shift-JIS, the code chosen, but other codes read every byte of it too, and "
        "their readings differ.\nLine 2 reads");
    // The final \xC3 is the first half of a UTF-8 character, but in Shift-JIS \xC3 and \xA9 are
    // single-byte katakana, so the chosen code reads the file to its end. Once UTF-8 is taken, the
    // third record turns out to be cut and two remain.
    QTest::newRow("UTF-8 cut inside its last character")
        << one + two + "PMID- 3\nTI  - Na\xC3" << int(CodeShiftJis) << 2 << 2
        << QStringList { question };
    // Zero bytes after the last record count as padding and cost nothing: both records are stored.
    // A zero byte inside a record, as in the row further down, has the whole file refused.
    QTest::newRow("NUL padding") << one + two + QByteArray(8192, '\0') << int(CodeShiftJis) << 2
                                 << 2 << QStringList { question };
    const QByteArray stray = one + "PMID- 2\nTI  - x\x80y\n\n";
    QTest::newRow("one stray byte")
        << stray << int(CodeUtf8) << -1 << 0
        << QStringList { QStringLiteral(" is damaged: byte %1 (line 7) is no character of UTF-8")
                             .arg(stray.indexOf('\x80') + 1),
               "Nothing was imported." };
    QTest::newRow("one stray byte, as Shift-JIS")
        << stray << int(CodeShiftJis) << -1 << 0
        << QStringList { QStringLiteral(" is damaged: byte %1 (line 7) is no character of "
                                        "Shift-JIS")
                             .arg(stray.indexOf('\x80') + 1),
               "Repair the file or export it again" };
    // The length is given because QByteArray would otherwise end the text at its first zero byte.
    // It adds up as 8 for the PMID line, 7 up to the x, the zero byte, the y and two line ends:
    // 19.
    const QByteArray nul = one + QByteArray("PMID- 2\nTI  - x\0y\n\n", 19);
    QTest::newRow("a NUL inside a record")
        << nul << int(CodeUtf8) << -1 << 0
        << QStringList { QStringLiteral(" is damaged: byte %1 (line 7) is a NUL byte")
                             .arg(nul.indexOf('\0') + 1) };
    // Here \xE1 is followed by z or n, and both are valid second bytes in Shift-JIS. No byte fails
    // in the chosen code, so the user gets a question and not a refusal, and Ok takes ISO 8859-1.
    QTest::newRow("Latin-1 garbled under Shift-JIS")
        << QByteArray("PMID- 1\nTI  - Alc\xE1zar and Guzm\xE1n\nAU  - S\xE1nchez A\n\n")
        << int(CodeShiftJis) << 1 << 1
        << QStringList { "reads as Shift-JIS, the code chosen, but every byte of it reads as "
                         "ASCII (ISO 8859-1).\nLine 2 reads",
               QString::fromUtf8("as ASCII (ISO 8859-1): \"TI  - Alc\xC3\xA1zar and Guzm"),
               "Read the file as ASCII (ISO 8859-1)? (No reads it as Shift-JIS.)" };
}

// A cut, padded or damaged file, or one its code garbles, is told as such; a cut file
// imports its whole records and leaves the cut one.
void TestImportCommand::brokenFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, code);
    QFETCH(int, result);
    QFETCH(int, records);
    QFETCH(QStringList, said);
    QString path = createFile(QStringLiteral("refs.ref"));
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    tagPlugin plugin = ImportFixture::importPlugin(QStringLiteral("libpubmed.so"));
    QString file = folder->filePath(QStringLiteral("input.txt"));
    QVERIFY(TestSupport::writeAll(file, bytes));
    QCOMPARE(window.startImport(file, &plugin, 0, 2, 0, code, 0, false), result);
    QCOMPARE(window.recordModel()->recordNumber(), records);
    QCOMPARE(asked.size(), said.isEmpty() ? 0 : 1);
    for (const QString& part : said)
        QVERIFY2(asked.at(0).text.contains(part), qPrintable(asked.at(0).text));
    // Rows are numbered from 1. A replacement character would show that a field was decoded in a
    // code that does not fit it, and a zero character that padding got into a field; the record
    // count alone would reveal neither.
    for (int row = 1; row <= records; ++row) {
        tagDataItems record;
        window.recordModel()->clearItems(&record, 0);
        QCOMPARE(window.recordModel()->getRecord(row, &record), 0);
        for (int i = 1; i < StoredItemCount; ++i) {
            QVERIFY(!record.item[i].contains(QChar(QChar::ReplacementCharacter)));
            QVERIFY(!record.item[i].contains(QChar(0)));
        }
    }
}

// An import stopped by the disk (here a file-size limit: the system refuses each write past
// it, as a full disk does) names the system's reason, and the count it tells is what the
// data file holds.
void TestImportCommand::fullDiskStopNamesItsCause()
{
    QString path = createFile(QStringLiteral("refs.ref"));
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    tagPlugin plugin = ImportFixture::importPlugin(QStringLiteral("libpubmed.so"));
    QByteArray bytes;
    // A record takes about 460 bytes, mostly the 400 letters of its abstract, so the input comes
    // to some 5.5 MB. It stays below the 12 MiB limit itself, while the data set has to outgrow
    // that limit before the last record.
    for (int n = 1; n <= 12000; ++n)
        bytes += "PMID- " + QByteArray::number(n) + "\nTI  - Title " + QByteArray::number(n)
            + "\nAB  - " + QByteArray(400, char('a' + n % 26)) + "\nAU  - Lee A\nDP  - 2001\n\n";
    QString file = folder->filePath(QStringLiteral("big.txt"));
    QVERIFY(TestSupport::writeAll(file, bytes));
    rlimit before {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. With the signal ignored,
    // the write fails with EFBIG instead, and that is the reason the message is checked for.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Just the soft limit is lowered in this copy. The hard limit stays as it was, so the process
    // may raise the soft one again without special rights.
    rlimit limited = before;
    // A few batches fit, then the set's files may grow no more.
    limited.rlim_cur = rlim_t(12 << 20);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const int result = window.startImport(file, &plugin, 0, 2, 0, CodeUtf8, 0, false);
    // Limit and signal handler are put back before the first check, because a failing QVERIFY
    // returns from the function and the tests after it would then run under the limit.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(!asked.isEmpty());
    const QString text = asked.at(0).text;
    QVERIFY2(result >= 0, qPrintable(text));
    QCOMPARE(asked.size(), 1);
    QVERIFY2(text.startsWith(QStringLiteral("The import stopped")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("The system's reason: ")), qPrintable(text));
    QVERIFY2(text.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(text));
    // The lower bound shows that batches were stored before the limit was met, the upper one that
    // the run really stopped early. The figure in the message is compared with the model's count
    // and not with a fixed number, as it depends on how much fits.
    const int stored = window.recordModel()->recordNumber();
    QVERIFY(stored > 0 && stored < 12000);
    QVERIFY2(text.endsWith(QStringLiteral("Records written before it stopped: %1").arg(stored)),
        qPrintable(text));
}

namespace ImportDevice
{
bool failingWrite()
{
    // True stands for a write that fails. No errno is set here, yet the test looks for the EIO
    // text in both rows, so for this one it counts on that reason being supplied on the other side
    // of the hook.
    return true;
}

bool failingSync(int)
{
    // Set before the false return, because the message is checked against the system's text for
    // this very value.
    errno = EIO;
    return false;
}
} // namespace ImportDevice

// A device that fails every write, or every sync (so that the batch cannot be put back
// either): the stop names the system's reason, and a batch neither written nor put back is
// said to read as imported or damaged until the data file is opened again, which puts it
// back.
void TestImportCommand::failingDeviceStopNamesItsCause_data()
{
    QTest::addColumn<bool>("syncs");
    QTest::newRow("writes fail") << false;
    QTest::newRow("syncs fail, the put-back's too") << true;
}

void TestImportCommand::failingDeviceStopNamesItsCause()
{
    QFETCH(bool, syncs);
    QString path = createFile(QStringLiteral("refs.ref"));
    // Held by pointer so that the window can be destroyed in the middle of the test, before a
    // second one opens the same data file.
    auto window = std::make_unique<MainWindow>(0, false, true);
    QCOMPARE(window->openDataFiles(path, true, 0), 0);
    tagPlugin plugin = ImportFixture::importPlugin(QStringLiteral("libpubmed.so"));
    // The session's first change is made while the disk still works.
    const QString one = folder->filePath(QStringLiteral("one.txt"));
    QVERIFY(TestSupport::writeAll(one, "PMID- 99\nTI  - First\nAU  - Lee A\nDP  - 2001\n\n"));
    QString first = one;
    QCOMPARE(window->startImport(first, &plugin, 0, 2, 0, CodeUtf8, 0, false), 1);
    asked.clear();
    // The count that has to survive: it is compared once in the window whose import failed and
    // once more after the data file has been opened again.
    const int before = window->recordModel()->recordNumber();
    QByteArray bytes;
    for (int n = 1; n <= 40; ++n)
        bytes += "PMID- " + QByteArray::number(n) + "\nTI  - Title " + QByteArray::number(n)
            + "\nAU  - Lee A\nDP  - 2001\n\n";
    QString file = folder->filePath(QStringLiteral("forty.txt"));
    QVERIFY(TestSupport::writeAll(file, bytes));
    // One hook is set per row. With failing writes a batch can still be put back; with failing
    // syncs the put-back fails as well, and changesNotPutBack() has to tell the two apart.
    if (syncs) {
        setSyncOverride(ImportDevice::failingSync);
    } else {
        DataFile::setWriteFailure(ImportDevice::failingWrite);
    }
    window->startImport(file, &plugin, 0, 2, 0, CodeUtf8, 0, false);
    // Both hooks are cleared whichever was set, ahead of the checks and of the second opening,
    // which needs a working disk to put the batch back.
    setSyncOverride(nullptr);
    DataFile::setWriteFailure(nullptr);
    QVERIFY(!asked.isEmpty());
    const QString text = asked.at(0).text;
    QVERIFY2(text.startsWith(QStringLiteral("The import stopped")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("The system's reason: ")), qPrintable(text));
    QVERIFY2(text.contains(QString::fromLocal8Bit(std::strerror(EIO))), qPrintable(text));
    QVERIFY2(
        text.contains(QStringLiteral("Records written before it stopped: 0")), qPrintable(text));
    const bool unsure = window->recordModel()->database()->changesNotPutBack();
    QCOMPARE(unsure, syncs);
    QVERIFY2(text.contains(QStringLiteral("until the data file is opened again")) == unsure,
        qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("check the data file")), qPrintable(text));
    QCOMPARE(window->recordModel()->recordNumber(), before);
    // Destroyed first, so that the count below comes from a new opening of the files and not from
    // what the failed window still holds.
    window.reset();
    // The next opening reads the set as before the import.
    MainWindow again(0, false, true);
    QCOMPARE(again.openDataFiles(path, true, 0), 0);
    QCOMPARE(again.recordModel()->recordNumber(), before);
}

// A file whose chosen code another reading doubts is asked about once: the run after its
// test read keeps the answer, and reads the file in the code taken.
void TestImportCommand::runAfterTestReadAsksOnce()
{
    QString path = createFile(QStringLiteral("refs.ref"));
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    tagPlugin plugin = ImportFixture::importPlugin(QStringLiteral("libpubmed.so"));
    QString file = folder->filePath(QStringLiteral("utf8.txt"));
    QVERIFY(TestSupport::writeAll(file, "PMID- 1\nTI  - Caf\xC3\xA9 society\nAU  - Lee A\n\n"));
    // A test read brings up the question. The bytes \xC3\xA9 are one character in UTF-8 but two
    // valid ones in ISO 8859-1, so the chosen code reads the file without an error. The handler's
    // Ok takes UTF-8.
    QCOMPARE(window.startImport(file, &plugin, 0, 0, 0, CodeAscii, 0, false), 0);
    QCOMPARE(asked.size(), 1);
    // UTF-8 is offered first among the codes that read the file too.
    QVERIFY(asked.at(0).text.contains(QStringLiteral("as UTF-8: \"TI  - Caf")));
    // The last argument is true for the run that follows a test read. CodeAscii is passed again on
    // purpose: the accented title checked below can come out right only if the kept answer goes
    // before this argument.
    QCOMPARE(window.startImport(file, &plugin, 0, 2, 0, CodeAscii, 0, true), 1);
    QCOMPARE(asked.size(), 1);
    tagDataItems record;
    window.recordModel()->clearItems(&record, 0);
    QCOMPARE(window.recordModel()->getRecord(1, &record), 0);
    QCOMPARE(record.item[2], QString::fromUtf8("Caf\xC3\xA9 society"));
}

// Kind 7 comes together with a tagPlugin that names no plugin. The message has to be about the
// kind, so the kind must be judged before the plugin is looked at.
void TestImportCommand::unknownKind()
{
    QString path = createFile(QStringLiteral("refs.ref"));
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    tagPlugin none;
    QString file = folder->filePath(QStringLiteral("input.txt"));
    TestSupport::writeAll(file, "x\n");
    QCOMPARE(window.startImport(file, &none, 7, 2, 0, CodeUtf8, 0, false), -1);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Data import"));
    QCOMPARE(
        asked.at(0).text, QStringLiteral("The import kind 7 is not known: nothing was imported."));
}

VORN_TEST_MAIN(TestImportCommand)
#include "tst_importcommand.moc"
