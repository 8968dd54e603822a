#include "bundlepaths.h"
#include "fontdialog.h"
#include "languagedialog.h"
#include "messages.h"
#include "settings.h"
#include "startupfiledialog.h"

#include <QFile>
#include <QFontComboBox>
#include <QListWidget>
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
    void startupFile_data();
    void startupFile();

private:
    QVariant stored(const QString& group, const QString& key);

    QList<Messages::Request> asked;
    std::unique_ptr<QTemporaryDir> bundle;
};

void tst_StartupDialogs::init()
{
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
    BundlePaths::setExecutableFolder(bundle->filePath(QStringLiteral("bin")));
}

void tst_StartupDialogs::cleanup()
{
    Messages::setHandler(nullptr);
    BundlePaths::setExecutableFolder(QString());
}

QVariant tst_StartupDialogs::stored(const QString& group, const QString& key)
{
    QSettings file(Settings::programFilePath(), QSettings::IniFormat);
    return file.value(group + QLatin1Char('/') + key);
}

void tst_StartupDialogs::fontDialogStoresChosenFont()
{
    FontDialog dialog(QFont(QStringLiteral("Serif"), 30));
    // The size box holds 8 to 16 points.
    QCOMPARE(dialog.sizeBox->value(), 16);
    dialog.sizeBox->setValue(9);
    dialog.okButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(FontDialog::displayFont().pointSize(), 9);
    QCOMPARE(FontDialog::displayFont().family(), dialog.fontBox->currentFont().family());
    const QFont written = stored("display", "commonFont").value<QFont>();
    QCOMPARE(written.pointSize(), 9);
    QCOMPARE(written.family(), FontDialog::displayFont().family());
}

void tst_StartupDialogs::fontDialogCancelKeepsFont()
{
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
    QVERIFY(asked.at(0).text.startsWith(QStringLiteral("No translation files found.")));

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
    for (const QString& path : { shipped, own }) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QString folder = settingsFolder.path();
    {
        LanguageDialog dialog(nullptr, folder);
        QVERIFY(dialog.setTranslationFiles());
        QVERIFY(asked.isEmpty());
        // The built-in English first, then the two files.
        QCOMPARE(dialog.list->count(), 3);
        QCOMPARE(dialog.list->currentRow(), 0);
        dialog.list->setCurrentRow(2);
        dialog.okButton->click();
    }
    QCOMPARE(stored("files", "translationFile").toString(), own);
    {
        // The stored choice is the one marked; choosing English resets it.
        LanguageDialog dialog(nullptr, folder);
        QVERIFY(dialog.setTranslationFiles());
        QCOMPARE(dialog.list->currentRow(), 2);
        dialog.list->setCurrentRow(0);
        dialog.okButton->click();
    }
    QCOMPARE(stored("files", "translationFile").toString(), QString());
}

void tst_StartupDialogs::startupFile_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("setCurrent");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected");

    QTest::newRow("OK as opened clears") << "/d/refs.ref" << false << true << "";
    QTest::newRow("set current") << "/d/refs.ref" << true << true << "/d/refs.ref";
    QTest::newRow("no file open") << "" << true << true << "";
    QTest::newRow("cancel keeps") << "/d/refs.ref" << true << false << "/old.ref";
}

void tst_StartupDialogs::startupFile()
{
    QFETCH(QString, current);
    QFETCH(bool, setCurrent);
    QFETCH(bool, ok);
    {
        Settings settings;
        settings.write(
            QStringLiteral("files"), QStringLiteral("startupFile"), QStringLiteral("/old.ref"));
    }
    StartupFileDialog dialog;
    QVERIFY(dialog.clearButton->isChecked());
    dialog.setStartupFile(current);
    if (setCurrent)
        dialog.setCurrentButton->setChecked(true);
    (ok ? dialog.okButton : dialog.cancelButton)->click();
    QTEST(stored("files", "startupFile").toString(), "expected");
}

VORN_TEST_MAIN(tst_StartupDialogs)
#include "tst_startupdialogs.moc"
