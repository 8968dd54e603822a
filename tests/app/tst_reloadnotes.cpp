/*
 * Opens a window that only reads a set, lets somebody else change or damage that set, and checks
 * what the reader then shows. The first test has a child process killed while writing, or tampers
 * with the set's files, waits for the note, measures its label and presses Reload. The second
 * marks finds in the reader, changes records through a writing window in the same process, and
 * compares snapshots taken before and after. The reader is not told of a change by the test, so
 * the first check after one polls with a time limit. Message boxes are caught by a handler that
 * keeps them in a list.
 */
#include "characters.h"
#include "cutwriterfixture.h"
#include "database.h"
#include "datafilefixture.h"
#include "datafileutilities.h"
#include "datamodel.h"
#include "listview.h"
#include "mainwindow.h"
#include "messages.h"
#include "setidentity.h"
#include "setjournal.h"
#include "testsupport.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace
{
// The two child bodies are started by name: reloadTells() passes the same words as strings to
// runKilled(), so a body renamed here must be renamed there as well. They run apart from the test
// because the process that does the writing is meant to die.
VORN_TEST_CHILD(reloadNotesKilledInBatch)
{
    return CutWriter::killedInBatch(arguments);
}

VORN_TEST_CHILD(reloadNotesKilledBetweenChanges)
{
    return CutWriter::killedBetweenChanges(arguments);
}

const QString staleNote = QStringLiteral(
    "shared.ref: The data file was not closed properly: its index may miss records until the "
    "data file is opened for writing, which makes it again.");

// The set's state says its index is being made again, as a writer copying a remade index
// in place leaves it when it is killed.
bool markIndexRemade(const QString& refPath)
{
    // The state is read first because the flags are added to it: writing the two flags alone would
    // wipe whatever other bits the set already had.
    SetIdentity identity;
    quint32 state = 0;
    if (!SetIdentity::readFile(refPath, &identity, &state))
        return false;
    const int fd = ::open(QFile::encodeName(refPath).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The id just read is handed back along with the new state, so the file keeps its identity and
    // only the flags differ. The result is held in a variable so that the descriptor is closed on
    // failure too.
    const bool written = SetIdentity::writeState(
        fd, identity.id, state | SetIdentity::WriterSession | SetIdentity::IndexRemake);
    ::close(fd);
    return written;
}

// A snapshot of all that a reload has to keep. Entry k - 1 of hits and marked belongs to find k;
// hits is the count the store gives, marked the records that really carry the mark, so a
// disagreement between the two shows up. Marked and current records are held by physical number,
// which lets snapshots be compared although a delete moves the rows behind it.
struct Finds {
    int turn = 0;
    int shown = 0;
    QList<int> hits;
    QList<QList<int>> marked;
    QList<int> selected;
    int current = 0;
    bool operator==(const Finds& o) const
    {
        return turn == o.turn && shown == o.shown && hits == o.hits && marked == o.marked
            && selected == o.selected && current == o.current;
    }
};

// Makes a snapshot readable in a failure message. Two finds of three and four records come out as
// "turn 2 shown 1 hits 3,4 marked [1,2,3] [4,5,6,7] selected 8,9 current 10".
QString describe(const Finds& f)
{
    QStringList marks;
    for (const QList<int>& m : f.marked) {
        QStringList ids;
        for (int p : m)
            ids << QString::number(p);
        marks << ids.join(',');
    }
    QStringList hits;
    for (int h : f.hits)
        hits << QString::number(h);
    QStringList selected;
    for (int p : f.selected)
        selected << QString::number(p);
    // The arg() call with three strings fills %3, %4 and %5 in one pass, after %1 and %2 are used
    // up, and leaves %6 for the current record. The order of the calls therefore has to follow the
    // numbers.
    return QStringLiteral("turn %1 shown %2 hits %3 marked [%4] selected %5 current %6")
        .arg(f.turn)
        .arg(f.shown)
        .arg(hits.join(','), marks.join(QStringLiteral("] [")), selected.join(','))
        .arg(f.current);
}
} // namespace

// A read-only window reading its set again tells what the opening tells (an index that may
// miss records, a missing journal, a backup's switch left, a change cut off with no writer
// left) and keeps the user's finds, earlier finds, shown find, selection and current record,
// less the records that left, naming what it had to drop.
class tst_ReloadNotes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void reloadTells_data();
    void reloadTells();
    void reloadKeepsFinds_data();
    void reloadKeepsFinds();

private:
    Finds findsOf(MainWindow* window) const;
    QString path(const QString& name) const { return folder->filePath(name); }
    // Holds the folder of the running test row; resetting it deletes the folder with the files in
    // it.
    std::unique_ptr<QTemporaryDir> folder;
    // The message boxes asked for since the list was last cleared.
    QList<Messages::Request> told;
};

void tst_ReloadNotes::initTestCase()
{
    // The override answers each sync with success for the whole run.
    setSyncOverride([](int) { return true; });
    // Answers at once, with No to a question and Ok to the rest, so that no modal box waits for a
    // user who is not there.
    Messages::setHandler([this](const Messages::Request& request) {
        told << request;
        return request.kind == Messages::Question ? QMessageBox::No : QMessageBox::Ok;
    });
}

// The handler captures this object, so it has to be taken away before the object goes.
void tst_ReloadNotes::cleanupTestCase()
{
    setSyncOverride(nullptr);
    Messages::setHandler(nullptr);
}

// Qt Test calls this before each data row, so the rows can all name their file shared.ref without
// meeting one another's leftovers.
void tst_ReloadNotes::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    told.clear();
}

// Runs after the test function has returned, when its local windows and models are already
// destroyed, so the folder goes last.
void tst_ReloadNotes::cleanup()
{
    folder.reset();
}

// The event picks a branch in reloadTells(), outOfDate picks which of the two notes and labels is
// looked at, and words are pieces that must all occur in that note. %J stands for the journal's
// path, which is not known until the row has made its file.
void tst_ReloadNotes::reloadTells_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("outOfDate");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("stale index") << "index remade" << false << QStringList { staleNote };
    QTest::newRow("journal missing")
        << "journal removed" << false
        << QStringList { QStringLiteral("shared.ref is opened read only: it was being written "
                                        "when the program that had it open ended, and its "
                                        "journal of changes is not beside it:\n%J"),
               staleNote };
    // The piece stops at the line break after the colon; what the note says beyond it is not
    // checked.
    QTest::newRow("switch left") << "switch left" << false
                                 << QStringList { QStringLiteral(
                                        "A backup's switch of the copies of shared.ref was cut "
                                        "off, and it is not finished here:\n") };
    QTest::newRow("writer killed in a batch")
        << "killed in batch" << true
        << QStringList { QStringLiteral(
               "A change of shared.ref was cut off when the program making it ended, and no "
               "window or program is writing the data file now: this list is out of date until "
               "the data file is opened for writing (Open in the File menu), which puts the "
               "change back.") };
    QTest::newRow("writer gone between changes")
        << "killed between changes" << false << QStringList { staleNote };
}

void tst_ReloadNotes::reloadTells()
{
    QFETCH(QString, event);
    QFETCH(bool, outOfDate);
    QFETCH(QStringList, words);
    QString file = createListedDataFile(path("shared.ref"), 20);
    QVERIFY(!file.isEmpty());
    words.replaceInStrings(QStringLiteral("%J"), SetJournal::journalPaths(file).first());
    MainWindow reader(0, false, false);
    QCOMPARE(reader.openDataFiles(file, false, 0), 0);
    // A narrow window makes the long notes wrap. The size is read back after the window is
    // exposed, since the window system may not grant exactly what was asked.
    reader.resize(560, 420);
    reader.show();
    QVERIFY(QTest::qWaitForWindowExposed(&reader));
    const QSize size = reader.size();
    // With no note at the start, one that turns up later must come from the event.
    QVERIFY(reader.readerNote().isEmpty());
    told.clear();

    if (event == QLatin1String("index remade")) {
        QVERIFY(markIndexRemade(file));
    } else if (event == QLatin1String("journal removed")) {
        // The child is killed first and the journal removed second: the note expected here speaks
        // of a writer that ended, which a missing file alone would not show.
        QVERIFY(CutWriter::runKilled("reloadNotesKilledBetweenChanges", { file }));
        QVERIFY(QFile::remove(SetJournal::journalPaths(file).first()));
    } else if (event == QLatin1String("switch left")) {
        // The content is deliberately no valid switch; the note has to come all the same.
        QVERIFY(TestSupport::writeAll(backupSwitchPath(file), "not a switch\n"));
    } else if (event == QLatin1String("killed in batch")) {
        QVERIFY(CutWriter::runKilled("reloadNotesKilledInBatch", { file, "600", "3" }));
        // Makes sure that the child really died with a change open. Had it finished first, the row
        // would wait for a note that has no cause.
        QVERIFY(SetJournal::pending(SetJournal::journalPaths(file)));
    } else {
        // Takes any event not named above, so a new row with a new event needs its own branch or
        // it silently runs this one.
        QVERIFY(CutWriter::runKilled("reloadNotesKilledBetweenChanges", { file }));
    }
    // Asks the window anew at each call, because hasAll() and fits() are polled while the note is
    // still changing.
    const auto shown = [&]() { return outOfDate ? reader.outOfDateNote() : reader.readerNote(); };
    const auto hasAll = [&]() {
        for (const QString& w : std::as_const(words)) {
            if (!shown().contains(w))
                return false;
        }
        return true;
    };
    // Nobody has pressed Reload yet: the polling only keeps the event loop running, and the reader
    // must notice the change by itself.
    QTRY_VERIFY2_WITH_TIMEOUT(hasAll(), qPrintable(shown()), 10000);
    // Told in the window, not in boxes one after another.
    QVERIFY2(told.isEmpty(), qPrintable(told.value(0).text));

    // The note is shown whole at the window's width: broken into lines, none cut.
    const char* name = outOfDate ? "outOfDateLabel" : "readerNoteLabel";
    auto* label = reader.findChild<QLabel*>(QLatin1String(name));
    QVERIFY(label != nullptr);
    // The label puts line breaks into the text to wrap it, so the two are compared without any
    // white space: "a b" and "a\nb" both become "ab".
    const auto whole = [](QString text) {
        text.remove(QRegularExpression(QStringLiteral("\\s")));
        return text;
    };
    // True when the label carries the entire note, no line is wider than the label's contents, and
    // the height holds all lines. Three lines at a spacing of 16 pixels need a height of at least
    // 48.
    const auto fits = [&]() {
        if (!label->isVisible() || whole(label->text()) != whole(shown()))
            return false;
        const QStringList lines = label->text().split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            if (label->fontMetrics().horizontalAdvance(line) > label->contentsRect().width())
                return false;
        }
        return label->contentsRect().height()
            >= int(lines.size()) * label->fontMetrics().lineSpacing();
    };
    QTRY_VERIFY2(fits(),
        qPrintable(QStringLiteral("%1x%2: %3")
                       .arg(label->width())
                       .arg(label->height())
                       .arg(label->text())));
    // A label can be wide enough for its text and still reach past the window, so its right edge
    // is mapped into the window's coordinates.
    QVERIFY(label->mapTo(&reader, QPoint(label->width(), 0)).x() <= reader.width());
    // The window keeps its size: the note takes room from the list.
    QCOMPARE(reader.size(), size);

    // Reload reads again and tells what it found.
    auto* reload = reader.findChild<QPushButton*>(QStringLiteral("reloadButton"));
    QVERIFY(reload != nullptr && reload->isVisible());
    // The checks after the click do not wait, so the reading and its message must be finished when
    // click() returns.
    reload->click();
    // With a change still cut off, Reload must refuse: its sentence goes in front of the note, and
    // the note's own words must remain.
    if (outOfDate) {
        QVERIFY2(reader.outOfDateNote().startsWith(
                     QStringLiteral("Reload read nothing: the change is not over. ")),
            qPrintable(reader.outOfDateNote()));
        QVERIFY(hasAll());
        // Opening the set for writing, the way out the note names, puts the change back;
        // the reader then reads it again.
        {
            // The inner block ends the model's life before the reader is polled, so no writer is
            // left on the set by then.
            DataModel putBack;
            putBack.setDatabaseFileNames(file);
            QCOMPARE(putBack.openDatabase(QIODevice::ReadWrite), 0);
            QVERIFY(putBack.databaseWritable());
            putBack.closeDatabase();
        }
        QTRY_VERIFY_WITH_TIMEOUT(reader.outOfDateNote().isEmpty(), 10000);
        // The file was made with 20 records, so 20 shows that nothing of the killed batch stayed.
        QCOMPARE(reader.recordModel()->recordNumber(), 20);
    } else {
        QVERIFY2(hasAll(), qPrintable(shown()));
        auto* filler = reader.findChild<QLabel*>(QStringLiteral("fillerLabel"));
        QVERIFY(filler != nullptr);
        QVERIFY2(filler->text().startsWith(QStringLiteral("The list has been read again")),
            qPrintable(filler->text()));
    }
}

// Reads the snapshot from the live window. Finds count from 1 up to the current turn, and for each
// one all rows are asked whether they carry its mark.
Finds tst_ReloadNotes::findsOf(MainWindow* window) const
{
    DataModel* model = window->recordModel();
    DataBase* store = model->database();
    Finds f;
    f.turn = store->getFindTurn();
    f.shown = store->getShowTurn();
    for (int k = 1; k <= f.turn; ++k) {
        f.hits << store->getFindResult(k);
        QList<int> marked;
        for (int row = 1; row <= model->recordNumber(); ++row) {
            if (model->isFound(row, k))
                marked << model->physicalNumber(row);
        }
        // The rows come in list order, which need not be the order of the physical numbers, so the
        // lists are sorted to make equality depend on the content alone.
        std::sort(marked.begin(), marked.end());
        f.marked << marked;
    }
    for (short p : model->selectedIDs())
        f.selected << p;
    std::sort(f.selected.begin(), f.selected.end());
    const QModelIndex current = window->recordList()->currentIndex();
    // Qt counts rows from 0 and the model counts records from 1, hence the + 1; 0 means that no
    // record is current.
    f.current = current.isValid() ? model->physicalNumber(current.row() + 1) : 0;
    return f;
}

// An empty dropped means that the reader must show no note at all. Record 5 belongs to the second
// find, so its row is the one that expects a note.
void tst_ReloadNotes::reloadKeepsFinds_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("dropped");
    QTest::newRow("delete of unfound records") << "delete unfound" << QString();
    QTest::newRow("delete of a found record")
        << "delete found"
        << QStringLiteral("1 found record(s) left the data file (ID 5): the find results no "
                          "longer hold them.");
    QTest::newRow("restore") << "restore" << QString();
    QTest::newRow("import") << "import" << QString();
}

void tst_ReloadNotes::reloadKeepsFinds()
{
    QFETCH(QString, action);
    QFETCH(QString, dropped);
    QString file = createListedDataFile(path("shared.ref"), 20);
    QVERIFY(!file.isEmpty());
    MainWindow writer(0, false, false);
    QCOMPARE(writer.openDataFiles(file, true, 0), 0);
    QVERIFY(writer.recordModel()->databaseWritable());
    DataModel* written = writer.recordModel();
    // Record 20 deleted beforehand, for the restore.
    if (action == QLatin1String("restore"))
        writer.deleteRecords({ short(written->logicalNumber(20)) }, false);
    // Opened with the same arguments as the writer, yet not writable while the writer has the set
    // open; the check below makes sure of it, as the test means nothing with two writers.
    MainWindow reader(0, false, false);
    QString path2 = file;
    QCOMPARE(reader.openDataFiles(path2, true, 0), 0);
    QVERIFY(!reader.recordModel()->databaseWritable());
    reader.show();

    // Two finds, the first shown; two records selected; a current record.
    DataModel* model = reader.recordModel();
    // Physical numbers of the records that each find marks. Each turn of the loop makes one find:
    // prepareFind() begins it, the marks follow, and setFindResult() gives it its count, so the
    // order of the calls matters.
    const QList<QList<int>> finds { { 1, 2, 3 }, { 4, 5, 6, 7 } };
    for (const QList<int>& found : finds) {
        model->prepareFind();
        model->setFound(0);
        for (int p : found)
            model->setFound(p);
        model->setFindResult(int(found.size()), QStringLiteral("marked"), QString());
    }
    model->setShowTurn(1);
    // The row numbers follow a leading 0, which is no record, as records count from 1.
    model->multiSelect({ 0, short(model->logicalNumber(8)), short(model->logicalNumber(9)) });
    reader.recordList()->setCurrentIndex(model->index(model->logicalNumber(10) - 1, 1));
    const Finds before = findsOf(&reader);
    // Proves that the finds and the current record were really set up; otherwise two empty
    // snapshots would compare equal and the test would pass for nothing.
    QCOMPARE(before.turn, 2);
    QCOMPARE(before.hits, QList<int>({ 3, 4 }));
    QCOMPARE(before.current, 10);
    // Counted instead of taken as 20: in the restore row one record is already gone, so the count
    // goes from 19 back to 20.
    const int count = model->recordNumber();

    // Starts as a copy, and the branches alter only what the action may change; everything else
    // must come through the reload untouched.
    Finds expected = before;
    int expectedCount = count;
    if (action == QLatin1String("delete unfound")) {
        // Records 15 and 16 are in no find, not selected and not current, so only the count drops.
        writer.deleteRecords(
            { short(written->logicalNumber(15)), short(written->logicalNumber(16)) }, false);
        expectedCount -= 2;
    } else if (action == QLatin1String("delete found")) {
        writer.deleteRecords({ short(written->logicalNumber(5)) }, false);
        expectedCount -= 1;
        // The second find loses record 5 and goes from 4 hits to 3; the first keeps its 3.
        expected.hits = { 3, 3 };
        expected.marked[1] = { 4, 6, 7 };
    } else if (action == QLatin1String("restore")) {
        writer.restoreRec();
        expectedCount += 1;
    } else {
        // Adds five records in one batch. The number is worked out anew each time as one past the
        // end, so with 20 records the first goes in as 21.
        written->beginBatch();
        for (int i = 0; i < 5; ++i) {
            tagDataItems record;
            written->clearItems(&record, PlainAccess);
            const int n = written->recordNumber() + 1;
            QCOMPARE(written->getRecord(n, &record), 0);
            record.item[1] = QStringLiteral("New N");
            record.item[2] = QStringLiteral("Imported %1").arg(i);
            record.item[8] = QStringLiteral("EJ");
            record.modifiedItems = StoredItemMask;
            QVERIFY(DataBase::isStored(written->putRecord(n, &record)));
        }
        QCOMPARE(written->endBatch(), 0);
        expectedCount += 5;
    }
    QTRY_VERIFY_WITH_TIMEOUT(model->recordNumber() == expectedCount, 10000);
    // The snapshot waits for both conditions: the right count alone does not show that the reader
    // has stopped calling its list out of date.
    QTRY_VERIFY_WITH_TIMEOUT(reader.outOfDateNote().isEmpty(), 5000);
    const Finds after = findsOf(&reader);
    QVERIFY2(after == expected,
        qPrintable(
            QStringLiteral("after %1\nexpected %2").arg(describe(after), describe(expected))));
    // The commands that work on finds stay open.
    QVERIFY(model->findTurn() == 2);
    // Starts as false, so the test also fails when no action with that text exists.
    bool nextFound = false;
    for (const QAction* action : reader.findChildren<QAction*>()) {
        if (action->text() == QLatin1String("&Next found record"))
            nextFound = action->isEnabled();
    }
    QVERIFY(nextFound);
    // An exact comparison, so a note that appears without a dropped record fails as well.
    QCOMPARE(reader.readerNote(), dropped);
}

VORN_TEST_MAIN(tst_ReloadNotes)
#include "tst_reloadnotes.moc"
