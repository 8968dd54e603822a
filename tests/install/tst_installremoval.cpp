#include "testsupport.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <sys/stat.h>

// An install made under a tight mask (umask 027, as with sudo on many systems) serves every
// user, and the removal the README gives takes away everything the install wrote.
class TestInstallRemoval : public QObject
{
    Q_OBJECT
private slots:
    void installUnderTightMaskIsReadableAndRemovable();
};

namespace
{

bool lstatOf(const QString& path, struct stat* info)
{
    return ::lstat(QFile::encodeName(path).constData(), info) == 0;
}

} // namespace

void TestInstallRemoval::installUnderTightMaskIsReadableAndRemovable()
{
    const QString build = qEnvironmentVariable("VORN_BUILD_DIR");
    const QString cmake = qEnvironmentVariable("VORN_CMAKE");
    if (build.isEmpty() || cmake.isEmpty())
        QSKIP("run through ctest, which names the build folder");
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QFile::setPermissions(root.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther));
    const QString prefix = root.filePath(QStringLiteral("prefix"));
    QByteArray output;
    qunsetenv("DESTDIR");
    QVERIFY2(TestSupport::runProgram(QStringLiteral("sh"),
                 { QStringLiteral("-c"),
                     QStringLiteral("umask 027 && exec \"$0\" --install \"$1\" --prefix \"$2\""),
                     cmake, build, prefix },
                 root.path(), &output),
        output.constData());

    // The manifest is the build folder's; keep this install's copy for the removal.
    const QString kept = root.filePath(QStringLiteral("manifest"));
    QVERIFY(QDir().mkpath(kept));
    QVERIFY(QFile::copy(build + QStringLiteral("/install_manifest.txt"),
        kept + QStringLiteral("/install_manifest.txt")));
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
    QVERIFY2(TestSupport::runProgram(QStringLiteral("sh"),
                 { QFileInfo(qEnvironmentVariable("VORN_TEST_DATA")
                       + QStringLiteral("/../../scripts/uninstall.sh"))
                         .absoluteFilePath(),
                     kept },
                 root.path(), &output),
        output.constData());
    for (const QString& path : listed) {
        struct stat info;
        QVERIFY2(!lstatOf(path, &info), qPrintable(path));
    }
    QVERIFY(!QFileInfo::exists(prefix + QStringLiteral("/lib/vorn")));
    QDirIterator left(prefix, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (left.hasNext()) {
        const QString path = left.next();
        QVERIFY2(!path.contains(QStringLiteral("vorn"), Qt::CaseInsensitive), qPrintable(path));
    }
}

VORN_TEST_MAIN(TestInstallRemoval)
#include "tst_installremoval.moc"
