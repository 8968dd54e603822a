/*
 * Drives the read and write file choosers through their public widgets and compares the visible
 * result: listed names, enabled boxes, returned path and questions asked. For each test function
 * and each data row, init() makes a new temporary folder and installs a message handler that
 * records requests in asked and replies at once, so no modal box blocks the run. Tests put files
 * in the folder first and construct the dialog afterwards, then click buttons or emit tree
 * signals, which act synchronously. cleanup() then removes the message and text input handlers and
 * the folder.
 */
#include "filechooser.h"
#include "folderbrowsing.h"
#include "getreadfiledialog.h"
#include "getwritefiledialog.h"
#include "helpbrowser.h"
#include "messages.h"
#include "testsupport.h"
#include "textinput.h"

#include <QComboBox>
#include <QCommandLinkButton>
#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace
{
// Reads column 0 in display order, so comparing the result with a list checks the sorting as well
// as the set of names.
QStringList names(QTreeWidget* tree)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts << tree->topLevelItem(i)->text(0);
    return texts;
}

// The match is exact and case-sensitive, and a name that is not listed gives nullptr. Several
// callers pass the result straight into a signal, so they rely on the file having been created
// before the dialog was.
QTreeWidgetItem* entry(QTreeWidget* tree, const QString& name)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(0) == name)
            return tree->topLevelItem(i);
    }
    return nullptr;
}

// These strings serve both as box entries and as test data. typedName() finds the index by string
// equality, so a row must use the same constant as the list given to the dialog.
const QString text = QStringLiteral("Text file (*.txt)");
const QString rtf = QStringLiteral("Rich text file (*.rtf)");
const QString html = QStringLiteral("HTML text file (*.htm)");
const QString all = QStringLiteral("All files (*.*)");
} // namespace

// The read-file and write-file choosers: type filter, names, character codes, new
// folders and the replace question.
class tst_FileChoosers : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds its functions through the private slots: init() and cleanup() surround each
    // run, and a slot ending in _data supplies the rows for the slot of the same name. Helpers
    // must stay outside this section or they would be run as tests.
    void init();
    void cleanup();
    void typeFilter_data();
    void typeFilter();
    void entryColumns();
    void typeIndexOutOfRange_data();
    void typeIndexOutOfRange();
    void readCodeBoxFollowsRichText();
    void writeCodeBoxFollowsRichText();
    void typedName_data();
    void typedName();
    void clickedThenOkVersusDoubleClick();
    void emptyNameStays();
    void replaceQuestion_data();
    void replaceQuestion();
    void newFolder_data();
    void newFolder();
    void readChooserAcceptsListedFile();
    void emptyStartFolder();
    void helpPages();

private:
    // Returns the full path, or an empty string if writing failed. The one-byte default is for
    // tests in which only the name matters.
    QString file(const QString& name, const QByteArray& bytes = "x");
    // Owned here and valid only between init() and cleanup(); deleting the object also deletes the
    // directory on disk.
    QTemporaryDir* folder = nullptr;
    QList<Messages::Request> asked;
    // Reply to requests of kind Question only; the other kinds get Ok. The handler reads it at the
    // moment of asking, so a test may change it until the click.
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

void tst_FileChoosers::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    // The test object lives through the whole run, so records and the reply left by the previous
    // row must be reset here.
    asked.clear();
    answer = QMessageBox::Ok;
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return request.kind == Messages::Question ? answer : QMessageBox::Ok;
    });
}

void tst_FileChoosers::cleanup()
{
    Messages::setHandler(nullptr);
    // The handler set in newFolder() captures that function's local variables by reference, so it
    // must not outlive the test. Qt Test calls cleanup() even when a comparison has failed and the
    // test returned early.
    TextInput::setHandler(nullptr);
    delete folder;
    folder = nullptr;
    // The help window exists only if a test opened it, hence the null check.
    if (HelpBrowser::window())
        HelpBrowser::window()->close();
}

QString tst_FileChoosers::file(const QString& name, const QByteArray& bytes)
{
    const QString path = folder->filePath(name);
    return TestSupport::writeAll(path, bytes) ? path : QString();
}

void tst_FileChoosers::typeFilter_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("listed");
    // Matching ignores the case of the file's extension, so B.TXT fits *.txt, while c.text does
    // not. Upper case sorts before lower case. The folder sub is in every row, so a list longer
    // than one entry holds at least one file.
    QTest::newRow("text") << text << QStringList({ "B.TXT", "a.txt", "sub" });
    QTest::newRow("all") << all
                         << QStringList(
                                { "B.TXT", "a.txt", "c.text", "d.txt.bak", "e", "f.Rtf", "sub" });
    QTest::newRow("rich text") << rtf << QStringList({ "f.Rtf", "sub" });
    // Only the file's side is case-insensitive: with *.TXT as the pattern neither a.txt nor B.TXT
    // is listed.
    QTest::newRow("upper-case type") << "Text file (*.TXT)" << QStringList({ "sub" });
    // A type without a pattern in parentheses fits no file, but folders remain so that the user
    // can still move about.
    QTest::newRow("no extension") << "Anything" << QStringList({ "sub" });
}

void tst_FileChoosers::typeFilter()
{
    QFETCH(QString, type);
    QFETCH(QStringList, listed);
    // The name .g.txt and the folder .hidden appear in no expected list, not even under All files:
    // dot names stay out of the view.
    for (const char* name : { "a.txt", "B.TXT", "c.text", "d.txt.bak", "e", "f.Rtf", ".g.txt" })
        file(QLatin1String(name));
    QVERIFY(QDir(folder->path()).mkpath("sub"));
    QVERIFY(QDir(folder->path()).mkpath(".hidden"));
    QString start = folder->path();
    QString caption = QStringLiteral("Read");
    QStringList types { type };
    GetReadFileDialog reader(start, caption, types, 0, 1);
    QCOMPARE(names(reader.treeWidget), listed);
    GetWriteFileDialog writer(start, caption, types, 0, 1);
    QCOMPARE(names(writer.treeWidget), listed);
    // The first fitting file is current.
    if (listed.size() > 1)
        QCOMPARE(reader.treeWidget->currentItem()->text(0), listed.first());
    else
        QVERIFY(reader.treeWidget->currentItem() == nullptr);
}

void tst_FileChoosers::entryColumns()
{
    const QString path = file("empty.txt", QByteArray());
    file("some.txt", QByteArray(1234, 'a'));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // A fixed time makes the column text predictable: 13 May 2024, 14:05 becomes 24/05/13 14:05.
    // It is given in UTC and expected unchanged, so the comparison relies on no zone offset being
    // added.
    QVERIFY(f.setFileTime(
        QDateTime(QDate(2024, 5, 13), QTime(14, 5), Qt::UTC), QFileDevice::FileModificationTime));
    f.close();
    QString start = folder->path();
    QString caption;
    QStringList types { text };
    GetReadFileDialog dialog(start, caption, types, 0, 1);
    QTreeWidgetItem* item = entry(dialog.treeWidget, "empty.txt");
    QVERIFY(item);
    // The size is a plain byte count followed by one space, and the space is part of the cell
    // text.
    QCOMPARE(item->text(1), QStringLiteral("0 "));
    QCOMPARE(item->text(2), QStringLiteral("24/05/13 14:05"));
    QCOMPARE(entry(dialog.treeWidget, "some.txt")->text(1), QStringLiteral("1234 "));
    QCOMPARE(dialog.treeWidget->headerItem()->text(2), QStringLiteral("Last modifed"));
}

void tst_FileChoosers::typeIndexOutOfRange_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("expectedType");
    QTest::addColumn<int>("expectedCode");
    // With three types and seven codes the valid indexes are 0 to 2 and 0 to 6. An index outside
    // its range falls back to 0 without touching the other one: type 7 with code 2 gives 0 and 2.
    // The row with 2 and 6 checks that the last valid values are kept.
    QTest::newRow("type -1") << -1 << 2 << 0 << 2;
    QTest::newRow("type 7") << 7 << 2 << 0 << 2;
    QTest::newRow("type 2") << 2 << 6 << 2 << 6;
    QTest::newRow("code -1") << 0 << -1 << 0 << 0;
    QTest::newRow("code 7") << 0 << 7 << 0 << 0;
}

void tst_FileChoosers::typeIndexOutOfRange()
{
    QFETCH(int, type);
    QFETCH(int, code);
    QFETCH(int, expectedType);
    QFETCH(int, expectedCode);
    QString start = folder->path();
    QString caption = QStringLiteral("Enter the file name to import");
    QStringList types { text, html, all };
    GetReadFileDialog reader(start, caption, types, type, code);
    QCOMPARE(reader.windowTitle(), caption);
    QCOMPARE(reader.fileTypeBox->currentIndex(), expectedType);
    QCOMPARE(reader.characterCode(), expectedCode);
    GetWriteFileDialog writer(start, caption, types, type, code);
    QCOMPARE(writer.fileType(), expectedType);
    QCOMPARE(writer.characterCode(), expectedCode);
    QCOMPARE(writer.codeBox->count(), 7);
}

void tst_FileChoosers::readCodeBoxFollowsRichText()
{
    file("a.txt");
    file("b.rtf");
    QString start = folder->path();
    QString caption;
    QStringList types { text, rtf, html };
    GetReadFileDialog dialog(start, caption, types, 1, 4);
    QVERIFY(!dialog.codeBox->isEnabled());
    // The box is disabled for rich text, yet the code passed in is still reported and is unchanged
    // after switching to plain text.
    QCOMPARE(dialog.characterCode(), 4);
    QCOMPARE(names(dialog.treeWidget), QStringList({ "b.rtf" }));
    dialog.fileTypeBox->setCurrentIndex(0);
    QVERIFY(dialog.codeBox->isEnabled());
    QCOMPARE(dialog.characterCode(), 4);
    // Changing the type lists the folder again and makes the first fitting file current, so OK
    // would work without a click.
    QCOMPARE(names(dialog.treeWidget), QStringList({ "a.txt" }));
    QCOMPARE(dialog.treeWidget->currentItem()->text(0), QStringLiteral("a.txt"));
    dialog.fileTypeBox->setCurrentIndex(1);
    QVERIFY(!dialog.codeBox->isEnabled());
}

void tst_FileChoosers::writeCodeBoxFollowsRichText()
{
    QString start = folder->path();
    QString caption;
    QStringList types { text, rtf, html };
    GetWriteFileDialog rich(start, caption, types, 1, 4);
    QVERIFY(!rich.codeBox->isEnabled());
    // Unlike the read chooser, the write chooser replaces the given code 4 by 1 when it starts on
    // rich text, and 1 stays selected after a switch to HTML.
    QCOMPARE(rich.characterCode(), 1);
    rich.fileNameEdit->setText("kept");
    rich.fileTypeBox->setCurrentIndex(2);
    QVERIFY(rich.codeBox->isEnabled());
    QCOMPARE(rich.characterCode(), 1);
    QCOMPARE(rich.fileNameEdit->text(), QStringLiteral("kept"));

    GetWriteFileDialog plain(start, caption, types, 2, 4);
    QVERIFY(plain.codeBox->isEnabled());
    QCOMPARE(plain.characterCode(), 4);
    plain.fileTypeBox->setCurrentIndex(1);
    QVERIFY(!plain.codeBox->isEnabled());
    // Switching to rich text later only disables the box; the replacement by 1 happens at
    // construction alone.
    QCOMPARE(plain.characterCode(), 4);
}

void tst_FileChoosers::typedName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "notes" << text << "notes.txt";
    QTest::newRow("other extension") << "notes.doc" << text << "notes.txt";
    // The name is cut at its first point before the type's extension is added: my.report.txt
    // becomes my, then my.htm.
    QTest::newRow("two points") << "my.report.txt" << html << "my.htm";
    QTest::newRow("report as html") << "report.txt" << html << "report.htm";
    QTest::newRow("all files keeps the name") << "notes.doc" << all << "notes.doc";
    QTest::newRow("all files, no point") << "notes" << all << "notes";
    // Only the last part of a typed path is used, so the result stays in the current folder:
    // ../up/x.txt gives x.txt. This holds for All files too, where the name is otherwise left as
    // typed.
    QTest::newRow("path typed") << "../up/x.txt" << text << "x.txt";
    QTest::newRow("path typed, all files") << "../../x" << all << "x";
}

void tst_FileChoosers::typedName()
{
    QFETCH(QString, typed);
    QFETCH(QString, type);
    QFETCH(QString, expected);
    QString start = folder->path();
    QString caption;
    QStringList types { text, html, all };
    GetWriteFileDialog dialog(start, caption, types, types.indexOf(type), 2);
    dialog.fileNameEdit->setText(typed);
    dialog.okButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.fileName(), folder->filePath(expected));
    // The folder is empty, so no row can lead to a replace question.
    QVERIFY(asked.isEmpty());
}

void tst_FileChoosers::clickedThenOkVersusDoubleClick()
{
    file("Data.TXT");
    QVERIFY(QDir(folder->path()).mkpath("folder"));
    QString start = folder->path();
    QString caption;
    QStringList types { text };
    {
        GetWriteFileDialog dialog(start, caption, types, 0, 2);
        emit dialog.treeWidget->itemClicked(entry(dialog.treeWidget, "folder"), 0);
        // A single click on a folder must not put its name into the edit field.
        QVERIFY(dialog.fileNameEdit->text().isEmpty());
        emit dialog.treeWidget->itemClicked(entry(dialog.treeWidget, "Data.TXT"), 0);
        QCOMPARE(dialog.fileNameEdit->text(), QStringLiteral("Data.TXT"));
        dialog.okButton->click();
        // OK rebuilds the name with the type's own extension, so the clicked Data.TXT comes back
        // as Data.txt.
        QCOMPARE(dialog.fileName(), folder->filePath("Data.txt"));
    }
    GetWriteFileDialog dialog(start, caption, types, 0, 2);
    // A double click takes the listed name as it is, without rebuilding the extension, and works
    // from a column other than the name.
    emit dialog.treeWidget->itemDoubleClicked(entry(dialog.treeWidget, "Data.TXT"), 1);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.fileName(), folder->filePath("Data.TXT"));
    // The listed file exists: the user was asked before it is replaced.
    QCOMPARE(asked.size(), 1);
}

void tst_FileChoosers::emptyNameStays()
{
    QString start = folder->path();
    QString caption;
    QStringList types { text };
    GetWriteFileDialog dialog(start, caption, types, 0, 2);
    // Both inputs are empty names: nothing stands before the first point of .txt. The same dialog
    // takes both, which shows that it stays usable after the message.
    for (const char* typed : { "", ".txt" }) {
        asked.clear();
        dialog.fileNameEdit->setText(QLatin1String(typed));
        dialog.okButton->click();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].title, QStringLiteral("Selecting a file"));
        QCOMPARE(asked[0].text, QStringLiteral("File name is empty."));
        QVERIFY(dialog.fileName().isEmpty());
        QVERIFY(dialog.result() != QDialog::Accepted);
    }
}

void tst_FileChoosers::replaceQuestion_data()
{
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<int>("reply");
    QTest::newRow("OK, yes") << false << int(QMessageBox::Ok);
    QTest::newRow("OK, no") << false << int(QMessageBox::No);
    QTest::newRow("double click, yes") << true << int(QMessageBox::Ok);
    QTest::newRow("double click, no") << true << int(QMessageBox::No);
}

void tst_FileChoosers::replaceQuestion()
{
    QFETCH(bool, doubleClick);
    QFETCH(int, reply);
    answer = QMessageBox::StandardButton(reply);
    file("old.txt", "keep me");
    QString start = folder->path();
    QString caption;
    QStringList types { text };
    GetWriteFileDialog dialog(start, caption, types, 0, 2);
    if (doubleClick) {
        emit dialog.treeWidget->itemDoubleClicked(entry(dialog.treeWidget, "old.txt"), 0);
    } else {
        // The extension is added before the check for an existing file, so typing old leads to a
        // question about old.txt.
        dialog.fileNameEdit->setText("old");
        dialog.okButton->click();
    }
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].kind, Messages::Question);
    QCOMPARE(asked[0].text, QStringLiteral("old.txt already exists.\nDo you want to replace it?"));
    QCOMPARE(asked[0].buttons, QMessageBox::Ok | QMessageBox::No);
    QCOMPARE(asked[0].defaultButton, QMessageBox::No);
    const bool yes = reply == QMessageBox::Ok;
    QCOMPARE(dialog.result() == QDialog::Accepted, yes);
    // After No the dialog stays unaccepted and returns no name, so a caller cannot pick up the
    // refused path.
    QCOMPARE(dialog.fileName(), yes ? folder->filePath("old.txt") : QString());
    // Even after Ok the old content is intact: the chooser only returns a path, and writing is
    // left to its caller.
    QCOMPARE(TestSupport::readAll(folder->filePath("old.txt")), QByteArray("keep me"));
}

void tst_FileChoosers::newFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QStringList>("listed");
    // The column refused means that exactly one message is expected. An existing name, a cancelled
    // input and an empty name pass silently and leave the list as it was, whereas names that lead
    // out of the folder, or are only dots, are refused with a message.
    QTest::newRow("new") << "made" << true << false << QStringList({ "a.txt", "made", "old" });
    QTest::newRow("existing") << "old" << true << false << QStringList({ "a.txt", "old" });
    QTest::newRow("cancelled") << "x" << false << false << QStringList({ "a.txt", "old" });
    QTest::newRow("empty") << "" << true << false << QStringList({ "a.txt", "old" });
    QTest::newRow("upwards") << "../x" << true << true << QStringList({ "a.txt", "old" });
    QTest::newRow("absolute") << "/x" << true << true << QStringList({ "a.txt", "old" });
    QTest::newRow("dot dot") << ".." << true << true << QStringList({ "a.txt", "old" });
    QTest::newRow("dot") << "." << true << true << QStringList({ "a.txt", "old" });
}

void tst_FileChoosers::newFolder()
{
    QFETCH(QString, name);
    QFETCH(bool, ok);
    QFETCH(bool, refused);
    QFETCH(QStringList, listed);
    // The dialog starts one level below the temporary folder, so a folder wrongly made by ../x
    // would land beside inner and show up in the last comparison.
    QVERIFY(QDir(folder->path()).mkpath("inner/old"));
    TestSupport::writeAll(folder->filePath("inner/a.txt"), "a");
    QList<TextInput::Request> requests;
    TextInput::setHandler([&](const TextInput::Request& r) {
        requests << r;
        // The name is delivered even when ok is false, so the cancelled row proves that the dialog
        // looks at ok and does not create x.
        return TextInput::Answer { ok, name };
    });
    QString start = folder->filePath("inner");
    QString caption;
    QStringList types { text };
    GetWriteFileDialog dialog(start, caption, types, 0, 2);
    dialog.newFolderButton->click();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].title, QStringLiteral("Input new directory name"));
    QCOMPARE(requests[0].label, QStringLiteral("Directory name:"));
    QCOMPARE(requests[0].echo, QLineEdit::Normal);
    QVERIFY(requests[0].text.isEmpty());
    QCOMPARE(asked.size(), refused ? 1 : 0);
    QCOMPARE(names(dialog.treeWidget), listed);
    // Making a folder does not enter it.
    QCOMPARE(dialog.currentDirectory(), start);
    // Nothing appears beside or above the current folder.
    QCOMPARE(QDir(folder->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList({ "inner" }));
}

void tst_FileChoosers::readChooserAcceptsListedFile()
{
    QVERIFY(QDir(folder->path()).mkpath("sub"));
    TestSupport::writeAll(folder->filePath("sub/in.txt"), "a");
    QString start = folder->path();
    QString caption;
    QStringList types { text };
    GetReadFileDialog dialog(start, caption, types, 0, 1);
    // OK with no file current does nothing.
    QVERIFY(dialog.treeWidget->currentItem() == nullptr);
    dialog.okButton->click();
    QCOMPARE(dialog.currentDirectory(), folder->path());
    emit dialog.treeWidget->itemDoubleClicked(entry(dialog.treeWidget, "sub"), 0);
    QCOMPARE(dialog.directoryEdit->text(), folder->filePath("sub"));
    // Entering sub made in.txt current by itself, so OK accepts it with no click on the file.
    dialog.okButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.fileName(), folder->filePath("sub/in.txt"));

    GetReadFileDialog up(start, caption, types, 0, 1);
    FileChooser::setHandler([&](const FileChooser::Request& r) {
        // The reply depends on the caption; a request with different wording gets an empty list
        // and the directory would not change.
        return r.caption == QLatin1String("Directory where the file is located")
            ? QStringList { folder->filePath("sub") }
            : QStringList();
    });
    up.directoryButton->click();
    QCOMPARE(up.currentDirectory(), folder->filePath("sub"));
    up.goUpButton->click();
    QCOMPARE(up.currentDirectory(), folder->path());
    // cleanup() does not reset this handler, so it is removed here, before the folder it refers to
    // is deleted.
    FileChooser::setHandler(nullptr);
}

void tst_FileChoosers::emptyStartFolder()
{
    QString start;
    QString caption;
    QStringList types { text };
    GetReadFileDialog reader(start, caption, types, 0, 1);
    GetWriteFileDialog writer(start, caption, types, 0, 1);
    // The expected folder is computed by the same helper instead of being written out, since it
    // depends on the machine.
    const QString expected = FolderBrowsing::startFolder(QString());
    QVERIFY(!expected.isEmpty());
    QCOMPARE(reader.currentDirectory(), expected);
    QCOMPARE(writer.currentDirectory(), expected);
    writer.fileNameEdit->setText("out");
    writer.okButton->click();
    // Should out.txt already exist there, the default reply Ok accepts the question, so the
    // returned name is the same.
    QCOMPARE(writer.fileName(), expected + "/out.txt");
}

void tst_FileChoosers::helpPages()
{
    QString start = folder->path();
    QString caption;
    QStringList types { text };
    GetReadFileDialog reader(start, caption, types, 0, 1);
    reader.helpButton->click();
    QCOMPARE(HelpBrowser::window()->textBrowser()->source(), QUrl("getreadfiledialog.htm"));
    GetWriteFileDialog writer(start, caption, types, 0, 1);
    writer.helpButton->click();
    // Both dialogs use the one shared help window, so the second click must replace the page shown
    // by the first.
    QCOMPARE(HelpBrowser::window()->textBrowser()->source(), QUrl("getwritefiledialog.htm"));
}

// The class is declared in a source file and uses Q_OBJECT, so the moc output has to be included
// after it; without that the meta-object code would be missing when linking.
VORN_TEST_MAIN(tst_FileChoosers)
#include "tst_filechoosers.moc"
