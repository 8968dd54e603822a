#include "cutwriterfixture.h"
#include "datafilefixture.h"
#include "datamodel.h"
#include "filedifferencedialog.h"
#include "lineedit.h"
#include "mainwindow.h"
#include "makerefrun.h"
#include "messages.h"
#include "multifilefinddialog.h"
#include "notesfixture.h"
#include "setjournal.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace
{
VORN_TEST_CHILD(readerNotesKilledInBatch)
{
    return CutWriter::killedInBatch(arguments);
}

VORN_TEST_CHILD(readerNotesKilledBetweenChanges)
{
    return CutWriter::killedBetweenChanges(arguments);
}

const QString pendingWords = QStringLiteral(
    "A change of target.ref was cut off when the program making it ended, and no window or "
    "program is writing the data file now. It is opened read only, and records the change "
    "touches may read as damaged until the data file is opened for writing (Open in the File "
    "menu), which puts the change back.");
const QString staleWords = QStringLiteral(
    "target.ref: The data file was not closed properly: its index may miss records until the "
    "data file is opened for writing, which makes it again.");
} // namespace

// The dialogs that read another data file, and Receive on a set only read, tell what the
// opening of that set found, in the opening's words, before they show a count; a count that
// would be wrong (a change cut off and not put back) is not shown.
class tst_ReaderNotes : public QObject, private NotesFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void fileDifference_data();
    void fileDifference();
    void multifileFind_data();
    void multifileFind();
    void receive_data();
    void receive();
    void citedFile_data();
    void citedFile();

private:
    void makeTarget(const QString& kind);
    void openBesideTarget(const QString& kind);

    QString own;
    std::unique_ptr<MainWindow> ownWindow;
};

void tst_ReaderNotes::initTestCase()
{
    keepMessages(true);
}

void tst_ReaderNotes::cleanupTestCase()
{
    releaseMessages();
    MultifileFindDialog::setFileListRunner(nullptr);
}

void tst_ReaderNotes::init()
{
    newFolder();
}

void tst_ReaderNotes::cleanup()
{
    ownWindow.reset();
    dropFolder();
}

// The target: twelve records, then a writer that was killed inside a batch's commit (its
// change pending, no writer left) or between two changes (its index may miss records).
void tst_ReaderNotes::makeTarget(const QString& kind)
{
    const QString target = createListedDataFile(path("target.ref"), 12);
    QVERIFY(!target.isEmpty());
    if (kind == QLatin1String("pending")) {
        QVERIFY(CutWriter::runKilled("readerNotesKilledInBatch", { target, "40", "3" }));
        QVERIFY(SetJournal::pending(SetJournal::journalPaths(target)));
    } else {
        QVERIFY(CutWriter::runKilled("readerNotesKilledBetweenChanges", { target }));
        QVERIFY(!SetJournal::pending(SetJournal::journalPaths(target)));
    }
}

// The window on a set of its own of ten records, beside the target made as kind says; what
// was told until then forgotten.
void tst_ReaderNotes::openBesideTarget(const QString& kind)
{
    own = createListedDataFile(path("own.ref"), 10);
    QVERIFY(!own.isEmpty());
    makeTarget(kind);
    ownWindow = std::make_unique<MainWindow>(0, false, false);
    QCOMPARE(ownWindow->openDataFiles(own, true, 0), 0);
    asked.clear();
}

void tst_ReaderNotes::fileDifference_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("told");
    QTest::addColumn<bool>("counted");
    QTest::newRow("pending change") << "pending"
                                    << pendingWords + QStringLiteral("\n\n") + staleWords
            + QStringLiteral("\n\nThe comparison is not made: its counts would be wrong.")
                                    << false;
    QTest::newRow("stale index") << "stale" << staleWords << true;
}

void tst_ReaderNotes::fileDifference()
{
    QFETCH(QString, kind);
    QFETCH(QString, told);
    QFETCH(bool, counted);
    openBesideTarget(kind);
    if (QTest::currentTestFailed())
        return;
    FileDifferenceDialog dialog(ownWindow->recordModel(), own, ownWindow.get());
    dialog.fileNameEdit->setText(path("target.ref"));
    dialog.getDifference();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).kind, Messages::Warning);
    QVERIFY2(asked.at(0).text == told, qPrintable(asked.at(0).text));
    QCOMPARE(dialog.QDialog::result(), int(counted ? QDialog::Accepted : QDialog::Rejected));
    if (counted)
        QCOMPARE(dialog.result(), QVector<int>({ 10, 0, 3 }));
    // No model of the target is left behind.
    QVERIFY(ownWindow->findChildren<DataModel*>().size() == 1);
}

void tst_ReaderNotes::multifileFind_data()
{
    fileDifference_data();
}

void tst_ReaderNotes::multifileFind()
{
    QFETCH(QString, kind);
    QFETCH(QString, told);
    QFETCH(bool, counted);
    openBesideTarget(kind);
    if (QTest::currentTestFailed())
        return;
    const QString target = path("target.ref");
    MultifileFindDialog::setFileListRunner([&target](DataModel*, QString& current, QWidget*) {
        return QStringList { QFileInfo(current).absolutePath(), QFileInfo(current).fileName(), "10",
            "c" }
        + QStringList { QFileInfo(target).absolutePath(), QFileInfo(target).fileName(), "12", "c" };
    });
    MultifileFindDialog dialog(ownWindow->recordModel(), own, ownWindow.get());
    dialog.command1Edit->setText("Title 1");
    dialog.okButton->click();
    QCOMPARE(dialog.phase(), 1);
    dialog.okButton->click();
    QCOMPARE(dialog.phase(), 2);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).kind, Messages::Warning);
    QCOMPARE(asked.at(0).text,
        QString(told).replace(
            QStringLiteral("The comparison is not made: its counts would be wrong."),
            QStringLiteral("target.ref is not searched: its count would be wrong.")));
    QTableWidgetItem* cell = dialog.tableWidget->item(1, 2);
    if (counted) {
        // Title 1, 10, 11 and 12.
        QCOMPARE(cell->text(), QStringLiteral("4"));
    } else {
        QCOMPARE(cell->text(), QStringLiteral("not searched"));
        QCOMPARE(cell->toolTip(),
            QStringLiteral("target.ref is not searched: its count would be wrong."));
    }
    MultifileFindDialog::setFileListRunner(nullptr);
}

void tst_ReaderNotes::receive_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("told");
    QTest::newRow("pending change")
        << "pending" << pendingWords + QStringLiteral("\n\n") + staleWords;
    QTest::newRow("stale index") << "stale" << staleWords;
}

// Receive into a set that is only read says why it is: the notes of its opening.
void tst_ReaderNotes::receive()
{
    QFETCH(QString, kind);
    QFETCH(QString, told);
    makeTarget(kind);
    MainWindow window(0, false, false);
    QString target = path("target.ref");
    QCOMPARE(window.openDataFiles(target, false, 0), 0);
    QVERIFY(!window.recordModel()->databaseWritable());
    asked.clear();
    window.receiveRecord();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Data file is read only"));
    QCOMPARE(asked.at(0).text,
        QStringLiteral("Receiving data failed (file writing is prohibited).\n\n") + told);
}

void tst_ReaderNotes::citedFile_data()
{
    fileDifference_data();
}

// The reference-list maker's cited data file: its notes are told before any citation is
// resolved, and a file whose change is not over is not used.
void tst_ReaderNotes::citedFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, told);
    QFETCH(bool, counted);
    openBesideTarget(kind);
    if (QTest::currentTestFailed())
        return;
    MakeRefRun run(ownWindow->recordModel(), MakeRefRun::PlainText, 0);
    DataModel* cited = run.prepareModel(QStringLiteral("target"));
    QCOMPARE(cited != nullptr, counted);
    if (cited != nullptr) {
        QCOMPARE(cited->recordNumber(), 13);
        delete cited;
    }
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Opening data files"));
    QCOMPARE(asked.at(0).text,
        QString(told).replace(
            QStringLiteral("The comparison is not made: its counts would be wrong."),
            QStringLiteral("The reference list is not made: citations of target.ref would be "
                           "wrong.")));
}

VORN_TEST_MAIN(tst_ReaderNotes)
#include "tst_readernotes.moc"
