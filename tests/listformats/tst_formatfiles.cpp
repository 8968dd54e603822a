/*
 * Drives the import, export and copy buttons of the format editor for text export and checks the
 * files, the stored settings, the messages and the text shown in the editor. A test opens an
 * editor on the shared model, sets the path the next chooser is to return, clicks a button and
 * looks at what changed. A click runs the button's slot before it returns, so nothing has to be
 * waited for. Messages and chooser requests collect in members that init() empties before each
 * test and data row.
 */
#include "../store/limitedwrites.h"
#include "filechooser.h"
#include "formatfixture.h"
#include "listformatdialog.h"
#include "settings.h"
#include "testsupport.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestFormatFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void exportDerivesName();
    void exportAsksBeforeOtherFile_data();
    void exportAsksBeforeOtherFile();
    void exportFailureKeepsOldFile_data();
    void exportFailureKeepsOldFile();
    void importPartialFileGivesDefaults();
    void copyWithoutListKeysGivesDefaults();
    void copyTakesListKeys();
    void unreadableImportChangesNothing();
    void chooserFolders();

private:
    // Answers the next chooser with path (empty: cancelled), noting where it started.
    void answerChooser(const QString& path);
    std::unique_ptr<ListFormatDialog> openEditor();

    // Holds the data file and the settings for the whole run. Files that a test imports or exports
    // go in a temporary folder of its own.
    QTemporaryDir folder;
    // Passed to the editor as its settings folder, so chooserFolders() can tell that folder from
    // the one of the last format file.
    QString settingsFolder;
    DataModel* model = nullptr;
    FormatFixture::MessageLog messages;
    // Requests in the order they came, cancelled ones included: at(1) is the second chooser of a
    // test.
    QList<FileChooser::Request> chooserRequests;
};

void TestFormatFiles::initTestCase()
{
    // A check that fails in initTestCase() makes Qt Test skip the tests, none of which could work
    // without this folder.
    QVERIFY(folder.isValid());
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(folder));
    settingsFolder = folder.filePath(QStringLiteral(".vorn"));
    model = new DataModel(this);
    QVERIFY(!ModelFixture::createFile(*model, folder.filePath(QStringLiteral("refs.ref")),
        QVector<bool>(8, false), 3, FormatFixture::fillRecord)
                 .isEmpty());
}

void TestFormatFiles::init()
{
    // A fresh start takes both steps: removing the file drops what was stored, and resetFormats()
    // drops the formats held in memory, which would otherwise carry the last test's edits along.
    FormatFixture::removeSettingsFile();
    ListFormatDialog::resetFormats();
    messages.answers.clear();
    messages.install();
    chooserRequests.clear();
}

void TestFormatFiles::cleanup()
{
    // Both handlers are process-wide, and the chooser's one holds this object. Qt Test runs
    // cleanup() after a failed test too, so neither handler reaches into the next one.
    Messages::setHandler(nullptr);
    FileChooser::setHandler(nullptr);
}

void TestFormatFiles::answerChooser(const QString& path)
{
    // path is captured by value because the handler runs after this call, when a caller's
    // temporary string is gone. The handler stays for further choosers until it is replaced.
    FileChooser::setHandler([this, path](const FileChooser::Request& request) {
        chooserRequests << request;
        // A cancelled chooser is a list without entries; QStringList { path } with an empty path
        // would be a list of one.
        return path.isEmpty() ? QStringList() : QStringList { path };
    });
}

std::unique_ptr<ListFormatDialog> TestFormatFiles::openEditor()
{
    auto dialog = std::make_unique<ListFormatDialog>(model);
    dialog->startOutputFormat(1, true, settingsFolder, QString(), QString());
    return dialog;
}

void TestFormatFiles::exportDerivesName()
{
    QTemporaryDir target;
    const QString exp = target.filePath(QStringLiteral("x.exp"));
    // QSettings reads a backslash in an INI key as a slash, so this second key is found below as
    // outputFormat/old/key.
    QVERIFY(TestSupport::writeAll(exp, "[other]\nkey=1\n[outputFormat]\nold\\key=2\n"));
    auto dialog = openEditor();
    dialog->listTitleEdit->setText(QStringLiteral("Exported"));
    // The suffix chosen is not kept: x.txt leads to x.exp, the file prepared above.
    answerChooser(target.filePath(QStringLiteral("x.txt")));
    dialog->exportButton->click();
    QCOMPARE(chooserRequests.size(), 1);
    QCOMPARE(chooserRequests.at(0).caption, QStringLiteral("Save format file for text export"));
    QCOMPARE(chooserRequests.at(0).filter, QStringLiteral("Format files for text export (*.exp)"));
    QVERIFY(!QFile::exists(target.filePath(QStringLiteral("x.txt"))));
    QSettings written(exp, QSettings::IniFormat);
    // The format's 32 values are written; what else the file held, never read here, stays.
    QStringList keys = written.allKeys();
    QVERIFY(keys.removeOne(QStringLiteral("other/key")));
    QVERIFY(keys.removeOne(QStringLiteral("outputFormat/old/key")));
    QCOMPARE(keys.size(), 32);
    for (const QString& key : std::as_const(keys))
        QVERIFY2(key.startsWith(QStringLiteral("outputFormat/")), qPrintable(key));
    QCOMPARE(written.value(QStringLiteral("outputFormat/standard/listTitle")).toString(),
        QStringLiteral("Exported"));
    // Export stores nothing in the program's settings file, and leaves nothing else behind.
    QVERIFY(!Settings().contains(QStringLiteral("outputFormat/standard/listTitle")));
    // Hidden files are listed too, so a leftover temporary or lock file with a leading dot would
    // be noticed.
    QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("x.exp") });
    // The format itself is not stored, but the folder used and the state of the check box are.
    Settings settings;
    QCOMPARE(
        settings.read(QStringLiteral("outputFormat"), QStringLiteral("formatFolder")).toString(),
        target.path());
    QCOMPARE(settings.read(QStringLiteral("outputFormat"), QStringLiteral("useProgramData")),
        QVariant(true));
    // "x.exp" was not the name chosen, so replacing it was asked first.
    QCOMPARE(messages.requests.size(), 1);
    QCOMPARE(messages.requests.at(0).kind, Messages::Question);
}

void TestFormatFiles::exportAsksBeforeOtherFile_data()
{
    QTest::addColumn<int>("reply");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("OK replaces") << int(QMessageBox::Ok) << true;
    QTest::newRow("No keeps") << int(QMessageBox::No) << false;
}

void TestFormatFiles::exportAsksBeforeOtherFile()
{
    QFETCH(int, reply);
    QFETCH(bool, replaced);
    QTemporaryDir target;
    // The chosen a.b.exp is cut at its first dot and becomes a.exp. That file exists and was not
    // the one picked, so the question has to name it.
    const QString exp = target.filePath(QStringLiteral("a.exp"));
    QVERIFY(TestSupport::writeAll(exp, "[keep]\nme=1\n"));
    auto dialog = openEditor();
    messages.answers << QMessageBox::StandardButton(reply);
    answerChooser(target.filePath(QStringLiteral("a.b.exp")));
    dialog->exportButton->click();
    QCOMPARE(messages.requests.size(), 1);
    QVERIFY(messages.requests.at(0).text.contains(exp));
    // One comparison serves both rows: after OK the old bytes must be gone, after No they must be
    // just as before.
    QCOMPARE(TestSupport::readAll(exp) == "[keep]\nme=1\n", !replaced);
    QVERIFY(!QFile::exists(target.filePath(QStringLiteral("a.b.exp"))));
}

void TestFormatFiles::exportFailureKeepsOldFile_data()
{
    // The part of a whole format file that fits on the disk.
    QTest::addColumn<double>("share");
    // For the smallest size the test accepts, 501 bytes, the shares let 10, 250 and 490 bytes
    // through, so the write stops short in each row.
    QTest::newRow("a few bytes") << 0.02;
    QTest::newRow("cut in the middle") << 0.5;
    QTest::newRow("cut near the end") << 0.98;
}

void TestFormatFiles::exportFailureKeepsOldFile()
{
    QFETCH(double, share);
    QTemporaryDir target;
    auto dialog = openEditor();
    // A whole format file first, for its size.
    const QString whole = target.filePath(QStringLiteral("whole.exp"));
    // whole.exp is new and is the very name chosen, so this export asks nothing and the message
    // log is still empty when the limited one starts.
    answerChooser(whole);
    dialog->exportButton->click();
    const qint64 size = QFileInfo(whole).size();
    QVERIFY(size > 500);
    // Left in place, this file would spoil the folder listing at the end. The remembered folder
    // goes as well, since a failed export is checked for storing none.
    QVERIFY(QFile::remove(whole));
    Settings().remove(QStringLiteral("outputFormat/formatFolder"));

    const QString exp = target.filePath(QStringLiteral("f.exp"));
    const QByteArray old = "[keep]\nme=1\n";
    QVERIFY(TestSupport::writeAll(exp, old));
    answerChooser(exp);
    // QCOMPARE returns without a value and cannot stand in a lambda that gives back an int, so the
    // checks are folded into 0 for passed and 1 for failed. f.exp is the name chosen, so no
    // question comes first and the single message must be the warning.
    const int child = runWithFileLimit(qint64(size * share), [&]() {
        dialog->exportButton->click();
        const bool warned = messages.requests.size() == 1
            && messages.requests.at(0).kind == Messages::Warning
            && messages.requests.at(0).text.contains(exp);
        const bool noFolder = !Settings().contains(QStringLiteral("outputFormat/formatFolder"));
        return warned && noFolder ? 0 : 1;
    });
    QCOMPARE(child, 0);
    QCOMPARE(TestSupport::readAll(exp), old);
    QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("f.exp") });
}

void TestFormatFiles::importPartialFileGivesDefaults()
{
    QTemporaryDir source;
    const QString exp = source.filePath(QStringLiteral("p.exp"));
    QVERIFY(TestSupport::writeAll(exp, "[outputFormat]\nstandard\\listTitle=Partial\n"));
    auto dialog = openEditor();
    // 5 is put in both the widget and the record, so a value left over in either one shows after
    // the import.
    dialog->maxAuthorBox->setValue(5);
    ListFormatDialog::outputFormat()->maxAuthor = 5;
    answerChooser(exp);
    dialog->importButton->click();
    QCOMPARE(chooserRequests.at(0).caption, QStringLiteral("Open format file for text export"));
    QCOMPARE(dialog->listTitleEdit->text(), QStringLiteral("Partial"));
    QCOMPARE(ListFormatDialog::activeFormat()->maxAuthor, 0);
    QCOMPARE(dialog->maxAuthorBox->value(), 0);
}

void TestFormatFiles::copyWithoutListKeysGivesDefaults()
{
    QTemporaryDir source;
    const QString fmt = source.filePath(QStringLiteral("m.fmt"));
    // A copy reads the [listFormat] group, which this file lacks. It must end with the default
    // title, neither this one nor the one typed into the editor.
    QVERIFY(TestSupport::writeAll(fmt, "[outputFormat]\nstandard\\listTitle=Not this\n"));
    auto dialog = openEditor();
    dialog->listTitleEdit->setText(QStringLiteral("Edited"));
    answerChooser(fmt);
    dialog->copyButton->click();
    QCOMPARE(
        chooserRequests.at(0).caption, QStringLiteral("Copy format file for making references"));
    QCOMPARE(
        chooserRequests.at(0).filter, QStringLiteral("Format files for making references (*.fmt)"));
    QCOMPARE(dialog->listTitleEdit->text(), QStringLiteral("References"));
    // The copy reads the keys of the other format, yet the editor has to stay on the text-export
    // one.
    QCOMPARE(ListFormatDialog::currentCategoryName(), QStringLiteral("outputFormat"));
}

void TestFormatFiles::copyTakesListKeys()
{
    QTemporaryDir source;
    const QString fmt = source.filePath(QStringLiteral("m.fmt"));
    QVERIFY(TestSupport::writeAll(fmt, "[listFormat]\nstandard\\listTitle=From maker\n"));
    auto dialog = openEditor();
    answerChooser(fmt);
    dialog->copyButton->click();
    QCOMPARE(dialog->listTitleEdit->text(), QStringLiteral("From maker"));
    // OK stores the copied format and the reset drops it from memory, so the title read next comes
    // from the settings file.
    dialog->okButton->click();
    ListFormatDialog::resetFormats();
    QCOMPARE(ListFormatDialog::outputFormat()->listTitle, QStringLiteral("From maker"));
}

void TestFormatFiles::unreadableImportChangesNothing()
{
    QTemporaryDir source;
    const QString exp = source.filePath(QStringLiteral("locked.exp"));
    QVERIFY(TestSupport::writeAll(exp, "[outputFormat]\nstandard\\listTitle=Locked\n"));
    // An empty permission set takes reading away from the owner too: for an ordinary user the file
    // exists but cannot be opened.
    QVERIFY(QFile::setPermissions(exp, QFileDevice::Permissions()));
    auto dialog = openEditor();
    dialog->listTitleEdit->setText(QStringLiteral("Mine"));
    answerChooser(exp);
    dialog->importButton->click();
    QFile::setPermissions(exp, QFile::ReadOwner | QFile::WriteOwner);
    if (QFileInfo(exp).isReadable() && messages.requests.isEmpty())
        QSKIP("running with rights that read any file");
    QCOMPARE(messages.requests.size(), 1);
    QCOMPARE(messages.requests.at(0).kind, Messages::Warning);
    // A refused import leaves the unsaved edit alone, and the folder of the file is not
    // remembered.
    QCOMPARE(dialog->listTitleEdit->text(), QStringLiteral("Mine"));
    QVERIFY(!Settings().contains(QStringLiteral("outputFormat/formatFolder")));
}

void TestFormatFiles::chooserFolders()
{
    QTemporaryDir source;
    const QString exp = source.filePath(QStringLiteral("s.exp"));
    QVERIFY(TestSupport::writeAll(exp, "[outputFormat]\nstandard\\listTitle=S\n"));
    auto dialog = openEditor();
    QVERIFY(dialog->programDataBox->isChecked());
    answerChooser(exp);
    dialog->importButton->click();
    QCOMPARE(chooserRequests.at(0).folder, settingsFolder);
    // After an import the file's folder serves as the settings folder too.
    answerChooser(QString());
    dialog->copyButton->click();
    QCOMPARE(chooserRequests.at(1).folder, source.path());
    // The box is cleared, but the export after it is cancelled, so the true stored by the import
    // must still be there at the end.
    dialog->programDataBox->setChecked(false);
    dialog->exportButton->click();
    QCOMPARE(chooserRequests.at(2).folder, source.path());
    // The check box is stored only by a file command that went through.
    QCOMPARE(Settings().read(QStringLiteral("outputFormat"), QStringLiteral("useProgramData")),
        QVariant(true));
}

VORN_TEST_MAIN(TestFormatFiles)
#include "tst_formatfiles.moc"
