// The record editor shows the record at the list's current row, and what is typed goes into
// that record, whatever changed the rows in between: a save that added a record, a sort, a
// deletion, an import, a reader's reload. The record model and the other list models of the
// windows stay sound under Qt's own model tester through every command that changes them.
#include "database.h"
#include "dataedit.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "listview.h"
#include "mainwindow.h"
#include "messages.h"
#include "recordview.h"
#include "replacedialog.h"
#include "settings.h"
#include "textimportdialog.h"
#include "today.h"
#include "transfertext.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDataWidgetMapper>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>
#include <functional>
#include <memory>
#include "datafilefixture.h"
#include "testsupport.h"

namespace
{

QString storedTitle(const QString& path, int logical)
{
    DataModel model;
    model.setDatabaseFileNames(path);
    if (model.openDatabase(QIODevice::ReadOnly) != 0)
        return QStringLiteral("<cannot open>");
    model.initializeDatabase();
    tagDataItems record;
    model.clearItems(&record, PlainAccess);
    if (model.getRecord(logical, &record) != 0)
        return QStringLiteral("<cannot read>");
    return record.item[2];
}

// The stored titles in list order.
QStringList storedTitles(const QString& path)
{
    DataModel model;
    model.setDatabaseFileNames(path);
    if (model.openDatabase(QIODevice::ReadOnly) != 0)
        return { QStringLiteral("<cannot open>") };
    model.initializeDatabase();
    QStringList titles;
    for (int n = 1; n <= model.recordNumber(); ++n) {
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        titles << (model.getRecord(n, &record) == 0 ? record.item[2] : QStringLiteral("<?>"));
    }
    return titles;
}

// The title of the record at a row as the window's model holds it now.
QString listedTitle(DataModel* model, int row)
{
    tagDataItems record;
    model->clearItems(&record, PlainAccess);
    return model->getRecord(row + 1, &record) == 0 ? record.item[2] : QStringLiteral("<?>");
}

QString transferTextOf(const QString& title)
{
    tagDataItems record;
    record.item[0] = QStringLiteral("26/05/10");
    record.item[1] = QStringLiteral("Paster P");
    record.item[2] = title;
    record.item[3] = QStringLiteral("J Paste 3:1-2");
    record.item[4] = QStringLiteral("2024");
    record.item[8] = QStringLiteral("EJ");
    return TransferText::firstLine(1, QStringLiteral("other"), { 1 })
        + TransferText::recordBlock(record);
}

void typeInto(DataEdit* edit, const QString& text)
{
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, text);
}

// Runs an import dialog's steps as its Start button does, to the end.
int importToEnd(TextImportDialog& dialog)
{
    dialog.loop();
    QElapsedTimer clock;
    clock.start();
    while (dialog.timer()->isActive() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return dialog.result();
}

} // namespace

// For the play in a real window beside this test (realwindow-editorfollowsrow.sh): a set of
// numbered records, and its records read back from the disk.
VORN_TEST_CHILD(editorfollowsrow_makeset)
{
    if (arguments.size() != 2)
        return 2;
    return createListedDataFile(arguments.at(0), arguments.at(1).toInt()).isEmpty() ? 1 : 0;
}

VORN_TEST_CHILD(editorfollowsrow_records)
{
    if (arguments.size() != 1)
        return 2;
    DataModel model;
    model.setDatabaseFileNames(arguments.at(0));
    if (model.openDatabase(QIODevice::ReadOnly) != 0)
        return 1;
    model.initializeDatabase();
    QTextStream out(stdout);
    for (int n = 1; n <= model.recordNumber(); ++n) {
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        if (model.getRecord(n, &record) != 0)
            return 1;
        out << n << '\t' << record.item[1] << '\t' << record.item[2] << '\n';
    }
    return 0;
}

class tst_EditorFollowsRow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void newRecordLeftByClick_data();
    void newRecordLeftByClick();
    void modelTesterWalk();
    void readerFollowsWhileEditing();
    void typingKeptAcrossDisplayReset();

private:
    MainWindow* openWindow(const QString& path);
    // A click on a row as the window system delivers it: the list takes the keyboard focus,
    // the press makes the row current and selects it, the release ends it.
    void clickRow(MainWindow* window, int row);
    // After a question, the window the box covered is active again and its focus widget
    // takes the keyboard back, as when a real box closes.
    bool boxGone(MainWindow* window);
    // Empty when the editor shows the record at the list's current row, else what it shows.
    QString editorOffRow(MainWindow* window);

    std::unique_ptr<QTemporaryDir> folder;
    QList<Messages::Request> asked;
    // Each question is put as a box would put it: a window of its own takes the keyboard
    // while it is up.
    bool boxesTakeFocus = true;
};

void tst_EditorFollowsRow::initTestCase()
{
    Today::set(QDate(2026, 5, 10));
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        if (boxesTakeFocus && request.kind == Messages::Question
            && QApplication::activeWindow() != nullptr) {
            QWidget box;
            box.setWindowTitle(request.title);
            box.show();
            box.activateWindow();
            if (!QTest::qWaitForWindowActive(&box))
                qWarning("The stand-in box was not activated");
        }
        return request.kind == Messages::Question ? QMessageBox::Ok : QMessageBox::Ok;
    });
    TextImportDialog::setRunHandler(importToEnd);
}

void tst_EditorFollowsRow::cleanupTestCase()
{
    TextImportDialog::setRunHandler(nullptr);
    DialogRunner::setRunner(nullptr);
}

void tst_EditorFollowsRow::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    Settings::setInitialDir(folder->filePath(".vorn"), folder->path());
    QDir().mkpath(folder->filePath(".vorn"));
    asked.clear();
    boxesTakeFocus = true;
    DataModel::setConfirmationNeeded(true);
}

void tst_EditorFollowsRow::cleanup()
{
    DialogRunner::setRunner(nullptr);
    QGuiApplication::clipboard()->clear();
    folder.reset();
}

MainWindow* tst_EditorFollowsRow::openWindow(const QString& path)
{
    auto* window = new MainWindow(0, false, true);
    QString file = path;
    if (window->openDataFiles(file, true, 0) != 0)
        return window;
    window->show();
    window->activateWindow();
    return window;
}

void tst_EditorFollowsRow::clickRow(MainWindow* window, int row)
{
    ListView* list = window->recordList();
    const QModelIndex index = list->model()->index(row, 1);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

bool tst_EditorFollowsRow::boxGone(MainWindow* window)
{
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return false;
    QCoreApplication::processEvents();
    return true;
}

QString tst_EditorFollowsRow::editorOffRow(MainWindow* window)
{
    const QModelIndex current = window->recordList()->currentIndex();
    RecordView* editor = window->recordEditor();
    if (!current.isValid())
        return QStringLiteral("the list has no current row");
    if (editor == nullptr)
        return QString();
    DataModel* model = window->recordModel();
    const int bound = editor->recordMapper()->currentIndex();
    const QString number = editor->numberEdit->toPlainText().trimmed();
    const QStringList selected = [&]() {
        QStringList rows;
        for (const QModelIndex& i : window->recordList()->selectionModel()->selectedRows())
            rows << QString::number(i.row());
        return rows;
    }();
    QString why;
    if (bound != current.row())
        why += QStringLiteral("the editor is bound to row %1; ").arg(bound);
    if (number != QString::number(current.row() + 1))
        why += QStringLiteral("its number reads %1; ").arg(number);
    if (selected != QStringList { QString::number(current.row()) })
        why += QStringLiteral("the list marks rows %1; ").arg(selected.join(QLatin1Char(',')));
    if (model->itemModified() == 0 && !editor->holdsTyping() && current.row() < model->recordNumber()
        && editor->titleEdit->toSimpleHtml() != listedTitle(model, current.row()))
        why += QStringLiteral("it shows the title \"%1\" of another record; ")
                   .arg(editor->titleEdit->toSimpleHtml());
    if (why.isEmpty())
        return QString();
    return QStringLiteral("list at row %1: ").arg(current.row()) + why;
}

void tst_EditorFollowsRow::newRecordLeftByClick_data()
{
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("leave");
    for (bool pasted : { false, true }) {
        for (const char* leave : { "Down", "back button", "click" })
            QTest::addRow("%s, then %s", pasted ? "pasted" : "typed", leave) << pasted
                                                                           << QString::fromLatin1(leave);
    }
}

// Open row 3, New record, type a title (or paste a record), click row 35 and answer OK:
// the new record is stored at the end, the editor shows row 35, and what is typed next is
// stored into record 35 when the user leaves it by Down, the back button or a click.
void tst_EditorFollowsRow::newRecordLeftByClick()
{
    QFETCH(bool, pasted);
    QFETCH(QString, leave);
    const QString path = createListedDataFile(folder->filePath("forty.ref"), 40);
    QVERIFY(!path.isEmpty());
    QScopedPointer<MainWindow> window(openWindow(path));
    QVERIFY(QTest::qWaitForWindowActive(window.data()));
    DataModel* model = window->recordModel();
    ListView* list = window->recordList();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    window->rowActivated(model->index(2, 1));
    window->newRecord();
    RecordView* editor = window->recordEditor();
    QVERIFY(editor != nullptr);
    QCOMPARE(list->currentIndex().row(), 40);
    QString fresh = QStringLiteral("Fresh title");
    if (pasted) {
        fresh = QStringLiteral("Pasted title");
        QGuiApplication::clipboard()->setText(transferTextOf(fresh));
        editor->pasteRecord();
        QVERIFY(boxGone(window.data()));
    } else {
        typeInto(editor->titleEdit, fresh);
    }
    asked.clear();
    clickRow(window.data(), 34);
    QVERIFY(list->hasFocus() || QApplication::activeWindow() != window.data());
    QVERIFY(boxGone(window.data()));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().text, QStringLiteral("Save the current data?"));
    QCOMPARE(model->recordNumber(), 41);
    QCOMPARE(list->currentIndex().row(), 34);
    const QString off = editorOffRow(window.data());
    QVERIFY2(off.isEmpty(), qPrintable(off));
    QCOMPARE(editor->titleEdit->toSimpleHtml(), QStringLiteral("Title 35"));

    list->setFocus(Qt::MouseFocusReason);
    typeInto(editor->titleEdit, QStringLiteral(" +typed"));
    if (leave == QLatin1String("Down")) {
        list->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(list, Qt::Key_Down);
    } else if (leave == QLatin1String("back button")) {
        editor->backwardButton->click();
    } else {
        clickRow(window.data(), 20);
    }
    QVERIFY(boxGone(window.data()));
    const QString after = editorOffRow(window.data());
    QVERIFY2(after.isEmpty(), qPrintable(after));
    window.reset();
    QCOMPARE(storedTitle(path, 35), QStringLiteral("Title 35 +typed"));
    QCOMPARE(storedTitle(path, 41), fresh);
    QCOMPARE(storedTitle(path, 1), QStringLiteral("Title 1"));
    QCOMPARE(storedTitle(path, 3), QStringLiteral("Title 3"));
}

// Every command that changes the record model, in a user's order, with Qt's model tester
// over the record model: it reports nothing, and after each step the editor shows the
// list's current row. The sort takes every list column the window shows.
void tst_EditorFollowsRow::modelTesterWalk()
{
    const QString path = createListedDataFile(folder->filePath("walk.ref"), 12);
    QVERIFY(!path.isEmpty());
    QScopedPointer<MainWindow> window(openWindow(path));
    QVERIFY(QTest::qWaitForWindowActive(window.data()));
    DataModel* model = window->recordModel();
    ListView* list = window->recordList();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    window->rowActivated(model->index(2, 1));
    RecordView* editor = window->recordEditor();
    QVERIFY(editor != nullptr);
    const auto check = [&](const char* step) {
        QVERIFY2(boxGone(window.data()), step);
        const QString off = editorOffRow(window.data());
        QVERIFY2(off.isEmpty(), qPrintable(QLatin1String(step) + QStringLiteral(": ") + off));
    };

    window->newRecord();
    typeInto(editor->titleEdit, QStringLiteral("Walked new"));
    check("new record");
    clickRow(window.data(), 5);
    check("save by a click");
    QCOMPARE(model->recordNumber(), 13);
    QCOMPARE(listedTitle(model, 12), QStringLiteral("Walked new"));

    typeInto(editor->titleEdit, QStringLiteral(" down"));
    list->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(list, Qt::Key_Down);
    check("Down");
    QCOMPARE(list->currentIndex().row(), 6);
    QCOMPARE(listedTitle(model, 5), QStringLiteral("Title 6 down"));

    typeInto(editor->titleEdit, QStringLiteral(" back"));
    editor->backwardButton->click();
    check("back button");
    QCOMPARE(listedTitle(model, 6), QStringLiteral("Title 7 back"));

    window->newRecord();
    QGuiApplication::clipboard()->setText(transferTextOf(QStringLiteral("Walked paste")));
    editor->pasteRecord();
    check("paste a record");
    clickRow(window.data(), 3);
    check("save a pasted record by a click");
    QCOMPARE(model->recordNumber(), 14);

    window->delrecord();
    check("delete");
    QCOMPARE(model->recordNumber(), 13);
    window->restoreRec();
    check("restore");
    QCOMPARE(model->recordNumber(), 14);

    // Each list column the window shows, clicked twice, with typing pending before the first.
    QHeaderView* header = list->horizontalHeader();
    typeInto(editor->titleEdit, QStringLiteral(" sorted"));
    const QString sortedTitle = editor->titleEdit->toSimpleHtml();
    int sorts = 0;
    for (int column = 1; column < model->columnCount(); ++column) {
        if (list->isColumnHidden(column) || model->getItemID(column) < 0)
            continue;
        for (int click = 0; click < 2; ++click) {
            const QPoint at(header->sectionViewportPosition(column) + 4, header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
            check(qPrintable(QStringLiteral("sort by column %1").arg(column)));
            ++sorts;
        }
    }
    QVERIFY(sorts >= 2);
    QVERIFY(storedTitles(path).contains(sortedTitle));
    QCOMPARE(editor->titleEdit->toSimpleHtml(), sortedTitle);

    // An import adds records behind the list's end.
    const QString tagged = folder->filePath("tagged.txt");
    QVERIFY(TestSupport::writeAll(tagged, "AU  - Imported A\nTI  - Imported one\nDP  - 2020\n\n"
                                          "AU  - Imported B\nTI  - Imported two\nDP  - 2021\n"));
    typeInto(editor->titleEdit, QStringLiteral(" imp"));
    QString file = tagged;
    tagPlugin none;
    QCOMPARE(
        window->startImport(file, &none, TextImportDialog::TaggedText, 2, 0, CodeUtf8, 0, false), 2);
    check("import");
    QCOMPARE(model->recordNumber(), 16);
    // What was typed before the import is stored into its record.
    editor->saveButton->click();
    check("save after the import");
    QVERIFY(storedTitles(path).contains(sortedTitle + QStringLiteral(" imp")));

    // Replace over every record's title.
    DialogRunner::setRunner([](QDialog& dialog) {
        auto* replace = qobject_cast<ReplaceDialog*>(&dialog);
        if (replace == nullptr)
            return int(QDialog::Rejected);
        replace->itemBox->setCurrentIndex(replace->itemBox->findText(
            QStringLiteral("Title"), Qt::MatchContains));
        replace->commandEdit->setText(QStringLiteral("Title"));
        replace->replaceEdit->setText(QStringLiteral("Heading"));
        replace->startFind();
        return replace->result();
    });
    window->replace();
    DialogRunner::setRunner(nullptr);
    check("replace");
    QVERIFY(storedTitles(path).contains(QStringLiteral("Heading 1")));

    // The windows that list the window's records: the selected records and a find's result,
    // each with Qt's model tester over its own model and each of its rows made current in
    // turn, which the main list and the editor follow.
    window->jump(2);
    window->select();
    window->jump(5);
    window->select();
    model->prepareFind();
    model->setFound(0);
    for (int n : { 1, 4, 6 })
        model->setFound(model->physicalNumber(n));
    model->setFindResult(3, QStringLiteral("T:Heading"), QString());
    QStringList offRow;
    int listings = 0;
    DialogRunner::setRunner([&](QDialog& dialog) {
        auto* view = dialog.findChild<QTableView*>();
        if (view == nullptr)
            return int(QDialog::Rejected);
        ++listings;
        QAbstractItemModelTester listed(
            view->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        if (auto* follow = dialog.findChild<QCheckBox*>(QStringLiteral("synchronizeBox")))
            follow->setChecked(true);
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            view->setCurrentIndex(view->model()->index(row, 1));
            const QString off = editorOffRow(window.data());
            if (!off.isEmpty())
                offRow << dialog.objectName() + QStringLiteral(" row %1: ").arg(row) + off;
        }
        return int(QDialog::Rejected);
    });
    window->showSelected();
    check("the selected records");
    window->showFindResult(model->findTurn());
    check("a find's result");
    DialogRunner::setRunner(nullptr);
    QCOMPARE(listings, 2);
    QVERIFY2(offRow.isEmpty(), qPrintable(offRow.join(QLatin1Char('\n'))));

    // New record, typing, and a click on the row for a new record itself: nothing moves.
    window->newRecord();
    typeInto(editor->titleEdit, QStringLiteral("Last one"));
    clickRow(window.data(), 2);
    check("last save by a click");
    window.reset();
    QVERIFY(storedTitles(path).contains(QStringLiteral("Last one")));
}

// A reader follows the writer's saves while its own editor is open: its editor goes on
// showing the row its list marks, and the record model stays sound.
void tst_EditorFollowsRow::readerFollowsWhileEditing()
{
    boxesTakeFocus = false;
    const QString path = createListedDataFile(folder->filePath("shared.ref"), 8);
    QVERIFY(!path.isEmpty());
    QScopedPointer<MainWindow> writer(new MainWindow(0, false, false));
    QString file = path;
    QCOMPARE(writer->openDataFiles(file, true, 0), 0);
    QScopedPointer<MainWindow> reader(new MainWindow(0, false, false));
    file = path;
    QCOMPARE(reader->openDataFiles(file, true, 0), 0);
    QVERIFY(!reader->recordModel()->databaseWritable());
    reader->show();
    DataModel* shown = reader->recordModel();
    QAbstractItemModelTester tester(shown, QAbstractItemModelTester::FailureReportingMode::QtTest);
    reader->recordList()->setCurrentIndex(shown->index(4, 1));
    reader->rowActivated(shown->index(4, 1));
    QVERIFY(reader->recordEditor() != nullptr);

    writer->rowActivated(writer->recordModel()->index(0, 1));
    writer->newRecord();
    typeInto(writer->recordEditor()->titleEdit, QStringLiteral("Written new"));
    writer->recordEditor()->saveButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(shown->recordNumber(), 9, 5000);
    QString off = editorOffRow(reader.data());
    QVERIFY2(off.isEmpty(), qPrintable(off));
    QCOMPARE(reader->recordEditor()->titleEdit->toSimpleHtml(), QStringLiteral("Title 5"));

    // The writer deletes a record before the reader's: the reader keeps its record.
    writer->deleteRecords({ 1 }, false);
    QTRY_COMPARE_WITH_TIMEOUT(shown->recordNumber(), 8, 5000);
    off = editorOffRow(reader.data());
    QVERIFY2(off.isEmpty(), qPrintable(off));
    QCOMPARE(reader->recordEditor()->titleEdit->toSimpleHtml(), QStringLiteral("Title 5"));
    QCOMPARE(reader->recordList()->currentIndex().row(), 3);
}

// A display command resets the record model while a record is being typed: the list comes
// back to its row, and what was typed is stored into that record by the next save.
void tst_EditorFollowsRow::typingKeptAcrossDisplayReset()
{
    boxesTakeFocus = false;
    const QString path = createListedDataFile(folder->filePath("display.ref"), 6);
    QVERIFY(!path.isEmpty());
    QScopedPointer<MainWindow> window(openWindow(path));
    DataModel* model = window->recordModel();
    window->rowActivated(model->index(3, 1));
    RecordView* editor = window->recordEditor();
    QVERIFY(editor != nullptr);
    typeInto(editor->titleEdit, QStringLiteral(" kept"));
    window->setPaintLine(true);
    QTRY_VERIFY(window->recordList()->currentIndex().isValid());
    QCOMPARE(window->recordList()->currentIndex().row(), 3);
    QCOMPARE(editor->titleEdit->toSimpleHtml(), QStringLiteral("Title 4 kept"));
    editor->saveButton->click();
    const QString off = editorOffRow(window.data());
    QVERIFY2(off.isEmpty(), qPrintable(off));
    window.reset();
    QCOMPARE(storedTitle(path, 4), QStringLiteral("Title 4 kept"));
}

VORN_TEST_MAIN(tst_EditorFollowsRow)
#include "tst_editorfollowsrow.moc"
