/*
 * Runs the reference-list dialog's export against a real file in a temporary folder, with write
 * and sync errors injected, and judges the outcome by the file's bytes and the messages shown.
 * init() routes message boxes into a list and answers the file chooser with the target path, so
 * exportSet() runs without a user. Each test first puts oldFile() at the target, then exports over
 * it. Formats, handlers and injected errors outlive a single test, so init() and cleanup() reset
 * them around each one.
 */
#include "authorformatdialog.h"
#include "filechooser.h"
#include "listformatdialog.h"
#include "makerefdialog.h"
#include "messages.h"
#include "numberformatdialog.h"
#include "savefilecommit.h"
#include "settings.h"
#include "sortdialog.h"
#include "testsupport.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <memory>

// The reference-list maker's Export over an existing ".fmt": every part of the set is
// checked, so a write failing anywhere leaves the old file whole and is told, or the new
// file is whole; never a mix of the two.
class tst_FormatExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void failingWriteAtEveryPoint();
    void failingSyncKeepsOldFile();

private:
    void exportSet();
    QByteArray oldFile() const;

    // Assigning a new directory in init() destroys the previous one, which deletes its files.
    std::unique_ptr<QTemporaryDir> folder;
    QString settingsFolder;
    QString target;
    QList<Messages::Request> messages;
};

void tst_FormatExport::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    settingsFolder = folder->filePath(QStringLiteral(".vorn"));
    QVERIFY(QDir().mkpath(settingsFolder));
    Settings::setInitialDir(settingsFolder, folder->path());
    // exportSet() edits the shared list format, so without these resets one test's values would
    // carry into the next.
    SortDialog::resetOptions();
    NumberFormatDialog::resetFormat();
    AuthorFormatDialog::resetFormat();
    ListFormatDialog::resetFormats();
    target = folder->filePath(QStringLiteral("formats/set.fmt"));
    QVERIFY(QDir().mkpath(folder->filePath(QStringLiteral("formats"))));
    messages.clear();
    Messages::setHandler([this](const Messages::Request& request) {
        messages << request;
        return QMessageBox::Ok;
    });
    const QString chosen = target;
    FileChooser::setHandler(
        [chosen](const FileChooser::Request&) { return QStringList { chosen }; });
}

void tst_FormatExport::cleanup()
{
    // A failed QVERIFY returns from the test at once, so an injected error may still be armed
    // here. The message handler also captures this object and must not outlive it.
    setFailingWrite(0, 0);
    setSyncOverride(nullptr);
    Messages::setHandler(nullptr);
    FileChooser::setHandler(nullptr);
}

QByteArray tst_FormatExport::oldFile() const
{
    // The values differ from those exportSet() sets, so old and new bytes can't be confused. The
    // [mine] group is foreign to the export and must survive it.
    return "[authorFormat]\ncitation\\etal=old et al\n\n[format]\ntitle=Old set\n"
           "listWithNumber=false\n\n[listFormat]\nauthor1\\etal=old\nstandard\\listTitle=Old "
           "list\nstandard\\numberFormat=0\n\n[mine]\nkept=1\n";
}

void tst_FormatExport::exportSet()
{
    MakeRefDialog dialog(settingsFolder);
    dialog.startMakeRef(nullptr, 1);
    dialog.currentFormatEdit->setText(QStringLiteral("New set"));
    ListFormatDialog::listFormat()->listTitle = QStringLiteral("New list");
    ListFormatDialog::listFormat()->etal = QStringLiteral("and others");
    dialog.exportButton->click();
}

void tst_FormatExport::failingWriteAtEveryPoint()
{
    // The export with room: its file, and how many writes it makes.
    QVERIFY(TestSupport::writeAll(target, oldFile()));
    setFailingWrite(0, 0);
    exportSet();
    const int writes = writesCounted();
    const QByteArray whole = TestSupport::readAll(target);
    QVERIFY(messages.isEmpty());
    QSettings written(target, QSettings::IniFormat);
    QCOMPARE(written.value("format/title").toString(), QStringLiteral("New set"));
    QCOMPARE(written.value("listFormat/standard/listTitle").toString(), QStringLiteral("New list"));
    QCOMPARE(written.value("listFormat/author1/etal").toString(), QStringLiteral("and others"));
    QCOMPARE(written.value("mine/kept").toString(), QStringLiteral("1"));
    QVERIFY(writes >= 5);

    // Counts the rounds that left the old file; without it, the loop would also pass if no
    // injected error ever took effect.
    int keptOld = 0;
    // Runs one past the count: with 5 writes, k goes from 1 to 6, and the sixth round names a
    // write the clean export never reached.
    for (int k = 1; k <= writes + 1; ++k) {
        // An earlier round may have left the new file in place, so each starts from the old bytes.
        QVERIFY(TestSupport::writeAll(target, oldFile()));
        messages.clear();
        setFailingWrite(k, EIO);
        exportSet();
        setFailingWrite(0, 0);
        const QByteArray now = TestSupport::readAll(target);
        const QString where = QStringLiteral("write %1 of %2").arg(k).arg(writes);
        QVERIFY2(now == oldFile() || now == whole, qPrintable(where));
        if (now == oldFile()) {
            ++keptOld;
            QVERIFY2(messages.size() == 1, qPrintable(where));
            QCOMPARE(messages.at(0).kind, Messages::Warning);
            QVERIFY(messages.at(0).text.contains(target));
            QVERIFY(messages.at(0).text.contains(QString::fromLocal8Bit(std::strerror(EIO))));
        } else {
            QVERIFY2(messages.isEmpty(), qPrintable(where));
        }
        // Hidden files are listed too, so a leftover temporary file with a dotted name would fail
        // the comparison.
        QCOMPARE(
            QDir(folder->filePath(QStringLiteral("formats"))).entryList(QDir::Files | QDir::Hidden),
            QStringList { "set.fmt" });
    }
    // Each part of the set is written by its own write, and every one was tried.
    QVERIFY(keptOld >= 4);
}

void tst_FormatExport::failingSyncKeepsOldFile()
{
    QVERIFY(TestSupport::writeAll(target, oldFile()));
    // Here no write is made to fail, only the sync, which reports EIO through errno; data not
    // known to be on disk must not replace the old file.
    setSyncOverride([](int) {
        errno = EIO;
        return false;
    });
    exportSet();
    setSyncOverride(nullptr);
    QCOMPARE(TestSupport::readAll(target), oldFile());
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.at(0).text.contains(target));
}

VORN_TEST_MAIN(tst_FormatExport)
#include "tst_formatexport.moc"
