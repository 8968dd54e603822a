#include "changefixture.h"
#include "database.h"
#include "filelocks.h"
#include "setidentity.h"
#include "setjournal.h"
#include "setwriter.h"
#include "testsupport.h"
#include "today.h"
#include "writerfixture.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <unistd.h>

// Writer blocks that cannot be read while the set's state says a writer has it: without
// locks, who writes cannot be told, so the set is only read until the user takes it over.
namespace UnreadableWriter
{

using WriterFixture::journalOf;
using WriterFixture::otherHost;
using WriterFixture::plantBlock;
using WriterFixture::setIdOf;

} // namespace UnreadableWriter

class TestUnreadableWriter : public QObject
{
    Q_OBJECT

private slots:
    void init() { Today::set(QDate(2024, 5, 10)); }
    void cleanup()
    {
        Today::set(QDate());
        FileLocks::setLockFailure(0);
    }
    void damagedBlockOfAnotherWriter();
    void blockCutShort();
};

// Another host's writer named in the set, one byte of its block damaged since: who writes
// cannot be told, so the set is not taken over without the user's word.
void TestUnreadableWriter::damagedBlockOfAnotherWriter()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    QByteArray block = UnreadableWriter::otherHost().block(UnreadableWriter::setIdOf(path));
    block[100] = char(block[100] ^ 0x20);
    QVERIFY(UnreadableWriter::plantBlock(path, block));
    FileLocks::setLockFailure(ENOLCK);
    QVERIFY(DataBase::heldForWriting(path));
    auto db = Refused::openSet(path, false);
    QVERIFY(db);
    QVERIFY(!db->databaseWritable());
    QVERIFY(db->openNotes() & DataBase::OpenWriterUnseen);
    QVERIFY(!db->writerElsewhere().isValid());
    db.reset();
    // At the user's word the set is taken over, and it names its new writer.
    auto taken = std::make_unique<DataBase>();
    taken->setDatabaseFileNames(path);
    taken->setTakeOverWriter(true);
    QCOMPARE(taken->openDatabase(QIODevice::ReadWrite), 0);
    QVERIFY(taken->databaseWritable());
    QVERIFY(taken->openNotes() & DataBase::OpenIndexRebuilt);
    taken->closeDataBase();
    taken.reset();
    QVERIFY(!DataBase::heldForWriting(path));
}

// A records file cut inside the writer's block, its state saying a writer has it.
void TestUnreadableWriter::blockCutShort()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ref"));
    QList<QStringList> records;
    Refused::buildSet(path, 1, &records);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(UnreadableWriter::plantBlock(
        path, UnreadableWriter::otherHost().block(UnreadableWriter::setIdOf(path))));
    QVERIFY(::truncate(QFile::encodeName(path).constData(), 1200) == 0);
    FileLocks::setLockFailure(ENOLCK);
    QVERIFY(DataBase::heldForWriting(path));
    auto db = Refused::openSet(path, false);
    QVERIFY(db);
    QVERIFY(!db->databaseWritable());
    QVERIFY(db->openNotes() & DataBase::OpenWriterUnseen);
}

VORN_TEST_GUILESS_MAIN(TestUnreadableWriter)
#include "tst_unreadablewriter.moc"
