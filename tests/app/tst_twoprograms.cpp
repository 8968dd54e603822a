/*
 * Tests that settings saved by two running programs are merged value by value. The test process
 * plays program A; TestSupport::runChild starts the children below as the other program, so the
 * two meet only in files under one temporary home. The usual order is: A opens its dialog or
 * window, the child runs and saves, then A edits and saves from a view that is now out of date.
 * Assertions read the result back through fresh objects, and the messages collected in told
 * separate a silent merge from a reported conflict.
 */
#include "authorformatdialog.h"
#include "datafilefixture.h"
#include "editauthorformatdialog.h"
#include "editsampleformatdialog.h"
#include "filechooser.h"
#include "mainwindow.h"
#include "makerefdialog.h"
#include "messages.h"
#include "numberformatdialog.h"
#include "secretstore.h"
#include "setproxydialog.h"
#include "taggedtextdialog.h"
#include "settings.h"
#include "testsupport.h"
#include "userdefinedgroupdialog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// Two programs on one home: A opens a dialog, B changes one value through its own dialog
// and saves, then A changes another value and presses OK. Both changes stay; where both
// changed the same value, A's user is told which was kept.
class tst_TwoPrograms : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void bothChangesKept_data();
    void bothChangesKept();
    void sameValueChangedTold();
    void passwordWithoutStoreSurvivesStarts();
    void passwordMovedByAnotherProgramStillRead();
    void makerRunTwice();
    void recentFileRemovalKept();
    void taggedDefinitionReadNow();
    void formatFileLaidOn();

private:
    // Has to name the same folder the children build from their first argument, home + "/.vorn";
    // otherwise the two programs would not share a settings file.
    QString folder() const { return home->path() + "/.vorn"; }

    std::unique_ptr<QTemporaryDir> home;
    // Messages shown in this process since init, save notes included. A child's messages never
    // arrive here, as it installs its own handler.
    QList<Messages::Request> told;
};

namespace
{
// A secret store both programs share: one file of "key<TAB>secret" lines.
class FileSecretStore : public SecretStore
{
public:
    explicit FileSecretStore(const QString& file)
        : path(file)
    {
    }
    // Loads the file on each call and keeps no copy, so a secret the other process has written is
    // seen at once. On NotFound the caller's string is left as it was.
    Result read(const QString& key, QString* secret) override
    {
        const QMap<QString, QString> all = load();
        if (!all.contains(key))
            return NotFound;
        *secret = all.value(key);
        return Done;
    }
    Result write(const QString& key, const QString& secret) override
    {
        // Loading again before rewriting the whole file carries over keys that the other program
        // has added since.
        QMap<QString, QString> all = load();
        all.insert(key, secret);
        return store(all) ? Done : Unavailable;
    }
    // Removing a key that is not there still gives Done, provided the file can be written.
    Result remove(const QString& key) override
    {
        QMap<QString, QString> all = load();
        all.remove(key);
        return store(all) ? Done : Unavailable;
    }

private:
    QMap<QString, QString> load() const
    {
        QMap<QString, QString> all;
        for (const QByteArray& line : TestSupport::readAll(path).split('\n')) {
            const int tab = line.indexOf('\t');
            // Splitting "k\tv\n" at newlines gives "k\tv" and an empty piece; the empty piece has
            // no tab and is skipped, as is a line whose key is empty. Only the first tab
            // separates, so a secret may itself contain tabs.
            if (tab > 0)
                all.insert(QString::fromUtf8(line.left(tab)), QString::fromUtf8(line.mid(tab + 1)));
        }
        return all;
    }
    bool store(const QMap<QString, QString>& all) const
    {
        QByteArray bytes;
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            bytes += it.key().toUtf8() + '\t' + it.value().toUtf8() + '\n';
        return TestSupport::writeAll(path, bytes);
    }
    QString path;
};

// A desktop without a secret store: none answers.
class NoSecretStore : public SecretStore
{
public:
    // Unavailable differs from NotFound: no store answered at all, as opposed to a store that
    // answered and lacks the key. The tests without a store depend on that difference.
    Result read(const QString&, QString*) override { return Unavailable; }
    Result write(const QString&, const QString&) override { return Unavailable; }
    Result remove(const QString&) override { return Unavailable; }
};

// Owns the store that SecretStore is handed as a bare pointer, so it has to live for as long as
// that store is the current one.
std::unique_ptr<FileSecretStore> sharedStore;

void useSharedStore(const QString& home)
{
    sharedStore = std::make_unique<FileSecretStore>(home + "/secrets");
    SecretStore::setCurrent(sharedStore.get());
}

// Reads the secrets file through a store of its own, whichever store is current. The key contains
// the settings file's path, so both programs find the same entry only when they use the same home.
// An absent entry gives an empty string.
QString secretNow(const QString& home)
{
    FileSecretStore store(home + "/secrets");
    QString secret;
    store.read(QStringLiteral("proxy password ") + Settings::programFilePath(), &secret);
    return secret;
}

QVariant stored(const QString& group, const QString& key)
{
    // The fallback "(none)" makes a value that was never stored differ from one stored as empty,
    // so a lost value shows up in the comparison.
    return Settings().read(group, key, QStringLiteral("(none)"));
}


QString recentFile(const QString& home, const QString& name)
{
    // The name may carry a subfolder: "p1/refs.ref" needs home/p1 to exist before the data file is
    // created in it.
    QDir().mkpath(home + "/" + QFileInfo(name).path());
    return createListedDataFile(home + "/" + name, 1);
}
} // namespace

// Program B: makes its change of the row through its own dialog and presses OK.
VORN_TEST_WIDGETS_CHILD(otherProgram)
{
    // The arguments are the home folder and the row, which selects the one change to make. The
    // exit code is the only direct answer to the test: 0 for done, 2 when the data file did not
    // open, 3 for an unknown row.
    const QString home = arguments.value(0);
    const QString row = arguments.value(1);
    // Comes before any dialog or window is made, since those take their values from the settings
    // in this folder.
    Settings::setInitialDir(home + "/.vorn", home);
    useSharedStore(home);
    // Answers each message with OK, so that no message box waits for a user in the child.
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
    if (row == "sample list formats") {
        EditSampleFormatDialog dialog(nullptr);
        dialog.format1Edit->setText(QStringLiteral("Y. {B-was-here}"));
        dialog.okButton->click();
    } else if (row == "sample citation formats") {
        EditAuthorFormatDialog dialog(nullptr);
        dialog.format1Edit->setText(QStringLiteral("(A; Y B-was-here)"));
        dialog.okButton->click();
    } else if (row == "group names") {
        UserDefinedGroupDialog dialog;
        dialog.setUserDefinedGroups(nullptr);
        dialog.group2Edit->setText(QStringLiteral("Preprint"));
        dialog.okButton->click();
    } else if (row == "proxy") {
        SetProxyDialog dialog;
        dialog.proxyEdit->setText(QStringLiteral("b.proxy.test"));
        dialog.okButton->click();
    } else if (row == "proxy password") {
        SetProxyDialog dialog;
        dialog.passwordEdit->setText(QStringLiteral("new-pass"));
        dialog.okButton->click();
    } else if (row == "recent files") {
        QString file = home + "/p2/m.ref";
        MainWindow window(0, false, false);
        // The test creates p2/m.ref before it starts this child; exit code 2 tells a failed
        // opening from a failed merge.
        if (window.openDataFiles(file, true, 0) != 0)
            return 2;
        window.writeSettings(true);
    } else if (row == "clear recent files") {
        MainWindow window(0, false, false);
        window.clearFileList();
        window.writeSettings(true);
    } else if (row == "tag file") {
        // Settings built on a path works on that file and not on the program's own settings, so
        // this plays another program editing a shared format file.
        Settings file(home + "/shared.tag");
        file.write(QStringLiteral("taggedTextFormat"), QStringLiteral("titleTag"), "BT");
    } else if (row == "tagged text") {
        QString folder = home + "/.vorn";
        TaggedTextDialog dialog;
        dialog.startTaggedText(nullptr, folder);
        dialog.authorTagEdit->setText(QStringLiteral("XA"));
        dialog.okButton->click();
    } else if (row == "maker et al" || row == "maker start number") {
        // The maker is started first and confirmed last, with the format dialog's OK in between,
        // the same nesting makerRunTwice uses in its own process.
        MakeRefDialog maker(home + "/.vorn");
        maker.startMakeRef(nullptr, 0);
        if (row == "maker et al") {
            AuthorFormatDialog dialog(nullptr);
            dialog.initializeFormat();
            dialog.etalEdit->setText(QStringLiteral("and others"));
            dialog.okButton->click();
        } else {
            NumberFormatDialog dialog;
            dialog.initializeFormat();
            dialog.startNumberBox->setValue(7);
            dialog.okButton->click();
        }
        maker.okButton->click();
    } else {
        // A row name that matches no branch fails the test, where returning 0 would let it pass
        // with nothing changed.
        return 3;
    }
    return 0;
}

// A start without a secret store: the program reads the proxy password as an add-in would
// get it and writes it to the file named second.
VORN_TEST_WIDGETS_CHILD(startWithoutStore)
{
    const QString home = arguments.value(0);
    Settings::setInitialDir(home + "/.vorn", home);
    // Stays alive to the end of the child, because SecretStore keeps using it through the pointer
    // set next.
    NoSecretStore none;
    SecretStore::setCurrent(&none);
    {
        // The block ends this object before the password is read, so the read below goes through a
        // new Settings, after initialization is complete.
        Settings settings;
        settings.initialize();
    }
    const QString password = Settings().read("network", "password", QString()).toString();
    // The exit code tells only whether the file was written; the test itself compares the password
    // in it.
    return TestSupport::writeAll(arguments.value(1), password.toUtf8()) ? 0 : 1;
}

// A start where the shared secret store answers: the password moves there from the file.
VORN_TEST_WIDGETS_CHILD(startWithStore)
{
    const QString home = arguments.value(0);
    Settings::setInitialDir(home + "/.vorn", home);
    useSharedStore(home);
    Settings settings;
    settings.initialize();
    // Compares with the expected password given as second argument, so exit code 0 means it could
    // still be read after the move.
    return Settings().read("network", "password", QString()).toString() == arguments.value(1)
        ? 0
        : 1;
}

void tst_TwoPrograms::init()
{
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    Settings::setInitialDir(folder(), home->path());
    // The group list is static and would carry over from one test to the next; each test starts
    // with three groups that have numbers but no names.
    Settings::setExtraGroups({ "1:", "2:", "3:" });
    useSharedStore(home->path());
    told.clear();
    Messages::setHandler([this](const Messages::Request& request) {
        told << request;
        return QMessageBox::Ok;
    });
    // As the program does: what a save tells goes through the message seam.
    Settings::setSaveNoteHandler([](const Settings::SaveNote& note) {
        // Without this step a conflict found while saving would not reach told, and the checks
        // that told is empty would prove nothing.
        Messages::warning(nullptr, QStringLiteral("Settings"), Settings::noteText(note));
    });
}

// Order matters: SecretStore lets go of the store before the store is destroyed, and the folder
// that holds its file goes last.
void tst_TwoPrograms::cleanup()
{
    Settings::setSaveNoteHandler(nullptr);
    Messages::setHandler(nullptr);
    SecretStore::setCurrent(nullptr);
    sharedStore.reset();
    home.reset();
}

void tst_TwoPrograms::bothChangesKept_data()
{
    // Each row string is also passed to the child, which compares it literally, so a new row needs
    // a branch both there and in bothChangesKept.
    QTest::addColumn<QString>("row");
    QTest::newRow("sample list formats") << "sample list formats";
    QTest::newRow("sample citation formats") << "sample citation formats";
    QTest::newRow("group names") << "group names";
    QTest::newRow("proxy") << "proxy";
    QTest::newRow("proxy password") << "proxy password";
    QTest::newRow("recent files") << "recent files";
}

void tst_TwoPrograms::bothChangesKept()
{
    QFETCH(QString, row);
    const QString path = home->path();
    {
        // Common starting values for the proxy rows. The password written here ends up in the
        // shared secret store, which the comparison after the block confirms.
        Settings settings;
        settings.write("network", "proxy", QStringLiteral("a.proxy.test"));
        settings.write("network", "user", QStringLiteral("alice"));
        settings.write("network", "password", QStringLiteral("old-pass"));
    }
    QCOMPARE(secretNow(path), QStringLiteral("old-pass"));
    auto runB = [&] {
        // A failed QCOMPARE returns from the lambda only: the test is marked as failed, but the
        // body after runB() still runs.
        QCOMPARE(TestSupport::runChild("otherProgram", { path, row }), 0);
    };

    if (row == "sample list formats") {
        // Opened before runB(), so its format1 field still shows the old text when OK is pressed.
        // Saving every field as shown would undo the other program's change.
        EditSampleFormatDialog dialog(nullptr);
        runB();
        dialog.format3Edit->setText(QStringLiteral("A. {A-was-here}"));
        dialog.okButton->click();
        QCOMPARE(stored("sampleFormat/listFormat", "format1").toString(),
            QStringLiteral("Y. {B-was-here}"));
        QCOMPARE(stored("sampleFormat/listFormat", "format3").toString(),
            QStringLiteral("A. {A-was-here}"));
        // This program shows both from now on.
        QCOMPARE(EditSampleFormatDialog(nullptr).format1Edit->text(),
            QStringLiteral("Y. {B-was-here}"));
    } else if (row == "sample citation formats") {
        EditAuthorFormatDialog dialog(nullptr);
        runB();
        dialog.format3Edit->setText(QStringLiteral("[A; Y]"));
        dialog.okButton->click();
        QCOMPARE(stored("sampleFormat/citeFormat", "format1").toString(),
            QStringLiteral("(A; Y B-was-here)"));
        QCOMPARE(stored("sampleFormat/citeFormat", "format3").toString(), QStringLiteral("[A; Y]"));
    } else if (row == "group names") {
        UserDefinedGroupDialog dialog;
        dialog.setUserDefinedGroups(nullptr);
        runB();
        dialog.group1Edit->setText(QStringLiteral("Unpublished"));
        dialog.okButton->click();
        // The three names are stored as one list under one key, so the merge has to work entry by
        // entry: 1 comes from this program, 2 from the other, and 3 was changed by neither.
        QCOMPARE(stored("setting", "group").toStringList(),
            QStringList({ "1:Unpublished", "2:Preprint", "3:" }));
        // The list held in memory has to follow the merged result too, not just what this dialog
        // showed.
        QCOMPARE(Settings::extraGroups(), QStringList({ "1:Unpublished", "2:Preprint", "3:" }));
    } else if (row == "proxy" || row == "proxy password") {
        SetProxyDialog dialog;
        QCOMPARE(dialog.passwordEdit->text(), QStringLiteral("old-pass"));
        runB();
        dialog.portEdit->setText(QStringLiteral("3128"));
        dialog.okButton->click();
        QCOMPARE(stored("network", "port").toString(), QStringLiteral("3128"));
        QCOMPARE(stored("network", "user").toString(), QStringLiteral("alice"));
        // Only the row's own value comes from the other program; the other one must still be the
        // starting value, a.proxy.test or old-pass.
        QCOMPARE(stored("network", "proxy").toString(),
            QString(row == "proxy" ? "b.proxy.test" : "a.proxy.test"));
        QCOMPARE(secretNow(path), QString(row == "proxy" ? "old-pass" : "new-pass"));
        // What this program hands an add-in, or shows next, is what the store holds now.
        QCOMPARE(Settings().read("network", "password", QString()).toString(), secretNow(path));
        QCOMPARE(SetProxyDialog().passwordEdit->text(), secretNow(path));
        // "pass" occurs in both passwords and in the key name, so this also rules out a leftover
        // password entry in the settings file.
        QVERIFY(!TestSupport::readAll(Settings::programFilePath()).contains("pass"));
    } else if (row == "recent files") {
        QString mine = recentFile(path, "p1/refs.ref");
        // Made here although only the other program opens it, since that program expects to find
        // the file.
        const QString other = recentFile(path, "p2/m.ref");
        QVERIFY(!mine.isEmpty() && !other.isEmpty());
        MainWindow window(0, false, false);
        QCOMPARE(window.openDataFiles(mine, true, 0), 0);
        runB();
        window.writeSettings(true);
        const QStringList list = stored("files", "recentFiles").toStringList();
        // Only membership is checked; the order of the merged list is left open.
        QVERIFY2(list.contains(mine) && list.contains(other), qPrintable(list.join(", ")));
    }
    // Nothing was changed twice: nothing to tell.
    QVERIFY(told.isEmpty());
}

void tst_TwoPrograms::sameValueChangedTold()
{
    const QString path = home->path();
    // The dialog is opened before the other program saves, so both start from the same format1 and
    // both change it. The later save, this one, wins, and the single message has to quote both
    // texts.
    EditSampleFormatDialog dialog(nullptr);
    QCOMPARE(TestSupport::runChild("otherProgram", { path, "sample list formats" }), 0);
    dialog.format1Edit->setText(QStringLiteral("A. {A-was-here}"));
    dialog.okButton->click();
    QCOMPARE(stored("sampleFormat/listFormat", "format1").toString(),
        QStringLiteral("A. {A-was-here}"));
    QCOMPARE(told.size(), 1);
    QVERIFY(told.at(0).text.contains("A. {A-was-here}"));
    QVERIFY(told.at(0).text.contains("Y. {B-was-here}"));
}

// A settings file of an earlier version holds the password, and no secret store answers:
// the password is still there at the second start, and the third.
void tst_TwoPrograms::passwordWithoutStoreSurvivesStarts()
{
    const QString path = home->path();
    QVERIFY(QDir().mkpath(folder()));
    // Written as plain text because Settings, with the shared store from init current, would put
    // the password in the store and not in the file.
    QVERIFY(TestSupport::writeAll(Settings::programFilePath(),
        "[network]\nproxy=p.test\nuser=bob\npassword=b0b-secret\n"));
    const QString seen = path + "/seen";
    // One start is not enough: a start that read the password and then dropped it from the file
    // would pass the first round and fail the second.
    for (int start = 0; start < 3; ++start) {
        QCOMPARE(TestSupport::runChild("startWithoutStore", { path, seen }), 0);
        QCOMPARE(TestSupport::readAll(seen), QByteArray("b0b-secret"));
    }
    QVERIFY(TestSupport::readAll(Settings::programFilePath()).contains("password=b0b-secret"));
    // The mask covers the read, write and execute bits of group and others; none may be set while
    // the file holds a password.
    QCOMPARE(QFile::permissions(Settings::programFilePath()) & 0x0077, QFile::Permissions());
    // A start with a store moves it there, and only then out of the file.
    {
        // The children used a store-less desktop of their own; in this process the shared store
        // from init is still current, so this start has somewhere to move the password.
        Settings settings;
        settings.initialize();
    }
    QCOMPARE(secretNow(path), QStringLiteral("b0b-secret"));
    QVERIFY(!TestSupport::readAll(Settings::programFilePath()).contains("b0b-secret"));
}

// This program found no secret store and read the password from the file; a store appears
// and another program's start moves the password there: this program still has it.
void tst_TwoPrograms::passwordMovedByAnotherProgramStillRead()
{
    const QString path = home->path();
    QVERIFY(QDir().mkpath(folder()));
    QVERIFY(TestSupport::writeAll(Settings::programFilePath(),
        "[network]\nproxy=p.test\nuser=bob\npassword=b0b-secret\n"));
    // Local to this test, so useSharedStore below has to replace it as the current store before
    // the function ends.
    NoSecretStore none;
    SecretStore::setCurrent(&none);
    QCOMPARE(Settings().read("network", "password").toString(), QStringLiteral("b0b-secret"));
    QVERIFY(Settings::passwordIsSessionOnly());
    // The shared store has no password yet; only the child's start puts it there.
    useSharedStore(path);
    QCOMPARE(TestSupport::runChild("startWithStore", { path, "b0b-secret" }), 0);
    QVERIFY(!TestSupport::readAll(Settings::programFilePath()).contains("b0b-secret"));
    QCOMPARE(secretNow(path), QStringLiteral("b0b-secret"));
    // The settings file no longer has the password, so a program that went on looking only there
    // would now get nothing.
    QCOMPARE(Settings().read("network", "password").toString(), QStringLiteral("b0b-secret"));
}

// The reference-list maker run in two programs, a format changed in one between: each
// program's change stays, and a run that changed nothing writes nothing back.
void tst_TwoPrograms::makerRunTwice()
{
    const QString path = home->path();
    {
        MakeRefDialog maker(folder());
        maker.startMakeRef(nullptr, 0);
        // Runs while this maker is already started, so its et al text is saved after this program
        // began its run.
        QCOMPARE(TestSupport::runChild("otherProgram", { path, "maker et al" }), 0);
        QVERIFY2(TestSupport::readAll(Settings::programFilePath()).contains("and others"),
            TestSupport::readAll(Settings::programFilePath()).constData());
        NumberFormatDialog dialog;
        dialog.initializeFormat();
        dialog.superScriptBox->setChecked(false);
        dialog.okButton->click();
        maker.okButton->click();
        // The run uses what the file holds now: both changes.
        QVERIFY2(AuthorFormatDialog::format(QString())->etal == QStringLiteral("and others"),
            TestSupport::readAll(Settings::programFilePath()).constData());
        QCOMPARE(NumberFormatDialog::format(QString())->superScript, false);
    }
    QCOMPARE(stored("authorFormat/citation", "etal").toString(), QStringLiteral("and others"));
    QCOMPARE(stored("numberFormat", "superScript").toBool(), false);
    {
        MakeRefDialog maker(folder());
        maker.startMakeRef(nullptr, 0);
        // Confirms that the second run begins with the superscript setting saved by the first.
        QCOMPARE(NumberFormatDialog::format(QString())->superScript, false);
        QCOMPARE(TestSupport::runChild("otherProgram", { path, "maker start number" }), 0);
        maker.okButton->click();
        // This run changed nothing itself. Had it written back the formats it started with, the 7
        // stored by the other program would be gone.
        QCOMPARE(NumberFormatDialog::format(QString())->startNumber, 7);
    }
    QCOMPARE(stored("numberFormat", "startNumber").toInt(), 7);
    QCOMPARE(stored("numberFormat", "superScript").toBool(), false);
    QCOMPARE(stored("authorFormat/citation", "etal").toString(), QStringLiteral("and others"));
    QVERIFY(told.isEmpty());
}

// Another program clears the list of recent files: what this program showed stays removed
// when it closes, and a file it opened since is kept.
void tst_TwoPrograms::recentFileRemovalKept()
{
    const QString path = home->path();
    const QString first = recentFile(path, "p1/first.ref");
    const QString second = recentFile(path, "p1/second.ref");
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    {
        Settings settings;
        // Stored before the window is made, so that the window starts with first in its list and
        // the other program has something to clear.
        settings.write("files", "recentFiles", QStringList { first });
    }
    MainWindow window(0, false, false);
    QString open = second;
    QCOMPARE(window.openDataFiles(open, true, 0), 0);
    QCOMPARE(TestSupport::runChild("otherProgram", { path, "clear recent files" }), 0);
    window.writeSettings(true);
    // An exact comparison: first, known to this window from the start, must not come back, while
    // second, opened in this session, must be there.
    QCOMPARE(stored("files", "recentFiles").toStringList(), QStringList { second });
}

// The tagged-text import reads the definition stored now, not the one this program read
// before another program changed it; a definition changed here and not stored stays.
void tst_TwoPrograms::taggedDefinitionReadNow()
{
    // The definition is static, so an earlier test could have left one; after the reset the author
    // tag is the default AU.
    TaggedTextDialog::resetFormat();
    QCOMPARE(TaggedTextDialog::format(QString())->tag[1], QStringLiteral("AU"));
    QCOMPARE(TestSupport::runChild("otherProgram", { home->path(), "tagged text" }), 0);
    // No reset in between: format() itself has to notice that the stored definition has changed.
    QCOMPARE(TaggedTextDialog::format(QString())->tag[1], QStringLiteral("XA"));
    // Changes the definition through the returned pointer without storing it; the next format()
    // call must not replace it with the stored one.
    TaggedTextDialog::format(QString())->tag[2] = QStringLiteral("TT");
    QCOMPARE(TaggedTextDialog::format(QString())->tag[2], QStringLiteral("TT"));
    TaggedTextDialog::resetFormat();
}

// A format file this program read and another changed since: an export onto it lays this
// program's change on it and keeps the other's.
void tst_TwoPrograms::formatFileLaidOn()
{
    const QString file = home->path() + "/shared.tag";
    TaggedTextDialog::setDefaultFormat();
    {
        // Collects what writeSettings writes for this file; commit() then saves it and reports
        // whether that worked.
        SettingsBatch batch(file);
        TaggedTextDialog::writeSettings(file);
        QVERIFY(batch.commit());
    }
    // Import and export both ask for a file and get the same path, so the export lands on the file
    // that was imported.
    FileChooser::setHandler([&](const FileChooser::Request&) { return QStringList { file }; });
    QString folder = this->folder();
    TaggedTextDialog dialog;
    dialog.startTaggedText(nullptr, folder);
    dialog.importButton->click();
    QCOMPARE(dialog.titleTagEdit->text(), QStringLiteral("TI"));
    // Changes the title tag from TI to BT after the import, so the dialog still shows TI when it
    // exports.
    QCOMPARE(TestSupport::runChild("otherProgram", { home->path(), "tag file" }), 0);
    dialog.authorTagEdit->setText(QStringLiteral("AA"));
    dialog.exportButton->click();
    // The handler refers to the local variable file, so it is removed before the function ends.
    FileChooser::setHandler(nullptr);
    Settings written(file);
    // The dialog held TI but had not changed it, so the file keeps BT; only the author tag, edited
    // here, is laid on it.
    QCOMPARE(written.read("taggedTextFormat", "titleTag").toString(), QStringLiteral("BT"));
    QCOMPARE(written.read("taggedTextFormat", "auTag").toString(), QStringLiteral("AA"));
    QVERIFY(told.isEmpty());
    TaggedTextDialog::resetFormat();
}

VORN_TEST_MAIN(tst_TwoPrograms)
#include "tst_twoprograms.moc"
