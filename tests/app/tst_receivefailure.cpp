/*
 * Makes the disk refuse one write while a main window receives five records from the clipboard,
 * then checks the single message shown and that the list still holds its three records. The init
 * slot puts functions in place of the sync call, the message boxes and the dialogs, so the run
 * needs no user, and the cleanup slot takes them out again. The test arms a one-shot flag just
 * before the command, and the hook given to DataFile uses it up.
 */
#include "datafile.h"
#include "datafilefixture.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "mainwindow.h"
#include "messages.h"
#include "receiverecorddialog.h"
#include "testsupport.h"
#include "transfertext.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <utility>

namespace
{
// Armed by the test right before the command. Still true afterwards would mean that no write was
// tried, so the test checks it.
bool failNext = false;

// Only the next write of the data files fails, as the disk refuses it.
bool failOnce()
{
    return std::exchange(failNext, false);
}
} // namespace

// Receiving whose first write (the records file's state block, before anything else of the
// session) fails: the message names the records file and the system's reason.
class tst_ReceiveFailure : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstWriteFails_data();
    void firstWriteFails();

private:
    // Filled by the message handler. The test empties it after opening the file, so that only the
    // messages of receiving are counted.
    QList<Messages::Request> asked;
};

void tst_ReceiveFailure::initTestCase()
{
    setSyncOverride([](int) { return true; });
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return QMessageBox::Ok;
    });
    // Accept, record after record, until the run ends.
    DialogRunner::setRunner([](QDialog& dialog) {
        auto* receive = qobject_cast<ReceiveRecordDialog*>(&dialog);
        // The limit of ten clicks, twice the five records sent, keeps a dialog that never finishes
        // from hanging the test. Another kind of dialog gives null here and ends with its result
        // unchanged.
        for (int i = 0; receive != nullptr && i < 10 && dialog.result() == 0; ++i)
            receive->okButton->click();
        return dialog.result();
    });
}

void tst_ReceiveFailure::cleanupTestCase()
{
    setSyncOverride(nullptr);
    Messages::setHandler(nullptr);
    DialogRunner::setRunner(nullptr);
    DataFile::setWriteFailure(nullptr);
}

void tst_ReceiveFailure::firstWriteFails_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("longItems");
    QTest::newRow("EIO") << EIO << false;
    QTest::newRow("ENOSPC") << ENOSPC << false;
    QTest::newRow("EIO, records with overflow") << EIO << true;
    QTest::newRow("ENOSPC, records with overflow") << ENOSPC << true;
}

void tst_ReceiveFailure::firstWriteFails()
{
    QFETCH(int, error);
    QFETCH(bool, longItems);
    QTemporaryDir folder;
    QString file = createListedDataFile(folder.filePath(QStringLiteral("refs.ref")), 3);
    QVERIFY(!file.isEmpty());
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    asked.clear();
    QString text = TransferText::firstLine(5, QStringLiteral("other"), { 1, 2, 3, 4, 5 });
    for (int i = 1; i <= 5; ++i) {
        tagDataItems record;
        record.item[1] = QStringLiteral("Sent%1 S").arg(i);
        record.item[2] = QStringLiteral("Sent title %1").arg(i);
        record.item[3] = QStringLiteral("J Sent 1:%1-2").arg(i);
        record.item[4] = QStringLiteral("2004");
        record.item[8] = QStringLiteral("EJ");
        // Item 10 alone is 1500 characters long in the overflow rows.
        if (longItems)
            record.item[10] = QString(1500, QLatin1Char('m'));
        text += TransferText::recordBlock(record);
    }
    QApplication::clipboard()->setText(text);
    failNext = true;
    DataFile::setWriteFailure(failOnce, error);
    window.receiveRecord();
    DataFile::setWriteFailure(nullptr);
    QVERIFY(!failNext);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Receiving records"));
    QCOMPARE(asked.at(0).text,
        QStringLiteral("Receiving records stopped: the data file could not be written (%1: %2).\n"
                       "0 records have been stored.")
            .arg(QFileInfo(file).absoluteFilePath(), QString::fromLocal8Bit(std::strerror(error))));
    // The three records made at the start, and none of the five sent.
    QCOMPARE(window.recordModel()->recordNumber(), 3);
}

VORN_TEST_MAIN(tst_ReceiveFailure)
#include "tst_receivefailure.moc"
