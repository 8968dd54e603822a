/*
 * Checks that the plug-in chooser lists only the files it may use, returns and remembers the
 * user's choice, and names the files it refuses with the reason. The tests build a throwaway
 * plug-in tree, point the process-wide executable folder at it, and let PluginDialog or
 * PluginAccess find the kind folders from there. A dialog is used in a fixed order: start() fills
 * the table and answers with the number of rows or -1, a row is set, select() or a double click
 * accepts, and result() hands over the choice. The tests also share the stored settings, which
 * keep the last chosen row of each kind.
 */
#include "bundlepaths.h"
#include "messages.h"
#include "pluginaccess.h"
#include "plugindialog.h"
#include "plugininterfaces.h"
#include "settings.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QPluginLoader>
#include <QTableWidget>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A bundle of its own: bin/ and PlugIns/<kind>/ with copies of the fixture plug-ins.
class Bundle
{
public:
    // The kind folders lie beside bin/, so the executable folder is all the host needs to find
    // them. With two bundles alive, the one built last is in use; linksLeadingOutside relies on
    // that.
    Bundle()
    {
        for (const char* kind : { "import", "export", "edit", "addin", "download" })
            QDir().mkpath(dir.path() + QStringLiteral("/PlugIns/") + QLatin1String(kind));
        QDir().mkpath(dir.path() + QStringLiteral("/bin"));
        BundlePaths::setExecutableFolder(dir.path() + QStringLiteral("/bin"));
    }
    // Runs before the dir member is destroyed, so the setting is dropped while the tree still
    // exists and no later lookup is led to a deleted folder.
    ~Bundle() { BundlePaths::setExecutableFolder(QString()); }
    QString kindFolder(const QString& kind) const
    {
        return dir.path() + QStringLiteral("/PlugIns/") + kind;
    }
    // asName is a whole file name, suffix included; left out, "fixturetitle" becomes
    // libfixturetitle.so. QFile::copy() does not overwrite, so a second copy under the same name
    // leaves the first in place.
    QString add(const QString& kind, const QString& fixture, const QString& asName = QString())
    {
        const QString target = kindFolder(kind) + QLatin1Char('/')
            + (asName.isEmpty() ? QStringLiteral("lib") + fixture + QStringLiteral(".so") : asName);
        QFile::copy(fixturePath(fixture), target);
        return target;
    }
    // Lies outside every bundle, so it serves both as the source of copies and as a plug-in in the
    // wrong place.
    static QString fixturePath(const QString& fixture)
    {
        return QStringLiteral(VORN_FIXTURE_PLUGINS "/lib") + fixture + QStringLiteral(".so");
    }
    QTemporaryDir dir;
};

// Every fixture in its own kind folder, with misnamed and misplaced copies beside them.
void fillBundle(Bundle& bundle)
{
    bundle.add(QStringLiteral("import"), QStringLiteral("fixtureimport"));
    // The next three copies must not be listed: a name in the wrong letter case, a name that is
    // not the plug-in's own, and one without the lib prefix. If one were accepted, start() would
    // count more than the single import plug-in the tests expect.
    bundle.add(QStringLiteral("import"), QStringLiteral("fixtureimport"),
        QStringLiteral("libFixtureImport.so"));
    bundle.add(
        QStringLiteral("import"), QStringLiteral("fixtureimport"), QStringLiteral("libother.so"));
    bundle.add(QStringLiteral("import"), QStringLiteral("fixtureimport"),
        QStringLiteral("fixtureimport.so"));
    bundle.add(QStringLiteral("export"), QStringLiteral("fixtureexport"));
    // The file name fits the library here, but the library's kind does not fit the folder; the
    // edit folder gets the same misplaced copy below.
    bundle.add(QStringLiteral("export"), QStringLiteral("fixtureimport"));
    bundle.add(QStringLiteral("addin"), QStringLiteral("fixtureaddin"));
    bundle.add(QStringLiteral("download"), QStringLiteral("fixturedownload"));
    for (const char* edit : { "fixtureauthor", "fixturetitle", "fixturesource", "fixturememo" })
        bundle.add(QStringLiteral("edit"), QLatin1String(edit));
    bundle.add(QStringLiteral("edit"), QStringLiteral("fixtureimport"));
    // Only the name looks like a plug-in, so a listing that went by names alone would show it; the
    // folder libsub.so below tests the same.
    TestSupport::writeAll(
        bundle.kindFolder(QStringLiteral("import")) + QStringLiteral("/libnotes.so"),
        "not a library");
    QDir().mkpath(bundle.kindFolder(QStringLiteral("import")) + QStringLiteral("/libsub.so"));
}

// Sorted, so that the tests compare which files are listed and not in which row each stands.
QStringList listedFiles(const PluginDialog& dialog)
{
    QStringList files;
    for (int row = 0; row < dialog.table()->rowCount(); ++row)
        files << dialog.table()->item(row, 0)->text();
    files.sort();
    return files;
}
} // namespace

// Qt Test runs each private slot as a test, with the slot of the same name ending in _data
// supplying its rows, and calls cleanup() after every row.
class TestPluginDialog : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void listing_data();
    void listing();
    void versionAndName();
    void missingFolders();
    void linksLeadingOutside();
    void rememberedRow_data();
    void rememberedRow();
    void chooseEdit();
    void chooseImport();
    void doubleClick();
    void helpPageMissing();
    void passedOverNamed_data();
    void passedOverNamed();
};

// helpPageMissing installs a handler that refers to a local list. Taking it out here, which also
// happens after a failed check, keeps later messages from reaching a list that is gone.
void TestPluginDialog::cleanup()
{
    Messages::setHandler(nullptr);
}

void TestPluginDialog::listing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("mask");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("import") << "import" << 0 << QStringList { "libfixtureimport.so" };
    QTest::newRow("export") << "export" << 0 << QStringList { "libfixtureexport.so" };
    QTest::newRow("download") << "download" << 0 << QStringList { "libfixturedownload.so" };
    QTest::newRow("addin") << "addin" << 0 << QStringList { "libfixtureaddin.so" };
    // No field asked for means that no edit plug-in fits. The answer is 0, since the folder
    // exists, and not the -1 of missingFolders.
    QTest::newRow("edit, mask 0") << "edit" << 0 << QStringList();
    QTest::newRow("edit, authors") << "edit" << 2 << QStringList { "libfixtureauthor.so" };
    QTest::newRow("edit, source") << "edit" << 8 << QStringList { "libfixturesource.so" };
    // 0x1FF5 is 0x1FFF without 2 and 8, the masks of the two rows above, so these three rows share
    // out the four edit fixtures without overlap.
    QTest::newRow("edit, other fields")
        << "edit" << 0x1FF5 << QStringList { "libfixturememo.so", "libfixturetitle.so" };
}

void TestPluginDialog::listing()
{
    QFETCH(QString, kind);
    QFETCH(int, mask);
    QFETCH(QStringList, files);
    Bundle bundle;
    fillBundle(bundle);
    PluginDialog dialog(QStringLiteral("caption"), kind);
    QCOMPARE(dialog.start(kind, mask), int(files.size()));
    if (files.isEmpty())
        return;
    QCOMPARE(listedFiles(dialog), files);
    QCOMPARE(dialog.table()->columnCount(), 2);
    QCOMPARE(dialog.table()->horizontalHeaderItem(0)->text(), QStringLiteral("Name"));
    QCOMPARE(dialog.table()->horizontalHeaderItem(1)->text(), QStringLiteral("Function"));
    // The option box can be used only where no field mask was given.
    QCOMPARE(dialog.optionCheckBox()->isEnabled(), mask == 0);
}

// Asks the library directly through QPluginLoader, past the host's checks, then shows that
// PluginAccess refuses the same library once its name, kind or place does not fit.
void TestPluginDialog::versionAndName()
{
    Bundle bundle;
    const QString path = bundle.add(QStringLiteral("import"), QStringLiteral("fixtureimport"));
    QPluginLoader loader(path);
    PluginInterface* plugin = qobject_cast<PluginInterface*>(loader.instance());
    QVERIFY(plugin);
    QString name;
    QString function;
    // A version the plug-in does not accept gives -1, yet the name is filled in all the same;
    // PluginVersion gives 0.
    QCOMPARE(plugin->pluginInformation(name, function, 0x40704), -1);
    QCOMPARE(name, QStringLiteral("FixtureImport"));
    QCOMPARE(plugin->pluginInformation(name, function, PluginVersion), 0);
    loader.unload();

    // The same library under another name, or in another kind's folder, is not used.
    PluginLoader check;
    // The right name in the right folder must open first, so that each refusal below comes from
    // the one thing changed. The loader is used again, hence the unload().
    QVERIFY(PluginAccess::open(check, QStringLiteral("import"), path));
    check.unload();
    const QString misnamed = bundle.add(QStringLiteral("import"), QStringLiteral("fixtureimport"),
        QStringLiteral("libFixtureImport.so"));
    QVERIFY(!PluginAccess::open(check, QStringLiteral("import"), misnamed));
    const QString wrongKind = bundle.add(QStringLiteral("edit"), QStringLiteral("fixtureimport"));
    QVERIFY(!PluginAccess::open(check, QStringLiteral("edit"), wrongKind));
    // Name and kind are right here; only the place, outside the bundle, is wrong.
    QVERIFY(!PluginAccess::open(
        check, QStringLiteral("import"), Bundle::fixturePath(QStringLiteral("fixtureimport"))));
    QVERIFY(!check.isLoaded());
}

// An answer of -1 means there is no such kind folder, while 0 means a folder with nothing usable.
// Three ways lead to it: the folder was removed, the kind is unknown, or no PlugIns folder lies
// beside the executable folder.
void TestPluginDialog::missingFolders()
{
    {
        Bundle bundle;
        QDir(bundle.kindFolder(QStringLiteral("download"))).removeRecursively();
        PluginDialog dialog(QStringLiteral("caption"), QStringLiteral("download"));
        QCOMPARE(dialog.start(QStringLiteral("download"), 0), -1);
        QCOMPARE(dialog.start(QStringLiteral("unknown"), 0), -1);
    }
    QTemporaryDir empty;
    BundlePaths::setExecutableFolder(empty.path() + QStringLiteral("/bin"));
    PluginDialog dialog(QStringLiteral("caption"), QStringLiteral("import"));
    QCOMPARE(dialog.start(QStringLiteral("import"), 0), -1);
    // Done by hand, since the Bundle that would do it has already ended.
    BundlePaths::setExecutableFolder(QString());
}

void TestPluginDialog::linksLeadingOutside()
{
    Bundle bundle;
    // The link bears the very name a usable plug-in would have and leads to a real one, so only
    // its target outside the folder can keep it off the list.
    QVERIFY(QFile::link(Bundle::fixturePath(QStringLiteral("fixtureimport")),
        bundle.kindFolder(QStringLiteral("import")) + QStringLiteral("/libfixtureimport.so")));
    PluginDialog dialog(QStringLiteral("caption"), QStringLiteral("import"));
    QCOMPARE(dialog.start(QStringLiteral("import"), 0), 0);
    // A kind folder that is itself a link elsewhere is no kind folder.
    Bundle second;
    // The name must be free, as QFile::link() does not replace what exists. The link's target is a
    // proper kind folder, but of the first bundle, while second is now the one in use.
    QDir(second.kindFolder(QStringLiteral("edit"))).removeRecursively();
    QVERIFY(QFile::link(
        bundle.kindFolder(QStringLiteral("import")), second.kindFolder(QStringLiteral("edit"))));
    QCOMPARE(PluginAccess::kindFolder(QStringLiteral("edit")), QString());
}

// Two plug-ins fit the mask used, so the rows are 0 and 1: a stored 1 is taken, while 5 and -1
// fall back to row 0.
void TestPluginDialog::rememberedRow_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("current");
    QTest::newRow("in range") << 1 << 1;
    QTest::newRow("beyond the list") << 5 << 0;
    QTest::newRow("negative") << -1 << 0;
}

void TestPluginDialog::rememberedRow()
{
    QFETCH(int, stored);
    QFETCH(int, current);
    Bundle bundle;
    fillBundle(bundle);
    Settings().write(QStringLiteral("plugindisplay"), QStringLiteral("edit"), stored);
    PluginDialog dialog(QStringLiteral("caption"), QStringLiteral("edit"));
    QCOMPARE(dialog.start(QStringLiteral("edit"), 0x1FF5), 2);
    QCOMPARE(dialog.table()->currentRow(), current);
}

void TestPluginDialog::chooseEdit()
{
    Bundle bundle;
    fillBundle(bundle);
    PluginDialog dialog(QStringLiteral("caption"), QStringLiteral("edit"));
    QCOMPARE(dialog.start(QStringLiteral("edit"), 0x1FF5), 2);
    QVERIFY(!dialog.optionCheckBox()->isEnabled());
    dialog.table()->setCurrentCell(1, 0);
    // Which of the two plug-ins stands in row 1 is not assumed, so its file name is read from the
    // table.
    const QString file = dialog.table()->item(1, 0)->text();
    dialog.select();
    // PluginDialog has a result() of its own, which returns the chosen plug-in and hides
    // QDialog's, so the dialog code needs the qualified call.
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
    const tagPlugin plugin = dialog.result();
    QCOMPARE(plugin.path, bundle.kindFolder(QStringLiteral("edit")) + QLatin1Char('/') + file);
    QCOMPARE(plugin.function, file == QLatin1String("libfixturememo.so") ? 10 : 2);
    QVERIFY(!plugin.showOption);
    // The default of -5 is no row, so a missing entry cannot pass for the stored 1.
    QCOMPARE(
        Settings().read(QStringLiteral("plugindisplay"), QStringLiteral("edit"), -5).toInt(), 1);
}

void TestPluginDialog::chooseImport()
{
    Bundle bundle;
    fillBundle(bundle);
    PluginDialog dialog(QStringLiteral("caption"), QStringLiteral("import"));
    QCOMPARE(dialog.start(QStringLiteral("import"), 0), 1);
    dialog.optionCheckBox()->setChecked(true);
    dialog.select();
    const tagPlugin plugin = dialog.result();
    // For an import plug-in the function is -1, where chooseEdit gets 2 or 10.
    QCOMPARE(plugin.function, -1);
    QVERIFY(plugin.showOption);
    QCOMPARE(plugin.setting, QString(""));
    QVERIFY(plugin.path.endsWith(QLatin1String("/import/libfixtureimport.so")));

    // Cancel changes no remembered row.
    Settings().write(QStringLiteral("plugindisplay"), QStringLiteral("export"), 0);
    PluginDialog exportDialog(QStringLiteral("caption"), QStringLiteral("export"));
    QCOMPARE(exportDialog.start(QStringLiteral("export"), 0), 1);
    // Before anything is selected the result carries no path.
    QCOMPARE(exportDialog.result().path, QString());
    exportDialog.reject();
}

// Chooses row 1 once through select() and once through a double click, and expects the same
// plug-in from both.
void TestPluginDialog::doubleClick()
{
    Bundle bundle;
    fillBundle(bundle);
    PluginDialog first(QStringLiteral("caption"), QStringLiteral("edit"));
    first.start(QStringLiteral("edit"), 0x1FF5);
    first.table()->setCurrentCell(1, 0);
    first.select();
    // Set back to 0, so that the second dialog starts on row 0 and the 1 read at the end can only
    // come from the double click.
    Settings().write(QStringLiteral("plugindisplay"), QStringLiteral("edit"), 0);
    PluginDialog second(QStringLiteral("caption"), QStringLiteral("edit"));
    second.start(QStringLiteral("edit"), 0x1FF5);
    // Emitting the signal by hand does not itself move the current cell, so the row has to come
    // from the argument. Column 1 shows that a click beside the file name counts too.
    emit second.table()->cellDoubleClicked(1, 1);
    QCOMPARE(second.QDialog::result(), int(QDialog::Accepted));
    QCOMPARE(second.result().path, first.result().path);
    QCOMPARE(second.result().function, first.result().function);
    QCOMPARE(
        Settings().read(QStringLiteral("plugindisplay"), QStringLiteral("edit"), 0).toInt(), 1);
}

void TestPluginDialog::helpPageMissing()
{
    Bundle bundle;
    fillBundle(bundle);
    QList<Messages::Request> shown;
    // Stands in for the message box, which would wait for a user, and keeps the request for the
    // checks.
    Messages::setHandler([&shown](const Messages::Request& request) {
        shown << request;
        return QMessageBox::Ok;
    });
    PluginDialog dialog(QStringLiteral("caption"), QStringLiteral("import"));
    dialog.start(QStringLiteral("import"), 0);
    dialog.help();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).title, QStringLiteral("Selecting a plugin"));
    // The page is named after the library without lib and .so, in doc/ below the kind folder. The
    // path is made canonical because the temporary folder may itself be reached through a link,
    // and the message shows the resolved one.
    const QString page = QFileInfo(bundle.dir.path()).canonicalFilePath()
        + QStringLiteral("/PlugIns/import/doc/fixtureimport.htm");
    QCOMPARE(shown.at(0).text,
        QStringLiteral("Help file [%1] is not available\n  for plugin [libfixtureimport.so].")
            .arg(page));
}

// The reason is the whole line the dialog shows, file name included. Mode 720 is the 700 that
// passedOverNamed sets plus 020, write access for the group.
void TestPluginDialog::passedOverNamed_data()
{
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("reason");
    QTest::newRow("writable by the group")
        << "g+w"
        << "libfixturesource.so: it is writable by others than its owner (mode 720)";
    QTest::newRow("another user's") << "owner"
                                    << "libfixturesource.so: it belongs to another user";
    QTest::newRow("damaged") << "damaged"
                             << "libfixturesource.so: it is damaged or no plug-in (it carries no "
                                "plug-in description)";
    QTest::newRow("another kind") << "kind"
                                  << "libfixturesource.so: it is a plug-in of the kind "
                                     "\"import\"";
    QTest::newRow("a link to no file") << "dangling"
                                       << "libfixturesource.so: it is a symbolic link to no file";
    QTest::newRow("a folder") << "folder"
                              << "libfixturesource.so: it is no regular file";
    // Never opened: a pipe would hold the reader.
    QTest::newRow("a pipe") << "pipe"
                            << "libfixturesource.so: it is no regular file";
    QTest::newRow("a link out of the folder") << "outside"
                                              << "libfixturesource.so: it leads outside its folder";
}

// The chooser lists what it may use and names, below the list, every plug-in file it passed
// over and why.
void TestPluginDialog::passedOverNamed()
{
    QFETCH(QString, refused);
    Bundle bundle;
    bundle.add(QStringLiteral("edit"), QStringLiteral("fixtureauthor"));
    // Each row puts its refused file under this one name, next to a usable author plug-in, so that
    // one reason is tested at a time.
    const QString path
        = bundle.kindFolder(QStringLiteral("edit")) + QStringLiteral("/libfixturesource.so");
    if (refused == QLatin1String("dangling") || refused == QLatin1String("outside")
        || refused == QLatin1String("folder")) {
        // Resolves to PlugIns/libfixturesource.so, one level above the kind folder. For "outside"
        // a real plug-in is put there; for "dangling" nothing is, so the same link leads to no
        // file.
        const QString elsewhere
            = bundle.kindFolder(QStringLiteral("edit")) + QStringLiteral("/../libfixturesource.so");
        if (refused == QLatin1String("outside"))
            QVERIFY(QFile::copy(Bundle::fixturePath(QStringLiteral("fixturesource")), elsewhere));
        if (refused == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else
            QVERIFY(QFile::link(elsewhere, path));
    } else if (refused == QLatin1String("pipe")) {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (refused == QLatin1String("damaged"))
        QVERIFY(TestSupport::writeAll(path, QByteArray(600, '\x01')));
    else if (refused == QLatin1String("kind"))
        QVERIFY(QFile::copy(Bundle::fixturePath(QStringLiteral("fixtureimport")), path));
    else
        QVERIFY(QFile::copy(Bundle::fixturePath(QStringLiteral("fixturesource")), path));
    // Mode 700 rules out a refusal over permissions the copy brought along. isFile() follows
    // links, so for "outside" the mode of the file behind the link is set, while the dangling
    // link, the folder and the pipe are left alone.
    if (QFileInfo(path).isFile())
        QVERIFY(QFile::setPermissions(
            path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // Has to follow the reset above, which would clear the group's bit again.
    if (refused == QLatin1String("g+w"))
        QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteGroup));
    if (refused == QLatin1String("owner")) {
        if (::getuid() != 0)
            QSKIP("Only root can hand a file to another user");
        QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
    }
    PluginDialog dialog(QStringLiteral("caption"), QStringLiteral("edit"));
    // The authors' chooser: the source plug-in would not be listed anyway, but a refused
    // file is named whatever it would have served.
    QCOMPARE(dialog.start(QStringLiteral("edit"), 2), 1);
    QCOMPARE(listedFiles(dialog), QStringList { "libfixtureauthor.so" });
    QCOMPARE(dialog.passedOver().size(), 1);
    // QTEST compares with the row's "reason" column itself, which is why that column is not
    // fetched above.
    QTEST(dialog.passedOver().value(0), "reason");
    // The dialog is never shown, so isVisible() would be false in any case; isHidden() tells
    // whether the label itself was hidden.
    QVERIFY(!dialog.passedOverLabel()->isHidden());
    QCOMPARE(dialog.passedOverLabel()->text(),
        QStringLiteral("Passed over:\n") + dialog.passedOver().value(0));
}

VORN_TEST_MAIN(TestPluginDialog)
#include "tst_plugindialog.moc"
