/*
 * Loads the link-update plug-in from the build tree and compares the memo it returns, the files on
 * disk and its list of unplaced files with what each case expects. The loader and the plug-in
 * object live for the whole run, while a fresh temporary tree is built around each test, so the
 * plug-in's own state carries over from test to test but files do not. Tests lay out files, then
 * hand a memo to a helper that passes the data file's path and the settings folder before the
 * edit. Cases needing a file size limit, another user or another umask run in child processes,
 * which answer by exit code or by text sent to the parent. Failures of linking and syncing are
 * forced through functions looked up in the loaded library, and are switched off again before
 * anything is compared.
 */
#include "bundlepaths.h"
#include "dataitems.h"
#include "pluginaccess.h"
#include "plugininterfaces.h"
#include "pluginsettings.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <utility>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The link-update plug-in, loaded from the build tree's PlugIns/edit: "Link:" lines of
// the Memo become files in the record's own folder, and nothing outside is touched.
class TestLinkUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void memo_data();
    void memo();
    void linkPathCopies();
    void keepsSameName();
    void sameNamesInOneMemo();
    void setFoldersThroughLinks_data();
    void setFoldersThroughLinks();
    void placedWithoutHardLinks();
    void fullDiskTellsWhatWasNotPlaced();
    void failureAtCloseKeepsOriginal();
    void longNamePlaced();
    void othersFilesStayNamed_data();
    void othersFilesStayNamed();
    void groupFoldersUnderUmask022_data();
    void groupFoldersUnderUmask022();

private:
    // The default content is one byte, for tests where it matters only that the file exists.
    static bool makeFile(const QString& path, const QByteArray& bytes = "x");
    static QByteArray contents(const QString& path);
    // The number picks the record's folder, padded to five digits: 42 gives refs00042, 7 gives
    // refs00007 and 12345 gives refs12345.
    QString run(const QString& memo, int number = 42);

    // Made once in initTestCase and kept to the end; plugin points into the object this loader
    // holds, so it must not be used after the unload.
    QPluginLoader* loader = nullptr;
    EditInterface* plugin = nullptr;
    // Replaced for each test by init and deleted by cleanup; root and settingsFolder are paths
    // inside it and change with it.
    QTemporaryDir* dir = nullptr;
    QString root;
    QString settingsFolder;
};

// Makes the parent folders first and replaces an existing file. The result of mkpath is not looked
// at, because a folder that could not be made shows up as a failed open, and so as false.
bool TestLinkUpdate::makeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray TestLinkUpdate::contents(const QString& path)
{
    QFile file(path);
    // A marker rather than empty bytes, so that a comparison tells a file that is gone from one
    // that was emptied.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Sends the data file and settings folder again before each edit, since init gives every test
// another root. The file refs.ref is only named here, not created; a test that needs it on disk
// makes it itself.
QString TestLinkUpdate::run(const QString& memo, int number)
{
    QString dataFile = root + QStringLiteral("/d/refs.ref");
    QString folder = settingsFolder;
    plugin->pluginSetting(dataFile, folder);
    tagDataItems record;
    record.physicalNumber = number;
    record.item[10] = memo;
    return plugin->edit(&record);
}

// The plug-in edits a memo while files cannot grow past 64 KiB, as on a full disk, and
// reports the new memo and the files it did not place: arguments the plug-in, the test's
// root folder and the settings folder.
VORN_TEST_CHILD(linkupdate_fulldisk)
{
    BundlePaths::setExecutableFolder(QString());
    QPluginLoader loader(arguments.at(0));
    // A library that fails to load gives a null instance, which the cast passes on as null, so
    // both a missing plug-in and one of another interface end in exit code 2.
    auto* plugin = qobject_cast<EditInterface*>(loader.instance());
    if (!plugin)
        TestSupport::endChild(2);
    // As initTestCase meets it.
    QString name;
    QString function;
    plugin->pluginInformation(name, function, PluginVersion);
    plugin->pluginOption(false, 0, nullptr);
    QString empty;
    plugin->pluginSetting(empty, empty);
    // Going past the file size limit raises SIGXFSZ, which by default ends the process. Ignored,
    // it lets the write fail with an error the plug-in can report, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    // The limit is 65,536 bytes for each file, not for their sum: the 256 KiB big.pdf cannot be
    // copied while the five bytes of small.txt can. It is set after loading, and in this child
    // alone, so the parent's later tests are not limited.
    struct rlimit limit = { 64 * 1024, 64 * 1024 };
    ::setrlimit(RLIMIT_FSIZE, &limit);
    QString dataFile = arguments.at(1) + QStringLiteral("/d/refs.ref");
    QString folder = arguments.at(2);
    plugin->pluginSetting(dataFile, folder);
    tagDataItems record;
    record.physicalNumber = 42;
    // The file that fails comes first, so that placing small.txt shows that one failure does not
    // end the work on the later lines.
    record.item[10] = QStringLiteral("Link:big.pdf<br>Link:small.txt<br>Note");
    const QString result = plugin->edit(&record);
    const QStringList notPlaced = loader.instance()->property(EditNotPlacedProperty).toStringList();
    // The memo goes on the first line and each unplaced file on a line after it;
    // fullDiskTellsWhatWasNotPlaced splits the text at the same character.
    TestSupport::reportToParent((result + QLatin1Char('\n') + notPlaced.join('\n')).toUtf8());
    TestSupport::endChild(0);
}

// As a member of a lab's group with umask 022: the plug-in edits record number (fourth
// argument) of the set at the second argument with the memo of the third. Exit 0 when the
// memo's link was placed (the memo came back empty).
VORN_TEST_CHILD(linkupdate_member)
{
    ::umask(022);
    BundlePaths::setExecutableFolder(QString());
    QPluginLoader loader(arguments.at(0));
    auto* plugin = qobject_cast<EditInterface*>(loader.instance());
    if (!plugin)
        TestSupport::endChild(2);
    QString name;
    QString function;
    plugin->pluginInformation(name, function, PluginVersion);
    plugin->pluginOption(false, 0, nullptr);
    QString dataFile = arguments.at(1);
    QString none;
    plugin->pluginSetting(dataFile, none);
    tagDataItems record;
    record.physicalNumber = arguments.at(3).toInt();
    record.item[10] = arguments.at(2);
    // Code 3 means the plug-in ran but left its line in the memo, which keeps a link not placed
    // apart from a plug-in not loaded, code 2.
    TestSupport::endChild(plugin->edit(&record).isEmpty() ? 0 : 3);
}

// The calls follow the order the child processes repeat: information, option, then setting. Tests
// rely on this having been done once, as run only repeats the setting call.
void TestLinkUpdate::initTestCase()
{
    BundlePaths::setExecutableFolder(QString());
    const QString path
        = PluginAccess::kindFolder(QStringLiteral("edit")) + QStringLiteral("/liblinkupdate.so");
    // Checked before loading, so that a plug-in that was not built is reported by its path rather
    // than as a null pointer later.
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    loader = new QPluginLoader(path);
    plugin = qobject_cast<EditInterface*>(loader->instance());
    QVERIFY(plugin);
    QString name;
    QString function;
    QCOMPARE(plugin->pluginInformation(name, function, PluginVersion), 0x400);
    QCOMPARE(name, QStringLiteral("LinkUpdate"));
    QCOMPARE(function,
        QStringLiteral("Update link registrations to the current standard (default) mode"));
    QCOMPARE(plugin->pluginOption(false, 0, nullptr), 0);
    QString empty;
    QCOMPARE(plugin->pluginSetting(empty, empty), QStringLiteral(""));
}

void TestLinkUpdate::init()
{
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
    // Expected memos and messages are compared as text with paths built from root, so any symbolic
    // link on the way to the temporary folder is resolved once here.
    root = QDir(dir->path()).canonicalPath();
    settingsFolder = root + QStringLiteral("/settings");
    // The layout all tests start from: d holds the data file, d/refs is the set's own folder and
    // d/refs/link its link folder. The record's folder is left for the plug-in to make.
    QVERIFY(QDir().mkpath(root + "/d/refs/link"));
}

// Deleting the QTemporaryDir removes the tree with it, whether the test passed or not.
void TestLinkUpdate::cleanup()
{
    delete dir;
    dir = nullptr;
}

void TestLinkUpdate::cleanupTestCase()
{
    // The loader is still null when initTestCase stopped before making it. The unload is explicit
    // because destroying a QPluginLoader does not unload its library.
    if (loader)
        loader->unload();
    delete loader;
}

// Each row gives a memo, the files to make first, the memo expected back, and the paths that must
// and must not exist afterwards. The text %root stands for the temporary folder, which is not
// known while the rows are built; memo puts it in.
void TestLinkUpdate::memo_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QStringList>("files"); // made below root first
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("present"); // below root afterwards
    QTest::addColumn<QStringList>("absent");
    const QString placed = "d/refs/link/refs00042/paper.pdf";
    QTest::newRow("in the link folder: moved")
        << "Link: paper.pdf" << QStringList { "d/refs/link/paper.pdf" } << ""
        << QStringList { placed } << QStringList { "d/refs/link/paper.pdf" };
    QTest::newRow("beside the data file: moved")
        << "Link: paper.pdf" << QStringList { "d/paper.pdf" } << "" << QStringList { placed }
        << QStringList { "d/paper.pdf" };
    // The backslash is read as a folder separator, so sub\paper.pdf finds d/refs/sub/paper.pdf.
    QTest::newRow("in the set's folder: moved")
        << "Link:sub\\paper.pdf" << QStringList { "d/refs/sub/paper.pdf" } << ""
        << QStringList { placed } << QStringList { "d/refs/sub/paper.pdf" };
    // Unlike the relative links above, the original must still be there: it is listed as present
    // beside the placed copy. The lines around the link keep their order, and the link's own line
    // leaves no empty one behind.
    QTest::newRow("absolute inside the data folder: copied")
        << "Note<br>Link: %root/d/x/paper.pdf<br>See also" << QStringList { "d/x/paper.pdf" }
        << "Note<br>See also" << QStringList { placed, "d/x/paper.pdf" } << QStringList {};
    QTest::newRow("absolute elsewhere: stays")
        << "Link: %root/elsewhere/paper.pdf" << QStringList { "elsewhere/paper.pdf" }
        << "Link: %root/elsewhere/paper.pdf" << QStringList { "elsewhere/paper.pdf" }
        << QStringList { placed };
    QTest::newRow("capitals") << "LINK:paper.pdf" << QStringList { "d/paper.pdf" } << ""
                              << QStringList { placed } << QStringList {};
    // A line counts as a link only when the word starts it, so one leading blank leaves both line
    // and file alone, although d/paper.pdf would be found.
    QTest::newRow("blank before Link")
        << " Link:paper.pdf" << QStringList { "d/paper.pdf" } << " Link:paper.pdf"
        << QStringList { "d/paper.pdf" } << QStringList { placed };
    // The line stays, but not letter for letter: its backslashes come back as slashes.
    QTest::newRow("drive letter") << "Link: C:\\papers\\x.pdf" << QStringList {}
                                  << "Link: C:/papers/x.pdf" << QStringList {} << QStringList {};
    // The absent folder matters here: a memo with nothing to place must not leave an empty record
    // folder behind.
    QTest::newRow("web addresses")
        << "Link: http://x.org/a.pdf<br>Link: https://x.org/b.pdf" << QStringList {}
        << "Link: http://x.org/a.pdf<br>Link: https://x.org/b.pdf" << QStringList {}
        << QStringList { "d/refs/link/refs00042" };
    QTest::newRow("missing file") << "Link:none.pdf" << QStringList {} << "Link:none.pdf"
                                  << QStringList {} << QStringList {};
    // Even without links the memo is rewritten: the empty line between two breaks goes and CR LF
    // becomes a break, while the backslash in c\d stays because that line is not a link.
    QTest::newRow("no links normalised")
        << "a<br><br>b\r\nc\\d" << QStringList {} << "a<br>b<br>c\\d" << QStringList {}
        << QStringList { "d/refs/link/refs00042" };
    QTest::newRow("empty memo") << "" << QStringList {} << "" << QStringList {}
                                << QStringList { "d/refs/link/refs00042" };
    // Counted from d/refs, the path leads to elsewhere/paper.pdf below root, and that file is
    // made. The line therefore stays because the path leaves the data folder, not because the file
    // is missing.
    QTest::newRow("climbs out") << "Link:../../elsewhere/paper.pdf"
                                << QStringList { "elsewhere/paper.pdf" }
                                << "Link:../../elsewhere/paper.pdf"
                                << QStringList { "elsewhere/paper.pdf" } << QStringList { placed };
    QTest::newRow("the data file and its index stay")
        << "Link: refs.ref<br>Link: refs.idx<br>Link: other.REF"
        << QStringList { "d/refs.ref", "d/refs.idx", "d/other.REF" }
        << "Link: refs.ref<br>Link: refs.idx<br>Link: other.REF"
        << QStringList { "d/refs.ref", "d/refs.idx", "d/other.REF" }
        << QStringList { "d/refs/link/refs00042/refs.ref" };
    // The path is found from d, the data file's folder, which shows that record folders are
    // guarded however the memo reaches them, not only from the link folder.
    QTest::newRow("another record's file stays")
        << "Link: refs/link/refs00001/paper.pdf"
        << QStringList { "d/refs/link/refs00001/paper.pdf" }
        << "Link: refs/link/refs00001/paper.pdf"
        << QStringList { "d/refs/link/refs00001/paper.pdf" } << QStringList { placed };
    // Only the file moves; the folder papers/2001 it leaves empty is expected to stay.
    QTest::newRow("in a sub-folder of the link folder: moved")
        << "Link: papers/2001/paper.pdf" << QStringList { "d/refs/link/papers/2001/paper.pdf" }
        << "" << QStringList { placed, "d/refs/link/papers/2001" }
        << QStringList { "d/refs/link/papers/2001/paper.pdf" };
    // The x stands where a record's folder has its fifth digit, so the name is an ordinary
    // folder's and the file may be moved out of it.
    QTest::newRow("in a folder named like a record's but not one: moved")
        << "Link: refs0001x/paper.pdf" << QStringList { "d/refs/link/refs0001x/paper.pdf" } << ""
        << QStringList { placed } << QStringList { "d/refs/link/refs0001x/paper.pdf" };
    // Where the file system ignores case, these are the folders of records 1 and 42.
    QTest::newRow("another record's folder in capitals: stays")
        << "Link: REFS00001/paper.pdf" << QStringList { "d/refs/link/REFS00001/paper.pdf" }
        << "Link: REFS00001/paper.pdf" << QStringList { "d/refs/link/REFS00001/paper.pdf" }
        << QStringList { placed };
    // File and folder share one name, so a check that looked at the last part of the path alone
    // could mistake one for the other.
    QTest::newRow("another record's file named like its folder: stays")
        << "Link: refs00001/refs00001" << QStringList { "d/refs/link/refs00001/refs00001" }
        << "Link: refs00001/refs00001" << QStringList { "d/refs/link/refs00001/refs00001" }
        << QStringList { "d/refs/link/refs00042/refs00001" };
    QTest::newRow("this record's folder in capitals: stays")
        << "Link: Refs00042/paper.pdf" << QStringList { "d/refs/link/Refs00042/paper.pdf" }
        << "Link: Refs00042/paper.pdf" << QStringList { "d/refs/link/Refs00042/paper.pdf" }
        << QStringList { placed };
    // The file is already where it would be put: the line goes as for a placed file, and the file
    // must neither move nor get a second copy's name.
    QTest::newRow("already in place") << "Link:refs00042/paper.pdf" << QStringList { placed } << ""
                                      << QStringList { placed } << QStringList {};
}

void TestLinkUpdate::memo()
{
    QFETCH(QString, memo);
    QFETCH(QStringList, files);
    QFETCH(QString, result);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    memo.replace(QLatin1String("%root"), root);
    result.replace(QLatin1String("%root"), root);
    // Each file holds its own relative path as content, so the check at the end can tell which
    // source a placed file came from.
    for (const QString& file : files)
        QVERIFY(makeFile(root + QLatin1Char('/') + file, file.toUtf8()));
    QCOMPARE(run(memo), result);
    for (const QString& file : present)
        QVERIFY2(QFileInfo::exists(root + QLatin1Char('/') + file), qPrintable(file));
    for (const QString& file : absent)
        QVERIFY2(!QFileInfo::exists(root + QLatin1Char('/') + file), qPrintable(file));
    // Content is compared just for rows with one source and an expected paper.pdf in the record's
    // folder; with more sources the row does not say which one should have arrived.
    if (files.size() == 1 && present.contains(QStringLiteral("d/refs/link/refs00042/paper.pdf")))
        QCOMPARE(contents(root + "/d/refs/link/refs00042/paper.pdf"), files.first().toUtf8());
}

void TestLinkUpdate::linkPathCopies()
{
    {
        PluginSettings settings(settingsFolder);
        // The list has an empty entry between its two folders, and the first folder, a, does not
        // exist yet. The search must get past both to reach b.
        settings.write(QStringLiteral("link"), QStringLiteral("linkPath"),
            root + QStringLiteral("/a::") + root + QStringLiteral("/b"));
    }
    QVERIFY(makeFile(root + "/b/paper.pdf", "b"));
    QCOMPARE(run(QStringLiteral("Link:paper.pdf"), 7), QString());
    QCOMPARE(contents(root + "/d/refs/link/refs00007/paper.pdf"), QByteArray("b"));
    // Files found through the link path are copied, not moved, so the original stays.
    QVERIFY(QFileInfo::exists(root + "/b/paper.pdf"));
    QVERIFY(makeFile(root + "/a/paper.pdf", "a"));
    // Now a exists and comes before b in the list, so the same memo line finds the other file. The
    // earlier copy holds the name paper.pdf, and the new one becomes paper-1.pdf.
    QCOMPARE(run(QStringLiteral("Link:paper.pdf"), 7), QString());
    QCOMPARE(contents(root + "/d/refs/link/refs00007/paper.pdf"), QByteArray("b"));
    QCOMPARE(contents(root + "/d/refs/link/refs00007/paper-1.pdf"), QByteArray("a"));

    // A symbolic link that leads out of a searched folder is not followed.
    QVERIFY(makeFile(root + "/private/secret.pdf", "secret"));
    // QFile::link takes the target first and the new link's name second. One link is a file in the
    // link folder, the other a folder inside a searched one, so both ways out are tried.
    QVERIFY(QFile::link(root + "/private/secret.pdf", root + "/d/refs/link/secret.pdf"));
    QVERIFY(QFile::link(root + "/private", root + "/a/private"));
    QCOMPARE(run(QStringLiteral("Link:secret.pdf<br>Link:private/secret.pdf"), 12345),
        QStringLiteral("Link:secret.pdf<br>Link:private/secret.pdf"));
    QVERIFY(!QFileInfo::exists(root + "/d/refs/link/refs12345/secret.pdf"));
    QCOMPARE(contents(root + "/private/secret.pdf"), QByteArray("secret"));
}

void TestLinkUpdate::keepsSameName()
{
    QVERIFY(makeFile(root + "/d/refs/link/refs00042/paper.pdf", "old"));
    QVERIFY(makeFile(root + "/d/refs/link/paper.pdf", "new"));
    QCOMPARE(run(QStringLiteral("Link:paper.pdf<br>Other")), QStringLiteral("Other"));
    // The file already there stays; the newcomer takes a free name beside it.
    QCOMPARE(contents(root + "/d/refs/link/refs00042/paper.pdf"), QByteArray("old"));
    // The number goes before the extension. The original in the link folder is gone, so this was a
    // move even though the name had to change.
    QCOMPARE(contents(root + "/d/refs/link/refs00042/paper-1.pdf"), QByteArray("new"));
    QVERIFY(!QFileInfo::exists(root + "/d/refs/link/paper.pdf"));
    // No temporary copy is left behind.
    QCOMPARE(QDir(root + "/d/refs/link/refs00042")
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList { "paper-1.pdf", "paper.pdf" }));
}

// Two lines naming files of one name: both arrive, neither over the other.
void TestLinkUpdate::sameNamesInOneMemo()
{
    // The names are chosen for where the number goes: before the whole of .tar.gz, giving
    // paper-1.tar.gz, and at the end of a name without an extension, giving notes-1.
    QVERIFY(makeFile(root + "/d/refs/link/paper.tar.gz", "first"));
    QVERIFY(makeFile(root + "/d/b/paper.tar.gz", "second"));
    QVERIFY(makeFile(root + "/d/notes", "n1"));
    QVERIFY(makeFile(root + "/d/refs/notes", "n2"));
    QCOMPARE(run(QStringLiteral("Link:paper.tar.gz<br>Link:") + root
                 + "/d/b/paper.tar.gz<br>Link:notes<br>Link:" + root + "/d/notes"),
        QString());
    const QString placed = root + "/d/refs/link/refs00042/";
    QCOMPARE(contents(placed + "paper.tar.gz"), QByteArray("first"));
    QCOMPARE(contents(placed + "paper-1.tar.gz"), QByteArray("second"));
    // The bare name notes matches both d/refs/notes and d/notes. The first one wins, so the set's
    // folder is searched before the data file's; the absolute line then brings in the other.
    QCOMPARE(contents(placed + "notes"), QByteArray("n2"));
    QCOMPARE(contents(placed + "notes-1"), QByteArray("n1"));
    // Four entries, hidden ones counted, are the four placed files; a leftover temporary file
    // would make it five.
    QCOMPARE(
        QDir(placed).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 4);
}

void TestLinkUpdate::setFoldersThroughLinks_data()
{
    QTest::addColumn<QString>("linked"); // below root/d, made a link to the victim folder
    QTest::newRow("set folder") << "refs";
    QTest::newRow("link folder") << "refs/link";
    QTest::newRow("record folder") << "refs/link/refs00042";
    QTest::newRow("sub-folder of a moved file") << "refs/sub";
}

// Nothing is moved into, out of or within a set folder reached through a symbolic link:
// the lines stay.
void TestLinkUpdate::setFoldersThroughLinks()
{
    QFETCH(QString, linked);
    const QString victim = root + "/victim";
    // The same names are laid out at several depths, so the memo's path meets a real file through
    // different links: with refs linked it is victim/sub/paper.pdf, with refs/sub linked it is
    // victim/paper.pdf.
    for (const char* name : { "paper.pdf", "link/paper.pdf", "refs00042/paper.pdf",
             "link/refs00042/paper.pdf", "sub/paper.pdf" })
        QVERIFY(makeFile(victim + "/" + name, name));
    QVERIFY(QDir(root + "/d/refs").removeRecursively());
    QVERIFY(QDir().mkpath(root + "/d/refs/link"));
    // The name must be free before the link is made, as QFile::link does not replace an existing
    // entry. Removing a folder that does not exist counts as success, which the record folder's
    // row needs.
    QVERIFY(QDir(root + "/d/" + linked).removeRecursively());
    QVERIFY(QFile::link(victim, root + "/d/" + linked));
    const auto before = TestSupport::treeSnapshot(victim);
    const QString memo = "Link:sub/paper.pdf";
    QCOMPARE(run(memo), memo);
    // The returned memo alone would not show a file moved and its line kept, so the whole tree is
    // compared with its state before the edit.
    QCOMPARE(TestSupport::treeSnapshot(victim), before);
}

// On a file system without hard links (and without the no-replace rename) files are still
// placed, and a file already in the record folder is still never replaced.
void TestLinkUpdate::placedWithoutHardLinks()
{
    // The plug-in keeps its own copy of the seam.
    void* handle
        = dlopen(QFile::encodeName(loader->fileName()).constData(), RTLD_NOW | RTLD_NOLOAD);
    // With RTLD_NOLOAD, dlopen gives a handle only if the library is already in the process, so
    // the function found is the one the loaded plug-in uses. The handle adds a reference, which
    // dlclose gives back.
    QVERIFY(handle);
    auto setLinkFailure = reinterpret_cast<void (*)(int)>(dlsym(handle, "vornSetLinkFailure"));
    QVERIFY(setLinkFailure);
    QVERIFY(makeFile(root + "/d/refs/link/refs00042/paper.pdf", "old"));
    QVERIFY(makeFile(root + "/d/refs/link/paper.pdf", "new"));
    QVERIFY(makeFile(root + "/d/notes.txt", "notes"));
    setLinkFailure(EPERM);
    const QString result = run(QStringLiteral("Link:paper.pdf<br>Link:notes.txt<br>Other"));
    // Reset before any comparison: a failed QCOMPARE leaves the function at once, and the forced
    // failure would then last into the following tests.
    setLinkFailure(0);
    dlclose(handle);
    QCOMPARE(result, QStringLiteral("Other"));
    const QString placed = root + "/d/refs/link/refs00042/";
    QCOMPARE(contents(placed + "paper.pdf"), QByteArray("old"));
    QCOMPARE(contents(placed + "paper-1.pdf"), QByteArray("new"));
    QCOMPARE(contents(placed + "notes.txt"), QByteArray("notes"));
    QVERIFY(!QFileInfo::exists(root + "/d/refs/link/paper.pdf"));
    // The move is complete even without hard links: the source goes once the copy is in place.
    QVERIFY(!QFileInfo::exists(root + "/d/notes.txt"));
    QCOMPARE(QDir(placed).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList { "notes.txt", "paper-1.pdf", "paper.pdf" }));
}

// On a full disk a file that cannot be copied stays where it was, its line stays in the
// memo, and the plug-in tells the host which file and why; the others are placed.
void TestLinkUpdate::fullDiskTellsWhatWasNotPlaced()
{
    const QByteArray big(256 * 1024, 'b');
    QVERIFY(makeFile(root + "/d/refs/link/big.pdf", big));
    QVERIFY(makeFile(root + "/d/small.txt", "small"));
    QByteArray answer;
    // Only a child that could not be run is caught here; one that ended early is caught below by
    // the number of lines.
    QVERIFY(TestSupport::runChildReporting(
                "linkupdate_fulldisk", { loader->fileName(), root, settingsFolder }, &answer)
        != -1);
    const QStringList lines = QString::fromUtf8(answer).split(QLatin1Char('\n'));
    // One line for the memo and one for the single unplaced file; an entry for small.txt as well
    // would make three.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), QStringLiteral("Link:big.pdf<br>Note"));
    const QString file = root + "/d/refs/link/big.pdf";
    // The comparison stops at the bracket, so the wording of the system's reason is not tied down.
    QVERIFY2(lines.at(1).startsWith(file + QStringLiteral(": it could not be copied into ") + root
                 + QStringLiteral("/d/refs/link/refs00042 (")),
        qPrintable(lines.at(1)));
    QCOMPARE(contents(file), big);
    const QString placed = root + "/d/refs/link/refs00042";
    QCOMPARE(QDir(placed).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("small.txt") });
    // A later edit without failures tells of none.
    QCOMPARE(run(QStringLiteral("Note")), QStringLiteral("Note"));
    // The property describes the latest edit alone: an edit without failures must clear what an
    // earlier one left. The plug-in object is shared by all tests, so an old list would otherwise
    // linger.
    QCOMPARE(loader->instance()->property(EditNotPlacedProperty).toStringList(), QStringList());
}

// The columns are the path as the memo writes it, the same file's path below root, and the reason
// expected after the file's name.
void TestLinkUpdate::othersFilesStayNamed_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("why");
    QTest::newRow("another set's record folder")
        << "papers/link/papers00003/paper.pdf"
        << "d/papers/link/papers00003/paper.pdf"
        << "it lies in the folder of another data file (%root/d/papers.ref)";
    QTest::newRow("another set's folder")
        << "papers/notes.txt"
        << "d/papers/notes.txt"
        << "it lies in the folder of another data file (%root/d/papers.ref)";
    QTest::newRow("a deleted set's record folder")
        << "deleted/refs/link/refs00042/paper.pdf"
        << "d/deleted/refs/link/refs00042/paper.pdf"
        << "it lies in the folder of deleted data files (%root/d/deleted)";
    QTest::newRow("deleted beside the data files")
        << "deleted/paper.pdf"
        << "d/deleted/paper.pdf"
        << "it lies in the folder of deleted data files (%root/d/deleted)";
    QTest::newRow("the backup folder") << "backup/paper.pdf"
                                       << "d/backup/paper.pdf"
                                       << "it lies in the backup folder (%root/d/backup)";
    // What marks this folder as a set's is copies/refs.ref lying beside copies/refs. Its set and
    // record folder have the same names as the open set's, so a check by name alone would take the
    // file for its own.
    QTest::newRow("a backup's set folder")
        << "copies/refs/link/refs00042/paper.pdf"
        << "d/copies/refs/link/refs00042/paper.pdf"
        << "it lies in the folder of another data file (%root/d/copies/refs.ref)";
    QTest::newRow("the settings file") << "settings/vorn.ini"
                                       << "settings/vorn.ini"
                                       << "it lies in the settings folder (%root/settings)";
    // The path lies in the open set itself, so the reason names no other data file.
    QTest::newRow("another record's folder of this set")
        << "refs/link/refs00003/paper.pdf"
        << "d/refs/link/refs00003/paper.pdf"
        << "it is a data file's own file or lies in another record's folder";
}

// Memo lines that name another set's folders, deleted sets, backups or the settings: the
// files stay where they are, the lines stay, and each file is named with why.
void TestLinkUpdate::othersFilesStayNamed()
{
    QFETCH(QString, line);
    QFETCH(QString, file);
    QFETCH(QString, why);
    why.replace(QLatin1String("%root"), root);
    for (const char* set :
        { "d/refs.ref", "d/papers.ref", "d/deleted/refs.ref", "d/copies/refs.ref" })
        QVERIFY(makeFile(root + QLatin1Char('/') + QLatin1String(set)));
    {
        PluginSettings settings(settingsFolder);
        settings.write(QStringLiteral("backup"), QStringLiteral("backupDir"), root + "/d/backup");
        // The settings are reached only through the outside link path.
        settings.write(QStringLiteral("link"), QStringLiteral("linkPath"), root);
    }
    const QString path = root + QLatin1Char('/') + file;
    const bool settingsFile = file == QLatin1String("settings/vorn.ini");
    // The settings file already exists, written by the block above. Making it here would replace
    // the backup folder and the link path this test depends on.
    if (!settingsFile)
        QVERIFY(makeFile(path, "kept"));
    const QByteArray before = contents(path);
    const QString memo = QStringLiteral("Link:") + line + QStringLiteral("<br>Read twice");
    QCOMPARE(run(memo), memo);
    QCOMPARE(contents(path), before);
    QVERIFY(!QFileInfo::exists(root + "/d/refs/link/refs00042/" + QFileInfo(file).fileName()));
    const QStringList notPlaced
        = loader->instance()->property(EditNotPlacedProperty).toStringList();
    // The full list is compared, so the file must be named exactly once and with exactly this
    // reason.
    QCOMPARE(notPlaced, QStringList { path + QStringLiteral(": ") + why });
    // A file of the data file's own folder is still placed; the other set there (which
    // the host did not tell about) may name it, so the original stays.
    QVERIFY(makeFile(root + "/d/paper.pdf", "own"));
    // The line goes because the record has its copy. In placedWithoutHardLinks, where no other
    // data file lies in d, the original of notes.txt is removed instead.
    QCOMPARE(run(QStringLiteral("Link:paper.pdf")), QString());
    QCOMPARE(contents(root + "/d/refs/link/refs00042/paper.pdf"), QByteArray("own"));
    QCOMPARE(contents(root + "/d/paper.pdf"), QByteArray("own"));
}

namespace
{
// Stands in for the sync call and sets errno as a failing one would; the test below looks for the
// text of EIO, "Input/output error", in what the plug-in reports.
bool everySyncFails(int)
{
    errno = EIO;
    return false;
}
} // namespace

// On a disk that reports its write errors only at sync or close, a file to be moved into
// the record's folder is not taken for copied: the original stays whole, its line stays,
// no copy is left behind, and the plug-in names the file and the reason.
void TestLinkUpdate::failureAtCloseKeepsOriginal()
{
    void* handle
        = dlopen(QFile::encodeName(loader->fileName()).constData(), RTLD_NOW | RTLD_NOLOAD);
    QVERIFY(handle);
    auto setSync = reinterpret_cast<void (*)(bool (*)(int))>(dlsym(handle, "vornSetSyncOverride"));
    QVERIFY(setSync);
    const QByteArray pdf(20000, 'p');
    QVERIFY(makeFile(root + "/d/refs/link/paper.pdf", pdf));
    setSync(everySyncFails);
    const QString result = run(QStringLiteral("Link:paper.pdf<br>Note"));
    // Read before the override is lifted and before any other edit, because the next edit replaces
    // the list.
    const QStringList notPlaced
        = loader->instance()->property(EditNotPlacedProperty).toStringList();
    setSync(nullptr);
    dlclose(handle);
    QCOMPARE(result, QStringLiteral("Link:paper.pdf<br>Note"));
    QCOMPARE(contents(root + "/d/refs/link/paper.pdf"), pdf);
    const QString placed = root + "/d/refs/link/refs00042";
    // The record's folder may have been made, but nothing may be in it, hidden temporary files
    // included.
    QVERIFY(
        QDir(placed).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    const QString told = notPlaced.join(QLatin1Char('\n'));
    QVERIFY2(told.contains(root + "/d/refs/link/paper.pdf"), qPrintable(told));
    QVERIFY2(told.contains("Input/output error"), qPrintable(told));
}

// A file whose name is as long as a name may be is moved into the record's folder.
void TestLinkUpdate::longNamePlaced()
{
    // The letter takes two bytes in UTF-8, so the name is 123 * 2 + 4 = 250 bytes in just 127
    // characters. With the usual limit of 255 bytes, a temporary name made by adding more than
    // five bytes to it would be refused.
    const QString name = QString(QChar(0x00e9)).repeated(123) + QStringLiteral(".pdf");
    QCOMPARE(name.toUtf8().size(), 250);
    QVERIFY(makeFile(root + "/d/refs/link/" + name, "long"));
    QCOMPARE(run("Link:" + name + "<br>Note"), QStringLiteral("Note"));
    QCOMPARE(contents(root + "/d/refs/link/refs00042/" + name), QByteArray("long"));
    QVERIFY(!QFileInfo::exists(root + "/d/refs/link/" + name));
}

void TestLinkUpdate::groupFoldersUnderUmask022_data()
{
    QTest::addColumn<bool>("otherRecord");
    QTest::newRow("the other member's link to the same record") << false;
    QTest::newRow("the other member's link to another record") << true;
}

// In a lab's group folder (2775) a member with umask 022 runs Link update: the set's own
// folder, its link folder and the record's folder take the set's group and modes, and so
// does the file placed; the other member's next link placed there goes in.
void TestLinkUpdate::groupFoldersUnderUmask022()
{
    QFETCH(bool, otherRecord);
    // Changing owners and starting children under other user ids both need root; elsewhere the
    // test is skipped, not failed.
    if (::geteuid() != 0)
        QSKIP("acting as two users needs root");
    const uid_t first = 61601;
    const uid_t second = 61602;
    const gid_t group = 61600;
    // QTemporaryDir makes its folder for the owner alone, so the two other users could not even
    // reach lab inside it.
    QCOMPARE(::chmod(QFile::encodeName(dir->path()).constData(), 0755), 0);
    const QString lab = root + QStringLiteral("/lab");
    QVERIFY(QDir().mkpath(lab));
    // The owner is changed before the mode because chown may clear the set-group-id bit, which the
    // folder's 02775 needs.
    const auto ownAs = [](const QString& path, uid_t uid, gid_t gid, mode_t mode) {
        const QByteArray name = QFile::encodeName(path);
        return ::chown(name.constData(), uid, gid) == 0 && ::chmod(name.constData(), mode) == 0;
    };
    QVERIFY(ownAs(lab, 0, group, 02775));
    // A records file as the store makes it: its header's signature is what marks a set.
    const QString set = lab + QStringLiteral("/papers.ref");
    QByteArray header(4096, '\0');
    const QString signature = refDataFile();
    // The signature is stored from byte 132 as two-byte characters, low byte first: character 0
    // goes to 132, character 1 to 134. The high bytes are left at the zeros the header was filled
    // with, which suits characters below 256.
    for (int i = 0; i < signature.size(); ++i)
        header[132 + 2 * i] = char(signature.at(i).unicode());
    QVERIFY(makeFile(set, header));
    QVERIFY(ownAs(set, first, group, 0664));
    // Each member owns one file, and the mode 0644 gives the group no write access, so a placed
    // file with group write must have got it from the plug-in.
    for (const auto& [file, owner] : { std::pair<QString, uid_t>(QStringLiteral("a.pdf"), first),
             std::pair<QString, uid_t>(QStringLiteral("b.pdf"), second) }) {
        QVERIFY(makeFile(lab + QLatin1Char('/') + file, "%PDF"));
        QVERIFY(ownAs(lab + QLatin1Char('/') + file, owner, group, 0644));
    }
    const QString plugin
        = PluginAccess::kindFolder(QStringLiteral("edit")) + QStringLiteral("/liblinkupdate.so");
    // Runs the plug-in in a new process with the given user and the shared group; 0 means the link
    // was placed, as linkupdate_member reports it.
    const auto runAs = [&](uid_t user, const QString& memo, int number) {
        TestSupport::ChildOptions as;
        as.uid = int(user);
        as.gid = int(group);
        return TestSupport::runChild(
            "linkupdate_member", { plugin, set, memo, QString::number(number) }, as);
    };
    QCOMPARE(runAs(first, QStringLiteral("Link: a.pdf"), 42), 0);
    const QString record = lab + QStringLiteral("/papers/link/papers00042");
    for (const QString& made :
        { lab + QStringLiteral("/papers"), lab + QStringLiteral("/papers/link"), record }) {
        QFileInfo info(made);
        QVERIFY2(info.isDir(), qPrintable(made));
        struct stat st = {};
        QCOMPARE(::stat(QFile::encodeName(made).constData(), &st), 0);
        // The mask keeps the permission and special bits and drops the file type. Under umask 022
        // a plain mkdir would leave the group without write access, as in 2755, so 2775 shows that
        // the mode was set on purpose.
        QVERIFY2((st.st_mode & 07777) == 02775,
            qPrintable(made + QStringLiteral(": %1").arg(st.st_mode & 07777, 0, 8)));
        QCOMPARE(st.st_gid, group);
    }
    struct stat placed = {};
    QCOMPARE(::stat(QFile::encodeName(record + QStringLiteral("/a.pdf")).constData(), &placed), 0);
    // The source had 0644; the placed file has the 0664 of the data file, so the other member can
    // change it too.
    QCOMPARE(int(placed.st_mode & 07777), 0664);
    QCOMPARE(placed.st_gid, group);
    // For record 42 the second member writes into the folder the first one made; for record 43 a
    // new folder must be made in the shared link folder. Either fails if the first run left the
    // group without write access.
    QCOMPARE(runAs(second, QStringLiteral("Link: b.pdf"), otherRecord ? 43 : 42), 0);
    const QString other = otherRecord ? lab + QStringLiteral("/papers/link/papers00043") : record;
    QCOMPARE(contents(other + QStringLiteral("/b.pdf")), QByteArray("%PDF"));
}

VORN_TEST_MAIN(TestLinkUpdate)
#include "tst_linkupdate.moc"
