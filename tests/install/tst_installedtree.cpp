/*
 * Installs the built program once into a temporary prefix and checks the result from outside and
 * from within. The first tests read the tree: its files against the build folder, the launcher
 * link, the menu entry and the MIME package. The later ones write small data files with the
 * database code, then start the installed program as a process of its own and build its main
 * window inside this process. The environment is set before the install and before the first MIME
 * lookup, and both depend on it.
 */
#include "bundlepaths.h"
#include "database.h"
#include "datamodel.h"
#include "listview.h"
#include "mainwindow.h"
#include "messages.h"
#include "programstart.h"
#include "buildmanifest.h"
#include "testsupport.h"

#include <QDirIterator>
#include <QImage>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{

// An exit code of -1 means that the tool did not start, ran out of time or crashed. Only a crash
// leaves output beside it.
struct Result {
    int exitCode = -1;
    QString output;
};

// Runs a tool to its end (at most two minutes) and gives its exit code and output.
Result runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // Errors and normal output come in one stream, so a failure message shows both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Result result;
    if (!process.waitForStarted(10000))
        return result;
    if (!process.waitForFinished(120000)) {
        // The process is waited for after the kill, so that it is not destroyed while still
        // running.
        process.kill();
        process.waitForFinished(5000);
        return result;
    }
    result.output = QString::fromLocal8Bit(process.readAll());
    // An exit code means something only after a normal end; after a crash the -1 stays.
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

// Gives the target as it is written in the link. Qt's own call makes it absolute, which would hide
// whether the link is relative. The result is empty when the path is not a link.
QString linkText(const QString& path)
{
    QByteArray text(4096, '\0');
    // readlink adds no terminating zero, so the returned length decides where the text ends.
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), text.data(), text.size());
    return n < 0 ? QString() : QFile::decodeName(text.left(n));
}

// Gives the value of the first line that starts with the key and an equals sign. With that sign in
// the prefix, "Comment" does not match a translated "Comment[de]=" line. A missing key and an
// empty value both give an empty string.
QString desktopValue(const QString& entry, const QString& key)
{
    const QString prefix = key + QLatin1Char('=');
    for (const QString& line : entry.split(QLatin1Char('\n'))) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return QString();
}

} // namespace

// `cmake --install` into a fresh prefix: the bundle-shaped tree, the launcher, the menu
// entry, the icon and the MIME package, and the installed program finding its bundle.
class TestInstalledTree : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void bundleHoldsTheBuildTree();
    void launcherIsRelativeLink();
    void desktopEntry();
    void mimePackage();
    void installedProgramRuns();
    void installedBundleServesTheProgram();

private:
    // The relative path takes no leading slash. Without an argument the result is the bundle
    // folder itself, ending in a slash.
    QString bundle(const QString& relative = QString()) const
    {
        return prefix + QStringLiteral("/lib/vorn/") + relative;
    }
    // Writes a data file with one record for each title into the temporary folder. Gives its path,
    // or an empty string if a step failed.
    QString makeDataFile(const QString& name, const QStringList& titles);

    // Made only once the environment is known to be complete, so a skipped run creates no folder.
    std::unique_ptr<QTemporaryDir> root;
    QString build;
    QString prefix;
};

void TestInstalledTree::initTestCase()
{
    build = qEnvironmentVariable("VORN_BUILD_DIR");
    const QString cmake = qEnvironmentVariable("VORN_CMAKE");
    // A skip at this point skips all the tests of the class, so they may rely on the installed
    // tree.
    if (build.isEmpty() || cmake.isEmpty())
        QSKIP("run through ctest, which names the build folder");
    root.reset(new QTemporaryDir);
    QVERIFY(root->isValid());
    // Blanks and a per cent sign in the prefix try the desktop entry's quoting.
    prefix = root->filePath(QStringLiteral("pre fix%"));
    // The MIME database of this process is the installed one (read on first use).
    qputenv("XDG_DATA_HOME", QFile::encodeName(prefix + QStringLiteral("/share")));
    // CMake puts DESTDIR in front of the prefix, so a value inherited from the caller would send
    // the tree elsewhere.
    qunsetenv("DESTDIR");
    // The build folder's list of install prefixes is its user's: this install lists its
    // prefix in a list of its own.
    qputenv("VORN_INSTALL_PREFIXES", QFile::encodeName(root->filePath("install_prefixes.txt")));
    // Must exist before the install, since it reads the user's manifest when it is constructed.
    BuildManifest users(build);
    const Result installed = runTool(cmake, { "--install", build, "--prefix", prefix });
    // Called for putting the user's manifest back; the returned text is not needed. It comes
    // before the check, which may return early.
    users.take();
    QVERIFY2(installed.exitCode == 0, qPrintable(installed.output));
}

// The message handler set by the last test refers to a list local to that test, so it must not
// stay in place.
void TestInstalledTree::cleanupTestCase()
{
    BundlePaths::setExecutableFolder(QString());
    Messages::setHandler(nullptr);
}

void TestInstalledTree::bundleHoldsTheBuildTree()
{
    QVERIFY(QFileInfo(bundle(QStringLiteral("bin/vorn"))).isExecutable());
    int files = 0;
    for (const QString& folder : { QStringLiteral("PlugIns"), QStringLiteral("Resources") }) {
        // The walk goes over the build tree, so a file the install left out is noticed. For
        // example, Resources/vorn.dic is looked for as lib/vorn/Resources/vorn.dic below the
        // prefix.
        QDirIterator it(
            build + QLatin1Char('/') + folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(build).relativeFilePath(path);
            const QFileInfo installed(bundle(relative));
            QVERIFY2(installed.isFile(), qPrintable(relative));
            // Sizes are compared, not contents.
            QCOMPARE(installed.size(), QFileInfo(path).size());
            ++files;
        }
    }
    QVERIFY(QFileInfo::exists(bundle(QStringLiteral("Resources/doc/mainwindow.htm"))));
    QVERIFY(QFileInfo::exists(bundle(QStringLiteral("Resources/vorn.dic"))));
    // With empty build folders the loop would pass without comparing anything; the count rules
    // that out.
    QVERIFY(files >= 3);
    // Only the program's own tree and the install's list of what it wrote: no tests,
    // benchmarks or static libraries.
    QCOMPARE(QDir(bundle()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
        (QStringList { "PlugIns", "Resources", "bin", "installed-files.txt" }));
    QCOMPARE(QDir(bundle(QStringLiteral("bin"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList { "vorn" });
    for (int size : { 16, 32, 48, 256 }) {
        // arg() applies to the literal alone, so the per cent sign in the prefix is never taken
        // for a placeholder. Both %1 get the same number.
        const QString icon
            = prefix + QStringLiteral("/share/icons/hicolor/%1x%1/apps/vorn.png").arg(size);
        // A missing or unreadable picture has the size 0 by 0, so this also checks that the icon
        // exists.
        QCOMPARE(QImage(icon).size(), QSize(size, size));
    }
}

void TestInstalledTree::launcherIsRelativeLink()
{
    const QString launcher = prefix + QStringLiteral("/bin/vorn");
    QVERIFY(QFileInfo(launcher).isSymLink());
    // Read from the prefix's bin folder, this leads to lib/vorn/bin/vorn beside it. Being
    // relative, it still holds when the whole prefix is moved.
    QCOMPARE(linkText(launcher), QStringLiteral("../lib/vorn/bin/vorn"));
    // Both sides are resolved, since the temporary folder may itself be reached through a link.
    QCOMPARE(QFileInfo(launcher).canonicalFilePath(),
        QFileInfo(bundle(QStringLiteral("bin/vorn"))).canonicalFilePath());
}

void TestInstalledTree::desktopEntry()
{
    const QString path = prefix + QStringLiteral("/share/applications/vorn.desktop");
    const QString entry = QString::fromUtf8(TestSupport::readAll(path));
    QVERIFY(!entry.isEmpty());
    // The launcher by its full path, quoted, its per cent sign doubled.
    QString launcher = prefix + QStringLiteral("/bin/vorn");
    // The folder "pre fix%" becomes "pre fix%%", because a single per cent sign starts a field
    // code in an Exec line.
    launcher.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // The closing %f is added after the doubling and keeps its single sign: it is the field code
    // for the file to open.
    QCOMPARE(desktopValue(entry, QStringLiteral("Exec")),
        QLatin1Char('"') + launcher + QStringLiteral("\" %f"));
    QCOMPARE(desktopValue(entry, QStringLiteral("Icon")), QStringLiteral("vorn"));
    QCOMPARE(desktopValue(entry, QStringLiteral("Categories")), QStringLiteral("Office;Science;"));
    // The same type name that the MIME package gives to data files; the menu entry is offered for
    // them only if the two agree.
    QCOMPARE(desktopValue(entry, QStringLiteral("MimeType")),
        QStringLiteral("application/x-vorn-data;"));
    QVERIFY(!desktopValue(entry, QStringLiteral("Comment")).isEmpty());

    // An optional tool. The direct checks stand before it, so they have run even where the test is
    // then skipped.
    const QString validator
        = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        QSKIP("desktop-file-validate is not installed (scripts/install-deps.sh installs it)");
    const Result checked = runTool(validator, { path });
    QVERIFY2(checked.exitCode == 0, qPrintable(checked.output));
    // A reported error fails the test even if the validator ends with code 0.
    QVERIFY2(!checked.output.contains(QStringLiteral("error")), qPrintable(checked.output));
}

void TestInstalledTree::mimePackage()
{
    const QString mime = prefix + QStringLiteral("/share/mime");
    const QString package = mime + QStringLiteral("/packages/vorn.xml");
    QVERIFY(QFileInfo::exists(package));
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty())
        QSKIP("xmllint is not installed (scripts/install-deps.sh installs it)");
    const Result checked = runTool(xmllint, { "--noout", package });
    QVERIFY2(checked.exitCode == 0, qPrintable(checked.output));

    // Compiled as the desktop's refresh command does, the type names data files by their
    // signature whatever their name, and by the name alone.
    const QString update = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    // Where the command is missing, the lookups below still run, on the package as installed.
    if (!update.isEmpty()) {
        const Result compiled = runTool(update, { mime });
        // Any output counts as a complaint, even with an exit code of 0.
        QVERIFY2(compiled.exitCode == 0 && compiled.output.trimmed().isEmpty(),
            qPrintable(compiled.output));
    }
    const QString data = makeDataFile(QStringLiteral("typed.ref"), { "One" });
    const QByteArray bytes = TestSupport::readAll(data);
    // Ensures that the cut to 156 bytes below really shortens the data and that offset 132 exists.
    // A data file that could not be made fails here too.
    QVERIFY(bytes.size() > 156);
    // Used only after the compile step, since the database is read on first use.
    QMimeDatabase types;
    QCOMPARE(types.mimeTypeForData(bytes).name(), QStringLiteral("application/x-vorn-data"));
    // The first 156 bytes alone must be enough to recognise the type.
    QCOMPARE(
        types.mimeTypeForData(bytes.left(156)).name(), QStringLiteral("application/x-vorn-data"));
    QByteArray damaged = bytes;
    // One changed byte at this offset must be enough to lose the type.
    damaged[132] = 'r';
    QVERIFY(types.mimeTypeForData(damaged).name() != QStringLiteral("application/x-vorn-data"));
    // Only the name is looked at, so the file need not exist.
    QCOMPARE(
        types.mimeTypeForFile(QStringLiteral("/nowhere/papers.ref"), QMimeDatabase::MatchExtension)
            .name(),
        QStringLiteral("application/x-vorn-data"));
    // The ending is matched with its case: .ref is known, .REF is not.
    QVERIFY(
        types.mimeTypeForFile(QStringLiteral("/nowhere/papers.REF"), QMimeDatabase::MatchExtension)
            .name()
        != QStringLiteral("application/x-vorn-data"));
}

void TestInstalledTree::installedProgramRuns()
{
    const QString data = makeDataFile(QStringLiteral("papers.ref"), { "Alpha", "Beta", "Gamma" });
    QVERIFY(!data.isEmpty());
    QVERIFY(QDir().mkpath(root->filePath(QStringLiteral("home"))));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Lets the program run without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Keeps the program away from the real home folder of whoever runs the test.
    environment.insert(QStringLiteral("HOME"), root->filePath(QStringLiteral("home")));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // As the menu entry starts it: the launcher and the data file, options unaffected.
    process.start(prefix + QStringLiteral("/bin/vorn"), { "-shift", data });
    QVERIFY(process.waitForStarted(10000));
    // Here a timeout is the good outcome: a program that ends within two seconds has failed to
    // start properly, and its output is shown.
    QVERIFY2(!process.waitForFinished(2000), qPrintable(QString::fromLocal8Bit(process.readAll())));
    QCOMPARE(process.state(), QProcess::Running);
    // A polite request first; the kill follows only if ten seconds were not enough.
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    // The settings folder it made at start-up is in the given home, never elsewhere.
    QVERIFY(QFileInfo(root->filePath(QStringLiteral("home/.vorn"))).isDir());
}

void TestInstalledTree::installedBundleServesTheProgram()
{
    // The program as main() builds it, finding its folders in the installed bundle.
    const QString data = makeDataFile(QStringLiteral("listed.ref"), { "Alpha", "Beta", "Gamma" });
    QVERIFY(!data.isEmpty());
    BundlePaths::setExecutableFolder(bundle(QStringLiteral("bin")));
    QCOMPARE(BundlePaths::resourcesFolder(), QDir::cleanPath(bundle(QStringLiteral("Resources"))));
    QVERIFY(
        QFileInfo::exists(BundlePaths::resourcesFolder() + QStringLiteral("/doc/mainwindow.htm")));
    QVERIFY(QFileInfo(BundlePaths::pluginsFolder()).isDir());
    QStringList messages;
    // Collects messages instead of showing boxes, which would wait for a click. The list must
    // still be empty at the end.
    Messages::setHandler([&messages](const Messages::Request& request) {
        messages.append(request.title + QStringLiteral(": ") + request.text);
        return QMessageBox::Ok;
    });
    // Owns the bytes that argv points into, so it must outlive the window's construction and not
    // change once the pointers are taken.
    std::vector<QByteArray> words
        = { QFile::encodeName(bundle(QStringLiteral("bin/vorn"))), QFile::encodeName(data) };
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    // A null pointer ends the array, as in main(). The count passed on is that of the words, 2,
    // without it.
    argv.push_back(nullptr);
    // Declared before the window, so it is destroyed after it.
    QTranslator translator;
    std::unique_ptr<MainWindow> window(
        buildMainWindow(int(words.size()), argv.data(), &translator));
    QVERIFY(window);
    QCOMPARE(window->currentDataFile(), data);
    QCOMPARE(window->recordModel()->recordNumber(), 3);
    const QAbstractItemModel* list = window->recordList()->model();
    // The text of all columns is gathered, so the check does not depend on which column shows the
    // title.
    QStringList shown;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < list->columnCount(); ++column)
            shown.append(list->index(row, column).data().toString());
    }
    for (const char* title : { "Alpha", "Beta", "Gamma" })
        QVERIFY2(shown.contains(QLatin1String(title)), qPrintable(shown.join(QLatin1Char('|'))));
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
}

QString TestInstalledTree::makeDataFile(const QString& name, const QStringList& titles)
{
    const QString path = root->filePath(name);
    DataBase store;
    store.setDatabaseFileNames(path);
    // Here 0 means success, while putData further down reports it with 1.
    if (store.createDatabase(QVector<bool>(6, false), QStringLiteral("test")) != 0)
        return QString();
    store.adjustRecordNumber(store.expandVectors(0));
    store.initializeloc();
    store.setxloc();
    for (const QString& title : titles) {
        tagDataItems buffer;
        store.clearItems(&buffer, PlainAccess);
        // The next free number. It moves on because each stored record raises the count, so three
        // titles end at the record number 3 that the main window test expects.
        const int n = store.recordNumber() + 1;
        store.getData(n, &buffer);
        buffer.item[1] = QStringLiteral("Smith J");
        // The title goes into item 2; items 1 and 4 are the same in every record.
        buffer.item[2] = title;
        buffer.item[4] = QStringLiteral("2001");
        buffer.modifiedItems = StoredItemMask;
        if (store.putData(n, &buffer) != 1)
            return QString();
    }
    // Closed before the path is handed out, so whoever opens the file next does not share it with
    // this store.
    store.closeDataBase();
    return path;
}

VORN_TEST_MAIN(TestInstalledTree)
#include "tst_installedtree.moc"
