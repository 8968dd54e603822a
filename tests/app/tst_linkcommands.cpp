/*
 * Drives a real MainWindow over a two-record data file in a temporary folder and checks what the
 * link commands leave behind: memo text, files on disk, messages and settings. The tests get their
 * window from openWindow, which first writes the records through a DataModel of its own and closes
 * it, then opens the same file with record 1 current. Dialogs are answered by a function handed to
 * DialogRunner, and message boxes end up in told. To check what reached the disk, a test destroys
 * the window first and lets storedMemo read the file again.
 */
#include "datamodel.h"
#include "dataedit.h"
#include "dialogrunner.h"
#include "enterlinkdialog.h"
#include "fadingdialog.h"
#include "linkoptiondialog.h"
#include "listview.h"
#include "mainwindow.h"
#include "messages.h"
#include "recordview.h"
#include "settings.h"
#include "showlinkdialog.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

// The main window's link commands: registering, showing and deleting links of the
// current record, and the link options.
class TestLinkCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void webAddressTopsMemoEditor();
    void droppedFileStoredWithoutEditor();
    void readOnlyRefused();
    void viewerDeletesMemoLine();
    void nothingToShow();
    void optionsKeepDockClosed();

private:
    std::unique_ptr<MainWindow> openWindow(const QString& memo, bool writable = true);
    QString storedMemo(int logical);

    QTemporaryDir* folder = nullptr;
    QString dataFile;
    // Messages in the order they came, as "title|text". The handler fills it for the whole run and
    // init empties it, so its size counts one test's messages.
    QStringList told;
};

void TestLinkCommands::initTestCase()
{
    // Answering Ok at once keeps a command from waiting on a message box nobody will close.
    Messages::setHandler([this](const Messages::Request& request) {
        told << request.title + QLatin1Char('|') + request.text;
        return QMessageBox::Ok;
    });
    FadingDialog::setHandler([](const QString&) {});
}

void TestLinkCommands::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    Settings::setInitialDir(folder->filePath(".vorn"), folder->path());
    QDir().mkpath(folder->filePath(".vorn"));
    // The canonical path has symbolic links resolved, so the name holds even where the temporary
    // directory is reached through one.
    dataFile = QDir(folder->path()).canonicalPath() + QStringLiteral("/records.ref");
    told.clear();
    Settings settings;
    // droppedFileStoredWithoutEditor writes a link setting, and optionsKeepDockClosed takes the
    // presence of that same key as proof that the dialog stored it. A leftover value would make
    // that proof empty.
    settings.remove(QStringLiteral("link"));
}

void TestLinkCommands::cleanup()
{
    // A runner may hold references to a test's locals, as in nothingToShow, so it must not outlive
    // the test.
    DialogRunner::setRunner(nullptr);
    delete folder;
    folder = nullptr;
}

// Returns null when a step fails, which callers must check. The memo goes to record 1, and record
// 2 gets an empty one. With writable false the file is still created and filled normally; just the
// window opens it read only.
std::unique_ptr<MainWindow> TestLinkCommands::openWindow(const QString& memo, bool writable)
{
    {
        DataModel model;
        model.setDatabaseFileNames(dataFile);
        if (model.createDatabase({ true, true, true, false, false, false }, "links") != 0)
            return nullptr;
        model.initializeDatabase();
        for (int n = 1; n <= 2; ++n) {
            tagDataItems record;
            model.clearItems(&record, 0);
            if (model.getRecord(n, &record) != 0)
                return nullptr;
            record.item[1] = QStringLiteral("Author%1 A").arg(n);
            record.item[2] = QStringLiteral("Title %1").arg(n);
            record.item[8] = QStringLiteral("EJ");
            record.item[10] = n == 1 ? memo : QString();
            record.modifiedItems = StoredItemMask;
            // Success is 1 here, while createDatabase, getRecord and openDataFiles report it as 0.
            if (model.putRecord(n, &record) != 1)
                return nullptr;
        }
        model.closeDatabase();
    }
    auto window = std::make_unique<MainWindow>(0, false, true);
    // The window gets a copy, so dataFile stays as init set it for storedMemo.
    QString path = dataFile;
    if (window->openDataFiles(path, writable, 0) != 0)
        return nullptr;
    window->recordList()->setCurrentIndex(window->recordModel()->index(0, 1));
    return window;
}

// Failures come back as marker texts, so a failed comparison shows whether opening or reading went
// wrong instead of looking like an empty memo.
QString TestLinkCommands::storedMemo(int logical)
{
    DataModel model;
    model.setDatabaseFileNames(dataFile);
    if (model.openDatabase(QIODevice::ReadOnly) != 0)
        return QStringLiteral("<unopened>");
    model.initializeDatabase();
    tagDataItems record;
    model.clearItems(&record, 0);
    const QString memo = model.getRecord(logical, &record) == 0 ? record.item[10]
                                                                : QStringLiteral("<unread>");
    model.closeDatabase();
    return memo;
}

void TestLinkCommands::webAddressTopsMemoEditor()
{
    auto window = openWindow(QStringLiteral("Note"));
    QVERIFY(window);
    // Activating the row opens the record editor, whose memo field the test reads afterwards.
    window->rowActivated(window->recordModel()->index(0, 1));
    RecordView* editor = window->recordEditor();
    QVERIFY(editor);
    DialogRunner::setRunner([](QDialog& d) {
        auto& dialog = static_cast<EnterLinkDialog&>(d);
        dialog.fileEdit->setText(QStringLiteral("https://example.org/paper"));
        dialog.okButton->click();
        return dialog.QDialog::result();
    });
    window->enterLink();
    QVERIFY2(editor->memoEdit->toSimpleHtml().startsWith("https://example.org/paper"),
        qPrintable(editor->memoEdit->toSimpleHtml()));
    QVERIFY2(told.isEmpty(), qPrintable(told.join('\n')));
    // A web address has no file to copy, so no folder named after the data file may appear.
    QVERIFY(!QFileInfo::exists(folder->filePath("records")));
}

void TestLinkCommands::droppedFileStoredWithoutEditor()
{
    auto window = openWindow(QStringLiteral("Note"));
    QVERIFY(window);
    Settings settings;
    settings.write(QStringLiteral("link"), QStringLiteral("defaultRegistration"), false);
    const QString source = folder->filePath("paper.pdf");
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QString path = source;
    window->enterLink(path);
    // The message shows the registered line ending in a line separator character; in the stored
    // memo "<br>" stands in its place.
    const QString line = QStringLiteral("Link:records00001.pdf") + QChar(0x2028);
    QCOMPARE(told, QStringList { "Link|Link has been registered as:\n\t[" + line + "]." });
    QVERIFY(QFileInfo::exists(folder->filePath("records/link/records00001.pdf")));
    // Destroying the window lets go of the data file before storedMemo opens it.
    window.reset();
    QCOMPARE(storedMemo(1), QStringLiteral("Link:records00001.pdf<br>Note"));
}

void TestLinkCommands::readOnlyRefused()
{
    auto window = openWindow(QString(), false);
    QVERIFY(window);
    // A web address needs no file on disk, so the refusal can come from the read-only state alone.
    // Both forms of enterLink are tried, with a path and without.
    QString path = QStringLiteral("https://example.org");
    window->enterLink(path);
    window->enterLink();
    // Each refusal names its own command, and why the data file is read only.
    QCOMPARE(told.size(), 2);
    for (const QString& text : qAsConst(told))
        QVERIFY2(text.startsWith(QStringLiteral("Data file is read only|Registering links failed "
                                                "(file writing is prohibited).\n\n")),
            qPrintable(text));
}

void TestLinkCommands::viewerDeletesMemoLine()
{
    QVERIFY(QDir().mkpath(folder->filePath("records/link")));
    QFile file(folder->filePath("records/link/a.pdf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The first line is written "link: a.pdf", in lower case and with a space, and must still
    // count as a link. Just a.pdf exists on disk.
    auto window = openWindow(QStringLiteral("link: a.pdf<br>Note<br>Link:b.pdf"));
    QVERIFY(window);
    window->rowActivated(window->recordModel()->index(0, 1));
    RecordView* editor = window->recordEditor();
    DialogRunner::setRunner([](QDialog& d) {
        auto& dialog = static_cast<ShowLinkDialog&>(d);
        QFocusEvent focus(QEvent::FocusIn);
        // sendEvent returns after the widget has handled the focus, so removeItem does not depend
        // on the platform giving the dialog real focus.
        QCoreApplication::sendEvent(dialog.linkedFileWidget, &focus);
        dialog.removeItem();
        // Rejecting the dialog does not take the removal back: the memo line and the file are
        // expected to be gone afterwards.
        dialog.reject();
        return dialog.QDialog::result();
    });
    window->showLink();
    QCOMPARE(editor->memoEdit->toSimpleHtml(), QStringLiteral("Note<br>Link:b.pdf"));
    QVERIFY(!QFileInfo::exists(folder->filePath("records/link/a.pdf")));
}

void TestLinkCommands::nothingToShow()
{
    auto window = openWindow(QStringLiteral("Note"));
    QVERIFY(window);
    bool ran = false;
    // The runner is there to notice a dialog that should not open; the message alone must answer
    // the command.
    DialogRunner::setRunner([&ran](QDialog&) {
        ran = true;
        return int(QDialog::Rejected);
    });
    window->showLink();
    QVERIFY(!ran);
    QCOMPARE(told, QStringList { "Showing linked file to the data file|Link is not defined in "
                                 "this record." });
}

void TestLinkCommands::optionsKeepDockClosed()
{
    auto window = openWindow(QString());
    QVERIFY(window);
    DialogRunner::setRunner([](QDialog& d) {
        auto& dialog = static_cast<LinkOptionDialog&>(d);
        dialog.okButton->click();
        return dialog.QDialog::result();
    });
    // No row was activated, so there is no editor yet, and accepting the options must not bring
    // one up.
    window->linkOption();
    QVERIFY(!window->recordEditor());
    QVERIFY(Settings().contains(QStringLiteral("link/defaultRegistration")));
}

VORN_TEST_MAIN(TestLinkCommands)
#include "tst_linkcommands.moc"
