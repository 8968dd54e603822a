/*
 * Starts the program with a translation file named in its settings, then opens the language dialog
 * on the same folder. One test has lrelease build the file and expects French texts; the other
 * writes the bytes itself, whole or damaged, and expects damaged ones to be refused with a
 * message. Both write vorn_fr.qm and vorn.ini in the .vorn folder of the home directory, and both
 * must do so before buildMainWindow. The installed translator and the message handler belong to
 * the whole process, so each test takes them away again at its end.
 */
#include "languagedialog.h"
#include "mainwindow.h"
#include "messages.h"
#include "programstart.h"
#include "settings.h"
#include "translationfixture.h"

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
    void damagedFileStartsInEnglish_data();
    void damagedFileStartsInEnglish();
};


void tst_Translation::loadedAtStartAndListed()
{
    const QString lrelease
        = QLibraryInfo::path(QLibraryInfo::BinariesPath) + QStringLiteral("/lrelease");
    // The tool comes in a package of its own, so a machine without it skips the test instead of
    // failing.
    if (!QFileInfo(lrelease).isExecutable())
        QSKIP("lrelease (qt6-l10n-tools) is not installed");
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
    const QString settingsFolder = QDir::homePath() + QStringLiteral("/.vorn");
    QVERIFY(QDir().mkpath(settingsFolder));
    const QString qm = settingsFolder + QStringLiteral("/vorn_fr.qm");
    QProcess release;
    release.start(lrelease, { TestSupport::dataPath(QStringLiteral("vorn_xx.ts")),
                               QStringLiteral("-qm"), qm });
    // False if the tool could not be started or has not ended within a minute. The exit code means
    // something only after this.
    QVERIFY(release.waitForFinished(60000));
    QCOMPARE(release.exitCode(), 0);
    QVERIFY(QFileInfo(qm).isFile());
    {
        // QSettings writes its changes out when it is destroyed, so the block makes sure that the
        // setting is in the file before the program starts.
        QSettings file(settingsFolder + QStringLiteral("/vorn.ini"), QSettings::IniFormat);
        file.setValue(QStringLiteral("files/translationFile"), qm);
    }

    // Declared before the window, so that it is destroyed after it: locals go in reverse order.
    auto translator = std::make_unique<QTranslator>();
    QByteArray name("vorn");
    char* argv[] = { name.data(), nullptr };
    std::unique_ptr<MainWindow> window(buildMainWindow(1, argv, translator.get()));
    QCOMPARE(QCoreApplication::translate("RecordView", "Record"), QStringLiteral("Fiche"));
    // The source text is part of the key, so it must be spelled with its ampersand.
    QCOMPARE(QCoreApplication::translate("RecordView", "&Update"), QStringLiteral("&Enregistrer"));

    QString folder = settingsFolder;
    LanguageDialog dialog(nullptr, folder);
    QVERIFY(dialog.setTranslationFiles());
    // The dialog has made the file named in the settings its current item.
    QCOMPARE(dialog.fileTreeWidget->currentItem()->text(0), QStringLiteral("vorn_fr.qm"));
    QCOMPARE(dialog.fileTreeWidget->currentItem()->text(1), QStringLiteral("French"));
    QCOMPARE(dialog.languageEdit->text(), QStringLiteral("Current language is [French]"));
    QCoreApplication::removeTranslator(translator.get());
    Messages::setHandler(nullptr);
}

// Each row gives the bytes of a translation file and whether the program should accept them.
void tst_Translation::damagedFileStartsInEnglish_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("usable");
    const QByteArray good = TranslationFixture::french();
    // Two bytes changed, each pair of which made the translator read outside the file.
    const struct {
        const char* name;
        // Offsets into the fixture's bytes and the values put there. The highest is 143, so the
        // fixture needs at least 144 bytes, and a change to its content means finding these
        // offsets anew.
        int at[2];
        char value[2];
    } damages[] = {
        { "a translation's length and a source's", { 96, 132 }, { '\xee', '\xb9' } },
        { "the hash table and a message", { 32, 85 }, { '\x1f', '\xf2' } },
        { "a translation and a context", { 117, 143 }, { '\xc8', '\x29' } },
        { "a hash offset and a source", { 42, 127 }, { '\x47', '\x63' } },
    };
    // The undamaged file shows that the refusals below come from the damage and not from the
    // fixture.
    QTest::newRow("whole") << good << true;
    for (const auto& damage : damages) {
        // A fresh copy for each row, so that the damage does not add up.
        QByteArray bytes = good;
        bytes[damage.at[0]] = damage.value[0];
        bytes[damage.at[1]] = damage.value[1];
        QTest::newRow(damage.name) << bytes << false;
    }
    // Rules for plural forms the translator does not take: it refuses the whole file.
    QByteArray rules = good;
    rules[rules.size() - 2] = '\xff';
    QTest::newRow("plural rules damaged") << rules << false;
    // The shortest cuts leave three bytes and then an empty file, which must be refused like the
    // longer ones.
    for (int length : { 100, 60, 20, 16, 3, 0 })
        QTest::addRow("cut to %d bytes", length) << good.left(length) << false;
    QTest::newRow("a text file") << QByteArray("Record = Fiche\n") << false;
}

// The settings name a damaged translation file: the program starts with its own texts and
// names the file, and the language dialog does not take it again.
void tst_Translation::damagedFileStartsInEnglish()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, usable);
    QList<Messages::Request> asked;
    // The handler keeps a reference to the local list, so it must be taken away before this
    // function returns.
    Messages::setHandler([&asked](const Messages::Request& request) {
        asked << request;
        return QMessageBox::Ok;
    });
    const QString settingsFolder = QDir::homePath() + QStringLiteral("/.vorn");
    QVERIFY(QDir().mkpath(settingsFolder));
    const QString qm = settingsFolder + QStringLiteral("/vorn_fr.qm");
    QFile file(qm);
    // The rows share one path, so the file is emptied first; a short row would otherwise keep the
    // tail of a longer one.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    // Closing writes out what is still buffered; the program reads the file by its path further
    // down.
    file.close();
    {
        QSettings ini(settingsFolder + QStringLiteral("/vorn.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("files/translationFile"), qm);
    }

    auto translator = std::make_unique<QTranslator>();
    QByteArray name("vorn");
    char* argv[] = { name.data(), nullptr };
    std::unique_ptr<MainWindow> window(buildMainWindow(1, argv, translator.get()));
    QVERIFY(window);
    // Without a translation, translate() gives back the source text, so "Record" shows that
    // nothing of the damaged file is in use.
    QCOMPARE(QCoreApplication::translate("RecordView", "Record"),
        usable ? QStringLiteral("Fiche") : QStringLiteral("Record"));
    if (usable) {
        QVERIFY(asked.isEmpty());
    } else {
        // One message for one bad file: a second one would fail here as well.
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.at(0).text.startsWith(
                     QStringLiteral("The translation file %1 cannot be used: ").arg(qm)),
            qPrintable(asked.at(0).text));
        QVERIFY(asked.at(0).text.contains(QStringLiteral("The program starts in English")));
    }
    QCoreApplication::removeTranslator(translator.get());
    window.reset();

    // Chosen again in the language dialog: refused, the setting unchanged.
    {
        // The setting is emptied so that the dialog's effect can be seen: a usable file brings the
        // path back, a refused one leaves it empty.
        QSettings ini(settingsFolder + QStringLiteral("/vorn.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("files/translationFile"), QString());
    }
    // Drops the message of the start, so that the count below covers the dialog alone.
    asked.clear();
    QString folder = settingsFolder;
    LanguageDialog dialog(nullptr, folder);
    QVERIFY(dialog.setTranslationFiles());
    QTreeWidgetItem* item = dialog.fileTreeWidget->currentItem();
    QVERIFY(item);
    QCOMPARE(item->text(0), QStringLiteral("vorn_fr.qm"));
    dialog.setLanguage(item);
    // A message comes in both cases; its text is checked further down for the refused file.
    QCOMPARE(asked.size(), 1);
    QSettings ini(settingsFolder + QStringLiteral("/vorn.ini"), QSettings::IniFormat);
    QCOMPARE(
        ini.value(QStringLiteral("files/translationFile")).toString(), usable ? qm : QString());
    if (!usable)
        QVERIFY(asked.at(0).text.startsWith(
            QStringLiteral("The translation file %1 cannot be used: ").arg(qm)));
    Messages::setHandler(nullptr);
}

VORN_TEST_MAIN(tst_Translation)
#include "tst_translation.moc"
