#include "filechooser.h"
#include "messages.h"
#include "settings.h"
#include "taggedfixture.h"
#include "taggedtextdialog.h"
#include "testsupport.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

// Importing a tagged-text format file reads only a regular, readable file: a pipe or a
// folder chosen by mistake is refused at once, with the same words as the list format's
// Import, and the format stays as it was.
class tst_TaggedImport : public QObject, private TaggedFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void notRegularFileRefused_data();
    void notRegularFileRefused();
    void regularFileRead();
    void editorShowsOtherWindowsFormat();
    void okOverOtherWindowsSaveAsks();
};

namespace
{
// Another window (program) stores the format with this title.
void storeElsewhere(const QString& title)
{
    QSettings other(Settings::programFilePath(), QSettings::IniFormat);
    other.setValue(QStringLiteral("taggedTextFormat/formatTitle"), title);
}
} // namespace

void tst_TaggedImport::init()
{
    freshFormat();
}

void tst_TaggedImport::cleanup()
{
    resetFormat();
}

void tst_TaggedImport::notRegularFileRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("pipe") << "pipe";
    QTest::newRow("folder") << "folder";
    QTest::newRow("missing") << "missing";
}

void tst_TaggedImport::notRegularFileRefused()
{
    QFETCH(QString, kind);
    const QString path = folder->filePath(QStringLiteral("chosen.tag"));
    if (kind == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    TaggedTextDialog::setDefaultFormat();
    TaggedTextDialog::format(QString())->formatTitle = QStringLiteral("as it was");
    TaggedTextDialog dialog;
    dialog.startTaggedText(nullptr, settingsFolder);
    FileChooser::setHandler([path](const FileChooser::Request&) { return QStringList { path }; });
    // A pipe with no writer would keep a reader waiting for ever: this returns at once.
    dialog.importButton->click();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).kind, Messages::Warning);
    QVERIFY(messages.at(0).text.startsWith(
        QStringLiteral("The format file %1 cannot be read.").arg(path)));
    QCOMPARE(dialog.formatNameEdit->text(), QStringLiteral("as it was"));
    QCOMPARE(TaggedTextDialog::format(QString())->formatTitle, QStringLiteral("as it was"));
}

void tst_TaggedImport::regularFileRead()
{
    const QString path = folder->filePath(QStringLiteral("good.tag"));
    QVERIFY(
        TestSupport::writeAll(path, "[taggedTextFormat]\nformatTitle=from the file\nauTag=FAU\n"));
    TaggedTextDialog dialog;
    dialog.startTaggedText(nullptr, settingsFolder);
    FileChooser::setHandler([path](const FileChooser::Request&) { return QStringList { path }; });
    dialog.importButton->click();
    QVERIFY(messages.isEmpty());
    QCOMPARE(dialog.formatNameEdit->text(), QStringLiteral("from the file"));
    QCOMPARE(dialog.authorTagEdit->text(), QStringLiteral("FAU"));
}

void tst_TaggedImport::editorShowsOtherWindowsFormat()
{
    QCOMPARE(TaggedTextDialog::format(QString())->formatTitle, QStringLiteral("default format"));
    storeElsewhere(QStringLiteral("FromWindowA"));
    TaggedTextDialog dialog;
    dialog.startTaggedText(nullptr, settingsFolder);
    QCOMPARE(dialog.formatNameEdit->text(), QStringLiteral("FromWindowA"));
    dialog.okButton->click();
    QVERIFY(messages.isEmpty());
    QCOMPARE(Settings().read("taggedTextFormat", "formatTitle").toString(),
        QStringLiteral("FromWindowA"));
}

void tst_TaggedImport::okOverOtherWindowsSaveAsks()
{
    // What a save tells goes through the message seam, as in the program.
    Settings::setSaveNoteHandler([](const Settings::SaveNote& note) {
        Messages::warning(nullptr, QStringLiteral("Settings"), Settings::noteText(note));
    });
    TaggedTextDialog dialog;
    dialog.startTaggedText(nullptr, settingsFolder);
    dialog.formatNameEdit->setText(QStringLiteral("FromWindowB"));
    storeElsewhere(QStringLiteral("FromWindowA"));
    dialog.okButton->click();
    Settings::setSaveNoteHandler(nullptr);
    // Both changed the title: the one set here is kept, and the user is told so, with both.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).kind, Messages::Warning);
    QVERIFY(messages.at(0).text.contains(QStringLiteral("FromWindowA")));
    QVERIFY(messages.at(0).text.contains(QStringLiteral("FromWindowB")));
    QCOMPARE(Settings().read("taggedTextFormat", "formatTitle").toString(),
        QStringLiteral("FromWindowB"));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

VORN_TEST_MAIN(tst_TaggedImport)
#include "tst_taggedimport.moc"
