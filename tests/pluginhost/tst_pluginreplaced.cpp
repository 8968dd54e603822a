// A plug-in file rewritten in place or replaced by rename between two uses of its kind: the
// second use runs the newer build, nothing crashes, and no plug-in file is ever mapped
// from its folder. A plug-in refused at its use is named with the reason on every path.
#include "../recordui/modelfixture.h"
#include "bundlepaths.h"
#include "datamodel.h"
#include "editrun.h"
#include "exchangeoutput.h"
#include "pluginaccess.h"
#include "plugindownload.h"
#include "pluginimport.h"
#include "plugininterfaces.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace
{
// The fields hold the record number, so record 1 reads "Author 1" and "title 1". The year in item
// 4 is the same in every record, and the add-in query in use() repeats it.
void fillRecord(int k, tagDataItems& r)
{
    r.item[1] = QStringLiteral("Author %1").arg(k);
    r.item[2] = QStringLiteral("title %1").arg(k);
    r.item[4] = QStringLiteral("2001");
}

// A kind other than the first three gets the add-in fixture, "download" included, so
// readerOfDownloadNamed() spells out its file names instead of going through here.
const char* fixtureOf(const QString& kind)
{
    if (kind == QLatin1String("import"))
        return "fixtureimport";
    if (kind == QLatin1String("export"))
        return "fixtureexport";
    if (kind == QLatin1String("edit"))
        return "fixtureauthor";
    return "fixtureaddinshow";
}
} // namespace

// Runs each row in a fresh plug-in folder with its own data file. The two data-driven tests share
// one pattern: install() puts a library in place, the test changes that file, and use() runs it as
// the program would, giving back either the plug-in's text or the refusal.
class TestPluginReplaced : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void newerBuildAtNextUse_data();
    void newerBuildAtNextUse();
    void refusedAtUseNamed_data();
    void refusedAtUseNamed();
    void readerOfDownloadNamed();

private:
    QString install(const QString& kind, const QString& source);
    // One use of the plug-in at path as its command makes it: the text the plug-in gave
    // back, or empty with what the user is told in refusal.
    QString use(const QString& kind, const QString& path, QString* refusal);
    bool mapsFromBundle() const;
    bool sameSizeBuilds(
        const QString& builtOlder, const QString& builtNewer, QString* older, QString* newer);

    // Lives as long as the test object and collects the settings, data files, inputs, outputs and
    // padded builds of all rows, so names that must not clash between rows have to differ.
    QTemporaryDir folder;
    // Replaced for every row, so no plug-in file or changed mode carries over from one row to the
    // next.
    std::unique_ptr<QTemporaryDir> bundle;
    std::unique_ptr<DataModel> model;
    QString dataFile;
};

void TestPluginReplaced::initTestCase()
{
    QVERIFY(folder.isValid());
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(folder));
    ExchangeOutput::setProgressDelay(0);
    qputenv("VORN_FIXTURE_SHOW_BUILD", "1");
}

void TestPluginReplaced::init()
{
    // Counts over all rows because the folder outlives them: the first row gets refs1.ref, the
    // second refs2.ref.
    static int files = 0;
    bundle = std::make_unique<QTemporaryDir>();
    for (const char* kind : { "import", "export", "edit", "addin", "download" })
        QVERIFY(QDir().mkpath(bundle->filePath(QStringLiteral("PlugIns/") + QLatin1String(kind))));
    QVERIFY(QDir().mkpath(bundle->filePath(QStringLiteral("bin"))));
    // Must be set again for each row, as cleanup() deletes the folder the previous row pointed to.
    // The bin folder stands beside PlugIns in the bundle.
    BundlePaths::setExecutableFolder(bundle->filePath(QStringLiteral("bin")));
    model = std::make_unique<DataModel>();
    dataFile = ModelFixture::createFile(*model,
        folder.filePath(QStringLiteral("refs%1.ref").arg(++files)), QVector<bool>(6, false), 2,
        fillRecord);
    QVERIFY(!dataFile.isEmpty());
}

// QtTest calls this after failed and skipped rows too. The executable folder is set away from the
// bundle before the bundle is deleted, so it does not go on naming a folder that is gone.
void TestPluginReplaced::cleanup()
{
    model.reset();
    BundlePaths::setExecutableFolder(QString());
    qunsetenv("VORN_FIXTURE_READER");
    bundle.reset();
}

// The fixture library source (a path under the fixture folder) as lib<fixture>.so of the
// kind folder, mode 755 whatever the umask.
QString TestPluginReplaced::install(const QString& kind, const QString& source)
{
    // The name comes from the kind, not from the source. A padded copy called
    // older-libfixtureimport.so therefore lands as libfixtureimport.so, and another kind's library
    // can be put under this kind's name.
    const QString target = PluginAccess::kindFolder(kind) + QStringLiteral("/lib")
        + QLatin1String(fixtureOf(kind)) + QStringLiteral(".so");
    // QFile::copy does not overwrite, so a caller that installs over an existing plug-in must
    // remove it first.
    QFile::copy(source, target);
    QFile::setPermissions(target,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
            | QFileDevice::ExeOther);
    return target;
}

// The kind picks one of four paths, with the add-in as the one left over. The refusal is cleared
// at the start, so callers can reuse one string and take an empty one to mean that the plug-in was
// accepted.
QString TestPluginReplaced::use(const QString& kind, const QString& path, QString* refusal)
{
    refusal->clear();
    tagPlugin plugin;
    plugin.path = path;
    if (kind == QLatin1String("import")) {
        const QString input = folder.filePath(QStringLiteral("input.txt"));
        TestSupport::writeAll(input, "first line\n\n");
        PluginImport source(model.get(), &plugin, nullptr);
        // A refused plug-in shows as a source that is not ready, so this has to be asked before
        // the import is started.
        if (!source.isReady()) {
            *refusal = source.failureDetail();
            return QString();
        }
        QString file = input;
        tagDataItems record;
        model->clearItems(&record, 0);
        int answer = source.startImport(file, &record, CodeUtf8);
        // Reads on while the answer is not negative and has neither of its two lowest bits set. An
        // answer of 0 or 4 reads again; 1 ends with a record, 2 or -1 without one.
        while (answer >= 0 && !(answer & 1) && !(answer & 2))
            answer = source.readFile(&record);
        // An import that ran but gave nothing yields "no record" rather than an empty text, so it
        // cannot pass for a refusal.
        return answer >= 0 && (answer & 1) ? record.item[2] : QStringLiteral("no record");
    }
    if (kind == QLatin1String("export")) {
        QString output = folder.filePath(QStringLiteral("out.fix"));
        ExchangeOutput exporter(model.get(), nullptr);
        // One record is asked for, so any result but 1 counts as a refusal and the exporter's own
        // message is handed on.
        if (exporter.output(output, plugin, { 1 }, CodeUtf8) != 1) {
            *refusal = exporter.errorString();
            return QString();
        }
        // Trimming drops the line break at the end, which would otherwise defeat the callers'
        // check of how the text ends.
        return QString::fromUtf8(TestSupport::readAll(output)).trimmed();
    }
    if (kind == QLatin1String("edit")) {
        plugin.function = 1;
        model->select(1);
        const EditRunReport report
            = EditRun::run(model.get(), plugin, dataFile, folder.path(), { 1 }, nullptr);
        if (!report.loaded) {
            *refusal = EditRun::reportText(report, path);
            return QString();
        }
        // The result is read back from the model, which shows what the edit really left in the
        // record. A second use in the same row works on the record the first one edited, so only
        // the ending of the text tells the builds apart.
        tagDataItems record;
        model->clearItems(&record, PlainAccess);
        model->getRecord(1, &record);
        return record.item[1];
    }
    // An add-in, as the show command loads it.
    PluginLoader loader;
    QString problem;
    if (!PluginAccess::open(loader, kind, path, nullptr, nullptr, nullptr, &problem)) {
        *refusal = PluginAccess::refusal(path, problem);
        return QString();
    }
    // The cast is right only because import, export and edit have returned above; a further kind
    // needs its own branch before this point.
    auto* addin
        = static_cast<AddinInterface*>(PluginAccess::kindInterface(loader.instance(), kind));
    const QString log = folder.filePath(QStringLiteral("calls.log"));
    // The log has the same name in every use, so an old one is removed lest its text be taken for
    // the answer of this call.
    QFile::remove(log);
    // Set around start() alone, so that later calls do not write to this log.
    qputenv("VORN_FIXTURE_ADDIN_LOG", QFile::encodeName(log));
    tagDataItems query;
    model->clearItems(&query, 0);
    query.item[4] = QStringLiteral("2001");
    addin->start(&query, false, nullptr);
    qunsetenv("VORN_FIXTURE_ADDIN_LOG");
    // The add-in stays loaded, as the update add-in does.
    return QString::fromUtf8(TestSupport::readAll(log)).trimmed();
}

// Copies of the two builds of one size: the shorter is padded with zero bytes at its end,
// which the loader never reads. Built with debug information their sizes differ by the
// length of the build folder's path, which the test must not depend on.
bool TestPluginReplaced::sameSizeBuilds(
    const QString& builtOlder, const QString& builtNewer, QString* older, QString* newer)
{
    QByteArray first = TestSupport::readAll(builtOlder);
    QByteArray second = TestSupport::readAll(builtNewer);
    // An empty result stands for a build that could not be read; the caller's check then stops the
    // row before anything is installed.
    if (first.isEmpty() || second.isEmpty())
        return false;
    // With sizes of 1000 and 1040 bytes the first gets 40 zero bytes and the second none.
    const qsizetype size = qMax(first.size(), second.size());
    first.append(size - first.size(), '\0');
    second.append(size - second.size(), '\0');
    *older = folder.filePath(QStringLiteral("older-") + QFileInfo(builtOlder).fileName());
    *newer = folder.filePath(QStringLiteral("newer-") + QFileInfo(builtNewer).fileName());
    return TestSupport::writeAll(*older, first) && TestSupport::writeAll(*newer, second);
}

// Whether a library is mapped from the bundle's plug-in folder.
bool TestPluginReplaced::mapsFromBundle() const
{
    // Linux lists the files mapped into the process here with their paths, and a file since
    // replaced by rename stays listed while it is mapped. Libraries left loaded by earlier rows do
    // not match, as each row's bundle has its own path.
    const QByteArray maps = TestSupport::readAll(QStringLiteral("/proc/self/maps"));
    return maps.contains(QFile::encodeName(bundle->path() + QStringLiteral("/PlugIns")));
}

void TestPluginReplaced::newerBuildAtNextUse_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("byRename");
    // Four kinds and two ways of replacing give eight rows.
    for (const char* kind : { "import", "export", "edit", "addin" }) {
        QTest::addRow("%s rewritten in place", kind) << QString::fromLatin1(kind) << false;
        QTest::addRow("%s replaced by rename", kind) << QString::fromLatin1(kind) << true;
    }
}

// Uses the older build, keeps a second load of it open, replaces the file and uses it again. Since
// both builds have one size, the size alone cannot reveal the change.
void TestPluginReplaced::newerBuildAtNextUse()
{
    QFETCH(QString, kind);
    QFETCH(bool, byRename);
    const QString fixture = QLatin1String(fixtureOf(kind));
    QString older;
    QString newer;
    // Another build of the same size, as an administrator's copy brings it.
    QVERIFY(sameSizeBuilds(QStringLiteral(VORN_FIXTURE_PLUGINS "/lib") + fixture + ".so",
        QStringLiteral(VORN_FIXTURE_PLUGINS "/newer/lib") + fixture + ".so", &older, &newer));
    QCOMPARE(QFileInfo(newer).size(), QFileInfo(older).size());
    // Guards the test itself: with identical builds the replacement would change nothing.
    QVERIFY(TestSupport::readAll(newer) != TestSupport::readAll(older));
    const QString path = install(kind, older);

    QString refusal;
    const QString first = use(kind, path, &refusal);
    QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
    QVERIFY2(first.endsWith(QLatin1String(" build 1")), qPrintable(first));
    // A plug-in kept loaded across the change, as the update add-in is.
    PluginLoader kept;
    // Opened before the file changes and held until the end, so the replacement happens under a
    // loaded plug-in.
    PluginInterface* keptPlugin = PluginAccess::open(kept, kind, path);
    QVERIFY(keptPlugin != nullptr);

    if (byRename) {
        // The copy lies in the same folder so that the rename stays within one file system. It
        // gives the path a new file and leaves the old one intact for whoever has it open.
        const QString aside = path + QStringLiteral(".new");
        QVERIFY(QFile::copy(newer, aside));
        // The system call replaces an existing target, which QFile::rename refuses to do.
        QVERIFY(::rename(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData())
            == 0);
    } else {
        // As cp does: the same file, truncated and written again.
        QFile file(path);
        // Truncating keeps the same file on disk, so code mapped straight from it would change or
        // vanish under the running plug-in. This is the harsher of the two cases.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.write(TestSupport::readAll(newer)) == QFileInfo(newer).size());
        // Closing writes out what is still buffered; without it the comparison and the next load
        // could meet an incomplete file.
        file.close();
    }
    QCOMPARE(TestSupport::readAll(path), TestSupport::readAll(newer));

    // The kept one still answers from the code it was loaded with.
    QString name;
    QString function;
    // This call runs code of the kept library after the change, so a mapping of the rewritten file
    // would show up here as a crash or a wrong answer.
    QCOMPARE(keptPlugin->pluginInformation(name, function, PluginVersion) >= 0, true);
    const QString second = use(kind, path, &refusal);
    QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
    QVERIFY2(second.endsWith(QLatin1String(" build 2")), qPrintable(second));
    // Asked while the kept plug-in is still loaded, so that its mapping is covered too; unloading
    // it first would weaken the check.
    QVERIFY(!mapsFromBundle());
    kept.unload();
}

void TestPluginReplaced::refusedAtUseNamed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason");
    // Four kinds and four changes give sixteen rows. In the last change an edit plug-in is
    // replaced by an import library and the other kinds by an edit library, so the kind found
    // always differs from the kind expected.
    for (const char* kind : { "import", "export", "edit", "addin" }) {
        QTest::addRow("%s mode 775", kind) << QString::fromLatin1(kind) << "mode"
                                           << "it is writable by others than its owner (mode 775)";
        QTest::addRow("%s of another user", kind) << QString::fromLatin1(kind) << "owner"
                                                  << "it belongs to another user";
        QTest::addRow("%s damaged", kind)
            << QString::fromLatin1(kind) << "damaged"
            << "it is damaged or no plug-in (it carries no plug-in description)";
        QTest::addRow("%s of another kind", kind)
            << QString::fromLatin1(kind) << "kind"
            << (kind == QLatin1String("edit") ? "it is a plug-in of the kind \"import\""
                                              : "it is a plug-in of the kind \"edit\"");
    }
}

// The file passes the chooser's look and changes before it is used.
void TestPluginReplaced::refusedAtUseNamed()
{
    QFETCH(QString, kind);
    QFETCH(QString, change);
    QFETCH(QString, reason);
    const QString fixture = QLatin1String(fixtureOf(kind));
    const QString path
        = install(kind, QStringLiteral(VORN_FIXTURE_PLUGINS "/lib") + fixture + ".so");
    // Shows that the untouched file is acceptable, so the refusal further down can only come from
    // the change made in between.
    QVERIFY(PluginAccess::acceptableFile(kind, path));
    if (change == QLatin1String("mode")) {
        // Group write adds 020 to the installed 755, which gives the 775 named in the expected
        // reason.
        QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteGroup));
    } else if (change == QLatin1String("owner")) {
        // Without root the row is skipped, since chown to another user would fail.
        if (::getuid() != 0)
            QSKIP("Only root can hand a file to another user");
        QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
    } else if (change == QLatin1String("damaged")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The literal is split because "\x7fE" would be read as one longer hex escape. The file
        // has 407 bytes: seven that begin like an ELF library, then 400 of filler. It is flushed
        // when the block ends, before the plug-in is used.
        file.write(QByteArray("\x7f"
                              "ELF\x02\x01\x01")
            + QByteArray(400, '\x5a'));
    } else {
        // Another kind's library under this plug-in's name.
        const QString other = kind == QLatin1String("edit") ? QStringLiteral("fixtureimport")
                                                            : QStringLiteral("fixturememo");
        // Needed because the copy in install() does not overwrite; the new library gets the same
        // path, as the kind is unchanged.
        QFile::remove(path);
        install(kind, QStringLiteral(VORN_FIXTURE_PLUGINS "/lib") + other + ".so");
    }
    QString refusal;
    QVERIFY(use(kind, path, &refusal).isEmpty());
    const QString named = QStringLiteral("The plugin lib") + fixture
        + QStringLiteral(".so cannot be used: ") + reason;
    // The reason is the same on every path but its frame differs: export starts in lower case and
    // has no full stop, edit adds that no record was changed, import and add-in just end the
    // sentence.
    if (kind == QLatin1String("export"))
        QCOMPARE(refusal,
            QStringLiteral("the plugin lib") + fixture + QStringLiteral(".so cannot be used: ")
                + reason);
    else if (kind == QLatin1String("edit"))
        QCOMPARE(refusal, named + QStringLiteral(".\nNo record has been changed."));
    else
        QCOMPARE(refusal, named + QLatin1Char('.'));
}

// A download plug-in whose import reader was changed after it was chosen names the reader.
void TestPluginReplaced::readerOfDownloadNamed()
{
    const QString reader = PluginAccess::kindFolder(QStringLiteral("import"))
        + QStringLiteral("/libfixtureimport.so");
    QVERIFY(QFile::copy(QStringLiteral(VORN_FIXTURE_PLUGINS "/libfixtureimport.so"), reader));
    const QString downloader = PluginAccess::kindFolder(QStringLiteral("download"))
        + QStringLiteral("/libfixturedownload.so");
    QVERIFY(QFile::copy(QStringLiteral(VORN_FIXTURE_PLUGINS "/libfixturedownload.so"), downloader));
    // Both files get mode 664 at first: read and write for owner and group, read for others.
    for (const QString& file : { reader, downloader })
        QVERIFY(QFile::setPermissions(file,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                | QFileDevice::WriteGroup | QFileDevice::ReadOther));
    // The downloader goes back to 600, so the reader is the only file left with a reason for
    // refusal, and the message must name it although the downloader was the plug-in chosen.
    QVERIFY(QFile::setPermissions(downloader, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    tagPlugin plugin;
    plugin.path = downloader;
    PluginDownload source(model.get(), &plugin, nullptr);
    QVERIFY(!source.isReady());
    QCOMPARE(source.failure(), int(ImportSource::LoadFailed));
    QCOMPARE(source.failureDetail(),
        QStringLiteral("The plugin libfixtureimport.so cannot be used: it is writable by others "
                       "than its owner (mode 664)."));
}

VORN_TEST_MAIN(TestPluginReplaced)
#include "tst_pluginreplaced.moc"
