/*
 * Checks that menus, dialogs and windows can be worked from the keyboard: no underlined letter
 * used twice, an OK that is the default button, Enter reaching the default button and Escape
 * closing the window. The collision helpers turn controls into pairs of letter and text and report
 * letters that occur more than once. DialogWalker applies the rules to each dialog it is given and
 * gathers the faults in wrong, so a test creates the walker first, opens dialogs, and compares the
 * list at the end. The tests share one folder and the seams installed by initTestCase(), and use a
 * different file name each.
 */
#include "addinimportdialog.h"
#include "addinupdatedialog.h"
#include "authorformatdialog.h"
#include "checkduplicationdialog.h"
#include "combinationdialog.h"
#include "confirmsavedialog.h"
#include "constructdialog.h"
#include "convertletterdialog.h"
#include "datafilefixture.h"
#include "datamodel.h"
#include "dialogbuttons.h"
#include "editauthorformatdialog.h"
#include "editsampleformatdialog.h"
#include "enterlinkdialog.h"
#include "getreadfiledialog.h"
#include "getwritefiledialog.h"
#include "helpbrowser.h"
#include "languagedialog.h"
#include "listformatdialog.h"
#include "mainwindow.h"
#include "makerefexecutedialog.h"
#include "menuwalkfixture.h"
#include "multifiledialog.h"
#include "newfiledialog.h"
#include "numberformatdialog.h"
#include "openpartialfiledialog.h"
#include "plugindialog.h"
#include "receiverecorddialog.h"
#include "recordview.h"
#include "remarkdialog.h"
#include "restorerecorddialog.h"
#include "restoreselectdialog.h"
#include "savepartialfiledialog.h"
#include "settings.h"
#include "showdifferencedialog.h"
#include "taggedtextdialog.h"
#include "testsupport.h"
#include "transferformatdialog.h"
#include "verifydialog.h"
#include "windowgeometry.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

namespace
{
// The underlined letter of a text ("&&" is a written ampersand), in lower case; empty when
// the text has none.
QString mnemonic(const QString& text)
{
    // Stopping one short of the end keeps at(i + 1) in range, so a lone ampersand at the very end
    // counts as no letter.
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        // Both characters of a written ampersand are passed over. In "R&&D &list" the pair at 1
        // and 2 is skipped, and the ampersand at 5 gives l.
        if (text.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        // Lower case makes &Open and &options clash, as they would on the keyboard.
        return text.at(i + 1).toLower();
    }
    return QString();
}

// The text as it is displayed. Written ampersands are parked as the character 1 while the single
// ones are removed, then put back: "R&&D &list" becomes "R&D list". Removing the ampersands
// directly would lose the written one.
QString plain(QString text)
{
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// "letter: first / second" for every letter that more than one entry underlines.
QStringList collisions(const QList<QPair<QString, QString>>& entries)
{
    // A QMap keeps its keys sorted, so the clashes are reported in the order of their letters.
    QMap<QString, QStringList> byLetter;
    for (const auto& entry : entries) {
        // Entries without an underlined letter are left out; otherwise they would all clash under
        // the empty key.
        if (!entry.first.isEmpty())
            byLetter[entry.first] << entry.second;
    }
    QStringList found;
    for (auto it = byLetter.cbegin(); it != byLetter.cend(); ++it) {
        // The pairs (o, Open) and (o, Options) give "o: Open / Options".
        if (it.value().size() > 1)
            found << QStringLiteral("%1: %2").arg(it.key(), it.value().join(QLatin1String(" / ")));
    }
    return found;
}

// Separators and hidden actions don't count, but disabled ones do, since they still show their
// letter.
QStringList menuCollisions(const QString& where, const QList<QAction*>& actions)
{
    QList<QPair<QString, QString>> entries;
    for (QAction* action : actions) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        entries << qMakePair(mnemonic(action->text()), plain(action->text()));
    }
    QStringList found;
    for (const QString& collision : collisions(entries))
        found << where + QStringLiteral(": ") + collision;
    return found;
}

// Every menu of a menu bar, and the bar's own titles.
QStringList menuBarCollisions(const QString& where, QMenuBar* bar)
{
    QStringList found = menuCollisions(where + QStringLiteral(" menu bar"), bar->actions());
    for (QAction* top : bar->actions()) {
        // Goes one level down from the bar. The title of a submenu is compared within the menu
        // that holds it.
        if (top->menu() != nullptr)
            found << menuCollisions(
                where + QStringLiteral(" ") + plain(top->text()), top->menu()->actions());
    }
    return found;
}

// findChildren() also returns children that are windows of their own, and the first test leaves
// those out. isVisibleTo() answers for the case that the window is shown, so controls on a tab
// page that is not in front are left out too.
bool shownIn(QWidget* widget, QWidget* window)
{
    return widget->window() == window && widget->isVisibleTo(window);
}

// The letters a window's controls underline: buttons, group titles, labels that lead to a
// field, and tabs.
QStringList windowCollisions(QWidget* window)
{
    // All kinds of control go into one list, so a button and a tab with the same letter clash.
    QList<QPair<QString, QString>> entries;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (shownIn(button, window))
            entries << qMakePair(mnemonic(button->text()), plain(button->text()));
    }
    for (QGroupBox* group : window->findChildren<QGroupBox*>()) {
        if (shownIn(group, window))
            entries << qMakePair(mnemonic(group->title()), plain(group->title()));
    }
    for (QLabel* label : window->findChildren<QLabel*>()) {
        // A QLabel treats an ampersand as a shortcut only when it has a buddy.
        if (shownIn(label, window) && label->buddy() != nullptr)
            entries << qMakePair(mnemonic(label->text()), plain(label->text()));
    }
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        if (!shownIn(tabs, window))
            continue;
        for (int i = 0; i < tabs->count(); ++i)
            entries << qMakePair(mnemonic(tabs->tabText(i)), plain(tabs->tabText(i)));
    }
    QStringList found;
    for (const QString& collision : collisions(entries))
        found << QString::fromLatin1(window->metaObject()->className()) + QStringLiteral(": ")
                + collision;
    return found;
}

// True for a text field in which Enter starts a new line; a read-only one has no such use for the
// key.
bool takesLines(const QWidget* widget)
{
    if (auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (auto* plainText = qobject_cast<const QPlainTextEdit*>(widget))
        return !plainText->isReadOnly();
    return false;
}

// Excludes only push buttons, so check boxes, lists and spin boxes that take the Tab key count as
// fields.
bool isInput(QWidget* widget, QWidget* window)
{
    return widget->window() == window && widget->isEnabled() && widget->isVisibleTo(window)
        && (widget->focusPolicy() & Qt::TabFocus) && qobject_cast<QPushButton*>(widget) == nullptr;
}

// The group box of the first field in tab order; null where that field stands in no group.
QGroupBox* firstGroup(QWidget* window)
{
    // The focus chain is a ring, so coming back to the window means that every widget has been
    // visited.
    for (QWidget* widget = window->nextInFocusChain(); widget != nullptr && widget != window;
         widget = widget->nextInFocusChain()) {
        if (!isInput(widget, window))
            continue;
        // Climbing from the field outwards finds the innermost group first.
        for (QWidget* up = widget->parentWidget(); up != nullptr && up != window;
             up = up->parentWidget()) {
            if (auto* group = qobject_cast<QGroupBox*>(up))
                return group;
        }
        // The search ends at the first field even when it has no group; a group further along
        // would not be the first one.
        return nullptr;
    }
    return nullptr;
}

// Compares the displayed text without regard to case, so "&OK" matches as well as "Ok".
QPushButton* okButton(QWidget* window)
{
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        const QString text = plain(button->text()).trimmed();
        if (shownIn(button, window) && text.compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0)
            return button;
    }
    return nullptr;
}

// Returns the first visible button whose isDefault() holds at the moment of the call, or null.
QPushButton* defaultButton(QWidget* window)
{
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (shownIn(button, window) && button->isDefault())
            return button;
    }
    return nullptr;
}

// Notes whether a key reaches the dialog itself (where the default button or Cancel answers
// it) and keeps it from acting there.
class KeyCatcher : public QObject
{
public:
    bool reached = false;

protected:
    // Installed on the dialog alone, so it sees the key press only when the focused widget has
    // ignored it and Qt passes it up to the parents.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Qt::Key_Enter is the key on the number pad, Qt::Key_Return the main one.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                reached = true;
                // Returning true ends the event here, before the dialog can press its default
                // button.
                return true;
            }
        }
        return false;
    }
};

// Checks every dialog that is shown: one letter per control, a default button where there
// is OK, Enter reaching that button from the field that has the keyboard, the keyboard in
// the first group, and Escape closing it.
class DialogWalker : public DialogWatcher
{
public:
    DialogWalker()
        : DialogWatcher(2)
    {
    }

protected:
    // Sending keys can close or even delete the dialog, so it is held in a QPointer and tested
    // again after each step that may do so.
    void check(QPointer<QDialog> shown) override
    {
        const QString name = QString::fromLatin1(shown->metaObject()->className());
        // Dialogs that belong to the toolkit are only closed; the rules are not applied to them.
        if (isToolkitDialog(shown.data())) {
            shown->reject();
            return;
        }
        wrong << windowCollisions(shown.data());
        QPushButton* ok = okButton(shown.data());
        // A dialog without an OK button may do without a default button.
        if (ok != nullptr && defaultButton(shown.data()) == nullptr)
            wrong << name + QStringLiteral(": OK is not the default button");
        QWidget* focused = shown->focusWidget();
        QGroupBox* group = firstGroup(shown.data());
        // Skipped when nothing has the focus or when the first field stands in no group.
        if (focused != nullptr && group != nullptr && !group->isAncestorOf(focused))
            wrong << name
                    + QStringLiteral(": starts outside its first group \"%1\" in %2 %3")
                          .arg(plain(group->title()),
                              QString::fromLatin1(focused->metaObject()->className()),
                              focused->objectName());
        QPushButton* answer = defaultButton(shown.data());
        // Enter is tried only where it should answer the dialog: a field that takes several lines
        // keeps the key, and a focused push button may answer it by itself.
        if (focused != nullptr && answer != nullptr && !takesLines(focused)
            && qobject_cast<QPushButton*>(focused) == nullptr) {
            // Enter either reaches the dialog, which presses its default button (kept from
            // acting here), or presses that button on its way.
            KeyCatcher catcher;
            // The lambda writes to this local variable, so the connection must be cut before the
            // variable goes out of scope.
            bool pressed = false;
            const QMetaObject::Connection noted
                = connect(answer, &QPushButton::clicked, this, [&pressed]() { pressed = true; });
            shown->installEventFilter(&catcher);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            // sendEvent() returns only after the event has been handled, so both flags are final
            // on the next line.
            QApplication::sendEvent(focused, &enter);
            // Uses the connection handle and not the button, which may have been deleted along
            // with the dialog.
            disconnect(noted);
            if (!shown.isNull())
                shown->removeEventFilter(&catcher);
            // Either way will do: the key arrived at the dialog, or the button was clicked before
            // it got there.
            if (!catcher.reached && !pressed)
                wrong << name
                        + QStringLiteral(": Enter in %1 %2 does not reach the default button")
                              .arg(QString::fromLatin1(focused->metaObject()->className()),
                                  focused->objectName());
            // The dialog has already given its answer, so trying Escape would show nothing more.
            // If the answer left it open, it is closed here.
            if (pressed) {
                if (!shown.isNull() && shown->isVisible())
                    shown->reject();
                return;
            }
        }
        if (shown.isNull())
            return;
        // Keys go to the widget with the focus, as real typing would, or to the dialog itself if
        // it has none.
        QWidget* target = shown->focusWidget() != nullptr ? shown->focusWidget() : shown.data();
        QTest::keyClick(target, Qt::Key_Escape);
        // A deleted dialog and a hidden one both count as closed. One still open is a fault and is
        // rejected so that the walk can go on.
        if (!shown.isNull() && shown->isVisible()) {
            wrong << name + QStringLiteral(": Escape does not close it");
            shown->reject();
        }
    }
};

// Triggers the entries one after another. A command may rebuild menus and delete later actions,
// hence the QPointers.
void runEntries(const QList<QPointer<QAction>>& entries, QWidget* keep)
{
    for (const QPointer<QAction>& entry : entries) {
        // Repeated for each entry and not done once, since the command just triggered can change
        // the state of the window.
        if (auto* window = qobject_cast<MainWindow*>(keep))
            offerEveryCommand(*window);
        if (!entry.isNull())
            openMenusOf(entry);
        // Tested again because opening the menus may have deleted the action; disabled entries are
        // passed over.
        if (entry.isNull() || !entry->isEnabled())
            continue;
        entry->trigger();
        // Gives dialogs that don't block trigger() their turn before the next entry runs.
        QCoreApplication::processEvents();
    }
    // Closes dialogs left open, so that they don't stay in the way of the next test; the window
    // passed as keep is spared.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != keep && top->isVisible() && qobject_cast<QDialog*>(top) != nullptr)
            top->close();
    }
}
} // namespace

class tst_KeyboardWalk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void lettersFound_data();
    void lettersFound();
    void mainMenus();
    void menuDialogs();
    void editorMenusAndDialogs();
    void helpWindow();
    void otherDialogs_data();
    void otherDialogs();
    void editableListLetsEnterThrough();
    void remarkEnterAddsThenAccepts();

private:
    // Opens a new data file of three records in the window, shown with its first record.
    void openShownRecord(MainWindow& window, const QString& name, int records = 3);

    QTemporaryDir folder;
};

// A failed check in here returns to the calling test, which carries on from there.
void tst_KeyboardWalk::openShownRecord(MainWindow& window, const QString& name, int records)
{
    QString path = createListedDataFile(folder.filePath(name), records);
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.rowActivated(window.recordModel()->index(0, 1));
}

void tst_KeyboardWalk::initTestCase()
{
    QVERIFY(folder.isValid());
    Settings::setInitialDir(folder.filePath(".vorn"), folder.path());
    QDir().mkpath(folder.filePath(".vorn"));
    // Set once for the whole run and taken away by removeWalkSeams() in cleanupTestCase().
    installWalkSeams();
    startDialogsInTextFields();
    letEnterReachDefaultButtons();
}

void tst_KeyboardWalk::cleanupTestCase()
{
    removeWalkSeams();
}

// The walk's own reading of underlined letters.
void tst_KeyboardWalk::lettersFound_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("letter");
    QTest::newRow("first letter") << QStringLiteral("&Open...") << QStringLiteral("o");
    QTest::newRow("inside") << QStringLiteral("Show &native menu bar") << QStringLiteral("n");
    QTest::newRow("written ampersand") << QStringLiteral("R&&D &list") << QStringLiteral("l");
    QTest::newRow("none") << QStringLiteral("Display") << QString();
    QTest::newRow("ampersand at the end") << QStringLiteral("Save &") << QString();
}

void tst_KeyboardWalk::lettersFound()
{
    QFETCH(QString, text);
    QFETCH(QString, letter);
    QCOMPARE(mnemonic(text), letter);
}

// The start form's and the full form's menus: one letter per entry.
void tst_KeyboardWalk::mainMenus()
{
    // This window has no file open, while the second one below opens one; their menus are checked
    // separately and the clashes gathered in one list.
    MainWindow start(0, false, true);
    QStringList found = menuBarCollisions(QStringLiteral("start form"), start.menuBar());
    const QString file = createListedDataFile(folder.filePath(QStringLiteral("menus.ref")), 3);
    MainWindow window(0, false, true);
    QString path = file;
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    found << menuBarCollisions(QStringLiteral("full form"), window.menuBar());
    // A bar with few or no menus would show no clash either, so a minimum number of titles is
    // required.
    QVERIFY(window.menuBar()->actions().size() >= 8);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

void tst_KeyboardWalk::menuDialogs()
{
    MainWindow window(0, false, true);
    openShownRecord(window, QStringLiteral("walk.ref"), 6);
    // Done before dialogEntries() reads the menu bar, and again by runEntries() before each entry.
    offerEveryCommand(window);
    DialogWalker walker;
    runEntries(dialogEntries(window.menuBar()), &window);
    const QString seen = walker.seen.join(QLatin1Char(' '));
    // An empty list of faults proves little if few dialogs came up, so the walk must have seen at
    // least 35, among them those named below.
    QVERIFY2(walker.seen.size() >= 35, qPrintable(seen));
    for (const char* name : { "ImportDialog", "PrintFormatDialog", "LinkOptionDialog",
             "MakeRefDialog", "IndexListupDialog", "ExportDialog" })
        QVERIFY2(walker.seen.contains(QLatin1String(name)), qPrintable(seen));
    // Joined with line breaks, so that one failing run names every fault found.
    QVERIFY2(walker.wrong.isEmpty(), qPrintable(walker.wrong.join(QLatin1Char('\n'))));
}

void tst_KeyboardWalk::editorMenusAndDialogs()
{
    MainWindow window(0, false, true);
    openShownRecord(window, QStringLiteral("editor.ref"));
    RecordView* editor = window.recordEditor();
    QVERIFY(editor != nullptr);
    // The record editor has a menu bar of its own, apart from that of the main window.
    QMenuBar* bar = editor->findChild<QMenuBar*>();
    QVERIFY(bar != nullptr);
    QStringList found = menuBarCollisions(QStringLiteral("record editor"), bar);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));

    DialogWalker walker;
    QList<QPointer<QAction>> entries;
    for (const QPointer<QAction>& entry : dialogEntries(bar)) {
        // New record, leaving and going back to the list change the window, not a dialog.
        const QString text = plain(entry->text());
        if (!text.endsWith(QLatin1String("...")))
            continue;
        entries << entry;
    }
    runEntries(entries, &window);
    const QString seen = walker.seen.join(QLatin1Char(' '));
    // Shows that the walk did reach a dialog, without which the empty list of faults would mean
    // nothing.
    QVERIFY2(walker.seen.contains(QLatin1String("FieldSeparatorDialog")), qPrintable(seen));
    QVERIFY2(walker.wrong.isEmpty(), qPrintable(walker.wrong.join(QLatin1Char('\n'))));
}

// The help window: one letter per control, and Escape closes it.
void tst_KeyboardWalk::helpWindow()
{
    HelpBrowser::showPage(QStringLiteral("index.htm"));
    HelpBrowser* help = HelpBrowser::window();
    QVERIFY(help != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(help));
    // The help window is checked directly and not by a DialogWalker.
    const QStringList found = windowCollisions(help);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    QWidget* target = help->focusWidget() != nullptr ? help->focusWidget() : help;
    QTest::keyClick(target, Qt::Key_Escape);
    // Keeps processing events and testing until the window is hidden or the time runs out.
    QTRY_VERIFY(!help->isVisible());
}

void tst_KeyboardWalk::otherDialogs_data()
{
    QTest::addColumn<int>("dialog");
    // The position in this list is the case number in otherDialogs(): AddinImportDialog is 0 and
    // MakeRefExecuteDialog 29. Inserting a name in the middle shifts the later ones, so both
    // places must change together.
    const char* names[] = { "AddinImportDialog", "AddinUpdateDialog", "AuthorFormatDialog",
        "CombinationDialog", "ConfirmSaveDialog", "ConstructDialog", "EditAuthorFormatDialog",
        "EditSampleFormatDialog", "EnterLinkDialog", "GetReadFileDialog", "GetWriteFileDialog",
        "LanguageDialog", "ListFormatDialog", "MultifileDialog", "NewFileDialog",
        "NumberFormatDialog", "OpenPartialFileDialog", "PluginDialog", "ReceiveRecordDialog",
        "RestoreRecordDialog", "RestoreSelectDialog", "SavePartialFileDialog",
        "ShowDifferenceDialog", "TaggedTextDialog", "TransferFormatDialog", "VerifyDialog",
        "CheckDuplicationDialog", "RemarkDialog", "ConvertLetterDialog", "MakeRefExecuteDialog" };
    int row = 0;
    for (const char* name : names)
        QTest::newRow(name) << row++;
}

// The dialogs that other dialogs and commands open, each built as its caller builds it.
void tst_KeyboardWalk::otherDialogs()
{
    QFETCH(int, dialog);
    // The row number in the file name (other0.ref, other1.ref and so on) gives each row a new file
    // in the shared folder.
    const QString file
        = createListedDataFile(folder.filePath(QStringLiteral("other%1.ref").arg(dialog)), 3);
    DataModel model;
    model.setDatabaseFileNames(file);
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    QString settingsFolder = folder.filePath(QStringLiteral(".vorn"));
    QString start = folder.path();
    QString path = file;
    QString caption = QStringLiteral("Enter the export file name");
    QStringList types { QStringLiteral("Text file (*.txt)") };
    // Declared after the model and the strings and so destroyed before them; a dialog that refers
    // to them never outlives them.
    std::unique_ptr<QDialog> shown;
    switch (dialog) {
    case 0:
        shown.reset(new AddinImportDialog);
        break;
    case 1:
        shown.reset(new AddinUpdateDialog);
        break;
    case 2:
        shown.reset(new AuthorFormatDialog(&model));
        break;
    case 3:
        shown.reset(new CombinationDialog);
        break;
    case 4:
        shown.reset(new ConfirmSaveDialog(true));
        break;
    case 5:
        shown.reset(new ConstructDialog);
        break;
    case 6:
        shown.reset(new EditAuthorFormatDialog(&model));
        break;
    case 7:
        shown.reset(new EditSampleFormatDialog(&model));
        break;
    case 8:
        shown.reset(new EnterLinkDialog);
        break;
    case 9:
        shown.reset(new GetReadFileDialog(start, caption, types, 0, 0));
        break;
    case 10:
        shown.reset(new GetWriteFileDialog(start, caption, types, 0, 0));
        break;
    case 11:
        shown.reset(new LanguageDialog(&model, settingsFolder));
        break;
    case 12: {
        // Kept under its own type first, because startListFormat() can't be called through the
        // QDialog pointer.
        auto* d = new ListFormatDialog(&model);
        d->startListFormat(1, true);
        shown.reset(d);
        break;
    }
    case 13:
        shown.reset(new MultifileDialog(&model, path));
        break;
    case 14:
        shown.reset(new NewFileDialog);
        break;
    case 15:
        shown.reset(new NumberFormatDialog);
        break;
    case 16:
        shown.reset(new OpenPartialFileDialog);
        break;
    case 17:
        shown.reset(new PluginDialog(QStringLiteral("Import"), QStringLiteral("import")));
        break;
    case 18:
        shown.reset(new ReceiveRecordDialog(&model));
        break;
    case 19:
        shown.reset(new RestoreRecordDialog(&model, { 1, 2 }));
        break;
    case 20:
        shown.reset(new RestoreSelectDialog(&model));
        break;
    case 21:
        shown.reset(new SavePartialFileDialog);
        break;
    case 22:
        shown.reset(new ShowDifferenceDialog(path, { 1, 2, 3, 4 }));
        break;
    case 23:
        shown.reset(new TaggedTextDialog);
        break;
    case 24:
        shown.reset(new TransferFormatDialog(&model, 0, false));
        break;
    case 25:
        shown.reset(new VerifyDialog(1, QStringLiteral("Smith J, 2001")));
        break;
    case 26:
        shown.reset(new CheckDuplicationDialog(&model));
        break;
    case 27:
        shown.reset(new RemarkDialog);
        break;
    case 28:
        shown.reset(new ConvertLetterDialog);
        break;
    case 29: {
        QString manuscript = folder.filePath(QStringLiteral("paper.txt"));
        shown.reset(new MakeRefExecuteDialog(&model, manuscript, 0, 0, true));
        break;
    }
    }
    // A row number without a case leaves the pointer null and fails here.
    QVERIFY(shown);
    // The walker has to exist before show(), so that it is there when the dialog appears.
    DialogWalker walker;
    shown->show();
    // show() does not block, so events are run here until the walker has noted the dialog.
    QTRY_VERIFY(!walker.seen.isEmpty());
    QVERIFY2(walker.wrong.isEmpty(), qPrintable(walker.wrong.join(QLatin1Char('\n'))));
}

// An editable list in a dialog with a default button still takes what is typed, and Enter
// then answers the dialog.
void tst_KeyboardWalk::editableListLetsEnterThrough()
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* box = new QComboBox;
    box->setEditable(true);
    box->addItems({ QStringLiteral("Serif"), QStringLiteral("Sans") });
    layout->addWidget(box);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    layout->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    // Shown without exec(), so the test goes on; accept() sets the result and hides the dialog all
    // the same.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    box->setFocus();
    // Typing then replaces the first item's text, Serif, where otherwise it would be added to it.
    box->lineEdit()->selectAll();
    // The box fills in "Sans" as the letters come: the case in which it kept Enter.
    QTest::keyClicks(box, QStringLiteral("Sa"));
    // S alone fits both items; only the second letter settles on Sans, and the box supplies the
    // last two letters.
    QCOMPARE(box->lineEdit()->text(), QStringLiteral("Sans"));
    QTest::keyClick(box, Qt::Key_Return);
    // The result shows that Enter went through the box to the default button.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(box->currentText(), QStringLiteral("Sans"));
}

// In the remark dialog Enter adds the remark being typed (Add is then drawn as the default),
// and answers OK once the field is empty again.
void tst_KeyboardWalk::remarkEnterAddsThenAccepts()
{
    RemarkDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The list may already hold remarks, so the test compares with this count and not with a fixed
    // number.
    const int before = dialog.remarkWidget->count();
    dialog.remarkEdit->setFocus();
    QTest::keyClicks(dialog.remarkEdit, QStringLiteral("urgent"));
    // Text in the field moves the default from OK to Add, and this decides what the next Enter
    // does.
    QVERIFY(dialog.addButton->isDefault());
    QVERIFY(!dialog.okButton->isDefault());
    QTest::keyClick(dialog.remarkEdit, Qt::Key_Return);
    // The first Enter must be used up by Add and not accept the dialog as well.
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.remarkWidget->count(), before + 1);
    // Rows count from 0, so the old count is the row of the remark just added at the end.
    QCOMPARE(dialog.remarkWidget->item(before)->text(), QStringLiteral("urgent"));
    // Adding has emptied the field, which hands the default back to OK, so the same key now
    // accepts the dialog.
    QVERIFY(dialog.okButton->isDefault());
    QTest::keyClick(dialog.remarkEdit, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

VORN_TEST_MAIN(tst_KeyboardWalk)
#include "tst_keyboardwalk.moc"
