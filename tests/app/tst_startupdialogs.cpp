/*
 * Drives the font, language and start-up file dialogs from code: the tests set their widgets,
 * click their buttons and then check the dialog result, the messages asked for and what the
 * settings file holds. Qt Test calls init() before each test function and again before each data
 * row, so every run starts without a settings file, with an empty message list and with an empty
 * language folder. cleanup() then takes back the message handler and the executable folder, which
 * are set globally. Within one test function the message list keeps growing across dialogs, so the
 * expected counts are running totals.
 */
#include "bundlepaths.h"
#include "fontdialog.h"
#include "languagedialog.h"
#include "messages.h"
#include "settings.h"
#include "startupfiledialog.h"
#include "translationfixture.h"

#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include "testsupport.h"

// The small dialogs of the start-up commands: display font, language and start-up file.
class tst_StartupDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fontDialogStoresChosenFont();
    void fontDialogCancelKeepsFont();
    void languageDialogWithoutFiles();
    void languageDialogStoresChoice();
    void languageTree_data();
    void languageTree();
    void languageReset();
    void startupFile_data();
    void startupFile();

private:
    QVariant stored(const QString& group, const QString& key);

    // Requests in the order they were made, appended by the handler that init() installs. A test
    // can thus check both the wording and that no extra message appeared.
    QList<Messages::Request> asked;
    // Owns the temporary folder that stands for the program's bundle. Resetting it in init()
    // deletes the previous folder with its files, so translations made for one data row are not
    // found by the next.
    std::unique_ptr<QTemporaryDir> bundle;
};

void tst_StartupDialogs::init()
{
    // Stored values would otherwise carry over: a font or translation kept by one test would
    // change what the next dialog shows as current.
    QFile::remove(Settings::programFilePath());
    asked.clear();
    Messages::setHandler([this](const Messages::Request& request) {
        asked.append(request);
        return QMessageBox::Ok;
    });
    // A bundle of our own, so that no shipped translation is found.
    bundle.reset(new QTemporaryDir);
    QVERIFY(QDir(bundle->path()).mkpath(QStringLiteral("bin")));
    QVERIFY(QDir(bundle->path()).mkpath(QStringLiteral("Resources/language")));
    // Only the bin folder is passed on. The tests put the shipped translations in
    // Resources/language beside it, so the dialogs must find that folder starting from bin.
    BundlePaths::setExecutableFolder(bundle->filePath(QStringLiteral("bin")));
}

void tst_StartupDialogs::cleanup()
{
    // The handler captures this, so it must not stay installed once the test object is gone.
    Messages::setHandler(nullptr);
    BundlePaths::setExecutableFolder(QString());
}

// Reads the settings file through a QSettings of its own instead of asking the dialogs. A key that
// was never written gives an invalid QVariant, which is how the cancel test sees that nothing was
// stored.
QVariant tst_StartupDialogs::stored(const QString& group, const QString& key)
{
    QSettings file(Settings::programFilePath(), QSettings::IniFormat);
    return file.value(group + QLatin1Char('/') + key);
}

void tst_StartupDialogs::fontDialogStoresChosenFont()
{
    // 30 points is above the range of the box, so the value is cut down to the maximum, 16.
    FontDialog dialog(QFont(QStringLiteral("Serif"), 30));
    // The size box holds 8 to 16 points.
    QCOMPARE(dialog.sizeBox->value(), 16);
    dialog.sizeBox->setValue(9);
    dialog.okButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(FontDialog::displayFont().pointSize(), 9);
    // Compared with the family in the font box, not with "Serif", because the system may resolve
    // that name to another installed family.
    QCOMPARE(FontDialog::displayFont().family(), dialog.fontBox->currentFont().family());
    const QFont written = stored("display", "commonFont").value<QFont>();
    QCOMPARE(written.pointSize(), 9);
    QCOMPARE(written.family(), FontDialog::displayFont().family());
}

void tst_StartupDialogs::fontDialogCancelKeepsFont()
{
    // Taken as it is now and not assumed, since init() removes the settings file but sets no
    // display font.
    const QFont before = FontDialog::displayFont();
    FontDialog dialog(QFont(QStringLiteral("Serif"), 12));
    dialog.sizeBox->setValue(15);
    dialog.cancelButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(FontDialog::displayFont(), before);
    QVERIFY(!stored("display", "commonFont").isValid());
}

void tst_StartupDialogs::languageDialogWithoutFiles()
{
    QTemporaryDir settingsFolder;
    QString folder = settingsFolder.path();
    LanguageDialog dialog(nullptr, folder);
    QVERIFY(!dialog.setTranslationFiles());
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Selecting Language for this program."));
    QCOMPARE(asked.at(0).text, QStringLiteral("Language files not found.\nNow closing this function."));

    // A folder that does not exist must end like an empty one: false and one more message, which
    // brings the total from 1 to 2.
    QString missing = settingsFolder.filePath(QStringLiteral("gone"));
    LanguageDialog lost(nullptr, missing);
    QVERIFY(!lost.setTranslationFiles());
    QCOMPARE(asked.size(), 2);
}

void tst_StartupDialogs::languageDialogStoresChoice()
{
    QTemporaryDir settingsFolder;
    const QString shipped = bundle->filePath(QStringLiteral("Resources/language/vorn_de.qm"));
    const QString own = settingsFolder.filePath(QStringLiteral("vorn_ja.qm"));
    // Whole translation files: a damaged one is not taken.
    for (const QString& path : { shipped, own }) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Both files get the same French content, yet the dialog later reports Japanese for
        // vorn_ja.qm, so the language shown comes from the file name.
        QVERIFY(file.write(TranslationFixture::french()) > 0);
    }
    QString folder = settingsFolder.path();
    {
        LanguageDialog dialog(nullptr, folder);
        QVERIFY(dialog.setTranslationFiles());
        QVERIFY(asked.isEmpty());
        // The text names the stored language, while the current item in the tree is only the
        // proposed choice. Nothing is stored yet, so the two differ here.
        QCOMPARE(dialog.languageEdit->text(), QStringLiteral("Current language is [default(English)]"));
        // A file of the settings folder is current.
        QCOMPARE(dialog.fileTreeWidget->currentItem()->text(0), QStringLiteral("vorn_ja.qm"));
        dialog.okButton->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).text,
            QStringLiteral("Language [Japanese] has been selected.\nThe change is effective next "
                           "time the program is executed."));
    }
    QCOMPARE(stored("files", "translationFile").toString(), own);
    {
        // The stored choice names the current language; the program folder's file is
        // stored with the bundle's language folder.
        LanguageDialog dialog(nullptr, folder);
        QVERIFY(dialog.setTranslationFiles());
        QCOMPARE(dialog.languageEdit->text(), QStringLiteral("Current language is [Japanese]"));
        QTreeWidgetItem* program = dialog.fileTreeWidget->topLevelItem(0);
        QCOMPARE(program->text(0), QStringLiteral("Program folder"));
        // A folder row is not a translation. OK on it leaves the result at Rejected and asks
        // nothing, which the count of 2 further down confirms.
        dialog.fileTreeWidget->setCurrentItem(program);
        dialog.okButton->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // A double click that also activates stores once.
        emit dialog.fileTreeWidget->itemDoubleClicked(program->child(0), 0);
        emit dialog.fileTreeWidget->itemActivated(program->child(0), 0);
        // One message from the first dialog and one from the double click. Storing twice would
        // give 3.
        QCOMPARE(asked.size(), 2);
    }
    // QFileInfo compares the files that the paths lead to, so a differently spelled path to the
    // same file still matches.
    QCOMPARE(QFileInfo(stored("files", "translationFile").toString()), QFileInfo(shipped));
}

// "folders" lists the expected top rows in order and "current" the file selected on opening. With
// vorn_zh.qm and vorn_de.qm the selected one is vorn_de.qm, first by name though created second.
// With files in both folders, the settings folder's file wins.
void tst_StartupDialogs::languageTree_data()
{
    QTest::addColumn<QStringList>("programFiles");
    QTest::addColumn<QStringList>("settingsFiles");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("current");
    QTest::newRow("settings folder only") << QStringList() << QStringList { "vorn_fr.qm" }
                                          << QStringList { "Folder for program settings" }
                                          << "vorn_fr.qm";
    QTest::newRow("program folder only") << QStringList { "vorn_zh.qm", "vorn_de.qm" }
                                         << QStringList()
                                         << QStringList { "Program folder" } << "vorn_de.qm";
    QTest::newRow("both") << QStringList { "vorn_de.qm" } << QStringList { "vorn_xx.qm" }
                          << QStringList { "Program folder", "Folder for program settings" }
                          << "vorn_xx.qm";
}

void tst_StartupDialogs::languageTree()
{
    QFETCH(QStringList, programFiles);
    QFETCH(QStringList, settingsFiles);
    QFETCH(QStringList, folders);
    QFETCH(QString, current);
    QTemporaryDir settingsFolder;
    for (const QString& name : programFiles) {
        QFile file(bundle->filePath(QStringLiteral("Resources/language/") + name));
        // Opening for writing creates an empty file, which is enough for it to be listed.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    for (const QString& name : settingsFiles) {
        QFile file(settingsFolder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    {
        // A name with a three-letter code must be ignored. In the "program folder only" row it is
        // the sole file in the settings folder, and no heading for that folder may appear.
        QFile other(settingsFolder.filePath(QStringLiteral("vorn_abc.qm")));
        QVERIFY(other.open(QIODevice::WriteOnly));
    }
    QString folder = settingsFolder.path();
    LanguageDialog dialog(nullptr, folder);
    QVERIFY(dialog.setTranslationFiles());
    QStringList shown;
    for (int i = 0; i < dialog.fileTreeWidget->topLevelItemCount(); ++i)
        shown << dialog.fileTreeWidget->topLevelItem(i)->text(0);
    QCOMPARE(shown, folders);
    QCOMPARE(dialog.fileTreeWidget->currentItem()->text(0), current);
    if (current == QLatin1String("vorn_xx.qm")) {
        // A two-letter code without a known language is still listed, with "unknown" in the second
        // column.
        QCOMPARE(dialog.fileTreeWidget->currentItem()->text(1), QStringLiteral("unknown"));
        // Index 1 is the settings folder, after the program folder. It holds vorn_xx.qm alone, so
        // vorn_abc.qm was left out.
        QCOMPARE(dialog.fileTreeWidget->topLevelItem(1)->childCount(), 1);
        // A stored file of an unknown language shows the built-in English.
        dialog.setLanguage();
        LanguageDialog again(nullptr, folder);
        QVERIFY(again.setTranslationFiles());
        QCOMPARE(again.languageEdit->text(), QStringLiteral("Current language is [default(English)]"));
    }
}

void tst_StartupDialogs::languageReset()
{
    QTemporaryDir settingsFolder;
    QFile file(settingsFolder.filePath(QStringLiteral("vorn_ru.qm")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QString folder = settingsFolder.path();
    LanguageDialog dialog(nullptr, folder);
    QVERIFY(dialog.setTranslationFiles());
    QCOMPARE(dialog.fileTreeWidget->currentItem()->text(1), QStringLiteral("Russhian"));
    // Reset needs no OK: the click itself closes the dialog as accepted and reports under its own
    // title.
    dialog.resetButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(stored("files", "translationFile").toString(), QString());
    QCOMPARE(asked.last().title, QStringLiteral("Resetting Language for this program."));
}

// Each row starts with "/old.ref" stored. "current" is the file open in the program, "ok" picks OK
// or Cancel, and "expected" is what must be stored afterwards.
void tst_StartupDialogs::startupFile_data()
{
    QTest::addColumn<QString>("current");
    // 0 untouched, 1 "set current", 2 "clear".
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected");

    // It opens showing what is stored: OK untouched keeps it.
    QTest::newRow("OK as opened keeps") << "/d/refs.ref" << 0 << true << "/old.ref";
    QTest::newRow("stored is the current file, OK keeps") << "/old.ref" << 0 << true
                                                          << "/old.ref";
    QTest::newRow("clear") << "/d/refs.ref" << 2 << true << "";
    QTest::newRow("set current") << "/d/refs.ref" << 1 << true << "/d/refs.ref";
    // Without an open file, "set current" stores an empty path, the same outcome as "clear".
    QTest::newRow("no file open") << "" << 1 << true << "";
    QTest::newRow("cancel keeps") << "/d/refs.ref" << 1 << false << "/old.ref";
}

void tst_StartupDialogs::startupFile()
{
    QFETCH(QString, current);
    QFETCH(int, choice);
    QFETCH(bool, ok);
    {
        // Must be written before the dialog is built, because the dialog opens with the stored
        // file.
        Settings settings;
        settings.write(
            QStringLiteral("files"), QStringLiteral("startupFile"), QStringLiteral("/old.ref"));
    }
    StartupFileDialog dialog;
    // The clear button is checked until setStartupFile() compares the stored file with the current
    // one.
    QVERIFY(dialog.clearButton->isChecked());
    dialog.setStartupFile(current);
    // What is stored is shown, not "clear".
    QCOMPARE(dialog.clearButton->isChecked(), false);
    // For "/d/refs.ref" neither button is checked, and OK then keeps "/old.ref". Only when the
    // current file is "/old.ref" itself does "set current" start checked.
    QCOMPARE(dialog.setCurrentButton->isChecked(), current == "/old.ref");
    QVERIFY(dialog.storedLabel->text().contains("/old.ref"));
    if (choice == 1)
        dialog.setCurrentButton->setChecked(true);
    else if (choice == 2)
        dialog.clearButton->setChecked(true);
    (ok ? dialog.okButton : dialog.cancelButton)->click();
    // QTEST looks up the "expected" column itself, which is why it is not fetched above.
    QTEST(stored("files", "startupFile").toString(), "expected");
}

VORN_TEST_MAIN(tst_StartupDialogs)
#include "tst_startupdialogs.moc"
