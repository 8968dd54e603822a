#include "desktop.h"
#include "filewidget.h"
#include "linkfixture.h"
#include "messages.h"
#include "settings.h"
#include "showlinkdialog.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QListWidget>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// Deleting links in the link viewer: a window that only reads its data file deletes
// nothing, and a deleted file goes to the desktop's trash, or, where there is none for it,
// only when the user agrees that it is gone for good.
class TestShowLinkDelete : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readOnlyDeletesNothing_data();
    void readOnlyDeletesNothing();
    void deletedFilesGoToTrash();
    void withoutTrashAskedForGood_data();
    void withoutTrashAskedForGood();
    void unusableHomeTrashAsks_data();
    void unusableHomeTrashAsks();
    void trashOnAnotherDisk_data();
    void trashOnAnotherDisk();

private:
    static void focusOn(QWidget* widget);
    bool startDialog(ShowLinkDialog& dialog, const QString& memo);
    static QString trashFolder();

    QTemporaryDir* dir = nullptr;
    QString associated;
    QStringList told;
    QList<QMessageBox::StandardButton> answers;
};

void TestShowLinkDelete::focusOn(QWidget* widget)
{
    QFocusEvent event(QEvent::FocusIn);
    QCoreApplication::sendEvent(widget, &event);
}

bool TestShowLinkDelete::startDialog(ShowLinkDialog& dialog, const QString& memo)
{
    QString base = QStringLiteral("papers");
    QString folder = associated;
    QString text = memo;
    return dialog.start(folder, base, 123, text);
}

// The desktop's trash in the test's own home.
QString TestShowLinkDelete::trashFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Trash");
}

void TestShowLinkDelete::init()
{
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
    associated = QDir(dir->path()).canonicalPath() + QStringLiteral("/papers");
    QVERIFY(LinkFixture::makeFile(associated + "/link/a.pdf", "memo file"));
    QVERIFY(LinkFixture::makeFile(associated + "/link/papers00123/own.pdf", "own file"));
    QVERIFY(LinkFixture::makeFile(associated + "/link/papers00123/scans/p1.png", "scan"));
    told.clear();
    answers.clear();
    Messages::setHandler([this](const Messages::Request& request) {
        told << request.title + QLatin1Char('|') + request.text;
        return answers.isEmpty() ? QMessageBox::Ok : answers.takeFirst();
    });
    Desktop::setUrlHandler([](const QUrl&) { return true; });
}

void TestShowLinkDelete::cleanup()
{
    Messages::setHandler(nullptr);
    Desktop::setUrlHandler(nullptr);
    Desktop::setTrashHandler(nullptr);
    delete dir;
    dir = nullptr;
}

void TestShowLinkDelete::readOnlyDeletesNothing_data()
{
    QTest::addColumn<bool>("tree"); // the folder tree, else the Memo list
    QTest::addColumn<QString>("entry"); // the tree entry chosen
    QTest::newRow("Memo list") << false << QString();
    QTest::newRow("tree, a file") << true << "own.pdf";
    QTest::newRow("tree, a folder") << true << "scans";
}

// Delete in a read-only window, by key or by the menu's slot: refused before any question,
// every file where it was, and no Memo line handed back.
void TestShowLinkDelete::readOnlyDeletesNothing()
{
    QFETCH(bool, tree);
    QFETCH(QString, entry);
    const auto before = TestSupport::treeSnapshot(associated);
    ShowLinkDialog dialog;
    dialog.setReadOnly(true);
    QVERIFY(dialog.readOnly());
    QVERIFY(startDialog(dialog, QStringLiteral("Link:a.pdf<br>https://example.org")));
    if (tree) {
        focusOn(dialog.fileTreeWidget);
        dialog.fileTreeWidget->clearSelection();
        const QList<QTreeWidgetItem*> found
            = dialog.fileTreeWidget->findItems(entry, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        found.first()->setSelected(true);
    } else {
        focusOn(dialog.linkedFileWidget);
    }
    dialog.removeItem();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &press);
    QCOMPARE(told,
        QStringList(2,
            QStringLiteral(
                "Data file is read only|Deleting links failed (file writing is prohibited).")));
    QCOMPARE(TestSupport::treeSnapshot(associated), before);
    QVERIFY(dialog.getDeletedLinks().isEmpty());
    QCOMPARE(dialog.linkedFileWidget->count(), 2);
    QVERIFY(!QFileInfo::exists(trashFolder()));
}

// In a writable window a deleted Memo file and a deleted tree entry land in the trash,
// whence the user can get them back.
void TestShowLinkDelete::deletedFilesGoToTrash()
{
    ShowLinkDialog dialog;
    QVERIFY(startDialog(dialog, QStringLiteral("Link:a.pdf")));
    focusOn(dialog.linkedFileWidget);
    dialog.removeItem();
    QCOMPARE(dialog.getDeletedLinks(), QStringList { "Link:a.pdf" });
    QVERIFY(!QFileInfo::exists(associated + "/link/a.pdf"));
    QCOMPARE(TestSupport::readAll(trashFolder() + "/files/a.pdf"), QByteArray("memo file"));
    QVERIFY(QFileInfo::exists(trashFolder() + "/info/a.pdf.trashinfo"));

    focusOn(dialog.fileTreeWidget);
    for (const char* name : { "scans", "own.pdf" }) {
        dialog.fileTreeWidget->clearSelection();
        dialog.fileTreeWidget->findItems(name, Qt::MatchExactly).first()->setSelected(true);
        dialog.removeItem();
    }
    QCOMPARE(dialog.fileTreeWidget->topLevelItemCount(), 0);
    QVERIFY(!QFileInfo::exists(associated + "/link/papers00123/own.pdf"));
    QCOMPARE(TestSupport::readAll(trashFolder() + "/files/own.pdf"), QByteArray("own file"));
    QCOMPARE(TestSupport::readAll(trashFolder() + "/files/scans/p1.png"), QByteArray("scan"));
    // Only the three questions were asked.
    QCOMPARE(told.size(), 3);
}

void TestShowLinkDelete::withoutTrashAskedForGood_data()
{
    QTest::addColumn<bool>("tree");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("Memo list, kept") << false << QMessageBox::No;
    QTest::newRow("Memo list, deleted") << false << QMessageBox::Ok;
    QTest::newRow("tree, kept") << true << QMessageBox::No;
    QTest::newRow("tree, deleted") << true << QMessageBox::Ok;
}

// Where the file has no trash, a second question says that it would be gone for good; No
// keeps the file and its link, OK deletes both.
void TestShowLinkDelete::withoutTrashAskedForGood()
{
    QFETCH(bool, tree);
    QFETCH(QMessageBox::StandardButton, answer);
    Desktop::setTrashHandler([](const QString&, QString* reason) {
        *reason = QStringLiteral("no trash on this disk");
        return false;
    });
    const QString file
        = tree ? associated + "/link/papers00123/own.pdf" : associated + "/link/a.pdf";
    ShowLinkDialog dialog;
    QVERIFY(startDialog(dialog, QStringLiteral("Link:a.pdf")));
    if (tree) {
        focusOn(dialog.fileTreeWidget);
        dialog.fileTreeWidget->clearSelection();
        dialog.fileTreeWidget->findItems("own.pdf", Qt::MatchExactly).first()->setSelected(true);
    } else {
        focusOn(dialog.linkedFileWidget);
    }
    answers << QMessageBox::Ok << answer;
    dialog.removeItem();
    QCOMPARE(told.size(), 2);
    QCOMPARE(told.at(1),
        QStringLiteral("Vorn data file|[%1] cannot be moved to the trash (no trash on this "
                       "disk).\nDelete it for good? It cannot be restored.")
            .arg(file));
    const bool deleted = answer == QMessageBox::Ok;
    QCOMPARE(QFileInfo::exists(file), !deleted);
    if (tree) {
        QCOMPARE(
            dialog.fileTreeWidget->findItems("own.pdf", Qt::MatchExactly).size(), deleted ? 0 : 1);
    } else {
        QCOMPARE(dialog.getDeletedLinks(), deleted ? QStringList { "Link:a.pdf" } : QStringList());
        QCOMPARE(dialog.linkedFileWidget->count(), deleted ? 0 : 1);
    }
}

void TestShowLinkDelete::unusableHomeTrashAsks_data()
{
    QTest::addColumn<QString>("blocked"); // made a file, below the test's data folder
    QTest::newRow("the data folder is a file") << "";
    QTest::newRow("the trash is a file") << "/Trash";
    QTest::newRow("the trash's files folder is a file") << "/Trash/files";
}

// No trash can be made where the desktop keeps it for the file's disk: the deletion is a
// failure to move, asked about as gone for good; nothing lands under the working folder.
void TestShowLinkDelete::unusableHomeTrashAsks()
{
    QFETCH(QString, blocked);
    const QString data = QDir(dir->path()).canonicalPath() + QStringLiteral("/share");
    QVERIFY(LinkFixture::makeFile(data + blocked, "in the way"));
    const QByteArray kept = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    QTemporaryDir working;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(working.path()));
    const auto restore = qScopeGuard([&]() {
        QDir::setCurrent(before);
        if (kept.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", kept);
    });
    const QString file = associated + "/link/a.pdf";
    ShowLinkDialog dialog;
    QVERIFY(startDialog(dialog, QStringLiteral("Link:a.pdf")));
    focusOn(dialog.linkedFileWidget);
    answers << QMessageBox::Ok << QMessageBox::No;
    dialog.removeItem();
    QCOMPARE(told.size(), 2);
    const QString asked = told.at(1);
    QVERIFY2(asked.startsWith(
                 QStringLiteral("Vorn data file|[%1] cannot be moved to the trash (").arg(file))
            && asked.endsWith(QStringLiteral("Delete it for good? It cannot be restored.")),
        qPrintable(asked));
    QCOMPARE(TestSupport::readAll(file), QByteArray("memo file"));
    QCOMPARE(dialog.linkedFileWidget->count(), 1);
    QVERIFY(dialog.getDeletedLinks().isEmpty());
    QCOMPARE(QDir(working.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
    QCOMPARE(TestSupport::readAll(data + blocked), QByteArray("in the way"));
}

void TestShowLinkDelete::trashOnAnotherDisk_data()
{
    QTest::addColumn<QString>("shared"); // what ".Trash" at the disk's top is
    QTest::addColumn<QString>("trash"); // where the file goes, empty when it is refused
    QTest::addColumn<QString>("name");
    const QString uid = QString::number(::getuid());
    QTest::newRow("no shared trash") << ""
                                     << ".Trash-" + uid << "a b%c.pdf";
    QTest::newRow("a name with a line break") << ""
                                              << ".Trash-" + uid << "two\nlines.pdf";
    QTest::newRow("a shared trash") << "sticky"
                                    << ".Trash/" + uid << "a.pdf";
    QTest::newRow("a shared trash without the sticky bit") << "plain"
                                                           << ".Trash-" + uid << "a.pdf";
    QTest::newRow("a shared trash that is a symbolic link") << "link"
                                                            << ".Trash-" + uid << "a.pdf";
    QTest::newRow("the user's folder in the shared trash is another's")
        << "other" << QString() << "a.pdf";
    QTest::newRow("the user's own trash is a symbolic link") << "own link" << QString() << "a.pdf";
}

// A file on a disk other than the home's goes to the trash at the top of its disk: in the
// shared, sticky ".Trash" or in the user's own ".Trash-<uid>", never through a symbolic
// link and never into another user's folder; its information file names it.
void TestShowLinkDelete::trashOnAnotherDisk()
{
    QFETCH(QString, shared);
    QFETCH(QString, trash);
    QFETCH(QString, name);
    const QString top = QDir(dir->path()).canonicalPath() + QStringLiteral("/disk");
    const QString elsewhere = QDir(dir->path()).canonicalPath() + QStringLiteral("/elsewhere");
    QVERIFY(QDir().mkpath(top) && QDir().mkpath(elsewhere));
    if (::mount("vorntest", QFile::encodeName(top).constData(), "tmpfs", 0, "size=1m") != 0)
        QSKIP("a second disk needs a tmpfs mount, which this user may not make");
    const auto unmount
        = qScopeGuard([&]() { ::umount2(QFile::encodeName(top).constData(), MNT_DETACH); });
    const QString uid = QString::number(::getuid());
    const auto makeFolder = [](const QString& path, mode_t mode) {
        return ::mkdir(QFile::encodeName(path).constData(), mode) == 0
            && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
    };
    if (shared == QLatin1String("sticky") || shared == QLatin1String("other"))
        QVERIFY(makeFolder(top + "/.Trash", 01777));
    if (shared == QLatin1String("plain"))
        QVERIFY(makeFolder(top + "/.Trash", 0777));
    if (shared == QLatin1String("link")) {
        QVERIFY(makeFolder(elsewhere + "/shared", 01777));
        QVERIFY(QFile::link(elsewhere + "/shared", top + "/.Trash"));
    }
    if (shared == QLatin1String("other")) {
        if (::geteuid() != 0)
            QSKIP("another user's folder needs root");
        QVERIFY(makeFolder(top + "/.Trash/" + uid, 0777));
        QCOMPARE(::chown(QFile::encodeName(top + "/.Trash/" + uid).constData(), 65534, 65534), 0);
    }
    if (shared == QLatin1String("own link"))
        QVERIFY(QFile::link(elsewhere, top + "/.Trash-" + uid));
    const QString file = top + QLatin1Char('/') + name;
    QVERIFY(TestSupport::writeAll(file, "memo file"));
    QString why;
    const bool moved = Desktop::moveToTrash(file, &why);
    QCOMPARE(moved, !trash.isEmpty());
    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        shared == QLatin1String("link") ? QStringList { "shared" } : QStringList());
    if (shared == QLatin1String("link"))
        QVERIFY(QDir(elsewhere + "/shared")
                    .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    if (!moved) {
        QCOMPARE(TestSupport::readAll(file), QByteArray("memo file"));
        if (shared == QLatin1String("other"))
            QVERIFY(QDir(top + "/.Trash/" + uid)
                        .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        return;
    }
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(TestSupport::readAll(top + "/" + trash + "/files/" + name), QByteArray("memo file"));
    const QByteArray info
        = TestSupport::readAll(top + "/" + trash + "/info/" + name + ".trashinfo");
    QVERIFY2(info.startsWith("[Trash Info]\nPath=" + QUrl::toPercentEncoding(file, "/") + "\n"),
        info.constData());
    QVERIFY(!info.split('\n').value(1).contains(' ') && info.count('\n') == 3);
}

VORN_TEST_MAIN(TestShowLinkDelete)
#include "tst_showlinkdelete.moc"
