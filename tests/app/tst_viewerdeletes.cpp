#include "database.h"
#include "dataedit.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "filewidget.h"
#include "listview.h"
#include "mainwindow.h"
#include "messages.h"
#include "plugin.h"
#include "pluginaccess.h"
#include "recordview.h"
#include "settings.h"
#include "showlinkdialog.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QListWidget>
#include <QTemporaryDir>
#include <memory>

// What the main window's link commands may delete: nothing in a second window on a set
// another window writes (it only reads it), neither by the link viewer's Delete nor by Link
// update; and never a file that another record's Memo also names.
class TestViewerDeletes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void viewerDeletesNothing();
    void linkUpdateRefused();
    void fileOfAnotherRecordKept();

private:
    bool openPair();
    void deleteFirstMemoLink(MainWindow* window);

    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<MainWindow> writer;
    std::unique_ptr<MainWindow> reader;
    QString dataFile;
    QString linkFolder;
    QStringList told;
};

void TestViewerDeletes::initTestCase()
{
    Messages::setHandler([this](const Messages::Request& request) {
        told << request.title + QLatin1Char('|') + request.text;
        return QMessageBox::Ok;
    });
}

void TestViewerDeletes::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    Settings::setInitialDir(folder->filePath(".vorn"), folder->path());
    QDir().mkpath(folder->filePath(".vorn"));
    dataFile = QDir(folder->path()).canonicalPath() + QStringLiteral("/s.ref");
    linkFolder = QDir(folder->path()).canonicalPath() + QStringLiteral("/s/link");
    told.clear();
}

void TestViewerDeletes::cleanup()
{
    DialogRunner::setRunner(nullptr);
    reader.reset();
    writer.reset();
    folder.reset();
}

// A set of two records, record 1 linking s00001.pdf by its Memo and own.pdf by its folder,
// open in a writing window and in a second one, which reads only.
bool TestViewerDeletes::openPair()
{
    {
        DataModel model;
        model.setDatabaseFileNames(dataFile);
        if (model.createDatabase({ true, true, true, false, false, false }, "links") != 0)
            return false;
        model.initializeDatabase();
        for (int n = 1; n <= 2; ++n) {
            tagDataItems record;
            model.clearItems(&record, 0);
            if (model.getRecord(n, &record) != 0)
                return false;
            record.item[1] = QStringLiteral("Author%1 A").arg(n);
            record.item[2] = QStringLiteral("Title %1").arg(n);
            record.item[8] = QStringLiteral("EJ");
            record.item[10] = n == 1 ? QStringLiteral("Link:s00001.pdf<br>Note") : QString();
            record.modifiedItems = StoredItemMask;
            if (model.putRecord(n, &record) != 1)
                return false;
        }
        model.closeDatabase();
    }
    if (!QDir().mkpath(linkFolder + "/s00001")
        || !TestSupport::writeAll(linkFolder + "/s00001.pdf", "memo file")
        || !TestSupport::writeAll(linkFolder + "/s00001/own.pdf", "own file"))
        return false;
    writer = std::make_unique<MainWindow>(0, false, true);
    QString path = dataFile;
    if (writer->openDataFiles(path, true, 0) != 0 || !writer->recordModel()->databaseWritable())
        return false;
    reader = std::make_unique<MainWindow>(0, false, true);
    path = dataFile;
    if (reader->openDataFiles(path, true, 0) != 0 || reader->recordModel()->databaseWritable())
        return false;
    reader->recordList()->setCurrentIndex(reader->recordModel()->index(0, 1));
    told.clear();
    return true;
}

// Deletes the first Memo link of the current record in the link viewer.
void TestViewerDeletes::deleteFirstMemoLink(MainWindow* window)
{
    DialogRunner::setRunner([](QDialog& d) {
        auto& dialog = static_cast<ShowLinkDialog&>(d);
        QFocusEvent memo(QEvent::FocusIn);
        QCoreApplication::sendEvent(dialog.linkedFileWidget, &memo);
        dialog.removeItem();
        dialog.reject();
        return dialog.QDialog::result();
    });
    window->showLink();
}

// Delete in the viewer's Memo list and in its folder tree is refused as registering is:
// the files stay, and so does the writer's Memo line.
void TestViewerDeletes::viewerDeletesNothing()
{
    QVERIFY(openPair());
    const auto before = TestSupport::treeSnapshot(linkFolder);
    bool shown = false;
    DialogRunner::setRunner([&shown](QDialog& d) {
        auto& dialog = static_cast<ShowLinkDialog&>(d);
        shown = true;
        QFocusEvent memo(QEvent::FocusIn);
        QCoreApplication::sendEvent(dialog.linkedFileWidget, &memo);
        dialog.removeItem();
        QFocusEvent tree(QEvent::FocusIn);
        QCoreApplication::sendEvent(dialog.fileTreeWidget, &tree);
        dialog.fileTreeWidget->topLevelItem(0)->setSelected(true);
        dialog.removeItem();
        dialog.reject();
        return dialog.QDialog::result();
    });
    reader->showLink();
    QVERIFY(shown);
    QCOMPARE(told,
        QStringList(
            2, "Data file is read only|Deleting links failed (file writing is prohibited)."));
    QCOMPARE(TestSupport::treeSnapshot(linkFolder), before);
    tagDataItems record;
    writer->recordModel()->clearItems(&record, 0);
    QCOMPARE(writer->recordModel()->getRecord(1, &record), 0);
    QCOMPARE(record.item[10], QStringLiteral("Link:s00001.pdf<br>Note"));
}

// Edit plug-ins, Link update among them, are refused before they touch a record or a file.
void TestViewerDeletes::linkUpdateRefused()
{
    QVERIFY(openPair());
    const auto before = TestSupport::treeSnapshot(linkFolder);
    reader->recordModel()->select(1);
    tagPlugin plugin;
    plugin.path = PluginAccess::kindFolder(QStringLiteral("edit")) + "/liblinkupdate.so";
    plugin.function = 10;
    reader->pluginEdit(plugin);
    // The refusal names the edit plug-in command, not receiving, and why.
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().startsWith(
                 QStringLiteral("Data file is read only|Editing records by plug-in failed (file "
                                "writing is prohibited).\n\n")),
        qPrintable(told.first()));
    QVERIFY(!told.first().contains(QStringLiteral("Receiving")));
    QCOMPARE(TestSupport::treeSnapshot(linkFolder), before);
}

// Records 1 and 2 name one file: deleting record 1's link takes its line and leaves the
// file for record 2, saying so.
void TestViewerDeletes::fileOfAnotherRecordKept()
{
    QVERIFY(openPair());
    writer.reset();
    reader.reset();
    {
        DataModel model;
        model.setDatabaseFileNames(dataFile);
        QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
        model.initializeDatabase();
        tagDataItems record;
        model.clearItems(&record, FullAccess);
        QCOMPARE(model.getRecord(2, &record), 0);
        record.item[10] = QStringLiteral("link: s00001.pdf");
        record.modifiedItems = 1 << 10;
        QVERIFY(DataBase::isStored(model.putRecord(2, &record)));
        model.closeDatabase();
    }
    auto window = std::make_unique<MainWindow>(0, false, true);
    QString path = dataFile;
    QCOMPARE(window->openDataFiles(path, true, 0), 0);
    window->recordList()->setCurrentIndex(window->recordModel()->index(0, 1));
    window->rowActivated(window->recordModel()->index(0, 1));
    told.clear();
    deleteFirstMemoLink(window.get());
    QCOMPARE(told.size(), 2);
    QCOMPARE(told.at(1),
        QStringLiteral("Showing linked file|The link has been deleted from the Memo field; the "
                       "file [%1] has not been deleted: record 2 names it in its Memo (link: "
                       "s00001.pdf).")
            .arg(linkFolder + "/s00001.pdf"));
    QCOMPARE(TestSupport::readAll(linkFolder + "/s00001.pdf"), QByteArray("memo file"));
    QCOMPARE(window->recordEditor()->memoEdit->toSimpleHtml(), QStringLiteral("Note"));
}

VORN_TEST_MAIN(TestViewerDeletes)
#include "tst_viewerdeletes.moc"
