/*
 * Checks how LinkFolders names the folders of a data file, keeps paths inside a folder, finds
 * symbolic links on the way and refuses to take certain files. initTestCase builds one tree of
 * real files and links in a temporary folder and keeps its path in root, which the later slots
 * share. Table rows hold paths without the temporary folder, and the test methods put root in
 * front or in place of %root. takeRefusal adds a data file, record folders and a settings folder
 * to the same tree; it is declared last, so the slots before it do not see them.
 */
#include "linkfolders.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// The associated, link and record folders of a data file, and the confinement checks
// every path named by record text goes through.
class TestLinkFolders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void names_data();
    void names();
    void plainRelative_data();
    void plainRelative();
    void confined_data();
    void confined();
    void openable_data();
    void openable();
    void linkPath();
    void symbolicLinkBelow_data();
    void symbolicLinkBelow();
    void takeRefusal_data();
    void takeRefusal();

private:
    static bool touch(
        const QString& path, QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner);
    QTemporaryDir dir;
    // Canonical path of dir. Expected results are built from it as text, so it must hold no
    // symbolic link itself.
    QString root;
};

// Leaves a file holding the single byte x, emptying one that is already there. False means that
// opening, writing or setting the permissions failed. The permissions are set explicitly, so the
// execute bit of a test file does not hang on the umask.
bool TestLinkFolders::touch(const QString& path, QFile::Permissions permissions)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
        return false;
    file.close();
    return file.setPermissions(permissions);
}

// Qt Test runs this once before the first test, and a failure here keeps the tests from running.
void TestLinkFolders::initTestCase()
{
    QVERIFY(dir.isValid());
    // Where the temporary folder is itself reached through a link, confinedPath would answer with
    // the resolved path, and a comparison with dir.path() would fail.
    root = QDir(dir.path()).canonicalPath();
    // root/papers/link/{a.pdf, sub/b.pdf, out -> root/outside, loop -> ., up -> ..,
    //   back -> a.pdf, run.sh (executable), x.desktop}; root/outside/secret.txt
    QVERIFY(QDir().mkpath(root + "/papers/link/sub"));
    // A sibling of papers: links to it leave the link folder but stay within the temporary folder.
    QVERIFY(QDir().mkpath(root + "/outside"));
    QVERIFY(touch(root + "/papers/link/a.pdf"));
    QVERIFY(touch(root + "/papers/link/sub/b.pdf"));
    QVERIFY(touch(root + "/outside/secret.txt"));
    QVERIFY(touch(
        root + "/papers/link/run.sh", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Has the same byte and the same permissions as a.pdf, so only its name can make
    // isOpenableFile refuse it.
    QVERIFY(touch(root + "/papers/link/x.desktop"));
    QVERIFY(touch(root + "/papers/link/name with ; and $(x)"));
    // QFile::link takes the target first and the name of the new link second.
    QVERIFY(QFile::link(root + "/outside", root + "/papers/link/out"));
    QVERIFY(QFile::link(root + "/outside/secret.txt", root + "/papers/link/secret.txt"));
    // Points back at a folder above itself, so sub/loop/sub/loop and so on never ends for code
    // that follows links.
    QVERIFY(QFile::link(root + "/papers/link", root + "/papers/link/sub/loop"));
    QVERIFY(QFile::link(root + "/papers/link/a.pdf", root + "/papers/link/back.pdf"));
}

// The record folder is the set name followed at once by the number, filled with zeros to five
// digits: 7 gives papers00007 and 30000 fills all five.
void TestLinkFolders::names_data()
{
    QTest::addColumn<QString>("dataFile");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("record");
    QTest::newRow("plain") << "/d/papers.ref" << 123 << "/d/papers/link/papers00123";
    // Only the last suffix is dropped: my.refs.ref gives the set my.refs.
    QTest::newRow("set name keeps inner points")
        << "/d/my.refs.ref" << 123 << "/d/my.refs/link/my.refs00123";
    QTest::newRow("seven") << "/d/papers.ref" << 7 << "/d/papers/link/papers00007";
    QTest::newRow("largest") << "/d/papers.ref" << 30000 << "/d/papers/link/papers30000";
    // Nothing stands between name and number, so my papers-1 with record 42 reads my
    // papers-100042.
    QTest::newRow("blank and dash")
        << "/d/my papers-1.ref" << 42 << "/d/my papers-1/link/my papers-100042";
}

void TestLinkFolders::names()
{
    QFETCH(QString, dataFile);
    QFETCH(int, number);
    QFETCH(QString, record);
    QCOMPARE(LinkFolders::recordFolder(dataFile, number), record);
    // The set name has no column of its own. It goes into the expected paths of the two folders
    // below, while the record folder is compared with a text written out in full.
    const QString set = LinkFolders::setName(dataFile);
    QCOMPARE(LinkFolders::associatedFolder(dataFile), QStringLiteral("/d/") + set);
    QCOMPARE(LinkFolders::linkFolder(dataFile), QStringLiteral("/d/") + set + "/link");
}

void TestLinkFolders::plainRelative_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("plain");
    QTest::newRow("name") << "a.pdf" << true;
    QTest::newRow("sub") << "sub/b.pdf" << true;
    // Two points count as a step up only when they are a whole part of the path.
    QTest::newRow("dots in name") << "a..b.pdf" << true;
    QTest::newRow("parent") << "../outside.txt" << false;
    // Goes one folder down and two up, so it ends outside although it starts with a plain name.
    QTest::newRow("deep parent") << "sub/../../outside.txt" << false;
    // On Unix a backslash is an ordinary character of a file name, yet the text is refused as if
    // it parted folders.
    QTest::newRow("backslash parent") << "sub\\..\\..\\x" << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    QTest::newRow("empty") << "" << false;
}

void TestLinkFolders::plainRelative()
{
    QFETCH(QString, path);
    QFETCH(bool, plain);
    QCOMPARE(LinkFolders::isPlainRelative(path), plain);
}

// The expected path is the one with all links resolved, so a link that stays inside comes back as
// its target.
void TestLinkFolders::confined_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("expected"); // below root, or empty
    QTest::newRow("file") << "a.pdf"
                          << "/papers/link/a.pdf";
    QTest::newRow("sub-folder") << "sub/b.pdf"
                                << "/papers/link/sub/b.pdf";
    QTest::newRow("odd name") << "name with ; and $(x)"
                              << "/papers/link/name with ; and $(x)";
    QTest::newRow("link inside") << "back.pdf"
                                 << "/papers/link/a.pdf";
    // sub/loop leads back to papers/link, so the resolved path is shorter than the one asked for.
    QTest::newRow("loop stays inside") << "sub/loop/a.pdf"
                                       << "/papers/link/a.pdf";
    // The file named here exists, so the empty answer comes from leaving the folder and not from a
    // missing file. The same holds for the two links out below.
    QTest::newRow("dot dot") << "../../outside/secret.txt"
                             << "";
    QTest::newRow("folder link out") << "out/secret.txt"
                                     << "";
    QTest::newRow("file link out") << "secret.txt"
                                   << "";
    QTest::newRow("missing") << "none.pdf"
                             << "";
    // The folder does not count as lying inside itself.
    QTest::newRow("the folder itself") << "."
                                       << "";
}

void TestLinkFolders::confined()
{
    QFETCH(QString, relative);
    QFETCH(QString, expected);
    const QString found = LinkFolders::confinedPath(root + "/papers/link", relative);
    // QCOMPARE takes a null and an empty QString as equal, so either passes as a refusal.
    QCOMPARE(found, expected.isEmpty() ? QString() : root + expected);
    if (!expected.isEmpty())
        QVERIFY(LinkFolders::isInside(found, root + "/papers/link"));
}

void TestLinkFolders::openable_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("openable");
    QTest::newRow("document") << "/papers/link/a.pdf" << true;
    // A link is judged by the file it leads to.
    QTest::newRow("link to document") << "/papers/link/back.pdf" << true;
    QTest::newRow("executable") << "/papers/link/run.sh" << false;
    QTest::newRow("desktop entry") << "/papers/link/x.desktop" << false;
    QTest::newRow("folder") << "/papers/link/sub" << false;
    QTest::newRow("missing") << "/papers/link/none.pdf" << false;
}

void TestLinkFolders::openable()
{
    QFETCH(QString, path);
    QFETCH(bool, openable);
    QCOMPARE(LinkFolders::isOpenableFile(root + path), openable);
}

void TestLinkFolders::linkPath()
{
    // Folders are parted by two colons, and backslashes come back as slashes.
    QCOMPARE(LinkFolders::linkPathFolders(QStringLiteral("/a::/b")), QStringList({ "/a", "/b" }));
    QCOMPARE(LinkFolders::linkPathFolders(QStringLiteral("C\\x")), QStringList({ "C/x" }));
    QVERIFY(LinkFolders::linkPathFolders(QString()).isEmpty());
    // The text is judged as it stands: capitals in the scheme or a blank in front make it no web
    // address.
    QVERIFY(LinkFolders::isWebAddress(QStringLiteral("https://example.org")));
    QVERIFY(!LinkFolders::isWebAddress(QStringLiteral("HTTPS://example.org")));
    QVERIFY(!LinkFolders::isWebAddress(QStringLiteral(" http://example.org")));
}

void TestLinkFolders::symbolicLinkBelow_data()
{
    // Paths below root; "" as the expected link means the way is clear.
    QTest::addColumn<QString>("path");
    // Whether the last part of the path is looked at too. Without it only the folders leading
    // there are checked, which suits removing a link, as that leaves the target alone.
    QTest::addColumn<bool>("withLast");
    QTest::addColumn<QString>("link");
    QTest::newRow("plain file") << "papers/link/a.pdf" << true << "";
    // Parts that do not exist yet are no links, so a file about to be created there passes.
    QTest::newRow("not there yet") << "papers/link/papers00001/new.pdf" << true << "";
    QTest::newRow("the top itself") << "" << true << "";
    QTest::newRow("folder link on the way")
        << "papers/link/out/secret.txt" << true << "papers/link/out";
    // The link is the folder out, not the last part, so it is found even when the last part is
    // left out.
    QTest::newRow("folder link, last not looked at")
        << "papers/link/out/secret.txt" << false << "papers/link/out";
    QTest::newRow("link as last") << "papers/link/secret.txt" << true << "papers/link/secret.txt";
    QTest::newRow("link as last, removed as a link") << "papers/link/secret.txt" << false << "";
    // Stricter than confinedPath, which accepts this same link because its target lies inside.
    QTest::newRow("link inside leading back in")
        << "papers/link/back.pdf" << true << "papers/link/back.pdf";
    // The dots are worked out first, so the link is named by its short path, papers/link/out.
    QTest::newRow("written with dots")
        << "papers/./link/../link/out/x" << true << "papers/link/out";
    // No link is involved here: a path that is not below the top is handed back itself, so the
    // answer is not empty and the path does not pass as clear.
    QTest::newRow("outside the top by its text")
        << "%root/../elsewhere" << true << "%root/../elsewhere";
}

void TestLinkFolders::symbolicLinkBelow()
{
    QFETCH(QString, path);
    QFETCH(bool, withLast);
    QFETCH(QString, link);
    const QString full = path.startsWith(QLatin1String("%root"))
        ? QString(path).replace(QLatin1String("%root"), root)
        : root + QLatin1Char('/') + path;
    const QString expected = link.isEmpty() ? QString()
        : link.startsWith(QLatin1String("%root"))
        ? QString(link).replace(QLatin1String("%root"), root)
        : root + QLatin1Char('/') + link;
    QCOMPARE(LinkFolders::symbolicLinkBelow(root, full, withLast), expected);
    // The top itself may be reached through a link: only what lies below it counts.
    QCOMPARE(LinkFolders::symbolicLinkBelow(
                 root + "/papers/link/out", root + "/papers/link/out/secret.txt"),
        QString());
    // The path holds %2 on purpose. Filling the two places by one arg call after the other would
    // put /b into the first path as well and give /a//b.
    const QString message = LinkFolders::symbolicLinkRefusal("/a/%2", "/b");
    QVERIFY(message.contains("[/a/%2]"));
    QVERIFY(message.contains("[/b]"));
}

// An empty reason means the file may be taken; otherwise the whole message is compared. The test
// passes record number 7, so papers00007 is the record's own folder and papers00008 is another's.
void TestLinkFolders::takeRefusal_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("dataFile");
    QTest::addColumn<QString>("why"); // empty: may be taken
    const QString own = QStringLiteral("%root/papers.ref");
    QTest::newRow("own link folder") << "%root/papers/link/a.pdf" << own << QString();
    QTest::newRow("a link in the own folder, leading out")
        << "%root/papers/link/secret.txt" << own << QString();
    // The link on the way does not matter to this check. For the same path symbolicLinkBelow names
    // papers/link/out.
    QTest::newRow("through a folder link out of the own folder")
        << "%root/papers/link/out/secret.txt" << own << QString();
    QTest::newRow("this record's folder")
        << "%root/papers/link/papers00007/p.pdf" << own << QString();
    QTest::newRow("another record's folder")
        << "%root/papers/link/papers00008/p.pdf" << own
        << "it lies in the folder of another record (%root/papers/link/papers00008)";
    QTest::newRow("another set") << "%root/papers/link/a.pdf"
                                 << "%root/other.ref"
                                 << "it lies in the folder of another data file (%root/papers.ref)";
    QTest::newRow("missing file") << "%root/nowhere/x.pdf" << own << QString();
    QTest::newRow("empty path") << QString() << own << QString();
    QTest::newRow("the root folder") << "/" << own << QString();
    // Without a data file no set is the caller's own, so even papers/link belongs to another one.
    QTest::newRow("no data file")
        << "%root/papers/link/a.pdf" << QString()
        << "it lies in the folder of another data file (%root/papers.ref)";
    QTest::newRow("settings folder")
        << "%root/.vorn/vorn.ini" << own << "it lies in the settings folder (%root/.vorn)";
    // Shared by the three rows below, whose files all belong to papers.ref.
    const QString ownFiles
        = QStringLiteral("it is one of the files of the data file %root/papers.ref");
    QTest::newRow("the data file") << "%root/papers.ref" << own << ownFiles;
    // This file is never created: the name decides, and the case of its suffix does not matter.
    QTest::newRow("its overflow file, in capitals") << "%root/papers.OVF" << own << ownFiles;
    QTest::newRow("its journal") << "%root/.papers.ref.journal" << own << ownFiles;
    // The set is worked out from the name within the same folder, so the message names
    // papers/papers.ref and not the papers.ref one folder up.
    QTest::newRow("a partial file in its folder")
        << "%root/papers/papers.prt" << own
        << "it is one of the files of the data file %root/papers/papers.ref";
    QTest::newRow("another set's index in the link folder")
        << "%root/papers/link/x.idx" << own
        << "it is one of the files of the data file %root/papers/link/x.ref";
    QTest::newRow("named like a set's file, no set there")
        << "%root/papers/link/notes.ref.pdf" << own << QString();
}

// What a Memo line may take away: this set's own folders, not another record's, another
// set's or the settings; odd paths answer without harm.
void TestLinkFolders::takeRefusal()
{
    QFETCH(QString, path);
    QFETCH(QString, dataFile);
    QFETCH(QString, why);
    // The setup runs again for each row. That does no harm, as touch rewrites the file and mkpath
    // succeeds when the folder exists.
    QVERIFY(touch(root + "/papers.ref"));
    QVERIFY(QDir().mkpath(root + "/papers/link/papers00007"));
    QVERIFY(QDir().mkpath(root + "/papers/link/papers00008"));
    QVERIFY(QDir().mkpath(root + "/.vorn"));
    QVERIFY(touch(root + "/papers/link/papers00007/p.pdf"));
    QVERIFY(touch(root + "/papers/link/papers00008/p.pdf"));
    QVERIFY(QFile::exists(root + "/.vorn/vorn.ini") || touch(root + "/.vorn/vorn.ini"));
    path.replace(QLatin1String("%root"), root);
    dataFile.replace(QLatin1String("%root"), root);
    why.replace(QLatin1String("%root"), root);
    QCOMPARE(LinkFolders::takeRefusal(path, dataFile, 7, root + "/.vorn", QString()), why);
}

VORN_TEST_GUILESS_MAIN(TestLinkFolders)
#include "tst_linkfolders.moc"
