#include "bundlepaths.h"
#include "characters.h"
#include "datamodel.h"
#include "importfixture.h"
#include "importrun.h"
#include "messages.h"
#include "pluginimport.h"
#include "taggedtextdialog.h"
#include "testsupport.h"
#include "textimportdialog.h"
#include "today.h"
#include "transferformatdialog.h"
#include "transferimport.h"
#include "transfertext.h"

#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace
{
// Two whole records of each reader, each ended as its format ends a record, and the start
// of a third record for a file cut inside its text.
struct FileEndsFormat {
    const char* name; // the plug-in's file name; "transfer" and "tagged" for those sources
    QByteArray records;
    QByteArray third;
};

// One record of transfer text with the title given.
QString transferBlock(const QString& title)
{
    tagDataItems record;
    record.item[0] = QStringLiteral("25/12/31");
    record.item[1] = QStringLiteral("Tolvan JD");
    record.item[2] = title;
    record.item[3] = QStringLiteral("J Biol 12:1-5");
    record.item[4] = QStringLiteral("1999");
    return TransferText::recordBlock(record);
}

QByteArray fileEndsTransfer()
{
    QString text = TransferText::firstLine(1, QStringLiteral("source"), { 1, 2 });
    for (const char* title : { "Caf\xC3\xA9 one", "Two" })
        text += transferBlock(QString::fromUtf8(title));
    return text.toUtf8();
}

QList<FileEndsFormat> fileEndsFormats()
{
    const QByteArray ris = "TY  - JOUR\nAU  - Tolvan, JD\nTI  - Caf\xC3\xA9 one\nJO  - Proc Meet\n"
                           "PY  - 2019\nER  - \n\nTY  - JOUR\nAU  - Lee, A\nTI  - Two\n"
                           "JO  - Proc Meet\nPY  - 2020\nER  - \n";
    const QByteArray refer = "%0 Journal Article\n%A Tolvan, JD\n%T Caf\xC3\xA9 one\n%J Proc Meet\n"
                             "%D 2019\n\n%0 Journal Article\n%A Lee, A\n%T Two\n%J Proc Meet\n"
                             "%D 2020\n";
    return {
        { "libpubmed.so",
            "PMID- 1\nTI  - Caf\xC3\xA9 one.\nAU  - Lee A\nDP  - 2001\n\nPMID- 2\nTI  - Two.\n"
            "AU  - Grey B\nDP  - 2002\n",
            "\nPMID- 3\nTI  - Na\xC3" },
        { "libris.so", ris, "\nTY  - JOUR\nAU  - Tolvan, JD\nTI  - Na\xC3" },
        { "libgoogle.so", ris, "\nTY  - JOUR\nAU  - Tolvan, JD\nTI  - Na\xC3" },
        { "libendnoteexport.so", refer, "\n%0 Journal Article\n%A Tolvan, JD\n%T Na\xC3" },
        { "libcinii.so", refer, "\n%0 Journal Article\n%A Tolvan, JD\n%T Na\xC3" },
        { "libwebofscience.so",
            "FN Web of Science\nVR 1.0\nPT J\nAU Tolvan, JD\nTI Caf\xC3\xA9 one\nSO PROC MEET\n"
            "PY 2019\nER\n\nPT J\nAU Lee, A\nTI Two\nSO PROC MEET\nPY 2020\nER\n",
            "\nPT J\nAU Tolvan, JD\nTI Na\xC3" },
        { "libovid.so",
            "<1>\nAU  - Tolvan JD\nTI  - Caf\xC3\xA9 one\nSO  - Proc Meet. 12(3):1-5, 2019.\n\n"
            "<2>\nAU  - Lee A\nTI  - Two\nSO  - Proc Meet. 13(1):6-9, 2020.\n",
            "\n<3>\nAU  - Tolvan JD\nTI  - Na\xC3" },
        { "libichuo.so",
            "TI:Caf\xC3\xA9 one\nAU:Tolvan JD\nJN:Proc Meet\nDP:2019.03\n\nTI:Two\nAU:Lee A\n"
            "JN:Proc Meet\nDP:2020.04\n",
            "\nTI:Na\xC3" },
        { "tagged",
            "AU  - Tolvan JD\nTI  - Caf\xC3\xA9 one\nDP  - 2019\n\nAU  - Lee A\nTI  - Two\n"
            "DP  - 2020\n",
            "\nAU  - Tolvan JD\nTI  - Na\xC3" },
        { "transfer", fileEndsTransfer(), "25/12/31\nTolvan JD\nNa\xC3" },
    };
}

// One import's parts, alive while its dialog is read.
struct FileEndsImport {
    DataModel model;
    tagPlugin plugin;
    QString input;
    std::unique_ptr<TextImportDialog> dialog;
};

QString fileEndsTail(int bytes)
{
    return (bytes == 1
                   ? QStringLiteral("The file ends with 1 byte that is no record: ")
                   : QStringLiteral("The file ends with %1 bytes that are no record: ").arg(bytes))
        + QStringLiteral(
            "a character cut short by the file's end (a download that did not finish?).");
}
} // namespace

// How an import file ends, for every reader: whole records, then blank lines, a stray byte
// or a cut character that hold no record, or a record cut inside its text.
class TestFileEnds : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyReaderAtEveryEnd_data();
    void everyReaderAtEveryEnd();
    void paddedEndIsToldToo();
    void fileChangedWhileRead_data();
    void fileChangedWhileRead();
    void fileChangedWithinOneTick_data();
    void fileChangedWithinOneTick();

private:
    // With startOnly, the import shows its first record and waits.
    void runImport(FileEndsImport& run, const QString& name, const QByteArray& bytes,
        const QString& reader, bool startOnly = false);

    std::unique_ptr<QTemporaryDir> folder;
    QString settingsFolder;
};

void TestFileEnds::init()
{
    BundlePaths::setExecutableFolder(QString());
    Today::set(QDate(2026, 1, 2));
    settingsFolder = ImportFixture::useFreshFolder(folder);
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
    TaggedTextDialog::resetFormat();
    TransferFormatDialog::resetFormat();
}

void TestFileEnds::cleanup()
{
    Messages::setHandler(nullptr);
    Today::set(QDate());
    TaggedTextDialog::resetFormat();
    TransferFormatDialog::resetFormat();
}

// Writes bytes to name.txt and imports them, continuously to the end, into a new data file
// name.ref by the reader: an import plug-in's file name, "tagged" or "transfer".
void TestFileEnds::runImport(FileEndsImport& run, const QString& name, const QByteArray& bytes,
    const QString& reader, bool startOnly)
{
    const QString path = folder->filePath(name + QStringLiteral(".ref"));
    run.model.setDatabaseFileNames(path);
    QCOMPARE(run.model.createDatabase(QVector<bool>(6, true), QStringLiteral("test")), 0);
    run.model.initializeDatabase();
    run.input = folder->filePath(name + QStringLiteral(".txt"));
    QVERIFY(TestSupport::writeAll(run.input, bytes));
    int kind = TextImportDialog::PluginFile;
    if (reader == QLatin1String("tagged"))
        kind = TextImportDialog::TaggedText;
    else if (reader == QLatin1String("transfer"))
        kind = TextImportDialog::TransferText;
    else
        run.plugin = ImportFixture::importPlugin(reader);
    run.dialog = std::make_unique<TextImportDialog>(
        &run.model, run.input, &run.plugin, kind, false, nullptr);
    QString dataFile = path;
    QCOMPARE(run.dialog->prepareTextImport(
                 dataFile, settingsFolder, ImportRun::Continuous, 0, CodeUtf8, 0),
        1);
    if (!startOnly)
        ImportFixture::runToEnd(*run.dialog);
}

void TestFileEnds::everyReaderAtEveryEnd_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("leftOut");
    QTest::addColumn<QString>("tail");
    const QString cut = QStringLiteral(
        "The file ends inside a character: it was cut short (a download that did not finish?). "
        "Its last record (record 3 of the file), cut with it, was not imported.");
    for (const FileEndsFormat& f : fileEndsFormats()) {
        const QString name = QString::fromLatin1(f.name);
        const QByteArray whole
            = name == QLatin1String("libwebofscience.so") ? f.records + "\nEF\n" : f.records;
        QTest::addRow("%s whole", f.name) << name << whole << 2 << QString() << QString();
        QTest::addRow("%s, a stray byte", f.name)
            << name << f.records + "\xC3" << 2 << QString() << fileEndsTail(1);
        QTest::addRow("%s, blank lines then a stray byte", f.name)
            << name << f.records + "\n\n\n\xC3" << 2 << QString() << fileEndsTail(1);
        // In transfer text a line of blanks is an item of a record: no tail.
        if (name != QLatin1String("transfer"))
            QTest::addRow("%s, blank lines with blanks, then a stray byte", f.name)
                << name << f.records + "\n  \n \t\xC3" << 2 << QString() << fileEndsTail(1);
        QTest::addRow("%s, a cut character alone", f.name)
            << name << f.records + "\n\xE6\x97" << 2 << QString() << fileEndsTail(2);
        QTest::addRow("%s, a cut record", f.name)
            << name << f.records + f.third << 2 << cut << QString();
    }
}

// Bytes after the last whole record that hold no record never cost a record, and are told
// as what they are; a record whose text the cut reaches is named and left out.
void TestFileEnds::everyReaderAtEveryEnd()
{
    QFETCH(QString, reader);
    QFETCH(QByteArray, bytes);
    QFETCH(int, stored);
    QFETCH(QString, leftOut);
    QFETCH(QString, tail);
    FileEndsImport run;
    runImport(run, QStringLiteral("ends"), bytes, reader);
    if (QTest::currentTestFailed())
        return;
    TextImportDialog& dialog = *run.dialog;
    DataModel& model = run.model;
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.finalResult(), stored);
    QCOMPARE(model.recordNumber(), stored);
    QCOMPARE(dialog.run().leftOutReport(), leftOut);
    QCOMPARE(dialog.run().tailReport(), tail);
    QCOMPARE(dialog.run().cutRecordLeftOut(), !leftOut.isEmpty());
    // The first record keeps its accented letter; nothing cut reaches a record.
    for (int row = 1; row <= stored; ++row) {
        tagDataItems record;
        model.clearItems(&record, 0);
        QCOMPARE(model.getRecord(row, &record), 0);
        for (int i = 0; i < StoredItemCount; ++i)
            QVERIFY(!record.item[i].contains(QChar(QChar::ReplacementCharacter)));
        if (row == 1)
            QVERIFY2(record.item[2].startsWith(QString::fromUtf8("Caf\xC3\xA9 one")),
                qPrintable(record.item[2]));
        else
            QVERIFY2(record.item[2].startsWith(QStringLiteral("Two")), qPrintable(record.item[2]));
    }
}

// NUL padding after the text (a file the system made longer than what was written) costs
// no record either and is told as zero bytes.
void TestFileEnds::paddedEndIsToldToo()
{
    FileEndsImport run;
    runImport(run, QStringLiteral("padded"),
        fileEndsFormats().at(1).records + QByteArray(4096, '\0'), QStringLiteral("libris.so"));
    if (QTest::currentTestFailed())
        return;
    TextImportDialog& dialog = *run.dialog;
    QCOMPARE(dialog.finalResult(), 2);
    QCOMPARE(dialog.run().leftOutReport(), QString());
    QCOMPARE(dialog.run().tailReport(),
        QStringLiteral("The file ends with 4096 bytes that are no record: zero bytes after its "
                       "text."));
}

void TestFileEnds::fileChangedWhileRead_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("change");
    for (const FileEndsFormat& f : fileEndsFormats()) {
        for (const char* change :
            { "written again in place", "cut inside a record", "grown", "replaced under its name" })
            QTest::addRow("%s, %s", f.name, change)
                << QString::fromLatin1(f.name) << f.records << QString::fromLatin1(change);
    }
}

// A file that changes while the import shows its first record (a download or a sync client
// writing it again) stops the run: the record read before the change is kept, nothing read
// after it is, and the run is no success.
void TestFileEnds::fileChangedWhileRead()
{
    QFETCH(QString, reader);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, change);
    FileEndsImport run;
    runImport(run, QStringLiteral("changed"), bytes, reader, true);
    if (QTest::currentTestFailed())
        return;
    QByteArray other = bytes;
    other.replace("Two", "Six");
    if (change == QLatin1String("written again in place")) {
        QFile file(run.input);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(other), other.size());
        file.close();
    } else if (change == QLatin1String("cut inside a record")) {
        QVERIFY(QFile::resize(run.input, bytes.size() * 6 / 10));
    } else if (change == QLatin1String("grown")) {
        QFile file(run.input);
        QVERIFY(file.open(QIODevice::Append));
        QVERIFY(file.write("\n") == 1);
    } else {
        const QString fresh = run.input + QStringLiteral(".new");
        QVERIFY(TestSupport::writeAll(fresh, other));
        QVERIFY(
            ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(run.input).constData())
            == 0);
    }
    ImportFixture::runToEnd(*run.dialog);
    TextImportDialog& dialog = *run.dialog;
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(dialog.run().ending(), ImportRun::InputChanged);
    QVERIFY(
        dialog.run().changedInputReport().contains(QStringLiteral("changed while it was read")));
    QCOMPARE(dialog.finalResult(), 1);
    QCOMPARE(run.model.recordNumber(), 1);
    tagDataItems record;
    run.model.clearItems(&record, 0);
    QCOMPARE(run.model.getRecord(1, &record), 0);
    QVERIFY2(record.item[2].startsWith(QString::fromUtf8("Caf\xC3\xA9 one")),
        qPrintable(record.item[2]));
}

VORN_TEST_MAIN(TestFileEnds)
void TestFileEnds::fileChangedWithinOneTick_data()
{
    QTest::addColumn<QString>("reader");
    QTest::newRow("PubMed plug-in, read on its own thread") << QStringLiteral("libpubmed.so");
    QTest::newRow("transfer text, read where it is taken") << QStringLiteral("transfer");
}

// Within one tick of the continuous import the file is looked at by the tick's first record
// and by the reader after each piece it reads: a file written again in place in the middle
// of a tick stops the run before any record holding a byte read after the change is taken.
void TestFileEnds::fileChangedWithinOneTick()
{
    QFETCH(QString, reader);
    // Far more than one piece of the reader (64 KB), each title telling its version.
    constexpr int Records = 8000;
    QByteArray bytes;
    QString transfer = TransferText::firstLine(1, QStringLiteral("source"), { 1, 2 });
    for (int n = 1; n <= Records; ++n) {
        const QByteArray title = "Title " + QByteArray::number(n).rightJustified(5, '0') + " old";
        if (reader == QLatin1String("transfer")) {
            transfer += transferBlock(QString::fromLatin1(title));
        } else {
            bytes += "PMID- " + QByteArray::number(n) + "\nTI  - " + title + ".\nAU  - Lee A\n"
                + "DP  - 2001\n\n";
        }
    }
    if (reader == QLatin1String("transfer"))
        bytes = transfer.toUtf8();
    QVERIFY(bytes.size() > 4 * 65536);
    const QString input = folder->filePath(QStringLiteral("tick.txt"));
    QVERIFY(TestSupport::writeAll(input, bytes));
    DataModel model;
    const QString path = folder->filePath(QStringLiteral("tick.ref"));
    model.setDatabaseFileNames(path);
    QCOMPARE(model.createDatabase(QVector<bool>(6, true), QStringLiteral("test")), 0);
    model.initializeDatabase();
    tagPlugin plugin = ImportFixture::importPlugin(QStringLiteral("libpubmed.so"));
    std::unique_ptr<ImportSource> source;
    if (reader == QLatin1String("transfer"))
        source = std::make_unique<TransferImport>(&model, nullptr);
    else
        source = std::make_unique<PluginImport>(&model, &plugin, nullptr);
    ImportRun run(&model, source.get());
    QString file = input;
    QString dataFile = path;
    QString settings = settingsFolder;
    int answer = run.start(
        file, dataFile, settings, ImportRun::Continuous, CodeUtf8, ImportRun::JustImport);
    QCOMPARE(answer, int(ImportRecord));
    run.beginBurst();
    int taken = 0;
    bool changed = false;
    while (answer > 0 && (answer & ImportRecord)) {
        QVERIFY2(!run.pending().item[2].contains(QLatin1String("new")),
            qPrintable(run.pending().item[2]));
        ++taken;
        QVERIFY(run.writePending());
        if (taken == 50) {
            // Written again in place, the same size: only the titles differ.
            QByteArray other = bytes;
            other.replace(" old", " new");
            QFile again(input);
            QVERIFY(again.open(QIODevice::ReadWrite));
            QCOMPARE(again.write(other), other.size());
            again.close();
            changed = true;
        }
        if (run.inputEnded())
            break;
        answer = run.readNext();
    }
    run.endBurst();
    run.finishWrites();
    QVERIFY(changed);
    QCOMPARE(run.ending(), ImportRun::InputChanged);
    QVERIFY2(taken < Records, qPrintable(QString::number(taken)));
    // What was stored is the file as it was.
    for (int r = 1; r <= model.recordNumber(); ++r) {
        tagDataItems record;
        model.clearItems(&record, 0);
        QCOMPARE(model.getRecord(r, &record), 0);
        QVERIFY2(record.item[2].endsWith(QLatin1String("old"))
                || record.item[2].endsWith(QLatin1String("old.")),
            qPrintable(record.item[2]));
    }
}

#include "tst_fileends.moc"
