/*
 * Drives the record editor window and its dialogs through their actions, buttons, keys, clipboard
 * and drops, then compares what the widgets show with what the data model stores. Fixture builds a
 * new three-record file in its own temporary folder and hands out editors on a chosen row;
 * create() has to succeed before anything else is used. Messages, text prompts and dialogs are
 * answered by handlers, so a test need not wait for a user, and the messages gather in told for
 * the test to check. Tests of stored values save, read another row, and only then read the edited
 * row back.
 */
#include "dataedit.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "keydefinitiondialog.h"
#include "messages.h"
#include "modelfixture.h"
#include "recorddelegate.h"
#include "recordview.h"
#include "remarkdialog.h"
#include "settings.h"
#include "testsupport.h"
#include "textinput.h"
#include "texttags.h"
#include "today.h"
#include "userdefinedgroupdialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDataWidgetMapper>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QToolBar>
#include <QUrl>
#include <QtTest>

namespace
{

// A data file of three records, the last one in the first user-defined group.
struct Fixture {
    // Members are destroyed in reverse order, so the model goes before the folder that holds its
    // data file is removed.
    QTemporaryDir folder;
    DataModel model;
    // Kept after create() because reopenReadOnly() opens the same file again.
    QString path;

    // Returns false if the folder, the settings or the data file could not be set up. The settings
    // are directed into the temporary folder first, so a test starts from the defaults and not
    // from what an earlier test saved.
    bool create()
    {
        ModelFixture::setUpProgram();
        if (!folder.isValid() || !ModelFixture::useSettingsIn(folder))
            return false;
        path = folder.filePath("view.ref");
        return !ModelFixture::createFile(model, path, QVector<bool>(4, true), 3,
            [](int k, tagDataItems& r) {
                // k counts from 1, so row 0 holds "Title 1" and row 2 holds "Title 3".
                r.item[1] = QStringLiteral("Smith J");
                r.item[2] = QStringLiteral("Title %1").arg(k);
                r.item[3] = QStringLiteral("J Biol 12");
                // "EJ" is shown at index 0 of the group box and "E1" at index 7, the first
                // user-defined group; the group tests rely on both.
                r.item[8] = k == 3 ? QStringLiteral("E1") : QStringLiteral("EJ");
            }).isEmpty();
    }

    // Opens the file of create() again without write access. Call it before view(), so that the
    // editor is built on a model that is already read-only.
    void reopenReadOnly()
    {
        model.closeDatabase();
        model.setDatabaseFileNames(path);
        model.openDatabase(QIODevice::ReadOnly);
        model.invalidate();
    }

    // Returns a new editor on the given zero-based row; the caller owns it. It works on this
    // fixture's model, so tests declare the fixture before the pointer, and the editor is
    // destroyed first.
    RecordView* view(int row = 0)
    {
        QString program = folder.path();
        return new RecordView(&model, program, true, true, model.index(row, 0));
    }
};

// The editor with its drop handler reachable, as a drag from a file manager reaches it.
class DropTarget : public RecordView
{
public:
    using RecordView::RecordView;
    // dropEvent() is protected in QWidget. Calling it from a subclass delivers the event directly,
    // with no real drag and no shown window.
    void drop(QDropEvent* event) { dropEvent(event); }
};

// isVisibleTo() tells whether a bar would appear if the view were shown, so this also works on a
// view that never was. The titles keep the order in which findChildren() returns the bars, and
// toolBars() compares that order.
QStringList visibleToolBars(RecordView* view)
{
    QStringList titles;
    for (QToolBar* bar : view->findChildren<QToolBar*>()) {
        if (bar->isVisibleTo(view))
            titles << bar->windowTitle();
    }
    return titles;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data
// supplies the rows for the slot named before the suffix, and cleanup() runs after each row, not
// just after each function.
class tst_RecordView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void readOnlyRecordMenu();
    void autoDateEditMenu();
    void toolBars();
    void droppedFilesBecomeLinks();
    void groupAndRemarkCommits();
    void viewOptionsSurvive();
    void listEditor();
    void commentNoteSwitch();
    void enterDate_data();
    void enterDate();
    void convertString_data();
    void convertString();
    void separatorInput();
    void overflowWarning();
    void keyDefinitionDialog();
    void remarkDialog();
    void remarkDialogKeys();
    void remarkCapacity_data();
    void remarkCapacity();
    void pastedRecordHeldToCapacities();
    void pastedDateHeldToCapacity();
    void itemTextCut_data();
    void itemTextCut();
    void copyPasteCarriesLineBreaks();
    void copyPasteKeepsEveryUnit_data();
    void copyPasteKeepsEveryUnit();
    void userDefinedGroups();
    void groupsDialogKeepsShownGroup_data();
    void groupsDialogKeepsShownGroup();
    void twoWindowsKeepEachOthersSwitches();
    void twoWindowsKeepEachOthersGroupNames();

private:
    // The message requests since the last cleanup(), oldest first. Tests check its size or that it
    // is empty, so a message nobody expected fails them too.
    QList<Messages::Request> told;
};

// Installed once for the whole run. It answers Ok to every request, questions included, which is
// what lets a paste that asks first go ahead.
void tst_RecordView::initTestCase()
{
    Messages::setHandler([this](const Messages::Request& r) {
        told << r;
        return QMessageBox::Ok;
    });
}

// A failed check returns from the test at once, so resetting belongs here and not at the end of
// each test. The text input and dialog handlers capture locals of the test by reference and must
// not outlive it. The invalid date takes back the fixed day.
void tst_RecordView::cleanup()
{
    told.clear();
    TextInput::setHandler(nullptr);
    DialogRunner::setRunner(nullptr);
    Today::set(QDate());
}

// The enabled state is worked out when the menu is about to open, so the test emits aboutToShow()
// instead of opening the menu.
void tst_RecordView::readOnlyRecordMenu()
{
    Fixture f;
    QVERIFY(f.create());
    f.reopenReadOnly();
    QVERIFY(!f.model.databaseWritable());
    QScopedPointer<RecordView> view(f.view());
    // The clipboard holds text with the header of a copied record. Paste is therefore refused
    // because the file is read-only, not because there is nothing to paste.
    QApplication::clipboard()->setText(QStringLiteral("TransferFile 1\nx\n"));
    emit view->recordMenu()->aboutToShow();
    QVERIFY(!view->newRecordAct->isEnabled());
    QVERIFY(!view->eraseRecordAct->isEnabled());
    QVERIFY(!view->pasteRecordAct->isEnabled());

    // The same clipboard in a writable file enables Paste, and clearing the clipboard disables it
    // again, so both conditions are shown to count.
    Fixture w;
    QVERIFY(w.create());
    QScopedPointer<RecordView> writable(w.view());
    emit writable->recordMenu()->aboutToShow();
    QVERIFY(writable->pasteRecordAct->isEnabled());
    QApplication::clipboard()->clear();
    emit writable->recordMenu()->aboutToShow();
    QVERIFY(!writable->pasteRecordAct->isEnabled());
}

// With automatic dates on, entering a date by hand is disabled while the other input actions stay
// enabled.
void tst_RecordView::autoDateEditMenu()
{
    Fixture f;
    QVERIFY(f.create());
    f.model.setFileAutoDate(true);
    QScopedPointer<RecordView> view(f.view());
    emit view->editMenu()->aboutToShow();
    QVERIFY(!view->dateInputAct->isEnabled());
    QVERIFY(view->editorInputAct->isEnabled());
    // A general enabling must not switch the date action back on while automatic dates are set; it
    // comes back only once the setting is off.
    view->updateActions(true);
    QVERIFY(!view->dateInputAct->isEnabled());
    f.model.setFileAutoDate(false);
    view->updateActions(true);
    QVERIFY(view->dateInputAct->isEnabled());
    view->updateActions(false);
    QVERIFY(!view->newRecordAct->isEnabled() && !view->dictionaryAct->isEnabled());
}

// The first argument of setToolBar() decides here whether the bars show: the second stays true in
// both calls, and all four bars go.
void tst_RecordView::toolBars()
{
    Fixture f;
    QVERIFY(f.create());
    QScopedPointer<RecordView> view(f.view());
    QVERIFY(!view->hasAddinToolbar());
    // Without an add-in toolbar these two actions are null, so code that uses them has to test the
    // pointers first.
    QVERIFY(view->addinShowAct == nullptr && view->addinUpdateAct == nullptr);
    view->setToolBar(true, true);
    QCOMPARE(visibleToolBars(view.data()),
        QStringList({ "Record", "Edit", "Control", "Help" }));
    view->setToolBar(false, true);
    QVERIFY(visibleToolBars(view.data()).isEmpty());
    // The menu bar stays inside the window even on a platform that has a shared one, so its menus
    // can be read from the window itself.
    QVERIFY(!view->menuBar()->isNativeMenuBar());
    QStringList menus;
    for (QAction* a : view->menuBar()->actions())
        menus << a->text();
    QCOMPARE(menus,
        QStringList({ "Re&cord", "Display", "&Edit", "Find", "Select", "Tools", "Help" }));
}

void tst_RecordView::droppedFilesBecomeLinks()
{
    Fixture f;
    QVERIFY(f.create());
    QString program = f.folder.path();
    QScopedPointer<DropTarget> view(
        new DropTarget(&f.model, program, true, true, f.model.index(0, 0)));
    QStringList links;
    connect(view.data(), &RecordView::enterLink, this, [&links](QString& path) { links << path; });
    auto* data = new QMimeData;
    // The names are deliberately not in alphabetical order: a sort on the way to enterLink() would
    // make the comparison fail.
    data->setUrls({ QUrl::fromLocalFile("/tmp/b.pdf"), QUrl::fromLocalFile("/tmp/a.pdf") });
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    view->drop(&drop);
    QCOMPARE(links, QStringList({ "/tmp/b.pdf", "/tmp/a.pdf" }));
    QVERIFY(drop.isAccepted());
    // A QDropEvent does not own its mime data, so the test deletes it, after the last use of the
    // event.
    delete data;
}

// The two boxes commit on different signals: the group box when its index changes, the remark box
// each time an entry is activated, even the same one again.
void tst_RecordView::groupAndRemarkCommits()
{
    Fixture f;
    QVERIFY(f.create());
    QScopedPointer<RecordView> view(f.view());
    QSignalSpy changed(view.data(), &RecordView::recordDataChanged);
    // Setting the index a combo box already has emits no change, so nothing is committed.
    view->groupBox->setCurrentIndex(view->groupBox->currentIndex());
    QCOMPARE(changed.count(), 0);
    emit view->remarkBox->activated(0);
    emit view->remarkBox->activated(0);
    QCOMPARE(changed.count(), 2);
    // The signal carries the remark box's line edit and not the combo box, as the line edit is the
    // widget that holds the remark.
    QCOMPARE(changed.at(0).at(0).value<QWidget*>(), view->remarkBox->lineEdit());
    // The record is in group "EJ" at index 0, so index 2 is a real change. Item 8 is the group,
    // and its bit in the mask is 1 << 8 = 256.
    view->groupBox->setCurrentIndex(2);
    QCOMPARE(changed.count(), 3);
    QCOMPARE(f.model.itemModified() & (1 << 8), 1 << 8);
}

// The first view is gone before the second is made, so the second can only know the four options
// from what was saved.
void tst_RecordView::viewOptionsSurvive()
{
    Fixture f;
    QVERIFY(f.create());
    {
        QScopedPointer<RecordView> view(f.view());
        view->setDisplayFont(QFont());
        // isHidden() reports the widget's own state, so it gives an answer although the window is
        // never shown.
        QVERIFY(view->memoEdit->isHidden() && view->uidEdit->isHidden());
        view->showListAct->trigger();
        view->showRemarkAct->trigger();
        view->showMemoAct->trigger();
        view->showUidAct->trigger();
        QVERIFY(!view->memoEdit->isHidden() && !view->uidEdit->isHidden());
    }
    QScopedPointer<RecordView> next(f.view());
    QVERIFY(next->showListAct->isChecked() && next->showRemarkAct->isChecked()
        && next->showMemoAct->isChecked() && next->showUidAct->isChecked());
    // The check marks are tested before this call and the widgets after it, as in the first view.
    next->setDisplayFont(QFont());
    QVERIFY(!next->listEdit->isHidden());
    QVERIFY(!next->remarkBox->isHidden());
    QVERIFY(!next->memoEdit->isHidden());
    QVERIFY(!next->uidEdit->isHidden());
}

// Whichever way the List editor is opened or closed, the check mark of its display option follows.
// It opens by enterList() and by the input action, and closes by its abort button.
void tst_RecordView::listEditor()
{
    Fixture f;
    QVERIFY(f.create());
    QScopedPointer<RecordView> view(f.view());
    view->setDisplayFont(QFont());
    QVERIFY(view->listEdit->isHidden());
    view->enterList();
    QVERIFY(!view->listEdit->isHidden());
    QVERIFY(view->showListAct->isChecked());
    view->abortListButton->click();
    QVERIFY(view->listEdit->isHidden());
    QVERIFY(!view->showListAct->isChecked());
    view->listInputAct->trigger();
    QVERIFY(!view->listEdit->isHidden());
}

// The comment and the note take turns: one of the two is hidden at any time, and a new view begins
// with the comment.
void tst_RecordView::commentNoteSwitch()
{
    Fixture f;
    QVERIFY(f.create());
    QScopedPointer<RecordView> view(f.view());
    QVERIFY(view->noteEdit->isHidden() && !view->commentEdit->isHidden());
    view->commentLinkButton->click();
    QVERIFY(!view->noteEdit->isHidden() && view->commentEdit->isHidden());
    view->noteLinkButton->click();
    QVERIFY(view->noteEdit->isHidden() && !view->commentEdit->isHidden());
}

void tst_RecordView::enterDate_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    // The day is fixed in 2026, so years 26 and 27 lie on either side of the turn between the
    // centuries. Both have to be accepted.
    QTest::newRow("this century") << "26/12/31" << true;
    QTest::newRow("last century") << "27/01/01" << true;
    // 2000 is a leap year but 1900 was not, so this date passes only if 00 is read as 2000.
    QTest::newRow("leap 2000") << "00/02/29" << true;
    QTest::newRow("no leap 2001") << "01/02/29" << false;
    // Each part needs two digits. Month 19 has them but lies past 12, and text after a complete
    // date is refused as well.
    QTest::newRow("short year") << "1/02/03" << false;
    QTest::newRow("short month") << "01/2/03" << false;
    QTest::newRow("month 19") << "01/19/01" << false;
    QTest::newRow("trailing text") << "01/01/01x" << false;
}

void tst_RecordView::enterDate()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    Fixture f;
    QVERIFY(f.create());
    // Set before the action runs, since the prompt offers the current day: 4 March 2026 becomes
    // "26/03/04".
    Today::set(QDate(2026, 3, 4));
    QScopedPointer<RecordView> view(f.view());
    const QString before = view->dateEdit->toPlainText();
    QString offered;
    // Stands in for the prompt: it keeps the text offered and answers as if the user had typed the
    // row's text and confirmed.
    TextInput::setHandler([&](const TextInput::Request& r) {
        offered = r.text;
        return TextInput::Answer { true, typed };
    });
    view->dateInputAct->trigger();
    QCOMPARE(offered, QStringLiteral("26/03/04"));
    if (accepted) {
        QVERIFY(told.isEmpty());
        QCOMPARE(view->dateEdit->toPlainText(), typed);
        // 0x1fff has bits 0 to 12 set: an accepted date marks all thirteen items as modified, not
        // only the date.
        QCOMPARE(f.model.itemModified(), 0x1fff);
    } else {
        // A refused date gives one message and leaves both the field and the model as they were.
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.at(0).title, QStringLiteral("Entring Date field"));
        QCOMPARE(view->dateEdit->toPlainText(), before);
        QCOMPARE(f.model.itemModified(), 0);
    }
    // The field is read-only whether or not the date was accepted, because a date comes in through
    // the prompt and not by typing in the field.
    QVERIFY(view->dateEdit->isReadOnly());
}

void tst_RecordView::convertString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");
    // Type 0 makes a sentence: the first letter becomes a capital and the rest small, so "QUICK"
    // becomes "quick".
    QTest::newRow("0") << "the QUICK" << 0 << "The quick";
    // Type 1 capitalises each word. It also drops blanks at both ends and reduces a run of blanks
    // between words to one.
    QTest::newRow("1") << "  the  quick BROWN " << 1 << "The Quick Brown";
    QTest::newRow("2") << "aB1" << 2 << "AB1";
    QTest::newRow("3") << "aB1" << 3 << "ab1";
    QTest::newRow("4") << "aB1" << 4 << "Ab1";
    // A type outside 0 to 4 still converts the text instead of returning it unchanged.
    QTest::newRow("other") << "x y" << 9 << "X Y";
    QTest::newRow("empty") << "" << 1 << "";
}

void tst_RecordView::convertString()
{
    QFETCH(QString, text);
    QFETCH(int, type);
    QFETCH(QString, expected);
    Fixture f;
    QVERIFY(f.create());
    QScopedPointer<RecordView> view(f.view());
    QCOMPARE(view->convertString(text, type), expected);
}

// Each separator is added to the end of a field that already has text. The page mark follows on
// the same line after a blank; the editor and book marks begin a new line, stored as "<br>".
void tst_RecordView::separatorInput()
{
    Fixture f;
    QVERIFY(f.create());
    QScopedPointer<RecordView> view(f.view());
    view->pageInputAct->trigger();
    QCOMPARE(view->sourceEdit->toSimpleHtml(), QStringLiteral("J Biol 12 (pp) "));
    // The cursor ends up behind the mark, so the user can type the pages straight away.
    QVERIFY(view->sourceEdit->textCursor().atEnd());
    view->editorInputAct->trigger();
    QCOMPARE(view->authorEdit->toSimpleHtml(), QStringLiteral("Smith J<br>(Ed) "));
    view->bookInputAct->trigger();
    QCOMPARE(view->titleEdit->toSimpleHtml(), QStringLiteral("Title 1<br>(In) "));
}

void tst_RecordView::overflowWarning()
{
    Fixture f;
    QVERIFY(f.create());
    QScopedPointer<RecordView> view(f.view());
    // Zero gives no message, so the single message counted below belongs to the second call alone.
    view->overflowWarning(0);
    QVERIFY(told.isEmpty());
    view->overflowWarning(2);
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.at(0).title, QStringLiteral("Data field overflow"));
}

void tst_RecordView::keyDefinitionDialog()
{
    // True as the first argument checks the Ctrl+Enter button, and false as the second checks the
    // Tab button. The same two values come back in that order.
    KeyDefinitionDialog dialog(true, false);
    QVERIFY(dialog.ctrlEnterButton->isChecked());
    QVERIFY(dialog.tabButton->isChecked());
    dialog.okButton->click();
    // The dialog's own result() returns the two switches and hides the one of QDialog, so the
    // accept code needs the qualified call.
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
    QCOMPARE(dialog.result(), QVector<bool>({ true, false }));
}

void tst_RecordView::remarkDialog()
{
    Fixture f;
    QVERIFY(f.create());
    // With no saved list the dialog offers these three, so an added remark lands at row 3.
    QCOMPARE(RemarkDialog::getRemarks(),
        QStringList({ "copied", "not copied", "linked" }));
    {
        RemarkDialog dialog;
        // Fifteen characters against a capacity of eleven: "fifteen" is 7, the blank makes 8, and
        // "cha" fills it.
        dialog.remarkEdit->setText(QStringLiteral("fifteen chars!!"));
        dialog.addButton->click();
        QCOMPARE(dialog.remarkWidget->item(3)->text(), QStringLiteral("fifteen cha"));
        // The entry was already in the dialog's list, but Cancel leaves the saved list at three.
        dialog.cancelButton->click();
    }
    QCOMPARE(RemarkDialog::getRemarks().size(), 3);
    {
        RemarkDialog dialog;
        dialog.remarkEdit->setText(QStringLiteral("fifteen chars!!"));
        dialog.addButton->click();
        dialog.okButton->click();
        QCOMPARE(dialog.remarkStrings().last(), QStringLiteral("fifteen cha"));
    }
    QCOMPARE(RemarkDialog::getRemarks().last(), QStringLiteral("fifteen cha"));
    {
        RemarkDialog dialog;
        // removeItem() acts on the current row, so the row is set before each call. The further
        // call after the loop meets an empty list and has to do nothing.
        while (dialog.remarkWidget->count() > 0) {
            dialog.remarkWidget->setCurrentRow(0);
            dialog.removeItem();
        }
        dialog.removeItem();
        dialog.okButton->click();
    }
    // An emptied list is saved as empty; the three defaults do not come back.
    QCOMPARE(RemarkDialog::getRemarks(), QStringList());
}

void tst_RecordView::remarkDialogKeys()
{
    Fixture f;
    QVERIFY(f.create());
    RemarkDialog dialog;
    dialog.show();
    dialog.remarkEdit->setFocus();
    dialog.remarkEdit->setText(QStringLiteral("new"));
    // With text in the field, Return adds it to the list (three defaults and one make four) and
    // the dialog stays open.
    QTest::keyClick(&dialog, Qt::Key_Return);
    QCOMPARE(dialog.remarkWidget->count(), 4);
    QVERIFY(dialog.isVisible());
    dialog.remarkEdit->setText(QStringLiteral("ab"));
    dialog.remarkEdit->setCursorPosition(0);
    // Delete in the field removes a character of the text, not an entry of the list.
    QTest::keyClick(dialog.remarkEdit, Qt::Key_Delete);
    QCOMPARE(dialog.remarkEdit->text(), QStringLiteral("b"));
    QCOMPARE(dialog.remarkWidget->count(), 4);
    dialog.remarkEdit->clear();
    // With an empty field Return acts as OK: the dialog is accepted and the four remarks are
    // saved.
    QTest::keyClick(&dialog, Qt::Key_Return);
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
    QCOMPARE(RemarkDialog::getRemarks().size(), 4);
}

// A remark takes at most what a record's remark holds (11 units), in the remark dialog and
// in the editor's box: a box takes no more than that, and a longer remark from elsewhere
// (dropped into the dialog's list, kept in an older list) is cut with a word.
void tst_RecordView::remarkCapacity_data()
{
    // The first word picks the dialog or the editor, the second how the text gets in: by keys, or
    // whole from the list or the settings.
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("warned");
    const QString full = QStringLiteral("ABCDEFGHIJK");
    for (const char* way : { "dialog typed", "dialog dropped", "editor typed", "editor entry" }) {
        const QByteArray name(way);
        QTest::newRow(name + " at capacity") << QString(way) << full << full << false;
        // A box that is typed into just takes no more characters, so there is nothing to tell.
        // Text that arrives whole is cut afterwards, and that gives a message.
        const bool cutSaysSo = name.endsWith("dropped") || name.endsWith("entry");
        QTest::newRow(name + " one past") << QString(way) << full + "L" << full << cutSaysSo;
        QTest::newRow(name + " far past") << QString(way) << QStringLiteral("Read-carefully!")
                                          << QStringLiteral("Read-carefu") << cutSaysSo;
        // A typed tag costs what its stored form takes ("<b<i></i>>": ten units).
        QTest::newRow(name + " typed tag at capacity") << QString(way) << "A<b>" << "A<b>" << false;
        // "AB" and the stored tag need 2 + 10 = 12 units, one too many. Typing stops before the
        // ">", as "AB<b" is not yet a tag and costs only four; a cut drops the whole tag and
        // leaves "AB".
        QTest::newRow(name + " typed tag one past")
            << QString(way) << "AB<b>" << (cutSaysSo ? "AB" : "AB<b") << cutSaysSo;
    }
}

void tst_RecordView::remarkCapacity()
{
    QFETCH(QString, way);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QFETCH(bool, warned);
    Fixture f;
    QVERIFY(f.create());
    if (way.startsWith(QLatin1String("dialog"))) {
        RemarkDialog dialog;
        dialog.show();
        if (way.endsWith(QLatin1String("typed"))) {
            QTest::keyClicks(dialog.remarkEdit, text);
            dialog.addButton->click();
        } else {
            // Puts the text into the list without passing the field, as a drop does, so the cut
            // can only come with OK.
            dialog.remarkWidget->addItem(text);
        }
        dialog.okButton->click();
        QCOMPARE(RemarkDialog::getRemarks().last(), stored);
        QCOMPARE(told.size(), warned ? 1 : 0);
        // The message quotes the whole text, including the part that was cut.
        if (warned)
            QVERIFY2(told.at(0).text.contains(text), qPrintable(told.at(0).text));
        return;
    }
    if (way.endsWith(QLatin1String("entry"))) {
        // The long entry has to be in the settings before the view is made, so that the remark box
        // offers it at index 0.
        Settings settings;
        settings.write(
            QStringLiteral("setting"), QStringLiteral("remarkString"), QStringList { text });
    }
    QScopedPointer<RecordView> view(f.view());
    view->show();
    QLineEdit* box = view->remarkBox->lineEdit();
    if (way.endsWith(QLatin1String("typed"))) {
        box->clear();
        QTest::keyClicks(box, text);
    } else {
        // setCurrentIndex() does not emit activated(), which stands for a choice by the user, so
        // the test emits it itself.
        view->remarkBox->setCurrentIndex(0);
        emit view->remarkBox->activated(0);
    }
    // The box shows what the record will hold.
    QCOMPARE(box->text(), stored);
    QCOMPARE(told.size(), warned ? 1 : 0);
    if (warned) {
        QCOMPARE(told.at(0).title, QStringLiteral("Data field overflow"));
        QVERIFY2(told.at(0).text.contains(QStringLiteral("[Remark]")), qPrintable(told.at(0).text));
    }
    QCOMPARE(f.model.saveData(), 1);
    // Reading row 1 makes the model leave the edited record, so that row 0 is read anew below.
    f.model.data(f.model.index(1, 9), Qt::EditRole);
    // The record holds the remark in its stored form, in which a typed "<b>" is longer than it
    // looks; shownItemText() turns that back into what the box shows.
    QCOMPARE(f.model.data(f.model.index(0, 9), Qt::EditRole).toString(),
        DataModel::plainItemText(stored));
    QCOMPARE(shownItemText(f.model.data(f.model.index(0, 9), Qt::EditRole).toString()), stored);
}

// A record pasted into the editor is held to the capacities as typing is, with the same
// warning for each field cut.
void tst_RecordView::pastedRecordHeldToCapacities()
{
    Fixture f;
    QVERIFY(f.create());
    QScopedPointer<RecordView> view(f.view());
    // 199 letters fill the List exactly, so the "MN" added below is the part that has to go.
    const QString list = QString(199, QLatin1Char('L'));
    QStringList items { "24/05/10", "Brown K", "Pasted title", "J Biol 12", "2001", "", "",
        list + "MN", "EJ", "Read-carefully!", "", "", "" };
    QString text = QStringLiteral("TransferFile 1\n");
    // One line for each item after the header. An empty item is written as a single blank, because
    // an empty line ends the record.
    for (const QString& item : std::as_const(items))
        text += (item.isEmpty() ? QStringLiteral(" ") : item) + QLatin1Char('\n');
    QApplication::clipboard()->setText(text + QLatin1Char('\n'));
    // As the main window hands the pasted record to the model.
    connect(view.data(), &RecordView::recordModified, &f.model,
        [&f](DATAITEMS* record) { f.model.dataModified(record); });
    view->pasteRecord();
    QStringList warned;
    // A paste also asks a question, so only the overflow messages are picked out. Each names its
    // field in square brackets, and the two section() calls cut out the name: "[Remark]" gives
    // "Remark".
    for (const Messages::Request& r : std::as_const(told)) {
        if (r.title == QStringLiteral("Data field overflow"))
            warned << r.text.section(QLatin1Char(']'), 0, 0).section(QLatin1Char('['), 1);
    }
    QCOMPARE(warned, QStringList({ "List(alphabet.)", "Remark" }));
    QCOMPARE(view->remarkBox->lineEdit()->text(), QStringLiteral("Read-carefu"));
    QCOMPARE(view->listEdit->toPlainText(), list);
    // Up to here only the widgets were compared. Saving and reading another row checks that the
    // cut values are also what the record holds, and that an item within its capacity came through
    // whole.
    QCOMPARE(f.model.saveData(), 1);
    f.model.data(f.model.index(1, 9), Qt::EditRole);
    QCOMPARE(
        f.model.data(f.model.index(0, 9), Qt::EditRole).toString(), QStringLiteral("Read-carefu"));
    QCOMPARE(f.model.data(f.model.index(0, 7), Qt::EditRole).toString(), list);
    QCOMPARE(
        f.model.data(f.model.index(0, 2), Qt::EditRole).toString(), QStringLiteral("Pasted title"));
}

// The date is cut to its capacity like the other pasted items, and with the same word.
void tst_RecordView::pastedDateHeldToCapacity()
{
    Fixture f;
    QVERIFY(f.create());
    QScopedPointer<RecordView> view(f.view());
    connect(view.data(), &RecordView::recordModified, &f.model,
        [&f](DATAITEMS* record) { f.model.dataModified(record); });
    // The record ends at the empty line after three items. The date has ten units and room for
    // eight, so "2024/05/" is left.
    QApplication::clipboard()->setText(
        QStringLiteral("TransferFile 1\n2024/05/10\nBrown K\nPasted title\n\n"));
    view->pasteRecord();
    QStringList warned;
    for (const Messages::Request& r : std::as_const(told)) {
        if (r.title == QStringLiteral("Data field overflow"))
            warned << r.text.section(QLatin1Char(']'), 0, 0).section(QLatin1Char('['), 1);
    }
    QCOMPARE(warned, QStringList { f.model.fieldName(0) });
    QCOMPARE(view->dateEdit->toPlainText(), QStringLiteral("2024/05/"));
}

// Typed, pasted and Paste-a-record titles past the capacity: the cut never leaves a piece
// of a tag, never takes a "<" of the text for one, never splits a pair, and closes an
// effect it cuts inside.
void tst_RecordView::itemTextCut_data()
{
    QTest::addColumn<QString>("way"); // "typed", "pasted" or "record"
    QTest::addColumn<int>("room"); // the capacity less the first run of "a"
    QTest::addColumn<QString>("input"); // after the "a": "{" starts italic, "}" ends it, "|" breaks
    QTest::addColumn<QString>("tail"); // what the stored title holds after the "a"
    const QString emoji = QString::fromUtf8("\U0001F600");
    // Only these two ways can carry formatting and line breaks: keys switch them on, and a copied
    // record holds them as tags.
    for (const char* way : { "typed", "record" }) {
        // "<i>" takes 3 units and "</i>" takes 4, which uses up all 7 and leaves no room for a
        // letter, so the italic is dropped altogether.
        QTest::addRow("%s: italic just past the capacity", way) << way << 7 << "{bcd}efghij"
                                                                << "";
        // The opening tag alone would fit in 3 units, but it may not stay without its closing tag.
        QTest::addRow("%s: italic opened at the capacity", way) << way << 3 << "{b}"
                                                                << "";
        // 3 units for the opening tag, 2 letters and 4 for the closing tag make 9. With room for
        // 8, one letter is kept.
        QTest::addRow("%s: italic letters and closer fit", way) << way << 9 << "{bcd}efghij"
                                                                << "<i>bc</i>";
        QTest::addRow("%s: one italic letter and its closer fit", way) << way << 8 << "{bcd}efghij"
                                                                       << "<i>b</i>";
        // The whole italic part takes 3 + 3 + 4 = 10 units, and two plain letters fill the room of
        // 12.
        QTest::addRow("%s: italic whole, cut after it", way) << way << 12 << "{bcd}efghij"
                                                             << "<i>bcd</i>ef";
        // A line break is stored as "<br>", four units kept or dropped together. The "b" behind a
        // dropped break does not move up into the space left over.
        QTest::addRow("%s: line break across the capacity", way) << way << 1 << "|b"
                                                                 << "";
        QTest::addRow("%s: line break at the capacity", way) << way << 4 << "|b"
                                                             << "<br>";
    }
    // The 8 units end after "0.", so the "<" is kept as ordinary text and not taken for the start
    // of a tag.
    QTest::newRow("pasted: less-than across the capacity") << "pasted" << 8 << " (P < 0.001) more"
                                                           << " (P < 0.";
    QTest::newRow("pasted: less-than at the capacity") << "pasted" << 4 << " P<0.05"
                                                       << " P<0";
    QTest::newRow("record: less-than at the capacity") << "record" << 4 << " P<0.05"
                                                       << " P<0";
    // The emoji is two UTF-16 units. With room for one it is left out, and the "z" after it is not
    // kept either.
    QTest::newRow("pasted: pair across the capacity") << "pasted" << 1 << emoji + "z"
                                                      << "";
    QTest::newRow("record: pair across the capacity") << "record" << 1 << emoji + "z"
                                                      << "";
    QTest::newRow("record: pair at the capacity") << "record" << 2 << emoji + "z" << emoji;
    // A typed tag is stored as ten units ("<b<i></i>>"), kept whole or left out whole.
    for (const char* way : { "typed", "pasted" }) {
        // "x" and the stored tag need 11 units. With room for 10 the tag goes whole; with 12 it
        // stays and one more letter fits.
        QTest::addRow("%s: typed tag across the capacity", way) << way << 10 << "x<b>"
                                                                << "x";
        QTest::addRow("%s: typed tag at the capacity", way) << way << 12 << "x<b>yz"
                                                            << "x<b<i></i>>y";
    }
    QTest::newRow("record: typed tag across the capacity") << "record" << 10 << "x<b<i></i>>"
                                                           << "x";
}

void tst_RecordView::itemTextCut()
{
    QFETCH(QString, way);
    QFETCH(int, room);
    QFETCH(QString, input);
    QFETCH(QString, tail);
    Fixture f;
    QVERIFY(f.create());
    QScopedPointer<RecordView> view(f.view());
    view->show();
    connect(view.data(), &RecordView::recordModified, &f.model,
        [&f](DATAITEMS* record) { f.model.dataModified(record); });
    // The letters fill the title up to room units before its capacity, so the cut falls inside the
    // row's input whatever the capacity is.
    const int capacity = f.model.itemCapacity(2);
    const QString a(capacity - room, QLatin1Char('a'));
    DataEdit* title = view->titleEdit;
    if (way == QLatin1String("record")) {
        // A copied record carries its formatting as item text, so the marks of the row become tags
        // here. The title is the third line after the header.
        QString item = input;
        item.replace(QLatin1Char('{'), QLatin1String("<i>"));
        item.replace(QLatin1Char('}'), QLatin1String("</i>"));
        item.replace(QLatin1Char('|'), QLatin1String("<br>"));
        QApplication::clipboard()->setText(
            QStringLiteral("TransferFile 1\n24/05/10\nBrown K\n") + a + item + "\n\n");
        view->pasteRecord();
    } else {
        title->clear();
        title->setFocus();
        if (way == QLatin1String("pasted")) {
            QApplication::clipboard()->setText(a + input);
            title->paste();
        } else {
            // Only the row's input is typed key by key. setItemText() puts the long run in, and
            // the cursor has to go to its end first.
            title->setItemText(a);
            title->moveCursor(QTextCursor::End);
            for (const QChar c : input) {
                if (c == QLatin1Char('{') || c == QLatin1Char('}'))
                    QTest::keyClick(title, Qt::Key_I, Qt::ControlModifier);
                else if (c == QLatin1Char('|'))
                    QTest::keyClick(title, Qt::Key_Return, Qt::ControlModifier);
                else
                    QTest::keyClicks(title, QString(c));
            }
        }
        // An editor whose document is not marked as modified commits nothing, so the mark is set
        // before the title is handed to the model.
        title->document()->setModified(true);
        f.model.setEachItemData(title, f.model.index(0, 2));
    }
    QStringList warned;
    for (const Messages::Request& r : std::as_const(told)) {
        if (r.title == QStringLiteral("Data field overflow"))
            warned << r.text.section(QLatin1Char(']'), 0, 0).section(QLatin1Char('['), 1);
    }
    // One message for the title and none for another field, even where a tag and several letters
    // were dropped.
    QCOMPARE(warned, QStringList { f.model.fieldName(2) });
    // The characters left out are named.
    if (way != QLatin1String("record"))
        QVERIFY2(told.last().text.contains(QStringLiteral("Not kept: \"")),
            qPrintable(told.last().text));
    QCOMPARE(f.model.saveData(), 1);
    f.model.data(f.model.index(1, 2), Qt::EditRole);
    const QString stored = f.model.data(f.model.index(0, 2), Qt::EditRole).toString();
    QCOMPARE(stored, a + tail);
    // The capacity counts the stored form, tags included, and not the letters shown.
    QVERIFY(stored.size() <= capacity);
}

// A record copied with a line break in every kind of item is pasted into another record
// whole: no item moves into the next, and the List and the remark hold their breaks as
// "<br>", the form the store keeps and Send writes.
void tst_RecordView::copyPasteCarriesLineBreaks()
{
    Fixture f;
    QVERIFY(f.create());
    QScopedPointer<RecordView> from(f.view(0));
    from->show();
    // The nine editors that hold formatted text. The List takes plain text and the remark is a
    // line edit, so those two are filled on their own below.
    const QList<DataEdit*> rich { from->authorEdit, from->titleEdit, from->sourceEdit,
        from->yearEdit, from->keywordsEdit, from->commentEdit, from->memoEdit, from->noteEdit,
        from->uidEdit };
    // Both places marked %1 get the same number, so the first editor holds "0<br>x <i>0</i>".
    // Different texts show at once if an item lands in the wrong field.
    for (int i = 0; i < rich.size(); ++i)
        rich.at(i)->setItemText(QStringLiteral("%1<br>x <i>%1</i>").arg(i));
    from->listEdit->setPlainText(QStringLiteral("List one\nList two"));
    // A lone carriage return and a carriage return with a line feed each count as one break, so
    // three letters give two "<br>".
    from->remarkBox->lineEdit()->setText(QStringLiteral("a\rb\r\nc"));
    tagDataItems copied;
    // copyItems() fills a record that was cleared first, so nothing is compared that it did not
    // set.
    f.model.clearItems(&copied, 0);
    from->copyItems(&copied);
    QCOMPARE(copied.item[7], QStringLiteral("List one<br>List two"));
    QCOMPARE(copied.item[9], QStringLiteral("a<br>b<br>c"));
    from->copyRecord();
    const QString clip = QApplication::clipboard()->text();
    // One line end for the header, one for each item and one for the empty line that ends the
    // record. A raw line break inside an item would raise the count.
    QCOMPARE(clip.count(QLatin1Char('\n')), 1 + StoredItemCount + 1);
    // The first editor is closed before the paste, so the second can take the record from the
    // clipboard only.
    from.reset();

    QScopedPointer<RecordView> to(f.view(1));
    to->show();
    connect(to.data(), &RecordView::recordModified, &f.model,
        [&f](DATAITEMS* record) { f.model.dataModified(record); });
    to->pasteRecord();
    QVERIFY(!told.isEmpty());
    // The paste asks before it replaces the record, and that is the only kind of message allowed:
    // a cut item would be told in another kind.
    for (const Messages::Request& r : std::as_const(told))
        QVERIFY2(r.kind == Messages::Question, qPrintable(r.text));
    tagDataItems pasted;
    f.model.clearItems(&pasted, 0);
    to->copyItems(&pasted);
    for (int i = 0; i < StoredItemCount; ++i)
        QCOMPARE(pasted.item[i], copied.item[i]);
    QVERIFY(f.model.saveData() > 0);
    f.model.data(f.model.index(0, 2), Qt::EditRole);
    // The date and the group are left out here; they were compared above between the two editors.
    for (int i = 1; i < StoredItemCount; ++i) {
        if (i != 8)
            QCOMPARE(f.model.data(f.model.index(1, i), Qt::EditRole).toString(), copied.item[i]);
    }
}

// Backslashes, escapes written as text, tabs, line separators and lone surrogate halves in
// every item come through Copy this record and Paste a record as they were.
void tst_RecordView::copyPasteKeepsEveryUnit_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("backslashes") << QStringLiteral("a\\b \\\\ c\\");
    QTest::newRow("escapes as text") << QStringLiteral("\\n and \\t and \\\\n");
    QTest::newRow("tab") << QStringLiteral("a\tb");
    // A backslash just before a break or at the end of an item could be joined with what follows
    // it on the clipboard.
    QTest::newRow("backslash before a break") << QStringLiteral("a\\<br>b\\");
    // A high half first and a low half last, with a letter between them, so the two never form a
    // pair.
    QTest::newRow("lone halves") << QString(QChar(0xD800)) + QStringLiteral("x")
            + QString(QChar(0xDC00));
    QTest::newRow("pair") << QString::fromUtf8("\U0001F600 <i>x</i>");
    // Two blanks are text of their own and must not come back as an empty item.
    QTest::newRow("blank only") << QStringLiteral("  ");
    QTest::newRow("line separator") << QStringLiteral("a") + QChar(QChar::LineSeparator)
            + QStringLiteral("b\\");
}

void tst_RecordView::copyPasteKeepsEveryUnit()
{
    QFETCH(QString, text);
    Fixture f;
    QVERIFY(f.create());
    QScopedPointer<RecordView> from(f.view(0));
    from->show();
    const QList<DataEdit*> rich { from->authorEdit, from->titleEdit, from->sourceEdit,
        from->yearEdit, from->keywordsEdit, from->commentEdit, from->memoEdit, from->noteEdit,
        from->uidEdit };
    // showItem() fills an editor the way the delegate shows a stored item, so each row's text
    // counts as item text and its tags are read as formatting.
    for (DataEdit* edit : rich)
        RecordDelegate::showItem(edit, text);
    RecordDelegate::showItem(from->listEdit, text);
    from->remarkBox->lineEdit()->setText(text);
    tagDataItems copied;
    f.model.clearItems(&copied, 0);
    from->copyItems(&copied);
    from->copyRecord();
    from.reset();

    // No model is connected to recordModified() here: the test compares the two editors and not
    // the stored record.
    QScopedPointer<RecordView> to(f.view(1));
    to->show();
    to->pasteRecord();
    tagDataItems pasted;
    f.model.clearItems(&pasted, 0);
    to->copyItems(&pasted);
    for (int i = 0; i < StoredItemCount; ++i) {
        // The short items (the year, the remark) are held to their capacities.
        QString expected = copied.item[i];
        // Cuts the text in place. The row with escapes written as text has 17 units, for example,
        // so the remark keeps at most 11 of them.
        DataModel::cutToCapacity(expected, i);
        QCOMPARE(pasted.item[i], expected);
    }
}

void tst_RecordView::userDefinedGroups()
{
    Fixture f;
    QVERIFY(f.create());
    {
        UserDefinedGroupDialog dialog;
        dialog.setUserDefinedGroups(&f.model);
        // A group without a name still shows its number and colon. A name typed without them gets
        // them added, as groups() shows below.
        QCOMPARE(dialog.group1Edit->text(), QStringLiteral("1:"));
        dialog.group1Edit->setText(QStringLiteral("Unpublished"));
        dialog.cancelButton->click();
    }
    {
        Settings settings;
        // Cancel wrote nothing, not even the unchanged names.
        QVERIFY(!settings.contains(QStringLiteral("setting/group")));
    }
    UserDefinedGroupDialog dialog;
    dialog.setUserDefinedGroups(&f.model);
    dialog.group1Edit->setText(QStringLiteral("Unpublished"));
    // A cleared field does not remove the group; it is kept as "2:" without a name.
    dialog.group2Edit->clear();
    dialog.okButton->click();
    QCOMPARE(dialog.groups(), QStringList({ "1:Unpublished", "2:", "3:" }));
    // The user-defined groups follow the fixed ones, at index 7 to 9, and the model knows the new
    // name as soon as OK is pressed.
    QCOMPARE(f.model.groupString(7), QStringLiteral("1:Unpublished"));
    {
        Settings settings;
        QCOMPARE(settings.read(QStringLiteral("setting"), QStringLiteral("group")).toStringList(),
            dialog.groups());
    }
    // The third record belongs to the first user-defined group and still shows it.
    QScopedPointer<RecordView> view(f.view(2));
    QCOMPARE(view->groupBox->currentIndex(), 7);
    QCOMPARE(view->groupBox->currentText(), QStringLiteral("1:Unpublished"));
}

// OK in the user-defined groups dialog, the names changed or not, leaves the shown
// record's group as it is: the box shows it, and nothing is taken or asked about.
void tst_RecordView::groupsDialogKeepsShownGroup_data()
{
    // An empty rename means OK without a change. shownIndex is the place in the group box, group
    // the code that has to remain in the record.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("rename");
    QTest::addColumn<int>("shownIndex");
    QTest::addColumn<QString>("group");
    QTest::newRow("user-defined group, renamed") << 2 << "Unpublished" << 7 << "E1";
    QTest::newRow("user-defined group, not renamed") << 2 << "" << 7 << "E1";
    QTest::newRow("journal, renamed") << 0 << "Unpublished" << 0 << "EJ";
}

void tst_RecordView::groupsDialogKeepsShownGroup()
{
    QFETCH(int, row);
    QFETCH(QString, rename);
    QFETCH(int, shownIndex);
    QFETCH(QString, group);
    Fixture f;
    QVERIFY(f.create());
    QScopedPointer<RecordView> view(f.view(row));
    QCOMPARE(view->groupBox->currentIndex(), shownIndex);
    // Only a record in the renamed group shows another text afterwards; in the other rows the box
    // must read as before.
    const QString shownText = shownIndex == 7 && !rename.isEmpty() ? QStringLiteral("1:") + rename
                                                                   : view->groupBox->currentText();
    QSignalSpy changed(view.data(), &RecordView::recordDataChanged);
    int ran = 0;
    // Takes the place of running the dialog: it works on the widgets directly and returns the
    // dialog's result. Any other dialog is rejected, and ran proves that the right one came up
    // once.
    DialogRunner::setRunner([&](QDialog& dialog) {
        auto* groups = qobject_cast<UserDefinedGroupDialog*>(&dialog);
        if (groups == nullptr)
            return int(QDialog::Rejected);
        ++ran;
        if (!rename.isEmpty())
            groups->group1Edit->setText(rename);
        groups->okButton->click();
        return groups->result();
    });
    view->userGroupAct->trigger();
    QCOMPARE(ran, 1);
    QCOMPARE(view->groupBox->currentIndex(), shownIndex);
    QCOMPARE(view->groupBox->currentText(), shownText);
    // Giving the box its new names must not look like a choice by the user, which would commit a
    // group.
    QCOMPARE(changed.count(), 0);
    // What the next row change does: the editor's fields are taken.
    view->recordMapper()->submit();
    QCOMPARE(f.model.itemModified(), 0);
    // The row read in between has to differ from the one under test, so row 0 uses row 1 and the
    // others use row 0.
    f.model.data(f.model.index(row == 0 ? 1 : 0, 8), Qt::EditRole);
    QCOMPARE(f.model.data(f.model.index(row, 8), Qt::EditRole).toString(), group);
    QVERIFY(told.isEmpty());
}

// Window B is open when window A switches Enter; B then switches only Tab: both stay.
void tst_RecordView::twoWindowsKeepEachOthersSwitches()
{
    Fixture f;
    QVERIFY(f.create());
    // Window B is made first, so it opened with the old switches and knows nothing of the change
    // made in A.
    QScopedPointer<RecordView> windowB(f.view());
    QScopedPointer<RecordView> windowA(f.view(1));
    // The runner reads this by reference, so the same runner changes Enter for window A and, once
    // it is set to false, Tab for window B.
    bool switchEnter = true;
    DialogRunner::setRunner([&](QDialog& dialog) {
        auto* keys = qobject_cast<KeyDefinitionDialog*>(&dialog);
        if (keys == nullptr)
            return int(QDialog::Rejected);
        (switchEnter ? keys->enterButton : keys->tabButton)->setChecked(true);
        keys->okButton->click();
        return keys->QDialog::result();
    });
    windowA->keyDefinitionAct->trigger();
    switchEnter = false;
    windowB->keyDefinitionAct->trigger();
    DialogRunner::setRunner(nullptr);
    Settings settings;
    // The default given is true, so false can only come from a saved value. If B had saved both of
    // its switches, its old Enter would have replaced the one from A.
    QCOMPARE(settings.read("record", "enterDefinition", true).toBool(), false);
    QCOMPARE(settings.read("record", "tabDefinition", true).toBool(), false);
    // Nothing was switched twice: nothing to tell.
    QVERIFY(told.isEmpty());
}

// Window B's groups dialog opened before window A renamed group 1; B names only group 3.
void tst_RecordView::twoWindowsKeepEachOthersGroupNames()
{
    Fixture f;
    QVERIFY(f.create());
    UserDefinedGroupDialog windowB;
    // B takes in the names here, while group 1 is still unnamed; that old name must not be written
    // back when B is accepted.
    windowB.setUserDefinedGroups(&f.model);
    {
        UserDefinedGroupDialog windowA;
        windowA.setUserDefinedGroups(&f.model);
        windowA.group1Edit->setText(QStringLiteral("Unpublished"));
        windowA.okButton->click();
    }
    windowB.group3Edit->setText(QStringLiteral("Preprint"));
    windowB.okButton->click();
    const QStringList both { "1:Unpublished", "2:", "3:Preprint" };
    // B's OK changes only the name edited in B and keeps the one A saved in the meantime. The
    // model has to agree with the settings on both.
    QCOMPARE(Settings().read("setting", "group").toStringList(), both);
    QCOMPARE(f.model.groupString(7), QStringLiteral("1:Unpublished"));
    QCOMPARE(f.model.groupString(9), QStringLiteral("3:Preprint"));
    QVERIFY(told.isEmpty());
}

// The class with Q_OBJECT is declared in a .cpp, so the generated moc code has to be included at
// the end, after the class is known.
VORN_TEST_MAIN(tst_RecordView)
#include "tst_recordview.moc"
