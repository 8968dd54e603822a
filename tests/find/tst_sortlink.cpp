#include "datamodel.h"
#include "findfixture.h"
#include "mainwindow.h"
#include "messages.h"
#include "refheader.h"
#include "sortdialog.h"
#include "sortinformationdialog.h"
#include "testsupport.h"

#include <QtTest>

// The list order kept in the data file from one opening to the next.
class tst_SortLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void saveAndRestore_data();
    void saveAndRestore();
    void addedRecordIsIncomplete();
    void deletedRecordIsPassedOver();
    void damagedChain_data();
    void damagedChain();
    void saveReportsRefusedWrite();
    void dialogStates();
    void dialogCommands();
    void mainWindowKeepsOrder();

private:
    QString createFile(const QString& name, int records);
    bool open(DataModel& model, const QString& path, bool writable = true);
    void reverse(DataModel& model);
    static QList<int> order(DataModel& model);

    QTemporaryDir* folder = nullptr;
    QStringList told;
};

namespace
{

const char* const corruption = "Data corruption found.  Sort information is cleared.";
const char* const incomplete = "Sort information incomplete. Retry sorting.";

bool patchWord(const QString& path, qint64 offset, int value)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(offset))
        return false;
    const char bytes[2] = { char(value & 0xff), char((value >> 8) & 0xff) };
    return file.write(bytes, 2) == 2;
}

int wordAt(const QString& path, qint64 offset)
{
    return TestSupport::word(TestSupport::readAll(path), int(offset));
}

} // namespace

void tst_SortLink::initTestCase()
{
    Messages::setHandler([this](const Messages::Request& request) {
        told << request.text;
        return QMessageBox::Ok;
    });
}

void tst_SortLink::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    QVERIFY(FindFixture::setUp(*folder));
    SortDialog::resetOptions();
    told.clear();
}

void tst_SortLink::cleanup()
{
    SortDialog::resetOptions();
    delete folder;
    folder = nullptr;
}

QString tst_SortLink::createFile(const QString& name, int records)
{
    QVector<FindFixture::Row> rows;
    for (int k = 1; k <= records; ++k)
        rows.append({ QStringLiteral("Author%1 A").arg(k), QStringLiteral("Title %1").arg(k),
            QString::number(2000 + k), QStringLiteral("k") });
    DataModel model;
    if (!FindFixture::createFile(model, folder->filePath(name), rows))
        return QString();
    model.closeDatabase();
    return folder->filePath(name);
}

bool tst_SortLink::open(DataModel& model, const QString& path, bool writable)
{
    model.setDatabaseFileNames(path);
    if (model.openDatabase(writable ? QIODevice::ReadWrite : QIODevice::ReadOnly) != 0)
        return false;
    model.initializeDatabase();
    return true;
}

void tst_SortLink::reverse(DataModel& model)
{
    const int count = model.recordNumber();
    for (int row = 1; row <= count; ++row)
        model.setRecordLocation(row, count + 1 - row);
    model.setRecordAlignment();
}

QList<int> tst_SortLink::order(DataModel& model)
{
    QList<int> list;
    for (int row = 1; row <= model.recordNumber(); ++row)
        list << model.physicalNumber(row);
    return list;
}

void tst_SortLink::saveAndRestore_data()
{
    QTest::addColumn<int>("records");
    QTest::newRow("none") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("five") << 5;
}

void tst_SortLink::saveAndRestore()
{
    QFETCH(int, records);
    const QString path = createFile(QStringLiteral("order.ref"), records);
    QList<int> saved;
    {
        DataModel model;
        QVERIFY(open(model, path));
        reverse(model);
        saved = order(model);
        tagSortOption options;
        options.targets[0] = 4;
        options.targets[1] = 13;
        options.targets[2] = -1;
        options.reversed[0] = true;
        options.caseSensitive = 1;
        QVERIFY(SortInformationDialog::saveSortLink(&model, nullptr, &options));
        model.closeDatabase();
    }
    QVERIFY(told.isEmpty());
    // The head in the header, the keys beside it, the end of the chain in the last record.
    QCOMPARE(wordAt(path, 4), records == 0 ? 0 : records);
    QCOMPARE(wordAt(path, 16), 4);
    QCOMPARE(wordAt(path, 18), 13);
    QCOMPARE(wordAt(path, 20), 0xffff);
    QCOMPARE(wordAt(path, 22), 0x0009);
    if (records > 0) {
        const qint64 last = qint64(saved.last()) * RefRecordLength;
        const QByteArray bytes = TestSupport::readAll(path);
        QCOMPARE(bytes.mid(int(last) + 4, 2), QByteArray("\xff\xff", 2));
        QCOMPARE(wordAt(path, qint64(saved.first()) * RefRecordLength + 2), 0);
    }

    DataModel model;
    QVERIFY(open(model, path));
    QCOMPARE(model.sortStored(), records > 0);
    tagSortOption restored;
    QVERIFY(SortInformationDialog::restoreSortLink(&model, nullptr, &restored));
    QCOMPARE(order(model), saved);
    QCOMPARE(restored.targets[0], 4);
    QCOMPARE(restored.targets[1], 13);
    QVERIFY(restored.reversed[0]);
    QCOMPARE(restored.caseSensitive, 1);
    QVERIFY(!restored.loaded);
    for (int row = 1; row <= records; ++row)
        QCOMPARE(model.logicalNumber(model.physicalNumber(row)), row);
    QVERIFY(told.isEmpty());
    model.closeDatabase();
}

void tst_SortLink::addedRecordIsIncomplete()
{
    const QString path = createFile(QStringLiteral("added.ref"), 3);
    {
        DataModel model;
        QVERIFY(open(model, path));
        reverse(model);
        QVERIFY(SortInformationDialog::saveSortLink(&model, nullptr, nullptr));
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        QCOMPARE(model.getRecord(4, &record), 0);
        record.item[2] = QStringLiteral("Added");
        record.item[4] = QStringLiteral("1990");
        record.modifiedItems = StoredItemMask;
        QCOMPARE(model.putRecord(4, &record), 1);
        model.closeDatabase();
    }
    DataModel model;
    QVERIFY(open(model, path));
    QVERIFY(!SortInformationDialog::restoreSortLink(&model, nullptr, nullptr));
    QCOMPARE(told, QStringList({ incomplete }));
    QCOMPARE(order(model), QList<int>({ 1, 2, 3, 4 }));
    model.closeDatabase();
}

void tst_SortLink::deletedRecordIsPassedOver()
{
    const QString path = createFile(QStringLiteral("deleted.ref"), 4);
    {
        DataModel model;
        QVERIFY(open(model, path));
        reverse(model);
        QVERIFY(SortInformationDialog::saveSortLink(&model, nullptr, nullptr));
        // Record 3 stands at row 2.
        QCOMPARE(model.deleteRecords({ 2 }, false, true), 3);
        model.closeDatabase();
    }
    DataModel model;
    QVERIFY(open(model, path));
    QVERIFY(SortInformationDialog::restoreSortLink(&model, nullptr, nullptr));
    QCOMPARE(order(model), QList<int>({ 4, 2, 1 }));
    QVERIFY(told.isEmpty());
    model.closeDatabase();
}

void tst_SortLink::damagedChain_data()
{
    // The stored order is 4, 3, 2, 1; a patch puts a value into one word of the file.
    QTest::addColumn<int>("record");
    QTest::addColumn<int>("word");
    QTest::addColumn<int>("value");
    QTest::addColumn<QStringList>("messages");
    const QStringList both { corruption, incomplete };
    QTest::newRow("head past the end") << 0 << 2 << 99 << both;
    QTest::newRow("head at the limit") << 0 << 2 << 0x7fff << both;
    QTest::newRow("next past the end") << 4 << 2 << 5 << both;
    QTest::newRow("loop") << 2 << 2 << 4 << QStringList { incomplete };
    QTest::newRow("record named twice") << 2 << 2 << 3 << QStringList { incomplete };
    QTest::newRow("loop to itself") << 3 << 2 << 3 << QStringList { incomplete };
    QTest::newRow("chain ends early") << 3 << 2 << 0xffff << QStringList { incomplete };
    QTest::newRow("next is zero") << 3 << 2 << 0 << QStringList { incomplete };
}

void tst_SortLink::damagedChain()
{
    QFETCH(int, record);
    QFETCH(int, word);
    QFETCH(int, value);
    QFETCH(QStringList, messages);
    const QString path = createFile(QStringLiteral("damaged.ref"), 4);
    {
        DataModel model;
        QVERIFY(open(model, path));
        reverse(model);
        QVERIFY(SortInformationDialog::saveSortLink(&model, nullptr, nullptr));
        model.closeDatabase();
    }
    QVERIFY(patchWord(path, qint64(record) * RefRecordLength + 2 * word, value));
    DataModel model;
    QVERIFY(open(model, path));
    QVERIFY(!SortInformationDialog::restoreSortLink(&model, nullptr, nullptr));
    QCOMPARE(told, messages);
    QCOMPARE(order(model), QList<int>({ 1, 2, 3, 4 }));
    model.closeDatabase();
}

void tst_SortLink::saveReportsRefusedWrite()
{
    const QString path = createFile(QStringLiteral("readonly.ref"), 3);
    const QByteArray before = TestSupport::readAll(path);
    DataModel model;
    QVERIFY(open(model, path, false));
    reverse(model);
    QVERIFY(!SortInformationDialog::saveSortLink(&model, nullptr, nullptr));
    QCOMPARE(told, QStringList({ corruption }));
    model.closeDatabase();
    QCOMPARE(TestSupport::readAll(path), before);
}

void tst_SortLink::dialogStates()
{
    const QString path = createFile(QStringLiteral("states.ref"), 3);
    DataModel model;
    QVERIFY(open(model, path));
    {
        SortInformationDialog dialog(&model, nullptr);
        QCOMPARE(dialog.currentStatusLabel->text(),
            QStringLiteral("Sort information is currently not available."));
        QVERIFY(!dialog.readButton->isEnabled());
        QVERIFY(dialog.writeButton->isChecked());
        QVERIFY(dialog.autoButton->isEnabled() && dialog.clearButton->isEnabled());
    }
    QVERIFY(SortInformationDialog::saveSortLink(&model, nullptr, nullptr));
    {
        SortInformationDialog dialog(&model, nullptr);
        QCOMPARE(dialog.currentStatusLabel->text(),
            QStringLiteral("Sort information is stored and available."));
        QVERIFY(dialog.readButton->isEnabled() && dialog.readButton->isChecked());
    }
    model.setFileAutoSort(true);
    QVERIFY(SortInformationDialog::saveSortLink(&model, nullptr, nullptr));
    {
        SortInformationDialog dialog(&model, nullptr);
        QCOMPARE(dialog.currentStatusLabel->text(),
            QStringLiteral("Sort information is automtically saved and stored."));
        QVERIFY(dialog.readButton->isChecked());
        QVERIFY(!dialog.autoButton->isChecked() && !dialog.clearButton->isChecked());
    }
    model.closeDatabase();

    DataModel readOnly;
    QVERIFY(open(readOnly, path, false));
    SortInformationDialog dialog(&readOnly, nullptr);
    QVERIFY(dialog.readButton->isChecked());
    QVERIFY(!dialog.writeButton->isEnabled());
    QVERIFY(!dialog.autoButton->isEnabled());
    QVERIFY(!dialog.clearButton->isEnabled());
    readOnly.closeDatabase();
}

void tst_SortLink::dialogCommands()
{
    const QString path = createFile(QStringLiteral("commands.ref"), 3);
    DataModel model;
    QVERIFY(open(model, path));
    reverse(model);
    {
        SortInformationDialog dialog(&model, nullptr);
        dialog.writeButton->setChecked(true);
        dialog.okButton->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QVERIFY(model.sortStored());
    model.initializeRecordLocation();
    model.setRecordAlignment();
    {
        SortInformationDialog dialog(&model, nullptr);
        QVERIFY(dialog.readButton->isChecked());
        dialog.okButton->click();
    }
    QCOMPARE(order(model), QList<int>({ 3, 2, 1 }));
    {
        SortInformationDialog dialog(&model, nullptr);
        dialog.autoButton->setChecked(true);
        dialog.okButton->click();
    }
    // Switching the option on drops the stored chain: the order is stored again at closing.
    QVERIFY(model.fileAutoSort());
    QVERIFY(!model.sortStored());
    {
        SortInformationDialog dialog(&model, nullptr);
        QCOMPARE(dialog.currentStatusLabel->text(),
            QStringLiteral("Sort information is currently not available."));
        dialog.clearButton->setChecked(true);
        dialog.okButton->click();
    }
    QVERIFY(!model.fileAutoSort());
    QVERIFY(told.isEmpty());
    model.closeDatabase();
}

void tst_SortLink::mainWindowKeepsOrder()
{
    QString path = createFile(QStringLiteral("window.ref"), 4);
    {
        MainWindow window(0, false, true);
        QCOMPARE(window.openDataFiles(path, true, 0), 0);
        DataModel* model = window.recordModel();
        model->setFileAutoSort(true);
        reverse(*model);
        tagSortOption* keys = SortDialog::routineFormat();
        keys->targets[0] = 4;
        keys->targets[1] = 13;
        keys->targets[2] = -1;
        QVERIFY(window.close());
    }
    QCOMPARE(wordAt(path, 4), 4);
    QCOMPARE(wordAt(path, 16), 4);
    SortDialog::resetOptions();
    MainWindow window(0, false, true);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    QCOMPARE(order(*window.recordModel()), QList<int>({ 4, 3, 2, 1 }));
    // The keys of the stored order are the data sort's choice.
    tagSortOption* keys = SortDialog::routineFormat();
    QCOMPARE(keys->targets[0], 4);
    QCOMPARE(keys->targets[1], 13);
    QVERIFY(told.filter(QStringLiteral("Sort information")).isEmpty());
    QVERIFY(window.close());

    // Opened only for reading, the file is restored but not written at closing.
    const QByteArray before = TestSupport::readAll(path);
    MainWindow reader(0, false, true);
    QCOMPARE(reader.openDataFiles(path, false, 0), 0);
    QCOMPARE(order(*reader.recordModel()), QList<int>({ 4, 3, 2, 1 }));
    QVERIFY(reader.close());
    QVERIFY(told.filter(QStringLiteral("Sort information")).isEmpty());
    QCOMPARE(TestSupport::readAll(path), before);
}

VORN_TEST_MAIN(tst_SortLink)
#include "tst_sortlink.moc"
