/*
 * Checks how program settings are kept in an ini file, through the program's own class and the one
 * for plug-ins, with the password going to a secret store. A typical test builds a settings object
 * inside a block and lets it be destroyed, so that its writes have reached the file, then reads
 * the result back as raw text or through a second object. Paths, colours, separators, handlers and
 * the current secret store are process-wide, so init() sets the paths and the store afresh, and
 * tests that install a handler take it away again. Disk-full cases run in a child process that
 * answers with its exit code.
 */
#include "filelinks.h"
#include "limitedwrites.h"
#include "names.h"
#include "pluginsettings.h"
#include "programfolders.h"
#include "secretstore.h"
#include "settings.h"
#include "testsupport.h"

#include <QFont>
#include <QMap>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QtTest>
#include <memory>

// A secret store in memory that can play a store that does not answer.
class MemorySecretStore : public SecretStore
{
public:
    // False makes the three operations answer Unavailable; the entries stay in the map and can be
    // read again once it is true.
    bool available = true;
    QMap<QString, QString> secrets;

    Result read(const QString& key, QString* secret) override
    {
        // Tested before the lookup, so a store that does not answer is told apart from one that
        // has no such entry.
        if (!available)
            return Unavailable;
        // On this path *secret is left untouched, so a caller may not rely on it after NotFound.
        if (!secrets.contains(key))
            return NotFound;
        *secret = secrets.value(key);
        return Done;
    }
    Result write(const QString& key, const QString& secret) override
    {
        if (!available)
            return Unavailable;
        // Inserting under an existing key replaces the value, so saving a password twice still
        // leaves one entry.
        secrets.insert(key, secret);
        return Done;
    }
    Result remove(const QString& key) override
    {
        if (!available)
            return Unavailable;
        // Removing a key that is not there also ends in Done, as QMap simply ignores it.
        secrets.remove(key);
        return Done;
    }
};

// QFile::permissions() can also report the rights of the current user as separate bits. Masking
// with owner, group and other lets a test compare with owner flags alone.
static const QFile::Permissions permissionMask = QFile::ReadOwner | QFile::WriteOwner
    | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
    | QFile::WriteOther | QFile::ExeOther;

// Qt Test calls init() before and cleanup() after each run of a test, and for a test with a _data
// slot that means once per row. No row can therefore lean on files left by an earlier one, though
// static values in Settings do live on.
class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void newFileHoldsOnlyPlatform();
    void nonwinFileKeepsPaths();
    void foreignPlatformClearsPaths_data();
    void foreignPlatformClearsPaths();
    void groupsAndSeparatorsAtStartup_data();
    void groupsAndSeparatorsAtStartup();
    void readWithDefault_data();
    void readWithDefault();
    void valuesRoundTrip();
    void fourArgumentKeys();
    void formatFileCreatedOnlyWhenWritten();
    void folderAndFileModes();
    void numberColourText_data();
    void numberColourText();
    void processWideValues();
    void passwordGoesToSecretStore();
    void passwordKeptForSessionWithoutStore();
    void oldPasswordMovedOutOfFile_data();
    void oldPasswordMovedOutOfFile();
    void desktopSecretStoreCannotHang();
    void pluginFormCreatesFile();
    void pluginFormWithoutFolder();
    void programFolders();
    void fullDiskKeepsOldFile_data();
    void fullDiskKeepsOldFile();
    void damagedFileIsNoFailedWrite();
    void fullDiskKeepsLinkedFile();
    void damagedFileOnFullDiskReported();
    void savedWithoutHardLinks();

private:
    // Built from home, so it may be called only between init() and cleanup(), while the temporary
    // folder exists.
    QString folder() const { return home->path() + "/.vorn"; }
    QString iniPath() const { return folder() + "/vorn.ini"; }
    void writeIni(const QByteArray& text);
    // Reads the file without going through Settings, so a test sees what is really on disk and not
    // a value held in memory.
    QByteArray iniText() const { return TestSupport::readAll(iniPath()); }

    // Held by pointer so that init() can make a new folder for each run; destroying it deletes the
    // folder and its content.
    std::unique_ptr<QTemporaryDir> home;
    // Registered by address in init(). It belongs to the test object, so the same store serves one
    // run after another and has to be emptied each time.
    MemorySecretStore store;
};

void TestSettings::init()
{
    // Made first, because folder() and the data path below are derived from it.
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    store.available = true;
    store.secrets.clear();
    SecretStore::setCurrent(&store);
    // Points the program at the temporary home. The call does not create .vorn, which lets tests
    // check who makes it. Tests call it again later to play the start of a new process.
    Settings::setInitialDir(folder(), home->path() + "/vorndata");
}

void TestSettings::cleanup()
{
    // Takes the test's store out of use before the folder goes; after this no pointer to it is
    // registered.
    SecretStore::setCurrent(nullptr);
    home.reset();
}

void TestSettings::writeIni(const QByteArray& text)
{
    // After init() the folder does not exist yet, so it has to be made before the file. A failed
    // QVERIFY here marks the test as failed but leaves only this helper; the calling test runs on.
    QVERIFY(QDir().mkpath(folder()));
    QVERIFY(TestSupport::writeAll(iniPath(), text));
}

void TestSettings::newFileHoldsOnlyPlatform()
{
    // Shows that the folder checked below was made by the settings object and not by init().
    QVERIFY(!QFileInfo::exists(folder()));
    {
        Settings settings;
        settings.initialize();
    }
    // Compared as a whole text, so a default value written along with the platform would fail the
    // test. The defaults below live in memory.
    QCOMPARE(iniText(), QByteArray("[system]\nplatform=nonwin\n"));
    QCOMPARE(Settings::extraGroups(), QStringList({ "1:", "2:", "3:" }));
    QCOMPARE(fieldSeparator(AuthorSeparatorKind), QStringLiteral("(Ed)"));
    // Kind 0 answers with the fourth separator of the list, here the default "||".
    QCOMPARE(fieldSeparator(0), QStringLiteral("||"));

    // A second start writes nothing new.
    {
        Settings settings;
        settings.initialize();
    }
    QCOMPARE(iniText(), QByteArray("[system]\nplatform=nonwin\n"));
}

void TestSettings::nonwinFileKeepsPaths()
{
    // The stored platform matches the one the program writes for itself, so initialize() must
    // leave the paths alone; foreignPlatformClearsPaths() covers the opposite case. The comma
    // makes QSettings read recentFiles as a list of two.
    writeIni("[system]\nplatform=nonwin\n[files]\nrecentFiles=/d/a.ref, /d/b.ref\n"
             "currentFile=/d/a.ref\n[link]\nlinkPath=/d/links\n");
    {
        Settings settings;
        settings.initialize();
    }
    Settings settings;
    QCOMPARE(settings.read("files", "recentFiles", QStringList()).toStringList(),
        QStringList({ "/d/a.ref", "/d/b.ref" }));
    QCOMPARE(
        settings.read("files", "currentFile", QString()).toString(), QStringLiteral("/d/a.ref"));
    QCOMPARE(settings.read("link", "linkPath", QString()).toString(), QStringLiteral("/d/links"));
}

void TestSettings::foreignPlatformClearsPaths_data()
{
    QTest::addColumn<QString>("platform");
    // One row has another platform's name and one a different text, so the clearing cannot depend
    // on the word "win" alone.
    QTest::newRow("win") << "win";
    QTest::newRow("other text") << "mac";
}

void TestSettings::foreignPlatformClearsPaths()
{
    QFETCH(QString, platform);
    // These keys hold paths that mean nothing on another platform. A path key added to the
    // clearing in initialize() belongs here too.
    const QStringList paths { "files/recentFiles", "files/currentFile", "files/startupFile",
        "backup/backupDir", "link/currentLinkFolder", "link/linkPath", "import/directory",
        "export/directory", "makeRef/directory", "addinImport/downloadFile" };
    {
        // Plain QSettings plants the values, so nothing in Settings can alter them on the way in.
        // The block ends before Settings opens the file, which makes sure they are written.
        QSettings raw(iniPath(), QSettings::IniFormat);
        raw.setValue("system/platform", platform);
        for (const QString& key : paths)
            raw.setValue(key, QStringLiteral("C:\\data\\x"));
        // Replaces the single string the loop stored, so that clearing is also tried on a real
        // list.
        raw.setValue("files/recentFiles", QStringList({ "C:\\a.ref", "C:\\b.ref" }));
        // Not a path, so it has to survive the clearing.
        raw.setValue("display/showGrid", true);
    }
    {
        Settings settings;
        settings.initialize();
    }
    QSettings raw(iniPath(), QSettings::IniFormat);
    QCOMPARE(raw.value("system/platform").toString(), QStringLiteral("nonwin"));
    for (const QString& key : paths) {
        // The key must remain with an empty value; removing it would let a reader's default come
        // back. Hence both presence and value are checked.
        QVERIFY2(raw.contains(key), qPrintable(key));
        QCOMPARE(raw.value(key), QVariant(QString()));
    }
    QCOMPARE(raw.value("display/showGrid").toBool(), true);
    // An emptied list reads as no entries at all.
    Settings settings;
    QCOMPARE(settings.read("files", "recentFiles", QStringList()).toStringList(), QStringList());
}

void TestSettings::groupsAndSeparatorsAtStartup_data()
{
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QStringList>("separators");
    const QStringList defaultSeparators { "(Ed)", "(In)", "(pp)", "||" };
    // Four separators and three numbered groups are complete, so both lists are taken as they
    // stand.
    QTest::newRow("stored") << QByteArray("group=1:Books, 2:Papers, 3:Web\n"
                                          "fieldSeparator=A, B, C, D\n")
                            << QStringList({ "1:Books", "2:Papers", "3:Web" })
                            << QStringList({ "A", "B", "C", "D" });
    // "Books" stands first without a number and becomes "1:Books", "2:Papers" already has its
    // number, and the missing third becomes "3:". No separators are stored, so the defaults apply.
    QTest::newRow("names without numbers, too few")
        << QByteArray("group=Books, 2:Papers\n") << QStringList({ "1:Books", "2:Papers", "3:" })
        << defaultSeparators;
    // A list of three is not filled up with a fourth: the whole list is dropped for the defaults,
    // so "A" does not survive.
    QTest::newRow("three separators give the defaults")
        << QByteArray("fieldSeparator=A, B, C\n") << QStringList({ "1:", "2:", "3:" })
        << defaultSeparators;
}

void TestSettings::groupsAndSeparatorsAtStartup()
{
    QFETCH(QByteArray, setting);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, separators);
    // The row's bytes follow the [setting] header directly, so each line in a row has to be a key
    // of that section.
    writeIni("[system]\nplatform=nonwin\n[setting]\n" + setting);
    // The separators are process-wide and could still hold the right values from an earlier row.
    // Filling in w, x, y, z first proves that initialize() set them.
    setFieldSeparators(QStringList({ "w", "x", "y", "z" }));
    {
        Settings settings;
        settings.initialize();
    }
    QCOMPARE(Settings::extraGroups(), groups);
    // The list order is author, title, source and then kind 0, so index 3 is checked with
    // fieldSeparator(0).
    QCOMPARE(fieldSeparator(AuthorSeparatorKind), separators.at(0));
    QCOMPARE(fieldSeparator(TitleSeparatorKind), separators.at(1));
    QCOMPARE(fieldSeparator(SourceSeparatorKind), separators.at(2));
    QCOMPARE(fieldSeparator(0), separators.at(3));
}

void TestSettings::readWithDefault_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("defaultValue");
    QTest::addColumn<QVariant>("expected");
    // An ini file holds text, so the type of the default decides the result: with an int default,
    // "8080" comes back as the int 8080.
    QTest::newRow("port stored as text") << QByteArray("[network]\nport=8080\n") << "network"
                                         << "port" << QVariant(0) << QVariant(8080);
    QTest::newRow("missing key") << QByteArray() << "network"
                                 << "proxy" << QVariant(QString("none"))
                                 << QVariant(QString("none"));
    QTest::newRow("flag") << QByteArray("[exit]\nconfirmExit=true\n") << "exit"
                          << "confirmExit" << QVariant(false) << QVariant(true);
    // QSettings reads an entry without a comma as a plain string; the list default turns it into a
    // list of one.
    QTest::newRow("one-entry list")
        << QByteArray("[files]\nrecentFiles=/d/a.ref\n") << "files"
        << "recentFiles" << QVariant(QStringList()) << QVariant(QStringList({ "/d/a.ref" }));
    // @Invalid() is how QSettings writes a value without content. The key is present, so the
    // default list with "x" is not used and the result is an empty list.
    QTest::newRow("empty list") << QByteArray("[files]\nrecentFiles=@Invalid()\n") << "files"
                                << "recentFiles" << QVariant(QStringList({ "x" }))
                                << QVariant(QStringList());
    // An invalid default gives no type to convert to, so the text "7" comes back as a string.
    QTest::newRow("no default") << QByteArray("[a]\nb=7\n") << "a"
                                << "b" << QVariant() << QVariant(QString("7"));
    QTest::newRow("font default") << QByteArray() << "display"
                                  << "commonFont" << QVariant(QFont("Arial", 14))
                                  << QVariant(QFont("Arial", 14));
}

void TestSettings::readWithDefault()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, group);
    QFETCH(QString, key);
    QFETCH(QVariant, defaultValue);
    QFETCH(QVariant, expected);
    writeIni(ini);
    Settings settings;
    const QVariant value = settings.read(group, key, defaultValue);
    // QVariant can call numbers of different types equal, such as the int 8080 and the double
    // 8080.0. The type is therefore compared on its own before the value.
    QCOMPARE(value.metaType(), expected.metaType());
    QCOMPARE(value, expected);
}

void TestSettings::valuesRoundTrip()
{
    const QFont font("Serif", 12);
    {
        Settings settings;
        // A list of one is the hard case, since QSettings stores it like a single string; reading
        // with a list default restores it.
        settings.write("files", "recentFiles", QStringList({ "/a.ref" }));
        settings.write("display", "showGrid", true);
        settings.write("network", "port", 3128);
        settings.write("display", "commonFont", font);
        settings.write("display", "numberColor", QColor(255, 0, 128));
    }
    Settings settings;
    QCOMPARE(settings.read("files", "recentFiles", QStringList()).toStringList(),
        QStringList({ "/a.ref" }));
    // The defaults in these reads differ from the values written, so a read that fell back to its
    // default would be noticed.
    QCOMPARE(settings.read("display", "showGrid", false).toBool(), true);
    QCOMPARE(settings.read("network", "port", 0).toInt(), 3128);
    QCOMPARE(settings.read("display", "commonFont", QFont("Arial", 14)).value<QFont>(), font);
    QCOMPARE(
        settings.read("display", "numberColor", QColor()).value<QColor>(), QColor(255, 0, 128));
}

void TestSettings::fourArgumentKeys()
{
    {
        Settings settings;
        // Group, subgroup and key are joined with slashes, giving import/plugin/risimport.
        settings.send("import", "plugin", "risimport", 5);
        settings.send("listFormat", "author1", "etal", 3);
    }
    QSettings raw(iniPath(), QSettings::IniFormat);
    QCOMPARE(raw.value("import/plugin/risimport").toInt(), 5);
    QCOMPARE(raw.value("listFormat/author1/etal").toInt(), 3);
    // In the ini text the first part of the key becomes the section and a further slash is written
    // as a backslash.
    QVERIFY(iniText().contains("[import]\nplugin\\risimport=5\n"));

    Settings settings;
    QCOMPARE(settings.receive("import", "plugin", "risimport", 0).toInt(), 5);
    // The three-argument read() reaches the same entry when the subgroup is made part of the group
    // name.
    QCOMPARE(settings.read("import/plugin", "risimport", 0).toInt(), 5);
    // The export entry was not written, so the default comes back, still as an int.
    QCOMPARE(settings.receive("export", "plugin", "csvexport", 0), QVariant(0));
}

void TestSettings::formatFileCreatedOnlyWhenWritten()
{
    // The formats folder does not exist either, so the write below has to create both folder and
    // file.
    const QString path = home->path() + "/formats/list.fmt";
    {
        Settings format(path);
        // A read returns its default without storing it, which is why no file may exist after the
        // block.
        QCOMPARE(format.read("sort", "targets", 1).toInt(), 1);
    }
    QVERIFY(!QFileInfo::exists(path));
    {
        Settings format(path);
        format.write("sort", "targets", 4);
    }
    QVERIFY(QFileInfo::exists(path));
    // Work on a format file must not create the program's own file as a side effect.
    QVERIFY(!QFileInfo::exists(iniPath()));
    QCOMPARE(Settings(path).read("sort", "targets", 1).toInt(), 4);

    // An empty path is the program's file, which is made only when written.
    {
        // The extra parentheses are needed: without them C++ would take the line as the
        // declaration of a function. Unlike the constructor without arguments, which makes the
        // file at once, this form waits for a write.
        Settings program((QString()));
        QCOMPARE(program.fileName(), iniPath());
    }
    QVERIFY(!QFileInfo::exists(iniPath()));
    {
        Settings program((QString()));
        program.write("display", "showGrid", true);
    }
    QVERIFY(QFileInfo::exists(iniPath()));
    // A file first made by a write gets the same closed mode as one made by the constructor.
    QCOMPARE(QFile::permissions(iniPath()) & permissionMask, QFile::ReadOwner | QFile::WriteOwner);
}

void TestSettings::folderAndFileModes()
{
    {
        // Building the object is enough to create the folder and an empty file; nothing is read or
        // written here.
        Settings settings;
    }
    QCOMPARE(QFile::permissions(folder()) & permissionMask,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(QFile::permissions(iniPath()) & permissionMask, QFile::ReadOwner | QFile::WriteOwner);
    // Empty text alone could not prove that a file exists. The mode check before it does, as a
    // missing file has no owner rights.
    QCOMPARE(iniText(), QByteArray());

    // Rewriting keeps the mode; a file left readable by others is closed again.
    {
        Settings settings;
        settings.write("display", "showGrid", true);
    }
    QCOMPARE(QFile::permissions(iniPath()) & permissionMask, QFile::ReadOwner | QFile::WriteOwner);
    // Opens the file to group and others. The next block only builds a Settings object, so the
    // closing has to happen in the constructor and not in a write.
    QVERIFY(QFile::setPermissions(
        iniPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    {
        Settings settings;
    }
    QCOMPARE(QFile::permissions(iniPath()) & permissionMask, QFile::ReadOwner | QFile::WriteOwner);
}

void TestSettings::numberColourText_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("text");
    QTest::newRow("ff0080") << QColor(255, 0, 128) << "ff0080";
    // Each channel takes two lower-case hex digits with a leading zero: 1, 2 and 10 become 01, 02
    // and 0a. Without the padding the text would be "12a".
    QTest::newRow("single digits") << QColor(1, 2, 10) << "01020a";
    QTest::newRow("black") << QColor(0, 0, 0) << "000000";
    QTest::newRow("white") << QColor(255, 255, 255) << "ffffff";
}

void TestSettings::numberColourText()
{
    QFETCH(QColor, color);
    QFETCH(QString, text);
    // The colour is a static value, so no Settings object and no file take part.
    Settings::setNumberColor(color);
    QCOMPARE(Settings::rgbString(), text);
    QCOMPARE(Settings::numberColor(), color);
}

void TestSettings::processWideValues()
{
    Settings::setIDColor(Qt::red);
    Settings::setSelectionColor(Qt::green);
    Settings::setBackgroundColor(Qt::blue);
    QCOMPARE(Settings::idColor(), QColor(Qt::red));
    QCOMPARE(Settings::selectionColor(), QColor(Qt::green));
    QCOMPARE(Settings::backgroundColor(), QColor(Qt::blue));
    // Both states are set and read, since the flag may hold either one when the test starts.
    Settings::setPaintLine(true);
    QVERIFY(Settings::paintLine());
    Settings::setPaintLine(false);
    QVERIFY(!Settings::paintLine());
    // These are the two arguments init() gave to setInitialDir(), the data folder second and the
    // settings folder first.
    QCOMPARE(Settings::initialDir(), home->path() + "/vorndata");
    QCOMPARE(Settings::programDataDir(), folder());
    // None of them reaches the file.
    QVERIFY(!QFileInfo::exists(iniPath()));
    // "1:A" keeps its number, "B" gets the number of its place and the missing third entry becomes
    // "3:", the same completion as for groups read at startup.
    Settings::setExtraGroups(QStringList({ "1:A", "B" }));
    QCOMPARE(Settings::extraGroups(), QStringList({ "1:A", "2:B", "3:" }));
}

void TestSettings::passwordGoesToSecretStore()
{
    {
        Settings settings;
        // An ordinary value of the same group. It must not go to the store, which is why one
        // secret is expected below.
        settings.write("network", "proxy", "proxy.example");
        settings.write("network", "password", "s3cret-word");
    }
    QVERIFY(!iniText().contains("s3cret-word"));
    // Not even the key may stay in the file, so the name is looked for as well as the value.
    QVERIFY(!iniText().contains("password"));
    QCOMPARE(store.secrets.size(), 1);
    // The test does not fix the key under which the password is stored, so it takes the first of
    // the one entry.
    QCOMPARE(store.secrets.first(), QStringLiteral("s3cret-word"));
    QVERIFY(!Settings::passwordIsSessionOnly());

    // A later process finds it in the store.
    Settings::setInitialDir(folder(), home->path() + "/vorndata");
    QCOMPARE(Settings().read("network", "password", QString()).toString(),
        QStringLiteral("s3cret-word"));

    // An emptied password leaves the store.
    Settings().write("network", "password", QString());
    QVERIFY(store.secrets.isEmpty());
    // "none" shows that the entry is gone; an entry stored with an empty value would not give the
    // default.
    QCOMPARE(
        Settings().read("network", "password", QString("none")).toString(), QStringLiteral("none"));
}

void TestSettings::passwordKeptForSessionWithoutStore()
{
    // Counts across all the starts below. Notes of other kinds are ignored, so they cannot disturb
    // the count.
    int toldInFile = 0;
    Settings::setSaveNoteHandler([&toldInFile](const Settings::SaveNote& note) {
        if (note.kind == Settings::SaveNote::PasswordInFile)
            ++toldInFile;
    });
    // A failing check returns from the test at once. The guard still removes the handler, which
    // refers to the local counter and must not outlive it.
    const auto restore = qScopeGuard([] { Settings::setSaveNoteHandler(nullptr); });
    store.available = false;
    // Already true before a password is written, because the store does not answer.
    QVERIFY(Settings::passwordIsSessionOnly());
    {
        Settings settings;
        settings.write("network", "password", "s3cret-word");
    }
    // No store has taken it: the file, readable by its owner only, keeps it.
    QVERIFY(iniText().contains("password=s3cret-word"));
    // 0x0077 covers the group and other bits in QFile's permission flags, so none of those rights
    // may be left.
    QCOMPARE(QFile::permissions(iniPath()) & 0x0077, QFile::Permissions());
    QCOMPARE(Settings().read("network", "password", QString()).toString(),
        QStringLiteral("s3cret-word"));
    QVERIFY(Settings::passwordIsSessionOnly());
    // Two more starts without a store: the password is still there.
    for (int start = 0; start < 2; ++start) {
        // Stands for a new process, so the password has to come from the file and not from what
        // the previous start remembered.
        Settings::setInitialDir(folder(), home->path() + "/vorndata");
        {
            Settings settings;
            settings.initialize();
        }
        QCOMPARE(Settings().read("network", "password", QString()).toString(),
            QStringLiteral("s3cret-word"));
    }
    // Told once that it is kept there, not at every start.
    QCOMPARE(toldInFile, 1);
    // A start with a store: it moves there, and only then leaves the file.
    store.available = true;
    // Without a new start the earlier finding that no store answers could still hold.
    Settings::setInitialDir(folder(), home->path() + "/vorndata");
    {
        Settings settings;
        settings.initialize();
    }
    QVERIFY(!iniText().contains("s3cret-word"));
    // firstKey() must not be called on an empty map. The test for emptiness turns a missing entry
    // into a failed comparison instead of undefined behaviour.
    QCOMPARE(store.secrets.value(store.secrets.isEmpty() ? QString() : store.secrets.firstKey()),
        QStringLiteral("s3cret-word"));
    QCOMPARE(Settings().read("network", "password", QString()).toString(),
        QStringLiteral("s3cret-word"));
    // A format file is an ordinary ini file: nothing is redirected there.
    const QString format = home->path() + "/f.tag";
    {
        // The same group and key as before, so only the path decides that the password is kept in
        // plain text here.
        Settings(format).write("network", "password", "plain");
    }
    QCOMPARE(Settings(format).read("network", "password", QString()).toString(),
        QStringLiteral("plain"));
}

void TestSettings::oldPasswordMovedOutOfFile_data()
{
    QTest::addColumn<bool>("storeAnswers");
    QTest::newRow("secret store") << true;
    QTest::newRow("no secret store") << false;
}

void TestSettings::oldPasswordMovedOutOfFile()
{
    QFETCH(bool, storeAnswers);
    // Set before the first Settings object, as initialize() is where the move is tried.
    store.available = storeAnswers;
    writeIni("[system]\nplatform=nonwin\n[network]\nproxy=p.example\npassword=old-word\n");
    {
        Settings settings;
        settings.initialize();
    }
    // Without a store the password stays where it is until one has taken it.
    if (storeAnswers)
        QCOMPARE(iniText(), QByteArray("[network]\nproxy=p.example\n\n[system]\nplatform=nonwin\n"));
    else
        QVERIFY(iniText().contains("\npassword=old-word\n"));
    // The store must hold the old password exactly when it answers. In the other row the map stays
    // empty and the lookup gives an empty string.
    QCOMPARE(store.secrets.value(store.secrets.isEmpty() ? QString() : store.secrets.firstKey()),
        storeAnswers ? QStringLiteral("old-word") : QString());
    // Readers get the same password in both rows, whether it was moved or not.
    QCOMPARE(
        Settings().read("network", "password", QString()).toString(), QStringLiteral("old-word"));
    QCOMPARE(Settings::passwordIsSessionOnly(), !storeAnswers);
}

void TestSettings::desktopSecretStoreCannotHang()
{
    // The real store: tests run without a desktop session, where it must not answer and
    // must not block; with one, the password lands there.
    SecretStore::setCurrent(nullptr);
    // Shortens the wait for a store that does not answer, so that the limit on the whole sequence
    // below can be kept.
    SecretStore::setTimeout(3000);
    QElapsedTimer timer;
    timer.start();
    {
        Settings settings;
        settings.write("network", "password", "desk-word");
    }
    QCOMPARE(
        Settings().read("network", "password", QString()).toString(), QStringLiteral("desk-word"));
    // Which way it goes depends on the machine running the test, so the answer is kept and the
    // file is checked against it.
    const bool sessionOnly = Settings::passwordIsSessionOnly();
    qInfo("desktop secret store %s", sessionOnly ? "did not answer" : "answered");
    // elapsed() counts milliseconds: the write, the read and the question above have ten seconds
    // together.
    QVERIFY(timer.elapsed() < 10000);
    // Where no store answers, the file keeps it.
    QCOMPARE(iniText().contains("desk-word"), sessionOnly);
    // Takes the test password away again, which matters where a real store answered. It has to
    // happen while that store is still the current one.
    Settings().write("network", "password", QString());
    SecretStore::setTimeout(5000);
}

void TestSettings::pluginFormCreatesFile()
{
    QVERIFY(!QFileInfo::exists(folder()));
    {
        // Given the folder, the plug-in class finds vorn.ini in it. Building the object makes
        // both, as the checks after the block show.
        PluginSettings settings(folder());
        QCOMPARE(settings.fileName(), iniPath());
        QCOMPARE(settings.read(
                     "setting", "fieldSeparator", QStringList({ "(Ed)", "(In)", "(pp)", "||" })),
            QVariant(QStringList({ "(Ed)", "(In)", "(pp)", "||" })));
    }
    QVERIFY(QFileInfo::exists(iniPath()));
    // The list read above was a default and must not have been stored.
    QCOMPARE(iniText(), QByteArray());
    QCOMPARE(QFile::permissions(iniPath()) & permissionMask, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(QFile::permissions(folder()) & permissionMask,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The program and the plug-ins read each other's values.
    {
        Settings settings;
        settings.write("setting", "fieldSeparator", QStringList({ "A", "B", "C", "D" }));
        settings.write("link", "linkPath", "/d/links");
    }
    {
        // A new object after the program's one has been destroyed, so the values must have passed
        // through the file.
        PluginSettings settings(folder());
        QCOMPARE(settings.read("setting", "fieldSeparator", QStringList()).toStringList(),
            QStringList({ "A", "B", "C", "D" }));
        QCOMPARE(
            settings.read("link", "linkPath", QString()).toString(), QStringLiteral("/d/links"));
        settings.write("import", "lastRun", 2);
    }
    QCOMPARE(Settings().read("import", "lastRun", 0).toInt(), 2);
    // A write by a plug-in must not loosen the mode of the shared file.
    QCOMPARE(QFile::permissions(iniPath()) & permissionMask, QFile::ReadOwner | QFile::WriteOwner);
}

void TestSettings::pluginFormWithoutFolder()
{
    // Listing plug-ins passes no folder: nothing is opened or made.
    const QStringList before = QDir(home->path()).entryList(QDir::AllEntries | QDir::Hidden);
    // Double parentheses again keep this an object and not a function declaration.
    PluginSettings settings((QString()));
    QCOMPARE(settings.fileName(), QString());
    QCOMPARE(settings.read("setting", "fieldSeparator", QStringList({ "(Ed)" })),
        QVariant(QStringList({ "(Ed)" })));
    // Dropped without an error: the read that follows gives its default 0 and not the 1 written
    // here.
    settings.write("a", "b", 1);
    QCOMPARE(settings.read("a", "b", 0), QVariant(0));
    // Hidden entries are listed too, since a wrongly made .vorn would otherwise go unseen.
    QCOMPARE(QDir(home->path()).entryList(QDir::AllEntries | QDir::Hidden), before);
    // An empty folder joined with "/vorn.ini" would name a file in the root folder.
    QVERIFY(!QFileInfo::exists("/vorn.ini"));
}

void TestSettings::programFolders()
{
    // Home is this test's own folder, never the user's.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home->path().toLocal8Bit());
    // Asks Qt for the home folder and compares before anything is created. If HOME were not
    // followed, the test would stop here and the real home would stay untouched.
    const QString realHome = QDir::homePath();
    QCOMPARE(realHome, home->path());
    // The result lies under the home folder and not beside the program path passed in.
    const QString settingsFolder = setProgramData(QStringLiteral("/opt/vorn/bin/vorn"));
    QCOMPARE(settingsFolder, realHome + "/.vorn");
    QCOMPARE(Settings::programDataDir(), realHome + "/.vorn");
    QCOMPARE(Settings::initialDir(), realHome + "/vorndata");
    QCOMPARE(Settings::programFilePath(), realHome + "/.vorn/vorn.ini");
    QVERIFY(QFileInfo(settingsFolder).isDir());
    // Only the settings folder is made at this point; the data folder is merely named.
    QVERIFY(!QFileInfo::exists(realHome + "/vorndata"));
    QCOMPARE(Settings().fileName(), realHome + "/.vorn/vorn.ini");
    // The environment belongs to the whole process, so later tests would otherwise see a home that
    // cleanup() has deleted.
    qputenv("HOME", oldHome);
}

void TestSettings::fullDiskKeepsOldFile_data()
{
    // A limit of -1 stands for the size of the old file, which the test fills in once it has
    // written it.
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("valueLength");
    QTest::addColumn<bool>("pluginForm");
    QTest::addColumn<bool>("noHardLinks");
    QTest::newRow("nothing fits") << qint64(0) << 1000 << false << false;
    QTest::newRow("cut at the old size") << qint64(-1) << 1000 << false << false;
    QTest::newRow("cut in a long write") << qint64(-1) << 40000 << false << false;
    // The old text has 61 bytes. The new line adds 12 for "currentFile=", 1000 for the value and 1
    // for the line end, giving 1074, so a limit of 1050 stops the write 24 bytes short.
    QTest::newRow("cut near the end") << qint64(1050) << 1000 << false << false;
    QTest::newRow("plug-in form, cut near the end") << qint64(1050) << 1000 << true << false;
    QTest::newRow("no hard links, cut near the end") << qint64(1050) << 1000 << false << true;
    QTest::newRow("no hard links, cut in a long write") << qint64(-1) << 40000 << false << true;
}

void TestSettings::fullDiskKeepsOldFile()
{
    QFETCH(qint64, limit);
    QFETCH(int, valueLength);
    QFETCH(bool, pluginForm);
    QFETCH(bool, noHardLinks);
    writeIni("[system]\nplatform=nonwin\n\n[files]\nrecentFiles=/a.ref, /b.ref\n");
    QVERIFY(QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::WriteOwner));
    // Kept for a byte-by-byte comparison afterwards, and its size serves as the limit in the -1
    // rows.
    const QByteArray old = iniText();
    if (limit < 0)
        limit = old.size();
    const QString path = iniPath();
    // The child tells with its exit code how often and with what the failure was reported.
    const int result = runWithFileLimit(limit, [&] {
        // Set inside the child, so the pretended failure does not reach the parent, which saves
        // again below.
        if (noHardLinks)
            FileLinks::setLinkFailure(EPERM);
        int told = 0;
        QString toldPath;
        Settings::setSaveFailureHandler([&](const QString& failed) {
            ++told;
            toldPath = failed;
        });
        // Two objects fail in turn, yet the expected count is 1: the user is told once and not at
        // each failed save.
        for (int i = 0; i < 2; ++i) {
            const QString value(valueLength, QLatin1Char('x'));
            if (pluginForm) {
                // The temporary object is destroyed at the end of the statement, so the failing
                // save is over before the result is returned.
                PluginSettings(folder()).write("files", "currentFile", value);
            } else {
                Settings settings;
                settings.write("files", "currentFile", value);
            }
        }
        // A plug-in cannot tell the user: its failure only keeps the old file.
        if (pluginForm)
            return told == 0 ? 1 : 50;
        // Adding 100 marks a report with the wrong path, so the parent's single comparison with 1
        // checks both count and path.
        return toldPath == path ? told : 100 + told;
    });
    Settings::setSaveFailureHandler(nullptr);
    QCOMPARE(result, 1);
    QCOMPARE(iniText(), old);
    QCOMPARE(QFile::permissions(iniPath()) & permissionMask, QFile::ReadOwner | QFile::WriteOwner);
    // A failed save must also clear away any helper file it made beside the old one.
    QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList { "vorn.ini" });
    // With room on the disk the same write is saved.
    {
        // The parent has no limit, so this shows that the failure came from the limit and that the
        // old file can still be extended.
        Settings settings;
        settings.write("files", "currentFile", QString(valueLength, QLatin1Char('x')));
    }
    QCOMPARE(Settings().read("files", "currentFile").toString().size(), valueLength);
    QCOMPARE(Settings().read("files", "recentFiles", QStringList()).toStringList(),
        QStringList({ "/a.ref", "/b.ref" }));
}

void TestSettings::damagedFileIsNoFailedWrite()
{
    // The section header lacks its closing bracket, which QSettings reports as a FormatError.
    writeIni("[system\nplatform=nonwin\n");
    int told = 0;
    Settings::setSaveFailureHandler([&](const QString&) { ++told; });
    {
        Settings settings;
        // The error is there before anything is written. A save that judged success by status()
        // alone would wrongly report a failure.
        QCOMPARE(settings.status(), QSettings::FormatError);
        settings.write("files", "currentFile", QStringLiteral("/a.ref"));
    }
    // The handler refers to the local counter, so it is removed before the checks, which may leave
    // the function early.
    Settings::setSaveFailureHandler(nullptr);
    QCOMPARE(told, 0);
    QCOMPARE(Settings().read("files", "currentFile").toString(), QStringLiteral("/a.ref"));
}

void TestSettings::fullDiskKeepsLinkedFile()
{
    // vorn.ini is a symbolic link to the user's own copy elsewhere: that copy stays whole.
    writeIni("[system]\nplatform=nonwin\n\n[files]\nrecentFiles=/a.ref, /b.ref\n");
    const QByteArray old = iniText();
    const QString real = home->path() + QStringLiteral("/kept/vorn.ini");
    QVERIFY(QDir().mkpath(home->path() + QStringLiteral("/kept")));
    // Moving the file first and then linking to it leaves the same text reachable through the
    // usual path.
    QVERIFY(QFile::rename(iniPath(), real));
    QVERIFY(QFile::link(real, iniPath()));
    // The same sizes as in fullDiskKeepsOldFile(): 1074 bytes are needed and 1050 allowed, so the
    // write breaks off near its end.
    const int result = runWithFileLimit(1050, [&] {
        int told = 0;
        Settings::setSaveFailureHandler([&](const QString&) { ++told; });
        {
            Settings settings;
            settings.write("files", "currentFile", QString(1000, QLatin1Char('x')));
        }
        return told;
    });
    Settings::setSaveFailureHandler(nullptr);
    QCOMPARE(result, 1);
    // Replacing the file by renaming a new one over this path would turn the link into an ordinary
    // file.
    QVERIFY(QFileInfo(iniPath()).isSymLink());
    QCOMPARE(TestSupport::readAll(real), old);
    // A helper file could also be left beside the link's target, so that folder is looked at as
    // well.
    QCOMPARE(QDir(home->path() + QStringLiteral("/kept")).entryList(QDir::Files | QDir::Hidden),
        QStringList { "vorn.ini" });
    // With room on the disk the write goes through the link.
    {
        Settings settings;
        settings.write("files", "currentFile", QString(1000, QLatin1Char('x')));
    }
    // A successful save must keep the link too, not just a failed one.
    QVERIFY(QFileInfo(iniPath()).isSymLink());
    QCOMPARE(Settings().read("files", "currentFile").toString().size(), 1000);
}

void TestSettings::damagedFileOnFullDiskReported()
{
    // Qt keeps the error it met reading the damaged file; the failed write is still told.
    for (const bool change : { false, true }) {
        // Of another size each time, so that Qt reads it afresh rather than from its cache.
        writeIni(change ? "[system\nplatform=nonwin\n\n" : "[system\nplatform=nonwin\n");
        const QByteArray old = iniText();
        // With a limit of 0 not a single byte can be written, so any attempt to save fails.
        const int told = runWithFileLimit(0, [&] {
            int count = 0;
            Settings::setSaveFailureHandler([&](const QString&) { ++count; });
            {
                Settings settings;
                // The child can answer only by its exit code. 50 means the damage was not noticed
                // and the case proves nothing; the parent expects 0 or 1.
                if (settings.status() != QSettings::FormatError)
                    return 50;
                // Without a change there is nothing to save, so destroying the object must not
                // report a failure although the status is an error.
                if (change)
                    settings.write("files", "currentFile", QStringLiteral("/a.ref"));
            }
            return count;
        });
        Settings::setSaveFailureHandler(nullptr);
        QCOMPARE(told, change ? 1 : 0);
        QCOMPARE(iniText(), old);
    }
}

// A file system without hard links (FAT, many network mounts): a save that succeeds is
// not told as failed, and leaves no second file behind.
void TestSettings::savedWithoutHardLinks()
{
    writeIni("[system]\nplatform=nonwin\n");
    // EPERM is what link() gives on Linux where the file system has no hard links. It is set in
    // this process and not in a child, so it stays in force until set back to 0.
    FileLinks::setLinkFailure(EPERM);
    int told = 0;
    Settings::setSaveFailureHandler([&](const QString&) { ++told; });
    {
        // This block saves by destroying the object; the next one calls save() itself, so both
        // ways are tried without hard links.
        Settings settings;
        settings.write("files", "currentFile", QStringLiteral("/a.ref"));
    }
    {
        Settings settings;
        settings.write("files", "recentFiles", QStringList { "/a.ref", "/b.ref" });
        // The return value must tell success as well, not just the silence of the handler.
        QVERIFY(settings.save());
    }
    PluginSettings(folder()).write("link", "linkPath", QStringLiteral("/papers"));
    Settings::setSaveFailureHandler(nullptr);
    // Put back before the checks, because a failing one returns at once and later tests would keep
    // the pretended failure.
    FileLinks::setLinkFailure(0);
    QCOMPARE(told, 0);
    QCOMPARE(Settings().read("files", "currentFile").toString(), QStringLiteral("/a.ref"));
    QCOMPARE(Settings().read("files", "recentFiles", QStringList()).toStringList(),
        QStringList({ "/a.ref", "/b.ref" }));
    QCOMPARE(Settings().read("link", "linkPath").toString(), QStringLiteral("/papers"));
    // Covers the three saves above, including the one by the plug-in class.
    QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList { "vorn.ini" });
}

// The class with Q_OBJECT is defined in a .cpp file, so its moc file has to be included here for
// the test slots to be found and linked.
VORN_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
