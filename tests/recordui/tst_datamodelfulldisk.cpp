#include "../store/limitedwrites.h"
#include "characters.h"
#include "database.h"
#include "datafile.h"
#include "datamodel.h"
#include "messages.h"
#include "modelfixture.h"
#include "settings.h"
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

// Saving an edited record when the disk is full: the save fails with a message, the
// edits stay in the buffer, nothing is counted stored that is not, and the set still
// opens sound (after a check at worst) with every record as it was.
class tst_DataModelFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void saveOnFullDisk_data();
    void saveOnFullDisk();
    void saveNeitherWrittenNorPutBack();

private:
    QTemporaryDir* folder = nullptr;
};

namespace
{
const int Records = 4;

QString title(int k)
{
    return QStringLiteral("Title %1").arg(k);
}

QString abstractText(int k)
{
    return QString(600, QChar(QLatin1Char('a' + k)));
}

// What the child saw, as lines: the save's result, the edit mask after it, the record
// count, then kind and text of each message shown.
QByteArray childReport(DataModel& model, int result, const QList<Messages::Request>& shown)
{
    QStringList lines;
    lines << QString::number(result) << QString::number(model.itemModified())
          << QString::number(model.recordNumber());
    for (const Messages::Request& request : shown)
        lines << QString::number(int(request.kind))
              << QString(request.text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return lines.join(QLatin1Char('\n')).toUtf8();
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QByteArray readAllFrom(int fd)
{
    QByteArray bytes;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, int(n));
    return bytes;
}
} // namespace

void tst_DataModelFullDisk::initTestCase()
{
    ModelFixture::setUpProgram();
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
}

void tst_DataModelFullDisk::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    QVERIFY(ModelFixture::useSettingsIn(*folder));
    DataModel::setConfirmationNeeded(false);
}

void tst_DataModelFullDisk::cleanup()
{
    delete folder;
    folder = nullptr;
}

void tst_DataModelFullDisk::saveOnFullDisk_data()
{
    // row: list row edited (Records stands for a new record); item and text: the edit;
    // grown: the file of the set that the edit must enlarge, which the limit keeps full.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("grown");
    QTest::addColumn<bool>("indexed");
    QTest::newRow("new record") << Records << 2 << QStringLiteral("New title")
                                << QStringLiteral(".ref") << false;
    QTest::newRow("new record, indexed set")
        << Records << 2 << QStringLiteral("New title") << QStringLiteral(".ref") << true;
    QTest::newRow("record grown into overflow")
        << 1 << 6 << QString(3000, QLatin1Char('z')) << QStringLiteral(".ovf") << false;
    QTest::newRow("record grown into overflow, indexed set")
        << 1 << 6 << QString(3000, QLatin1Char('z')) << QStringLiteral(".ovf") << true;
}

void tst_DataModelFullDisk::saveOnFullDisk()
{
    QFETCH(int, row);
    QFETCH(int, item);
    QFETCH(QString, text);
    QFETCH(QString, grown);
    QFETCH(bool, indexed);

    QString path;
    {
        DataModel model;
        QVector<bool> options(6, false);
        options[0] = options[1] = indexed;
        path = ModelFixture::createFile(model, folder->filePath(QStringLiteral("full.ref")),
            options, Records, [](int k, tagDataItems& record) {
                record.item[1] = QStringLiteral("Smith J");
                record.item[2] = title(k);
                record.item[6] = abstractText(k);
            });
        QVERIFY(!path.isEmpty());
        model.closeDatabase();
    }
    const QString grownPath = makeFileName(path, grown);
    QVERIFY(QFileInfo::exists(grownPath));
    const qint64 limit = QFileInfo(grownPath).size();

    int pipeFds[2];
    QCOMPARE(::pipe(pipeFds), 0);
    const int child = runWithFileLimit(limit, [&]() {
        QList<Messages::Request> shown;
        Messages::setHandler([&shown](const Messages::Request& request) {
            shown << request;
            return QMessageBox::Ok;
        });
        DataModel model;
        model.setDatabaseFileNames(path);
        if (model.openDatabase(QIODevice::ReadWrite) != 0)
            return 2;
        model.initializeDatabase();
        model.invalidate();
        // Read the record into the edit buffer as the editor does, then hand it the edit.
        model.data(model.index(row, item), Qt::EditRole);
        tagDataItems change;
        change.item[item] = text;
        change.modifiedItems = 1 << item;
        model.dataModified(&change);
        const int result = model.saveData();
        return writeAll(pipeFds[1], childReport(model, result, shown)) ? 0 : 3;
    });
    // The handler above captured this run's locals.
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
    ::close(pipeFds[1]);
    const QStringList report = QString::fromUtf8(readAllFrom(pipeFds[0])).split(QLatin1Char('\n'));
    ::close(pipeFds[0]);
    QCOMPARE(child, 0);
    QVERIFY2(report.size() >= 3, qPrintable(report.join(QLatin1Char('|'))));

    // The save failed and said so; the edits are still in the buffer.
    QCOMPARE(report.at(0).toInt(), int(DataModel::NotSaved));
    QCOMPARE(report.at(1).toInt(), 1 << item);
    QCOMPARE(report.at(2).toInt(), Records);
    QCOMPARE(report.size(), 5);
    QCOMPARE(report.at(3).toInt(), int(Messages::Warning));
    QVERIFY2(report.at(4).contains(QStringLiteral("has not been saved")), qPrintable(report.at(4)));
    QVERIFY2(report.at(4).contains(QStringLiteral("kept in the editor")), qPrintable(report.at(4)));

    // The set opens, a check leaves it sound, and every record reads as before.
    DataModel model;
    model.setDatabaseFileNames(path);
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    QString name = model.databaseFileName();
    QString logFolder = Settings::programDataDir();
    model.checkDataFiles(name, logFolder);
    QCOMPARE(model.checkDataFiles(name, logFolder), QVector<bool>(4, true));
    QCOMPARE(model.recordNumber(), Records);
    for (int k = 1; k <= Records; ++k) {
        tagDataItems stored;
        model.clearItems(&stored, PlainAccess);
        QCOMPARE(model.getRecord(k, &stored), 0);
        QCOMPARE(stored.item[1], QStringLiteral("Smith J"));
        QCOMPARE(stored.item[2], title(k));
        QCOMPARE(stored.item[6], abstractText(k));
    }
    // With room again, the same edit saves.
    model.invalidate();
    model.data(model.index(row, item), Qt::EditRole);
    tagDataItems change;
    change.item[item] = text;
    change.modifiedItems = 1 << item;
    model.dataModified(&change);
    QCOMPARE(model.saveData(), row + 1);
    QCOMPARE(model.data(model.index(row, item), Qt::EditRole).toString(), text);
}

namespace
{
int writesSeen = 0;
int failFrom = 0;

bool failFromWrite()
{
    return ++writesSeen >= failFrom;
}
} // namespace

// A device that stops answering part-way through a save, so that the put-back fails too:
// the refusal says that the record may read as new or damaged until the data file is
// opened again, and the window is told so.
void tst_DataModelFullDisk::saveNeitherWrittenNorPutBack()
{
    QString path;
    {
        DataModel model;
        path = ModelFixture::createFile(model, folder->filePath(QStringLiteral("base.ref")),
            QVector<bool>(6, false), Records, [](int k, tagDataItems& record) {
                record.item[1] = QStringLiteral("Smith J");
                record.item[2] = title(k);
                record.item[6] = abstractText(k);
            });
        QVERIFY(!path.isEmpty());
        model.closeDatabase();
    }
    const QString trial = folder->filePath(QStringLiteral("trial.ref"));
    int stuck = 0;
    for (failFrom = 1; failFrom < 40; ++failFrom) {
        for (const QString& suffix : { QStringLiteral(".ref"), QStringLiteral(".ovf") }) {
            QFile::remove(makeFileName(trial, suffix));
            QVERIFY(QFile::copy(makeFileName(path, suffix), makeFileName(trial, suffix)));
        }
        for (const QString& left :
            QDir(folder->path())
                .entryList({ QStringLiteral(".trial*") }, QDir::Files | QDir::Hidden))
            QFile::remove(folder->filePath(left));
        QList<Messages::Request> shown;
        Messages::setHandler([&shown](const Messages::Request& request) {
            shown << request;
            return QMessageBox::Ok;
        });
        DataModel model;
        model.setDatabaseFileNames(trial);
        QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
        model.initializeDatabase();
        model.invalidate();
        QSignalSpy unsure(&model, &DataModel::changesLeftUnsure);
        model.data(model.index(1, 6), Qt::EditRole);
        tagDataItems change;
        change.item[6] = QString(3000, QLatin1Char('z'));
        change.modifiedItems = 1 << 6;
        model.dataModified(&change);
        writesSeen = 0;
        DataFile::setWriteFailure(failFromWrite);
        const int result = model.saveData();
        DataFile::setWriteFailure(nullptr);
        Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
        if (writesSeen < failFrom)
            break;
        // Only the journal's emptying failed: a cut of the journal empties it instead, and
        // the save, synced in the files, stands.
        if (result != int(DataModel::NotSaved) && writesSeen == failFrom) {
            QVERIFY(shown.isEmpty());
            QCOMPARE(unsure.size(), 0);
            model.closeDatabase();
            continue;
        }
        QCOMPARE(result, int(DataModel::NotSaved));
        QCOMPARE(shown.size(), 1);
        const bool notPutBack = model.database()->changesNotPutBack();
        QVERIFY2(
            shown.first().text.contains(QStringLiteral("may read as new or damaged")) == notPutBack,
            qPrintable(shown.first().text));
        QCOMPARE(unsure.size(), notPutBack ? 1 : 0);
        stuck += notPutBack ? 1 : 0;
        model.closeDatabase();
    }
    QVERIFY(stuck > 0);
}

VORN_TEST_MAIN(tst_DataModelFullDisk)
#include "tst_datamodelfulldisk.moc"
