/*
 * Tests how add-ins are found and registered, and how the proxy, add-in import and add-in update
 * dialogs load and store their choices. Registry tests put plug-ins and icons into a temporary
 * bundle, then let Addin scan it through setAddin or a constructed object. Dialog tests set the
 * widgets and click the buttons in code without showing the dialog; a second dialog or the
 * settings then tell what was kept. The registry, message handler, secret store and executable
 * folder are shared by the whole program, so init sets them up and cleanup undoes them.
 */
#include "addin.h"
#include "addinimportdialog.h"
#include "addinupdatedialog.h"
#include "bundlepaths.h"
#include "filechooser.h"
#include "messages.h"
#include "secretstore.h"
#include "setproxydialog.h"
#include "settings.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <memory>

namespace
{
// A secret store in memory that can play one that does not answer.
class AddinTestSecretStore : public SecretStore
{
public:
    // While false, read, write and remove return Unavailable and leave secrets as it is.
    bool available = true;
    QMap<QString, QString> secrets;

    // The text behind secret is set just when the answer is Done; on Unavailable or NotFound the
    // caller's string keeps its value.
    Result read(const QString& key, QString* secret) override
    {
        if (!available)
            return Unavailable;
        if (!secrets.contains(key))
            return NotFound;
        *secret = secrets.value(key);
        return Done;
    }
    Result write(const QString& key, const QString& secret) override
    {
        if (!available)
            return Unavailable;
        secrets.insert(key, secret);
        return Done;
    }
    Result remove(const QString& key) override
    {
        if (!available)
            return Unavailable;
        secrets.remove(key);
        return Done;
    }
};
} // namespace

class TestAddinRegistry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void registersOnceAllThree();
    void missingIconRegistersNothing();
    void laterUpdateWinsOthersIgnored_data();
    void laterUpdateWinsOthersIgnored();
    void noFolderScansAgain();
    void proxyEmptySettings();
    void proxyPortChecked_data();
    void proxyPortChecked();
    void proxyPasswordNeverInFile();
    void proxySessionOnlyNote();
    void importDialogClipboardEmptiesFile();
    void importDialogKeepsChoices();
    void importDialogBadExcludeShowsDefault();
    void updateDialogOptions();

private:
    QString addAddin(const QString& fixture, bool icon);
    // Must name the same .vorn folder that init passes to Settings::setInitialDir, since tests
    // read and write the raw file here.
    QString iniPath() const { return home->path() + QStringLiteral("/.vorn/vorn.ini"); }

    // Held by pointer so that init can replace them; a QTemporaryDir deletes its folder when
    // destroyed, which takes the files of the previous test away.
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<QTemporaryDir> bundle;
    AddinTestSecretStore store;
    QList<Messages::Request> asked;
};

// Qt Test runs this before each test function and each data row. The members outlive a single
// test, so the store and the recorded messages are emptied by hand, and Addin::clear drops
// registered entries, with which the next construction would not scan the new bundle.
void TestAddinRegistry::init()
{
    home = std::make_unique<QTemporaryDir>();
    bundle = std::make_unique<QTemporaryDir>();
    QDir().mkpath(bundle->filePath(QStringLiteral("bin")));
    QDir().mkpath(bundle->filePath(QStringLiteral("PlugIns/addin/images")));
    QDir().mkpath(bundle->filePath(QStringLiteral("PlugIns/import")));
    BundlePaths::setExecutableFolder(bundle->filePath(QStringLiteral("bin")));
    store.available = true;
    store.secrets.clear();
    SecretStore::setCurrent(&store);
    Settings::setInitialDir(home->path() + QStringLiteral("/.vorn"), home->path());
    Addin::clear();
    asked.clear();
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return QMessageBox::Ok;
    });
}

// The message handler, the file-chooser handler and the store pointer refer to this object or to a
// test's locals, so they are taken back after each test, also after a failed one.
void TestAddinRegistry::cleanup()
{
    Addin::clear();
    Messages::setHandler(nullptr);
    FileChooser::setHandler(nullptr);
    SecretStore::setCurrent(nullptr);
    BundlePaths::setExecutableFolder(QString());
}

// Copies a fixture add-in into PlugIns/addin, with its icon when asked.
QString TestAddinRegistry::addAddin(const QString& fixture, bool icon)
{
    const QString target = bundle->filePath(QStringLiteral("PlugIns/addin/lib") + fixture + ".so");
    QFile::copy(QStringLiteral(VORN_FIXTURE_PLUGINS "/lib") + fixture + ".so", target);
    if (icon)
        TestSupport::writeAll(
            bundle->filePath(QStringLiteral("PlugIns/addin/images/") + fixture + ".png"), "png");
    return QFileInfo(target).canonicalFilePath();
}

void TestAddinRegistry::registersOnceAllThree()
{
    const QString importPath = addAddin(QStringLiteral("fixtureaddinimport"), true);
    const QString updatePath = addAddin(QStringLiteral("fixtureaddin"), true);
    const QString showPath = addAddin(QStringLiteral("fixtureaddinshow"), true);
    QStringList words = { "import", "update", "show" };
    // The result has one bit for each word that got an add-in, by its place in the list: import 1,
    // update 2, show 4, together 7.
    QCOMPARE(Addin::setAddin(words, nullptr), 7);
    // Emptied so that the entries checked below come from the constructor and not from the direct
    // call.
    Addin::clear();
    {
        Addin registration(nullptr);
    }
    QVERIFY(asked.isEmpty());

    QString word = QStringLiteral("update");
    const QStringList update = Addin::getAddin(word);
    // An entry has four fields: the word, the add-in's library, the import plug-in it names and
    // its icon file.
    QCOMPARE(update.size(), 4);
    QCOMPARE(update.at(0), word);
    QCOMPARE(update.at(1), updatePath);
    QCOMPARE(update.at(2), QStringLiteral("import/libfixtureimport"));
    QCOMPARE(update.at(3),
        QFileInfo(updatePath).absolutePath() + QStringLiteral("/images/fixtureaddin.png"));
    word = QStringLiteral("import");
    QCOMPARE(Addin::getAddin(word).at(1), importPath);
    word = QStringLiteral("show");
    QCOMPARE(Addin::getAddin(word).at(1), showPath);

    // Registered once: a second construction does not look at the folder again.
    QFile::remove(updatePath);
    QFile::remove(showPath);
    {
        Addin again(nullptr);
    }
    word = QStringLiteral("show");
    // The library was deleted above, so a fresh scan could not have found it; the path comes from
    // the first registration.
    QCOMPARE(Addin::getAddin(word).at(1), showPath);

    // Lookup is by the exact word, so "Update" finds nothing. A miss still gives four fields, all
    // null, which is why the tests can take at(1) without checking the size.
    for (const char* other : { "Update", "", "edit" }) {
        word = QLatin1String(other);
        const QStringList none = Addin::getAddin(word);
        QCOMPARE(none.size(), 4);
        for (const QString& field : none)
            QVERIFY(field.isNull());
    }
}

void TestAddinRegistry::missingIconRegistersNothing()
{
    addAddin(QStringLiteral("fixtureaddin"), false);
    for (int round = 0; round < 2; ++round) {
        {
            Addin registration(nullptr);
        }
        // Nothing registered, so every construction scans and says so again.
        QCOMPARE(asked.size(), round + 1);
        QCOMPARE(asked.last().title, QStringLiteral("Setting up plugins for addin function"));
        QCOMPARE(asked.last().text,
            QStringLiteral("Icon image file %1 is missing!")
                .arg(
                    QFileInfo(bundle->filePath(QStringLiteral("PlugIns/addin"))).canonicalFilePath()
                    + QStringLiteral("/images/fixtureaddin.png")));
    }
    QString word = QStringLiteral("update");
    QVERIFY(Addin::getAddin(word).at(1).isEmpty());
}

void TestAddinRegistry::laterUpdateWinsOthersIgnored_data()
{
    QTest::addColumn<bool>("laterFirst"); // the order in which the files were put there
    QTest::newRow("put in name order") << false;
    QTest::newRow("put in the other order") << true;
}

// Two add-ins for "update": the last by name serves whatever order the folder lists them
// in, and the user is told which serves and which was passed over; plug-ins of other kinds
// and a misnamed copy are named with why.
void TestAddinRegistry::laterUpdateWinsOthersIgnored()
{
    QFETCH(bool, laterFirst);
    QString later;
    if (laterFirst)
        later = addAddin(QStringLiteral("fixtureaddinlater"), true);
    addAddin(QStringLiteral("fixtureaddin"), true);
    if (!laterFirst)
        later = addAddin(QStringLiteral("fixtureaddinlater"), true);
    // Not add-ins: an edit plug-in, an import plug-in and a misnamed copy.
    addAddin(QStringLiteral("fixtureauthor"), true);
    addAddin(QStringLiteral("fixtureimport"), true);
    QFile::copy(QStringLiteral(VORN_FIXTURE_PLUGINS "/libfixtureaddinshow.so"),
        bundle->filePath(QStringLiteral("PlugIns/addin/libother.so")));
    // An icon goes with the misnamed copy as well, so its refusal cannot come from a missing
    // picture.
    TestSupport::writeAll(bundle->filePath(QStringLiteral("PlugIns/addin/images/other.png")), "x");
    QStringList words = { "import", "update", "show" };
    // Just the second word, update, is served, which gives 2. The misnamed copy holds the show
    // add-in, yet the bit for show, 4, stays unset.
    QCOMPARE(Addin::setAddin(words, nullptr), 2);
    QString word = QStringLiteral("update");
    // After the common start "libfixtureaddin" the names go on with "l" and ".", and "." sorts
    // first, so libfixtureaddinlater.so is the last by name in both data rows.
    QCOMPARE(Addin::getAddin(word).at(1), later);
    word = QStringLiteral("show");
    QVERIFY(Addin::getAddin(word).at(1).isEmpty());
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Setting up plugins for addin function"));
    QCOMPARE(asked.at(0).text,
        QStringLiteral("Add-ins for \"update\": libfixtureaddinlater.so serves; passed over: "
                       "libfixtureaddin.so.\nPassed over:\n"
                       "libfixtureauthor.so: it is a plug-in of the kind \"edit\"\n"
                       "libfixtureimport.so: it is a plug-in of the kind \"import\"\n"
                       "libother.so: it was made under another name (libfixtureaddinshow)"));
}

// A folder that is not there gives -1 instead of a set of bits and does not count as a
// registration: the construction that found no folder leaves the next one free to scan.
void TestAddinRegistry::noFolderScansAgain()
{
    QDir(bundle->filePath(QStringLiteral("PlugIns/addin"))).removeRecursively();
    QStringList words = { "import", "update", "show" };
    QCOMPARE(Addin::setAddin(words, nullptr), -1);
    {
        Addin registration(nullptr);
    }
    QDir().mkpath(bundle->filePath(QStringLiteral("PlugIns/addin/images")));
    addAddin(QStringLiteral("fixtureaddinshow"), true);
    {
        Addin registration(nullptr);
    }
    QString word = QStringLiteral("show");
    QVERIFY(!Addin::getAddin(word).at(1).isEmpty());
}

void TestAddinRegistry::proxyEmptySettings()
{
    {
        SetProxyDialog dialog;
        QVERIFY(dialog.proxyEdit->text().isEmpty());
        QVERIFY(dialog.portEdit->text().isEmpty());
        QVERIFY(dialog.userNameEdit->text().isEmpty());
        QVERIFY(dialog.passwordEdit->text().isEmpty());
        // isHidden tells whether the box itself was hidden; isVisible would be false either way,
        // since the dialog is not shown.
        QVERIFY(dialog.authenticationBox->isHidden());
        QCOMPARE(dialog.passwordEdit->echoMode(), QLineEdit::Password);
        dialog.authenticationButton->click();
        QVERIFY(!dialog.authenticationBox->isHidden());
        QVERIFY(!dialog.authenticationButton->isEnabled());
        dialog.okButton->click();
        QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
    }
    // OK with nothing changed writes nothing.
    Settings settings;
    QVERIFY(!settings.contains(QStringLiteral("network/proxy")));
    QVERIFY(!settings.contains(QStringLiteral("network/port")));
    QVERIFY(!settings.contains(QStringLiteral("network/user")));
}

// The stored column is compared for accepted rows; -1 there is the default handed to
// Settings::read, so it means that no port was written. The rows 0 and 65536 lie just outside the
// accepted range, and 65535 is its upper end.
void TestAddinRegistry::proxyPortChecked_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("stored");
    QTest::newRow("number") << "8080" << true << 8080;
    // Left empty as shown: nothing written.
    QTest::newRow("empty") << "" << true << -1;
    QTest::newRow("trailing letter") << "8080x" << false << -1;
    QTest::newRow("zero") << "0" << false << -1;
    QTest::newRow("too large") << "65536" << false << -1;
    QTest::newRow("negative") << "-1" << false << -1;
    QTest::newRow("largest") << "65535" << true << 65535;
}

void TestAddinRegistry::proxyPortChecked()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(int, stored);
    {
        SetProxyDialog dialog;
        dialog.proxyEdit->setText(QStringLiteral("proxy.test"));
        // setText does not go through key events, so text such as "8080x" reaches the check made
        // on OK; what typing lets through is tested at the end.
        dialog.portEdit->setText(typed);
        dialog.okButton->click();
        QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
        QCOMPARE(asked.size(), accepted ? 0 : 1);
    }
    Settings settings;
    if (!accepted) {
        // Nothing stored from a refused form.
        QVERIFY(!settings.contains(QStringLiteral("network/proxy")));
        return;
    }
    QCOMPARE(settings.read("network", "port", -1).toInt(), stored);
    SetProxyDialog again;
    // For the empty row stored is -1, so the reopened dialog has to show an empty field, not the
    // number -1.
    QCOMPARE(again.portEdit->text(), stored > 0 ? QString::number(stored) : QString());

    // What the keyboard lets through is a number only.
    QLineEdit* edit = again.portEdit;
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("80a8x0"));
    QCOMPARE(edit->text(), QStringLiteral("8080"));
}

void TestAddinRegistry::proxyPasswordNeverInFile()
{
    {
        SetProxyDialog dialog;
        QVERIFY(dialog.sessionOnlyLabel->isHidden());
        dialog.proxyEdit->setText(QStringLiteral("proxy.test"));
        dialog.portEdit->setText(QStringLiteral("3128"));
        dialog.userNameEdit->setText(QStringLiteral("alice"));
        dialog.passwordEdit->setText(QStringLiteral("s3cr3t-pw"));
        dialog.okButton->click();
    }
    const QByteArray bytes = TestSupport::readAll(iniPath());
    QVERIFY(bytes.contains("proxy.test"));
    QVERIFY(!bytes.contains("s3cr3t-pw"));
    QVERIFY(!bytes.contains("password"));
    QCOMPARE(store.secrets.size(), 1);
    QCOMPARE(store.secrets.first(), QStringLiteral("s3cr3t-pw"));
    SetProxyDialog again;
    QCOMPARE(again.passwordEdit->text(), QStringLiteral("s3cr3t-pw"));
    QCOMPARE(again.userNameEdit->text(), QStringLiteral("alice"));
    QCOMPARE(again.portEdit->text(), QStringLiteral("3128"));
}

// With the store unavailable the dialog takes the password from the settings file and shows a note
// that names that file. OK then writes the new password back under the same key, and a second
// dialog loads it from there.
void TestAddinRegistry::proxySessionOnlyNote()
{
    // A password of an older version's file moves out of it even without a store.
    QDir().mkpath(QFileInfo(iniPath()).absolutePath());
    TestSupport::writeAll(iniPath(), "[network]\nproxy=p.test\nuser=bob\npassword=old-pw\n");
    store.available = false;
    SetProxyDialog dialog;
    QVERIFY(!dialog.sessionOnlyLabel->isHidden());
    QVERIFY(dialog.sessionOnlyLabel->text().contains(QStringLiteral("settings file")));
    QCOMPARE(dialog.passwordEdit->text(), QStringLiteral("old-pw"));
    dialog.passwordEdit->setText(QStringLiteral("new-pw"));
    dialog.okButton->click();
    // Without a secret store the file, readable by its owner only, keeps it.
    QVERIFY(TestSupport::readAll(iniPath()).contains("password=new-pw"));
    // The mask covers the group and other bits of QFile's permissions, which are hexadecimal
    // digits: 0x0070 for the group and 0x0007 for others. The owner's bits are left out of the
    // compare.
    QCOMPARE(QFile::permissions(iniPath()) & 0x0077, QFile::Permissions());
    SetProxyDialog again;
    QCOMPARE(again.passwordEdit->text(), QStringLiteral("new-pw"));
}

// Reading from the clipboard and naming a file exclude each other: OK with the clipboard box
// ticked empties the file name, both in importFile() and in the settings that the next dialog
// loads.
void TestAddinRegistry::importDialogClipboardEmptiesFile()
{
    {
        Settings settings;
        settings.write("addinImport", "downloadFile", "/tmp/pubmed.txt");
    }
    {
        AddinImportDialog dialog;
        QCOMPARE(dialog.fileEdit->text(), QStringLiteral("/tmp/pubmed.txt"));
        QVERIFY(dialog.optionBox->isHidden());
        QVERIFY(dialog.autoExcludeButton->isChecked());
        QCOMPARE(dialog.characterCode(), 1);
        dialog.readFromClipboardBox->setChecked(true);
        dialog.okButton->click();
        // AddinImportDialog has its own result(), a list of its choices, which hides the one of
        // QDialog; the qualified names tell the two apart.
        QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
        QVERIFY(dialog.importFile().isEmpty());
        QCOMPARE(dialog.AddinImportDialog::result().value(0), true);
    }
    AddinImportDialog again;
    QVERIFY(again.fileEdit->text().isEmpty());
    QVERIFY(again.readFromClipboardBox->isChecked());
}

void TestAddinRegistry::importDialogKeepsChoices()
{
    QString chosenFolder;
    // The handler takes the place of the file chooser and notes the folder it was asked to start
    // in, which has to be that of the stored file: /data/old for /data/old/pubmed.txt.
    FileChooser::setHandler([&chosenFolder](const FileChooser::Request& request) {
        chosenFolder = request.folder;
        return QStringList { QStringLiteral("/data/new.txt") };
    });
    {
        Settings settings;
        settings.write("addinImport", "downloadFile", "/data/old/pubmed.txt");
        settings.write("addinImport", "showOption", true);
    }
    {
        AddinImportDialog dialog;
        dialog.openButton->click();
        QCOMPARE(chosenFolder, QStringLiteral("/data/old"));
        QCOMPARE(dialog.fileEdit->text(), QStringLiteral("/data/new.txt"));
        dialog.avoidTestReadBox->setChecked(true);
        dialog.deleteDownloadedFileBox->setChecked(true);
        dialog.confirmExcludeButton->setChecked(true);
        dialog.codeBox->setCurrentIndex(3);
        // The hidden option box still counts.
        QVERIFY(dialog.optionBox->isHidden());
        dialog.okButton->click();
        QCOMPARE(dialog.importFile(), QStringLiteral("/data/new.txt"));
        QCOMPARE(dialog.AddinImportDialog::result(), (QVector<bool> { false, true, true, true }));
        // autoExclude gives 2 for the confirm button; the automatic one, checked by default, gives
        // 1.
        QCOMPARE(dialog.autoExclude(), 2);
        QCOMPARE(dialog.characterCode(), 3);
    }
    AddinImportDialog again;
    QCOMPARE(again.fileEdit->text(), QStringLiteral("/data/new.txt"));
    QVERIFY(again.avoidTestReadBox->isChecked());
    QVERIFY(again.deleteDownloadedFileBox->isChecked());
    QVERIFY(again.showOptionBox->isChecked());
    QVERIFY(again.confirmExcludeButton->isChecked());
    QCOMPARE(again.codeBox->currentIndex(), 3);
    again.optionButton->click();
    QVERIFY(!again.optionBox->isHidden());
    QVERIFY(!again.optionButton->isEnabled());
    again.cancelButton->click();
}

// The stored value may be too high, negative or no number at all; the dialog then falls back to
// automatic exclusion, and OK writes 1 over the bad value. Each pass has to store its value again,
// since the pass before left 1.
void TestAddinRegistry::importDialogBadExcludeShowsDefault()
{
    for (const char* value : { "3", "-1", "x" }) {
        {
            Settings settings;
            settings.write("addinImport", "automaticExclude", QString::fromLatin1(value));
        }
        AddinImportDialog dialog;
        QVERIFY2(dialog.autoExcludeButton->isChecked(), value);
        dialog.okButton->click();
        QCOMPARE(dialog.autoExclude(), 1);
        QCOMPARE(Settings().read("addinImport", "automaticExclude", -1).toInt(), 1);
    }
}

void TestAddinRegistry::updateDialogOptions()
{
    {
        AddinUpdateDialog dialog;
        QVERIFY(dialog.useOthersButton->isChecked());
        QVERIFY(dialog.preserveKeywordsBox->isChecked());
        QVERIFY(dialog.preserveNoteBox->isChecked());
        QVERIFY(!dialog.showOptionBox->isChecked());
        QCOMPARE(dialog.label_2->text(),
            QStringLiteral(
                "Download from https://eutils.ncbi.nlm.nih.gov/entrez/eutils/efetch.fcgi"));
        dialog.useUIDButton->setChecked(true);
        dialog.preserveCommentBox->setChecked(false);
        dialog.showOptionBox->setChecked(true);
        dialog.okButton->click();
        QCOMPARE(dialog.options(), (QVector<bool> { true, true, false, true, true, true }));
    }
    Settings().write("pubmed", "fetchAddress", "https://eutils.test/efetch.fcgi");
    // The picture is the registered update add-in's icon where no resource provides one.
    const QString icon = bundle->filePath(QStringLiteral("PlugIns/addin/images/fixtureaddin.png"));
    // Copied without the helper's icon, whose three bytes are no picture that could be loaded into
    // the label. The real one has to be saved before Addin scans, because an add-in without its
    // icon file is not registered.
    addAddin(QStringLiteral("fixtureaddin"), false);
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(icon, "PNG"));
    {
        Addin registration(nullptr);
    }
    AddinUpdateDialog again;
    QVERIFY(again.useUIDButton->isChecked());
    QVERIFY(!again.preserveCommentBox->isChecked());
    // The show-option tick was part of options() above but is not restored here, unlike the other
    // two choices.
    QVERIFY(!again.showOptionBox->isChecked());
    QVERIFY(again.label_2->text().endsWith(QStringLiteral("https://eutils.test/efetch.fcgi")));
    QCOMPARE(again.label->pixmap().size(), QSize(16, 16));
    again.cancelButton->click();
    // After Cancel the list is empty, which tells it apart from the six entries of an accepted
    // dialog.
    QVERIFY(again.options().isEmpty());
}

VORN_TEST_MAIN(TestAddinRegistry)
#include "tst_addinregistry.moc"
