/*
 * Tests the data-file chooser on files whose headers are written by hand, so that counts, comments
 * and signatures can be wrong on purpose. prepareOpenFile() sets the folder and fills the tree;
 * from there activating a folder, the up button or the folder chooser changes the place, and
 * choosing a file ends the dialog with its path and read-only state. Window size and column widths
 * pass through the settings file, which init() deletes so that tests do not see each other's
 * values. cleanup() drops the chooser handler and closes the help window, as both outlive a
 * dialog.
 */
#include "dataitems.h"
#include "filechooser.h"
#include "folderbrowsing.h"
#include "helpbrowser.h"
#include "openfiledialog.h"
#include "refheader.h"
#include "settings.h"
#include "windowgeometry.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QtTest>
#include <sys/stat.h>

namespace
{
// The header bytes of a data file with the given counts and comment.
QByteArray headerBytes(
    int records, int deleted, const QString& comment, const QString& signature = refDataFile())
{
    // Only the fields the tests vary are set. The sizes given to setFieldText() are in UTF-16
    // units, so the comment's 36 take 72 bytes.
    RefHeader header;
    header.recordCount = qint16(records);
    header.deletedCount = qint16(deleted);
    RefHeader::setFieldText(header.comment, 36, comment);
    RefHeader::setFieldText(header.version, 5, QStringLiteral("4.00"));
    RefHeader::setFieldText(header.signature, 12, signature);
    return header.toByteArray();
}

QStringList columnInOpenfiledialog(QTreeWidget* tree, int n)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts << tree->topLevelItem(i)->text(n);
    return texts;
}

// Reads the file afresh through QSettings, not through the dialog. A key that was never written
// gives an invalid QVariant, which is how tests see that nothing was saved.
QVariant stored(const QString& key)
{
    QSettings file(Settings::programFilePath(), QSettings::IniFormat);
    return file.value(QStringLiteral("openFile/") + key);
}
} // namespace

// The data-file chooser: listing, the header probe, browsing, the choice and its settings.
class tst_OpenFileDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listsDataFilesThenFolders();
    void probe_data();
    void probe();
    void pipeIsNotProbed();
    void startFolder_data();
    void startFolder();
    void browsing();
    void otherFolderThroughChooser();
    void choiceWritesSettings();
    void storedSizeHeldToScreen();
    void storedWidths_data();
    void storedWidths();
    void okWithoutEntryDoesNothing();
    void helpPage_data();
    void helpPage();

private:
    QString write(const QString& name, const QByteArray& bytes);
    QTemporaryDir* folder = nullptr;
};

void tst_OpenFileDialog::init()
{
    // Must happen before a dialog is constructed, because the constructor already takes its size
    // and column widths from this file.
    QFile::remove(Settings::programFilePath());
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
}

void tst_OpenFileDialog::cleanup()
{
    // A handler may hold references to a test's local variables, so it must not stay installed
    // after that test has returned.
    FileChooser::setHandler(nullptr);
    delete folder;
    folder = nullptr;
    if (HelpBrowser::window())
        HelpBrowser::window()->close();
}

// Creates missing parent folders, so names like "sub/inner.ref" work. An empty result means the
// write failed.
QString tst_OpenFileDialog::write(const QString& name, const QByteArray& bytes)
{
    const QString path = folder->filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    return TestSupport::writeAll(path, bytes) ? path : QString();
}

void tst_OpenFileDialog::listsDataFilesThenFolders()
{
    write("Zeta.ref", headerBytes(12, 2, "last one"));
    write("alpha.ref", headerBytes(0, 0, "first"));
    // Not listed: the extension is matched with its case.
    write("b.REF", headerBytes(3, 0, "upper case"));
    // 12 stored less 13 deleted gives -1, which counts as no data file.
    write("neg.ref", headerBytes(12, 13, "more deleted than stored"));
    write("notes.txt", "plain text");
    write("other.ref", headerBytes(5, 0, "wrong signature", "RefDataFilf"));
    QVERIFY(QDir(folder->path()).mkpath("sub"));
    QVERIFY(QDir(folder->path()).mkpath(".hid"));
    QVERIFY(QDir(folder->path()).mkpath("Another"));

    OpenFileDialog dialog(0);
    QString start = folder->path();
    dialog.prepareOpenFile(nullptr, start);
    QTreeWidget* tree = dialog.treeWidget;
    // Files come first, then folders. Zeta.ref stands before alpha.ref because capitals sort ahead
    // of small letters. The hidden folder, the text file and the file with the wrong signature are
    // left out.
    QCOMPARE(columnInOpenfiledialog(tree, 0), QStringList({ "Zeta.ref", "alpha.ref", "Another", "sub" }));
    // The count is stored less deleted, 12 - 2 = 10, shown with a trailing space. Folders have no
    // count or comment.
    QCOMPARE(columnInOpenfiledialog(tree, 1), QStringList({ "10 ", "0 ", "", "" }));
    QCOMPARE(columnInOpenfiledialog(tree, 2), QStringList({ "last one", "first", "", "" }));
    QCOMPARE(tree->currentItem(), tree->topLevelItem(0));
    QVERIFY(tree->currentItem()->isSelected());
    QCOMPARE(dialog.directoryEdit->text(), folder->path());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Open a data file"));
}

void tst_OpenFileDialog::probe_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("comment");
    const QByteArray full = headerBytes(7, 2, "a comment");
    QTest::newRow("whole header") << full << 5 << "a comment";
    QTest::newRow("longer file") << full + QByteArray(4096, 'x') << 5 << "a comment";
    // 154 bytes still hold everything the probe needs, while 140 do not. A short file is thus
    // refused only when a needed part is missing.
    QTest::newRow("cut to 154 bytes") << full.left(154) << 5 << "a comment";
    QTest::newRow("cut to 140 bytes") << full.left(140) << -1 << "";
    QTest::newRow("empty") << QByteArray() << -1 << "";
    // An empty data file gives 0, which is valid and listed; only -1 means refused.
    QTest::newRow("no records") << headerBytes(0, 0, "") << 0 << "";
    QTest::newRow("negative count") << headerBytes(12, 13, "x") << -1 << "";
    // Overwrites the version text in the finished bytes. The file is still accepted, so the probe
    // does not go by the version.
    QTest::newRow("other version") << [] {
        QByteArray b = headerBytes(4, 0, "v");
        b.replace(122, 8, TestSupport::utf16le("9.99"));
        return b;
    }() << 4 << "v";
    QTest::newRow("signature case") << headerBytes(4, 0, "", "refdatafile") << -1 << "";
    // A comment without its NUL stops at the field's end.
    QTest::newRow("full comment field") << [] {
        QByteArray b = headerBytes(1, 0, "");
        // The comment field starts at byte 50 and its 72 bytes end at 122, where the version text
        // begins. With all 36 units filled there is no NUL between them, so a read that looked
        // only for one would run on into the version.
        b.replace(50, 72, TestSupport::utf16le(QString(36, QLatin1Char('c'))));
        return b;
    }() << 1 << QString(36, QLatin1Char('c'));
}

void tst_OpenFileDialog::probe()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, expected);
    QFETCH(QString, comment);
    QString path = write("probe.ref", bytes);
    OpenFileDialog dialog(0);
    // validate() and probeDataFile() must agree on the count; the second also hands back the
    // comment, which is compared only for files that are accepted.
    QCOMPARE(dialog.validate(path), expected);
    QString read;
    if (expected >= 0) {
        QCOMPARE(probeDataFile(path, &read), expected);
        QCOMPARE(read, comment);
    }
    // Listed only with a count of 0 or more.
    QString start = folder->path();
    dialog.prepareOpenFile(nullptr, start);
    // The listing has to follow the same rule as the probe: one row for a count of 0 or more, none
    // for -1.
    QCOMPARE(dialog.treeWidget->topLevelItemCount(), expected >= 0 ? 1 : 0);
    QString missing = folder->filePath("missing.ref");
    QCOMPARE(dialog.validate(missing), -1);
}

// A named pipe would block the chooser if it were opened for its header.
void tst_OpenFileDialog::pipeIsNotProbed()
{
    QString pipe = folder->filePath("pipe.ref");
    // The name ends in .ref, so only the kind of file can rule it out. Opening a pipe for reading
    // waits for a writer, so a mistake here would show as a hanging test rather than a failed one.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    write("real.ref", headerBytes(1, 0, ""));
    OpenFileDialog dialog(0);
    QCOMPARE(dialog.validate(pipe), -1);
    QString start = folder->path();
    dialog.prepareOpenFile(nullptr, start);
    QCOMPARE(columnInOpenfiledialog(dialog.treeWidget, 0), QStringList({ "real.ref" }));
}

void tst_OpenFileDialog::startFolder_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("documents");
    QTest::newRow("missing") << "/no/such/folder/here" << true;
    QTest::newRow("empty") << "" << true;
    // FILE and DIR stand for paths in the temporary folder. They are filled in by startFolder(),
    // because this data function runs before init() has created the folder.
    QTest::newRow("a file") << "FILE" << true;
    QTest::newRow("existing") << "DIR" << false;
}

void tst_OpenFileDialog::startFolder()
{
    QFETCH(QString, start);
    QFETCH(bool, documents);
    const QString file = write("a.txt", "x");
    if (start == "FILE")
        start = file;
    // The extra "/./" checks that the dialog reports a cleaned path: the expected text is the
    // plain folder path.
    if (start == "DIR")
        start = folder->path() + "/./";
    OpenFileDialog dialog(0);
    dialog.prepareOpenFile(nullptr, start);
    // A start that is not an existing folder falls back to the documents folder, or to the home
    // folder where that one does not exist.
    QString expected = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QFileInfo(expected).isDir())
        expected = QDir::homePath();
    if (!documents)
        expected = folder->path();
    QCOMPARE(dialog.currentDirectory(), expected);
    QVERIFY(QFileInfo(dialog.currentDirectory()).isAbsolute());
    QCOMPARE(dialog.directoryEdit->text(), expected);
}

void tst_OpenFileDialog::browsing()
{
    write("sub/inner.ref", headerBytes(2, 0, "inner"));
    write("top.ref", headerBytes(1, 0, "top"));
    QVERIFY(QDir(folder->path()).mkpath("sub/empty"));
    OpenFileDialog dialog(0);
    QString start = folder->path();
    dialog.prepareOpenFile(nullptr, start);
    QTreeWidget* tree = dialog.treeWidget;

    // A double click on a folder enters it; the first data file is current.
    emit tree->itemDoubleClicked(tree->topLevelItem(1), 2);
    QCOMPARE(dialog.currentDirectory(), folder->filePath("sub"));
    QCOMPARE(dialog.directoryEdit->text(), folder->filePath("sub"));
    QCOMPARE(columnInOpenfiledialog(tree, 0), QStringList({ "inner.ref", "empty" }));
    QCOMPARE(tree->currentItem()->text(0), QStringLiteral("inner.ref"));

    // A folder without data files leaves no entry current.
    dialog.activated(tree->topLevelItem(1));
    QCOMPARE(dialog.currentDirectory(), folder->filePath("sub/empty"));
    QCOMPARE(tree->topLevelItemCount(), 0);
    QVERIFY(tree->currentItem() == nullptr);

    // Two steps up, from sub/empty through sub to the start folder.
    dialog.goUpButton->click();
    dialog.goUpButton->click();
    QCOMPARE(dialog.currentDirectory(), folder->path());
    QCOMPARE(columnInOpenfiledialog(tree, 0), QStringList({ "top.ref", "sub" }));
    // Entering folders and going up must not close the dialog; only choosing a file does.
    QVERIFY(dialog.result() != QDialog::Accepted);

    // Going up at the root stays there.
    QString root = QStringLiteral("/");
    dialog.prepareOpenFile(nullptr, root);
    dialog.goUp();
    QCOMPARE(dialog.currentDirectory(), root);

    // The read-only box's state goes with the choice.
    dialog.prepareOpenFile(nullptr, start);
    dialog.readOnlyBox->setChecked(true);
    dialog.okButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.fileName(), folder->filePath("top.ref"));
    QVERIFY(dialog.readOnly());
}

void tst_OpenFileDialog::otherFolderThroughChooser()
{
    write("there/x.ref", headerBytes(1, 0, ""));
    QList<FileChooser::Request> requests;
    QString answer = folder->filePath("there");
    // Stands in for the folder dialog. It captures answer by reference, so changing the variable
    // later changes the next reply, and an empty list means the user cancelled.
    FileChooser::setHandler([&](const FileChooser::Request& r) {
        requests << r;
        return answer.isEmpty() ? QStringList() : QStringList { answer };
    });
    OpenFileDialog dialog(1);
    QString start = folder->path();
    dialog.prepareOpenFile(nullptr, start);
    dialog.directoryButton->click();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].mode, FileChooser::Folder);
    QCOMPARE(requests[0].caption, QStringLiteral("Directory where the file to open is located"));
    QCOMPARE(requests[0].folder, folder->path());
    QCOMPARE(requests[0].options, FileChooser::ShowDirsOnly | FileChooser::DontResolveSymlinks);
    QCOMPARE(dialog.currentDirectory(), answer);
    QCOMPARE(columnInOpenfiledialog(dialog.treeWidget, 0), QStringList({ "x.ref" }));

    // The second click is cancelled, so the folder chosen before stays.
    answer.clear();
    dialog.directoryButton->click();
    QCOMPARE(dialog.currentDirectory(), folder->filePath("there"));
}

void tst_OpenFileDialog::choiceWritesSettings()
{
    write("one.ref", headerBytes(1, 0, ""));
    QVERIFY(QDir(folder->path()).mkpath("sub"));
    {
        OpenFileDialog dialog(0);
        QString start = folder->path();
        dialog.prepareOpenFile(nullptr, start);
        dialog.resize(520, 470);
        dialog.activated(dialog.treeWidget->topLevelItem(1));
        dialog.goUp();
        dialog.cancelButton->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(dialog.fileName().isEmpty());
    }
    QVERIFY(!stored("dialogSize").isValid());
    QVERIFY(!stored("itemWidth").isValid());

    OpenFileDialog dialog(0);
    QString start = folder->path();
    dialog.prepareOpenFile(nullptr, start);
    dialog.resize(520, 470);
    dialog.treeWidget->setColumnWidth(0, 171);
    dialog.treeWidget->setColumnWidth(1, 61);
    // Activating a file chooses it without the OK button. This is the point where size and widths
    // are saved.
    dialog.activated(dialog.treeWidget->topLevelItem(0), 1);
    QCOMPARE(dialog.fileName(), folder->filePath("one.ref"));
    QVERIFY(!dialog.readOnly());
    QCOMPARE(stored("dialogSize").toSize(), QSize(520, 470));
    // Widths are stored as text and for the first two columns only.
    QCOMPARE(stored("itemWidth").toStringList(), QStringList({ "171", "61" }));

    // A new dialog picks up the saved values in its constructor, before prepareOpenFile() is
    // called.
    OpenFileDialog next(0);
    QCOMPARE(next.size(), QSize(520, 470));
    QCOMPARE(next.treeWidget->columnWidth(0), 171);
}

void tst_OpenFileDialog::storedWidths_data()
{
    QTest::addColumn<QStringList>("widths");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::newRow("none") << QStringList() << 140 << 50;
    // A list that is too short fills only the columns it has; the second keeps its default of 50.
    QTest::newRow("one") << QStringList({ "90" }) << 90 << 50;
    // Text that is no number is read as 0 and does not spoil the entry after it.
    QTest::newRow("not a number") << QStringList({ "wide", "70" }) << 0 << 70;
}

void tst_OpenFileDialog::storedWidths()
{
    QFETCH(QStringList, widths);
    QFETCH(int, first);
    QFETCH(int, second);
    if (!widths.isEmpty())
        Settings().write("openFile", "itemWidth", widths);
    OpenFileDialog dialog(0);
    // A width of 0 is as narrow as the header lets a columnInOpenfiledialog be.
    first = qMax(first, dialog.treeWidget->header()->minimumSectionSize());
    QCOMPARE(dialog.treeWidget->columnWidth(0), first);
    QCOMPARE(dialog.treeWidget->columnWidth(1), second);
    // Nothing was written for this row and init() removed the settings file, so the default window
    // size applies as well.
    if (widths.isEmpty())
        QCOMPARE(dialog.size(), QSize(400, 450));
}

void tst_OpenFileDialog::okWithoutEntryDoesNothing()
{
    QVERIFY(QDir(folder->path()).mkpath("only"));
    OpenFileDialog dialog(0);
    QString start = folder->path();
    dialog.prepareOpenFile(nullptr, start);
    // The only entry is a folder, and folders are not made current on opening.
    QVERIFY(dialog.treeWidget->currentItem() == nullptr);
    // OK must not enter the folder, choose anything or save settings when no entry is current.
    dialog.okButton->click();
    QCOMPARE(dialog.currentDirectory(), folder->path());
    QVERIFY(dialog.fileName().isEmpty());
    QVERIFY(!stored("dialogSize").isValid());
}

void tst_OpenFileDialog::helpPage_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("page");
    QTest::newRow("open") << 0 << "openfiledialog.htm";
    // Modes 0 and 1 share a page; mode 2, for deleting, has its own.
    QTest::newRow("new window") << 1 << "openfiledialog.htm";
    QTest::newRow("delete") << 2 << "deletefile.htm";
}

void tst_OpenFileDialog::helpPage()
{
    QFETCH(int, mode);
    QFETCH(QString, page);
    OpenFileDialog dialog(mode);
    dialog.helpButton->click();
    QVERIFY(HelpBrowser::window());
    QCOMPARE(HelpBrowser::window()->textBrowser()->source(), QUrl(page));
    // Also checks that the page is really there in the help folder, not just that its address was
    // set.
    QVERIFY(QFileInfo::exists(HelpBrowser::helpFolder() + "/" + page));
}

// A size stored on a larger screen, or a damaged one, opens held to this screen.
void tst_OpenFileDialog::storedSizeHeldToScreen()
{
    const QRect area(0, 0, 800, 800);
    setAvailableScreenArea(area);
    // The screen area is shared by the whole process, and QVERIFY returns from the function on
    // failure. The guard puts it back in either case, so other tests are not held to 800 by 800.
    const auto restore = qScopeGuard([] { setAvailableScreenArea(QRect()); });
    Settings().write("openFile", "dialogSize", QSize(20000, 15000));
    OpenFileDialog dialog(0);
    QVERIFY(dialog.width() <= area.width() && dialog.height() <= area.height());
}

VORN_TEST_MAIN(tst_OpenFileDialog)
#include "tst_openfiledialog.moc"
