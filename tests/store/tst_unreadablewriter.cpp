#include "changefixture.h"
#include "database.h"
#include "filelocks.h"
#include "setidentity.h"
#include "setjournal.h"
#include "setwriter.h"
#include "testsupport.h"
#include "today.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <unistd.h>

// Writer blocks that cannot be read while the set's state says a writer has it: without
// locks, who writes cannot be told, so the set is only read until the user takes it over.
namespace UnreadableWriter
{

QString journalOf(const QString& path)
{
    return SetJournal::journalPaths(path).first();
}

SetWriter otherHost()
{
    SetWriter w;
    w.uid = 4321;
    w.pid = 77;
    w.start = "12345";
    w.since = QDateTime(QDate(2024, 5, 9), QTime(8, 30), Qt::UTC).toSecsSinceEpoch();
    w.boot = "0f0e0d0c-0000-4000-8000-000000000000";
    w.host = QStringLiteral("elsewhere.example");
    w.user = QStringLiteral("colleague");
    w.session = 0x1234567890abcdefull;
    w.flags = SetWriter::Lockless;
    return w;
}

// Puts a writer's session into the closed set at path; block is written as given.
bool plantBlock(const QString& path, const QByteArray& block)
{
    SetIdentity id;
    quint32 flags = 0;
    if (!SetIdentity::readFile(path, &id, &flags))
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    const bool written = fd >= 0
        && SetIdentity::writeState(fd, id.id, flags | SetIdentity::WriterSession)
        && ::pwrite(fd, block.constData(), size_t(block.size()), SetWriter::WriterAt)
            == block.size();
    if (fd >= 0)
        ::close(fd);
    return written && TestSupport::writeAll(journalOf(path), QByteArray());
}

QByteArray setIdOf(const QString& path)
{
    SetIdentity id;
    SetIdentity::readFile(path, &id);
    return id.id;
}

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
