#include "characters.h"
#include "database.h"
#include "datafile.h"
#include "datafilefixture.h"
#include "mainwindow.h"
#include "messages.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// The message of the opening that took back a cut-off change names the records that came
// back and the ones that went, each list cut at 20 IDs with the count of the rest.
class tst_TakenBackMessage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void listsAreCut_data();
    void listsAreCut();

private:
    QList<Messages::Request> told;
};

namespace
{

int writesLeft = 0;
int writesSeen = 0;

void countWrite()
{
    ++writesSeen;
    if (writesLeft > 0 && --writesLeft == 0)
        ::raise(SIGKILL);
}

bool storeMany(DataBase* db, int count)
{
    db->beginBatch();
    for (int i = 1; i <= count; ++i) {
        tagDataItems record;
        db->clearItems(&record, PlainAccess);
        const int n = db->recordNumber() + 1;
        if (db->getData(n, &record) != 0)
            return false;
        record.item[1] = QStringLiteral("Added%1 A").arg(i);
        record.item[8] = QStringLiteral("EJ");
        record.modifiedItems = StoredItemMask;
        if (db->putData(n, &record) != DataBase::PutNew)
            return false;
    }
    return db->endBatch() == 0;
}

bool deleteFirst(DataBase* db, int count)
{
    tagDataItems record;
    db->clearItems(&record, RawAccess);
    BatchScope batch(db);
    for (int p = 1; p <= count; ++p) {
        const bool read = db->getRawData(p, &record) == 0;
        if (db->deleteRecord(p) != 0 || !read || db->deleteIndex(p, &record) < 0)
            return false;
    }
    return batch.end() == 0;
}

// Runs the change (added records stored, or else deleted records deleted) over the set at
// path in a child, killed before its kill-th write (0: not killed); the writes it made, or
// -1 when it was not killed as asked.
int runChild(const QString& path, int added, int deleted, int kill)
{
    QByteArray report;
    const int status = TestSupport::runChildReporting("takenbackmessage_change",
        { path, QString::number(added), QString::number(deleted), QString::number(kill) }, &report);
    if (status == -1)
        return -1;
    bool told = false;
    const int seen = report.toInt(&told);
    if (kill == 0)
        return told && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seen : -1;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? kill : -1;
}

} // namespace

// Arguments: the set's records file, the records to add, else those to delete, and the
// write that kills (0: none). Reports the writes it made.
VORN_TEST_CHILD(takenbackmessage_change)
{
    const int added = arguments.at(1).toInt();
    const int deleted = arguments.at(2).toInt();
    DataBase db;
    db.setDatabaseFileNames(arguments.at(0));
    if (db.openDatabase(QIODevice::ReadWrite) != 0 || !db.databaseWritable())
        TestSupport::endChild(2);
    db.adjustRecordNumber(db.expandVectors(0));
    db.initializeloc();
    db.setxloc();
    writesLeft = arguments.at(3).toInt();
    writesSeen = 0;
    DataFile::setBeforeWrite(countWrite);
    const bool done = added > 0 ? storeMany(&db, added) : deleteFirst(&db, deleted);
    DataFile::setBeforeWrite(nullptr);
    TestSupport::reportToParent(QByteArray::number(writesSeen));
    TestSupport::endChild(done ? 0 : 3);
}

void tst_TakenBackMessage::initTestCase()
{
    Messages::setHandler([this](const Messages::Request& request) {
        told << request;
        return request.kind == Messages::Question ? QMessageBox::No : QMessageBox::Ok;
    });
}

void tst_TakenBackMessage::cleanupTestCase()
{
    Messages::setHandler(nullptr);
}

void tst_TakenBackMessage::listsAreCut_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QString>("text");
    QTest::newRow("delete of 45, killed before its last write")
        << 50 << 0 << 45
        << QStringLiteral("A change of set.ref was cut off when the program ended. It has been "
                          "taken back: the records with ID 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, "
                          "12, 13, 14, 15, 16, 17, 18, 19, 20 and 25 more are as they were "
                          "before it.");
    QTest::newRow("delete of 20, killed before its last write")
        << 30 << 0 << 20
        << QStringLiteral("A change of set.ref was cut off when the program ended. It has been "
                          "taken back: the records with ID 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, "
                          "12, 13, 14, 15, 16, 17, 18, 19, 20 are as they were before it.");
    QTest::newRow("store of 1,000, killed before its last write")
        << 10 << 1000 << 0
        << QStringLiteral("A change of set.ref was cut off when the program ended. It has been "
                          "taken back.\n1000 record(s) the change had added are removed (ID 11, "
                          "12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, "
                          "29, 30 and 980 more).");
}

// The change is killed before its last write, the records file's header: every record it
// deleted had been changed, every record it stored added.
void tst_TakenBackMessage::listsAreCut()
{
    QFETCH(int, records);
    QFETCH(int, added);
    QFETCH(int, deleted);
    QFETCH(QString, text);
    QTemporaryDir folder;
    const QString path = createListedDataFile(folder.filePath(QStringLiteral("set.ref")), records);
    QVERIFY(!path.isEmpty());
    const QString dry = folder.filePath(QStringLiteral("dry.ref"));
    for (const char* suffix : { ".ref", ".ovf", ".idx" })
        QVERIFY(QFile::copy(
            makeFileName(path, QLatin1String(suffix)), makeFileName(dry, QLatin1String(suffix))));
    const int writes = runChild(dry, added, deleted, 0);
    QVERIFY(writes > 0);
    QCOMPARE(runChild(path, added, deleted, writes), writes);

    told.clear();
    MainWindow window(0, false, true);
    QString file = path;
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    QStringList texts;
    for (const Messages::Request& request : std::as_const(told))
        texts << request.text;
    QVERIFY2(texts.contains(text), qPrintable(texts.join(QStringLiteral("\n--\n"))));
}

VORN_TEST_MAIN(tst_TakenBackMessage)
#include "tst_takenbackmessage.moc"
