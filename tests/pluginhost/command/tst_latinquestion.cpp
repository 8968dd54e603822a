/*
 * Imports small text files under the 8-bit code and checks both the question raised and what ends
 * up stored. A handler installed once for the whole class stands in for the message boxes: it
 * records each request in a shared list and answers questions with the button the running test has
 * set. Before each data row a new folder is made and the list emptied, so a row can count its own
 * questions. Each test then opens an empty set in a window, writes the file, starts the import and
 * compares the return value, the recorded text and the number of records.
 */
#include "../importfixture.h"
#include "characters.h"
#include "datamodel.h"
#include "mainwindow.h"
#include "messages.h"
#include "pluginaccess.h"
#include "settings.h"
#include "testsupport.h"
#include "textimportdialog.h"
#include "today.h"
#include "transferformatdialog.h"

#include <QDir>
#include <QTemporaryDir>

namespace
{
// A UTF-8 export whose accented letters are UTF-8 but for a few bytes another program
// wrote in a Latin code.
QByteArray latinMostlyUtf8(const QByteArray& broken)
{
    return "PMID- 1\nTI  - Passage des D\xC3\xA9port\xC3\xA9s\nAU  - M\xC3\xBCller H\n"
           "AB  - Caf\xC3\xA9 cr\xC3\xA8me et th\xC3\xA9 "
        + broken
        + "\nDP  - 2001\n\n"
          "PMID- 2\nTI  - L'\xC3\xA9t\xC3\xA9 \xC3\xA0 Br\xC3\xBCnn\nAU  - Gr\xC3\xBCn A\n"
          "DP  - 2002\n\n";
}
} // namespace

// The garbled-Latin question under the 8-bit code: a file that ISO 8859-1 reads whole but
// whose accented letters are mostly UTF-8 is asked about, with both readings, before
// anything is stored; the chosen code is never replaced silently.
class TestLatinQuestion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void askedUnderTheEightBitCode_data();
    void askedUnderTheEightBitCode();
    void transferTextIsAskedToo();

private:
    QString createFile();

    std::unique_ptr<QTemporaryDir> folder;
    QList<Messages::Request> asked;
    // Read by the handler at the moment a question comes up, so a test has to set it before it
    // starts the import. It is not reset between rows.
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
};

void TestLatinQuestion::initTestCase()
{
    Today::set(QDate(2026, 1, 2));
    // The handler keeps a pointer to this object, so cleanupTestCase takes it off again. Requests
    // other than questions get Ok whatever the test chose, and they are recorded too, so an
    // unexpected message also breaks the count of requests.
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return request.kind == Messages::Question ? answer : QMessageBox::Ok;
    });
    TextImportDialog::setRunHandler(ImportFixture::runToEnd);
}

void TestLatinQuestion::cleanupTestCase()
{
    TextImportDialog::setRunHandler(nullptr);
    Messages::setHandler(nullptr);
}

void TestLatinQuestion::init()
{
    // The previous row's folder is deleted by this assignment; the window that used it was local
    // to the test and is already gone.
    folder = std::make_unique<QTemporaryDir>();
    Settings::setInitialDir(folder->filePath(QStringLiteral(".vorn")), folder->path());
    asked.clear();
    TransferFormatDialog::resetFormat();
}

QString TestLatinQuestion::createFile()
{
    return ImportFixture::createDataFile(folder->filePath(QStringLiteral("refs.ref")));
}

void TestLatinQuestion::askedUnderTheEightBitCode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("reply");
    QTest::addColumn<bool>("asks");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("title"); // the first record's title, when stored
    const QByteArray latin1 = latinMostlyUtf8("na\xEFve r\xF4le");
    // Four bytes here are Windows-1252 punctuation (0x93, 0x94, 0x96 and 0x92), against two in the
    // row above, hence the two counts the test accepts.
    const QByteArray windows = latinMostlyUtf8("\x93quoted\x94 \x96 it\x92s");
    for (int reply : { int(QMessageBox::Cancel), int(QMessageBox::Ok) }) {
        const bool ok = reply == QMessageBox::Ok;
        // Each UTF-8 pair turns into two characters when read as ISO 8859-1: C3 A9 becomes U+00C3
        // and U+00A9. This garbled title is what must be stored after Ok, which shows that the
        // chosen code was not swapped for UTF-8.
        const QString read = QString::fromLatin1("Passage des D\xC3\xA9port\xC3\xA9s");
        QTest::addRow("UTF-8 with two ISO 8859-1 bytes, %s", ok ? "read as chosen" : "cancelled")
            << latin1 << reply << true << (ok ? 2 : -1) << read;
        QTest::addRow("UTF-8 with Windows-1252 quotes, %s", ok ? "read as chosen" : "cancelled")
            << windows << reply << true << (ok ? 2 : -1) << read;
    }
    // A Latin-1 export whose letters seldom make UTF-8 is read as chosen without a word.
    QTest::newRow("ISO 8859-1 export")
        << QByteArray("PMID- 1\nTI  - Passage des D\xE9port\xE9s\nAU  - M\xFCller H\n\n")
        << int(QMessageBox::Cancel) << false << 1
        << QString::fromLatin1("Passage des D\xE9port\xE9s");
    // The quote ISO 8859-1 reads as a C1 control is asked about; taken, it is read as chosen.
    for (int reply : { int(QMessageBox::Cancel), int(QMessageBox::Ok) }) {
        const bool ok = reply == QMessageBox::Ok;
        // DF 92 happens to be a well-formed two-byte UTF-8 sequence, while the lone FC is not, so
        // the file is not whole as UTF-8 either. Read as ISO 8859-1, 0x92 becomes the control
        // U+0092, which the expected title keeps.
        QTest::addRow("Windows-1252 export, one pair that is UTF-8, %s",
            ok ? "read as chosen" : "cancelled")
            << QByteArray("PMID- 1\nTI  - M\xFCller; Gau\xDF\x92s law\nAU  - Lee A\n\n") << reply
            << true << (ok ? 1 : -1)
            << QString::fromLatin1("M\xFCller; Gau\xDF") + QChar(0x92) + QStringLiteral("s law");
    }
}

void TestLatinQuestion::askedUnderTheEightBitCode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, reply);
    QFETCH(bool, asks);
    QFETCH(int, result);
    QFETCH(QString, title);
    answer = QMessageBox::StandardButton(reply);
    MainWindow window(0, false, true);
    QString path = createFile();
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    tagPlugin plugin = ImportFixture::importPlugin(QStringLiteral("libpubmed.so"));
    QString file = folder->filePath(QStringLiteral("mixed.txt"));
    QVERIFY(TestSupport::writeAll(file, bytes));
    // Gives the number of records imported, or -1 when the question was cancelled.
    QCOMPARE(window.startImport(file, &plugin, 0, 2, 0, CodeAscii, 0, false), result);
    // A failed comparison leaves the test function here, so at(0) below is reached only when a
    // request was recorded.
    QCOMPARE(asked.size(), asks ? 1 : 0);
    // Only the control character rows contain "Gau"; the other rows that ask go to the branch
    // below.
    if (asks && bytes.contains("Gau")) {
        // No code reads the file whole: the control is named, ISO 8859-1 kept or nothing read.
        const QString text = asked.at(0).text;
        QCOMPARE(asked.at(0).buttons, QMessageBox::Ok | QMessageBox::Cancel);
        QVERIFY2(text.contains(QStringLiteral("holds control characters, which no text holds (1 "
                                              "of them, the first byte %1, line 2)")
                                   .arg(bytes.indexOf('\x92') + 1)),
            qPrintable(text));
    } else if (asks) {
        const QString text = asked.at(0).text;
        QCOMPARE(asked.at(0).kind, Messages::Question);
        QCOMPARE(asked.at(0).buttons, QMessageBox::Ok | QMessageBox::Cancel);
        QVERIFY2(text.startsWith(QDir::toNativeSeparators(file)
                     + QStringLiteral(" reads as ASCII (ISO 8859-1), the code chosen, but most of "
                                      "its accented letters are written in UTF-8")),
            qPrintable(text));
        // Both readings of the line of the first letter.
        QVERIFY2(text.contains(
                     QString::fromUtf8("Line 2 reads\nas ASCII (ISO 8859-1): \"TI  - "
                                       "Passage des D\xC3\x83\xC2\xA9port\xC3\x83\xC2\xA9s\"\n"
                                       "as UTF-8: \"TI  - Passage des D\xC3\xA9port\xC3\xA9s\"")),
            qPrintable(text));
        // The first stray byte is 0x93 in the quotes row and 0xEF in the other. The text before
        // the broken part is 80 bytes long, so the message gives byte 81 for the quotes and byte
        // 83 for 0xEF, which follows "na".
        const qsizetype first = bytes.indexOf(bytes.contains('\x93') ? '\x93' : '\xEF');
        QVERIFY2(text.contains(QStringLiteral("2 of its bytes are no character of it, the first "
                                              "byte %1 (line 4)")
                                   .arg(first + 1))
                || text.contains(QStringLiteral("4 of its bytes are no character of it, the "
                                                "first byte %1 (line 4)")
                                     .arg(first + 1)),
            qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("Import the file as ASCII (ISO 8859-1) all the same? "
                                              "(Cancel imports nothing: repair the file, or export "
                                              "it again in UTF-8.)")),
            qPrintable(text));
    }
    // A cancelled import returns -1 but must leave the set with 0 records, hence the lower bound.
    QCOMPARE(window.recordModel()->recordNumber(), qMax(0, result));
    if (result > 0) {
        tagDataItems record;
        window.recordModel()->clearItems(&record, 0);
        QCOMPARE(window.recordModel()->getRecord(1, &record), 0);
        QCOMPARE(record.item[2], title);
    }
}

// Transfer text asks the same before anything is read.
void TestLatinQuestion::transferTextIsAskedToo()
{
    answer = QMessageBox::Cancel;
    MainWindow window(0, false, true);
    QString path = createFile();
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    QString file = folder->filePath(QStringLiteral("transfer.txt"));
    // Four accented letters are UTF-8 pairs and one, EF, is a lone Latin byte, so UTF-8 cannot
    // read the file whole but most letters point to it.
    QVERIFY(TestSupport::writeAll(file,
        "TransferFile 1 1 r 1\n25/12/31\nD\xC3\xA9port\xC3\xA9s A\nCaf\xC3\xA9 cr\xC3\xA8me "
        "na\xEFve\n \n \n \n \n \n \n \n \n \n \n\n"));
    tagPlugin none;
    // This path takes a default-constructed plug-in, so the question cannot depend on an import
    // filter having been loaded.
    QCOMPARE(
        window.startImport(file, &none, TextImportDialog::TransferText, 2, 0, CodeAscii, 0, false),
        -1);
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.at(0).text.contains(QStringLiteral("most of its accented letters are written "
                                                      "in UTF-8")),
        qPrintable(asked.at(0).text));
    QCOMPARE(window.recordModel()->recordNumber(), 0);
}

VORN_TEST_MAIN(TestLatinQuestion)
#include "tst_latinquestion.moc"
