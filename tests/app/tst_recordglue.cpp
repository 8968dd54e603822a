/*
 * Drives a real main window with its list and record editor over small data files in a temporary
 * folder, then opens the files anew to see what was stored. A message handler takes the place of
 * the user: it logs each request and replies from two members that the tests set. Many tests share
 * three helpers: one makes an edit that the store refuses, one checks that the edit is still
 * there, and one puts the record back and saves it. A test destroys its window before it reads a
 * title back, so that the title comes from the disk. The folder, the replies and the settings are
 * new for each test.
 */
#include "database.h"
#include "dataedit.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "listview.h"
#include "mainwindow.h"
#include "messages.h"
#include "recordview.h"
#include "settings.h"
#include "textinput.h"
#include "today.h"

#include <QApplication>
#include <QClipboard>
#include <QDataWidgetMapper>
#include <QDockWidget>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QtMath>
#include <QtTest>
#include "datafilefixture.h"
#include "testsupport.h"

namespace
{

// The stored title of a record, by its row or (raw) by its ID.
QString readTitle(const QString& path, int number, bool raw)
{
    // A model of its own, opened read only, so the answer comes from the files and not from the
    // memory of a window. A failure comes back as text in angle brackets that no test uses as a
    // title, so the comparison in the test fails and shows the reason.
    DataModel model;
    model.setDatabaseFileNames(path);
    if (model.openDatabase(QIODevice::ReadOnly) != 0)
        return QStringLiteral("<cannot open>");
    model.initializeDatabase();
    tagDataItems record;
    model.clearItems(&record, PlainAccess);
    // A row and an ID differ once records have moved: after record 1 of three goes to the end, row
    // 3 holds ID 1 and row 1 holds ID 2.
    const int failed = raw ? model.getRawRecord(number, &record) : model.getRecord(number, &record);
    if (failed != 0)
        return QStringLiteral("<cannot read>");
    return record.item[2];
}

QString storedTitle(const QString& path, int logical)
{
    return readTitle(path, logical, false);
}

// The title of the record with the given ID, whatever row a sort gave it.
QString storedTitleOfId(const QString& path, int id)
{
    return readTitle(path, id, true);
}

// The numbers of listed and deleted records stored in the set; -1 each where it does not open.
QPair<int, int> storedCounts(const QString& path)
{
    DataModel model;
    model.setDatabaseFileNames(path);
    if (model.openDatabase(QIODevice::ReadOnly) != 0)
        return { -1, -1 };
    model.initializeDatabase();
    return { model.recordNumber(), model.deletedNumber() };
}

} // namespace

// The main road: a record opened from the list, typed in the docked editor and saved.
class tst_RecordGlue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void typeAndMoveForward();
    void newRecordStored();
    void newRecordTakesTyping_data();
    void newRecordTakesTyping();
    void onePerMoveAndNo();
    void confirmOffSavesSilently();
    void refusedSaveKeepsEdits();
    void headerSortWithPendingEdit_data();
    void headerSortWithPendingEdit();
    void headerSortAfterRefusedSave();
    void refusedSaveKeepsWindowOpen();
    void refusedSaveClosesWhenTold();
    void refusedSaveStopsCommands_data();
    void refusedSaveStopsCommands();
    void refusedSaveStopsDeletingSelected();
    void refusedSaveKeepsListOnEditedRow_data();
    void refusedSaveKeepsListOnEditedRow();
    void refusedSaveKeepsEditorOpen();
    void returnAndEscapeMoveTheKeyboard();
    void readOnlyExitAsksOnce_data();
    void readOnlyExitAsksOnce();
    void jumps();
    void numberColumnTogglesSelection();
    void homeGeometry();
    void restoreUnderShift();
    void recordWindowPosition_data();
    void recordWindowPosition();
    void copyPasteErase();
    void shortPasteKeepsItems();
    void pasteKeepsTypedEdits();
    void memoLines();
    void headerAndLinkFolder();
    void addinUpdateMerge();
    void numberFieldsShowFiveDigits_data();
    void numberFieldsShowFiveDigits();
    void deleteAllLeavesNoRecord();
    void noRecordTakesNoText_data();
    void noRecordTakesNoText();

private:
    QString createFile(const QString& name, int records);
    MainWindow* openWindow(const QString& path, bool home = false);
    void type(DataEdit* edit, const QString& text);
    int questions() const;
    RecordView* staleEdit(MainWindow* window);
    void checkKeptEdit(RecordView* editor, DataModel* model);
    void storeKeptEdit(QScopedPointer<MainWindow>& window, RecordView* editor, const QString& path);

    // Owned by the fixture: made in init() and deleted in cleanup(), which removes the data files
    // and settings of the test with it.
    QTemporaryDir* folder = nullptr;
    // Each request in the order it came, whatever its kind. Tests empty it when only what follows
    // should count.
    QList<Messages::Request> asked;
    // The reply to ordinary questions such as the one to save. Ok saves the edit, No drops it.
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    // The reply to the question that comes when edits could not be stored and the window is
    // closing. With No, the default, the window stays open.
    QMessageBox::StandardButton loseEdits = QMessageBox::No;
};

void tst_RecordGlue::initTestCase()
{
    // A fixed day, which the tests expect as 26/05/10 in the date field and in copied records.
    Today::set(QDate(2026, 5, 10));
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        // Tested before the general reply, so that a test with answer set to No drops its edits
        // and can still close the window.
        if (request.text == QStringLiteral("Do you want to quit?"))
            return QMessageBox::Ok;
        if (request.text.endsWith(QStringLiteral("Close the window and lose the edits?")))
            return loseEdits;
        // Warnings and other notes have nothing to choose and get Ok, whatever answer holds.
        return request.kind == Messages::Question ? answer : QMessageBox::Ok;
    });
}

void tst_RecordGlue::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    // Must come before a window or a Settings object is made, so that the tests read and write
    // settings in the temporary folder.
    Settings::setInitialDir(folder->filePath(".vorn"), folder->path());
    QDir().mkpath(folder->filePath(".vorn"));
    asked.clear();
    answer = QMessageBox::Ok;
    loseEdits = QMessageBox::No;
    // The flag is static and outlives the windows, so a value left by one test would otherwise
    // reach the next.
    DataModel::setConfirmationNeeded(true);
}

void tst_RecordGlue::cleanup()
{
    delete folder;
    folder = nullptr;
}

QString tst_RecordGlue::createFile(const QString& name, int records)
{
    return createListedDataFile(folder->filePath(name), records);
}

MainWindow* tst_RecordGlue::openWindow(const QString& path, bool home)
{
    // The caller owns the window. The tests that keep it in a QScopedPointer use reset() to
    // destroy it before they read the files.
    auto* window = new MainWindow(0, home, true);
    QString file = path;
    // A window whose file did not open is returned unshown, and the checks of the test then fail
    // on it.
    if (window->openDataFiles(file, true, 0) != 0)
        return window;
    // Rows are counted from 0 and records from 1, so this makes row 0 current.
    window->jump(1);
    window->show();
    return window;
}

void tst_RecordGlue::type(DataEdit* edit, const QString& text)
{
    // Typing goes after the text already there: "Title 1" and " typed" give "Title 1 typed". The
    // keys are sent as key events, so the field is changed the way a user changes it.
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, text);
}

int tst_RecordGlue::questions() const
{
    // Counts from the last time the log was emptied, so two saves in one test give 2. Warnings are
    // left out.
    int count = 0;
    for (const Messages::Request& r : asked)
        count += r.kind == Messages::Question ? 1 : 0;
    return count;
}

// Opens the first record, types into its title and moves the record to the end, so the
// store refuses to save the edit where the editor has it. Null when any step fails.
RecordView* tst_RecordGlue::staleEdit(MainWindow* window)
{
    DataModel* model = window->recordModel();
    window->rowActivated(model->index(0, 1));
    RecordView* editor = window->recordEditor();
    if (editor == nullptr)
        return nullptr;
    type(editor->titleEdit, QStringLiteral(" kept"));
    // Records 1, 2, 3 now stand as 2, 3, 1. The move is made on the database itself and not by a
    // command of the window, so the editor still has its edit on the first row, while the record
    // it belongs to is in the third.
    return model->database()->moveRecord(1, 3) ? editor : nullptr;
}

void tst_RecordGlue::checkKeptEdit(RecordView* editor, DataModel* model)
{
    // A failed check returns from this helper only, and the calling test runs on. The failure is
    // still recorded.
    QCOMPARE(editor->titleEdit->toSimpleHtml(), QStringLiteral("Title 1 kept"));
    // Bit n of the mask stands for item n, and the title is item 2, so a pending title edit shows
    // as 4.
    QVERIFY(model->itemModified() & (1 << 2));
}

// Once the record is back in its place the next save stores the kept edit.
void tst_RecordGlue::storeKeptEdit(
    QScopedPointer<MainWindow>& window, RecordView* editor, const QString& path)
{
    DataModel* model = window->recordModel();
    // Undoes the move made by staleEdit(): 2, 3, 1 becomes 1, 2, 3 again, and the edit is back on
    // the row where the editor has it.
    QVERIFY(model->database()->moveRecord(3, 1));
    editor->saveButton->click();
    QCOMPARE(model->itemModified(), 0);
    // The pointer is taken by reference so that the window can be destroyed here, before the title
    // is read from the files. The caller must not use the window, the model or the editor after
    // this helper.
    window.reset();
    QCOMPARE(storedTitle(path, 1), QStringLiteral("Title 1 kept"));
}

// Forward with a pending edit does three things in order: it asks once, stores the edit, and moves
// the list and the editor to the next record.
void tst_RecordGlue::typeAndMoveForward()
{
    const QString path = createFile("road.ref", 3);
    QScopedPointer<MainWindow> window(openWindow(path));
    QVERIFY(window->recordEditor() == nullptr);
    // Column 1 opens the record. Column 0 would only toggle its selection, and no editor exists
    // until a record is opened.
    window->rowActivated(window->recordModel()->index(0, 1));
    RecordView* editor = window->recordEditor();
    QVERIFY(editor != nullptr);
    QCOMPARE(window->currentViewState(), 2);
    QCOMPARE(editor->titleEdit->toSimpleHtml(), QStringLiteral("Title 1"));
    type(editor->titleEdit, QStringLiteral(" typed"));
    editor->forwardButton->click();
    QCOMPARE(questions(), 1);
    QCOMPARE(asked.first().text, QStringLiteral("Save the current data?"));
    QCOMPARE(window->recordList()->currentIndex().row(), 1);
    QCOMPARE(editor->titleEdit->toSimpleHtml(), QStringLiteral("Title 2"));
    window.reset();
    QCOMPARE(storedTitle(path, 1), QStringLiteral("Title 1 typed"));
}

// A new record is edited in the extra row after the last record and becomes part of the list only
// when it is saved. The two edited fields are stored with one question.
void tst_RecordGlue::newRecordStored()
{
    const QString path = createFile("new.ref", 2);
    QScopedPointer<MainWindow> window(openWindow(path));
    window->newRecord();
    RecordView* editor = window->recordEditor();
    QVERIFY(editor != nullptr);
    // The two records have rows 0 and 1, so row 2 is the extra one.
    QCOMPARE(window->recordList()->currentIndex().row(), 2);
    QVERIFY(editor->titleEdit->toSimpleHtml().isEmpty());
    type(editor->authorEdit, QStringLiteral("Young M"));
    type(editor->titleEdit, QStringLiteral("A new record"));
    editor->saveButton->click();
    QCOMPARE(questions(), 1);
    QCOMPARE(window->recordModel()->recordNumber(), 3);
    QCOMPARE(window->recordList()->currentIndex().row(), 2);
    // Three records and the extra row for the next new one.
    QCOMPARE(window->recordModel()->rowCount(), 4);
    window.reset();
    QCOMPARE(storedTitle(path, 3), QStringLiteral("A new record"));
}

void tst_RecordGlue::newRecordTakesTyping_data()
{
    QTest::addColumn<bool>("floating");
    QTest::newRow("docked") << false;
    QTest::newRow("floating") << true;
}

// New record puts the keyboard focus in Full Authors, so typing goes into the record.
void tst_RecordGlue::newRecordTakesTyping()
{
    QFETCH(bool, floating);
    // Written before the window is opened, so that the setting is there when the editor is made.
    Settings().write(QStringLiteral("record"), QStringLiteral("floating"), floating);
    const QString path = createFile("typed.ref", 2);
    QScopedPointer<MainWindow> window(openWindow(path));
    QVERIFY(QTest::qWaitForWindowActive(window.data()));
    // The focus starts in the list, so the check below passes only if the new record moves it.
    window->recordList()->setFocus();
    window->newRecord();
    RecordView* editor = window->recordEditor();
    QVERIFY(editor != nullptr);
    QCoreApplication::processEvents();
    // Asks the window of the field and not the application, because a floating dock is a window of
    // its own and may not be active yet. The application's focus is checked after the wait for it.
    QCOMPARE(editor->authorEdit->window()->focusWidget(), editor->authorEdit);
    if (floating)
        QVERIFY(QTest::qWaitForWindowActive(window->recordDockWidget()));
    QCOMPARE(QApplication::focusWidget(), editor->authorEdit);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Young M"));
    QCOMPARE(editor->authorEdit->toPlainText(), QStringLiteral("Young M"));
}

// However many fields were edited, a move asks one question, and No drops all the edits together.
// The same holds for Update, which then shows the stored text again.
void tst_RecordGlue::onePerMoveAndNo()
{
    const QString path = createFile("move.ref", 3);
    QScopedPointer<MainWindow> window(openWindow(path));
    window->rowActivated(window->recordModel()->index(0, 1));
    RecordView* editor = window->recordEditor();
    type(editor->titleEdit, QStringLiteral(" x"));
    type(editor->sourceEdit, QStringLiteral(" y"));
    answer = QMessageBox::No;
    // The move is made in the list and not with a button of the editor: the question has to come
    // on this way too.
    window->recordList()->setCurrentIndex(window->recordModel()->index(2, 1));
    QCOMPARE(questions(), 1);
    QCOMPARE(editor->titleEdit->toSimpleHtml(), QStringLiteral("Title 3"));
    // No on Update shows the stored record again.
    type(editor->titleEdit, QStringLiteral(" z"));
    editor->saveButton->click();
    // The log was not emptied in between: one question for the move and one for Update.
    QCOMPARE(questions(), 2);
    QCOMPARE(editor->titleEdit->toSimpleHtml(), QStringLiteral("Title 3"));
    window.reset();
    QCOMPARE(storedTitle(path, 1), QStringLiteral("Title 1"));
    QCOMPARE(storedTitle(path, 3), QStringLiteral("Title 3"));
}

// With the question turned off in the settings, moving to another record stores the edit without a
// word.
void tst_RecordGlue::confirmOffSavesSilently()
{
    const QString path = createFile("silent.ref", 2);
    {
        // The block ends the Settings object before the window is opened, so the value is written
        // by the time it is read.
        Settings settings;
        settings.write(QStringLiteral("record"), QStringLiteral("confirmSave"), false);
    }
    QScopedPointer<MainWindow> window(openWindow(path));
    window->rowActivated(window->recordModel()->index(1, 1));
    QVERIFY(!RecordView::confirmationNeeded());
    type(window->recordEditor()->titleEdit, QStringLiteral("!"));
    window->recordEditor()->backwardButton->click();
    QCOMPARE(questions(), 0);
    window.reset();
    QCOMPARE(storedTitle(path, 2), QStringLiteral("Title 2!"));
}

// Moving in the list cannot save the edit, so the list has to come back to row 0 with one warning,
// and the text stays in the editor. Once the record is back in its place, the same edit can be
// stored.
void tst_RecordGlue::refusedSaveKeepsEdits()
{
    const QString path = createFile("refused.ref", 3);
    QScopedPointer<MainWindow> window(openWindow(path));
    DataModel* model = window->recordModel();
    // Another move makes the edited record stale: the store refuses to save it there.
    RecordView* editor = staleEdit(window.data());
    QVERIFY(editor != nullptr);
    answer = QMessageBox::Ok;
    window->recordList()->setCurrentIndex(model->index(1, 1));
    int warnings = 0;
    for (const Messages::Request& r : asked)
        warnings += r.kind == Messages::Warning ? 1 : 0;
    QCOMPARE(warnings, 1);
    QCOMPARE(window->recordList()->currentIndex().row(), 0);
    checkKeptEdit(editor, model);
    asked.clear();
    // Shows that the refusal left the edit whole: no new typing is needed to store it.
    storeKeptEdit(window, editor, path);
}

void tst_RecordGlue::headerSortWithPendingEdit_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("reply");
    // No question is expected when confirmation is off, and the reply in that row is then not
    // used.
    QTest::addColumn<int>("questionCount");
    QTest::addColumn<QString>("title");
    QTest::newRow("asked, saved") << true << int(QMessageBox::Ok) << 1 << "Title 1 typed";
    QTest::newRow("asked, dropped") << true << int(QMessageBox::No) << 1 << "Title 1";
    QTest::newRow("saved silently") << false << int(QMessageBox::Ok) << 0 << "Title 1 typed";
}

// A header click moves the edited record to another row: its typed edit is saved (or
// dropped on No) before the sort, the editor follows the record to its new row, and a
// later edit of it is stored.
void tst_RecordGlue::headerSortWithPendingEdit()
{
    QFETCH(bool, confirm);
    QFETCH(int, reply);
    QFETCH(int, questionCount);
    QFETCH(QString, title);
    const QString path = createFile("sort.ref", 3);
    {
        Settings settings;
        settings.write(QStringLiteral("record"), QStringLiteral("confirmSave"), confirm);
    }
    QScopedPointer<MainWindow> window(openWindow(path));
    DataModel* model = window->recordModel();
    // The title column is looked for by its text, so the test does not depend on the order of the
    // columns. The counter ends at 6 when no column matches, and the check after the loop catches
    // that.
    int titleColumn = 1;
    while (titleColumn <= 5 && model->data(model->index(0, titleColumn)) != "Title 1")
        ++titleColumn;
    QVERIFY(titleColumn <= 5);
    window->rowActivated(model->index(0, 1));
    RecordView* editor = window->recordEditor();
    type(editor->titleEdit, QStringLiteral(" typed"));
    answer = QMessageBox::StandardButton(reply);

    // Titles descending: the first record goes to the last row.
    QHeaderView* header = window->recordList()->horizontalHeader();
    // A click on the column that already carries the indicator turns its order round. Setting it
    // to ascending first makes the click below sort descending: titles 3, 2, 1.
    header->setSortIndicator(titleColumn, Qt::AscendingOrder);
    // Ten pixels inside the section, away from its edge, where a press would start to resize the
    // column.
    const QPoint at(header->sectionViewportPosition(titleColumn) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    // Row 3 now holds the record with ID 1. The list is counted from 0, so its current row is 2
    // below, while the number field shows 3.
    QCOMPARE(model->physicalNumber(3), 1);
    QCOMPARE(questions(), questionCount);
    QCOMPARE(window->recordList()->currentIndex().row(), 2);
    QCOMPARE(editor->numberEdit->toPlainText(), QStringLiteral("3"));
    QCOMPARE(editor->idEdit->toPlainText(), QStringLiteral("1"));
    QCOMPARE(editor->titleEdit->toSimpleHtml(), title);
    QCOMPARE(model->data(model->index(2, titleColumn)).toString(), title);

    // A save that still used the old row would be refused or reach another record, so the editor
    // is used once more after the sort. The stored title ends as "Title 1 typed again", or "Title
    // 1 again" when the first edit was dropped.
    type(editor->titleEdit, QStringLiteral(" again"));
    answer = QMessageBox::Ok;
    editor->saveButton->click();
    QCOMPARE(model->itemModified(), 0);
    for (const Messages::Request& r : asked)
        QVERIFY2(r.kind != Messages::Warning, qPrintable(r.text));
    window.reset();
    QCOMPARE(storedTitleOfId(path, 1), title + QStringLiteral(" again"));
}

// Edits the store refused stay for their record: the click leaves the order and the
// header's indicator as they were.
void tst_RecordGlue::headerSortAfterRefusedSave()
{
    const QString path = createFile("refusedsort.ref", 3);
    QScopedPointer<MainWindow> window(openWindow(path));
    DataModel* model = window->recordModel();
    RecordView* editor = staleEdit(window.data());
    QVERIFY(editor != nullptr);
    QHeaderView* header = window->recordList()->horizontalHeader();
    // Qt moves the indicator by itself on a click, so it has to be put back when the sort does not
    // take place. Both the section and the order are compared.
    const int before = header->sortIndicatorSection();
    const Qt::SortOrder order = header->sortIndicatorOrder();
    const QPoint at(header->sectionViewportPosition(3) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    // This is the order 2, 3, 1 that staleEdit() made, so the click has sorted nothing.
    QCOMPARE(model->physicalNumber(1), 2);
    QCOMPARE(model->physicalNumber(3), 1);
    QCOMPARE(header->sortIndicatorSection(), before);
    QCOMPARE(header->sortIndicatorOrder(), order);
    checkKeptEdit(editor, model);
}

// Closing the window with edits the store refuses keeps the window and the edits; once the
// record can be stored, closing stores them.
void tst_RecordGlue::refusedSaveKeepsWindowOpen()
{
    const QString path = createFile("refusedclose.ref", 3);
    auto* window = new MainWindow(0, false, true);
    QString file = path;
    QCOMPARE(window->openDataFiles(file, true, 0), 0);
    window->jump(1);
    window->show();
    DataModel* model = window->recordModel();
    RecordView* editor = staleEdit(window);
    QVERIFY(editor != nullptr);
    answer = QMessageBox::Ok;
    // The reply to losing the edits is still No from init(), so the close event is refused and
    // close() returns false.
    QVERIFY(!window->close());
    checkKeptEdit(editor, model);
    // With the record in its first place again, the same call to close() stores the edit and
    // succeeds.
    QVERIFY(model->database()->moveRecord(3, 1));
    QVERIFY(window->close());
    delete window;
    QCOMPARE(storedTitle(path, 1), QStringLiteral("Title 1 kept"));
}

// Told that the edits cannot be stored, the user may still close the window without them:
// a disk that stays full never keeps it open.
void tst_RecordGlue::refusedSaveClosesWhenTold()
{
    const QString path = createFile("refusedtold.ref", 3);
    auto* window = new MainWindow(0, false, true);
    QString file = path;
    QCOMPARE(window->openDataFiles(file, true, 0), 0);
    window->jump(1);
    window->show();
    RecordView* editor = staleEdit(window);
    QVERIFY(editor != nullptr);
    answer = QMessageBox::Ok;
    // Two questions get Ok here: the first tries to save and is refused, the second agrees to lose
    // the edits.
    loseEdits = QMessageBox::Ok;
    QVERIFY(window->close());
    delete window;
    // Read by ID, because the record was moved and not put back: row 1 now holds "Title 2", and ID
    // 1 is in row 3.
    QCOMPARE(storedTitleOfId(path, 1), QStringLiteral("Title 1"));
}

// Deleting the selected records with edits the store refuses deletes nothing and keeps the
// edits in the editor.
void tst_RecordGlue::refusedSaveStopsDeletingSelected()
{
    const QString path = createFile("refuseddelete.ref", 3);
    QScopedPointer<MainWindow> window(openWindow(path));
    DataModel* model = window->recordModel();
    RecordView* editor = staleEdit(window.data());
    QVERIFY(editor != nullptr);
    answer = QMessageBox::Ok;
    // Exactly one record is selected, so a count of 3 afterwards shows that the command stopped
    // and not that it had nothing to delete.
    model->clearSelect();
    model->select(1);
    window->delManyRec();
    QCOMPARE(model->recordNumber(), 3);
    checkKeptEdit(editor, model);
    storeKeptEdit(window, editor, path);
}

void tst_RecordGlue::refusedSaveKeepsListOnEditedRow_data()
{
    // The number picks the way to leave the row in the test: 0 and 1 send a key, and 2 or another
    // value clicks on the first row.
    QTest::addColumn<int>("move");
    QTest::newRow("Up") << 0;
    QTest::newRow("Down") << 1;
    QTest::newRow("click on another row") << 2;
}

// After a refused save the list's current and highlighted row go back to the edited record,
// where the editor, the status bar and the commands still are.
void tst_RecordGlue::refusedSaveKeepsListOnEditedRow()
{
    QFETCH(int, move);
    const QString path = createFile("refusedrow.ref", 3);
    QScopedPointer<MainWindow> window(openWindow(path));
    DataModel* model = window->recordModel();
    QTableView* list = window->recordList();
    // The middle one of three rows, so that Up and Down both have a row to go to.
    list->setCurrentIndex(model->index(1, 1));
    window->rowActivated(model->index(1, 1));
    RecordView* editor = window->recordEditor();
    QVERIFY(editor != nullptr);
    QCOMPARE(editor->titleEdit->toSimpleHtml(), QStringLiteral("Title 2"));
    type(editor->titleEdit, QStringLiteral(" kept"));
    // The record moves away under the editor: the store refuses the edit where it is.
    QVERIFY(model->database()->moveRecord(2, 3));
    answer = QMessageBox::Ok;
    asked.clear();
    list->setFocus();
    if (move == 0) {
        QTest::keyClick(list, Qt::Key_Up);
    } else if (move == 1) {
        QTest::keyClick(list, Qt::Key_Down);
    } else {
        const QRect row = list->visualRect(model->index(0, 1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    }
    // Events still waiting are handled first, so that a row put back from the event loop is seen
    // too.
    QCoreApplication::processEvents();
    int warnings = 0;
    for (const Messages::Request& r : asked)
        warnings += r.kind == Messages::Warning ? 1 : 0;
    QCOMPARE(warnings, 1);
    QCOMPARE(list->currentIndex().row(), 1);
    // The current index and the highlighted rows are separate states of the selection model.
    // Putting back only one of them would leave the highlight on a row that the editor does not
    // show.
    const QModelIndexList highlighted = list->selectionModel()->selectedRows();
    QCOMPARE(highlighted.size(), 1);
    QCOMPARE(highlighted.first().row(), 1);
    // The mapper ties the fields to a row of the model, so it must still point at the edited row,
    // or the kept text would belong to another record.
    QCOMPARE(editor->recordMapper()->currentIndex(), 1);
    QCOMPARE(editor->titleEdit->toSimpleHtml(), QStringLiteral("Title 2 kept"));
}

// The dock's close box with edits the store refuses: the editor comes back with them, and
// goes once they are stored.
void tst_RecordGlue::refusedSaveKeepsEditorOpen()
{
    const QString path = createFile("refuseddock.ref", 3);
    QScopedPointer<MainWindow> window(openWindow(path));
    DataModel* model = window->recordModel();
    RecordView* editor = staleEdit(window.data());
    QVERIFY(editor != nullptr);
    auto* dock = window->findChild<QDockWidget*>(QStringLiteral("recordDock"));
    QVERIFY(dock != nullptr);
    QTRY_VERIFY(dock->isVisible());
    answer = QMessageBox::Ok;
    asked.clear();
    dock->close();
    // Waits for the dock, since it may be shown again only from the event loop.
    QTRY_VERIFY(dock->isVisible());
    // First the question to save, then the word that it failed. The dock does not offer to lose
    // the edits, as closing the window does.
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.at(1).kind, Messages::Warning);
    checkKeptEdit(editor, model);
    // Stored, the edits let the dock close.
    QVERIFY(model->database()->moveRecord(3, 1));
    asked.clear();
    dock->close();
    QCoreApplication::processEvents();
    QVERIFY(!dock->isVisible());
    QCOMPARE(model->itemModified(), 0);
    window.reset();
    QCOMPARE(storedTitle(path, 1), QStringLiteral("Title 1 kept"));
}

// Return on a record puts the keyboard into the editor's first field; Esc there goes back
// to the list.
void tst_RecordGlue::returnAndEscapeMoveTheKeyboard()
{
    const QString path = createFile("keys.ref", 3);
    QScopedPointer<MainWindow> window(openWindow(path));
    // Keyboard focus is given only within an active window, so the test waits for that before it
    // looks at the focus widget.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.data()));
    QTableView* list = window->recordList();
    list->setCurrentIndex(window->recordModel()->index(1, 1));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    RecordView* editor = window->recordEditor();
    QVERIFY(editor != nullptr);
    QCOMPARE(editor->titleEdit->toSimpleHtml(), QStringLiteral("Title 2"));
    // The focus may change a little after the key, so the comparison is tried again for a while.
    // The cast gives both sides the same pointer type, which QCOMPARE needs.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor->authorEdit));
    QTest::keyClick(editor->authorEdit, Qt::Key_Escape);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list));
    // The way back is a command of the Record menu too.
    QVERIFY(editor->recordMenu()->actions().contains(editor->backToListAct));
    QCOMPARE(editor->backToListAct->shortcut(), QKeySequence(Qt::Key_Escape));
    // Return again: the same record, and the field again.
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor->authorEdit));
    // Nothing was typed, so moving between the list and the editor has nothing to save and must
    // not ask.
    QCOMPARE(questions(), 0);
}

void tst_RecordGlue::refusedSaveStopsCommands_data()
{
    // The number is the case label in the switch of the test. A new row needs a case of its own:
    // without one no command runs, nothing is asked, and the count of two messages fails.
    QTest::addColumn<int>("command");
    QTest::newRow("close for another file") << 0;
    QTest::newRow("check the data file") << 1;
    QTest::newRow("restore a record") << 2;
    QTest::newRow("restore records") << 3;
    QTest::newRow("check duplication") << 4;
    QTest::newRow("open a partial file") << 5;
    QTest::newRow("receive records") << 6;
    QTest::newRow("import") << 7;
    QTest::newRow("send records") << 8;
    QTest::newRow("export") << 9;
    QTest::newRow("print") << 10;
    QTest::newRow("back up") << 11;
    QTest::newRow("list up indexes") << 12;
    QTest::newRow("find") << 13;
    QTest::newRow("find in the index") << 14;
    QTest::newRow("find in several files") << 15;
    QTest::newRow("file difference") << 16;
    QTest::newRow("rebuild the index") << 17;
    QTest::newRow("link a file") << 18;
    QTest::newRow("show links") << 19;
    QTest::newRow("make references") << 20;
    QTest::newRow("save a partial file") << 21;
}

// Commands that write records, change the list or read the stored records do nothing while
// the store refuses the editor's edits: the edits stay, and once the record is back in its
// place they are stored.
void tst_RecordGlue::refusedSaveStopsCommands()
{
    QFETCH(int, command);
    const QString path = createFile("refusedcommand.ref", 3);
    QScopedPointer<MainWindow> window(openWindow(path));
    DataModel* model = window->recordModel();
    RecordView* editor = staleEdit(window.data());
    QVERIFY(editor != nullptr);
    answer = QMessageBox::Ok;
    int dialogs = 0;
    // Counts and rejects the dialogs a command opens. None is expected: the edits have to be dealt
    // with before the user is asked for a file or a search text.
    DialogRunner::setRunner([&dialogs](QDialog&) {
        ++dialogs;
        return int(QDialog::Rejected);
    });
    asked.clear();
    switch (command) {
    // Here the result tells the caller to stop: -1 means that the file must not be closed. The
    // other commands return nothing that the test looks at.
    case 0: QCOMPARE(window->closeCheck(), -1); break;
    case 1: window->checkDatabase(); break;
    case 2: window->restoreRec(); break;
    case 3: window->restoreManyRec(); break;
    case 4: window->checkDuplication(); break;
    case 5: window->openPrt(); break;
    case 6: window->receiveRecord(); break;
    case 7: window->importData(); break;
    case 8:
        window->sendRecord();
        break;
    case 9:
        window->exportData();
        break;
    case 10:
        window->printData();
        break;
    case 11:
        window->backup();
        break;
    case 12:
        window->indexList();
        break;
    case 13:
        window->find();
        break;
    case 14:
        window->indexfind();
        break;
    case 15:
        window->multifileFind();
        break;
    case 16:
        window->fileDifference();
        break;
    case 17:
        window->buildIndex();
        break;
    case 18:
        window->enterLink();
        break;
    case 19:
        window->showLink();
        break;
    case 20:
        window->makeRef();
        break;
    case 21:
        // The three rows are selected first, so that an empty selection cannot be the reason why
        // the command does nothing.
        model->multiSelect({ 0, 1, 2 });
        window->savePrt();
        break;
    }
    // The runner holds a reference to the local counter, so it must be gone before the function
    // ends.
    DialogRunner::setRunner(nullptr);
    QCOMPARE(dialogs, 0);
    // Only the question to save and the word that the edits could not be stored.
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked.at(0).text, QStringLiteral("Save the current data?"));
    QCOMPARE(asked.at(1).kind, Messages::Warning);
    checkKeptEdit(editor, model);
    storeKeptEdit(window, editor, path);
}

void tst_RecordGlue::readOnlyExitAsksOnce_data()
{
    QTest::addColumn<bool>("editorExit");
    QTest::addColumn<int>("reply");
    // How often the refusal is expected: once when the user agrees to save, and not at all with
    // No, because then no write is tried.
    QTest::addColumn<int>("readOnlyNotes");
    QTest::newRow("window, save") << false << int(QMessageBox::Ok) << 1;
    QTest::newRow("window, no") << false << int(QMessageBox::No) << 0;
    QTest::newRow("editor then window, save") << true << int(QMessageBox::Ok) << 1;
    QTest::newRow("editor then window, no") << true << int(QMessageBox::No) << 0;
}

// Exit with an edit of a data file opened read-only, from the record editor and then from
// the window or from the window alone: one question, at most one word that the file is
// read-only, and the window closes.
void tst_RecordGlue::readOnlyExitAsksOnce()
{
    QFETCH(bool, editorExit);
    QFETCH(int, reply);
    QFETCH(int, readOnlyNotes);
    const QString path = createFile("readonly.ref", 2);
    auto* window = new MainWindow(0, false, true);
    QString file = path;
    // The second argument is false here and true in the other tests: it decides whether the file
    // may be written.
    QCOMPARE(window->openDataFiles(file, false, 0), 0);
    window->jump(1);
    window->show();
    window->rowActivated(window->recordModel()->index(0, 1));
    RecordView* editor = window->recordEditor();
    type(editor->titleEdit, QStringLiteral(" lost"));
    asked.clear();
    answer = QMessageBox::StandardButton(reply);
    if (editorExit) {
        // The editor asks the question and then shows the stored title again, whatever the reply
        // was. No edit is left, so closing the window afterwards has nothing more to ask.
        editor->exitButton->click();
        QCOMPARE(editor->titleEdit->toSimpleHtml(), QStringLiteral("Title 1"));
    }
    // The window closes although the edit could not be stored, with loseEdits still at No: a
    // read-only file must not hold the window open.
    QVERIFY(window->close());
    delete window;
    // The refusal says why: the user opened it read only.
    const QString readOnly = QStringLiteral("Updating data failed (file writing is prohibited).\n\n"
                                            "readonly.ref was opened read only.");
    int saveQuestions = 0;
    int notes = 0;
    for (const Messages::Request& r : asked) {
        // Counted by its text and not with questions(), because the question to quit would be
        // counted there too.
        saveQuestions += r.text == QStringLiteral("Save the current data?") ? 1 : 0;
        notes += r.text == readOnly ? 1 : 0;
    }
    QCOMPARE(saveQuestions, 1);
    QCOMPARE(notes, readOnlyNotes);
    QCOMPARE(storedTitle(path, 1), QStringLiteral("Title 1"));
}

// Numbers outside the list end at its nearest record: 0 and -5 go to the first one, and 14 in a
// list of four goes to the last, which is row 3.
void tst_RecordGlue::jumps()
{
    const QString path = createFile("jump.ref", 4);
    QScopedPointer<MainWindow> window(openWindow(path));
    window->jump(0);
    QCOMPARE(window->recordList()->currentIndex().row(), 0);
    // Leaves the first row, so that the next check cannot pass just because nothing moved.
    window->jump(3);
    window->jump(-5);
    QCOMPARE(window->recordList()->currentIndex().row(), 0);
    window->jump(4 + 10);
    QCOMPARE(window->recordList()->currentIndex().row(), 3);
}

// Column 0 marks a record and column 1 opens it. The model's selection counts records from 1, so
// row 1 is record 2.
void tst_RecordGlue::numberColumnTogglesSelection()
{
    const QString path = createFile("select.ref", 2);
    QScopedPointer<MainWindow> window(openWindow(path));
    DataModel* model = window->recordModel();
    window->rowActivated(model->index(1, 0));
    QVERIFY(model->isSelected(2));
    QVERIFY(window->recordEditor() == nullptr);
    window->rowActivated(model->index(1, 0));
    QVERIFY(!model->isSelected(2));
    window->rowActivated(model->index(2, 1)); // the new-record row
    QVERIFY(window->recordEditor() == nullptr);
}

// A window opened with home set places the floating editor by fixed rules and leaves the saved
// position and size aside.
void tst_RecordGlue::homeGeometry()
{
    const QString path = createFile("home.ref", 1);
    {
        Settings settings;
        // These two differ from what is expected below, so the check would show it if they were
        // used.
        settings.write(QStringLiteral("record"), QStringLiteral("pos"), QPoint(500, 400));
        settings.write(QStringLiteral("record"), QStringLiteral("size"), QSize(300, 200));
        settings.write(QStringLiteral("record"), QStringLiteral("floating"), true);
    }
    QScopedPointer<MainWindow> window(openWindow(path, true));
    window->rowActivated(window->recordModel()->index(0, 1));
    QDockWidget* dock = window->recordDockWidget();
    QVERIFY(dock != nullptr && dock->isFloating());
    const QRect desktop = QGuiApplication::primaryScreen()->geometry();
    // Half the screen each way: 400 by 300 on a screen of 800 by 600.
    QCOMPARE(dock->size(), QSize(desktop.width() / 2, desktop.height() / 2));
    QCOMPARE(dock->pos(), QPoint(200, 200));
}

// The first argument of the window is a shift for its place on the screen. The floating editor
// moves with it, both when it opens and when the display is restored.
void tst_RecordGlue::restoreUnderShift()
{
    const QString path = createFile("shift.ref", 1);
    {
        Settings settings;
        settings.write(QStringLiteral("record"), QStringLiteral("floating"), true);
    }
    QScopedPointer<MainWindow> window(new MainWindow(30, false, true));
    QString file = path;
    QCOMPARE(window->openDataFiles(file, true, 0), 0);
    window->show();
    window->rowActivated(window->recordModel()->index(0, 1));
    QDockWidget* dock = window->recordDockWidget();
    // The base place of 200, 200 and the shift of 30 each way.
    QCOMPARE(dock->pos(), QPoint(230, 230));
    // Moved away by hand, so that restoring has something to undo.
    dock->move(400, 300);
    answer = QMessageBox::Ok;
    window->restoreDisplay();
    QCOMPARE(dock->pos(), QPoint(230, 230));
}

void tst_RecordGlue::recordWindowPosition_data()
{
    QTest::addColumn<QRect>("mainWindow");
    QTest::addColumn<int>("dockHeight");
    QTest::addColumn<bool>("below"); // room below: the editor sits right under the window
    // The offscreen screen is 800 by 600.
    QTest::newRow("room below") << QRect(20, 10, 700, 80) << 480 << true;
    // 300 + 150 + 480 is 930, well past the lower edge at 600. In the first row 10 + 80 + 480 is
    // 570, which leaves 30 pixels for the frames.
    QTest::newRow("main window low") << QRect(20, 300, 700, 150) << 480 << false;
    QTest::newRow("main window at the bottom") << QRect(20, 560, 700, 20) << 480 << false;
    // At 900 the editor does not fit at any place, so it has to be made smaller and not only moved
    // up.
    QTest::newRow("editor taller than the screen") << QRect(20, 10, 700, 200) << 900 << false;
}

// The floating editor goes under the main window, and stays on the screen, frame and all.
void tst_RecordGlue::recordWindowPosition()
{
    QFETCH(QRect, mainWindow);
    QFETCH(int, dockHeight);
    QFETCH(bool, below);
    const QString path = createFile("placed.ref", 1);
    {
        Settings settings;
        settings.write(QStringLiteral("record"), QStringLiteral("floating"), true);
    }
    QScopedPointer<MainWindow> window(openWindow(path));
    window->rowActivated(window->recordModel()->index(0, 1));
    QDockWidget* dock = window->recordDockWidget();
    QVERIFY(dock != nullptr && dock->isFloating());
    // A floating dock added to a shown window is shown from the event loop.
    QCoreApplication::processEvents();
    QVERIFY(QTest::qWaitForWindowExposed(dock));
    // The sizes are set only after the dock is exposed, when its frame is known, and the events
    // are run so that they are in force before the editor is placed.
    window->resize(mainWindow.size());
    window->move(mainWindow.topLeft());
    dock->resize(dock->width(), dockHeight);
    QCoreApplication::processEvents();

    window->setRecWinPosition();
    const QRect area = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    const QRect frame = dock->frameGeometry();
    QVERIFY2(area.contains(frame),
        qPrintable(QStringLiteral("%1,%2 %3x%4")
                       .arg(frame.x())
                       .arg(frame.y())
                       .arg(frame.width())
                       .arg(frame.height())));
    QCOMPARE(dock->x(), window->x());
    QCOMPARE(dock->width(), window->width());
    if (below) {
        // QRect::bottom() is the last row of pixels inside the rectangle, so one more is the first
        // row below the window.
        QCOMPARE(dock->y(), window->frameGeometry().bottom() + 1);
        QCOMPARE(dock->height(), dockHeight);
    } else {
        // Without room below, the editor covers part of the main window and its frame ends exactly
        // at the lower edge of the usable screen.
        QVERIFY(dock->y() < window->frameGeometry().bottom() + 1);
        QCOMPARE(frame.bottom(), area.bottom());
    }
}

// Erasing, copying and pasting go through the editor's buffer, so the modified mask shows what
// each of them touched. Nothing here is saved.
void tst_RecordGlue::copyPasteErase()
{
    const QString path = createFile("copy.ref", 2);
    QScopedPointer<MainWindow> window(openWindow(path));
    window->rowActivated(window->recordModel()->index(0, 1));
    RecordView* editor = window->recordEditor();
    editor->setDisplayFont(QFont());
    editor->eraseRecordAct->setEnabled(true);
    answer = QMessageBox::No;
    editor->eraseRecord();
    // With No, erasing changes neither the mask nor the fields.
    QCOMPARE(window->recordModel()->itemModified(), 0);
    QCOMPARE(editor->titleEdit->toSimpleHtml(), QStringLiteral("Title 1"));

    answer = QMessageBox::Ok;
    editor->eraseRecord();
    // Thirteen bits, one for each of the items 0 to 12.
    QCOMPARE(window->recordModel()->itemModified(), 0x1fff);
    QVERIFY(editor->titleEdit->toSimpleHtml().isEmpty());
    editor->copyRecord();
    // A first line, then the thirteen items on a line each and an empty line at the end. An empty
    // item is written as one space. Even an erased record has two items filled: the date as item 0
    // and EJ as item 8.
    QCOMPARE(QApplication::clipboard()->text(),
        QStringLiteral("TransferFile 1\n26/05/10\n \n \n \n \n \n \n \nEJ\n \n \n \n \n\n"));

    // The record's own text, pasted back, marks all thirteen items.
    QApplication::clipboard()->setText(
        QStringLiteral("TransferFile 1\n26/05/10\nA B\nT\n \n \n \n \n \nEJ\n \n \n \n \n\n"
                       "TransferFile 1\nx\nSecond\n"));
    // Erasing has marked all the items already. Without clearing the buffer, the full mask below
    // would say nothing about the paste.
    window->recordModel()->clearBuffer();
    editor->pasteRecord();
    QCOMPARE(window->recordModel()->itemModified(), 0x1fff);
    // The clipboard holds a second block with the word Second in it. Only the first block goes
    // into the editor.
    QCOMPARE(editor->titleEdit->toSimpleHtml(), QStringLiteral("T"));
    QCOMPARE(editor->authorEdit->toSimpleHtml(), QStringLiteral("A B"));
}

// A block that ends early changes only the items it has. The others keep their text and stay
// unmarked, so saving does not empty them.
void tst_RecordGlue::shortPasteKeepsItems()
{
    const QString path = createFile("short.ref", 1);
    QScopedPointer<MainWindow> window(openWindow(path));
    window->rowActivated(window->recordModel()->index(0, 1));
    RecordView* editor = window->recordEditor();
    QApplication::clipboard()->setText(QStringLiteral("TransferFile 1\n26/01/01\nNew A\n"));
    editor->pasteRecord();
    // Bits 0 and 1, for the date and the authors in the two lines after the heading.
    QCOMPARE(window->recordModel()->itemModified(), 0x3);
    QCOMPARE(editor->authorEdit->toSimpleHtml(), QStringLiteral("New A"));
    QCOMPARE(editor->titleEdit->toSimpleHtml(), QStringLiteral("Title 1"));
    editor->saveButton->click();
    window.reset();
    QCOMPARE(storedTitle(path, 1), QStringLiteral("Title 1"));
}

// Text typed before a short paste, and Escape in a field, lose nothing and ask nothing.
void tst_RecordGlue::pasteKeepsTypedEdits()
{
    const QString path = createFile("typed.ref", 2);
    QScopedPointer<MainWindow> window(openWindow(path));
    window->rowActivated(window->recordModel()->index(0, 1));
    RecordView* editor = window->recordEditor();
    type(editor->titleEdit, QStringLiteral(" typed"));
    QTest::keyClick(editor->titleEdit, Qt::Key_Escape);
    QCOMPARE(questions(), 0);
    QCOMPARE(editor->titleEdit->toSimpleHtml(), QStringLiteral("Title 1 typed"));
    QApplication::clipboard()->setText(QStringLiteral("TransferFile 1\n26/01/01\nNew A\n"));
    editor->pasteRecord();
    // The paste marks bits 0 and 1, which is 3, and the title typed before it has bit 2, which is
    // 4. Together they make 7, so the paste has kept the earlier mark.
    QCOMPARE(window->recordModel()->itemModified(), 0x7);
    editor->saveButton->click();
    window.reset();
    QCOMPARE(storedTitle(path, 1), QStringLiteral("Title 1 typed"));
}

// The third argument of setMemo() picks the record. With 0 the lines go into the field of the
// editor and the result is false. With the number of a record they are written to the file at once
// and the result is true. A number past the end changes nothing and gives false.
void tst_RecordGlue::memoLines()
{
    const QString path = createFile("memo.ref", 2);
    QScopedPointer<MainWindow> window(openWindow(path));
    window->rowActivated(window->recordModel()->index(0, 1));
    RecordView* editor = window->recordEditor();
    QStringList line { QStringLiteral("x") };
    QVERIFY(!editor->setMemo(line, true, 0));
    QCOMPARE(editor->memoEdit->toSimpleHtml(), QStringLiteral("x"));
    editor->memoEdit->setItemText(QStringLiteral("xyz<br>x<br>wx"));
    // With false the line is taken out. Whole lines are compared, so "xyz" and "wx" stay although
    // both contain an x.
    QVERIFY(!editor->setMemo(line, false, 0));
    QCOMPARE(editor->memoEdit->toSimpleHtml(), QStringLiteral("xyz<br>wx"));
    QVERIFY(window->recordModel()->itemModified() & (1 << 10));

    QStringList links { QStringLiteral("Link:a.pdf"), QStringLiteral("Link:b.pdf") };
    QVERIFY(editor->setMemo(links, true, 2));
    // A second model reads the files while the window is still open, which shows that record 2 was
    // stored without a save in the editor.
    DataModel other;
    other.setDatabaseFileNames(path);
    QCOMPARE(other.openDatabase(QIODevice::ReadOnly), 0);
    other.initializeDatabase();
    tagDataItems record;
    other.clearItems(&record, PlainAccess);
    QCOMPARE(other.getRecord(2, &record), 0);
    // The links stand in the reverse order of the list, with the last one given at the top.
    QCOMPARE(record.item[10], QStringLiteral("Link:b.pdf<br>Link:a.pdf"));
    QVERIFY(!editor->setMemo(links, true, 99));
    // Record 99 does not exist, and asking for it must not add a record.
    QCOMPARE(window->recordModel()->recordNumber(), 2);
}

void tst_RecordGlue::headerAndLinkFolder()
{
    // The name has a dot inside it. Only the last suffix is cut off for the folder, which leaves
    // my.refs.
    const QString path = createFile("my.refs.ref", 1);
    QScopedPointer<MainWindow> window(openWindow(path));
    window->newRecord();
    RecordView* editor = window->recordEditor();
    QVERIFY(editor->idEdit->toPlainText().contains(QStringLiteral("new")));
    // A record that is not stored has no ID yet and gets the number 0. The ID is written with five
    // digits, so record 1 gives 00001 below.
    QVERIFY(editor->linkFolder().endsWith(QStringLiteral("/my.refs/link/my.refs00000")));
    window->jump(1);
    QCOMPARE(editor->idEdit->toPlainText().trimmed(), QStringLiteral("1"));
    QVERIFY(editor->linkFolder().endsWith(QStringLiteral("/my.refs/link/my.refs00001")));
}

// Received items replace those in the editor, but the memo is joined: the received lines come
// first and the text of the editor stays below them.
void tst_RecordGlue::addinUpdateMerge()
{
    const QString path = createFile("addin.ref", 1);
    QScopedPointer<MainWindow> window(openWindow(path));
    window->rowActivated(window->recordModel()->index(0, 1));
    RecordView* editor = window->recordEditor();
    editor->memoEdit->setItemText(QStringLiteral("B"));
    tagDataItems received;
    window->recordModel()->clearItems(&received, 0);
    received.item[2] = QStringLiteral("Updated");
    received.item[10] = QStringLiteral("A");
    editor->setAddinUpdate(&received, { false, false, false, true, false }, true);
    QCOMPARE(editor->memoEdit->toSimpleHtml(), QStringLiteral("A<br>B"));
    QCOMPARE(editor->titleEdit->toSimpleHtml(), QStringLiteral("Updated"));
    QCOMPARE(editor->dateEdit->toPlainText(), QStringLiteral("26/05/10"));
    // Bits 1 to 12 are set and bit 0, the date, is not: 0x1fff less 1.
    QCOMPARE(window->recordModel()->itemModified(), 0x1ffe);
    // An empty memo received in a second run must not wipe out the lines already joined.
    received.item[10].clear();
    editor->setAddinUpdate(&received, { false, false, false, true, false }, false);
    QCOMPARE(editor->memoEdit->toSimpleHtml(), QStringLiteral("A<br>B"));
}

void tst_RecordGlue::numberFieldsShowFiveDigits_data()
{
    // With 0 the test leaves the font of the editor alone. Other values are set as the display
    // font.
    QTest::addColumn<int>("pointSize");
    QTest::newRow("default font") << 0;
    // The largest the display font dialog offers.
    QTest::newRow("largest font") << 16;
    // A font set through the settings or the desktop can be far larger.
    QTest::newRow("72 pt") << 72;
    QTest::newRow("tiny font") << 2;
}

// The record number and ID (up to 30,000 records a set) are never cut: a user copies the
// ID into citation marks.
void tst_RecordGlue::numberFieldsShowFiveDigits()
{
    QFETCH(int, pointSize);
    QString path = createListedDataFile(folder->filePath("many.ref"), 0);
    QVERIFY(!path.isEmpty());
    {
        // The file is filled through a model, which is closed before the window opens the same
        // file.
        DataModel model;
        model.setDatabaseFileNames(path);
        QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
        model.initializeDatabase();
        // One batch around all the records, so that they are finished together in endBatch() and
        // not one by one.
        model.beginBatch();
        for (int i = 0; i < 11668; ++i) {
            tagDataItems record;
            model.clearItems(&record, PlainAccess);
            // One past the last record is the place of a new one. Reading it succeeds, and storing
            // to it makes the list one longer, so the next turn of the loop gets the next number.
            const int n = model.recordNumber() + 1;
            QCOMPARE(model.getRecord(n, &record), 0);
            record.item[2] = QStringLiteral("Title %1").arg(i + 1);
            // The title is set in the record directly and not by an edit, so the items to be
            // stored are marked by hand.
            record.modifiedItems = StoredItemMask;
            QCOMPARE(model.putRecord(n, &record), 1);
        }
        QCOMPARE(model.endBatch(), 0);
        model.closeDatabase();
    }
    QScopedPointer<MainWindow> window(openWindow(path));
    DataModel* model = window->recordModel();
    QCOMPARE(model->recordNumber(), 11668);
    window->jump(11668);
    // Row 11667 is record 11668. Nothing was moved, so its ID has the same five digits.
    window->rowActivated(model->index(11667, 1));
    RecordView* editor = window->recordEditor();
    QVERIFY(editor != nullptr);
    if (pointSize > 0) {
        QFont font = editor->centralwidget->font();
        font.setPointSize(pointSize);
        editor->setDisplayFont(font);
    }
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    // The checks return from the lambda only, so the test asks afterwards whether one failed
    // before it goes on to the second field.
    auto shownWhole = [pointSize](DataEdit* field) {
        QCoreApplication::processEvents();
        if (pointSize > 0)
            QCOMPARE(field->font().pointSize(), pointSize);
        const QFontMetrics metrics(field->font());
        // The document keeps this margin free on each side, so twice its value is taken from the
        // width and the height. It is rounded up so that the room is not counted too large.
        const int margin = qCeil(field->document()->documentMargin());
        const int text = metrics.horizontalAdvance(field->toPlainText());
        QVERIFY2(text <= field->contentsRect().width() - 2 * margin,
            qPrintable(QStringLiteral("%1: text %2, room %3")
                           .arg(field->objectName())
                           .arg(text)
                           .arg(field->contentsRect().width() - 2 * margin)));
        QVERIFY(metrics.height() <= field->contentsRect().height() - 2 * margin);
        // Laid out on one line: no digit is wrapped out of sight.
        QTextLayout* layout = field->document()->firstBlock().layout();
        QVERIFY(layout != nullptr);
        QCOMPARE(layout->lineCount(), 1);
        // Nor can the line scroll out of sight: the field holds its whole height.
        QCOMPARE(field->verticalScrollBar()->maximum(), 0);
    };
    QCOMPARE(editor->idEdit->toPlainText(), QStringLiteral("11668"));
    shownWhole(editor->idEdit);
    if (QTest::currentTestFailed())
        return;
    // Only the number shown matters here. The file has 11668 records, so the view is asked
    // directly for a number near the upper limit.
    editor->updateRecordView(29999);
    QCOMPARE(editor->numberEdit->toPlainText(), QStringLiteral("29999"));
    shownWhole(editor->numberEdit);
}

// With every record of the list deleted the editor shows none, and Update stores none.
void tst_RecordGlue::deleteAllLeavesNoRecord()
{
    QString path = createFile("all.ref", 3);
    QScopedPointer<MainWindow> window(openWindow(path));
    DataModel* model = window->recordModel();
    window->rowActivated(model->index(1, 1));
    RecordView* editor = window->recordEditor();
    QVERIFY(editor != nullptr);
    QCOMPARE(editor->titleEdit->toSimpleHtml(), QStringLiteral("Title 2"));
    for (int n = 1; n <= 3; ++n)
        model->select(n);
    window->delManyRec();
    QCOMPARE(model->recordNumber(), 0);
    QCOMPARE(model->deletedNumber(), 3);
    QVERIFY(!editor->showsRecord());
    // Empty and disabled are checked separately: an empty field that still took text could lead to
    // a save.
    for (DataEdit* field : { editor->authorEdit, editor->titleEdit, editor->sourceEdit,
             editor->yearEdit, editor->keywordsEdit, editor->numberEdit, editor->idEdit }) {
        QVERIFY2(field->toPlainText().isEmpty(), qPrintable(field->objectName()));
        QVERIFY2(!field->isEnabled(), qPrintable(field->objectName()));
    }
    QVERIFY(!editor->groupBox->isEnabled());
    QVERIFY(!editor->saveButton->isEnabled());
    // New stays usable, as it is a way to bring a record back into an empty list.
    QVERIFY(editor->newButton->isEnabled());
    asked.clear();
    // The button is disabled and would ignore a click, so the signal is sent directly to reach the
    // code behind it.
    emit editor->updateRecord();
    QVERIFY(asked.isEmpty());
    QCOMPARE(model->itemModified(), 0);
    QCOMPARE(model->recordNumber(), 0);
    QCOMPARE(model->deletedNumber(), 3);

    // A restored record is shown again, in the row that stayed current.
    window->restoreRec();
    QCOMPARE(model->recordNumber(), 1);
    QVERIFY(editor->showsRecord());
    QVERIFY(editor->titleEdit->isEnabled());
    // The test does not settle which of the three deleted records comes back, so only the
    // beginning of the title is compared.
    QVERIFY(editor->titleEdit->toSimpleHtml().startsWith(QStringLiteral("Title ")));
    QCOMPARE(editor->numberEdit->toPlainText(), QStringLiteral("1"));
    window->delrecord();
    QCOMPARE(model->recordNumber(), 0);
    QVERIFY(!editor->showsRecord());

    // A new record brings the fields back.
    window->newRecord();
    QVERIFY(editor->showsRecord());
    QVERIFY(editor->titleEdit->isEnabled());
    QVERIFY(editor->saveButton->isEnabled());
    window.reset();
    // The new record was shown but nothing was typed into it, so closing the window stores
    // nothing.
    QCOMPARE(storedCounts(path).first, 0);
}

void tst_RecordGlue::noRecordTakesNoText_data()
{
    // The text is compared in the chain of conditions in the test. A name that matches none of
    // them ends in the last branch, which sends a link, as the two link rows do.
    QTest::addColumn<QString>("command");
    QTest::newRow("erase record") << QStringLiteral("erase");
    QTest::newRow("paste record") << QStringLiteral("paste");
    QTest::newRow("book input") << QStringLiteral("book");
    QTest::newRow("editor input") << QStringLiteral("editor");
    QTest::newRow("page input") << QStringLiteral("page");
    QTest::newRow("date input") << QStringLiteral("date");
    QTest::newRow("web link") << QStringLiteral("web link");
    QTest::newRow("file link") << QStringLiteral("file link");
    QTest::newRow("register link") << QStringLiteral("register link");
    // Text that reaches a field some other way is still never stored.
    QTest::newRow("typed") << QStringLiteral("typed");
}

// With every record deleted, the editor's commands that fill fields put nothing into them,
// and no later save stores a record from them.
void tst_RecordGlue::noRecordTakesNoText()
{
    QFETCH(QString, command);
    QString path = createFile("none.ref", 3);
    QScopedPointer<MainWindow> window(openWindow(path));
    DataModel* model = window->recordModel();
    window->rowActivated(model->index(1, 1));
    RecordView* editor = window->recordEditor();
    QVERIFY(editor != nullptr);
    // The Record menu was opened while a record was shown.
    QMetaObject::invokeMethod(editor, "setRecordMenu");
    // The records are deleted after the menu was set up. A disabled action ignores trigger(), so
    // the actions must still be in the state of a shown record for the commands themselves to be
    // tested.
    for (int n = 1; n <= 3; ++n)
        model->select(n);
    window->delManyRec();
    QCOMPARE(model->recordNumber(), 0);
    QVERIFY(!editor->showsRecord());
    // A complete record with all its lines, so that the paste cannot fail because of its text.
    QApplication::clipboard()->setText(QStringLiteral(
        "TransferFile 1 1 other 1\n26/01/01\nPasted A\nPasted title\nJ Paste 1:1\n2001\n \n \n "
        "\nEJ\n \n \n \n \n\n"));
    // Confirms each request with a usable text. Fields that stay empty then show that the command
    // held back, and not that the user cancelled.
    TextInput::setHandler([](const TextInput::Request&) {
        TextInput::Answer typed;
        typed.ok = true;
        typed.text = QStringLiteral("26/01/02");
        return typed;
    });
    // The file really exists, so a link to it cannot be turned down because nothing is there.
    QFile linked(folder->filePath("paper.pdf"));
    QVERIFY(linked.open(QIODevice::WriteOnly));
    linked.close();
    QString link = command == QLatin1String("web link") ? QStringLiteral("https://example.org/a")
                                                        : linked.fileName();
    // Each command is called as directly as possible. For the typed row the text is inserted by
    // code, because a disabled field takes no keys.
    if (command == QLatin1String("erase"))
        editor->eraseRecordAct->trigger();
    else if (command == QLatin1String("paste"))
        editor->pasteRecordAct->trigger();
    else if (command == QLatin1String("book"))
        editor->enterBook();
    else if (command == QLatin1String("editor"))
        editor->enterEditor();
    else if (command == QLatin1String("page"))
        editor->enterPage();
    else if (command == QLatin1String("date"))
        editor->enterDate();
    else if (command == QLatin1String("typed"))
        editor->titleEdit->insertPlainText(QStringLiteral("typed"));
    else if (command == QLatin1String("register link")) {
        int dialogs = 0;
        DialogRunner::setRunner([&dialogs](QDialog&) {
            ++dialogs;
            return int(QDialog::Rejected);
        });
        asked.clear();
        editor->registerLinkAct->trigger();
        DialogRunner::setRunner(nullptr);
        // Told at once, before a file is chosen for nothing.
        QCOMPARE(dialogs, 0);
        QCOMPARE(asked.size(), 1);
    } else
        emit editor->enterLink(link);
    // Taken out before the checks, so that a failed one does not leave the handler to the next
    // row.
    TextInput::setHandler(nullptr);
    QVERIFY(!editor->showsRecord());
    for (DataEdit* field : { editor->dateEdit, editor->authorEdit, editor->titleEdit,
             editor->sourceEdit, editor->memoEdit }) {
        // The typed text may stay in its field, since it was put there past the editor. What
        // counts for that row is that it is never stored, which the end of the test checks.
        QVERIFY2(command == QLatin1String("typed") || field->toPlainText().isEmpty(),
            qPrintable(field->objectName()));
        QVERIFY2(!field->isEnabled(), qPrintable(field->objectName()));
    }
    // Commands that save the editor's edits first.
    QVERIFY(window->saveEditedRecord(false));
    // The call above reports success with nothing to save, so it does not block the commands that
    // wait for it. Moving on is the second way to a save and must store nothing either.
    window->goForward();
    QCOMPARE(model->itemModified(), 0);
    QCOMPARE(model->recordNumber(), 0);
    window.reset();
    // None listed and three deleted: the deleted records are still in the file, and none was added
    // to either count.
    QCOMPARE(storedCounts(path), qMakePair(0, 3));
}

VORN_TEST_MAIN(tst_RecordGlue)
#include "tst_recordglue.moc"
