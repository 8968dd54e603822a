/*
 * Drives the tagged-text format dialog through its widgets and compares the places a format can
 * live: the shared format in memory, the settings file and "*.tag" files. A typical test prepares
 * a known format, opens a dialog on it, presses a button and reads the result back. Where
 * resetFormat comes before the reading, the copy in memory is dropped and the values come from the
 * settings instead. Message boxes and file choosers are answered by handlers that record each
 * request, so no user is needed.
 */
#include "../store/limitedwrites.h"
#include "filechooser.h"
#include "helpbrowser.h"
#include "messages.h"
#include "settings.h"
#include "taggedfixture.h"
#include "taggedtextdialog.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <QTextBrowser>

namespace
{
// The settings file's text, so that "unchanged" means byte for byte.
QByteArray settingsBytes()
{
    return TestSupport::readAll(Settings::programFilePath());
}

// Returns the keys of the whole file, not of one group, each with its group in front, as in
// "junk/old".
QStringList groupKeys(const QString& path)
{
    QSettings ini(path, QSettings::IniFormat);
    return ini.allKeys();
}
} // namespace

// The editor of the tagged-text reading method: what it shows and stores, the exchange
// with "*.tag" files through the file-chooser seam, and Cancel.
class tst_TaggedTextDialog : public QObject, private TaggedFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void okKeepsWhatWasShown();
    void separatorQuoting_data();
    void separatorQuoting();
    void invalidSeparatorRefused();
    void defaultThenCancel();
    void importThenCancel();
    void exportWritesOnlyTheKeys();
    void exportAsksBeforeReplacingAnother();
    void failedExportStoresNothing();
    void fullDiskKeepsOldFile_data();
    void fullDiskKeepsOldFile();
    void chooserStartFolder();
    void helpPerTab_data();
    void helpPerTab();

private:
    void open(TaggedTextDialog& dialog);
    void answerChooser(const QString& path);

    QList<FileChooser::Request> chooserRequests;
};

void tst_TaggedTextDialog::init()
{
    freshFormat();
    chooserRequests.clear();
}

void tst_TaggedTextDialog::cleanup()
{
    resetFormat();
    if (HelpBrowser* help = HelpBrowser::window())
        help->close();
}

// Returns without waiting for the user, so the caller can work the widgets straight away. The
// folder handed over is where choosers start while programDataBox is checked, which
// chooserStartFolder relies on.
void tst_TaggedTextDialog::open(TaggedTextDialog& dialog)
{
    dialog.startTaggedText(nullptr, settingsFolder);
}

// Makes the next choosers answer with this path at once and logs what they were asked for. An
// empty path plays a user who cancels, since it is returned as an empty list.
void tst_TaggedTextDialog::answerChooser(const QString& path)
{
    FileChooser::setHandler([this, path](const FileChooser::Request& request) {
        chooserRequests << request;
        return path.isEmpty() ? QStringList() : QStringList { path };
    });
}

void tst_TaggedTextDialog::okKeepsWhatWasShown()
{
    TaggedTextDialog::setDefaultFormat();
    tagTaggedTextFormat* f = TaggedTextDialog::format(QString());
    // The blanks at both ends here, and the one before A1, check that neither the edit fields nor
    // the settings file trim a text.
    f->formatTitle = QStringLiteral(" Mine ");
    f->tag[1] = QStringLiteral(" A1");
    f->tag[22] = QStringLiteral("EP");
    f->authorInOneLine = false;
    f->removePunctuation = true;
    f->dataExtraction = true;
    f->neglectSpace = 99; // shown as the nearest bound
    f->removeInUID = QStringLiteral("ISBN");
    TaggedTextDialog::writeSettings(QString());
    TaggedTextDialog::resetFormat();

    TaggedTextDialog dialog;
    open(dialog);
    QCOMPARE(dialog.tabWidget->currentIndex(), 0);
    QCOMPARE(dialog.authorTagEdit->text(), QStringLiteral(" A1"));
    QVERIFY(dialog.authorSeparateButton->isChecked());
    QVERIFY(dialog.extractionOnButton->isChecked());
    // The box holds 30 at most, so the stored 99 appears as 30. OK stores what the box shows, and
    // the read below therefore expects 30 and not 99.
    QCOMPARE(dialog.neglectedSpaceBox->value(), 30);
    dialog.okButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    TaggedTextDialog::resetFormat();
    f = TaggedTextDialog::format(QString());
    QCOMPARE(f->formatTitle, QStringLiteral(" Mine "));
    QCOMPARE(f->tag[1], QStringLiteral(" A1"));
    QCOMPARE(f->tag[22], QStringLiteral("EP"));
    QCOMPARE(f->authorInOneLine, false);
    QCOMPARE(f->removePunctuation, true);
    QCOMPARE(f->dataExtraction, true);
    QCOMPARE(f->neglectSpace, 30);
    QCOMPARE(f->removeInUID, QStringLiteral("ISBN"));

    // The one-line button stores true.
    TaggedTextDialog again;
    open(again);
    again.authorOneLineButton->setChecked(true);
    again.okButton->click();
    TaggedTextDialog::resetFormat();
    QCOMPARE(TaggedTextDialog::format(QString())->authorInOneLine, true);
}

// Each row holds two separate conversions: stored to shown when the dialog opens, and typed to
// result when OK is pressed.
void tst_TaggedTextDialog::separatorQuoting_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    // Blanks at the ends would be invisible in the field, so " - " is shown in quotes, and the
    // quoted text is turned back into " - ".
    QTest::newRow("blank hyphen blank") << " - "
                                        << "\" - \""
                                        << "\" - \""
                                        << " - ";
    QTest::newRow("plain") << "-|:"
                           << "-|:"
                           << "-|:"
                           << "-|:";
    QTest::newRow("typed quotes") << "-"
                                  << "-"
                                  << "\"x\""
                                  << "x";
    // A quote that is never closed takes everything after it: from a" b the letter a and the quote
    // are dropped, and " b" with its blank remains.
    QTest::newRow("open quote") << "-"
                                << "-"
                                << "a\" b"
                                << " b";
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << "";
}

// Checks the typed separator twice, first in the shared format and then after resetFormat, when it
// has to come from the settings with its blanks intact.
void tst_TaggedTextDialog::separatorQuoting()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    TaggedTextDialog::setDefaultFormat();
    TaggedTextDialog::format(QString())->dataSeparator = stored;
    TaggedTextDialog dialog;
    open(dialog);
    QCOMPARE(dialog.dataSeparatorEdit->text(), shown);
    dialog.dataSeparatorEdit->setText(typed);
    dialog.okButton->click();
    QCOMPARE(TaggedTextDialog::format(QString())->dataSeparator, result);
    TaggedTextDialog::resetFormat();
    QCOMPARE(TaggedTextDialog::format(QString())->dataSeparator, result);
}

// The separator is a regular expression: the default "-|:" means a hyphen or a colon, while "(-"
// opens a group and never closes it. Such a text must stop OK before anything is stored, in memory
// or in the settings.
void tst_TaggedTextDialog::invalidSeparatorRefused()
{
    TaggedTextDialog::setDefaultFormat();
    TaggedTextDialog dialog;
    open(dialog);
    const QByteArray before = settingsBytes();
    dialog.dataSeparatorEdit->setText(QStringLiteral("(-"));
    dialog.okButton->click();
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.at(0).text.contains(QStringLiteral("missing closing parenthesis")));
    // A dialog that has not finished also gives 0, so this shows that OK did not accept.
    QCOMPARE(dialog.result(), 0);
    QCOMPARE(TaggedTextDialog::format(QString())->dataSeparator, QStringLiteral("-|:"));
    QCOMPARE(settingsBytes(), before);

    // Export refuses it too, before writing any file.
    answerChooser(folder->filePath(QStringLiteral("bad.tag")));
    dialog.exportButton->click();
    QCOMPARE(messages.size(), 2);
    QVERIFY(!QFile::exists(folder->filePath(QStringLiteral("bad.tag"))));
}

void tst_TaggedTextDialog::defaultThenCancel()
{
    TaggedTextDialog::setDefaultFormat();
    TaggedTextDialog::format(QString())->tag[1] = QStringLiteral("A1");
    TaggedTextDialog::writeSettings(QString());
    TaggedTextDialog::resetFormat();
    const QByteArray before = settingsBytes();

    TaggedTextDialog dialog;
    open(dialog);
    dialog.defaultButton->click();
    QCOMPARE(dialog.authorTagEdit->text(), QStringLiteral("AU"));
    // The button changes the shared format at once and not only the fields, so Cancel has to bring
    // back the earlier format in memory as well.
    QCOMPARE(TaggedTextDialog::format(QString())->tag[1], QStringLiteral("AU"));
    dialog.cancelButton->click();
    QCOMPARE(TaggedTextDialog::format(QString())->tag[1], QStringLiteral("A1"));
    QCOMPARE(settingsBytes(), before);

    // Escape and the close box undo as Cancel does.
    for (int how = 0; how < 2; ++how) {
        TaggedTextDialog other;
        open(other);
        // QDialog turns a close into a reject only while it is visible, so the dialog is shown
        // before it is closed.
        other.show();
        other.defaultButton->click();
        if (how == 0)
            QTest::keyClick(&other, Qt::Key_Escape);
        else
            other.close();
        QCOMPARE(TaggedTextDialog::format(QString())->tag[1], QStringLiteral("A1"));
    }
}

void tst_TaggedTextDialog::importThenCancel()
{
    const QString file = folder->filePath(QStringLiteral("other.tag"));
    // Only two of the format's keys are given. The import fills the rest from the default format,
    // which is why the title tag is still expected as TI.
    QVERIFY(TestSupport::writeAll(file, "[taggedTextFormat]\nauTag=XX\nformatTitle=other\n"));
    TaggedTextDialog::setDefaultFormat();
    TaggedTextDialog dialog;
    open(dialog);
    dialog.programDataBox->setChecked(false);
    answerChooser(file);
    dialog.importButton->click();
    QCOMPARE(dialog.authorTagEdit->text(), QStringLiteral("XX"));
    QCOMPARE(dialog.formatNameEdit->text(), QStringLiteral("other"));
    QCOMPARE(dialog.titleTagEdit->text(), QStringLiteral("TI"));
    // The folder keys are written at once, the format only by OK or Export.
    QCOMPARE(Settings()
                 .read(QStringLiteral("taggedTextFormat"), QStringLiteral("formatFolder"))
                 .toString(),
        folder->path());
    QCOMPARE(Settings()
                 .read(QStringLiteral("taggedTextFormat"), QStringLiteral("useProgramData"))
                 .toBool(),
        false);
    dialog.reject();
    QCOMPARE(TaggedTextDialog::format(QString())->tag[1], QStringLiteral("AU"));

    // A file without the group shows the default format.
    const QString empty = folder->filePath(QStringLiteral("empty.tag"));
    QVERIFY(TestSupport::writeAll(empty, "[other]\nauTag=ZZ\n"));
    // Makes the shared format differ from the default first, so that the title "default format"
    // below proves the import replaced it.
    TaggedTextDialog::format(QString())->formatTitle = QStringLiteral("changed");
    TaggedTextDialog second;
    open(second);
    answerChooser(empty);
    second.importButton->click();
    QCOMPARE(second.formatNameEdit->text(), QStringLiteral("default format"));
    QCOMPARE(second.authorTagEdit->text(), QStringLiteral("AU"));
}

// The user picks "fmt.txt", the suffix becomes ".tag", and so an existing "fmt.tag" is the file
// written. Its other group must survive, and the dialog closes as accepted with the format also in
// the settings.
void tst_TaggedTextDialog::exportWritesOnlyTheKeys()
{
    const QString target = folder->filePath(QStringLiteral("fmt.tag"));
    QVERIFY(TestSupport::writeAll(target, "[junk]\nold=1\n"));
    TaggedTextDialog::setDefaultFormat();
    TaggedTextDialog dialog;
    open(dialog);
    dialog.authorTagEdit->setText(QStringLiteral("A9"));
    answerChooser(folder->filePath(QStringLiteral("fmt.txt")));
    // "fmt.tag" exists and is not the file chosen: the user is asked first.
    dialog.exportButton->click();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).kind, Messages::Question);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The format's 23 values are written; what else the file held, never read here, stays.
    QStringList keys = groupKeys(target);
    // removeOne gives true only if the key was there, so this checks that the old group survived
    // and also leaves just the format's keys to count.
    QVERIFY(keys.removeOne(QStringLiteral("junk/old")));
    QCOMPARE(keys.size(), 23);
    for (const QString& key : std::as_const(keys))
        QVERIFY2(key.startsWith(QStringLiteral("taggedTextFormat/")), qPrintable(key));
    QVERIFY(!QFile::exists(folder->filePath(QStringLiteral("fmt.txt"))));
    QCOMPARE(QSettings(target, QSettings::IniFormat).value("taggedTextFormat/auTag").toString(),
        QStringLiteral("A9"));
    // The settings file holds it too, and the folder keys.
    TaggedTextDialog::resetFormat();
    QCOMPARE(TaggedTextDialog::format(QString())->tag[1], QStringLiteral("A9"));
    QCOMPARE(Settings()
                 .read(QStringLiteral("taggedTextFormat"), QStringLiteral("formatFolder"))
                 .toString(),
        folder->path());
    // No scratch file is left behind.
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files), QStringList { "fmt.tag" });
}

// Everything after the first dot is replaced, so "my.v2.tag" turns into "my.tag". The chooser has
// confirmed only the longer name, and the dialog must ask by itself before it overwrites the
// shorter one.
void tst_TaggedTextDialog::exportAsksBeforeReplacingAnother()
{
    const QString target = folder->filePath(QStringLiteral("my.tag"));
    const QByteArray old = "[taggedTextFormat]\nauTag=OLD\n";
    QVERIFY(TestSupport::writeAll(target, old));
    TaggedTextDialog::setDefaultFormat();
    TaggedTextDialog dialog;
    open(dialog);
    const QByteArray before = settingsBytes();
    answer = QMessageBox::No;
    answerChooser(folder->filePath(QStringLiteral("my.v2.tag")));
    dialog.exportButton->click();
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.at(0).text.contains(QStringLiteral("my.tag")));
    QCOMPARE(TestSupport::readAll(target), old);
    QVERIFY(!QFile::exists(folder->filePath(QStringLiteral("my.v2.tag"))));
    QCOMPARE(settingsBytes(), before);
    QCOMPARE(dialog.result(), 0);

    // The file chosen exactly was confirmed by the chooser: no second question.
    answerChooser(target);
    dialog.exportButton->click();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(QSettings(target, QSettings::IniFormat).value("taggedTextFormat/auTag").toString(),
        QStringLiteral("AU"));
}

// A folder stands where the export file should go, so writing cannot succeed. The settings and the
// shared format may change only after the file is written, so NEW must be found in neither.
void tst_TaggedTextDialog::failedExportStoresNothing()
{
    const QString target = folder->filePath(QStringLiteral("taken.tag"));
    // The inner folder keeps the outer one from being empty, so it cannot simply be removed to
    // make room for the file.
    QVERIFY(QDir().mkpath(target + QStringLiteral("/inside")));
    TaggedTextDialog::setDefaultFormat();
    TaggedTextDialog::writeSettings(QString());
    const QByteArray before = settingsBytes();
    TaggedTextDialog dialog;
    open(dialog);
    dialog.authorTagEdit->setText(QStringLiteral("NEW"));
    answerChooser(target);
    dialog.exportButton->click();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).kind, Messages::Warning);
    QVERIFY(messages.at(0).text.contains(target));
    QCOMPARE(dialog.result(), 0);
    QCOMPARE(TaggedTextDialog::format(QString())->tag[1], QStringLiteral("AU"));
    QCOMPARE(settingsBytes(), before);
    QVERIFY(QFileInfo(target).isDir());
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files), QStringList());
}

void tst_TaggedTextDialog::fullDiskKeepsOldFile_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::newRow("nothing fits") << qint64(0);
    // -1 stands for the size of the old file, which only the test function knows. That size is 45
    // bytes, so 300 lets through more than the old file had and still cuts the new one.
    QTest::newRow("cut at the old size") << qint64(-1);
    QTest::newRow("cut near the end") << qint64(300);
}

// The old file must survive a write that fails part way. The limit is applied in a child process,
// so the export is tried there and the files are checked here.
void tst_TaggedTextDialog::fullDiskKeepsOldFile()
{
    QFETCH(qint64, limit);
    const QString target = folder->filePath(QStringLiteral("kept.tag"));
    const QByteArray old = "[taggedTextFormat]\nformatTitle=old\nauTag=OLD\n";
    QVERIFY(TestSupport::writeAll(target, old));
    TaggedTextDialog::setDefaultFormat();
    TaggedTextDialog dialog;
    open(dialog);
    dialog.authorTagEdit->setText(QStringLiteral("NEW"));
    answerChooser(target);
    // The child tells whether it warned once, naming the file, and kept the dialog open.
    const int child = runWithFileLimit(limit < 0 ? old.size() : limit, [&] {
        dialog.exportButton->click();
        const bool warned = messages.size() == 1 && messages.at(0).kind == Messages::Warning
            && messages.at(0).text.contains(target);
        return warned && dialog.result() == 0 ? 0 : 1;
    });
    QCOMPARE(child, 0);
    QCOMPARE(TestSupport::readAll(target), old);
    // Hidden files are listed too, so a scratch file whose name starts with a dot would also be
    // noticed.
    QCOMPARE(
        QDir(folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList { "kept.tag" });
    // With room on the disk the same export is written whole.
    dialog.exportButton->click();
    // The first click happened in the child, so the dialog of this process was still open with NEW
    // in its field, and this export counts as its first.
    QCOMPARE(groupKeys(target).size(), 23);
    QCOMPARE(QSettings(target, QSettings::IniFormat).value("taggedTextFormat/auTag").toString(),
        QStringLiteral("NEW"));
}

// While programDataBox is checked, choosers start in the settings folder; unchecked, they start in
// the folder stored as formatFolder. The current state of the box counts, not the stored one.
// Import is tried in both states, export in the checked one.
void tst_TaggedTextDialog::chooserStartFolder()
{
    {
        Settings s;
        s.write(QStringLiteral("taggedTextFormat"), QStringLiteral("formatFolder"),
            folder->filePath(QStringLiteral("remembered")));
        s.write(QStringLiteral("taggedTextFormat"), QStringLiteral("useProgramData"), true);
    }
    TaggedTextDialog dialog;
    open(dialog);
    QVERIFY(dialog.programDataBox->isChecked());
    answerChooser(QString());
    dialog.importButton->click();
    dialog.exportButton->click();
    dialog.programDataBox->setChecked(false);
    dialog.importButton->click();
    QCOMPARE(chooserRequests.size(), 3);
    QCOMPARE(chooserRequests.at(0).folder, settingsFolder);
    QCOMPARE(chooserRequests.at(0).mode, FileChooser::OpenFile);
    QCOMPARE(chooserRequests.at(0).filter, QStringLiteral("Tagged text format files (*.tag)"));
    QCOMPARE(chooserRequests.at(1).folder, settingsFolder);
    QCOMPARE(chooserRequests.at(1).mode, FileChooser::SaveFile);
    QCOMPARE(chooserRequests.at(2).folder, folder->filePath(QStringLiteral("remembered")));
    // Cancelled choosers change nothing, and the box alone is not stored.
    QVERIFY(Settings()
                .read(QStringLiteral("taggedTextFormat"), QStringLiteral("useProgramData"))
                .toBool());
}

// The first tab's page has no number; the others add their tab index, so tab 2 gives
// "taggedtextdialog-2.htm".
void tst_TaggedTextDialog::helpPerTab_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("page");
    QTest::newRow("Tags") << 0 << "taggedtextdialog.htm";
    QTest::newRow("Data") << 1 << "taggedtextdialog-1.htm";
    QTest::newRow("Options") << 2 << "taggedtextdialog-2.htm";
}

void tst_TaggedTextDialog::helpPerTab()
{
    QFETCH(int, tab);
    QFETCH(QString, page);
    TaggedTextDialog dialog;
    open(dialog);
    dialog.tabWidget->setCurrentIndex(tab);
    dialog.helpButton->click();
    QVERIFY(HelpBrowser::window());
    QCOMPARE(HelpBrowser::window()->textBrowser()->source(), QUrl(page));
    QVERIFY(QFileInfo::exists(HelpBrowser::helpFolder() + QLatin1Char('/') + page));
}

VORN_TEST_MAIN(tst_TaggedTextDialog)
#include "tst_taggedtextdialog.moc"
