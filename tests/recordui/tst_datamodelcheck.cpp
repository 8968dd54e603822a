#include "characters.h"
#include "database.h"
#include "datafile.h"
#include "datamodel.h"
#include "filelocks.h"
#include "listsettingdialog.h"
#include "messages.h"
#include "modelfixture.h"
#include "settings.h"
#include "testsupport.h"
#include "today.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

using ModelFixture::order;

namespace
{
// What a second store opening the set for writing gets while the check writes.
QString checkedSet;
int secondWritable = -1;
int secondNotes = 0;

// The write that kills the process, counted down from the next one.
int writesBeforeKill = 0;

void killAtWrite()
{
    if (--writesBeforeKill == 0)
        ::raise(SIGKILL);
}

void openSecondStore()
{
    if (secondWritable >= 0)
        return;
    secondWritable = 0;
    DataBase second;
    second.setDatabaseFileNames(checkedSet);
    if (second.openDatabase(QIODevice::ReadWrite) == 0) {
        secondWritable = second.databaseWritable() ? 1 : 0;
        secondNotes = second.openNotes();
    }
}
} // namespace

// The data-file check through the record model: the store's files are checked and
// repaired, and the list, the selection and unsaved edits outlive the check.
// A records file's bytes less its identity and state blocks (record 0, 512 to 1072).
static QByteArray withoutBlocks(QByteArray bytes)
{
    // The identity, state and writer blocks (bytes 512 to 1376).
    if (bytes.size() >= 1376)
        bytes.replace(512, 864, QByteArray(864, '\0'));
    return bytes;
}

// Deletes record 2 of the set, killed before the header's old bytes go to the journal:
// arguments the set's records file and the test's folder (its settings in ".vorn").
VORN_TEST_WIDGETS_CHILD(datamodelcheck_killeddelete)
{
    ModelFixture::setUpProgram();
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
    Settings::setInitialDir(
        QDir(arguments.at(1)).filePath(QStringLiteral(".vorn")), arguments.at(1));
    DataModel child;
    child.setDatabaseFileNames(arguments.at(0));
    if (child.openDatabase(QIODevice::ReadWrite) != 0)
        TestSupport::endChild(2);
    child.initializeDatabase();
    // The journal's header, the note of the record, the link word's old bytes, the link
    // word: killed before the header's old bytes go to the journal.
    writesBeforeKill = 7;
    DataFile::setBeforeWrite(killAtWrite);
    child.deleteRecords({ 2 }, false, false);
    TestSupport::endChild(3);
}

class tst_DataModelCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void checkHealthySet();
    void checkKeepsListAndEdits();
    void checkRepairsFreeChain();
    void stoppedCheckChangesNothing();
    void checkOfReadOnlySetReportsFindings();
    void checkKeepsSetLocked_data();
    void checkKeepsSetLocked();
    void checkLeavesIndexLinkedOut();
    void checkLeavesLinkedSetFiles_data();
    void checkLeavesLinkedSetFiles();
    void checkReloadsListFromRepairedFiles();
    void deletionCutOffIsToldUntilChecked();

private:
    QString createFile(DataModel& model, const QString& name, int count, bool indexed);

    QTemporaryDir* folder = nullptr;
};

void tst_DataModelCheck::initTestCase()
{
    ModelFixture::setUpProgram();
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
}

void tst_DataModelCheck::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    QVERIFY(ModelFixture::useSettingsIn(*folder));
}

void tst_DataModelCheck::cleanup()
{
    delete folder;
    folder = nullptr;
}

QString tst_DataModelCheck::createFile(
    DataModel& model, const QString& name, int count, bool indexed)
{
    QVector<bool> options(6, false);
    options[0] = options[1] = indexed;
    return ModelFixture::createFile(
        model, folder->filePath(name), options, count, [](int k, tagDataItems& record) {
            static const QStringList authors = { "Smith J", "Brown K", "Adams P" };
            record.item[1] = authors.at(k % authors.size());
            record.item[2] = QStringLiteral("Title %1").arg(k);
            record.item[5] = QStringLiteral("growth");
        });
}

void tst_DataModelCheck::checkHealthySet()
{
    DataModel model;
    QVERIFY(!createFile(model, "healthy.ref", 3, false).isEmpty());
    QString name = model.databaseFileName();
    QString logFolder = Settings::programDataDir();
    QCOMPARE(model.checkDataFiles(name, logFolder), QVector<bool>(4, true));
    QFile log(logFolder + QStringLiteral("/overflow.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains(name.toLocal8Bit()));
    QVERIFY(model.databaseWritable());
}

void tst_DataModelCheck::checkKeepsListAndEdits()
{
    DataModel model;
    QVERIFY(!createFile(model, "keep.ref", 5, true).isEmpty());
    QVERIFY(model.moveRecord(5, 1));
    model.deleteRecords({ 3 }, true, false);
    model.select(2);
    QCOMPARE(model.data(model.index(1, 2), Qt::EditRole).toString(), QStringLiteral("Title 1"));
    tagDataItems change;
    change.item[2] = QStringLiteral("Changed title");
    change.modifiedItems = 1 << 2;
    model.dataModified(&change);
    const QStringList before = order(model);

    QString name = model.databaseFileName();
    QString logFolder = Settings::programDataDir();
    QCOMPARE(model.checkDataFiles(name, logFolder), QVector<bool>(4, true));
    QCOMPARE(order(model), before);
    QCOMPARE(model.recordNumber(), 4);
    QCOMPARE(model.selectedRecords(), QVector<short>({ 2 }));
    QVERIFY(model.indexReady());
    QCOMPARE(model.itemModified(), 1 << 2);
    QCOMPARE(model.saveData(), 2);
    tagDataItems stored;
    model.clearItems(&stored, PlainAccess);
    QCOMPARE(model.getRawRecord(1, &stored), 0);
    QCOMPARE(stored.item[2], QStringLiteral("Changed title"));
    QCOMPARE(stored.item[1], QStringLiteral("Brown K"));
}

void tst_DataModelCheck::checkRepairsFreeChain()
{
    DataModel model;
    const QString path = createFile(model, "chain.ref", 4, false);
    QVERIFY(!path.isEmpty());
    QCOMPARE(model.deleteRecords({ 2 }, false, false), 3);
    model.closeDatabase();
    // An overflow header with a wrong record length.
    DataFile ovf;
    ovf.setFileName(makeFileName(path, QStringLiteral(".ovf")));
    QVERIFY(ovf.openFile(QIODevice::ReadWrite) >= 0);
    ovf.header().recordLength = 1024;
    QCOMPARE(ovf.writeHeader(), 0);
    ovf.closeFile();
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();

    QString name = path;
    QString logFolder = Settings::programDataDir();
    QCOMPARE(model.checkDataFiles(name, logFolder), QVector<bool>({ true, false, true, true }));
    QCOMPARE(model.checkDataFiles(name, logFolder), QVector<bool>(4, true));
    QCOMPARE(model.deletedChain(), QVector<short>({ 2 }));
    QCOMPARE(order(model), QStringList({ "1", "3", "4" }));
}

// A check stopped through its progress leaves the files as they were and the list as it
// was; the next check, let run, repairs them.
void tst_DataModelCheck::stoppedCheckChangesNothing()
{
    DataModel model;
    const QString path = createFile(model, "stopped.ref", 4, true);
    QVERIFY(!path.isEmpty());
    QCOMPARE(model.deleteRecords({ 2 }, false, false), 3);
    model.closeDatabase();
    DataFile ovf;
    ovf.setFileName(makeFileName(path, QStringLiteral(".ovf")));
    QVERIFY(ovf.openFile(QIODevice::ReadWrite) >= 0);
    ovf.header().recordLength = 1024;
    QCOMPARE(ovf.writeHeader(), 0);
    ovf.closeFile();
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    const auto files = [&path]() {
        QByteArrayList bytes;
        for (const char* suffix : { ".ref", ".ovf", ".idx" })
            bytes << TestSupport::readAll(makeFileName(path, QString::fromLatin1(suffix)));
        return bytes;
    };
    const QByteArrayList before = files();
    const QStringList listed = order(model);

    QString name = path;
    QString logFolder = Settings::programDataDir();
    int calls = 0;
    model.checkDataFiles(name, logFolder, [&calls](int done, int total) {
        return done <= total && ++calls < 3;
    });
    QVERIFY(model.checkStopped());
    QCOMPARE(files(), before);
    QCOMPARE(order(model), listed);
    QVERIFY(model.databaseWritable());
    QCOMPARE(model.checkDataFiles(name, logFolder), QVector<bool>({ true, false, true, true }));
    QVERIFY(!model.checkStopped());
    QCOMPARE(order(model), listed);
}

// A write-protected set is checked but cannot be repaired: the files stay as they are,
// the results are those a writable set would give, and the report says what was found and
// that repairing needs write access.
void tst_DataModelCheck::checkOfReadOnlySetReportsFindings()
{
    DataModel model;
    const QString path = createFile(model, "protected.ref", 3, false);
    QVERIFY(!path.isEmpty());
    model.closeDatabase();
    // An overflow record that no record uses.
    DataFile ovf;
    ovf.setFileName(makeFileName(path, QStringLiteral(".ovf")));
    QVERIFY(ovf.openFile(QIODevice::ReadWrite) >= 0);
    QByteArray orphan(OvfRecordLength, '\0');
    putWord(orphan.data(), 2, -1);
    QVERIFY(ovf.addRec(orphan.constData(), OvfRecordLength, false) > 0);
    ovf.closeFile();
    const QByteArray refBefore = TestSupport::readAll(path);
    const QByteArray ovfBefore = TestSupport::readAll(ovf.fileName());
    QCOMPARE(model.openDatabase(QIODevice::ReadOnly), 0);
    model.initializeDatabase();
    QVERIFY(!model.databaseWritable());

    QStringList warnings;
    Messages::setHandler([&](const Messages::Request& r) {
        warnings << r.text;
        return QMessageBox::Ok;
    });
    QString name = path;
    QString logFolder = Settings::programDataDir();
    const QVector<bool> results = model.checkDataFiles(name, logFolder);
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
    // An unused overflow record is no damage, as in a writable set.
    QCOMPARE(results, QVector<bool>(4, true));
    QCOMPARE(warnings.size(), 0);
    QVERIFY(model.checkReport().contains(QStringLiteral("Found: 1 unused overflow records.")));
    QVERIFY(model.checkReport().contains(QStringLiteral("Repairing needs write access")));
    QCOMPARE(TestSupport::readAll(path), refBefore);
    QCOMPARE(TestSupport::readAll(ovf.fileName()), ovfBefore);
    QCOMPARE(model.recordNumber(), 3);
}

// The set stays locked while it is checked: another store that opens it for writing then
// gets it read-only, and the checked set is writable again afterwards.
void tst_DataModelCheck::checkKeepsSetLocked_data()
{
    QTest::addColumn<bool>("withoutLocks"); // the open-for-writing mark guards the set
    QTest::newRow("locks") << false;
    QTest::newRow("no locks") << true;
}

void tst_DataModelCheck::checkKeepsSetLocked()
{
    QFETCH(bool, withoutLocks);
    FileLocks::setLockFailure(withoutLocks ? ENOLCK : 0);
    const auto restore = qScopeGuard([] { FileLocks::setLockFailure(0); });
    DataModel model;
    const QString path = createFile(model, "locked.ref", 4, true);
    QVERIFY(!path.isEmpty());
    model.closeDatabase();
    // An overflow header with a wrong record length: the check writes it.
    DataFile ovf;
    ovf.setFileName(makeFileName(path, QStringLiteral(".ovf")));
    QVERIFY(ovf.openFile(QIODevice::ReadWrite) >= 0);
    ovf.header().recordLength = 1024;
    QCOMPARE(ovf.writeHeader(), 0);
    ovf.closeFile();
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    QVERIFY(model.databaseWritable());

    checkedSet = path;
    secondWritable = -1;
    secondNotes = 0;
    QString name = path;
    QString logFolder = Settings::programDataDir();
    DataFile::setBeforeWrite(openSecondStore);
    const QVector<bool> results = model.checkDataFiles(name, logFolder);
    DataFile::setBeforeWrite(nullptr);
    QCOMPARE(results, QVector<bool>({ true, false, true, true }));
    QCOMPARE(secondWritable, 0);
    QVERIFY(secondNotes & DataBase::OpenLockedElsewhere);
    QVERIFY(model.databaseWritable());
    // The set opened again by the check is no set left open by a program that ended.
    QVERIFY(!(model.openNotes() & DataBase::OpenIndexRebuilt));
    QCOMPARE(QFileInfo::exists(DataBase::openMarkPath(path)), withoutLocks);
    DataBase third;
    third.setDatabaseFileNames(path);
    QCOMPARE(third.openDatabase(QIODevice::ReadWrite), 0);
    QVERIFY(!third.databaseWritable());
    third.closeDataBase();
    model.closeDatabase();
    QVERIFY(!QFileInfo::exists(DataBase::openMarkPath(path)));
    QCOMPARE(third.openDatabase(QIODevice::ReadWrite), 0);
    QVERIFY(third.databaseWritable());
    QVERIFY(!(third.openNotes() & DataBase::OpenIndexRebuilt));
}

// An index linked out of the data file's folder (to another folder's set) is only read:
// the check repairs nothing through the link.
void tst_DataModelCheck::checkLeavesIndexLinkedOut()
{
    QVERIFY(QDir(folder->path()).mkpath(QStringLiteral("set")));
    QVERIFY(QDir(folder->path()).mkpath(QStringLiteral("victim")));
    DataModel model;
    const QString path = createFile(model, "set/refs.ref", 4, true);
    QVERIFY(!path.isEmpty());
    model.closeDatabase();
    const QString index = makeFileName(path, QStringLiteral(".idx"));
    const QString victim = folder->filePath(QStringLiteral("victim/refs.idx"));
    // The other set's index ends in part of a record, which a repair would cut off.
    QByteArray bytes = TestSupport::readAll(index);
    bytes.append(QByteArray(10, 'v'));
    QVERIFY(TestSupport::writeAll(victim, bytes));
    QVERIFY(QFile::remove(index));
    QVERIFY(QFile::link(QStringLiteral("../victim/refs.idx"), index));
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    QVERIFY(model.databaseWritable());
    QCOMPARE(model.refusedIndexLink(), index);

    QString name = path;
    QString logFolder = Settings::programDataDir();
    model.checkDataFiles(name, logFolder);
    QCOMPARE(TestSupport::readAll(victim), bytes);
    QVERIFY(QFileInfo(index).isSymLink());
    QVERIFY(model.databaseWritable());
    QCOMPARE(model.recordNumber(), 4);
}

void tst_DataModelCheck::checkLeavesLinkedSetFiles_data()
{
    QTest::addColumn<QString>("suffix"); // the file of "refs" linked to the one of "papers"
    QTest::newRow("overflow") << ".ovf";
    QTest::newRow("records") << ".ref";
    QTest::newRow("index") << ".idx";
}

// A set one of whose files is a link to another set's file in the same folder: the check
// repairs nothing through it, and the other set's files stay byte for byte.
void tst_DataModelCheck::checkLeavesLinkedSetFiles()
{
    QFETCH(QString, suffix);
    DataModel model;
    const QString papers = createFile(model, "papers.ref", 40, true);
    QVERIFY(!papers.isEmpty());
    model.closeDatabase();
    DataModel other;
    const QString path = createFile(other, "refs.ref", 5, true);
    QVERIFY(!path.isEmpty());
    other.closeDatabase();
    const QString link = makeFileName(path, suffix);
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(QFileInfo(makeFileName(papers, suffix)).fileName(), link));
    QList<QByteArray> before;
    for (const char* ext : { ".ref", ".ovf", ".idx" })
        before << TestSupport::readAll(makeFileName(papers, QString::fromLatin1(ext)));

    QCOMPARE(other.openDatabase(QIODevice::ReadWrite), 0);
    other.initializeDatabase();
    QCOMPARE(other.databaseWritable(), suffix == QLatin1String(".idx"));
    QString name = path;
    QString logFolder = Settings::programDataDir();
    other.checkDataFiles(name, logFolder);
    other.closeDatabase();
    QList<QByteArray> after;
    for (const char* ext : { ".ref", ".ovf", ".idx" })
        after << TestSupport::readAll(makeFileName(papers, QString::fromLatin1(ext)));
    QCOMPARE(after, before);
    QVERIFY(QFileInfo(link).isSymLink());
}

// A record whose deletion was cut off (its link word says deleted, the header does not
// chain it) is listed until the check moves it onto the deleted records: the list then
// drops it, keeps its order and selection, the edit buffer stays with its record, and the
// notes name it.
void tst_DataModelCheck::checkReloadsListFromRepairedFiles()
{
    DataModel model;
    const QString path = createFile(model, "cutoff.ref", 5, true);
    QVERIFY(!path.isEmpty());
    model.closeDatabase();
    DataFile ref(RefRecordLength);
    ref.setFileName(path);
    QVERIFY(ref.openFile(QIODevice::ReadWrite) >= 0);
    QCOMPARE(ref.putLink(2, -1), 0);
    ref.closeFile();
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    QCOMPARE(order(model), QStringList({ "1", "2", "3", "4", "5" }));
    model.select(4);
    model.select(2);
    // Unsaved edits of record 3, on row 3 before the check.
    QCOMPARE(model.data(model.index(2, 2), Qt::EditRole).toString(), QStringLiteral("Title 3"));
    tagDataItems change;
    change.item[2] = QStringLiteral("Changed title");
    change.modifiedItems = 1 << 2;
    model.dataModified(&change);

    QString name = path;
    QString logFolder = Settings::programDataDir();
    QCOMPARE(model.checkDataFiles(name, logFolder), QVector<bool>({ false, true, true, true }));
    QCOMPARE(order(model), QStringList({ "1", "3", "4", "5" }));
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(model.deletedChain(), QVector<short>({ 2 }));
    QCOMPARE(model.selectedIDs(), QVector<short>({ 4 }));
    QCOMPARE(model.selectedNumber(), 1);
    QVERIFY2(model.checkNotes().contains(QStringLiteral("2 (\"Title 2\")")),
        qPrintable(model.checkNotes()));
    tagDataItems shown;
    model.clearItems(&shown, PlainAccess);
    QCOMPARE(model.getRecord(2, &shown), 0);
    QCOMPARE(shown.physicalNumber, 3);
    QCOMPARE(model.itemModified(), 1 << 2);
    QCOMPARE(model.saveData(), 2);
    tagDataItems stored;
    model.clearItems(&stored, PlainAccess);
    QCOMPARE(model.getRawRecord(3, &stored), 0);
    QCOMPARE(stored.item[2], QStringLiteral("Changed title"));

    // The files and the list agree: a second check finds nothing, and the list opens the same.
    QCOMPARE(model.checkDataFiles(name, logFolder), QVector<bool>(4, true));
    QCOMPARE(order(model), QStringList({ "1", "3", "4", "5" }));
    model.closeDatabase();
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    QCOMPARE(order(model), QStringList({ "1", "3", "4", "5" }));
}

// A delete killed between its link-word write and its header write is put back by the next
// opening: the record is listed and found, and deleting it again works. A link word that
// says deleted without the header's chain holding it (a flipped bit) is refused and told,
// and the record keeps its row and its index entries until the check moves it onto the
// deleted records and the list drops it.
void tst_DataModelCheck::deletionCutOffIsToldUntilChecked()
{
    DataModel model;
    const QString path = createFile(model, "killed.ref", 4, true);
    QVERIFY(!path.isEmpty());
    model.closeDatabase();
    const QByteArray whole = TestSupport::readAll(path);
    const int status = TestSupport::waitChild(
        TestSupport::startChild("datamodelcheck_killeddelete", { path, folder->path() }));
    QVERIFY(status != -1);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const QByteArray cutOff = TestSupport::readAll(path);
    QVERIFY(cutOff != whole);

    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    QVERIFY(model.database()->openNotes() & DataBase::OpenChangeTakenBack);
    QVERIFY(model.database()->takenBackRecords().contains(2));
    model.initializeDatabase();
    QCOMPARE(order(model), QStringList({ "1", "2", "3", "4" }));
    QCOMPARE(model.findKey(QStringLiteral("Adams P")), 2);
    // As whole but for the state that says this session writes the set.
    QCOMPARE(withoutBlocks(TestSupport::readAll(path)), withoutBlocks(whole));
    model.closeDatabase();

    // The link word alone says deleted, as the cut-off delete left it without a journal:
    // the set says a writer had it, and is written only at the user's word.
    QVERIFY(TestSupport::writeAll(path, cutOff));
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    QVERIFY(model.database()->openNotes() & DataBase::OpenJournalMissing);
    model.closeDatabase();
    model.database()->setAcceptMissingJournal(true);
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    QCOMPARE(order(model), QStringList({ "1", "2", "3", "4" }));
    QCOMPARE(model.findKey(QStringLiteral("Adams P")), 2);
    QStringList told;
    Messages::setHandler([&told](const Messages::Request& r) {
        told << r.text;
        return QMessageBox::Ok;
    });
    QCOMPARE(model.deleteRecords({ 2 }, false, false), 4);
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.at(0).startsWith(QStringLiteral("1 record(s) could not be deleted and stay in "
                                                  "the list: 2 (ID=2).")),
        qPrintable(told.at(0)));
    QCOMPARE(order(model), QStringList({ "1", "2", "3", "4" }));
    QCOMPARE(model.findKey(QStringLiteral("Adams P")), 2);

    QString name = path;
    QString logFolder = Settings::programDataDir();
    QCOMPARE(model.checkDataFiles(name, logFolder), QVector<bool>({ false, true, true, true }));
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
    QCOMPARE(order(model), QStringList({ "1", "3", "4" }));
    QVERIFY2(model.checkNotes().contains(QStringLiteral("2 (\"Title 2\")")),
        qPrintable(model.checkNotes()));
    QCOMPARE(model.deletedChain(), QVector<short>({ 2 }));
    model.closeDatabase();
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    QCOMPARE(order(model), QStringList({ "1", "3", "4" }));
}

VORN_TEST_MAIN(tst_DataModelCheck)
#include "tst_datamodelcheck.moc"
