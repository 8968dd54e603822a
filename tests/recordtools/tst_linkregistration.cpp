/*
 * Runs EnterLinkDialog::setLink on a small data set in a temporary folder and checks the text it
 * returns, the files it leaves and the messages it raises. init builds the folder, the model and
 * the handlers that collect questions and notices, and cleanup takes them down again. In standard
 * mode a copy goes into a folder for its record and the result is empty, while compatible mode
 * copies straight into papers/link and returns a Link: line for the Memo. An empty result can
 * therefore mean success or refusal, and the tests tell these apart by files, questions and
 * notices.
 */
#include "database.h"
#include "datamodel.h"
#include "enterlinkdialog.h"
#include "fadingdialog.h"
#include "filechooser.h"
#include "linkfixture.h"
#include "messages.h"
#include "savefilecommit.h"
#include "settings.h"
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

// Registering links: the folders and names a link is filed under, what happens to the
// source, and the questions on the way.
class TestLinkRegistration : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void nextName_data();
    void nextName();
    void registration_data();
    void registration();
    void sameNameTakenIsTold_data();
    void sameNameTakenIsTold();
    void overwriteAnswers();
    void folderMerge();
    void sourceRemoval_data();
    void sourceRemoval();
    void newRecordRefused();
    void copyOntoItself();
    void dialogPresetsAndStores();
    void setFoldersThroughLinks_data();
    void setFoldersThroughLinks();
    void originalThroughLinkKept_data();
    void originalThroughLinkKept();
    void longNameRegistered_data();
    void longNameRegistered();
    void failedCopyKeepsOriginal_data();
    void failedCopyKeepsOriginal();
    void fullMemoRefusesLink_data();
    void fullMemoRefusesLink();

private:
    static QByteArray bytes(const QString& path);
    QString link(const QString& path, int logical = 1);

    // Made in init and deleted in cleanup, which Qt Test calls around each data row too, so each
    // row starts with its own folder and model.
    QTemporaryDir* dir = nullptr;
    DataModel* model = nullptr;
    QString root;
    QString dataFile;
    // Filled by the message handler through the pointer given to keepMessages. Tests clear it
    // before a step whose questions they count.
    QStringList asked;
    QStringList notices;
    // Replies are queued before the call that will ask: overwriteAnswers queues No for one
    // registration and Ok for the next.
    QList<QMessageBox::StandardButton> answers;
};

// Gives the file's content, or a marker text if it cannot be opened, so that an absent file is not
// taken for an empty one and a failed comparison shows why.
QByteArray TestLinkRegistration::bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Registers path for record logical and returns what setLink gives: a Link: line, a web address or
// an empty text. The room left in the Memo, the last argument of setLink, is not passed here;
// fullMemoRefusesLink passes it.
QString TestLinkRegistration::link(const QString& path, int logical)
{
    return EnterLinkDialog::setLink(model, nullptr, dataFile, path, logical);
}

void TestLinkRegistration::init()
{
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
    // The canonical path has symbolic links resolved. A temporary folder can lie behind one, and
    // the tests look for paths below root in the messages.
    root = QDir(dir->path()).canonicalPath();
    // The base name of this file returns in the names expected below: the set's folder is papers,
    // and papers00001 belongs to record 1.
    dataFile = root + QStringLiteral("/papers.ref");
    model = new DataModel;
    // Two records, so 3 is the first number without one, which newRecordRefused uses.
    QVERIFY(LinkFixture::createSet(*model, dataFile, 2));
    model->setRecordAlignment();
    notices.clear();
    LinkFixture::keepMessages(&asked, &answers);
    FadingDialog::setHandler([this](const QString& text) { notices << text; });
    // Standard mode, unique names, and 0 for keeping the source. Tests that need other options set
    // them again.
    LinkFixture::setOptions(true, true, 0);
}

void TestLinkRegistration::cleanup()
{
    // The handlers write to members, and the chooser's to a local list of dialogPresetsAndStores,
    // so they must not outlast the test. The sync override is reset here too, because a failed
    // check leaves a test function early.
    Messages::setHandler(nullptr);
    FadingDialog::setHandler(nullptr);
    FileChooser::setHandler(nullptr);
    setSyncOverride(nullptr);
    // The model goes before the folder that holds its data file.
    delete model;
    model = nullptr;
    delete dir;
    dir = nullptr;
}

void TestLinkRegistration::nextName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("next");
    QTest::newRow("first") << "papers00123.pdf"
                           << "papers00123-1.pdf";
    QTest::newRow("second") << "papers00123-1.pdf"
                            << "papers00123-2.pdf";
    // A name that ends in a point keeps the point after the counter. Sources without a suffix get
    // such names, as the bare suffix row of registration_data shows.
    QTest::newRow("bare suffix") << "papers00123."
                                 << "papers00123-1.";
    // What follows the dash is not a number, so it is replaced by the counter and not extended:
    // my-papers00123 becomes my-1.
    QTest::newRow("dash in set name") << "my-papers00123.pdf"
                                      << "my-1.pdf";
    // The next number is one above the largest signed 32-bit integer, so the counter must not wrap
    // round to a negative value.
    QTest::newRow("huge counter") << "a-2147483647.pdf"
                                  << "a-2147483648.pdf";
    // The stem ends at the first point and the suffix begins at the last, so the b between them is
    // dropped.
    QTest::newRow("inner points") << "a.b.pdf"
                                  << "a-1.pdf";
}

void TestLinkRegistration::nextName()
{
    QFETCH(QString, name);
    QFETCH(QString, next);
    QCOMPARE(EnterLinkDialog::nextName(name), next);
}

void TestLinkRegistration::registration_data()
{
    QTest::addColumn<bool>("standard");
    QTest::addColumn<bool>("uniqueName");
    QTest::addColumn<QStringList>("sources"); // registered in turn, made first
    QTest::addColumn<QStringList>("results");
    QTest::addColumn<QStringList>("present"); // below root after the run
    QTest::addColumn<QStringList>("absent");
    // U+2028, the Unicode line separator, ends each Link: line that compatible mode returns.
    const QString sep = QString(QChar(0x2028));
    QTest::newRow("standard file")
        << true << true << QStringList { "in/a.pdf" } << QStringList { "" }
        << QStringList { "papers/link/papers00001/a.pdf", "in/a.pdf" } << QStringList {};
    // Subfolders are copied with their files, but the entry whose name starts with a point is left
    // out of the copy.
    QTest::newRow("standard folder with hidden entries")
        << true << true
        << QStringList { "in/scans/p1.png", "in/scans/deep/p2.png", "in/scans/.hidden" }
        << QStringList { "", "", "" }
        << QStringList { "papers/link/papers00001/scans/p1.png",
               "papers/link/papers00001/scans/deep/p2.png" }
        << QStringList { "papers/link/papers00001/scans/.hidden" };
    // Three files for one record need three names: the plain one first, then -1 and -2 in the
    // pattern nextName_data shows. No folder is made for the record in this mode.
    QTest::newRow("compatible unique names")
        << false << true << QStringList { "in/x.pdf", "in/y.pdf", "in/z.pdf" }
        << QStringList { "Link:papers00001.pdf" + sep, "Link:papers00001-1.pdf" + sep,
               "Link:papers00001-2.pdf" + sep }
        << QStringList { "papers/link/papers00001.pdf", "papers/link/papers00001-1.pdf",
               "papers/link/papers00001-2.pdf" }
        << QStringList { "papers/link/papers00001" };
    QTest::newRow("compatible bare suffix")
        << false << true << QStringList { "in/notes", "in2/notes" }
        << QStringList { "Link:papers00001." + sep, "Link:papers00001-1." + sep }
        << QStringList { "papers/link/papers00001.", "papers/link/papers00001-1." }
        << QStringList {};
    // With original names kept, the second a.pdf finds its name taken and yields an empty text.
    // sameNameTakenIsTold checks the message that goes with it.
    QTest::newRow("compatible same name taken")
        << false << false << QStringList { "in/a.pdf", "in2/a.pdf" }
        << QStringList { "Link:a.pdf" + sep, "" } << QStringList { "papers/link/a.pdf" }
        << QStringList {};
    // The scheme is matched by case: overwriteAnswers gets a lower-case address back as it is,
    // while this one is handled as a path and registers nothing.
    QTest::newRow("capital scheme is a path")
        << true << true << QStringList { "HTTPS://example.org/a.pdf" } << QStringList { "" }
        << QStringList {} << QStringList { "papers/link/papers00001/a.pdf" };
}

// Makes the source files first, each with its own relative path as content, then registers them in
// turn for record 1 and compares each result, and at the end the tree below root. Sources that
// look like addresses are neither created nor put under root.
void TestLinkRegistration::registration()
{
    QFETCH(bool, standard);
    QFETCH(bool, uniqueName);
    QFETCH(QStringList, sources);
    QFETCH(QStringList, results);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    LinkFixture::setOptions(standard, uniqueName, 0);
    for (const QString& source : sources) {
        if (!source.contains(QLatin1String("://")))
            QVERIFY(LinkFixture::makeFile(root + QLatin1Char('/') + source, source.toUtf8()));
    }
    for (int i = 0; i < sources.size(); ++i) {
        QString path = sources.at(i);
        if (!path.contains(QLatin1String("://")))
            path = root + QLatin1Char('/') + path;
        // A file in scans stands for its folder. The row with three such files therefore registers
        // in/scans three times, and the later rounds meet the copy already there.
        if (path.contains(QLatin1String("/scans/")))
            path = root + QStringLiteral("/in/scans");
        QCOMPARE(link(path), results.at(i));
    }
    for (const QString& name : present)
        QVERIFY2(QFileInfo::exists(root + QLatin1Char('/') + name), qPrintable(name));
    for (const QString& name : absent)
        QVERIFY2(!QFileInfo::exists(root + QLatin1Char('/') + name), qPrintable(name));
    // The copy holds the source's bytes.
    if (standard && sources.first() == QLatin1String("in/a.pdf"))
        QCOMPARE(bytes(root + "/papers/link/papers00001/a.pdf"), QByteArray("in/a.pdf"));
}

void TestLinkRegistration::sameNameTakenIsTold_data()
{
    QTest::addColumn<QString>("first"); // registered for record 1, its line put in its Memo
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("secondRecord");
    QTest::addColumn<QString>("holder");
    QTest::newRow("two files, two records")
        << "in/a.pdf"
        << "in2/a.pdf" << 2 << "record 1 names it in its Memo (Link:a.pdf)";
    QTest::newRow("one file, two records")
        << "in/a.pdf"
        << "in/a.pdf" << 2 << "record 1 names it in its Memo (Link:a.pdf)";
    QTest::newRow("two files, one record")
        << "in/a.pdf"
        << "in2/a.pdf" << 1 << "record 1 names it in its Memo (Link:a.pdf)";
    // An empty first skips the registration: the test puts the file into the link folder itself,
    // so there is no record for the message to name.
    QTest::newRow("a file there no record names")
        << ""
        << "in2/a.pdf" << 2 << "no record's Memo names it";
}

// With "Same as original name", a name the link folder already holds links nothing, and the
// user is told so, with the record whose link holds the name.
void TestLinkRegistration::sameNameTakenIsTold()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(int, secondRecord);
    QFETCH(QString, holder);
    LinkFixture::setOptions(false, false, 0);
    QVERIFY(LinkFixture::makeFile(root + "/in/a.pdf", "first file"));
    QVERIFY(LinkFixture::makeFile(root + "/in2/a.pdf", "second file"));
    if (first.isEmpty()) {
        QVERIFY(LinkFixture::makeFile(root + "/papers/link/a.pdf", "left there"));
    } else {
        const QString line = link(root + QLatin1Char('/') + first, 1);
        QCOMPARE(line, QStringLiteral("Link:a.pdf") + QChar(0x2028));
        // setLink only returns the line, so the test stores it itself, or record 1 would not name
        // the file. The line goes in front of item 10, the Memo, and bit 10 of modifiedItems marks
        // that item as changed for putRecord.
        tagDataItems record;
        model->clearItems(&record, PlainAccess);
        QCOMPARE(model->getRecord(1, &record), 0);
        record.item[10] = line + record.item[10];
        record.modifiedItems = 1 << 10;
        QVERIFY(DataBase::isStored(model->putRecord(1, &record)));
    }
    // Read before the second attempt, because the content differs by row: it is either the first
    // file or the one left there.
    const QByteArray held = bytes(root + "/papers/link/a.pdf");
    asked.clear();
    QCOMPARE(link(root + QLatin1Char('/') + second, secondRecord), QString());
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().contains(QDir::toNativeSeparators(root + QLatin1Char('/') + second))
            && asked.first().contains(QStringLiteral("already holds a file named a.pdf"))
            && asked.first().contains(holder),
        qPrintable(asked.first()));
    // Nothing was replaced.
    QCOMPARE(bytes(root + "/papers/link/a.pdf"), held);
}

// Registers one path three times. A free target raises no question, No keeps the first copy and
// gives no notice, and Ok replaces the copy and brings the second notice.
void TestLinkRegistration::overwriteAnswers()
{
    QVERIFY(LinkFixture::makeFile(root + "/in/a.pdf", "first"));
    QCOMPARE(link(root + "/in/a.pdf"), QString());
    QCOMPARE(notices, QStringList { "Link registration is done" });
    QVERIFY(LinkFixture::makeFile(root + "/in/a.pdf", "second"));
    answers << QMessageBox::No;
    QCOMPARE(link(root + "/in/a.pdf"), QString());
    QCOMPARE(asked, QStringList { "The same directory/file exists.  Overwrite?" });
    QCOMPARE(notices.size(), 1);
    QCOMPARE(bytes(root + "/papers/link/papers00001/a.pdf"), QByteArray("first"));
    answers << QMessageBox::Ok;
    QCOMPARE(link(root + "/in/a.pdf"), QString());
    QCOMPARE(notices.size(), 2);
    QCOMPARE(bytes(root + "/papers/link/papers00001/a.pdf"), QByteArray("second"));

    // Web addresses and empty text make no folder at all.
    QVERIFY(QDir(root + "/papers").removeRecursively());
    QCOMPARE(link(QStringLiteral("https://example.org/x?a=1&b")),
        QStringLiteral("https://example.org/x?a=1&b"));
    QCOMPARE(link(QStringLiteral("http://example.org")), QStringLiteral("http://example.org"));
    QCOMPARE(link(QString()), QString());
    // Compatible mode is tried with blanks alone, which count as empty text and must not make the
    // link folder either.
    LinkFixture::setOptions(false, true, 0);
    QCOMPARE(link(QStringLiteral("   ")), QString());
    QVERIFY(!QFileInfo::exists(root + "/papers"));
}

// Registering a folder again merges it into the copy: keep.png is gone from the source but stays
// in the copy, same.png takes the new bytes, and added.png joins them.
void TestLinkRegistration::folderMerge()
{
    QVERIFY(LinkFixture::makeFile(root + "/in/scans/keep.png", "old"));
    QVERIFY(LinkFixture::makeFile(root + "/in/scans/same.png", "old"));
    // The closing slash must not change the target. The copy still lands under scans, where the
    // second call, made without the slash, meets it.
    QCOMPARE(link(root + "/in/scans/"), QString());
    QVERIFY(QFile::remove(root + "/in/scans/keep.png"));
    QVERIFY(LinkFixture::makeFile(root + "/in/scans/same.png", "new"));
    QVERIFY(LinkFixture::makeFile(root + "/in/scans/added.png", "new"));
    QCOMPARE(link(root + "/in/scans"), QString());
    const QString unique = root + "/papers/link/papers00001/scans/";
    QCOMPARE(bytes(unique + "keep.png"), QByteArray("old"));
    QCOMPARE(bytes(unique + "same.png"), QByteArray("new"));
    QCOMPARE(bytes(unique + "added.png"), QByteArray("new"));

    // A folder is refused in compatible mode.
    LinkFixture::setOptions(false, true, 1);
    asked.clear();
    QCOMPARE(link(root + "/in/scans"), QString());
    QCOMPARE(asked, QStringList { "Directory is not accepted in the current mode!" });
    // The option set above is 1, which deletes sources, so this shows that a refusal leaves the
    // folder where it was.
    QVERIFY(QFileInfo::exists(root + "/in/scans/added.png"));
}

// The rows show 0 keeping the source, 1 deleting it and 2 leaving it to the answer. Values outside
// that range are covered too: 7 deletes and -3 keeps.
void TestLinkRegistration::sourceRemoval_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("removed");
    QTest::newRow("preserve") << 0 << QMessageBox::Ok << false;
    QTest::newRow("delete") << 1 << QMessageBox::Ok << true;
    QTest::newRow("confirm ok") << 2 << QMessageBox::Ok << true;
    QTest::newRow("confirm no") << 2 << QMessageBox::No << false;
    QTest::newRow("above range deletes") << 7 << QMessageBox::Ok << true;
    QTest::newRow("below range keeps") << -3 << QMessageBox::Ok << false;
}

void TestLinkRegistration::sourceRemoval()
{
    QFETCH(int, option);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, removed);
    LinkFixture::setOptions(true, true, option);
    QVERIFY(LinkFixture::makeFile(root + "/in/a.pdf"));
    answers << answer;
    QCOMPARE(link(root + "/in/a.pdf"), QString());
    QVERIFY(QFileInfo::exists(root + "/papers/link/papers00001/a.pdf"));
    QCOMPARE(!QFileInfo::exists(root + "/in/a.pdf"), removed);

    // A source whose copy was not made always stays: here a folder of its name is in the
    // way and cannot be replaced by a file.
    QVERIFY(LinkFixture::makeFile(root + "/in/b.pdf"));
    QVERIFY(LinkFixture::makeFile(root + "/papers/link/papers00001/b.pdf/inner"));
    // In rows that ask nothing, the reply queued for a.pdf is still waiting. It is dropped so that
    // it cannot answer a later question.
    answers.clear();
    asked.clear();
    QCOMPARE(link(root + "/in/b.pdf"), QString());
    QVERIFY(QFileInfo::exists(root + "/in/b.pdf"));
    QVERIFY(asked.last().startsWith("Existing target ["));

    // A folder source stays whatever the option says.
    QVERIFY(LinkFixture::makeFile(root + "/in/folder/f.txt"));
    answers.clear();
    QCOMPARE(link(root + "/in/folder"), QString());
    QVERIFY(QFileInfo::exists(root + "/in/folder/f.txt"));
    QVERIFY(QFileInfo::exists(root + "/papers/link/papers00001/folder/f.txt"));
}

void TestLinkRegistration::newRecordRefused()
{
    QVERIFY(LinkFixture::makeFile(root + "/in/a.pdf"));
    // Deletion is switched on so that a source removed despite the refusal would be noticed. The
    // check on papers shows that the refusal also comes before any folder is made.
    LinkFixture::setOptions(true, true, 1);
    QCOMPARE(link(root + "/in/a.pdf", 3), QString());
    QCOMPARE(asked, QStringList { "Save the new record before linking files to it." });
    QVERIFY(QFileInfo::exists(root + "/in/a.pdf"));
    QVERIFY(!QFileInfo::exists(root + "/papers"));
    // Web addresses need no record folder.
    QCOMPARE(link(QStringLiteral("https://example.org"), 3), QStringLiteral("https://example.org"));
}

void TestLinkRegistration::copyOntoItself()
{
    // Source and target are the same file here. With deletion on, handling it as an ordinary copy
    // would remove the only one there is.
    LinkFixture::setOptions(true, true, 1);
    QVERIFY(LinkFixture::makeFile(root + "/papers/link/papers00002/a.pdf", "kept"));
    QCOMPARE(link(root + "/papers/link/papers00002/a.pdf", 2), QString());
    QCOMPARE(bytes(root + "/papers/link/papers00002/a.pdf"), QByteArray("kept"));
    // Nor is a folder copied into itself.
    QCOMPARE(link(root + "/papers/link", 2), QString());
    // This target would lie inside its own source, papers/link, so the copy would run into its own
    // output.
    QVERIFY(!QFileInfo::exists(root + "/papers/link/papers00002/link"));
}

void TestLinkRegistration::dialogPresetsAndStores()
{
    // Compatible mode, original names and a question before deleting all differ from what init
    // sets, so the buttons show that the dialog reads the settings.
    LinkFixture::setOptions(false, false, 2);
    EnterLinkDialog dialog;
    QVERIFY(dialog.confirmButton->isChecked());
    QVERIFY(dialog.sameNameButton->isChecked());
    QVERIFY(!dialog.nameGroupBox->isHidden());
    QVERIFY(dialog.link().isEmpty());
    dialog.startEnterLink(root);
    QStringList folders;
    // Returns an empty list, as a cancelled chooser would, and notes the folder it was asked to
    // open.
    FileChooser::setHandler([&folders](const FileChooser::Request& request) {
        folders << request.folder;
        return QStringList();
    });
    // Typed text does not survive a chooser that returns nothing, which is why the address is
    // entered only after that call.
    dialog.fileEdit->setText(QStringLiteral("typed"));
    dialog.getFileName();
    QCOMPARE(folders, QStringList { root + "/" });
    QVERIFY(dialog.fileEdit->text().isEmpty());
    dialog.fileEdit->setText(QStringLiteral("https://example.org"));
    dialog.deleteButton->setChecked(true);
    dialog.uniqueNameButton->setChecked(true);
    // enterLink accepts the dialog, makes the text available through link() and stores both
    // choices under the keys read below.
    dialog.enterLink();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.link(), QStringLiteral("https://example.org"));
    Settings settings;
    QCOMPARE(settings.read("link", "deleteFile", 0).toInt(), 1);
    QCOMPARE(settings.read("link", "uniqueName", false).toBool(), true);
    LinkFixture::setOptions(true, true, 0);
    EnterLinkDialog standard;
    QVERIFY(standard.nameGroupBox->isHidden());
    QVERIFY(standard.preserveButton->isChecked());
}

void TestLinkRegistration::setFoldersThroughLinks_data()
{
    QTest::addColumn<QString>("linked"); // below root, made a link to the victim folder
    QTest::addColumn<bool>("standard");
    QTest::addColumn<bool>("source"); // a file of that name there already
    QTest::newRow("set folder, standard") << "papers" << true << false;
    QTest::newRow("link folder, standard") << "papers/link" << true << false;
    // The folder behind the link already holds a paper.pdf, which a copy made through the link
    // could overwrite. The row is for standard mode only, since compatible mode has no record
    // folder.
    QTest::newRow("record folder, standard") << "papers/link/papers00001" << true << true;
    QTest::newRow("set folder, compatible") << "papers" << false << false;
    QTest::newRow("link folder, compatible") << "papers/link" << false << false;
}

// Registering never copies into a folder reached through a symbolic link, and says so.
void TestLinkRegistration::setFoldersThroughLinks()
{
    QFETCH(QString, linked);
    QFETCH(bool, standard);
    QFETCH(bool, source);
    const QString victim = root + "/victim";
    QVERIFY(QDir().mkpath(victim));
    if (source)
        QVERIFY(LinkFixture::makeFile(victim + "/paper.pdf", "victim's"));
    // Only the parents are made, because the last part of the path must be free for the symbolic
    // link.
    QVERIFY(QDir().mkpath(QFileInfo(root + "/" + linked).absolutePath()));
    QVERIFY(QFile::link(victim, root + "/" + linked));
    QVERIFY(LinkFixture::makeFile(root + "/in/paper.pdf", "new"));
    const auto before = TestSupport::treeSnapshot(victim);
    // With deletion on, the source would vanish if the refused copy were taken for done.
    LinkFixture::setOptions(standard, false, 1);
    QCOMPARE(link(root + "/in/paper.pdf"), QString());
    QCOMPARE(TestSupport::treeSnapshot(victim), before);
    QCOMPARE(asked.size(), 1);
    // The bracket closes the path in the message, so the text must name the linked folder itself
    // and not one further down.
    QVERIFY(asked.first().contains(root + "/" + linked + "]"));
    // Nothing was registered, so the source stays.
    QCOMPARE(bytes(root + "/in/paper.pdf"), QByteArray("new"));
    QVERIFY(notices.isEmpty());
}

void TestLinkRegistration::originalThroughLinkKept_data()
{
    QTest::addColumn<bool>("standard");
    QTest::addColumn<int>("deleteFile");
    QTest::newRow("standard, delete") << true << 1;
    QTest::newRow("standard, confirmed") << true << 2;
    QTest::newRow("compatible, delete") << false << 1;
}

// An original picked through a symbolic link in the set's folders is copied, but not
// deleted where the link leads; the user is told which path was kept.
void TestLinkRegistration::originalThroughLinkKept()
{
    QFETCH(bool, standard);
    QFETCH(int, deleteFile);
    const QString victim = root + "/victim";
    QVERIFY(LinkFixture::makeFile(victim + "/paper.pdf", "victim's"));
    QVERIFY(QDir().mkpath(root + "/papers/link"));
    QVERIFY(QFile::link(victim, root + "/papers/link/elsewhere"));
    // The path runs through the symbolic link, so removing the source by this path would delete
    // the paper.pdf in victim.
    const QString source = root + "/papers/link/elsewhere/paper.pdf";
    LinkFixture::setOptions(standard, false, deleteFile);
    link(source);
    QCOMPARE(bytes(victim + "/paper.pdf"), QByteArray("victim's"));
    // Filtered by path, because asked may also hold the question that confirms a deletion.
    QCOMPARE(asked.filter(root + "/papers/link/elsewhere]").size(), 1);
    // Another original, reached without a link, still goes as asked.
    QVERIFY(LinkFixture::makeFile(root + "/in/other.pdf", "other"));
    link(root + "/in/other.pdf");
    QVERIFY(!QFileInfo::exists(root + "/in/other.pdf"));
}

namespace
{
// A disk that takes the bytes but reports its error when they are synced or closed.
bool everySyncFails(int)
{
    // This value ends up in the message: failedCopyKeepsOriginal looks for its system text,
    // Input/output error.
    errno = EIO;
    return false;
}

// The files below folder, by path relative to it.
QStringList filesBelow(const QString& folder)
{
    // Hidden and system files are listed too, so that a temporary file left behind is seen. The
    // list is sorted because the iterator promises no order.
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}
} // namespace

void TestLinkRegistration::longNameRegistered_data()
{
    QTest::addColumn<bool>("standard");
    QTest::addColumn<int>("bytes");
    QTest::newRow("standard, 246 bytes") << true << 246;
    QTest::newRow("standard, 250 bytes") << true << 250;
    // 255 bytes is the usual limit for one file name on Linux file systems, so a temporary name
    // with anything added to it could not be created.
    QTest::newRow("standard, 255 bytes") << true << 255;
    QTest::newRow("compatible, same name, 250 bytes") << false << 250;
}

// A file whose name is as long as a name may be is copied and registered: the copy is
// not made under a longer name first.
void TestLinkRegistration::longNameRegistered()
{
    QFETCH(bool, standard);
    // Hides the member function of the same name, hence this->bytes further down.
    QFETCH(int, bytes);
    LinkFixture::setOptions(standard, false, 1);
    // Two-byte letters, as titles in many languages have them.
    QString name = QString(QChar(0x00e9)).repeated((bytes - 4) / 2) + QStringLiteral(".pdf");
    // An odd total needs one single-byte letter. For 255, (255 - 4) / 2 gives 125 letters of two
    // bytes, so 250 bytes and 4 for the suffix make 254, and the added letter makes 255.
    if (name.toUtf8().size() < bytes)
        name.prepend(QLatin1Char('a'));
    QCOMPARE(name.toUtf8().size(), bytes);
    const QByteArray content(20000, 'p');
    QVERIFY(LinkFixture::makeFile(root + "/in/" + name, content));
    const QString result = link(root + "/in/" + name);
    const QString placed
        = standard ? root + "/papers/link/papers00001/" + name : root + "/papers/link/" + name;
    QCOMPARE(result, standard ? QString() : "Link:" + name + QChar(0x2028));
    QCOMPARE(this->bytes(placed), content);
    QVERIFY(!QFileInfo::exists(root + "/in/" + name));
    // The copy must be the only file below papers, with no partial or temporary one beside it.
    QCOMPARE(filesBelow(root + "/papers"),
        QStringList { QDir(root + "/papers").relativeFilePath(placed) });
    QVERIFY2(asked.isEmpty(), qPrintable(asked.join(QLatin1Char('\n'))));
}

void TestLinkRegistration::failedCopyKeepsOriginal_data()
{
    QTest::addColumn<bool>("standard");
    QTest::newRow("standard") << true;
    QTest::newRow("compatible") << false;
}

// On a disk that reports its write errors only at sync or close, the copy is not taken
// for whole: the original stays although the option deletes it, nothing is left in the
// link folder, and the failure is told with the file and the reason.
void TestLinkRegistration::failedCopyKeepsOriginal()
{
    QFETCH(bool, standard);
    LinkFixture::setOptions(standard, true, 1);
    const QByteArray content(20000, 'p');
    QVERIFY(LinkFixture::makeFile(root + "/in/paper.pdf", content));
    // In force for this one call and taken back before the checks, so that they run with normal
    // syncing.
    setSyncOverride(everySyncFails);
    const QString result = link(root + "/in/paper.pdf");
    setSyncOverride(nullptr);
    QCOMPARE(result, QString());
    QCOMPARE(bytes(root + "/in/paper.pdf"), content);
    // filesBelow lists files alone, so folders made for the copy may remain.
    QCOMPARE(filesBelow(root + "/papers"), QStringList());
    QCOMPARE(notices, QStringList());
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().contains(root + "/in/paper.pdf"), qPrintable(asked.first()));
    QVERIFY2(asked.first().contains("Input/output error"), qPrintable(asked.first()));
}

void TestLinkRegistration::fullMemoRefusesLink_data()
{
    QTest::addColumn<bool>("web");
    QTest::addColumn<int>("room");
    QTest::addColumn<bool>("taken");
    // "Link:papers00001.pdf" is 20 characters.
    QTest::newRow("file, room left") << false << 20 << true;
    // The line is taken with room for exactly 20 characters, though compatible mode ends it with a
    // separator, so the separator is not counted.
    QTest::newRow("file, one short") << false << 19 << false;
    QTest::newRow("web address, room left") << true << 25 << true;
    QTest::newRow("web address, one short") << true << 24 << false;
}

// A Memo that an update filled: a link line that would push the end of the Memo (the
// user's own Link lines among it) out is refused, naming why, before anything is copied.
void TestLinkRegistration::fullMemoRefusesLink()
{
    QFETCH(bool, web);
    QFETCH(int, room);
    QFETCH(bool, taken);
    LinkFixture::setOptions(false, true, 0);
    QVERIFY(LinkFixture::makeFile(root + "/in/x.pdf", "x"));
    const QString path
        = web ? QStringLiteral("https://example.org/a.pdf") : root + QStringLiteral("/in/x.pdf");
    const QString line = EnterLinkDialog::setLink(model, nullptr, dataFile, path, 1, room);
    QCOMPARE(line.isEmpty(), !taken);
    // An address is only returned as text and copies nothing, so the copy is expected just for a
    // file that was taken.
    QCOMPARE(QFileInfo::exists(root + "/papers/link/papers00001.pdf"), taken && !web);
    QVERIFY(QFileInfo::exists(root + "/in/x.pdf"));
    QCOMPARE(asked.size(), taken ? 0 : 1);
    if (!taken)
        QVERIFY2(asked.first().contains(QStringLiteral("room for %1 more characters").arg(room)),
            qPrintable(asked.first()));
    // The room a Memo leaves: its capacity less its text and the joiner.
    QCOMPARE(EnterLinkDialog::memoRoom(QString(), 2000), 2000);
    // 2000 - 1990 leaves 10, and the joiner takes 4 of them, which gives 6. The empty Memo above
    // needs no joiner. With 1999 characters the sum would be -3, and the result is held at 0.
    QCOMPARE(EnterLinkDialog::memoRoom(QString(1990, QLatin1Char('a')), 2000), 6);
    QCOMPARE(EnterLinkDialog::memoRoom(QString(1999, QLatin1Char('a')), 2000), 0);
}

VORN_TEST_MAIN(TestLinkRegistration)
#include "tst_linkregistration.moc"
