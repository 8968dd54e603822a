// Plug-in files that someone else could have written, or that were built for another kind
// folder, are refused before any of their code runs.
#include "bundlepaths.h"
#include "pluginaccess.h"
#include "plugininterfaces.h"
#include "testsupport.h"

#include <QPluginLoader>
#include <QTemporaryDir>
#include <unistd.h>

namespace
{
// Folder names under PlugIns. init() creates one folder for each and builtPluginsAccepted() walks
// the same list, so a new kind must be added here before a fixture can be copied into its folder.
const char* const Kinds[] = { "import", "export", "edit", "addin", "download" };

// Whether the fixture's load-time constructor wrote to the marker file.
bool loaded(const QString& marker)
{
    return QFileInfo::exists(marker);
}
} // namespace

// Puts one fixture library into a bundle of its own, spoils one property of the file or its folder
// and asks PluginAccess about it. The fixture writes a marker file while it is being loaded, which
// shows whether its code ran even when the call reports a refusal.
class TestPluginTrust : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void refused_data();
    void refused();
    void ownFilesAccepted();
    void builtPluginsAccepted();

private:
    QString kindFolder(const QString& kind) const
    {
        return dir->path() + QStringLiteral("/PlugIns/") + kind;
    }
    // Gives the path even when the copy failed; refused() checks that the file exists before it
    // goes on.
    QString add(const QString& kind, const QString& fixture)
    {
        const QString target
            = kindFolder(kind) + QStringLiteral("/lib") + fixture + QStringLiteral(".so");
        QFile::copy(
            QStringLiteral(VORN_FIXTURE_PLUGINS "/lib") + fixture + QStringLiteral(".so"), target);
        return target;
    }

    std::unique_ptr<QTemporaryDir> dir;
    QString marker;
};

// Runs before each row. The folder is new, so the marker does not exist yet and the kind folders
// are empty.
void TestPluginTrust::init()
{
    dir = std::make_unique<QTemporaryDir>();
    for (const char* kind : Kinds)
        QVERIFY(QDir().mkpath(kindFolder(QLatin1String(kind))));
    QDir().mkpath(dir->path() + QStringLiteral("/bin"));
    BundlePaths::setExecutableFolder(dir->path() + QStringLiteral("/bin"));
    marker = dir->path() + QStringLiteral("/loaded");
    qputenv("VORN_FIXTURE_LOAD_MARKER", QFile::encodeName(marker));
}

void TestPluginTrust::cleanup()
{
    qunsetenv("VORN_FIXTURE_LOAD_MARKER");
    BundlePaths::setExecutableFolder(QString());
    dir.reset();
}

// The change column is a small code. Its start, file or folder, selects what is altered, and its
// end, o+w, g+w or owner, how. The words damaged and qt 7 stand for a file written or patched by
// hand, and an empty change leaves the copy as it is. Modes start from 755, so o+w gives 757 and
// g+w gives 775.
void TestPluginTrust::refused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason"); // as the scan names it
    // Each fixture is used once, so that no row finds it loaded by an earlier one.
    QTest::newRow("file writable by others")
        << "import"
        << "fixtureimport"
        << "file o+w"
        << "it is writable by others than its owner (mode 757)";
    QTest::newRow("file writable by the group")
        << "export"
        << "fixtureexport"
        << "file g+w"
        << "it is writable by others than its owner (mode 775)";
    QTest::newRow("kind folder writable by others")
        << "edit"
        << "fixtureauthor"
        << "folder o+w"
        << "its folder is writable by others than its owner (mode 757)";
    QTest::newRow("kind folder writable by the group")
        << "addin"
        << "fixtureaddin"
        << "folder g+w"
        << "its folder is writable by others than its owner (mode 775)";
    QTest::newRow("file of another user") << "download"
                                          << "fixturedownload"
                                          << "file owner"
                                          << "it belongs to another user";
    QTest::newRow("kind folder of another user") << "edit"
                                                 << "fixturetitle"
                                                 << "folder owner"
                                                 << "its folder belongs to another user";
    QTest::newRow("metadata of another kind") << "import"
                                              << "fixtureexport"
                                              << ""
                                              << "it is a plug-in of the kind \"export\"";
    QTest::newRow("metadata of the edit kind in addin") << "addin"
                                                        << "fixturememo"
                                                        << ""
                                                        << "it is a plug-in of the kind \"edit\"";
    QTest::newRow("built for another Qt") << "addin"
                                          << "fixtureaddinshow"
                                          << "qt 7"
                                          << "it was built for another version of Qt (7.4)";
    QTest::newRow("damaged file") << "import"
                                  << ""
                                  << "damaged"
                                  << "it is damaged or no plug-in (it carries no plug-in "
                                     "description)";
}

void TestPluginTrust::refused()
{
    QFETCH(QString, kind);
    QFETCH(QString, fixture);
    QFETCH(QString, change);
    QFETCH(QString, reason);
    QString path = kindFolder(kind) + QStringLiteral("/libdamaged.so");
    // The literal is split after \x7f because E is a hex digit and would be read as part of the
    // escape. The mode is for the owner alone, so that the file is refused for its content and not
    // for its permissions.
    if (change == QLatin1String("damaged")) {
        // The first bytes of a library, then nothing of what a plug-in carries.
        QVERIFY(TestSupport::writeAll(path,
            QByteArray("\x7f"
                       "ELF\x02\x01\x01")
                + QByteArray(400, '\x5a')));
        QVERIFY(QFile::setPermissions(
            path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    } else {
        path = add(kind, fixture);
    }
    if (change == QLatin1String("qt 7")) {
        // The major version in the header of the plug-in's description.
        QByteArray bytes = TestSupport::readAll(path);
        // The length 12 keeps the NUL at the end of the mark, which a plain C string would lose.
        // Offset 13 is the second byte after the mark; checking that it holds this build's major
        // version guards against patching a different layout.
        const qsizetype header = bytes.indexOf(QByteArray("qt-project!\0", 12));
        QVERIFY(header > 0 && bytes.at(header + 13) == char(QT_VERSION_MAJOR));
        // Only the major number changes, so the 4 in the expected 7.4 is the minor number left in
        // the file.
        bytes[header + 13] = 7;
        QVERIFY(TestSupport::writeAll(path, bytes));
    }
    QVERIFY(QFileInfo::exists(path));
    const QString target = change.startsWith(QLatin1String("file")) ? path : kindFolder(kind);
    // A copy's mode follows the umask; the rows set the mode they name.
    if (change.startsWith(QLatin1String("file")) || change.startsWith(QLatin1String("folder")))
        QVERIFY(QFile::setPermissions(target,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                | QFileDevice::ExeOther));
    // Read back after the reset to 755, so one added bit yields exactly the mode in the expected
    // reason.
    const QFileDevice::Permissions permissions = QFile::permissions(target);
    if (change.endsWith(QLatin1String("o+w")))
        QVERIFY(QFile::setPermissions(target, permissions | QFileDevice::WriteOther));
    if (change.endsWith(QLatin1String("g+w")))
        QVERIFY(QFile::setPermissions(target, permissions | QFileDevice::WriteGroup));
    if (change.endsWith(QLatin1String("owner"))) {
        if (::getuid() != 0)
            QSKIP("Only root can hand a file to another user");
        QVERIFY(::chown(QFile::encodeName(target).constData(), 65534, 65534) == 0);
    }

    // Four ways to the same verdict follow: the yes-or-no check, the reason, opening and scanning.
    // Their wording must agree, since the reason is compared as a whole string.
    QVERIFY(!PluginAccess::acceptableFile(kind, path));
    QCOMPARE(PluginAccess::fileProblem(kind, path), reason);
    PluginLoader loader;
    QString problem;
    QVERIFY(!PluginAccess::open(loader, kind, path, nullptr, nullptr, nullptr, &problem));
    QCOMPARE(problem, reason);
    // The scan must not hand the file to the visitor and must report it once, as file name, colon
    // and reason. The list has a single entry because the kind folder holds nothing else.
    int visited = 0;
    QStringList passedOver;
    PluginAccess::scan(
        kind,
        [&](const QString&, PluginInterface*, int, const QString&, const QString&) { ++visited; },
        &passedOver);
    QCOMPARE(visited, 0);
    QCOMPARE(
        passedOver, QStringList { QFileInfo(path).fileName() + QStringLiteral(": ") + reason });
    // Checked last, when each of the four ways has had its chance to load the library.
    QVERIFY2(!loaded(marker), "the refused library's constructor ran");
}

// The counterpart of refused(): it also proves that the marker works, without which a missing
// marker there would mean nothing.
void TestPluginTrust::ownFilesAccepted()
{
    // The same fixtures, owned by the user and writable by nobody else, are used.
    const QString path = add(QStringLiteral("import"), QStringLiteral("fixtureimport"));
    QVERIFY(PluginAccess::acceptableFile(QStringLiteral("import"), path));
    PluginLoader loader;
    QVERIFY(PluginAccess::open(loader, QStringLiteral("import"), path));
    QVERIFY(loaded(marker));
    loader.unload();
    // metaData() reads the description without running the library. Qt keeps the plug-in's own
    // JSON under the MetaData key, so kind is one level down.
    const QJsonObject data = QPluginLoader(path).metaData();
    QCOMPARE(data.value(QLatin1String("MetaData")).toObject().value(QLatin1String("kind")),
        QJsonValue(QStringLiteral("import")));
}

void TestPluginTrust::builtPluginsAccepted()
{
    // Every plug-in the build makes names its kind folder and file in its metadata.
    BundlePaths::setExecutableFolder(QString());
    int count = 0;
    for (const char* kind : Kinds) {
        const QString folder = PluginAccess::kindFolder(QLatin1String(kind));
        const QStringList files
            = QDir(folder).entryList({ QStringLiteral("lib*.so") }, QDir::Files);
        for (const QString& file : files) {
            QVERIFY2(PluginAccess::acceptableFile(QLatin1String(kind), folder + '/' + file),
                qPrintable(file));
            ++count;
        }
    }
    // A missing folder gives an empty list and would pass unnoticed, so a minimum over the five
    // kinds is asked for.
    QVERIFY(count >= 20);
}

VORN_TEST_MAIN(TestPluginTrust)
#include "tst_plugintrust.moc"
