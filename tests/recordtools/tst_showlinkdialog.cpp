#include "desktop.h"
#include "filewidget.h"
#include "messages.h"
#include "settings.h"
#include "showlinkdialog.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>

// The link viewer: reading Memo links, finding their files, and what it refuses to open
// or delete.
class TestShowLinkDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void memoLines_data();
    void memoLines();
    void listsAndCounts();
    void nothingToShow();
    void lookupOrder();
    void hostileLinksNotOpened_data();
    void hostileLinksNotOpened();
    void deleteMemoLinks();
    void treeRefusesLinksOut();
    void treeDeletes();
    void settingsOnlyOnOpening();
    void setFoldersThroughLinks_data();
    void setFoldersThroughLinks();
    void deleteLeavesOtherRecordsFiles();
    void treeDeleteNamesOtherRecords_data();
    void treeDeleteNamesOtherRecords();

private:
    static bool makeFile(
        const QString& path, QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner);
    static void focusOn(QWidget* widget);
    bool startDialog(ShowLinkDialog& dialog, QString memo, int number = 123);
    QStringList listTexts(const ShowLinkDialog& dialog) const;

    QTemporaryDir* dir = nullptr;
    QString root;
    QString associated;
    QList<QUrl> opened;
    QStringList told;
    QList<QMessageBox::StandardButton> answers;
};

bool TestShowLinkDialog::makeFile(const QString& path, QFile::Permissions permissions)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
        return false;
    file.close();
    return file.setPermissions(permissions);
}

void TestShowLinkDialog::focusOn(QWidget* widget)
{
    QFocusEvent event(QEvent::FocusIn);
    QCoreApplication::sendEvent(widget, &event);
}

bool TestShowLinkDialog::startDialog(ShowLinkDialog& dialog, QString memo, int number)
{
    QString base = QStringLiteral("papers");
    QString folder = associated;
    return dialog.start(folder, base, number, memo);
}

QStringList TestShowLinkDialog::listTexts(const ShowLinkDialog& dialog) const
{
    QStringList texts;
    for (int row = 0; row < dialog.linkedFileWidget->count(); ++row)
        texts << dialog.linkedFileWidget->item(row)->text();
    return texts;
}

void TestShowLinkDialog::init()
{
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
    root = QDir(dir->path()).canonicalPath();
    associated = root + QStringLiteral("/papers");
    QVERIFY(QDir().mkpath(associated + "/link"));
    opened.clear();
    told.clear();
    answers.clear();
    Desktop::setUrlHandler([this](const QUrl& url) {
        opened << url;
        return true;
    });
    Messages::setHandler([this](const Messages::Request& request) {
        told << request.text;
        return answers.isEmpty() ? QMessageBox::Ok : answers.takeFirst();
    });
    Settings settings;
    settings.remove(QStringLiteral("showLink"));
    settings.remove(QStringLiteral("link"));
}

void TestShowLinkDialog::cleanup()
{
    Desktop::setUrlHandler(nullptr);
    Messages::setHandler(nullptr);
    delete dir;
    dir = nullptr;
}

void TestShowLinkDialog::memoLines_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("lower-case link, blank") << "link: a.pdf" << QStringList { "a.pdf" };
    QTest::newRow("drive letter") << "Link: C:\\papers\\x.pdf" << QStringList {};
    QTest::newRow("link alone") << "Link:   " << QStringList {};
    QTest::newRow("web addresses")
        << "http://a.org<br>https://b.org<br> http://c.org<br>HTTP://d.org"
        << QStringList { "http://a.org", "https://b.org" };
    QTest::newRow("separators alike")
        << "Link:a.pdf<BR>Link:b.pdf\r\nLink:c.pdf\rLink:d.pdf\nLink:e.pdf<Br><br>\r\n"
        << QStringList { "a.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf" };
    QTest::newRow("backslashes") << "Link:sub\\b.pdf" << QStringList { "sub/b.pdf" };
    QTest::newRow("link to web address")
        << "Link: https://x.org" << QStringList { "https://x.org" };
    QTest::newRow("other lines") << "Note<br>See Link:a.pdf" << QStringList {};
}

void TestShowLinkDialog::memoLines()
{
    QFETCH(QString, memo);
    QFETCH(QStringList, listed);
    ShowLinkDialog dialog;
    QCOMPARE(startDialog(dialog, memo), !listed.isEmpty());
    QCOMPARE(listTexts(dialog), listed);
    QCOMPARE(dialog.linkedFileWidget->isHidden(), listed.isEmpty());
}

void TestShowLinkDialog::listsAndCounts()
{
    const QString unique = associated + "/link/papers00007";
    QVERIFY(makeFile(unique + "/a.pdf"));
    QVERIFY(makeFile(unique + "/noSuffix"));
    QVERIFY(makeFile(unique + "/scans/p1.png"));
    QVERIFY(makeFile(unique + "/.hidden.txt"));
    ShowLinkDialog dialog;
    QVERIFY(startDialog(dialog, QString(), 7));
    QCOMPARE(dialog.focusedList(), 0);
    QVERIFY(!dialog.fileTreeWidget->isHidden());
    QCOMPARE(dialog.fileTreeWidget->topLevelItemCount(), 2); // a.pdf, then scans
    QCOMPARE(dialog.fileTreeWidget->topLevelItem(0)->text(0), QStringLiteral("a.pdf"));
    QTreeWidgetItem* scans = dialog.fileTreeWidget->topLevelItem(1);
    QCOMPARE(scans->text(0), QStringLiteral("scans"));
    QVERIFY(scans->text(1).isEmpty());
    QCOMPARE(scans->childCount(), 1);
    QCOMPARE(dialog.fileTreeWidget->getFileName(scans->child(0)), unique + "/scans/p1.png");
    QCOMPARE(dialog.fileTreeWidget->result(), QStringList { unique + "/a.pdf" });
    QVERIFY(FileWidget::validate("a.pdf", "*.*"));
    QVERIFY(!FileWidget::validate("noSuffix", "*.*"));
    QVERIFY(!FileWidget::validate("A.PDF", "*.pdf"));
    QVERIFY(FileWidget::validate("x1.pdf", "x?.[p]df"));
}

void TestShowLinkDialog::nothingToShow()
{
    ShowLinkDialog dialog;
    QVERIFY(!startDialog(dialog, QStringLiteral("Note only")));
    QVERIFY(makeFile(associated + "/link/papers00123/noSuffix"));
    ShowLinkDialog second;
    QVERIFY(!startDialog(second, QString()));
    QVERIFY(second.fileTreeWidget->isHidden());
    QCOMPARE(second.focusedList(), 1);
}

void TestShowLinkDialog::lookupOrder()
{
    const QString outside = root + "/library";
    QVERIFY(makeFile(associated + "/link/both.pdf"));
    QVERIFY(makeFile(outside + "/both.pdf"));
    QVERIFY(makeFile(outside + "/only.pdf"));
    QVERIFY(makeFile(associated + "/assoc.pdf"));
    Settings().write(QStringLiteral("link"), QStringLiteral("linkPath"),
        QStringLiteral("/nonexistent::") + outside);
    ShowLinkDialog dialog;
    QVERIFY(startDialog(dialog, QStringLiteral("Link:both.pdf")));
    QCOMPARE(dialog.locateLinkedItem("both.pdf"), associated + "/link/both.pdf");
    QCOMPARE(dialog.locateLinkedItem("assoc.pdf"), associated + "/assoc.pdf");
    QCOMPARE(dialog.locateLinkedItem("only.pdf"), outside + "/only.pdf");
    QCOMPARE(dialog.locateLinkedItem(outside + "/only.pdf"), outside + "/only.pdf");
    QCOMPARE(dialog.locateLinkedItem("none.pdf"), QString());
    QCOMPARE(dialog.showLinkedItems({ "both.pdf", "https://example.org/a b" }), 2);
    QCOMPARE(opened,
        (QList<QUrl> { QUrl::fromLocalFile(associated + "/link/both.pdf"),
            QUrl(QStringLiteral("https://example.org/a b")) }));
    QVERIFY(told.isEmpty());
}

void TestShowLinkDialog::hostileLinksNotOpened_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("climbs out") << "../../outside.txt";
    QTest::newRow("absolute elsewhere") << "%root/outside.txt";
    QTest::newRow("symlink out") << "out.txt";
    QTest::newRow("folder symlink out") << "dir/outside.txt";
    QTest::newRow("executable") << "run.sh";
    QTest::newRow("desktop entry") << "start.desktop";
    QTest::newRow("missing") << "none.pdf";
}

void TestShowLinkDialog::hostileLinksNotOpened()
{
    QFETCH(QString, text);
    text.replace(QLatin1String("%root"), root);
    QVERIFY(makeFile(root + "/outside.txt"));
    QVERIFY(QFile::link(root + "/outside.txt", associated + "/link/out.txt"));
    QVERIFY(QFile::link(root, associated + "/link/dir"));
    QVERIFY(makeFile(
        associated + "/link/run.sh", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(makeFile(associated + "/link/start.desktop"));
    ShowLinkDialog dialog;
    QVERIFY(startDialog(dialog, QStringLiteral("Link:") + text));
    QCOMPARE(dialog.showLinkedItems({ text }), 0);
    QVERIFY(opened.isEmpty());
    QCOMPARE(told.size(), 1);

    // Deleting the link takes its Memo line, never a file outside the link folder.
    told.clear();
    focusOn(dialog.linkedFileWidget);
    dialog.removeItem();
    QCOMPARE(dialog.getDeletedLinks(), QStringList { QStringLiteral("Link:") + text });
    QVERIFY(QFileInfo::exists(root + "/outside.txt"));
    QVERIFY(QFileInfo::exists(associated + "/link/dir"));
}

void TestShowLinkDialog::deleteMemoLinks()
{
    QVERIFY(makeFile(associated + "/link/a.pdf"));
    QVERIFY(makeFile(associated + "/link/sub/b.pdf"));
    QVERIFY(makeFile(associated + "/kept.pdf"));
    QVERIFY(makeFile(root + "/target.pdf"));
    QVERIFY(QFile::link(root + "/target.pdf", associated + "/link/linked.pdf"));
    ShowLinkDialog dialog;
    QVERIFY(startDialog(dialog,
        QStringLiteral(
            "link: a.pdf<br>Link:sub\\b.pdf<br>Link:kept.pdf<br>https://x.org<br>Note")));
    focusOn(dialog.linkedFileWidget);
    QCOMPARE(dialog.focusedList(), 1);
    answers << QMessageBox::No;
    dialog.removeItem();
    QVERIFY(dialog.getDeletedLinks().isEmpty());
    QVERIFY(QFileInfo::exists(associated + "/link/a.pdf"));
    for (int i = 0; i < 4; ++i)
        dialog.removeItem();
    QCOMPARE(dialog.getDeletedLinks(),
        (QStringList { "link: a.pdf", "Link:sub\\b.pdf", "Link:kept.pdf", "https://x.org" }));
    QVERIFY(!QFileInfo::exists(associated + "/link/a.pdf"));
    QVERIFY(!QFileInfo::exists(associated + "/link/sub/b.pdf"));
    // Found beside the link folder: the line goes, the file stays and the user is told.
    QVERIFY(QFileInfo::exists(associated + "/kept.pdf"));
    QCOMPARE(told.filter(associated + "/kept.pdf").size(), 1);
    // An emptied list: Delete does nothing.
    const int questions = told.size();
    dialog.removeItem();
    QCOMPARE(told.size(), questions);

    // A symbolic link in the link folder goes as a link; what it leads to stays.
    ShowLinkDialog second;
    QVERIFY(startDialog(second, QStringLiteral("Link:linked.pdf")));
    focusOn(second.linkedFileWidget);
    second.removeItem();
    QVERIFY(!QFileInfo(associated + "/link/linked.pdf").isSymLink());
    QVERIFY(QFileInfo::exists(root + "/target.pdf"));
}

void TestShowLinkDialog::treeRefusesLinksOut()
{
    const QString unique = associated + "/link/papers00123";
    QVERIFY(makeFile(unique + "/a.pdf"));
    QVERIFY(makeFile(root + "/private/secret.pdf"));
    QVERIFY(QFile::link(root + "/private", unique + "/private"));
    QVERIFY(QFile::link(root + "/private/secret.pdf", unique + "/secret.pdf"));
    QVERIFY(QFile::link(unique, unique + "/loop"));
    ShowLinkDialog dialog;
    QVERIFY(startDialog(dialog, QString()));
    // Links are listed as entries, never entered: the listing ends.
    QStringList names;
    for (int i = 0; i < dialog.fileTreeWidget->topLevelItemCount(); ++i) {
        QCOMPARE(dialog.fileTreeWidget->topLevelItem(i)->childCount(), 0);
        names << dialog.fileTreeWidget->topLevelItem(i)->text(0);
    }
    QCOMPARE(names, (QStringList { "a.pdf", "secret.pdf" }));
    dialog.fileTreeWidget->clearSelection();
    dialog.fileTreeWidget->topLevelItem(1)->setSelected(true);
    dialog.fileTreeSelected();
    QVERIFY(opened.isEmpty());
    dialog.fileTreeWidget->clearSelection();
    dialog.fileTreeWidget->topLevelItem(0)->setSelected(true);
    dialog.fileTreeSelected();
    QCOMPARE(opened, QList<QUrl> { QUrl::fromLocalFile(unique + "/a.pdf") });

    // A unique folder that is itself a link out shows nothing.
    QVERIFY(QFile::link(root + "/private", associated + "/link/papers00009"));
    ShowLinkDialog linked;
    QVERIFY(!startDialog(linked, QString(), 9));
}

void TestShowLinkDialog::treeDeletes()
{
    const QString unique = associated + "/link/papers00123";
    QVERIFY(makeFile(unique + "/a.pdf"));
    QVERIFY(makeFile(unique + "/scans/p1.png"));
    QVERIFY(makeFile(root + "/private/secret.pdf"));
    QVERIFY(QFile::link(root + "/private/secret.pdf", unique + "/secret.pdf"));
    ShowLinkDialog dialog;
    QVERIFY(startDialog(dialog, QString()));
    FileWidget* tree = dialog.fileTreeWidget;
    focusOn(tree);
    tree->selectAll();
    dialog.removeItem();
    QCOMPARE(told.last(), QStringLiteral("Deletion of single link is accepted."));
    QVERIFY(QFileInfo::exists(unique + "/a.pdf"));
    for (const char* name : { "secret.pdf", "scans", "a.pdf" }) {
        tree->clearSelection();
        const QList<QTreeWidgetItem*> found = tree->findItems(name, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        found.first()->setSelected(true);
        dialog.removeItem();
    }
    QCOMPARE(tree->topLevelItemCount(), 0);
    QVERIFY(!QFileInfo::exists(unique + "/scans"));
    QVERIFY(!QFileInfo::exists(unique + "/a.pdf"));
    QVERIFY(!QFileInfo(unique + "/secret.pdf").isSymLink());
    QVERIFY(QFileInfo::exists(root + "/private/secret.pdf"));
    QVERIFY(dialog.getDeletedLinks().isEmpty());

    // Show the unique folder goes to the desktop as a folder address.
    dialog.showUniqueFolder();
    QCOMPARE(opened, QList<QUrl> { QUrl::fromLocalFile(unique) });
}

void TestShowLinkDialog::settingsOnlyOnOpening()
{
    QVERIFY(makeFile(associated + "/link/a.pdf"));
    {
        ShowLinkDialog dialog;
        QVERIFY(startDialog(dialog, QStringLiteral("Link:a.pdf")));
        focusOn(dialog.linkedFileWidget);
        dialog.removeItem();
        dialog.reject();
    }
    QVERIFY(!Settings().contains(QStringLiteral("showLink/dialogSize")));
    QVERIFY(makeFile(associated + "/link/a.pdf"));
    ShowLinkDialog dialog;
    QVERIFY(startDialog(dialog, QStringLiteral("Link:a.pdf")));
    dialog.resize(500, 300);
    focusOn(dialog.linkedFileWidget);
    dialog.linkSelected();
    QCOMPARE(opened.size(), 1);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    Settings settings;
    QCOMPARE(settings.read("showLink", "dialogSize").toSize(), QSize(500, 300));
    QCOMPARE(settings.read("showLink", "itemWidth").toStringList().size(), 2);
}

void TestShowLinkDialog::setFoldersThroughLinks_data()
{
    QTest::addColumn<QString>("linked"); // below root, made a link to the victim folder
    QTest::addColumn<QString>("seen"); // the victim's files as the link folder sees them
    QTest::newRow("set folder") << "papers"
                                << "link/";
    QTest::newRow("link folder") << "papers/link"
                                 << "";
}

// The set's folders reached through a symbolic link: nothing there is shown or deleted,
// and the user is told which path was refused.
void TestShowLinkDialog::setFoldersThroughLinks()
{
    QFETCH(QString, linked);
    QFETCH(QString, seen);
    const QString victim = root + "/victim";
    for (const char* name : { "v.txt", "papers00123/u.pdf", "link/v.txt", "link/papers00123/u.pdf",
             "link/sub/w.txt", "sub/w.txt" })
        QVERIFY(makeFile(victim + "/" + name));
    QVERIFY(QDir(associated).removeRecursively());
    QVERIFY(QDir().mkpath(associated + "/link"));
    QVERIFY(QDir(root + "/" + linked).removeRecursively());
    QVERIFY(QFile::link(victim, root + "/" + linked));
    const auto before = TestSupport::treeSnapshot(victim);

    ShowLinkDialog dialog;
    QVERIFY(startDialog(dialog,
        QStringLiteral("Link:v.txt<br>Link:sub/w.txt<br>Link:") + associated + "/link/v.txt"));
    // The record's own folder there is neither listed nor shown.
    QVERIFY(dialog.fileTreeWidget->isHidden());
    QCOMPARE(told.filter(associated + "/link/papers00123").size(), 1);
    told.clear();
    dialog.showUniqueFolder();
    QCOMPARE(told.size(), 1);
    QVERIFY(told.first().contains(QStringLiteral("symbolic link")));
    told.clear();
    QCOMPARE(dialog.showLinkedItems({ "v.txt", "sub/w.txt", associated + "/link/v.txt" }), 0);
    QVERIFY(opened.isEmpty());
    QCOMPARE(told.size(), 3);
    QVERIFY(told.at(0).contains(associated + "/link/v.txt"));
    QVERIFY(told.at(1).contains(associated + "/link/sub/w.txt"));
    QVERIFY(told.at(2).contains(root + "/" + linked + "]"));

    // Deleting takes the Memo lines only.
    focusOn(dialog.linkedFileWidget);
    for (int i = 0; i < 3; ++i) {
        told.clear();
        dialog.removeItem();
        QCOMPARE(told.size(), 2); // the question, then the refusal
        QVERIFY(told.at(1).contains(QStringLiteral("symbolic link")));
    }
    QCOMPARE(dialog.getDeletedLinks().size(), 3);
    QCOMPARE(TestSupport::treeSnapshot(victim), before);
    QVERIFY(QFileInfo::exists(victim + "/" + seen + "v.txt"));
}

// Delete current link takes a file only from this record's side of the link folder: a
// Memo line naming another record's folder leaves that file in place and names it.
void TestShowLinkDialog::deleteLeavesOtherRecordsFiles()
{
    QVERIFY(makeFile(associated + "/link/papers00003/paper.pdf"));
    QVERIFY(makeFile(associated + "/link/papers00123/own.pdf"));
    ShowLinkDialog dialog;
    QVERIFY(startDialog(
        dialog, QStringLiteral("Link:papers00003/paper.pdf<br>Link:papers00123/own.pdf")));
    focusOn(dialog.linkedFileWidget);
    dialog.removeItem();
    dialog.removeItem();
    QCOMPARE(dialog.getDeletedLinks(),
        (QStringList { "Link:papers00003/paper.pdf", "Link:papers00123/own.pdf" }));
    QVERIFY(QFileInfo::exists(associated + "/link/papers00003/paper.pdf"));
    QVERIFY(!QFileInfo::exists(associated + "/link/papers00123/own.pdf"));
    const QStringList named = told.filter(associated + "/link/papers00003/paper.pdf");
    QCOMPARE(named.size(), 1);
    QVERIFY(named.first().contains(
        QStringLiteral("it lies in the folder of another record (%1/link/papers00003)")
            .arg(associated)));
}

void TestShowLinkDialog::treeDeleteNamesOtherRecords_data()
{
    QTest::addColumn<QString>("entry"); // the tree entry deleted
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("gone");
    QTest::addColumn<QString>("named"); // the end of the path another record names
    QTest::newRow("the file, kept") << "a.pdf" << int(QMessageBox::No) << false << "/a.pdf";
    QTest::newRow("the file, deleted when told")
        << "a.pdf" << int(QMessageBox::Ok) << true << "/a.pdf";
    QTest::newRow("the folder holding it, kept")
        << "scans" << int(QMessageBox::No) << false << "/a.pdf";
    // A linked folder: another record's line may name the folder itself, or one inside it.
    QTest::newRow("the folder named itself, kept")
        << "scans" << int(QMessageBox::No) << false << "/scans";
    QTest::newRow("the folder holding a named folder, kept")
        << "scans" << int(QMessageBox::No) << false << "/scans/inner";
}

// Deleting from the folder tree a file that another record's Memo names (or a folder that
// holds one) asks first, naming that record, as the Memo list's Delete does; a No keeps it.
void TestShowLinkDialog::treeDeleteNamesOtherRecords()
{
    QFETCH(QString, entry);
    QFETCH(int, answer);
    QFETCH(bool, gone);
    QFETCH(QString, named);
    const QString unique = associated + "/link/papers00123";
    QVERIFY(makeFile(unique + "/a.pdf"));
    QVERIFY(makeFile(unique + "/scans/a.pdf"));
    QVERIFY(makeFile(unique + "/scans/inner/b.pdf"));
    QVERIFY(makeFile(unique + "/free.pdf"));
    ShowLinkDialog dialog;
    QStringList checked;
    dialog.setOtherUsers([&checked, &named](const QString& path) {
        checked << path;
        return path.endsWith(named)
            ? QStringLiteral("record 2 names it in its Memo (Link: %1)").arg(path)
            : QString();
    });
    QVERIFY(startDialog(dialog, QString()));
    FileWidget* tree = dialog.fileTreeWidget;
    focusOn(tree);
    tree->clearSelection();
    const QList<QTreeWidgetItem*> found = tree->findItems(entry, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    found.first()->setSelected(true);
    answers << QMessageBox::StandardButton(answer);
    dialog.removeItem();
    QVERIFY(!told.isEmpty());
    QVERIFY2(
        told.first().contains(QStringLiteral("is linked by another record too: record 2 names it")),
        qPrintable(told.first()));
    QCOMPARE(!QFileInfo::exists(unique + "/" + entry), gone);
    // A file no other record names is asked about as before.
    told.clear();
    tree->clearSelection();
    tree->findItems(QStringLiteral("free.pdf"), Qt::MatchExactly).first()->setSelected(true);
    dialog.removeItem();
    QCOMPARE(told.first(), QStringLiteral("Delete the link [free.pdf]?"));
    QVERIFY(!QFileInfo::exists(unique + "/free.pdf"));
}

VORN_TEST_MAIN(TestShowLinkDialog)
#include "tst_showlinkdialog.moc"
