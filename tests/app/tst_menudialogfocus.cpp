/*
 * Triggers the main window's menu entries and checks which widget holds the keyboard in each
 * dialog that comes up. initTestCase points the settings at a temporary folder, installs the walk
 * seams and calls startDialogsInTextFields, whose effect the tests check, so it has to run before
 * a dialog is shown. During the walk a FocusNoter gathers complaints in its wrong list, and the
 * free functions above that class decide which starting fields are acceptable. The remaining tests
 * cover single dialogs: typed keys must arrive in the expected field, and focus set before showing
 * must be kept.
 */
#include "datafilefixture.h"
#include "datamodel.h"
#include "dialogbuttons.h"
#include "indexdialog.h"
#include "lineedit.h"
#include "mainwindow.h"
#include "menuwalkfixture.h"
#include "moverecorddialog.h"
#include "settings.h"
#include "testsupport.h"
#include "windowgeometry.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace
{
// Whether typing into the widget puts text into it.
bool takesText(const QWidget* widget)
{
    if (auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    // A box that is not editable gives false: keys may pick an item in it, but no text goes in.
    if (auto* box = qobject_cast<const QComboBox*>(widget))
        return box->isEditable();
    if (auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        return !spin->isReadOnly();
    return false;
}

// Not the opposite of takesText: for a push button, a list or a fixed combo box both return false.
// FocusNoter therefore reports such a widget with its second message, which has exemptions, and
// not as read-only.
bool showsOnly(const QWidget* widget)
{
    if (auto* line = qobject_cast<const QLineEdit*>(widget))
        return line->isReadOnly();
    if (auto* text = qobject_cast<const QTextEdit*>(widget))
        return text->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return plain->isReadOnly();
    return false;
}

// The widget that holds the keyboard: an editable box's or a spin box's line counts as
// the box.
const QWidget* holder(const QWidget* focused)
{
    // Only the direct parent is examined, because the line edit inside a combo box or spin box is
    // an immediate child of it. A widget without a parent is returned as it is.
    const QWidget* up = focused->parentWidget();
    if (up != nullptr
        && (qobject_cast<const QComboBox*>(up) != nullptr
            || qobject_cast<const QAbstractSpinBox*>(up) != nullptr))
        return up;
    return focused;
}

QString nameOf(const QWidget* widget)
{
    return QStringLiteral("%1 %2").arg(
        QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
}

// The comparison's chooser starts in its list of data files, as the other data-file
// choosers do: the arrow keys pick a file there, and its name field is the second way.
bool startsInList(const QString& dialog, const QWidget* field)
{
    // inherits() compares class names up the hierarchy, so list, table and tree widgets all match.
    // The dialog's name must match exactly.
    return dialog == QLatin1String("FileDifferenceDialog") && field->inherits("QAbstractItemView");
}

// A form laid out in groups starts in its first group, whatever kind of field stands there
// (the kind of file to import, before the duration of a method not chosen).
bool inFirstGroup(QWidget* dialog, const QWidget* field)
{
    // The focus chain is a ring, so coming back to the dialog ends the walk.
    for (QWidget* widget = dialog->nextInFocusChain(); widget != nullptr && widget != dialog;
         widget = widget->nextInFocusChain()) {
        // Passes over what the Tab key would not stop at. isVisibleTo() asks about visibility
        // relative to the dialog, so the answer does not depend on the dialog itself being on
        // screen.
        if (widget->window() != dialog || !widget->isEnabled() || !widget->isVisibleTo(dialog)
            || !(widget->focusPolicy() & Qt::TabFocus))
            continue;
        // The first widget that gets this far settles the result. Its nearest enclosing group box
        // must also contain the field; a field in a second group gives false.
        for (QWidget* up = widget->parentWidget(); up != nullptr && up != dialog;
             up = up->parentWidget()) {
            if (qobject_cast<QGroupBox*>(up) != nullptr)
                return up->isAncestorOf(field);
        }
        // The first reachable widget stands outside any group, so the exemption does not apply,
        // even if later fields are grouped.
        return false;
    }
    return false;
}

// Notes, for every dialog shown, where the keyboard is once it is up, and closes it.
class FocusNoter : public DialogWatcher
{
public:
    FocusNoter()
        : DialogWatcher(1)
    {
    }

protected:
    void check(QPointer<QDialog> shown) override
    {
        const QString name = QString::fromLatin1(shown->metaObject()->className());
        // The toolkit's own dialogs (colours) choose their first field themselves.
        if (isToolkitDialog(shown.data())) {
            shown->reject();
            return;
        }
        bool hasTextField = false;
        for (QWidget* child : shown->findChildren<QWidget*>()) {
            // findChildren() also returns widgets of windows nested under this dialog; the
            // window() test leaves those out.
            hasTextField = hasTextField
                || (takesText(child) && child->window() == shown.data() && child->isEnabled()
                    && child->isVisibleTo(shown.data()) && (child->focusPolicy() & Qt::TabFocus));
        }
        // The dialog's own focusWidget() is its remembered focus child, so this works even if the
        // window system has not made the dialog active.
        const QWidget* focused = shown->focusWidget();
        // Having no focused widget is accepted when the dialog has no text field to offer.
        if (focused == nullptr && hasTextField)
            wrong << name + QStringLiteral(": no field has the keyboard");
        if (focused != nullptr) {
            const QWidget* field = holder(focused);
            // A read-only start is reported without exemption, even in the first group. Other
            // fields are reported only if a text field was available and neither exemption
            // applies.
            if (showsOnly(field))
                wrong << name + QStringLiteral(": starts in the read-only ") + nameOf(field);
            else if (hasTextField && !takesText(field) && !startsInList(name, field)
                && !inFirstGroup(shown.data(), field))
                wrong << name + QStringLiteral(": starts in ") + nameOf(field);
        }
        // Rejecting may destroy the dialog, which turns the QPointer null, so that is tested
        // before isVisible(). The close() is for a dialog that stays up after reject().
        shown->reject();
        if (!shown.isNull() && shown->isVisible())
            shown->close();
    }
};
} // namespace

// Every dialog of the menus starts with the keyboard in a field that takes typed text when
// it has one, and never in a field that only shows a value.
class tst_MenuDialogFocus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void typingReachesTheField_data();
    void typingReachesTheField();
    void everyMenuDialog();
    void ownChoiceKept();

private:
    QTemporaryDir folder;
};

void tst_MenuDialogFocus::initTestCase()
{
    QVERIFY(folder.isValid());
    Settings::setInitialDir(folder.filePath(".vorn"), folder.path());
    QDir().mkpath(folder.filePath(".vorn"));
    installWalkSeams();
    startDialogsInTextFields();
}

void tst_MenuDialogFocus::cleanupTestCase()
{
    removeWalkSeams();
}

void tst_MenuDialogFocus::typingReachesTheField_data()
{
    QTest::addColumn<int>("dialog");
    QTest::addColumn<QString>("typed");
    QTest::newRow("find from the index: the string to find") << 0 << QStringLiteral("guide");
    QTest::newRow("move record position: the new position") << 1 << QStringLiteral("5");
}

void tst_MenuDialogFocus::typingReachesTheField()
{
    QFETCH(int, dialog);
    QFETCH(QString, typed);
    std::unique_ptr<QDialog> shown;
    QLineEdit* expected = nullptr;
    // The concrete type is needed only to reach the public edit field; the base pointer then owns
    // the dialog. expected points into that dialog and is valid as long as shown is.
    if (dialog == 0) {
        auto* d = new IndexDialog;
        expected = d->commandEdit;
        shown.reset(d);
    } else {
        auto* d = new MoveRecordDialog(3, 9);
        expected = d->targetNumberEdit;
        shown.reset(d);
    }
    shown->show();
    // QApplication::focusWidget() is null while no window of the program is active, so activation
    // has to come first.
    QVERIFY(QTest::qWaitForWindowActive(shown.get()));
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused != nullptr);
    QCOMPARE(focused, expected);
    // Empties whatever the field was pre-filled with, so that the final comparison sees the typed
    // keys alone.
    expected->clear();
    QTest::keyClicks(focused, typed);
    QCOMPARE(expected->text(), typed);
}

void tst_MenuDialogFocus::everyMenuDialog()
{
    const QString file = createListedDataFile(folder.filePath(QStringLiteral("focus.ref")), 6);
    MainWindow window(0, false, true);
    QString path = file;
    QCOMPARE(window.openDataFiles(path, true, 0), 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.rowActivated(window.recordModel()->index(0, 1));
    offerEveryCommand(window);

    // The list is taken once, while commands run from it may delete actions; the QPointers then
    // become null instead of dangling.
    const QList<QPointer<QAction>> entries = dialogEntries(window.menuBar());
    FocusNoter noter;
    for (const QPointer<QAction>& entry : std::as_const(entries)) {
        // Repeated for each entry, since the command before may have changed what is enabled. The
        // entry is checked for null again after its menus open, because opening them can rebuild
        // their contents.
        offerEveryCommand(window);
        if (!entry.isNull())
            openMenusOf(entry);
        if (entry.isNull() || !entry->isEnabled())
            continue;
        entry->trigger();
        QCoreApplication::processEvents();
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != &window && top->isVisible())
            top->close();
    }
    const QString seen = noter.seen.join(QLatin1Char(' '));
    // An empty wrong list would also result from a walk that opened nothing, so a minimum number
    // of dialogs and several known ones must have been seen.
    QVERIFY2(noter.seen.size() >= 35, qPrintable(seen));
    for (const char* name : { "IndexDialog", "MoveRecordDialog", "GuidedFindDialog",
             "ReplaceDialog", "EnterFieldDialog", "MultifileFindDialog" })
        QVERIFY2(noter.seen.contains(QLatin1String(name)), qPrintable(seen));
    QVERIFY2(noter.wrong.isEmpty(), qPrintable(noter.wrong.join(QLatin1Char('\n'))));
}

// A dialog that gave the keyboard to a field itself keeps it.
void tst_MenuDialogFocus::ownChoiceKept()
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* first = new QLineEdit;
    auto* chosen = new QLineEdit;
    layout->addWidget(first);
    layout->addWidget(chosen);
    // Focus set before showing is remembered by the dialog. The field is deliberately the second
    // one, so that a rule simply taking the first text field would fail here.
    chosen->setFocus();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(QApplication::focusWidget(), chosen);

    // The counterpart: no field asks for focus, and the first in tab order is read-only. A
    // read-only line edit still accepts focus, so landing on the second shows that it was passed
    // over.
    QDialog plain;
    auto* plainLayout = new QVBoxLayout(&plain);
    auto* shown = new QLineEdit(QStringLiteral("12"));
    shown->setReadOnly(true);
    auto* typed = new QLineEdit;
    plainLayout->addWidget(shown);
    plainLayout->addWidget(typed);
    plain.show();
    QVERIFY(QTest::qWaitForWindowActive(&plain));
    QCOMPARE(QApplication::focusWidget(), typed);
}

VORN_TEST_MAIN(tst_MenuDialogFocus)
#include "tst_menudialogfocus.moc"
