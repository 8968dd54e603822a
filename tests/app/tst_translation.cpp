#include "languagedialog.h"
#include "mainwindow.h"
#include "messages.h"
#include "programstart.h"
#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTreeWidget>
#include <QtTest>
#include <memory>
#include "testsupport.h"

// A translation built from a small .ts file is loaded at start-up and listed by the
// language dialog.
class tst_Translation : public QObject
{
    Q_OBJECT

private slots:
    void loadedAtStartAndListed();
};

void tst_Translation::loadedAtStartAndListed()
{
    const QString lrelease
        = QLibraryInfo::path(QLibraryInfo::BinariesPath) + QStringLiteral("/lrelease");
    if (!QFileInfo(lrelease).isExecutable())
        QSKIP("lrelease (qt6-l10n-tools) is not installed");
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
    const QString settingsFolder = QDir::homePath() + QStringLiteral("/.vorn");
    QVERIFY(QDir().mkpath(settingsFolder));
    const QString qm = settingsFolder + QStringLiteral("/vorn_fr.qm");
    QProcess release;
    release.start(lrelease, { TestSupport::dataPath(QStringLiteral("vorn_xx.ts")),
                               QStringLiteral("-qm"), qm });
    QVERIFY(release.waitForFinished(60000));
    QCOMPARE(release.exitCode(), 0);
    QVERIFY(QFileInfo(qm).isFile());
    {
        QSettings file(settingsFolder + QStringLiteral("/vorn.ini"), QSettings::IniFormat);
        file.setValue(QStringLiteral("files/translationFile"), qm);
    }

    auto translator = std::make_unique<QTranslator>();
    QByteArray name("vorn");
    char* argv[] = { name.data(), nullptr };
    std::unique_ptr<MainWindow> window(buildMainWindow(1, argv, translator.get()));
    QCOMPARE(QCoreApplication::translate("RecordView", "Record"), QStringLiteral("Fiche"));
    QCOMPARE(QCoreApplication::translate("RecordView", "&Update"), QStringLiteral("&Enregistrer"));

    QString folder = settingsFolder;
    LanguageDialog dialog(nullptr, folder);
    QVERIFY(dialog.setTranslationFiles());
    QCOMPARE(dialog.fileTreeWidget->currentItem()->text(0), QStringLiteral("vorn_fr.qm"));
    QCOMPARE(dialog.fileTreeWidget->currentItem()->text(1), QStringLiteral("French"));
    QCOMPARE(dialog.languageEdit->text(), QStringLiteral("Current language is [French]"));
    QCoreApplication::removeTranslator(translator.get());
    Messages::setHandler(nullptr);
}

VORN_TEST_MAIN(tst_Translation)
#include "tst_translation.moc"
