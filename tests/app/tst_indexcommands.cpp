/*
 * Drives MainWindow::indexList() over a freshly built data file and checks the messages, file
 * requests and output it produces. A dialog runner installed by init() answers the list-up dialog
 * in code, while handlers set in initTestCase() record message and file requests in asked and
 * chooser. Tests steer these hooks through answer and clipboard before they call the command, then
 * read the recorded lists. openWindow() builds the file inside the folder made by init(), so it
 * can only run between init() and cleanup().
 */
#include "datamodel.h"
#include "dialogrunner.h"
#include "filechooser.h"
#include "indexlistupdialog.h"
#include "mainwindow.h"
#include "messages.h"
#include "settings.h"
#include "testsupport.h"
#include "today.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace
{

// Appends one record per keyword string and returns false at the first step that fails. The
// options go to createDatabase() unchanged, which lets a test choose the set of indexes.
bool createFileInIndexcommands(const QString& path, const QStringList& keywords, QVector<bool> options)
{
    DataModel model;
    model.setDatabaseFileNames(path);
    if (model.createDatabase(options, "index") != 0)
        return false;
    model.initializeDatabase();
    for (const QString& words : keywords) {
        tagDataItems record;
        model.clearItems(&record, 0);
        // The next number is one past the current count, so two keyword strings give Author1 and
        // Author2.
        const int n = model.recordNumber() + 1;
        if (model.getRecord(n, &record) != 0)
            return false;
        record.item[1] = QStringLiteral("Author%1 A").arg(n);
        record.item[2] = QStringLiteral("Title %1").arg(n);
        record.item[4] = QStringLiteral("2005");
        record.item[5] = words;
        record.item[8] = QStringLiteral("EJ");
        record.modifiedItems = StoredItemMask;
        // Success is 1 here, while getRecord() and createDatabase() report it as 0.
        if (model.putRecord(n, &record) != 1)
            return false;
    }
    // Closed before returning, because openWindow() then opens the same path in a window.
    model.closeDatabase();
    return true;
}

} // namespace

// The main window's listing of the index keys.
class tst_IndexCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listToFile();
    void clipboardNeverAsksForFile();
    void nothingListedSaysWhy();

private:
    std::unique_ptr<MainWindow> openWindow(const QStringList& keywords, QVector<bool> options);
    QTemporaryDir* folder = nullptr;
    QList<Messages::Request> asked;
    QList<FileChooser::Request> chooser;
    // The path the file chooser hands back; empty stands for a cancelled chooser.
    QString answer;
    bool clipboard = false;
};

void tst_IndexCommands::initTestCase()
{
    Today::set(QDate(2026, 5, 10));
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return QMessageBox::Ok;
    });
    // An empty list is returned for an empty answer, not a list holding one empty name.
    FileChooser::setHandler([this](const FileChooser::Request& request) {
        chooser << request;
        return answer.isEmpty() ? QStringList() : QStringList { answer };
    });
}

void tst_IndexCommands::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    Settings::setInitialDir(folder->filePath(".vorn"), folder->path());
    QDir().mkpath(folder->filePath(".vorn"));
    asked.clear();
    chooser.clear();
    answer.clear();
    clipboard = false;
    // The cast is unchecked, so the commands run here may send no dialog but IndexListupDialog
    // through the runner.
    DialogRunner::setRunner([this](QDialog& d) {
        auto& dialog = static_cast<IndexListupDialog&>(d);
        dialog.toClipboardBox->setChecked(clipboard);
        dialog.okButton->click();
        return dialog.QDialog::result();
    });
}

void tst_IndexCommands::cleanup()
{
    // The runner captures this object and is dropped before its folder goes.
    DialogRunner::setRunner(nullptr);
    delete folder;
    folder = nullptr;
}

// Returns null on failure, and callers check it with QVERIFY, which needs a void function and so
// can't be used in here.
std::unique_ptr<MainWindow> tst_IndexCommands::openWindow(
    const QStringList& keywords, QVector<bool> options)
{
    QString path = folder->filePath("records.ref");
    if (!createFileInIndexcommands(path, keywords, options))
        return nullptr;
    auto window = std::make_unique<MainWindow>(0, false, true);
    if (window->openDataFiles(path, true, 0) != 0)
        return nullptr;
    return window;
}

void tst_IndexCommands::listToFile()
{
    // The records hold cell, gene and gene: two different keys but three entries, hence 2 in the
    // message and 3 in the file.
    auto window = openWindow({ "cell,gene", "gene" }, { false, true, false, false, false, false });
    QVERIFY(window);
    answer = folder->filePath("keys.txt");
    window->indexList();
    QCOMPARE(chooser.size(), 1);
    QCOMPARE(chooser.at(0).caption, QStringLiteral("Enter a file name to list up indexes"));
    QCOMPARE(chooser.at(0).filter, QStringLiteral("Text file (*.txt);;All file (*.*)"));
    QCOMPARE(chooser.at(0).folder, folder->path());
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).text, QStringLiteral("2 keywords listed."));
    QFile file(answer);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("Total number of entries  = 3"));
    // The folder chosen is not stored.
    QVERIFY(!Settings().read("export", "directory", QString()).toString().contains("keys"));
}

void tst_IndexCommands::clipboardNeverAsksForFile()
{
    auto window = openWindow({ "cell" }, { false, true, false, false, false, false });
    QVERIFY(window);
    clipboard = true;
    window->indexList();
    QVERIFY(chooser.isEmpty());
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).text, QStringLiteral("1 keywords listed."));
    QVERIFY(QApplication::clipboard()->text().startsWith("Data File = "));
    // answer is still empty, so with the box cleared the chooser handler acts like a cancelled
    // chooser.
    clipboard = false;
    window->indexList();
}

void tst_IndexCommands::nothingListedSaysWhy()
{
    // The third option is set in place of the second, which the other tests use, and the listing
    // then finds no keyword.
    auto window = openWindow({ "cell" }, { false, false, true, false, false, false });
    QVERIFY(window);
    answer = folder->filePath("keys.txt");
    window->indexList();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).text, QStringLiteral("No keyword is registered in the index."));
    // asked grows with each message, so it is emptied before the next run for the count of 1 to
    // hold.
    asked.clear();
    // No folder of this path exists, so the file can't be created and the message has to name it.
    answer = folder->filePath("no/such/folder/keys.txt");
    window->indexList();
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.at(0).text.contains(answer));
    // Cancelling the chooser ends the command without a word.
    asked.clear();
    answer.clear();
    window->indexList();
    QVERIFY(asked.isEmpty());
}

VORN_TEST_MAIN(tst_IndexCommands)
#include "tst_indexcommands.moc"
