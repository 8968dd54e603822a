/*
 * Runs ExchangeOutput with plug-in libraries and checks the bytes, clipboard text, return value
 * and stored option that come out. Before a test row, init() builds a fresh two-record data file;
 * the test then calls installPlugin() to lay out a temporary bundle and passes the resulting
 * tagPlugin to output(). Environment variables steer the fixture library, and cleanup() removes
 * them again. A non-empty path exports to a file, an empty one to the clipboard; the result is the
 * number of records written, or -1 on failure.
 */
#include "../recordui/modelfixture.h"
#include "../store/limitedwrites.h"
#include "bundlepaths.h"
#include "characters.h"
#include "datamodel.h"
#include "exchangeoutput.h"
#include "pluginaccess.h"
#include "savefilecommit.h"
#include "settings.h"
#include "testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <cerrno>

namespace
{
// Record 1 gets an ASCII title and record 2 a Japanese one, so a single export covers both cases.
// The expected outputs hold just item 2, one title to a line.
void fillExchangeRecord(int k, tagDataItems& r)
{
    r.item[1] = QStringLiteral("Author %1").arg(k);
    r.item[2] = k == 1 ? QStringLiteral("X") : QString::fromUtf8("日本");
    r.item[4] = QStringLiteral("2001");
    r.item[8] = QStringLiteral("EJ");
}
} // namespace

class TestExchangeOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void characterCodes_data();
    void characterCodes();
    void optionBits();
    void unusablePluginKeepsOldFile_data();
    void unusablePluginKeepsOldFile();
    void unreadableRecordsSkipped();
    void unreadableRecordKeepsOldFile();
    void clipboard();
    void leftWidgetsGoBeforeUnload();
    void failingDiskSaysWhy_data();
    void failingDiskSaysWhy();

private:
    tagPlugin installPlugin(const QString& source, const QString& name);

    QTemporaryDir folder;
    std::unique_ptr<QTemporaryDir> bundle;
    std::unique_ptr<DataModel> model;
};

void TestExchangeOutput::initTestCase()
{
    QVERIFY(folder.isValid());
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(folder));
    ExchangeOutput::setProgressDelay(0);
}

void TestExchangeOutput::init()
{
    // Static because the folder is shared by the whole run: refs1.ref, then refs2.ref, so no
    // earlier data file is reused.
    static int files = 0;
    model = std::make_unique<DataModel>();
    const QString name = QStringLiteral("refs%1.ref").arg(++files);
    QVERIFY(!ModelFixture::createFile(
        *model, folder.filePath(name), QVector<bool>(8, false), 2, fillExchangeRecord)
                 .isEmpty());
}

void TestExchangeOutput::cleanup()
{
    // These settings belong to the process, not to one test; left set, an option of -1 would also
    // cancel the exports of a later test that sets none.
    BundlePaths::setExecutableFolder(QString());
    qunsetenv("VORN_FIXTURE_OPTION");
    qunsetenv("VORN_FIXTURE_LEAVE_WIDGET");
}

// A plug-in library in PlugIns/export of a bundle of its own.
tagPlugin TestExchangeOutput::installPlugin(const QString& source, const QString& name)
{
    bundle = std::make_unique<QTemporaryDir>();
    QDir().mkpath(bundle->filePath(QStringLiteral("PlugIns/export")));
    QDir().mkpath(bundle->filePath(QStringLiteral("bin")));
    // A source that does not exist copies nothing and is not reported here; the "missing file" row
    // relies on that to get a path with no library behind it.
    QFile::copy(QStringLiteral(VORN_FIXTURE_PLUGINS "/") + source,
        bundle->filePath(QStringLiteral("PlugIns/export/") + name));
    // Has to come before kindFolder() below: with bin as the executable folder, "export" must
    // resolve to PlugIns/export beside it, where the copy lies.
    BundlePaths::setExecutableFolder(bundle->filePath(QStringLiteral("bin")));
    tagPlugin plugin;
    plugin.path = PluginAccess::kindFolder(QStringLiteral("export")) + QLatin1Char('/') + name;
    return plugin;
}

void TestExchangeOutput::characterCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("expected");
    // The length 6 is given because the UTF-16 bytes contain zeros, at which a plain literal would
    // end: FF FE is the mark, 58 00 is X, 0A 00 the line feed.
    QTest::newRow("UTF-16 with mark") << int(CodeUtf16Bom)
                                      << (QByteArray("\xFF\xFE\x58\x00\x0A\x00", 6)
                                             + TestSupport::utf16le(QString::fromUtf8("日本\n")));
    QTest::newRow("UTF-8 with mark") << int(CodeUtf8Bom) << QByteArray("\xEF\xBB\xBFX\n日本\n");
    QTest::newRow("Shift-JIS") << int(CodeShiftJis) << QByteArray("X\n\x93\xFA\x96\x7B\n");
    QTest::newRow("ASCII") << int(CodeAscii) << QByteArray("X\n??\n");
}

void TestExchangeOutput::characterCodes()
{
    QFETCH(int, code);
    QFETCH(QByteArray, expected);
    tagPlugin plugin = installPlugin(
        QStringLiteral("libfixtureexport.so"), QStringLiteral("libfixtureexport.so"));
    QString path = folder.filePath(QStringLiteral("out.fix"));
    ExchangeOutput output(model.get(), nullptr);
    QCOMPARE(output.output(path, plugin, { 1, 2 }, code), 2);
    QCOMPARE(TestSupport::readAll(path), expected);
}

void TestExchangeOutput::optionBits()
{
    tagPlugin plugin = installPlugin(
        QStringLiteral("libfixtureexport.so"), QStringLiteral("libfixtureexport.so"));
    QString path = folder.filePath(QStringLiteral("bits.fix"));
    // An answer of 7 is stored as 3: of binary 111 the two low bits are kept. The key is the
    // library's file name without its .so ending.
    qputenv("VORN_FIXTURE_OPTION", "7");
    {
        ExchangeOutput output(model.get(), nullptr);
        QCOMPARE(output.output(path, plugin, { 1 }, CodeUtf8), 1);
    }
    QCOMPARE(Settings()
                 .read(QStringLiteral("export/plugin"), QStringLiteral("libfixtureexport"))
                 .toInt(),
        3);
    // 0: the dialog was closed without a choice; the bits stay and the export goes on.
    qputenv("VORN_FIXTURE_OPTION", "0");
    ExchangeOutput output(model.get(), nullptr);
    QCOMPARE(output.output(path, plugin, { 2 }, CodeUtf8), 1);
    QCOMPARE(Settings()
                 .read(QStringLiteral("export/plugin"), QStringLiteral("libfixtureexport"))
                 .toInt(),
        3);
}

void TestExchangeOutput::unusablePluginKeepsOldFile_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("option");
    // This row and "missing file" use option 0, which lets an export go on (see optionBits), so
    // the -1 they expect comes from the library itself.
    QTest::newRow("another kind's library") << "libfixtureimport.so"
                                            << "libfixtureimport.so" << QByteArray("0");
    QTest::newRow("options cancelled") << "libfixtureexport.so"
                                       << "libfixtureexport.so" << QByteArray("-1");
    QTest::newRow("missing file") << "libnothing.so"
                                  << "libnothing.so" << QByteArray("0");
}

void TestExchangeOutput::unusablePluginKeepsOldFile()
{
    QFETCH(QString, source);
    QFETCH(QString, name);
    QFETCH(QByteArray, option);
    tagPlugin plugin = installPlugin(source, name);
    qputenv("VORN_FIXTURE_OPTION", option);
    QString path = folder.filePath(QStringLiteral("old.fix"));
    QVERIFY(TestSupport::writeAll(path, "old contents"));
    // Known contents in both targets make an unwanted write visible; the second call below, with
    // an empty path, aims at the clipboard.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    ExchangeOutput output(model.get(), nullptr);
    QCOMPARE(output.output(path, plugin, { 1, 2 }, CodeUtf8), -1);
    QCOMPARE(TestSupport::readAll(path), QByteArray("old contents"));
    QString none;
    QCOMPARE(output.output(none, plugin, { 1, 2 }, CodeUtf8), -1);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
}

void TestExchangeOutput::unreadableRecordsSkipped()
{
    tagPlugin plugin = installPlugin(
        QStringLiteral("libfixtureexport.so"), QStringLiteral("libfixtureexport.so"));
    QString path = folder.filePath(QStringLiteral("skip.fix"));
    ExchangeOutput output(model.get(), nullptr);
    // The data file holds records 1 and 2, so 9 and 0 lie outside it on either side. Record 1 is
    // still written because no earlier skip.fix exists to be lost.
    QCOMPARE(output.output(path, plugin, { 9, 1, 0 }, CodeUtf8), 1);
    QCOMPARE(output.skippedRecords(), 2);
    QCOMPARE(TestSupport::readAll(path), QByteArray("X\n"));
}

// Records left out never replace an old file: it stays byte for byte.
void TestExchangeOutput::unreadableRecordKeepsOldFile()
{
    tagPlugin plugin = installPlugin(
        QStringLiteral("libfixtureexport.so"), QStringLiteral("libfixtureexport.so"));
    QString path = folder.filePath(QStringLiteral("kept.fix"));
    QVERIFY(TestSupport::writeAll(path, "old contents"));
    ExchangeOutput output(model.get(), nullptr);
    QCOMPARE(output.output(path, plugin, { 9, 1, 0 }, CodeUtf8), -1);
    QCOMPARE(output.failure(), ExchangeOutput::UnreadableRecords);
    QCOMPARE(output.skippedRecords(), 2);
    QCOMPARE(TestSupport::readAll(path), QByteArray("old contents"));
    // Every record read: the file is replaced.
    QCOMPARE(output.output(path, plugin, { 1 }, CodeUtf8), 1);
    QCOMPARE(TestSupport::readAll(path), QByteArray("X\n"));
}

void TestExchangeOutput::clipboard()
{
    tagPlugin plugin = installPlugin(
        QStringLiteral("libfixtureexport.so"), QStringLiteral("libfixtureexport.so"));
    QString none;
    ExchangeOutput output(model.get(), nullptr);
    // Records come out in the order asked for, 2 before 1. Although a code with a mark is chosen,
    // the clipboard text starts directly with the first title.
    QCOMPARE(output.output(none, plugin, { 2, 1 }, CodeUtf16Bom), 2);
    QCOMPARE(QApplication::clipboard()->text(), QString::fromUtf8("日本\nX\n"));
}

void TestExchangeOutput::leftWidgetsGoBeforeUnload()
{
    tagPlugin plugin = installPlugin(
        QStringLiteral("libfixtureexport.so"), QStringLiteral("libfixtureexport.so"));
    qputenv("VORN_FIXTURE_LEAVE_WIDGET", "1");
    QWidget window;
    // The window's own child has to survive: the final list must hold exactly this widget and none
    // left by the plug-in.
    auto* own = new QWidget(&window);
    QString path = folder.filePath(QStringLiteral("widget.fix"));
    {
        ExchangeOutput output(model.get(), &window);
        QCOMPARE(output.output(path, plugin, { 1 }, CodeUtf8), 1);
    }
    QCOMPARE(window.findChildren<QWidget*>(), QList<QWidget*> { own });
}

VORN_TEST_MAIN(TestExchangeOutput)
void TestExchangeOutput::failingDiskSaysWhy_data()
{
    QTest::addColumn<bool>("syncFails");
    QTest::addColumn<QString>("reason");
    QTest::newRow("full disk") << false << "File too large";
    QTest::newRow("EIO at sync") << true << "Input/output error";
}

// A failed export names the system's reason, never an unknown error; the earlier file stays.
void TestExchangeOutput::failingDiskSaysWhy()
{
    QFETCH(bool, syncFails);
    QFETCH(QString, reason);
    tagPlugin plugin = installPlugin(
        QStringLiteral("libfixtureexport.so"), QStringLiteral("libfixtureexport.so"));
    QString path = folder.filePath(QStringLiteral("failing.fix"));
    QVERIFY(TestSupport::writeAll(path, "o"));
    const auto run = [&]() {
        ExchangeOutput output(model.get(), nullptr);
        return output.output(path, plugin, { 1, 2 }, CodeUtf8) == -1
            && output.failure() == ExchangeOutput::WriteFailed && output.errorString() == reason;
    };
    if (syncFails) {
        setSyncOverride([](int) {
            // The expected reason is the system text for errno, so the replacement sync sets it
            // before reporting failure; EIO reads as "Input/output error".
            errno = EIO;
            return false;
        });
        const bool told = run();
        // Reset before QVERIFY, which returns from the function on failure and would leave the
        // failing sync in place for whatever runs next.
        setSyncOverride(nullptr);
        QVERIFY(told);
    } else {
        // The export needs 9 bytes in UTF-8 (X and a line feed, then two characters of three bytes
        // and a line feed), more than the limit of 2 lets through, while the old one-byte file
        // fits. 0 stands for success.
        QCOMPARE(runWithFileLimit(2, [&]() { return run() ? 0 : 1; }), 0);
    }
    QCOMPARE(TestSupport::readAll(path), QByteArray("o"));
}

#include "tst_exchangeoutput.moc"
