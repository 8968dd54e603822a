/*
 * Repeats one replace over 300 records, each round on a fresh copy of a master set and with the
 * writes failing from one write later than in the round before. The hook failingFromNth counts
 * writes in namespace variables and is installed only while the dialog runs. After a failure the
 * test compares the message with what the open session reads, then closes and reopens the set and
 * expects the old titles. The loop ends at the first round that meets no failure, and both kinds
 * of failure must have occurred by then.
 */
#include "database.h"
#include "datafile.h"
#include "datamodel.h"
#include "findfixture.h"
#include "messages.h"
#include "replacedialog.h"
#include "setjournal.h"
#include "testsupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

// Replace on a device that fails from its n-th write on: the run's batch is put back, and
// is said to be as it was; or it cannot be put back either, and the message says that the
// records may read as new or damaged until the data file is opened again, never that they
// are as they were. The next opening, the device working again, reads every record as
// before the run.
class tst_ReplaceFailingDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void failingFromEveryWriteOfTheCommit();

private:
    QList<Messages::Request> asked;
};

namespace ReplaceDevice
{
// Each title holds the word that is replaced, so a run changes all 300 records, and the messages
// have to name this number.
constexpr int Records = 300;
// failFrom is the number of the first write to fail, counted from 1. writesSeen must go back to 0
// before each round, or the count would carry on from the last one.
int failFrom = 0;
int writesSeen = 0;

bool failingFromNth()
{
    // True makes the write fail. With failFrom 3 the writes 1 and 2 pass and the third and all
    // later ones fail, including those that would put the batch back.
    return ++writesSeen >= failFrom;
}

// The text is returned even when the read failed, so a caller has to look at read before using it.
QString title(DataModel& model, int row, bool* read)
{
    tagDataItems record;
    model.clearItems(&record, PlainAccess);
    *read = model.getRecord(row, &record) == 0;
    return record.item[2];
}

} // namespace ReplaceDevice

void tst_ReplaceFailingDevice::initTestCase()
{
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        // Ok to everything, so the question before the replace is agreed to and the run goes
        // ahead.
        return QMessageBox::Ok;
    });
}

void tst_ReplaceFailingDevice::cleanup()
{
    // A failed check returns from the test at once, possibly with the hook still installed; it is
    // taken out here in any case.
    DataFile::setWriteFailure(nullptr);
}

void tst_ReplaceFailingDevice::failingFromEveryWriteOfTheCommit()
{
    QTemporaryDir folder;
    QVERIFY(FindFixture::setUp(folder));
    // Made once with working writes and copied for each round, so no round inherits what the one
    // before left behind.
    const QString master = folder.filePath(QStringLiteral("master"));
    {
        QVector<FindFixture::Row> rows;
        for (int k = 1; k <= ReplaceDevice::Records; ++k)
            rows.append({ QStringLiteral("Smith %1").arg(k), QStringLiteral("Title %1").arg(k),
                "2000", "k" });
        DataModel model;
        QVERIFY(FindFixture::createFile(model, master + QStringLiteral(".ref"), rows));
        model.closeDatabase();
    }
    int putBack = 0;
    int notPutBack = 0;
    // The number 80 only bounds the loop; the break below leaves it once a run meets no failure.
    for (int n = 1; n <= 80; ++n) {
        const QString run = folder.filePath(QStringLiteral("run%1").arg(n));
        QVERIFY(
            TestSupport::copySet(master + QStringLiteral(".ref"), run + QStringLiteral(".ref")));
        DataModel model;
        model.setDatabaseFileNames(run + QStringLiteral(".ref"));
        QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
        model.initializeDatabase();
        asked.clear();
        // Set after the opening, so that n counts writes from the start of the dialog's work and
        // not those of opening the set.
        ReplaceDevice::writesSeen = 0;
        ReplaceDevice::failFrom = n;
        DataFile::setWriteFailure(ReplaceDevice::failingFromNth);
        {
            ReplaceDialog dialog(&model);
            // Entry 1 of the box is the title here: the titles are what the run changes and what
            // is read back.
            dialog.itemBox->setCurrentIndex(1);
            dialog.commandEdit->setText(QStringLiteral("Title"));
            dialog.replaceEdit->setText(QStringLiteral("Heading"));
            dialog.startFind();
        }
        // Writes work again from here on, for closing the set and for the next opening.
        DataFile::setWriteFailure(nullptr);
        QVERIFY(!asked.isEmpty());
        // The first message is the question before the run and a second one reports the failure,
        // so a single message means that the run went through.
        QCOMPARE(asked.first().kind, Messages::Question);
        // Past the writes of the commit: the run is written whole.
        if (asked.size() == 1)
            break;
        QCOMPARE(asked.size(), 2);
        const QString told = asked.at(1).text;
        QVERIFY2(told.contains(QStringLiteral("Input/output error")), qPrintable(told));
        // Tallies what the still open session reads. A text that is neither the old nor the new
        // title fails the test at once, so each record is as before, new or unreadable.
        int asBefore = 0;
        int asNew = 0;
        int unreadable = 0;
        for (int row = 1; row <= ReplaceDevice::Records; ++row) {
            bool read = false;
            const QString text = ReplaceDevice::title(model, row, &read);
            if (!read)
                ++unreadable;
            else if (text == QStringLiteral("Title %1").arg(row))
                ++asBefore;
            else if (text == QStringLiteral("Heading %1").arg(row))
                ++asNew;
            else
                QFAIL(qPrintable(QStringLiteral("record %1 reads %2").arg(row).arg(text)));
        }
        if (told.contains(QStringLiteral("nor put back"))) {
            ++notPutBack;
            QVERIFY2(!told.contains(QStringLiteral("as they were before")), qPrintable(told));
            QVERIFY2(told.contains(QStringLiteral("%1 changed records could not be written to "
                                                  "the disk, nor put back as they were")
                                       .arg(ReplaceDevice::Records)),
                qPrintable(told));
            QVERIFY2(told.contains(QStringLiteral("until the data file is opened again")),
                qPrintable(told));
            QVERIFY2(told.contains(QStringLiteral("may read with their new text or as damaged")),
                qPrintable(told));
            // The database has to know of this state as well, and not just the message.
            QVERIFY(model.database()->changesNotPutBack());
            qInfo() << "write" << n << "neither written nor put back: the session reads" << asNew
                    << "new," << asBefore << "as before," << unreadable << "unreadable";
        } else {
            ++putBack;
            // The file that refused the write, one of the run's own, is named with the
            // system's reason.
            static const QRegularExpression said(QStringLiteral(
                "(\\d+) changed records could not be written to the disk \\(((.*): )?"
                "Input/output error\\): they are as they were before\\."));
            // Group 1 is the number of records, group 2 the file name with its colon and group 3
            // the name alone. Group 2 is optional, but without it the name is empty and the check
            // of the file below fails.
            const QRegularExpressionMatch match = said.match(told);
            QVERIFY2(match.hasMatch(), qPrintable(told));
            QCOMPARE(match.captured(1).toInt(), ReplaceDevice::Records);
            const QString named = match.captured(3);
            QVERIFY2(named == run + QStringLiteral(".ref") || named == run + QStringLiteral(".ovf")
                    || named == run + QStringLiteral(".idx")
                    || named == SetJournal::journalPaths(run + QStringLiteral(".ref")).first(),
                qPrintable(told));
            // Put back means that the open session already reads every old title, without a new
            // opening.
            QCOMPARE(asBefore, ReplaceDevice::Records);
        }
        // Both outcomes meet the same demand here: opened again with working writes, the set holds
        // all 300 old titles.
        model.closeDatabase();
        model.setDatabaseFileNames(run + QStringLiteral(".ref"));
        QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
        model.initializeDatabase();
        QCOMPARE(model.recordNumber(), ReplaceDevice::Records);
        for (int row = 1; row <= ReplaceDevice::Records; ++row) {
            bool read = false;
            QCOMPARE(ReplaceDevice::title(model, row, &read), QStringLiteral("Title %1").arg(row));
            QVERIFY(read);
        }
        model.closeDatabase();
    }
    qInfo() << "put back" << putBack << "neither written nor put back" << notPutBack;
    // Without these two checks the test could pass although one of the branches was never entered.
    QVERIFY(putBack > 0);
    QVERIFY(notPutBack > 0);
}

VORN_TEST_MAIN(tst_ReplaceFailingDevice)
#include "tst_replacefailingdevice.moc"
