#include "buildmanifest.h"
#include "testsupport.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <memory>
#include <sys/stat.h>

// An install made under a tight mask (umask 027, as with sudo on many systems) serves every
// user, and the removal the README gives takes away everything the install wrote.
class TestInstallRemoval : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void installUnderTightMaskIsReadableAndRemovable();
    void twoInstallsBothRemoved();
    void installNamedAnotherWayRemoved_data();
    void installNamedAnotherWayRemoved();

private:
    // A folder every user may read, for this test's prefixes.
    std::unique_ptr<QTemporaryDir> root;
    QString prefixList() const { return root->filePath(QStringLiteral("install_prefixes.txt")); }
};

namespace
{

bool lstatOf(const QString& path, struct stat* info)
{
    return ::lstat(QFile::encodeName(path).constData(), info) == 0;
}

// cmake --install of the build into prefix under umask 027; the manifest CMake wrote for it
// in manifest, the build folder's own put back.
bool installUnderTightMask(const QString& prefix, const QString& folder, QByteArray* output,
    QByteArray* manifest = nullptr)
{
    BuildManifest users(qEnvironmentVariable("VORN_BUILD_DIR"));
    const bool done = TestSupport::runProgram(QStringLiteral("sh"),
        { QStringLiteral("-c"),
            QStringLiteral("umask 027 && exec \"$0\" --install \"$1\" --prefix \"$2\""),
            qEnvironmentVariable("VORN_CMAKE"), qEnvironmentVariable("VORN_BUILD_DIR"), prefix },
        folder, output);
    const QByteArray written = users.take();
    if (manifest != nullptr)
        *manifest = written;
    return done;
}

bool uninstall(const QStringList& targets, const QString& folder, QByteArray* output)
{
    return TestSupport::runProgram(QStringLiteral("sh"),
        QStringList { QFileInfo(qEnvironmentVariable("VORN_TEST_DATA")
                          + QStringLiteral("/../../scripts/uninstall.sh"))
                          .absoluteFilePath() }
            + targets,
        folder, output);
}

// Nothing named like Vorn below folder.
void nothingOfVornLeft(const QString& folder)
{
    QDirIterator left(folder, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (left.hasNext()) {
        const QString path = left.next();
        QVERIFY2(!path.contains(QStringLiteral("vorn"), Qt::CaseInsensitive), qPrintable(path));
    }
}

} // namespace

void TestInstallRemoval::init()
{
    if (qEnvironmentVariable("VORN_BUILD_DIR").isEmpty()
        || qEnvironmentVariable("VORN_CMAKE").isEmpty())
        QSKIP("run through ctest, which names the build folder");
    root = std::make_unique<QTemporaryDir>();
    QVERIFY(root->isValid());
    QVERIFY(QFile::setPermissions(root->path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther));
    qunsetenv("DESTDIR");
    // The build folder's list of install prefixes is its user's: these installs list their
    // prefixes in a list of their own, which stands for the build folder's.
    qputenv("VORN_INSTALL_PREFIXES", QFile::encodeName(prefixList()));
}

void TestInstallRemoval::installUnderTightMaskIsReadableAndRemovable()
{
    const QDir root(this->root->path());
    const QString prefix = root.filePath(QStringLiteral("prefix"));
    QByteArray output;
    QByteArray manifest;
    QVERIFY2(installUnderTightMask(prefix, root.path(), &output, &manifest), output.constData());

    // The manifest in a build folder of its own, for the removal.
    const QString kept = root.filePath(QStringLiteral("manifest"));
    QVERIFY(QDir().mkpath(kept));
    QVERIFY(TestSupport::writeAll(kept + QStringLiteral("/install_manifest.txt"), manifest));
    const QStringList listed = QString::fromLocal8Bit(
        TestSupport::readAll(kept + QStringLiteral("/install_manifest.txt")))
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(listed.contains(prefix + QStringLiteral("/bin/vorn")));
    QVERIFY(listed.contains(prefix + QStringLiteral("/share/applications/vorn.desktop")));
    QVERIFY(listed.contains(prefix + QStringLiteral("/lib/vorn/bin/vorn")));

    // Every file written is listed, and readable by others; the program and folders are 755.
    int files = 0;
    QDirIterator it(prefix, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info;
        QVERIFY2(lstatOf(path, &info), qPrintable(path));
        if (S_ISLNK(info.st_mode)) {
            QVERIFY2(listed.contains(path), qPrintable(path));
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            QVERIFY2((info.st_mode & 0777) == 0755, qPrintable(path));
            continue;
        }
        ++files;
        QVERIFY2(listed.contains(path), qPrintable(path));
        // The program is 755; data and the plug-in libraries (loaded, never run) are 644.
        const bool program = path.endsWith(QStringLiteral("/lib/vorn/bin/vorn"));
        QVERIFY2((info.st_mode & 0777) == (program ? 0755u : 0644u),
            qPrintable(QStringLiteral("%1: %2").arg(path).arg(info.st_mode & 0777, 0, 8)));
    }
    QVERIFY(files > 20);
    struct stat top;
    QVERIFY(lstatOf(prefix, &top));
    QCOMPARE(int(top.st_mode & 0777), 0755);

    // The README's removal: nothing of Vorn is left, not even a dangling link.
    output.clear();
    QVERIFY2(uninstall({ kept }, root.path(), &output), output.constData());
    QVERIFY2(output.contains("Removed the install in " + QFile::encodeName(prefix)),
        output.constData());
    for (const QString& path : listed) {
        struct stat info;
        QVERIFY2(!lstatOf(path, &info), qPrintable(path));
    }
    QVERIFY(!QFileInfo::exists(prefix + QStringLiteral("/lib/vorn")));
    nothingOfVornLeft(prefix);
}

// Two installs from one build folder, the second into a prefix whose parents are new: the
// new parents are readable by all, and the removal from the build folder takes both.
void TestInstallRemoval::twoInstallsBothRemoved()
{
    const QDir root(this->root->path());
    const QString first = root.filePath(QStringLiteral("home/.local"));
    const QString second = root.filePath(QStringLiteral("srv/new/opt/refs"));
    QByteArray output;
    QVERIFY2(installUnderTightMask(first, root.path(), &output), output.constData());
    QVERIFY2(installUnderTightMask(second, root.path(), &output), output.constData());
    for (const char* made :
        { "home", "home/.local", "srv", "srv/new", "srv/new/opt", "srv/new/opt/refs" }) {
        struct stat info;
        QVERIFY2(lstatOf(root.filePath(QString::fromLatin1(made)), &info), made);
        QVERIFY2((info.st_mode & 0777) == 0755,
            qPrintable(QStringLiteral("%1: %2").arg(made).arg(info.st_mode & 0777, 0, 8)));
    }
    // The list names both prefixes; a copy of it in a build folder of its own stands for
    // the build folder's.
    const QStringList prefixes = QString::fromLocal8Bit(TestSupport::readAll(prefixList()))
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(prefixes.contains(first));
    QVERIFY(prefixes.contains(second));
    const QString build = root.filePath(QStringLiteral("build"));
    QVERIFY(QDir().mkpath(build));
    QVERIFY(TestSupport::writeAll(build + "/install_prefixes.txt",
        QFile::encodeName(first + '\n' + root.filePath("gone/prefix") + '\n' + second + '\n')));
    output.clear();
    QVERIFY2(uninstall({ build }, root.path(), &output), output.constData());
    QVERIFY2(output.contains("Removed the install in " + QFile::encodeName(first)),
        output.constData());
    QVERIFY2(output.contains("Removed the install in " + QFile::encodeName(second)),
        output.constData());
    QVERIFY(!QFileInfo::exists(first + "/bin/vorn"));
    QVERIFY(!QFileInfo::exists(second + "/bin/vorn"));
    nothingOfVornLeft(first);
    nothingOfVornLeft(second);
    // An install can also be named by its prefix.
    QVERIFY2(installUnderTightMask(first, root.path(), &output), output.constData());
    output.clear();
    QVERIFY2(uninstall({ first }, root.path(), &output), output.constData());
    QVERIFY(!QFileInfo::exists(first + "/lib/vorn"));
    nothingOfVornLeft(first);
}

void TestInstallRemoval::installNamedAnotherWayRemoved_data()
{
    // The prefix as the install was given it, and as the removal is given it, under root.
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("named");
    QTest::newRow("spaces, trailing slash") << "my refs/v 1/"
                                            << "my refs/v 1/";
    // The install went through a link to the folder; the removal names the folder itself.
    QTest::newRow("through a link") << "link/refs"
                                    << "real/refs/";
    // Given relative to the folder the install ran in; removed from another folder.
    QTest::newRow("relative") << "./rel/refs"
                              << "rel/refs";
}

void TestInstallRemoval::installNamedAnotherWayRemoved()
{
    QFETCH(QString, installed);
    QFETCH(QString, named);
    const QDir root(this->root->path());
    QVERIFY(root.mkpath(QStringLiteral("real")));
    QVERIFY(
        QFile::link(root.filePath(QStringLiteral("real")), root.filePath(QStringLiteral("link"))));
    QByteArray output;
    const QString prefix = installed.startsWith("./") ? installed : root.filePath(installed);
    QVERIFY2(installUnderTightMask(prefix, root.path(), &output), output.constData());
    const QString folder = QDir::cleanPath(root.filePath(named));
    QVERIFY(QFileInfo::exists(folder + "/bin/vorn"));
    output.clear();
    QVERIFY(root.mkpath(QStringLiteral("elsewhere")));
    QVERIFY2(uninstall({ root.filePath(named) }, root.filePath(QStringLiteral("elsewhere")),
                 &output),
        output.constData());
    QVERIFY2(output.contains("Removed the install in "), output.constData());
    QVERIFY(!QFileInfo::exists(folder + "/bin/vorn"));
    QVERIFY(!QFileInfo::exists(folder + "/lib/vorn"));
    nothingOfVornLeft(folder);
}

VORN_TEST_MAIN(TestInstallRemoval)
#include "tst_installremoval.moc"
