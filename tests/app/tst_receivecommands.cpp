/*
 * Drives a real main window through its receive command and its drop handler, then checks which
 * records the list shows, in which order, and how many the set stores. Transfer text is built by
 * helpers or taken from a second window, and goes in through the clipboard or a synthetic drop
 * event. Message boxes and dialogs are replaced by handlers installed once for the class: messages
 * collect in a list, and dialogs are answered by a function the running test sets. Each test works
 * in its own temporary folder, where files must exist before a window opens them.
 */
#include "database.h"
#include "datafilefixture.h"
#include "database.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "listview.h"
#include "mainwindow.h"
#include "messages.h"
#include "openpartialfiledialog.h"
#include "receiverecorddialog.h"
#include "savepartialfiledialog.h"
#include "testsupport.h"
#include "transfertext.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>
#include <functional>
#include <memory>
#include <unistd.h>

namespace
{
// Physical numbers in display order, so one comparison checks both which records are listed and
// where. Rows count from 1 here, while the list view's model indexes count from 0.
QVector<short> receiveShownList(DataModel* model)
{
    QVector<short> list;
    for (int i = 1; i <= model->recordNumber(); ++i)
        list << short(model->physicalNumber(i));
    return list;
}

// The set's records renamed "<prefix>N A", "<prefix> paper N": another set of the name.
bool renameRecords(const QString& file, const QString& prefix)
{
    // Uses a model of its own that opens the set for writing, so the callers run this before a
    // window opens the same file. False means that opening, reading or writing failed, in which
    // case earlier records may already be renamed.
    DataModel model;
    model.setDatabaseFileNames(file);
    if (model.openDatabase(QIODevice::ReadWrite) != 0)
        return false;
    model.initializeDatabase();
    for (int n = 1; n <= model.recordNumber(); ++n) {
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        if (model.getRecord(n, &record) != 0)
            return false;
        // With prefix "Alpha" and record 4, item 1 becomes "Alpha4 A" and item 2 "Alpha paper 4".
        // Tests look for that second text to tell which set a stored record came from.
        record.item[1] = QStringLiteral("%1%2 A").arg(prefix).arg(n);
        record.item[2] = QStringLiteral("%1 paper %2").arg(prefix).arg(n);
        record.modifiedItems = StoredItemMask;
        if (model.putRecord(n, &record) < 0)
            return false;
    }
    model.closeDatabase();
    return true;
}

// The row counts from 1 in the shown list, so it is not the physical number. A failed read gives
// an empty string, which makes the comparison with an expected title fail.
QString titleAt(DataModel* model, int row)
{
    tagDataItems record;
    model->clearItems(&record, PlainAccess);
    return model->getRecord(row, &record) == 0 ? record.item[2] : QString();
}

// Transfer text as a window of the set open in model sends it: with the set's identity.
QMimeData* fromSet(const QString& text, DataModel* model)
{
    // The caller owns the result: it either hands it to the clipboard, which takes ownership, or
    // keeps it in a smart pointer for a drop.
    auto* data = new QMimeData;
    data->setText(text);
    TransferText::attachSetIdentity(data, model->setIdentity());
    return data;
}

// Transfer text of the set's own records, as a window of it writes them.
QString ownText(DataModel* model, const QString& base, const QVector<int>& numbers)
{
    // The list of numbers must not be empty, since its first entry is read here as the current
    // record. The blocks below follow in the order of the numbers on this line.
    QString text = TransferText::firstLine(numbers.first(), base, numbers);
    for (int p : numbers) {
        tagDataItems record;
        // Raw: records the shown partial list does not hold are read too.
        model->database()->clearItems(&record, RawAccess);
        if (model->database()->getRawData(p, &record) != 0)
            return QString();
        text += TransferText::recordBlock(record);
    }
    return text;
}

// The number goes into author, title and pages, so records made with different numbers differ: 1
// gives "Foreign1 F", "Foreign title 1" and "J Other 2:1-3". The same number gives an equal record
// again.
tagDataItems receiveForeignRecord(int i)
{
    tagDataItems record;
    record.item[1] = QStringLiteral("Foreign%1 F").arg(i);
    record.item[2] = QStringLiteral("Foreign title %1").arg(i);
    record.item[3] = QStringLiteral("J Other 2:%1-3").arg(i);
    record.item[4] = QStringLiteral("1998");
    record.item[8] = QStringLiteral("EJ");
    return record;
}
} // namespace

// The receive command and drops on the main window: records from another window, a record
// dragged within the own list, own records added to a partial list, and dropped files.
class tst_ReceiveCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void ownListMoveToRow3();
    void ownListMoveInReadOnlyWindowIsToldAsMove();
    void malformedOwnListTextIsIgnored();
    void foreignRecordDroppedOnRow2();
    void twoRecordDropIsIgnored();
    // Qt Test calls the slot ending in _data first and then runs the test of the same name once
    // for each row, with init and cleanup around each run.
    void longItemKeptOrNamed_data();
    void longItemKeptOrNamed();
    void ownRecordsJoinThePartialList();
    void clipboardReceiveAppends();
    void dataFileDroppedOnEmptyWindow();
    void otherFileDroppedOnEmptyWindow();
    void sameNamedSetInAnotherFolder_data();
    void sameNamedSetInAnotherFolder();
    void twoWindowsOfOneSet();
    void copiesAndSecondNames_data();
    void copiesAndSecondNames();
    void identityBesideOtherText_data();
    void identityBesideOtherText();

private:
    // Usable only between init and cleanup, while the temporary folder exists.
    QString path(const QString& name) const { return folder->filePath(name); }
    // Drops data on the list row (0-based) of window; -1 drops below the last row.
    bool drop(MainWindow& window, QMimeData* data, int row, QObject* source);
    // Shows window and opens file in it: openDataFiles' answer, -1 when the window never shows.
    static int showAndOpen(MainWindow& window, QString& file);
    // Made anew by init and deleted by cleanup, so files of one test or data row are not seen by
    // the next.
    QTemporaryDir* folder = nullptr;
    // Messages the program raised since init, in order. Tests check the count as well as the text,
    // so an unexpected message fails them.
    QList<Messages::Request> asked;
    // Answers the dialogs of the running test. Tests replace it between steps, for example first
    // to pick a partial file and then to accept received records.
    std::function<int(QDialog&)> runner;
};

void tst_ReceiveCommands::initTestCase()
{
    // Records the request and answers OK at once, so no message box waits for a user during the
    // run.
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return QMessageBox::Ok;
    });
    // The member is looked up when a dialog runs, not when this is installed, so a test can change
    // its answer by assigning runner. With none set the answer is 0, the value of
    // QDialog::Rejected.
    DialogRunner::setRunner([this](QDialog& dialog) { return runner ? runner(dialog) : 0; });
}

void tst_ReceiveCommands::cleanupTestCase()
{
    // Both handlers hold a pointer to this test object, so they are removed before it goes away.
    Messages::setHandler(nullptr);
    DialogRunner::setRunner(nullptr);
}

void tst_ReceiveCommands::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    // Messages and the dialog answer are members that outlive a test. Without this reset a count
    // of messages would include those of the test before.
    asked.clear();
    runner = nullptr;
    // This is a static flag shared by the dialogs, so it is put back to a known value for each
    // run.
    ReceiveRecordDialog::autoExclude = true;
}

void tst_ReceiveCommands::cleanup()
{
    // Deleting the object also removes the folder from disk. The windows are locals of the test
    // functions and are gone by then.
    delete folder;
    folder = nullptr;
}

int tst_ReceiveCommands::showAndOpen(MainWindow& window, QString& file)
{
    // A fixed size and an exposed window give the list a real layout, which drop needs to turn a
    // row into a position. Tests that only use the clipboard open the file without showing the
    // window.
    window.resize(800, 600);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return -1;
    // The second argument asks for write access. Getting it is not certain: in twoWindowsOfOneSet
    // the second window passes true and still ends up read-only.
    return window.openDataFiles(file, true, 0);
}

bool tst_ReceiveCommands::drop(MainWindow& window, QMimeData* data, int row, QObject* source)
{
    // The list became the central widget when the file opened; let the layout place it.
    QCoreApplication::processEvents();
    ListView* list = window.recordList();
    QPoint at;
    if (row >= 0) {
        // The rectangle is in viewport coordinates while the event needs window coordinates, so
        // the point goes through global ones. The centre of the row is used, away from the borders
        // to its neighbours.
        const QRect rect = list->visualRect(window.recordModel()->index(row, 1));
        at = window.mapFromGlobal(list->viewport()->mapToGlobal(rect.center()));
    } else {
        // Two pixels above the bottom edge of the viewport. The lists here hold a few records, so
        // in an 800 by 600 window this point lies below the last row.
        at = window.mapFromGlobal(
            list->viewport()->mapToGlobal(QPoint(5, list->viewport()->height() - 2)));
    }
    QDropEvent event(
        QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    // The event starts out not accepted, so a true result can come only from receiveDrop accepting
    // it.
    event.ignore();
    // Calls the handler directly, without a drag by the platform. The source tells it where the
    // drag began: tests pass the window's own list for a move and a null pointer for data from
    // elsewhere.
    window.receiveDrop(&event, source);
    return event.isAccepted();
}

void tst_ReceiveCommands::ownListMoveToRow3()
{
    QString file = createListedDataFile(path("refs.ref"), 5);
    MainWindow window(0, false, false);
    QCOMPARE(showAndOpen(window, file), 0);
    DataModel* model = window.recordModel();
    // Record 1 is made current because dragText writes the current record. Dropped on index 2, it
    // ends up as the third row, giving 2, 3, 1, 4, 5; row 1 then holds record 2, which the second
    // drag takes to the end.
    window.recordList()->setCurrentIndex(model->index(0, 1));
    QMimeData data;
    data.setText(window.recordList()->dragText());
    QVERIFY(drop(window, &data, 2, window.recordList()));
    QCOMPARE(receiveShownList(model), QVector<short>({ 2, 3, 1, 4, 5 }));
    // Below the last row: to the end.
    window.recordList()->setCurrentIndex(model->index(0, 1));
    data.setText(window.recordList()->dragText());
    QVERIFY(drop(window, &data, -1, window.recordList()));
    QCOMPARE(receiveShownList(model), QVector<short>({ 3, 1, 4, 5, 2 }));
    QVERIFY(asked.isEmpty());
}

// A record dragged within the list of a window that only reads stays where it was, and the
// refusal names the move, not receiving.
void tst_ReceiveCommands::ownListMoveInReadOnlyWindowIsToldAsMove()
{
    QString file = createListedDataFile(path("refs.ref"), 5);
    MainWindow window(0, false, false);
    // These steps stand in for showAndOpen, which asks for write access; this test has to pass
    // false.
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.openDataFiles(file, false, 0), 0);
    DataModel* model = window.recordModel();
    QVERIFY(!model->databaseWritable());
    window.recordList()->setCurrentIndex(model->index(0, 1));
    QMimeData data;
    data.setText(window.recordList()->dragText());
    // The result of the drop is left open. What counts is the unchanged order and the single
    // message.
    drop(window, &data, 2, window.recordList());
    QCOMPARE(receiveShownList(model), QVector<short>({ 1, 2, 3, 4, 5 }));
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().text.startsWith(
                 QStringLiteral("Moving records failed (file writing is prohibited).")),
        qPrintable(asked.first().text));
}

void tst_ReceiveCommands::malformedOwnListTextIsIgnored()
{
    QString file = createListedDataFile(path("refs.ref"), 5);
    MainWindow window(0, false, false);
    QCOMPARE(showAndOpen(window, file), 0);
    DataModel* model = window.recordModel();
    // The first text announces one record but carries no proper block for it. In the third, 70000
    // cut to 16 bits would be 4464, so the number has to be judged before it is narrowed. The last
    // announces two records, where a move within the list takes one.
    const QStringList texts = {
        QStringLiteral("TransferFile 1 1 refs 1\nonly a few\nlines\n"),
        // A number the list does not hold, and one beyond 16 bits.
        QStringLiteral("TransferFile 1 9 refs 9\n") + TransferText::recordBlock(tagDataItems()),
        QStringLiteral("TransferFile 1 70000 refs 70000\n")
            + TransferText::recordBlock(tagDataItems()),
        QStringLiteral("TransferFile 2 1 refs 1 2\n") + TransferText::recordBlock(tagDataItems())
            + TransferText::recordBlock(tagDataItems()),
    };
    for (const QString& text : texts) {
        QMimeData data;
        data.setText(text);
        // Passing the list as source makes these drops moves within the list. Each must be left
        // unaccepted, keep the order and raise no message; the start of the text names the failing
        // case.
        QVERIFY2(!drop(window, &data, 2, window.recordList()), qPrintable(text.left(30)));
        QCOMPARE(receiveShownList(model), QVector<short>({ 1, 2, 3, 4, 5 }));
    }
    QVERIFY(asked.isEmpty());
}

void tst_ReceiveCommands::foreignRecordDroppedOnRow2()
{
    QString file = createListedDataFile(path("refs.ref"), 5);
    MainWindow window(0, false, false);
    QCOMPARE(showAndOpen(window, file), 0);
    DataModel* model = window.recordModel();
    QMimeData data;
    // The number 4 belongs to the sending set. This set has a record 4 too, but the dropped one is
    // stored under the next free number, 6, and shown at the row it was dropped on.
    data.setText(TransferText::firstLine(4, QStringLiteral("other"), { 4 })
        + TransferText::recordBlock(receiveForeignRecord(1)));
    QVERIFY(drop(window, &data, 1, nullptr));
    QCOMPARE(receiveShownList(model), QVector<short>({ 1, 6, 2, 3, 4, 5 }));
    QVERIFY(asked.isEmpty());
    // The same record again is already registered.
    QVERIFY(drop(window, &data, 1, nullptr));
    // The second drop is accepted as well but stores nothing: the count stays at 6 and one message
    // tells why.
    QCOMPARE(model->recordNumber(), 6);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().title, QStringLiteral("Dropped data is already registered"));
}

void tst_ReceiveCommands::longItemKeptOrNamed_data()
{
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("cut");
    // A comment near its capacity (4,999) whose line ends the transfer spells as "<br>".
    QString lines = QString(4986, QLatin1Char('c'));
    // Ten line ends bring the text to 4,996 characters, within the capacity. Spelled as four
    // characters each they make 5,026 in transfer, so a length check before they are turned back
    // would cut text that fits.
    for (int i = 0; i < 10; ++i)
        lines.insert(400 * (i + 1), QLatin1Char('\n'));
    QTest::newRow("line ends grow past the capacity") << lines << lines << 0;
    // Six characters and 4,990 more make 4,996. The "<br>" here was typed by the user, and the
    // expected value shows that it must come back as typed, not as a line end.
    const QString typed = QStringLiteral("a<br>b") + QString(4990, QLatin1Char('x'));
    QTest::newRow("typed breaks at the capacity") << typed << typed << 0;
    // 5,109 characters are sent. With "<br>" read as one line end 5,106 remain, and 5,106 less
    // 4,999 gives the 107 that are cut: the last 104 of the x and "END". Here the break is stored
    // as a line end, unlike in the row above.
    const QString longer = QStringLiteral("a<br>b") + QString(5100, QLatin1Char('x')) + "END";
    QTest::newRow("longer than the store holds")
        << longer << (QStringLiteral("a\nb") + QString(4996, QLatin1Char('x'))) << 107;
}

// What the window takes, the store keeps: an item the transfer lengthened is stored as the
// sender held it, and one the store cannot hold is cut and named with what was cut.
void tst_ReceiveCommands::longItemKeptOrNamed()
{
    QFETCH(QString, sent);
    QFETCH(QString, stored);
    QFETCH(int, cut);
    QString file = createListedDataFile(path("refs.ref"), 5);
    MainWindow window(0, false, false);
    QCOMPARE(showAndOpen(window, file), 0);
    DataModel* model = window.recordModel();
    // The lengths in the data rows are worked out from this capacity. If it changes, this line
    // fails first and points to the rows that need new numbers.
    QCOMPARE(model->itemCapacity(6), 4999);
    tagDataItems record = receiveForeignRecord(1);
    record.item[6] = sent;
    QMimeData data;
    data.setText(TransferText::firstLine(4, QStringLiteral("other"), { 4 })
        + TransferText::recordBlock(record));
    QVERIFY(drop(window, &data, 1, nullptr));
    QCOMPARE(model->recordNumber(), 6);
    tagDataItems got;
    model->clearItems(&got, PlainAccess);
    QCOMPARE(model->getRecord(2, &got), 0);
    // The length is compared first because a wrong number is easier to read in a failure than two
    // texts of about 5,000 characters.
    QCOMPARE(got.item[6].size(), stored.size());
    QCOMPARE(got.item[6], stored);
    if (cut == 0) {
        QVERIFY(asked.isEmpty());
        return;
    }
    QCOMPARE(asked.size(), 1);
    const QString text = asked.first().text;
    // The message has to name the item by number and field name, say how many characters were
    // lost, and quote the end of the lost text, which is why the sent text ends in "END".
    QVERIFY2(text.contains(QStringLiteral("ID 6: ") + fieldNames().value(6)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("the last %1 ").arg(cut)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("xEND")), qPrintable(text));
}

void tst_ReceiveCommands::twoRecordDropIsIgnored()
{
    QString file = createListedDataFile(path("refs.ref"), 3);
    MainWindow window(0, false, false);
    QCOMPARE(showAndOpen(window, file), 0);
    QMimeData data;
    // The text is well formed and the same kind of pair is received from the clipboard elsewhere,
    // so it is the count of two that a drop turns down. Nothing is stored and no message appears.
    data.setText(TransferText::firstLine(4, QStringLiteral("other"), { 4, 5 })
        + TransferText::recordBlock(receiveForeignRecord(1))
        + TransferText::recordBlock(receiveForeignRecord(2)));
    drop(window, &data, 0, nullptr);
    QCOMPARE(window.recordModel()->recordNumber(), 3);
    QVERIFY(asked.isEmpty());
}

void tst_ReceiveCommands::ownRecordsJoinThePartialList()
{
    QString file = createListedDataFile(path("refs.ref"), 6);
    // Partial files of refs.ref live in a folder beside it that bears its base name. The file is
    // written there before the window opens, so the dialog can offer it.
    QVERIFY(QDir(folder->path()).mkpath("refs"));
    QString base = QStringLiteral("refs");
    QString prt = path("refs/p.prt");
    QString comment = QStringLiteral("c");
    QCOMPARE(SavePartialFileDialog::writePartialFile(base, prt, comment, { 5, 1 }, false), 0);
    MainWindow window(0, false, false);
    QCOMPARE(showAndOpen(window, file), 0);
    // Activates the first entry of the tree, here the one partial file written above, and returns
    // the dialog's result. Another kind of dialog gets 0, so the own records below have to join
    // without a receive dialog being accepted.
    runner = [](QDialog& dialog) {
        auto* open = qobject_cast<OpenPartialFileDialog*>(&dialog);
        return open != nullptr
            ? (open->activated(open->treeWidget->topLevelItem(0), 0), open->result())
            : 0;
    };
    window.openPrt();
    DataModel* model = window.recordModel();
    QCOMPARE(receiveShownList(model), QVector<short>({ 5, 1 }));
    // A drop of an own record at row 2 joins the list there.
    std::unique_ptr<QMimeData> data(fromSet(ownText(model, base, { 3 }), model));
    QVERIFY(drop(window, data.get(), 1, nullptr));
    QCOMPARE(receiveShownList(model), QVector<short>({ 5, 3, 1 }));
    // From the clipboard, appended: 1 is listed already.
    QApplication::clipboard()->setMimeData(fromSet(ownText(model, base, { 2, 1 }), model));
    window.receiveRecord();
    QCOMPARE(receiveShownList(model), QVector<short>({ 5, 3, 1, 2 }));
    // Still the six records made at the start: joining the list changes what is shown, not what is
    // stored.
    QCOMPARE(model->totalPhysicalRecordNumber(), 6);
    QString read;
    // The partial file on disk has to follow the list at once. The first element that readFile
    // returns is not one of the listed records, so the comparison skips it.
    const QVector<short> stored = OpenPartialFileDialog::readFile(model, prt, read);
    QCOMPARE(stored.mid(1), QVector<short>({ 5, 3, 1, 2 }));
    QVERIFY(asked.isEmpty());
}

void tst_ReceiveCommands::clipboardReceiveAppends()
{
    QString file = createListedDataFile(path("refs.ref"), 3);
    MainWindow window(0, false, false);
    QCOMPARE(window.openDataFiles(file, true, 0), 0);
    DataModel* model = window.recordModel();
    // From the same data file: refused with a message.
    QApplication::clipboard()->setMimeData(
        fromSet(ownText(model, QStringLiteral("refs"), { 1 }), model));
    // The window shows the whole set, so its own record 1 has no list to join; it is refused,
    // unlike with a partial list.
    window.receiveRecord();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().title, QStringLiteral("Data received are from the same data file"));
    QCOMPARE(model->recordNumber(), 3);

    QApplication::clipboard()->setText(TransferText::firstLine(1, QStringLiteral("other"), { 1, 2 })
        + TransferText::recordBlock(receiveForeignRecord(1))
        + TransferText::recordBlock(receiveForeignRecord(2)));
    // Two records are on the clipboard, so OK is clicked twice before the result is read.
    runner = [](QDialog& dialog) {
        auto* receive = qobject_cast<ReceiveRecordDialog*>(&dialog);
        receive->okButton->click();
        receive->okButton->click();
        return receive->result();
    };
    window.receiveRecord();
    QCOMPARE(model->recordNumber(), 5);
    // Row index 3 is the fourth row, the first of the two received records, so the selection moves
    // to where the new ones begin.
    QCOMPARE(window.recordList()->currentIndex().row(), 3);
    QCOMPARE(receiveShownList(model), QVector<short>({ 1, 2, 3, 4, 5 }));
}

void tst_ReceiveCommands::dataFileDroppedOnEmptyWindow()
{
    QString file = createListedDataFile(path("refs.ref"), 4);
    MainWindow window(0, false, false);
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // State 0 is that of a window with no file open; the refused drop in the next test leaves the
    // window in it.
    QCOMPARE(window.currentViewState(), 0);
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(file) });
    QVERIFY(drop(window, &data, -1, nullptr));
    QCOMPARE(window.currentDataFile(), QFileInfo(file).absoluteFilePath());
    QCOMPARE(window.recordModel()->recordNumber(), 4);
    QVERIFY(asked.isEmpty());
}

void tst_ReceiveCommands::otherFileDroppedOnEmptyWindow()
{
    // The name ends like that of a data file but the content is 400 equal bytes, so the refusal
    // has to come from reading the file, not from its suffix.
    QFile other(path("notes.ref"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write(QByteArray(400, 'x'));
    other.close();
    MainWindow window(0, false, false);
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(other.fileName()) });
    drop(window, &data, -1, nullptr);
    QVERIFY(window.currentDataFile().isEmpty());
    QCOMPARE(window.currentViewState(), 0);
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.first().text.contains(QStringLiteral("notes.ref")));
}

void tst_ReceiveCommands::sameNamedSetInAnotherFolder_data()
{
    // Crosses the two ways of sending with and without the identity. Where the text travels alone,
    // the base name "refs" and the numbers 4 and 5 fit both sets, so only the contents of the
    // records can tell them apart.
    QTest::addColumn<bool>("dropped"); // else from the clipboard
    QTest::addColumn<bool>("withId"); // the sender's identity travels with the text
    QTest::newRow("clipboard, identity") << false << true;
    QTest::newRow("clipboard, text alone") << false << false;
    QTest::newRow("drop, identity") << true << true;
    QTest::newRow("drop, text alone") << true << false;
}

// p1/refs.ref and p2/refs.ref are two sets of one name. Window B shows a partial file of
// p2; records 4 and 5 of p1 sent to it are p1's records, stored in p2 as new records,
// never p2's records 4 and 5.
void tst_ReceiveCommands::sameNamedSetInAnotherFolder()
{
    QFETCH(bool, dropped);
    QFETCH(bool, withId);
    QVERIFY(QDir(folder->path()).mkpath("p1"));
    QVERIFY(QDir(folder->path()).mkpath("p2/refs"));
    QString one = createListedDataFile(path("p1/refs.ref"), 6);
    QString two = createListedDataFile(path("p2/refs.ref"), 6);
    // The two sets start from the same fixture. Different names make their records
    // distinguishable, both for the program and for the title checks below.
    QVERIFY(renameRecords(one, "Alpha"));
    QVERIFY(renameRecords(two, "Beta"));
    QString base = QStringLiteral("refs");
    QString prt = path("p2/refs/p.prt");
    QString comment = QStringLiteral("c");
    QCOMPARE(SavePartialFileDialog::writePartialFile(base, prt, comment, { 1, 2, 3 }, false), 0);

    MainWindow a(0, false, false);
    QCOMPARE(a.openDataFiles(one, true, 0), 0);
    MainWindow b(0, false, false);
    QCOMPARE(showAndOpen(b, two), 0);
    runner = [](QDialog& dialog) {
        auto* open = qobject_cast<OpenPartialFileDialog*>(&dialog);
        return open != nullptr
            ? (open->activated(open->treeWidget->topLevelItem(0), 0), open->result())
            : 0;
    };
    b.openPrt();
    DataModel* model = b.recordModel();
    QCOMPARE(receiveShownList(model), QVector<short>({ 1, 2, 3 }));
    // Kept to show at the end that storing another set's records leaves the partial file's bytes
    // alone, although the shown list grows.
    const QByteArray before = TestSupport::readAll(prt);

    QString text;
    if (dropped) {
        // Index 3 is the fourth row, which is record 4 as this window shows the whole set.
        a.recordList()->setCurrentIndex(a.recordModel()->index(3, 1));
        text = a.recordList()->dragText();
    } else {
        // The selection is records 4 and 5; the leading 0 is not a record. sendRecord puts them on
        // the clipboard along with the set's identity, as the check below confirms.
        a.recordModel()->multiSelect({ 0, 4, 5 });
        QVERIFY(a.recordModel()->sendRecord(base, 4));
        text = QApplication::clipboard()->text();
        QCOMPARE(TransferText::setIdentityOf(QApplication::clipboard()->mimeData()),
            a.recordModel()->setIdentity());
    }
    // The data is built again from the text alone, so that the identity travels only in the rows
    // that ask for it.
    std::unique_ptr<QMimeData> data(new QMimeData);
    data->setText(text);
    if (withId)
        TransferText::attachSetIdentity(data.get(), a.recordModel()->setIdentity());
    runner = [](QDialog& dialog) {
        auto* receive = qobject_cast<ReceiveRecordDialog*>(&dialog);
        receive->okButton->click();
        receive->okButton->click();
        return receive->result();
    };
    if (dropped) {
        QVERIFY(drop(b, data.get(), 1, nullptr));
        QCOMPARE(receiveShownList(model), QVector<short>({ 1, 7, 2, 3 }));
        QCOMPARE(titleAt(model, 2), QStringLiteral("Alpha paper 4"));
    } else {
        // Released because the clipboard takes ownership; a drop only borrows the data, so there
        // the smart pointer keeps it.
        QApplication::clipboard()->setMimeData(data.release());
        b.receiveRecord();
        QCOMPARE(receiveShownList(model), QVector<short>({ 1, 2, 3, 7, 8 }));
        QCOMPARE(titleAt(model, 4), QStringLiteral("Alpha paper 4"));
        QCOMPARE(titleAt(model, 5), QStringLiteral("Alpha paper 5"));
    }
    // Six records plus the one dropped, or plus the two received.
    QCOMPARE(model->totalPhysicalRecordNumber(), dropped ? 7 : 8);
    // p2's own records 4 and 5 are where they were, and did not join the list.
    QCOMPARE(model->logicalNumber(4), 0);
    // The logical number is 0 for a record that the shown list does not hold.
    QCOMPARE(model->logicalNumber(5), 0);
    QCOMPARE(TestSupport::readAll(prt), before);
}

// A window that reads the set sends records to the set's writer showing a partial file:
// they are its own records and join its list; nothing is stored twice.
void tst_ReceiveCommands::twoWindowsOfOneSet()
{
    QVERIFY(QDir(folder->path()).mkpath("refs"));
    QString file = createListedDataFile(path("refs.ref"), 6);
    QString base = QStringLiteral("refs");
    QString prt = path("refs/p.prt");
    QString comment = QStringLiteral("c");
    QCOMPARE(SavePartialFileDialog::writePartialFile(base, prt, comment, { 5, 1 }, false), 0);
    // The writer opens the set first. The second window also asks for write access but gets the
    // set for reading, which the check below makes sure of.
    MainWindow writer(0, false, false);
    QCOMPARE(showAndOpen(writer, file), 0);
    MainWindow reader(0, false, false);
    QCOMPARE(reader.openDataFiles(file, true, 0), 0);
    QVERIFY(!reader.recordModel()->databaseWritable());
    // Drops whatever opening the second window may have raised, so the last check covers only the
    // receiving.
    asked.clear();
    runner = [](QDialog& dialog) {
        auto* open = qobject_cast<OpenPartialFileDialog*>(&dialog);
        return open != nullptr
            ? (open->activated(open->treeWidget->topLevelItem(0), 0), open->result())
            : 0;
    };
    writer.openPrt();
    DataModel* model = writer.recordModel();
    // From here a dialog would be answered with 0, so the records have to join without one.
    runner = nullptr;
    // Selected as 3 before 2, and joined in that order behind 5 and 1.
    reader.recordModel()->multiSelect({ 0, 3, 2 });
    QVERIFY(reader.recordModel()->sendRecord(base, 3));
    writer.receiveRecord();
    QCOMPARE(receiveShownList(model), QVector<short>({ 5, 1, 3, 2 }));
    // Index 5 is record 6. Dropped on the first row it goes to the front of the list, and the
    // partial file below shows the same order.
    reader.recordList()->setCurrentIndex(reader.recordModel()->index(5, 1));
    std::unique_ptr<QMimeData> data(new QMimeData);
    data->setText(reader.recordList()->dragText());
    TransferText::attachSetIdentity(data.get(), reader.recordModel()->setIdentity());
    QVERIFY(drop(writer, data.get(), 0, nullptr));
    QCOMPARE(receiveShownList(model), QVector<short>({ 6, 5, 1, 3, 2 }));
    QCOMPARE(model->totalPhysicalRecordNumber(), 6);
    QString read;
    QCOMPARE(OpenPartialFileDialog::readFile(model, prt, read).mid(1),
        QVector<short>({ 6, 5, 1, 3, 2 }));
    QVERIFY(asked.isEmpty());
}

void tst_ReceiveCommands::copiesAndSecondNames_data()
{
    QTest::addColumn<bool>("copy"); // else the set itself under a second name
    QTest::newRow("a copy of the set that went on apart") << true;
    QTest::newRow("the set under a second name") << false;
}

// A copy shares its set's id: once it went on apart its records are another set's, stored
// here as new ones. The set itself, sent from a window that opened it under another name
// (hard links to its files), sends this set's own records: they join the partial list and
// nothing is stored twice.
void tst_ReceiveCommands::copiesAndSecondNames()
{
    QFETCH(bool, copy);
    QVERIFY(QDir(folder->path()).mkpath("p1"));
    QVERIFY(QDir(folder->path()).mkpath("p2/refs"));
    QString one = createListedDataFile(path("p1/refs.ref"), 6);
    QVERIFY(renameRecords(one, "Alpha"));
    QString two = path("p2/refs.ref");
    QString sending = one;
    // The set consists of these three files, so they are copied or linked together. This comes
    // after the renaming to "Alpha", so a copy starts with the same records as its source.
    for (const char* suffix : { ".ref", ".ovf", ".idx" }) {
        const QString from = path(QString("p1/refs") + suffix);
        if (copy)
            QVERIFY(QFile::copy(from, path(QString("p2/refs") + suffix)));
        else
            QCOMPARE(::link(QFile::encodeName(from).constData(),
                         QFile::encodeName(path(QString("p1/other") + suffix)).constData()),
                0);
    }
    // Renaming the copy after it was made is what sets it apart: the id stays shared while the
    // contents differ. In the other case p1/other.ref leads to the very files of p1/refs.ref.
    if (copy)
        QVERIFY(renameRecords(two, "Beta"));
    else
        sending = path("p1/other.ref");
    const QString receiving = copy ? two : one;
    QVERIFY(QDir(folder->path()).mkpath(copy ? "p2/refs" : "p1/refs"));
    QString base = QStringLiteral("refs");
    QString prt = copy ? path("p2/refs/p.prt") : path("p1/refs/p.prt");
    QString comment = QStringLiteral("c");
    QCOMPARE(SavePartialFileDialog::writePartialFile(base, prt, comment, { 1, 2, 3 }, false), 0);

    // The receiving window has to store records, so it opens first; with linked names the sending
    // window works on the same files.
    MainWindow b(0, false, false);
    QString openB = receiving;
    QCOMPARE(showAndOpen(b, openB), 0);
    MainWindow a(0, false, false);
    QCOMPARE(a.openDataFiles(sending, true, 0), 0);
    runner = [](QDialog& dialog) {
        auto* open = qobject_cast<OpenPartialFileDialog*>(&dialog);
        return open != nullptr
            ? (open->activated(open->treeWidget->topLevelItem(0), 0), open->result())
            : 0;
    };
    b.openPrt();
    DataModel* model = b.recordModel();
    QCOMPARE(receiveShownList(model), QVector<short>({ 1, 2, 3 }));
    a.recordModel()->multiSelect({ 0, 4, 5 });
    // The base name written in the text is "refs" for a copy and "other" for the linked set. The
    // name therefore matches where the records are foreign and differs where they are own, so it
    // cannot decide the outcome.
    QString sender = QFileInfo(sending).completeBaseName();
    QVERIFY(a.recordModel()->sendRecord(sender, 4));
    runner = [](QDialog& dialog) {
        auto* receive = qobject_cast<ReceiveRecordDialog*>(&dialog);
        receive->okButton->click();
        receive->okButton->click();
        return receive->result();
    };
    b.receiveRecord();
    // For a copy, "Alpha paper 4" at row 4 is the new record 7, since this set's own record 4 is
    // now "Beta paper 4". For the linked set the same title is record 4 itself, and the total
    // stays at six.
    if (copy) {
        QCOMPARE(receiveShownList(model), QVector<short>({ 1, 2, 3, 7, 8 }));
        QCOMPARE(titleAt(model, 4), QStringLiteral("Alpha paper 4"));
    } else {
        QCOMPARE(receiveShownList(model), QVector<short>({ 1, 2, 3, 4, 5 }));
        QCOMPARE(model->totalPhysicalRecordNumber(), 6);
        QCOMPARE(titleAt(model, 4), QStringLiteral("Alpha paper 4"));
    }
}

void tst_ReceiveCommands::identityBesideOtherText_data()
{
    QTest::addColumn<bool>("foreign"); // the text holds another program's records
    QTest::addColumn<QString>("name"); // the base name on the text's first line
    QTest::addColumn<QByteArray>("identity"); // beside the text; "own": the set's
    // The word "own" is a placeholder. The real identity is known only once the set is open, so
    // the test puts it in then.
    QTest::newRow("this set's identity, others' records") << true << "refs" << QByteArray("own");
    QTest::newRow("this set's identity, others' records of another name")
        << true << "notes" << QByteArray("own");
    QTest::newRow("no identity, own records the list does not hold")
        << false << "refs" << QByteArray();
    QTest::newRow("an older form of identity, own records")
        << false << "refs" << QByteArray("refs 3");
    // Thirty-two letters are as long as the id in the row below but are not hexadecimal digits.
    QTest::newRow("an id that is no hex, own records")
        << false << "refs" << QByteArray(QByteArray(32, 'z') + " 1 2");
    // Thirty-two hexadecimal digits with nothing after them, unlike the row above, where two
    // numbers follow.
    QTest::newRow("an id alone, own records")
        << false << "refs" << QByteArray("0102030405060708090a0b0c0d0e0f10");
}

// The identity beside a text names the set only in the form this program writes, and even
// then the text's records must be the set's own: records another program put beside this
// set's identity are stored as new records, and the set's own records sent with an identity
// in another form join the partial list, nothing stored twice.
void tst_ReceiveCommands::identityBesideOtherText()
{
    QFETCH(bool, foreign);
    QFETCH(QString, name);
    QFETCH(QByteArray, identity);
    QString file = createListedDataFile(path("refs.ref"), 6);
    QVERIFY(QDir(folder->path()).mkpath("refs"));
    QString base = QStringLiteral("refs");
    QString prt = path("refs/p.prt");
    QString comment = QStringLiteral("c");
    QCOMPARE(SavePartialFileDialog::writePartialFile(base, prt, comment, { 1, 2, 3 }, false), 0);
    MainWindow window(0, false, false);
    QCOMPARE(showAndOpen(window, file), 0);
    runner = [](QDialog& dialog) {
        auto* open = qobject_cast<OpenPartialFileDialog*>(&dialog);
        return open != nullptr
            ? (open->activated(open->treeWidget->topLevelItem(0), 0), open->result())
            : 0;
    };
    window.openPrt();
    DataModel* model = window.recordModel();
    // The foreign text claims the numbers 4 and 5, which this set has too, but carries other
    // contents. The own text holds the set's real records 4 and 5, which the partial list of 1, 2
    // and 3 leaves out.
    QString text = foreign ? TransferText::firstLine(4, name, { 4, 5 })
            + TransferText::recordBlock(receiveForeignRecord(4))
            + TransferText::recordBlock(receiveForeignRecord(5))
                           : ownText(model, name, { 4, 5 });
    // ownText returns an empty string when a record cannot be read; without this check the receive
    // would be tested with no text.
    QVERIFY(!text.isEmpty());
    auto* data = new QMimeData;
    data->setText(text);
    // Written directly, not through attachSetIdentity, so that values in other forms can be placed
    // there. In the row without an identity the format is set with empty data.
    data->setData(TransferText::setIdFormat(), identity == "own" ? model->setIdentity() : identity);
    QApplication::clipboard()->setMimeData(data);
    runner = [](QDialog& dialog) {
        auto* receive = qobject_cast<ReceiveRecordDialog*>(&dialog);
        receive->okButton->click();
        receive->okButton->click();
        return receive->result();
    };
    window.receiveRecord();
    // Foreign records become 7 and 8 even beside this set's true identity, and own records join
    // under their numbers 4 and 5 even beside an unusable one.
    if (foreign) {
        QCOMPARE(receiveShownList(model), QVector<short>({ 1, 2, 3, 7, 8 }));
        QCOMPARE(titleAt(model, 4), QStringLiteral("Foreign title 4"));
        QCOMPARE(titleAt(model, 5), QStringLiteral("Foreign title 5"));
    } else {
        QCOMPARE(receiveShownList(model), QVector<short>({ 1, 2, 3, 4, 5 }));
        QCOMPARE(model->totalPhysicalRecordNumber(), 6);
    }
}

// The class with Q_OBJECT is defined in a .cpp, so its meta-object code is included at the end,
// after the full class definition.
VORN_TEST_MAIN(tst_ReceiveCommands)
#include "tst_receivecommands.moc"
