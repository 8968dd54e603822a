/*
 * Opens the reference-list method dialog on fresh settings, clicks its buttons, and compares the
 * buttons, the stored settings, the shared formats and the written files with what the rules
 * demand. Message boxes, file choosers and detail dialogs are replaced by handlers, so a click
 * returns without waiting for a user, and the requests are recorded for checking. Most of the
 * state lies outside the dialog: the settings file and the static formats of the sort, number,
 * author and list dialogs. It is therefore reset before a test, and a second dialog in the same
 * test sees what the first one left. A test that reaches a chooser must first call
 * answerChooser().
 */
#include "../recordui/modelfixture.h"
#include "../store/limitedwrites.h"
#include "authorformatdialog.h"
#include "dialogrunner.h"
#include "filechooser.h"
#include "listformatdialog.h"
#include "makerefdialog.h"
#include "messages.h"
#include "numberformatdialog.h"
#include "settings.h"
#include "sortdialog.h"
#include "testsupport.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// The reference-list method dialog: its defaults, the rules between its choices, what OK
// stores and the format files.
class tst_MakeRefDialog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around a test function and, where a _data table exists,
    // around its rows one by one, so rows do not inherit settings or queued answers from each
    // other.
    void init();
    void cleanup();
    void defaultsOnEmptySettings();
    void numberCitationForcesNumberedList();
    void groupCitationRule();
    // Qt Test pairs a _data slot with its test by name; renaming one without the other leaves
    // QFETCH without its columns.
    void sortingBringsBackStandardCitation_data();
    void sortingBringsBackStandardCitation();
    void okStoresNumberStyle_data();
    void okStoresNumberStyle();
    void repeatedFormatWrittenOnlyWithRepeatedCitation();
    void exportNames_data();
    void exportNames();
    void exportAsksBeforeOtherExistingFile();
    void exportFailureKeepsOldFile();
    void importReadsSetAndCancelPutsItBack();
    void importHandEditedFile_data();
    void importHandEditedFile();
    void copyTakesTextExportFormat();
    void chooserFolders();
    void detailEditorsFollowChoices();

private:
    std::unique_ptr<MakeRefDialog> openDialog();
    void answerChooser(const QString& path);
    static QVector<bool> checkedChoices(const MakeRefDialog& dialog);

    // Both the folder handed to the dialog and the one the chooser is expected to start in by
    // default.
    QString settingsFolder;
    // Filled by the handler from answerChooser(), in the order in which the choosers were asked
    // for.
    QList<FileChooser::Request> chooserRequests;
    QList<Messages::Request> asked;
    // Replies for coming messages, used up from the front. With the list empty, a message is
    // answered with Ok.
    QList<QMessageBox::StandardButton> answers;
};

void tst_MakeRefDialog::init()
{
    settingsFolder = Settings::programDataDir();
    QDir().mkpath(settingsFolder);
    // Without the settings file the next dialog has to start from its defaults.
    QFile::remove(Settings::programFilePath());
    // The formats are static and outlive a dialog, so removing the file alone would let values set
    // by one test reach the next.
    SortDialog::resetOptions();
    NumberFormatDialog::resetFormat();
    AuthorFormatDialog::resetFormat();
    ListFormatDialog::resetFormats();
    chooserRequests.clear();
    asked.clear();
    answers.clear();
    // The request is recorded before it is answered, so a test can check both that a message came
    // and what it said.
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return answers.isEmpty() ? QMessageBox::Ok : answers.takeFirst();
    });
}

// Also runs after a failed check has left the test early. The handlers hold this object or, in
// detailEditorsFollowChoices(), references to local variables, so they must not stay installed.
void tst_MakeRefDialog::cleanup()
{
    Messages::setHandler(nullptr);
    FileChooser::setHandler(nullptr);
    DialogRunner::setRunner(nullptr);
}

std::unique_ptr<MakeRefDialog> tst_MakeRefDialog::openDialog()
{
    // No model is passed, which is enough for tests that look at choices, settings and format
    // files. Starting the dialog here, after init(), is what makes it read the settings the test
    // has prepared.
    auto dialog = std::make_unique<MakeRefDialog>(settingsFolder);
    dialog->startMakeRef(nullptr, 1);
    return dialog;
}

void tst_MakeRefDialog::answerChooser(const QString& path)
{
    // The path is copied into the handler and answers later choosers too, until another call
    // replaces it. An empty path gives an empty list, which stands for a cancelled chooser.
    FileChooser::setHandler([this, path](const FileChooser::Request& request) {
        chooserRequests << request;
        return path.isEmpty() ? QStringList() : QStringList { path };
    });
}

// Sorting, by number, with numbering, standard, group, repeated, as the buttons show them.
QVector<bool> tst_MakeRefDialog::checkedChoices(const MakeRefDialog& d)
{
    // The dialog's options() has the same order but leaves out the standard button: the defaults
    // read true, true, true, true, false, false here and true, true, true, false, false there.
    // Index 4 is thus group citation here but repeated citation there.
    return { d.sortingButton->isChecked(), d.byNumberButton->isChecked(),
        d.withNumberingButton->isChecked(), d.standardCitationButton->isChecked(),
        d.groupCitationButton->isChecked(), d.repeatedCitationButton->isChecked() };
}

void tst_MakeRefDialog::defaultsOnEmptySettings()
{
    auto dialog = openDialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Methods and formats of making references"));
    QCOMPARE(dialog->currentFormatEdit->text(), QStringLiteral("default format"));
    QCOMPARE(MakeRefDialog::makeRefTitle(), QStringLiteral("default format"));
    QCOMPARE(checkedChoices(*dialog), QVector<bool>({ true, true, true, true, false, false }));
    QCOMPARE(dialog->options(), QVector<bool>({ true, true, true, false, false }));
    // isHidden() tells whether the box itself was hidden, so the check does not depend on the
    // dialog being on screen.
    QVERIFY(dialog->optionBox->isHidden());
    QVERIFY(dialog->sortDetailButton->isEnabled());
    QVERIFY(!dialog->repeatedCitationEdit->isEnabled());
    QVERIFY(dialog->programDataBox->isChecked());
    QVERIFY(MakeRefDialog::formatForRepeatedCitation().isEmpty());
    // Opening the extra choices goes one way: the click shows the box and disables the button.
    dialog->optionButton->click();
    QVERIFY(!dialog->optionBox->isHidden());
    QVERIFY(!dialog->optionButton->isEnabled());
}

void tst_MakeRefDialog::numberCitationForcesNumberedList()
{
    {
        // Stores a set that contradicts itself: citation by number with an unnumbered list. The
        // block ends the Settings object before the dialog opens.
        Settings settings;
        settings.write("format", "citationByNumber", true);
        settings.write("format", "listWithNumber", false);
        settings.write("format", "sorting", false);
    }
    auto dialog = openDialog();
    // The stored false for numbering is overruled, because a citation by number needs numbers in
    // the list. The unsorted choice, which differs from the default, shows that the stored set was
    // read at all.
    QVERIFY(dialog->withNumberingButton->isChecked());
    QVERIFY(dialog->noSortingButton->isChecked());
    QVERIFY(!dialog->sortDetailButton->isEnabled());
    QCOMPARE(dialog->options(), QVector<bool>({ false, true, true, false, false }));
}

void tst_MakeRefDialog::groupCitationRule()
{
    auto dialog = openDialog();
    dialog->optionButton->click();
    // Starts from the defaults, sorted and numbered with citation by number; this one click has to
    // turn all three around.
    dialog->groupCitationButton->click();
    QVERIFY(dialog->noSortingButton->isChecked());
    QVERIFY(dialog->byAuthorButton->isChecked());
    QVERIFY(dialog->withoutNumberingButton->isChecked());
    QVERIFY(!dialog->sortDetailButton->isEnabled());
    dialog->okButton->click();
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(dialog->options(), QVector<bool>({ false, false, false, true, false }));
    Settings settings;
    QCOMPARE(settings.read("format", "sorting").toBool(), false);
    QCOMPARE(settings.read("format", "citationByNumber").toBool(), false);
    QCOMPARE(settings.read("format", "listWithNumber").toBool(), false);
    QCOMPARE(settings.read("format", "groupCitation").toBool(), true);
    QCOMPARE(settings.read("format", "repeatedCitation").toBool(), false);
    // An unnumbered list is stored with style 0; okStoresNumberStyle() covers the other cases.
    QCOMPARE(settings.read("listFormat", "standard/numberFormat").toInt(), 0);
    // An absence check would also pass with a misspelt key, so the spelling must stay equal to the
    // one read back in repeatedFormatWrittenOnlyWithRepeatedCitation().
    QVERIFY(!settings.contains("format/fomatForRepeatedRecord"));

    // The stored set opens as it was left.
    ListFormatDialog::resetFormats();
    auto again = openDialog();
    QCOMPARE(checkedChoices(*again), QVector<bool>({ false, false, false, false, true, false }));
}

void tst_MakeRefDialog::sortingBringsBackStandardCitation_data()
{
    QTest::addColumn<bool>("group");
    QTest::newRow("after group citation") << true;
    QTest::newRow("after repeated citation") << false;
}

// Group and repeated citation both switch sorting off, so choosing sorting again has to drop
// either of them and fall back to standard citation.
void tst_MakeRefDialog::sortingBringsBackStandardCitation()
{
    QFETCH(bool, group);
    auto dialog = openDialog();
    dialog->optionButton->click();
    (group ? dialog->groupCitationButton : dialog->repeatedCitationButton)->click();
    QVERIFY(dialog->noSortingButton->isChecked());
    // The text field belongs to repeated citation alone: it is disabled in the group row and
    // enabled in the other, until sorting is clicked.
    QCOMPARE(dialog->repeatedCitationEdit->isEnabled(), !group);
    dialog->sortingButton->click();
    QVERIFY(dialog->standardCitationButton->isChecked());
    QVERIFY(!dialog->groupCitationButton->isChecked());
    QVERIFY(!dialog->repeatedCitationButton->isChecked());
    QVERIFY(!dialog->repeatedCitationEdit->isEnabled());
    QVERIFY(dialog->sortDetailButton->isEnabled());
}

void tst_MakeRefDialog::okStoresNumberStyle_data()
{
    QTest::addColumn<bool>("byNumber");
    QTest::addColumn<bool>("numbered");
    QTest::addColumn<int>("styleBefore");
    QTest::addColumn<int>("styleStored");
    // A numbered list may not keep style 0, so OK turns 0 into 2 and leaves another style such as
    // 3 alone. Without numbering the style becomes 0, whatever it was before.
    QTest::newRow("by number, style 0") << true << true << 0 << 2;
    QTest::newRow("by number, style 3") << true << true << 3 << 3;
    QTest::newRow("by author, numbered, style 0") << false << true << 0 << 2;
    QTest::newRow("no numbering") << false << false << 3 << 0;
}

void tst_MakeRefDialog::okStoresNumberStyle()
{
    QFETCH(bool, byNumber);
    QFETCH(bool, numbered);
    QFETCH(int, styleBefore);
    QFETCH(int, styleStored);
    auto dialog = openDialog();
    // Set directly in the shared list format once the dialog is open, so that a different value at
    // the end comes from the clicks below and not from loading.
    ListFormatDialog::listFormat()->numberFormat = styleBefore;
    // Must come before the numbering click: an unnumbered list goes with citation by author, while
    // citation by number forces numbering.
    if (!byNumber)
        dialog->byAuthorButton->click();
    (numbered ? dialog->withNumberingButton : dialog->withoutNumberingButton)->click();
    // Choosing the numbering must not change the citation, so a list cited by author may still be
    // numbered.
    QCOMPARE(dialog->byNumberButton->isChecked(), byNumber);
    dialog->currentFormatEdit->setText(QStringLiteral("My set"));
    dialog->okButton->click();
    QCOMPARE(ListFormatDialog::listFormat()->numberFormat, styleStored);
    QCOMPARE(MakeRefDialog::makeRefTitle(), QStringLiteral("My set"));
    Settings settings;
    QCOMPARE(settings.read("listFormat", "standard/numberFormat").toInt(), styleStored);
    QCOMPARE(settings.read("format", "title").toString(), QStringLiteral("My set"));
    QCOMPARE(settings.read("format", "citationByNumber").toBool(), byNumber);
    QCOMPARE(settings.read("format", "listWithNumber").toBool(), numbered);
    // OK also stores the four formats.
    QVERIFY(settings.contains("listFormat/sort/targets"));
    // The settings file was removed in init(), so finding these keys means that this dialog wrote
    // them.
    QVERIFY(settings.contains("numberFormat/formatNumber"));
    QVERIFY(settings.contains("listFormat/standard/listTitle"));
}

void tst_MakeRefDialog::repeatedFormatWrittenOnlyWithRepeatedCitation()
{
    auto dialog = openDialog();
    dialog->optionButton->click();
    dialog->repeatedCitationButton->click();
    QVERIFY(dialog->repeatedCitationEdit->isEnabled());
    dialog->repeatedCitationEdit->setText(QStringLiteral("see %1"));
    dialog->okButton->click();
    QCOMPARE(MakeRefDialog::formatForRepeatedCitation(), QStringLiteral("see %1"));
    QCOMPARE(dialog->options(), QVector<bool>({ false, true, true, false, true }));
    // The text goes two ways on OK: into the static value read above and into the settings, from
    // which the second dialog fills its field.
    QCOMPARE(
        Settings().read("format", "fomatForRepeatedRecord").toString(), QStringLiteral("see %1"));

    auto second = openDialog();
    QVERIFY(second->repeatedCitationButton->isChecked());
    QCOMPARE(second->repeatedCitationEdit->text(), QStringLiteral("see %1"));
    second->optionButton->click();
    second->standardCitationButton->click();
    QVERIFY(!second->repeatedCitationEdit->isEnabled());
    // A disabled field still accepts setText() from code. This gives OK a changed text that it has
    // to ignore because standard citation is chosen.
    second->repeatedCitationEdit->setText(QStringLiteral("changed"));
    second->okButton->click();
    QCOMPARE(MakeRefDialog::formatForRepeatedCitation(), QStringLiteral("see %1"));
    Settings settings;
    // Only the choice is switched off. The earlier text stays stored, so it is there when repeated
    // citation is chosen again.
    QCOMPARE(settings.read("format", "repeatedCitation").toBool(), false);
    QCOMPARE(
        settings.read("format", "fomatForRepeatedRecord").toString(), QStringLiteral("see %1"));
}

void tst_MakeRefDialog::exportNames_data()
{
    QTest::addColumn<QString>("chosen");
    // All four names must end up as refs.fmt: the name is cut at its first point and the suffix
    // added, so refs.v2.fmt loses its middle part as well.
    QTest::newRow("own suffix") << "refs.fmt";
    QTest::newRow("other suffix") << "refs.txt";
    QTest::newRow("several points") << "refs.v2.fmt";
    QTest::newRow("no suffix") << "refs";
}

void tst_MakeRefDialog::exportNames()
{
    QFETCH(QString, chosen);
    QTemporaryDir target;
    auto dialog = openDialog();
    dialog->currentFormatEdit->setText(QStringLiteral("Exported"));
    // Differs from the default, so the false found in the file later comes from the button and not
    // from a fallback value.
    dialog->noSortingButton->click();
    answerChooser(target.filePath(chosen));
    dialog->exportButton->click();
    QCOMPARE(chooserRequests.size(), 1);
    QCOMPARE(chooserRequests.at(0).mode, FileChooser::SaveFile);
    QCOMPARE(
        chooserRequests.at(0).caption, QStringLiteral("Save format file for making up references"));
    QCOMPARE(chooserRequests.at(0).filter, QStringLiteral("Format files (*.fmt)"));
    // Nothing exists under the final name, so changing the suffix alone is no reason to ask.
    QVERIFY(asked.isEmpty());
    // Hidden files are listed too, so a temporary file left behind by the export would show up.
    QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("refs.fmt") });
    // Read with plain QSettings to check the file itself, apart from the program's own way of
    // reading it.
    QSettings written(target.filePath("refs.fmt"), QSettings::IniFormat);
    QCOMPARE(written.value("format/title").toString(), QStringLiteral("Exported"));
    QCOMPARE(written.value("format/sorting").toBool(), false);
    QVERIFY(!written.contains("format/fomatForRepeatedRecord"));
    // Takes keys from the sort, number, author and list formats, since the file has to carry the
    // complete set.
    for (const char* key : { "listFormat/standard/numberFormat", "listFormat/sort/targets",
             "numberFormat/formatNumber", "authorFormat/citation/formatNumber",
             "listFormat/standard/listTitle" })
        QVERIFY2(written.contains(QLatin1String(key)), key);
    // Export writes the set into the file, not into the program settings.
    QVERIFY(!Settings().contains("format/title"));
}

// The chosen refs.v2.fmt does not exist, but it is shortened to refs.fmt, which does. The question
// must therefore name the file really written to, not the one picked.
void tst_MakeRefDialog::exportAsksBeforeOtherExistingFile()
{
    QTemporaryDir target;
    const QString existing = target.filePath("refs.fmt");
    // The foreign section shows later whether an export replaces the file or only sets its own
    // keys in it.
    const QByteArray old = "[other]\nkept=1\n[format]\ntitle=Old\n";
    QVERIFY(TestSupport::writeAll(existing, old));
    auto dialog = openDialog();
    dialog->currentFormatEdit->setText(QStringLiteral("New"));
    answerChooser(target.filePath("refs.v2.fmt"));
    answers << QMessageBox::No;
    dialog->exportButton->click();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).kind, Messages::Question);
    QVERIFY(asked.at(0).text.contains(existing));
    // After No the file must be the same byte for byte, and no file may appear under the name as
    // chosen either.
    QCOMPARE(TestSupport::readAll(existing), old);
    QVERIFY(!QFile::exists(target.filePath("refs.v2.fmt")));

    // The chooser handler is still installed and returns the same path, so only the reply differs
    // in the second round.
    answers << QMessageBox::Ok;
    dialog->exportButton->click();
    QCOMPARE(asked.size(), 2);
    QSettings written(existing, QSettings::IniFormat);
    QCOMPARE(written.value("format/title").toString(), QStringLiteral("New"));
    // Accepting the question replaces the title but keeps keys that are not part of the set.
    QCOMPARE(written.value("other/kept").toInt(), 1);
    QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("refs.fmt") });
}

void tst_MakeRefDialog::exportFailureKeepsOldFile()
{
    QTemporaryDir target;
    // The name already has its final form, so no question about another file comes first and the
    // warning is the only message.
    const QString existing = target.filePath("kept.fmt");
    const QByteArray old = "[keep]\nme=1\n";
    QVERIFY(TestSupport::writeAll(existing, old));
    auto dialog = openDialog();
    answerChooser(existing);
    // A disk that takes no more than a few bytes per file.
    const int child = runWithFileLimit(40, [&]() {
        dialog->exportButton->click();
        // The outcome is returned as 0 or 1 and compared outside, so the messages are examined
        // while the limit is in force.
        const bool warned = asked.size() == 1 && asked.at(0).kind == Messages::Warning
            && asked.at(0).text.contains(existing);
        return warned ? 0 : 1;
    });
    QCOMPARE(child, 0);
    // The old 12 bytes must survive a write that breaks off, and no partly written file may remain
    // beside them.
    QCOMPARE(TestSupport::readAll(existing), old);
    QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("kept.fmt") });
}

void tst_MakeRefDialog::importReadsSetAndCancelPutsItBack()
{
    QTemporaryDir source;
    const QString file = source.filePath("group.fmt");
    // The file asks for sorting together with group citation; the citation rule wins, so the
    // dialog shows no sorting. The doubled backslash is one in the file, where the ini format uses
    // it for a nested group: listFormat/standard/listTitle.
    QVERIFY(TestSupport::writeAll(file,
        "[format]\ntitle=Grouped\nsorting=true\ncitationByNumber=false\nlistWithNumber=false\n"
        "groupCitation=true\n[numberFormat]\nstartNumber=7\n"
        "[listFormat]\nstandard\\listTitle=Literature\n"));
    auto dialog = openDialog();
    const int startBefore = NumberFormatDialog::format(QString())->startNumber;
    // If the default were already 7, the import check below would prove nothing.
    QVERIFY(startBefore != 7);
    answerChooser(file);
    dialog->importButton->click();
    QCOMPARE(
        chooserRequests.at(0).caption, QStringLiteral("Open format file for making up references"));
    QCOMPARE(dialog->currentFormatEdit->text(), QStringLiteral("Grouped"));
    QCOMPARE(checkedChoices(*dialog), QVector<bool>({ false, false, false, false, true, false }));
    // Import changes the shared formats at once, before OK, which is why Cancel has to restore
    // them.
    QCOMPARE(NumberFormatDialog::format(QString())->startNumber, 7);
    QCOMPARE(ListFormatDialog::listFormat()->listTitle, QStringLiteral("Literature"));

    dialog->cancelButton->click();
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QCOMPARE(MakeRefDialog::makeRefTitle(), QStringLiteral("default format"));
    // Cancel restores the formats from before the import, and the settings have not been touched
    // in between.
    QCOMPARE(NumberFormatDialog::format(QString())->startNumber, startBefore);
    QCOMPARE(ListFormatDialog::listFormat()->listTitle, QStringLiteral("References"));
    QVERIFY(!Settings().contains("format/title"));
}

void tst_MakeRefDialog::importHandEditedFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The line named in the refusal; empty when the file is taken in.
    QTest::addColumn<QString>("refused");
    const QByteArray set = "[format]\ntitle=Edited\ngroupCitation=true\n[numberFormat]\n"
                           "startNumber=5\n";
    // The bytes EF BB BF are the UTF-8 byte-order mark; taken as text they would spoil the first
    // section name.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF" + set) << QString();
    QTest::newRow("semicolon comment")
        << QByteArray("; made by hand\n" + set + "; end\n") << QString();
    QTest::newRow("hash comment") << QByteArray("# made by hand\n" + set) << QString();
    QTest::newRow("byte-order mark, CRLF and both comments") << QByteArray(
        "\xEF\xBB\xBF# Notepad\r\n" + QByteArray(set).replace("\n", "\r\n") + "; last\r\n")
                                                             << QString();
    QTest::newRow("comments inside a section")
        << QByteArray("[format]\n; the title\ntitle=Edited\n# the rest\ngroupCitation=true\n"
                      "[numberFormat]\n  ; indented\nstartNumber=5\n")
        << QString();
    QTest::newRow("hash and semicolon inside a value")
        << QByteArray("[format]\ntitle=Edited #2; draft\ngroupCitation=true\n[numberFormat]\n"
                      "startNumber=5\n")
        << QString();
    QTest::newRow("a key twice") << QByteArray(set + "[format]\ntitle=Other\n")
                                 << QStringLiteral("2: title=Edited");
    QTest::newRow("conflict markers")
        << QByteArray("<<<<<<< mine\n" + set + "=======\n>>>>>>> theirs\n")
        << QStringLiteral("1: <<<<<<< mine");
    QTest::newRow("hash comment whose quote runs on")
        << QByteArray("[format]\n# say \"hi\ntitle=Edited\n\"\n") << QStringLiteral("2: # say");
}

void tst_MakeRefDialog::importHandEditedFile()
{
    // A file a colleague edited in a text editor reads as the settings file reads: a
    // byte-order mark and comment lines are passed over; lines whose values would be lost
    // refuse the file and are named.
    QFETCH(QByteArray, bytes);
    QFETCH(QString, refused);
    QTemporaryDir source;
    // The same set as written by the program, for comparison.
    const QString plain = source.filePath("plain.fmt");
    QVERIFY(TestSupport::writeAll(
        plain, "[format]\ntitle=Edited\ngroupCitation=true\n[numberFormat]\nstartNumber=5\n"));
    // Imports the plain file first, to learn which choices the set leads to instead of listing
    // them again here.
    auto reference = openDialog();
    answerChooser(plain);
    reference->importButton->click();
    QVERIFY(asked.isEmpty());
    const QVector<bool> choices = checkedChoices(*reference);
    // Puts the shared formats back. Otherwise startNumber would still be 5 from the plain file,
    // and the check after the second import would pass without it.
    reference->cancelButton->click();
    const QString file = source.filePath("edited.fmt");
    QVERIFY(TestSupport::writeAll(file, bytes));
    auto dialog = openDialog();
    answerChooser(file);
    dialog->importButton->click();
    if (refused.isEmpty()) {
        QVERIFY2(asked.isEmpty(), asked.isEmpty() ? "" : qPrintable(asked.first().text));
        // A "#" inside a value belongs to it; an unquoted ";" begins a comment, as in the
        // settings file.
        QCOMPARE(dialog->currentFormatEdit->text(),
            bytes.contains("#2") ? QStringLiteral("Edited #2") : QStringLiteral("Edited"));
        QCOMPARE(NumberFormatDialog::format(QString())->startNumber, 5);
        QCOMPARE(checkedChoices(*dialog), choices);
        // Index 4 is group citation. It guards against both imports having equally failed to take
        // the choice over.
        QVERIFY(choices.at(4));
        return;
    }
    QCOMPARE(asked.size(), 1);
    // Only the beginning is compared: file name, reason and first named line. Further lines may
    // follow, as with the several conflict markers.
    QVERIFY2(asked.first().text.startsWith(QStringLiteral("The format file ") + file
                 + QStringLiteral(" cannot be read.\nIt holds lines that do not read as a "
                                  "format:\n")
                 + refused),
        qPrintable(asked.first().text));
    // A refused file must not be taken in halfway: the title stays at its default.
    QCOMPARE(dialog->currentFormatEdit->text(), QStringLiteral("default format"));
}

void tst_MakeRefDialog::copyTakesTextExportFormat()
{
    QTemporaryDir source;
    const QString file = source.filePath("list.exp");
    // The list format stands under outputFormat here, not listFormat as in a .fmt file. Copying
    // takes that section over and leaves the title in the format section alone.
    QVERIFY(TestSupport::writeAll(file,
        "[outputFormat]\nstandard\\listTitle=Copied\nstandard\\numberFormat=3\n"
        "[format]\ntitle=Not taken\n"));
    auto dialog = openDialog();
    answerChooser(file);
    dialog->copyButton->click();
    QCOMPARE(chooserRequests.at(0).caption, QStringLiteral("Copy format for text export"));
    QCOMPARE(chooserRequests.at(0).filter, QStringLiteral("Format files for text export (*.exp)"));
    QCOMPARE(ListFormatDialog::listFormat()->listTitle, QStringLiteral("Copied"));
    QCOMPARE(ListFormatDialog::listFormat()->numberFormat, 3);
    QCOMPARE(dialog->currentFormatEdit->text(), QStringLiteral("default format"));
}

void tst_MakeRefDialog::chooserFolders()
{
    QTemporaryDir source;
    const QString file = source.filePath("set.fmt");
    QVERIFY(TestSupport::writeAll(file, "[format]\ntitle=Set\n"));
    {
        auto dialog = openDialog();
        answerChooser(QString());
        dialog->importButton->click();
        // With the program data box checked, as it is by default, the chooser starts in the
        // settings folder.
        QCOMPARE(chooserRequests.at(0).folder, settingsFolder);
        // A cancelled chooser changes nothing.
        QVERIFY(!Settings().contains("makerefFormat/formatFolder"));
        // From here on the folder of the last chosen file counts: importing from the temporary
        // folder makes the copy chooser open there, although it looks for another kind of file.
        dialog->programDataBox->setChecked(false);
        answerChooser(file);
        dialog->importButton->click();
        answerChooser(QString());
        dialog->copyButton->click();
        QCOMPARE(chooserRequests.last().folder, source.path());
    }
    Settings settings;
    // The dialog ended with its block, without OK or Cancel. Folder and box are thus kept
    // independently of whether the set itself is accepted.
    QCOMPARE(settings.read("makerefFormat", "formatFolder").toString(), source.path());
    QCOMPARE(settings.read("makerefFormat", "useProgramData").toBool(), false);
    auto again = openDialog();
    QVERIFY(!again->programDataBox->isChecked());
    // Clears the earlier requests so that index 0 below is the export's own; it shows that the
    // remembered folder serves all three buttons and a new dialog.
    chooserRequests.clear();
    answerChooser(QString());
    again->exportButton->click();
    QCOMPARE(chooserRequests.at(0).folder, source.path());
}

void tst_MakeRefDialog::detailEditorsFollowChoices()
{
    ModelFixture::setUpProgram();
    QTemporaryDir data;
    DataModel model;
    // The detail editors are opened with a real model, so a small file is created first; a
    // non-empty result is required before going on.
    QVERIFY(!ModelFixture::createFile(
        model, data.filePath("refs.ref"), QVector<bool>(8, false), 2, [](int k, tagDataItems& r) {
            r.item[1] = QStringLiteral("Author%1 A").arg(k);
            r.item[4] = QStringLiteral("2001");
            r.item[8] = QStringLiteral("EJ");
        }).isEmpty());
    // Built here and not by openDialog(), which passes no model. Being declared after the model,
    // the dialog is destroyed before it.
    MakeRefDialog dialog(settingsFolder);
    dialog.startMakeRef(&model, 1);
    QStringList opened;
    // Takes the place of running the detail dialog: it notes the class name, rejects the dialog
    // and returns at once.
    DialogRunner::setRunner([&](QDialog& d) {
        opened << QString::fromLatin1(d.metaObject()->className());
        d.reject();
        return int(QDialog::Rejected);
    });
    dialog.sortDetailButton->click();
    // The same button opens different editors: the number format while citation is by number, and
    // the author format after the switch to citation by author. Four clicks thus give four
    // different class names.
    dialog.citeDetailButton->click();
    dialog.byAuthorButton->click();
    dialog.citeDetailButton->click();
    dialog.listDetailButton->click();
    QCOMPARE(opened,
        QStringList(
            { "SortDialog", "NumberFormatDialog", "AuthorFormatDialog", "ListFormatDialog" }));
    // Index 1 of options() is citation by number, off since the click on the author button;
    // rejecting the editors has not brought it back.
    QCOMPARE(dialog.options().at(1), false);
}

// The class with Q_OBJECT is defined in a source file and not in a header, so the moc output has
// to be included after it.
VORN_TEST_MAIN(tst_MakeRefDialog)
#include "tst_makerefdialog.moc"
