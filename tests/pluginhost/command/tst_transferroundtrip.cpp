/*
 * Writes records whose items hold tabs, bars, backslashes and line-break marks as transfer text,
 * reads the file back through the import and compares item by item. initTestCase builds one data
 * file that the data rows share, and each row sets the layout and character code for its own pass.
 * The expected texts are read from the model again, not taken from the literals.
 */
#include "../../recordui/modelfixture.h"
#include "characters.h"
#include "datamodel.h"
#include "testsupport.h"
#include "transferformatdialog.h"
#include "transferimport.h"
#include "transferoutput.h"

#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Item texts that hold what a separated line could take for its own marks.
const QStringList awkward = { QStringLiteral("tab\there"), QStringLiteral("a|b|"),
    QStringLiteral("line one<br>line two"), QStringLiteral("C:\\temp\\new"),
    QStringLiteral("ends with a backslash\\"), QStringLiteral("\\\\ and \\| and \\n"),
    QStringLiteral("|\t|"), QStringLiteral("plain"), QStringLiteral("backslash\\\tbefore a tab"),
    // One item a line writes an empty item as one blank.
    QStringLiteral(" "), QStringLiteral("\\ ") };

const QList<int> items = { 1, 2, 3, 5, 6, 9, 10, 11 };

// Shifts the list of texts by k, so over 11 consecutive values of k each number in items gets each
// of the 11 texts once. With k = 1, item 1 gets text 1, "a|b|", and item 11, at index 7, gets text
// 8. Item 8 stays out of the rotation.
void fillAwkward(int k, tagDataItems& r)
{
    for (int i = 0; i < items.size(); ++i)
        r.item[items.at(i)] = awkward.at((i + k) % awkward.size());
    r.item[8] = QStringLiteral("EJ");
}
} // namespace

// Records written as transfer text in each layout read back through the transfer import
// with every item unchanged.
class tst_TransferRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();

private:
    QTemporaryDir folder;
    DataModel model;
};

void tst_TransferRoundTrip::initTestCase()
{
    QVERIFY(folder.isValid());
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(folder));
    QVERIFY(!ModelFixture::createFile(model, folder.filePath(QStringLiteral("refs.ref")),
        QVector<bool>(8, false), awkward.size(), fillAwkward)
                 .isEmpty());
}

void tst_TransferRoundTrip::roundTrip_data()
{
    QTest::addColumn<int>("separator");
    QTest::addColumn<int>("code");
    QTest::newRow("line breaks") << 0 << int(CodeUtf8);
    QTest::newRow("tab") << 1 << int(CodeUtf8);
    QTest::newRow("bar") << 2 << int(CodeUtf8);
    QTest::newRow("bar, UTF-16") << 2 << int(CodeUtf16Bom);
    QTest::newRow("comma") << 3 << int(CodeUtf8);
}

void tst_TransferRoundTrip::roundTrip()
{
    QFETCH(int, separator);
    QFETCH(int, code);
    tagTransferFormat* format = TransferFormatDialog::format(&model);
    format->itemSequence = { "Full Authors", "Full Title", "Source", "Keywords", "Comment", "Group",
        "Remark", "Memo", "Note" };
    format->itemSeparator = separator;
    format->exportFirstLine = false;
    format->exportDeleted = false;
    format->neglectFirstLine = false;

    QString path = folder.filePath(QStringLiteral("out%1.txt").arg(separator));
    QString setName = QStringLiteral("refs");
    QVector<short> rows;
    for (int row = 1; row <= model.recordNumber(); ++row)
        rows << short(row);
    {
        // The output object is destroyed at the end of this block, before the import opens the
        // same path.
        TransferOutput output(&model, setName, path);
        QCOMPARE(output.output(rows, code), rows.size());
    }

    DataModel reader;
    TransferImport source(&reader, nullptr);
    tagDataItems record;
    reader.clearItems(&record, 0);
    int answer = source.startImport(path, &record, code);
    int row = 0;
    // Bounds the loop at 100 answers, so an import that never reports its end cannot hang the
    // test.
    for (int guard = 0; guard < 100; ++guard) {
        QVERIFY2(answer > 0, qPrintable(QString::number(answer)));
        // The answer is a set of flags: one answer can carry a record and the end together, so the
        // record is compared before the end is looked at.
        if (answer & ImportRecord) {
            ++row;
            QVERIFY(row <= rows.size());
            tagDataItems sent;
            model.clearItems(&sent, PlainAccess);
            QCOMPARE(model.getRecord(row, &sent), 0);
            for (int item : items)
                QCOMPARE(record.item[item], sent.item[item]);
            QCOMPARE(record.item[8], QStringLiteral("EJ"));
        }
        if (answer & ImportEnd)
            break;
        // Emptied first, so that an item the import leaves unset cannot pass with the text of the
        // record before.
        reader.clearItems(&record, 0);
        answer = source.readFile(&record);
    }
    QCOMPARE(row, rows.size());
}

VORN_TEST_MAIN(tst_TransferRoundTrip)
#include "tst_transferroundtrip.moc"
