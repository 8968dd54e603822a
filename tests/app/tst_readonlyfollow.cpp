#include "characters.h"
#include "cutwriterfixture.h"
#include "database.h"
#include "datafile.h"
#include "datafilefixture.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "listview.h"
#include "mainwindow.h"
#include "messages.h"
#include "notesfixture.h"
#include "printchooser.h"
#include "printformatdialog.h"
#include "recordview.h"
#include "savefilecommit.h"
#include "setjournal.h"
#include "setwriter.h"
#include "testsupport.h"

#include <QApplication>
#include <QDataWidgetMapper>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QtTest>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// A record as a list row shows it: its ID and title.
struct ListedRow {
    int id = 0;
    QString title;
    bool operator==(const ListedRow& o) const { return id == o.id && title == o.title; }
};

QString describe(const QList<ListedRow>& rows)
{
    QStringList parts;
    for (const ListedRow& row : rows)
        parts << QStringLiteral("%1:%2").arg(row.id).arg(row.title.left(20));
    return QStringLiteral("%1 rows [%2]").arg(rows.size()).arg(parts.join(QLatin1Char(' ')));
}

QList<ListedRow> listedRows(DataModel* model)
{
    QList<ListedRow> rows;
    for (int n = 1; n <= model->recordNumber(); ++n) {
        tagDataItems record;
        model->clearItems(&record, PlainAccess);
        ListedRow row;
        row.id = model->physicalNumber(n);
        if (model->getRecord(n, &record) == 0)
            row.title = record.item[2];
        else
            row.title = QStringLiteral("<unreadable>");
        rows << row;
    }
    return rows;
}

// The records of the set as a fresh read-only opening lists them.
QList<ListedRow> setRows(const QString& path)
{
    DataModel model;
    model.setDatabaseFileNames(path);
    if (model.openDatabase(QIODevice::ReadOnly) != 0)
        return { ListedRow { -1, QStringLiteral("<not opened>") } };
    model.initializeDatabase();
    const QList<ListedRow> rows = listedRows(&model);
    model.closeDatabase();
    return rows;
}

bool storeNewRecord(DataModel* model, const QString& title)
{
    tagDataItems record;
    model->clearItems(&record, PlainAccess);
    const int n = model->recordNumber() + 1;
    if (model->getRecord(n, &record) != 0)
        return false;
    record.item[1] = QStringLiteral("Writer W");
    record.item[2] = title;
    record.item[3] = QStringLiteral("J Test 2:1-9");
    record.item[4] = QStringLiteral("2002");
    record.item[8] = QStringLiteral("EJ");
    record.modifiedItems = StoredItemMask;
    return DataBase::isStored(model->putRecord(n, &record));
}
} // namespace

// The set at path opened for writing by a store of its own, as another program opens it;
// ends the child when it cannot be.
static void openWriter(DataBase& db, const QString& path)
{
    // Nothing here cuts the power: the store's syncs need not wait for the disk.
    setSyncOverride([](int) { return true; });
    if (!CutWriter::openWriter(db, path))
        TestSupport::endChild(2);
}

// A batch of 2,000 records whose commit is killed at its third write. Argument: the set's
// records file.
VORN_TEST_CHILD(readonlyfollow_killedbatch)
{
    return CutWriter::killedInBatch(
        { arguments.value(0), QStringLiteral("2000"), QStringLiteral("3") });
}

// Fifteen batches of 100 records, a moment apart. Argument: the set's records file.
VORN_TEST_CHILD(readonlyfollow_writer)
{
    DataBase db;
    openWriter(db, arguments.at(0));
    for (int batch = 0; batch < 15; ++batch) {
        db.beginBatch();
        for (int i = 0; i < 100; ++i) {
            tagDataItems record;
            db.clearItems(&record, PlainAccess);
            const int n = db.recordNumber() + 1;
            if (db.getData(n, &record) != 0)
                TestSupport::endChild(3);
            record.item[1] = QStringLiteral("Other P");
            record.item[2] = QStringLiteral("Batch %1 record %2").arg(batch).arg(i);
            record.item[10] = QString(i % 7 == 0 ? 1500 : 20, QLatin1Char('o'));
            record.item[8] = QStringLiteral("EJ");
            record.modifiedItems = StoredItemMask;
            if (!DataBase::isStored(db.putData(n, &record)))
                TestSupport::endChild(4);
        }
        if (db.endBatch() != 0)
            TestSupport::endChild(5);
        ::usleep(30000);
    }
    db.closeDataBase();
    TestSupport::endChild(0);
}

// A window that opened a data file read only, because another window writes it, follows
// that window's changes: its list is read again (or a note says it is out of date), and it
// never lists a deleted record as a live one.
class tst_ReadOnlyFollow : public QObject, private NotesFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void followsEditsAndDeletes();
    void followsImportedBatch();
    void keepsCurrentRecordAndSelection();
    void killedBatchIsToldThenFollowed();
    void rapidChangesEndInTheSetsRecords();
    void writerInAnotherProcess();
    void openDialogHoldsTheList();
    void writersRenewalIsNoChange();
    void editorFollowsTheCurrentRecord();
    void typingIsKept_data();
    void typingIsKept();
    void storedOrderKeptWhileWriterAdds();
    void ownOrderKept();
    void storedOrderFollowed();
    void clearedOrderFollowed();
    void removedSetKeepsTheList();
    void replacedSetIsRead();
    void writableWindowDoesNotFollow();
    void printHoldsTheList();

private:
    bool openPair(int records);
    bool sameAsSet(QString* why);

    QString file;
    QMessageBox::StandardButton questionAnswer = QMessageBox::No;
    std::unique_ptr<MainWindow> writer;
    std::unique_ptr<MainWindow> reader;
};

void tst_ReadOnlyFollow::initTestCase()
{
    keepMessages(true);
}

void tst_ReadOnlyFollow::cleanupTestCase()
{
    releaseMessages();
}

void tst_ReadOnlyFollow::init()
{
    newFolder();
}

void tst_ReadOnlyFollow::cleanup()
{
    questionAnswer = QMessageBox::No;
    DataFile::setBeforeWrite(nullptr);
    reader.reset();
    writer.reset();
    dropFolder();
}

bool tst_ReadOnlyFollow::openPair(int records)
{
    file = createListedDataFile(folder->filePath(QStringLiteral("shared.ref")), records);
    if (file.isEmpty())
        return false;
    writer = std::make_unique<MainWindow>(0, false, false);
    QString path = file;
    if (writer->openDataFiles(path, true, 0) != 0 || !writer->recordModel()->databaseWritable())
        return false;
    reader = std::make_unique<MainWindow>(0, false, false);
    path = file;
    if (reader->openDataFiles(path, true, 0) != 0)
        return false;
    reader->show();
    return !reader->recordModel()->databaseWritable()
        && reader->windowTitle().contains(QStringLiteral("[read only]"));
}

// The reader lists what the set holds, or says that its list is out of date.
bool tst_ReadOnlyFollow::sameAsSet(QString* why)
{
    if (!reader->outOfDateNote().isEmpty())
        return true;
    const QList<ListedRow> shown = listedRows(reader->recordModel());
    const QList<ListedRow> stored = setRows(file);
    *why = QStringLiteral("shown %1\nstored %2").arg(describe(shown), describe(stored));
    return shown == stored;
}

void tst_ReadOnlyFollow::followsEditsAndDeletes()
{
    QVERIFY(openPair(30));
    DataModel* model = writer->recordModel();
    QString why;
    // Four titles edited, one of them grown far past a record's own room.
    for (int n = 1; n <= 4; ++n) {
        tagDataItems record;
        model->clearItems(&record, PlainAccess);
        QCOMPARE(model->getRecord(n, &record), 0);
        record.item[2]
            = n == 2 ? QString(480, QLatin1Char('x')) : QStringLiteral("Edited %1").arg(n);
        // One record grows far past its own room: its memo goes to overflow records.
        if (n == 2)
            record.item[10] = QString(1900, QLatin1Char('m'));
        record.modifiedItems = (1 << 2) | (1 << 10);
        QVERIFY(DataBase::isStored(model->putRecord(n, &record)));
    }
    QTRY_VERIFY2_WITH_TIMEOUT(
        sameAsSet(&why) && reader->outOfDateNote().isEmpty(), qPrintable(why), 5000);
    QCOMPARE(listedRows(reader->recordModel()).at(1).title.size(), 480);
    {
        tagDataItems record;
        DataModel* shown = reader->recordModel();
        shown->clearItems(&record, PlainAccess);
        QCOMPARE(shown->getRecord(2, &record), 0);
        QCOMPARE(record.item[10].size(), 1900);
    }

    // Ten rows deleted as the Delete command deletes them.
    QVector<short> rows { 0 };
    for (short n = 5; n <= 14; ++n)
        rows << n;
    QVector<int> deleted;
    for (short n : rows.mid(1))
        deleted << model->physicalNumber(n);
    writer->deleteRecords(rows.mid(1), false);
    QCOMPARE(model->recordNumber(), 20);
    QTRY_VERIFY2_WITH_TIMEOUT(reader->recordModel()->recordNumber() == 20, "count", 5000);
    QTRY_VERIFY2_WITH_TIMEOUT(sameAsSet(&why), qPrintable(why), 5000);
    for (const ListedRow& row : listedRows(reader->recordModel()))
        QVERIFY2(!deleted.contains(row.id), qPrintable(QString::number(row.id)));
    QVERIFY(reader->outOfDateNote().isEmpty());
    // The reader said what happened, without a message box.
    QVERIFY(asked.size() == 1);
}

// Records stored as an import stores them: in batches, each committed as one change.
void tst_ReadOnlyFollow::followsImportedBatch()
{
    QVERIFY(openPair(5));
    DataModel* model = writer->recordModel();
    model->beginBatch();
    for (int i = 1; i <= 600; ++i) {
        QVERIFY(storeNewRecord(model, QStringLiteral("Imported %1").arg(i)));
        if (i % 200 == 0)
            QCOMPARE(model->commitBatch(), 0);
    }
    QCOMPARE(model->endBatch(), 0);
    QString why;
    QTRY_VERIFY2_WITH_TIMEOUT(reader->recordModel()->recordNumber() == 605, "count", 10000);
    QTRY_VERIFY2_WITH_TIMEOUT(sameAsSet(&why), qPrintable(why), 5000);
    QCOMPARE(listedRows(reader->recordModel()).last().title, QStringLiteral("Imported 600"));
}

// The current record stays current where it is still listed, the selected records stay
// selected, and the status bar says the list was read again.
void tst_ReadOnlyFollow::keepsCurrentRecordAndSelection()
{
    QVERIFY(openPair(10));
    DataModel* shown = reader->recordModel();
    reader->recordList()->setCurrentIndex(shown->index(7, 1));
    const int current = shown->physicalNumber(8);
    QVector<short> chosen { 0, 8, 9 };
    shown->multiSelect(chosen);
    const int selected9 = shown->physicalNumber(9);
    const int selected8 = shown->physicalNumber(8);
    // Rows 2 and 3 go: the current record moves up two rows.
    writer->deleteRecords({ 2, 3 }, false);
    QTRY_VERIFY_WITH_TIMEOUT(shown->recordNumber() == 8, 5000);
    QCOMPARE(shown->physicalNumber(reader->recordList()->currentIndex().row() + 1), current);
    QCOMPARE(reader->recordList()->currentIndex().row(), 5);
    QCOMPARE(shown->selectedNumber(), 2);
    QVERIFY(shown->isSelected(shown->logicalNumber(selected8)));
    QVERIFY(shown->isSelected(shown->logicalNumber(selected9)));
    const QLabel* note = reader->findChild<QLabel*>(QStringLiteral("fillerLabel"));
    QVERIFY(note != nullptr);
    QVERIFY2(note->text().contains(QStringLiteral("read again")), qPrintable(note->text()));

    // The current record itself goes: the row it stood in stays current.
    writer->deleteRecords({ short(shown->logicalNumber(current)) }, false);
    QTRY_VERIFY_WITH_TIMEOUT(shown->recordNumber() == 7, 5000);
    QCOMPARE(reader->recordList()->currentIndex().row(), 5);
    QVERIFY(shown->logicalNumber(current) <= 0 || shown->isValidRecord(current) == 0);
}

// A writer killed in the middle of a batch leaves its journal: the reader says its list is
// out of date and lists no half-written record; once the change is put back (the next
// opening for writing), the reader follows again.
void tst_ReadOnlyFollow::killedBatchIsToldThenFollowed()
{
    QVERIFY(openPair(20));
    const QList<ListedRow> before = setRows(file);
    // The writing window lets the set go; a writer of its own takes it.
    writer.reset();
    const int status
        = TestSupport::waitChild(TestSupport::startChild("readonlyfollow_killedbatch", { file }));
    QVERIFY(status != -1);
    QVERIFY2(WIFSIGNALED(status), qPrintable(QString::number(status)));
    QVERIFY(SetJournal::pending(SetJournal::journalPaths(file)));

    // The change is under way as far as anyone can tell: the reader says so.
    QTRY_VERIFY_WITH_TIMEOUT(!reader->outOfDateNote().isEmpty(), 5000);
    QVERIFY2(reader->outOfDateNote().contains(QStringLiteral("out of date")),
        qPrintable(reader->outOfDateNote()));
    QCOMPARE(listedRows(reader->recordModel()), before);
    // A print made now says that its list is out of date.
    const QString pdf = folder->filePath(QStringLiteral("stale.pdf"));
    PrintChooser::setHandler([&pdf](QPrinter* printer) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return true;
    });
    PrintFormatDialog::resetFormat();
    DialogRunner::setRunner([](QDialog& dialog) {
        if (auto* format = qobject_cast<PrintFormatDialog*>(&dialog))
            format->okButton->click();
        return dialog.result();
    });
    reader->jump(1);
    asked.clear();
    reader->printData();
    PrintChooser::setHandler(nullptr);
    DialogRunner::setRunner(nullptr);
    QVERIFY(TestSupport::readAll(pdf).startsWith("%PDF"));
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.last().text.contains(QStringLiteral("out-of-date list")),
        qPrintable(asked.last().text));
    // The button cannot read a change that is not over.
    auto* button = reader->findChild<QPushButton*>(QStringLiteral("reloadButton"));
    QVERIFY(button != nullptr && button->isVisible());
    button->click();
    QVERIFY(!reader->outOfDateNote().isEmpty());

    // An opening for writing puts the change back; the reader then lists the set again.
    {
        DataModel putBack;
        putBack.setDatabaseFileNames(file);
        QCOMPARE(putBack.openDatabase(QIODevice::ReadWrite), 0);
        QVERIFY(putBack.databaseWritable());
        putBack.closeDatabase();
    }
    QVERIFY(!SetJournal::pending(SetJournal::journalPaths(file)));
    QString why;
    QTRY_VERIFY2_WITH_TIMEOUT(reader->outOfDateNote().isEmpty() && sameAsSet(&why),
        qPrintable(why + reader->outOfDateNote()), 5000);
    QCOMPARE(listedRows(reader->recordModel()), before);
}

// Stores and deletes one after another while the reader reads the list again between
// them: at every point the reader shows the set or says it is out of date, and in the end
// it shows the set.
void tst_ReadOnlyFollow::rapidChangesEndInTheSetsRecords()
{
    QVERIFY(openPair(40));
    DataModel* model = writer->recordModel();
    QString why;
    for (int round = 0; round < 40; ++round) {
        if (round % 3 == 2)
            writer->deleteRecords({ short(1 + round % model->recordNumber()) }, false);
        else
            QVERIFY(storeNewRecord(model, QStringLiteral("Round %1").arg(round)));
        QTest::qWait(round % 5 * 40);
        for (const ListedRow& row : listedRows(reader->recordModel()))
            QVERIFY2(
                row.title != QStringLiteral("<unreadable>") || !reader->outOfDateNote().isEmpty(),
                qPrintable(QString::number(row.id)));
    }
    QTRY_VERIFY2_WITH_TIMEOUT(
        reader->outOfDateNote().isEmpty() && sameAsSet(&why), qPrintable(why), 5000);
    QCOMPARE(reader->recordModel()->recordNumber(), model->recordNumber());
}

// Another program stores records in batches while the reader follows: every row the reader
// lists reads as a whole record (or the note is up), and at the end it lists the set.
void tst_ReadOnlyFollow::writerInAnotherProcess()
{
    QVERIFY(openPair(10));
    writer.reset();
    const qint64 child = TestSupport::startChild("readonlyfollow_writer", { file });
    QVERIFY(child > 0);
    int status = 0;
    while (waitpid(pid_t(child), &status, WNOHANG) == 0) {
        QTest::qWait(20);
        if (!reader->outOfDateNote().isEmpty())
            continue;
        for (const ListedRow& row : listedRows(reader->recordModel()))
            QVERIFY2(
                row.title != QStringLiteral("<unreadable>"), qPrintable(QString::number(row.id)));
    }
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, qPrintable(QString::number(status)));
    QString why;
    QTRY_VERIFY2_WITH_TIMEOUT(reader->outOfDateNote().isEmpty() && sameAsSet(&why)
            && reader->recordModel()->recordNumber() == 1510,
        qPrintable(why), 5000);
}

// While a dialog of the reader is open (it may hold rows of the list), the list stays and a
// note says it is out of date; once the dialog is closed the list is read again.
void tst_ReadOnlyFollow::openDialogHoldsTheList()
{
    QVERIFY(openPair(4));
    QDialog dialog(reader.get());
    dialog.setModal(true);
    dialog.show();
    QVERIFY(QApplication::activeModalWidget() == &dialog);
    QVERIFY(storeNewRecord(writer->recordModel(), QStringLiteral("Behind the dialog")));
    QTRY_VERIFY_WITH_TIMEOUT(!reader->outOfDateNote().isEmpty(), 5000);
    QCOMPARE(reader->recordModel()->recordNumber(), 4);
    QVERIFY(reader->listOutOfDate());
    QVERIFY(reader->windowTitle().endsWith(QStringLiteral("[read only] [out of date]")));
    dialog.close();
    QString why;
    QTRY_VERIFY2_WITH_TIMEOUT(
        reader->outOfDateNote().isEmpty() && sameAsSet(&why), qPrintable(why), 5000);
    QCOMPARE(reader->recordModel()->recordNumber(), 5);
    QVERIFY(!reader->listOutOfDate());
    QVERIFY(reader->windowTitle().endsWith(QStringLiteral("[read only]")));
}

// The writer renews its time in the set while it holds it: the reader's list is not out of
// date for that, while a record stored after it is followed as ever.
void tst_ReadOnlyFollow::writersRenewalIsNoChange()
{
    QVERIFY(openPair(4));
    QVERIFY(storeNewRecord(writer->recordModel(), QStringLiteral("Names the writer")));
    QString why;
    QTRY_VERIFY2_WITH_TIMEOUT(
        reader->outOfDateNote().isEmpty() && sameAsSet(&why), qPrintable(why), 5000);
    QDialog dialog(reader.get());
    dialog.setModal(true);
    dialog.show();
    const auto restoreClock = qScopeGuard([]() { SetWriter::setClockOffset(0); });
    SetWriter::setClockOffset(SetWriter::RenewEvery * 2);
    const QByteArray before = TestSupport::readAll(file);
    QVERIFY(writer->recordModel()->database()->renewWriter());
    QVERIFY(TestSupport::readAll(file) != before);
    QTest::qWait(1500);
    QVERIFY(reader->outOfDateNote().isEmpty());
    QVERIFY(!reader->listOutOfDate());
    QVERIFY(storeNewRecord(writer->recordModel(), QStringLiteral("Behind the dialog")));
    QTRY_VERIFY_WITH_TIMEOUT(!reader->outOfDateNote().isEmpty(), 5000);
    dialog.close();
    QTRY_VERIFY2_WITH_TIMEOUT(
        reader->outOfDateNote().isEmpty() && sameAsSet(&why), qPrintable(why), 5000);
    QCOMPARE(reader->recordModel()->recordNumber(), 6);
}

// The record window of the reader shows the current record as the set now holds it, also
// when the record it showed was deleted.
void tst_ReadOnlyFollow::editorFollowsTheCurrentRecord()
{
    QVERIFY(openPair(5));
    DataModel* shown = reader->recordModel();
    reader->recordList()->setCurrentIndex(shown->index(0, 1));
    reader->rowActivated(shown->index(0, 1));
    QVERIFY(reader->recordEditor() != nullptr);
    const int second = shown->physicalNumber(2);
    writer->deleteRecords({ 1 }, false);
    QTRY_VERIFY_WITH_TIMEOUT(shown->recordNumber() == 4, 5000);
    QCOMPARE(reader->recordList()->currentIndex().row(), 0);
    QCOMPARE(shown->physicalNumber(1), second);
    QVERIFY(reader->recordEditor() != nullptr);
    QCOMPARE(shown->itemModified(), 0);
    // The whole list goes: the editor shows no record, and nothing is listed.
    writer->deleteRecords({ 1, 2, 3, 4 }, false);
    QTRY_VERIFY_WITH_TIMEOUT(shown->recordNumber() == 0, 5000);
    QString why;
    QVERIFY2(sameAsSet(&why), qPrintable(why));
}

// What is typed into the reader's record window, still in the field or taken into the edit
// buffer, holds the list while another program changes the set; Reload then asks before it
// drops the typing, and keeps it when the answer is no.
void tst_ReadOnlyFollow::typingIsKept_data()
{
    QTest::addColumn<bool>("taken");
    QTest::newRow("typing in the field") << false;
    QTest::newRow("typing in the buffer") << true;
}

void tst_ReadOnlyFollow::typingIsKept()
{
    QFETCH(bool, taken);
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return request.kind == Messages::Question ? questionAnswer : QMessageBox::Ok;
    });
    QVERIFY(openPair(12));
    DataModel* shown = reader->recordModel();
    reader->recordList()->setCurrentIndex(shown->index(4, 1));
    reader->rowActivated(shown->index(4, 1));
    RecordView* editor = reader->recordEditor();
    QVERIFY(editor != nullptr);
    const QString stored = editor->titleEdit->toPlainText();
    editor->titleEdit->setFocus();
    editor->titleEdit->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor->titleEdit, QStringLiteral(" READER-EDIT"));
    if (taken)
        editor->recordMapper()->submit();
    QCOMPARE(shown->itemModified() != 0, taken);
    const QString typed = stored + QStringLiteral(" READER-EDIT");

    writer->deleteRecords({ 10 }, false);
    QTRY_VERIFY_WITH_TIMEOUT(!reader->outOfDateNote().isEmpty(), 5000);
    // The reader tries again twice a second: the typing holds the list all the while.
    QTest::qWait(1500);
    QCOMPARE(shown->recordNumber(), 12);
    QCOMPARE(editor->titleEdit->toPlainText(), typed);
    QVERIFY(reader->windowTitle().endsWith(QStringLiteral("[out of date]")));

    // Reload asks; No keeps the typing and the list.
    auto* button = reader->findChild<QPushButton*>(QStringLiteral("reloadButton"));
    QVERIFY(button != nullptr && button->isVisible());
    asked.clear();
    button->click();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).kind, Messages::Question);
    QVERIFY2(asked.at(0).text.contains(QStringLiteral("lose the changes")),
        qPrintable(asked.at(0).text));
    QCOMPARE(shown->recordNumber(), 12);
    QCOMPARE(editor->titleEdit->toPlainText(), typed);
    QCOMPARE(shown->itemModified() != 0, taken);

    // OK drops the typing and reads the list again.
    questionAnswer = QMessageBox::Ok;
    button->click();
    QCOMPARE(shown->recordNumber(), 11);
    QCOMPARE(shown->itemModified(), 0);
    QCOMPARE(editor->titleEdit->toPlainText(), stored);
    QString why;
    QVERIFY2(sameAsSet(&why), qPrintable(why));
}

// A list the reader put in an order of its own keeps it: the records still there stay in
// their places, and the new ones follow at its end.
namespace
{
QVector<short> physicalOrder(DataModel* model)
{
    QVector<short> order;
    for (int row = 1; row <= model->recordNumber(); ++row)
        order << short(model->physicalNumber(row));
    return order;
}
} // namespace

// The writer stores its sort order as it quits: the reader reads the set again as an
// opening would, in that order.
void tst_ReadOnlyFollow::storedOrderFollowed()
{
    QVERIFY(openPair(8));
    DataModel* model = writer->recordModel();
    QVERIFY(model->fileAutoSort());
    QVERIFY(model->moveRecord(1, 5));
    QVERIFY(model->moveRecord(8, 1));
    const QVector<short> order = physicalOrder(model);
    QVERIFY(order != QVector<short>({ 1, 2, 3, 4, 5, 6, 7, 8 }));
    QCOMPARE(physicalOrder(reader->recordModel()), QVector<short>({ 1, 2, 3, 4, 5, 6, 7, 8 }));
    // The writer quits: its set is closed, the order stored.
    writer->closeDataFiles();
    writer.reset();
    {
        MainWindow fresh(0, false, false);
        QString path = file;
        QCOMPARE(fresh.openDataFiles(path, false, 0), 0);
        QCOMPARE(physicalOrder(fresh.recordModel()), order);
    }
    QTRY_COMPARE_WITH_TIMEOUT(physicalOrder(reader->recordModel()), order, 5000);
    QVERIFY(reader->outOfDateNote().isEmpty());

    // Another writer stores another order: the reader, still in the order its reading gave
    // it, takes that one as well.
    writer = std::make_unique<MainWindow>(0, false, false);
    QString path = file;
    QCOMPARE(writer->openDataFiles(path, true, 0), 0);
    QVERIFY(writer->recordModel()->databaseWritable());
    QCOMPARE(physicalOrder(writer->recordModel()), order);
    QVERIFY(writer->recordModel()->moveRecord(2, 7));
    const QVector<short> again = physicalOrder(writer->recordModel());
    QVERIFY(again != order);
    writer->closeDataFiles();
    writer.reset();
    QTRY_COMPARE_WITH_TIMEOUT(physicalOrder(reader->recordModel()), again, 5000);
}

// The writer stores an order and a later writer gives it up: the reader lists the set as a
// fresh opening does each time.
void tst_ReadOnlyFollow::clearedOrderFollowed()
{
    QVERIFY(openPair(8));
    QVERIFY(writer->recordModel()->moveRecord(1, 6));
    QVERIFY(writer->recordModel()->moveRecord(8, 2));
    const QVector<short> order = physicalOrder(writer->recordModel());
    writer->closeDataFiles();
    writer.reset();
    QTRY_COMPARE_WITH_TIMEOUT(physicalOrder(reader->recordModel()), order, 5000);

    writer = std::make_unique<MainWindow>(0, false, false);
    QString path = file;
    QCOMPARE(writer->openDataFiles(path, true, 0), 0);
    QVERIFY(writer->recordModel()->databaseWritable());
    writer->recordModel()->setFileAutoSort(false);
    writer->closeDataFiles();
    writer.reset();
    QVector<short> fresh;
    {
        MainWindow window(0, false, false);
        path = file;
        QCOMPARE(window.openDataFiles(path, false, 0), 0);
        fresh = physicalOrder(window.recordModel());
    }
    QVERIFY(fresh != order);
    QTRY_COMPARE_WITH_TIMEOUT(physicalOrder(reader->recordModel()), fresh, 5000);
    QVERIFY(reader->outOfDateNote().isEmpty());
}

// The writer's stored order lacks the records it adds until it quits: the reader keeps the
// order it shows, the new records at its end, records deleted out, and says nothing.
void tst_ReadOnlyFollow::storedOrderKeptWhileWriterAdds()
{
    QVERIFY(openPair(8));
    QVERIFY(writer->recordModel()->moveRecord(1, 6));
    QVERIFY(writer->recordModel()->moveRecord(8, 2));
    const QVector<short> order = physicalOrder(writer->recordModel());
    writer->closeDataFiles();
    writer.reset();
    QTRY_COMPARE_WITH_TIMEOUT(physicalOrder(reader->recordModel()), order, 5000);
    writer = std::make_unique<MainWindow>(0, false, false);
    QString path = file;
    QCOMPARE(writer->openDataFiles(path, true, 0), 0);
    QVERIFY(writer->recordModel()->databaseWritable());
    asked.clear();

    QVERIFY(storeNewRecord(writer->recordModel(), QStringLiteral("Newest")));
    QTRY_COMPARE_WITH_TIMEOUT(
        physicalOrder(reader->recordModel()), order + QVector<short>({ 9 }), 5000);
    QVERIFY(storeNewRecord(writer->recordModel(), QStringLiteral("Newer still")));
    QTRY_COMPARE_WITH_TIMEOUT(
        physicalOrder(reader->recordModel()), order + QVector<short>({ 9, 10 }), 5000);
    const int row = writer->recordModel()->logicalNumber(order.at(2));
    writer->deleteRecords({ short(row) }, false);
    QVector<short> left = order + QVector<short>({ 9, 10 });
    left.removeAt(2);
    QTRY_COMPARE_WITH_TIMEOUT(physicalOrder(reader->recordModel()), left, 5000);
    QVERIFY(asked.isEmpty());
    QVERIFY(reader->outOfDateNote().isEmpty());
}

void tst_ReadOnlyFollow::ownOrderKept()
{
    QVERIFY(openPair(6));
    DataModel* shown = reader->recordModel();
    QVector<short> reversed;
    for (int row = shown->recordNumber(); row >= 1; --row)
        reversed << short(shown->physicalNumber(row));
    for (int i = 0; i < reversed.size(); ++i)
        shown->setRecordLocation(i + 1, reversed.at(i));
    shown->setRecordAlignment();
    shown->invalidate();
    const int gone = writer->recordModel()->physicalNumber(3);
    writer->deleteRecords({ 3 }, false);
    QVERIFY(storeNewRecord(writer->recordModel(), QStringLiteral("Newest")));
    QTRY_VERIFY_WITH_TIMEOUT(reader->outOfDateNote().isEmpty() && !reader->listOutOfDate(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(shown->recordNumber() == 6, 5000);
    reversed.removeAll(short(gone));
    for (int i = 0; i < reversed.size(); ++i)
        QCOMPARE(shown->physicalNumber(i + 1), int(reversed.at(i)));
    QCOMPARE(listedRows(shown).last().title, QStringLiteral("Newest"));
}

// The set's files removed under the reader: its list stays as it was read, and a note says
// so; nothing is closed or lost.
void tst_ReadOnlyFollow::removedSetKeepsTheList()
{
    QVERIFY(openPair(6));
    const QList<ListedRow> before = listedRows(reader->recordModel());
    writer.reset();
    for (const char* ext : { ".ref", ".ovf", ".idx" })
        QVERIFY(QFile::remove(makeFileName(file, QLatin1String(ext))));
    QTRY_VERIFY_WITH_TIMEOUT(!reader->outOfDateNote().isEmpty(), 5000);
    QVERIFY2(reader->outOfDateNote().contains(QStringLiteral("removed")),
        qPrintable(reader->outOfDateNote()));
    QCOMPARE(listedRows(reader->recordModel()), before);
    QCOMPARE(reader->currentFileState(), 1);
}

// The set replaced by another (restored from a copy, say): the reader reads what is there.
void tst_ReadOnlyFollow::replacedSetIsRead()
{
    QVERIFY(openPair(6));
    const QString other = createListedDataFile(folder->filePath(QStringLiteral("other.ref")), 9);
    QVERIFY(!other.isEmpty());
    writer.reset();
    for (const char* ext : { ".ovf", ".idx", ".ref" }) {
        const QString target = makeFileName(file, QLatin1String(ext));
        QVERIFY(QFile::remove(target));
        QVERIFY(QFile::rename(makeFileName(other, QLatin1String(ext)), target));
    }
    QString why;
    QTRY_VERIFY2_WITH_TIMEOUT(reader->recordModel()->recordNumber() == 9, "count", 5000);
    QTRY_VERIFY2_WITH_TIMEOUT(
        reader->outOfDateNote().isEmpty() && sameAsSet(&why), qPrintable(why), 5000);
}

// A window that writes the set is its only writer: it reads nothing again.
void tst_ReadOnlyFollow::writableWindowDoesNotFollow()
{
    QVERIFY(openPair(3));
    DataModel* model = writer->recordModel();
    QVERIFY(storeNewRecord(model, QStringLiteral("Own store")));
    QTest::qWait(400);
    QCOMPARE(model->recordNumber(), 4);
    QVERIFY(writer->outOfDateNote().isEmpty());
    const QLabel* note = writer->findChild<QLabel*>(QStringLiteral("fillerLabel"));
    QVERIFY(note == nullptr || !note->text().contains(QStringLiteral("read again")));
}

// A print runs over the rows of the list as it was when it started: the list is not read
// again under it, and a change the writer made meanwhile is told with the outcome.
void tst_ReadOnlyFollow::printHoldsTheList()
{
    QVERIFY(openPair(6000));
    const QString pdf = folder->filePath(QStringLiteral("held.pdf"));
    PrintChooser::setHandler([&pdf](QPrinter* printer) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return true;
    });
    PrintFormatDialog::resetFormat();
    QVector<short> last { 0 };
    for (short n = 1001; n <= 6000; ++n)
        last << n;
    // All records are printed; the writer deletes the last 500 as the print starts.
    DialogRunner::setRunner([this, &last](QDialog& dialog) {
        if (auto* format = qobject_cast<PrintFormatDialog*>(&dialog)) {
            format->allRecordButton->setChecked(true);
            format->okButton->click();
            writer->deleteRecords(last.mid(1), false);
        }
        return dialog.result();
    });
    asked.clear();
    const int before = reader->recordModel()->recordNumber();
    reader->printData();
    PrintChooser::setHandler(nullptr);
    DialogRunner::setRunner(nullptr);
    QStringList texts;
    for (const Messages::Request& request : std::as_const(asked))
        texts << request.text;
    QVERIFY2(TestSupport::readAll(pdf).startsWith("%PDF"), qPrintable(texts.join('\n')));
    QVERIFY2(texts.join('\n').contains(QStringLiteral("out-of-date list")),
        qPrintable(texts.join('\n')));
    QCOMPARE(before, 6000);
    QTRY_VERIFY_WITH_TIMEOUT(reader->recordModel()->recordNumber() == 1000, 5000);
}

VORN_TEST_MAIN(tst_ReadOnlyFollow)
#include "tst_readonlyfollow.moc"
