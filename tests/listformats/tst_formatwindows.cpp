#include "formatfixture.h"
#include "listformatdialog.h"
#include "settings.h"
#include "testsupport.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/wait.h>

// Two windows, two programs, one settings folder: a window never writes back a format
// that another window stored after this one read it.
class tst_FormatWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void exportUsesOtherWindowsFormat();
    void editorShowsOtherWindowsFormat();
    void okOverOtherWindowsSaveAsks_data();
    void okOverOtherWindowsSaveAsks();
    void ownChangesNotReplaced();

private:
    // Window A: another program that stores the text-export format with this title.
    void storeInOtherWindow(const QString& title);
    QString storedTitle() const;

    QTemporaryDir folder;
    DataModel* model = nullptr;
    FormatFixture::MessageLog messages;
};

VORN_TEST_CHILD(storeExportTitle)
{
    Settings::setInitialDir(arguments.value(0), arguments.value(0));
    tagListFormat* format = ListFormatDialog::outputFormat();
    format->listTitle = arguments.value(1);
    return ListFormatDialog::writeSettings(QString(), QString()) ? 0 : 1;
}

void tst_FormatWindows::initTestCase()
{
    QVERIFY(folder.isValid());
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(folder));
    model = new DataModel(this);
    QVERIFY(!ModelFixture::createFile(*model, folder.filePath(QStringLiteral("refs.ref")),
        QVector<bool>(6, false), 6, FormatFixture::fillRecord)
                 .isEmpty());
}

void tst_FormatWindows::init()
{
    FormatFixture::removeSettingsFile();
    ListFormatDialog::resetFormats();
    messages.answers.clear();
    messages.install();
}

void tst_FormatWindows::cleanup()
{
    Messages::setHandler(nullptr);
}

void tst_FormatWindows::storeInOtherWindow(const QString& title)
{
    QCOMPARE(TestSupport::runChild("storeExportTitle", { Settings::programDataDir(), title }), 0);
    QCOMPARE(storedTitle(), title);
}

QString tst_FormatWindows::storedTitle() const
{
    const QSettings qt(Settings::programFilePath(), QSettings::IniFormat);
    return qt.value(QStringLiteral("outputFormat/standard/listTitle")).toString();
}

void tst_FormatWindows::exportUsesOtherWindowsFormat()
{
    // Window B has exported with the stored format, which it keeps in memory.
    QCOMPARE(ListFormatDialog::outputFormat()->listTitle, QStringLiteral("References"));
    storeInOtherWindow(QStringLiteral("FromWindowA"));
    QCOMPARE(ListFormatDialog::outputFormat()->listTitle, QStringLiteral("FromWindowA"));
    QVERIFY(messages.requests.isEmpty());
}

void tst_FormatWindows::editorShowsOtherWindowsFormat()
{
    QCOMPARE(ListFormatDialog::outputFormat()->listTitle, QStringLiteral("References"));
    storeInOtherWindow(QStringLiteral("FromWindowA"));
    ListFormatDialog dialog(model);
    dialog.startOutputFormat(1, true, Settings::programDataDir(), QString(), QString());
    QCOMPARE(dialog.listTitleEdit->text(), QStringLiteral("FromWindowA"));
    dialog.okButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(storedTitle(), QStringLiteral("FromWindowA"));
    QVERIFY(messages.requests.isEmpty());
}

void tst_FormatWindows::okOverOtherWindowsSaveAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("stored");
    // Nothing is asked: the value changed here is kept whatever the answer would be.
    QTest::newRow("keep the other window's") << int(QMessageBox::No) << "FromWindowB";
    QTest::newRow("replace it") << int(QMessageBox::Ok) << "FromWindowB";
}

void tst_FormatWindows::okOverOtherWindowsSaveAsks()
{
    QFETCH(int, answer);
    QFETCH(QString, stored);
    // What a save tells goes through the message seam, as in the program.
    Settings::setSaveNoteHandler([](const Settings::SaveNote& note) {
        Messages::warning(nullptr, QStringLiteral("Settings"), Settings::noteText(note));
    });
    ListFormatDialog dialog(model);
    dialog.startOutputFormat(1, true, Settings::programDataDir(), QString(), QString());
    QCOMPARE(dialog.listTitleEdit->text(), QStringLiteral("References"));
    dialog.listTitleEdit->setText(QStringLiteral("FromWindowB"));
    // Window A stores its format while B's editor is open.
    storeInOtherWindow(QStringLiteral("FromWindowA"));
    messages.answers << QMessageBox::StandardButton(answer);
    dialog.okButton->click();
    Settings::setSaveNoteHandler(nullptr);
    // Both changed the title: the one set here is kept, and the user is told so, with both.
    QCOMPARE(messages.requests.size(), 1);
    QCOMPARE(messages.requests.at(0).kind, Messages::Warning);
    QVERIFY(messages.requests.at(0).text.contains(QStringLiteral("FromWindowA")));
    QVERIFY(messages.requests.at(0).text.contains(QStringLiteral("FromWindowB")));
    QCOMPARE(storedTitle(), stored);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void tst_FormatWindows::ownChangesNotReplaced()
{
    // A format this program read from a format file and has not stored stays as it is.
    const QString file = folder.filePath(QStringLiteral("own.exp"));
    {
        QSettings qt(file, QSettings::IniFormat);
        qt.setValue(QStringLiteral("outputFormat/standard/listTitle"), QStringLiteral("FromFile"));
    }
    ListFormatDialog::outputFormat();
    ListFormatDialog::readSettings(file, QString());
    storeInOtherWindow(QStringLiteral("FromWindowA"));
    QCOMPARE(ListFormatDialog::outputFormat()->listTitle, QStringLiteral("FromFile"));
}

VORN_TEST_MAIN(tst_FormatWindows)
#include "tst_formatwindows.moc"
