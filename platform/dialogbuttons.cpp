#include "dialogbuttons.h"

#include "windowgeometry.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

QHBoxLayout* helpCancelOkRow(QPushButton* help, QPushButton* cancel, QPushButton* ok)
{
    auto* row = new QHBoxLayout;
    row->addWidget(help);
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(ok);
    return row;
}

namespace
{

bool takesText(QWidget* widget)
{
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return !line->isReadOnly();
    if (auto* box = qobject_cast<QComboBox*>(widget))
        return box->isEditable();
    if (auto* text = qobject_cast<QTextEdit*>(widget))
        return !text->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
        return !spin->isReadOnly();
    return false;
}

bool readOnlyField(QWidget* widget)
{
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return line->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(widget))
        return text->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        return plain->isReadOnly();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
        return spin->isReadOnly();
    return false;
}

bool focusable(QWidget* dialog, QWidget* widget)
{
    return dialog->isAncestorOf(widget) && widget->window() == dialog && widget->isEnabled()
        && widget->isVisibleTo(dialog) && (widget->focusPolicy() & Qt::TabFocus);
}

// The first widget in tab order that passes test; null when none does.
template <typename Test> QWidget* firstInTabOrder(QWidget* dialog, Test test)
{
    QWidget* widget = dialog->nextInFocusChain();
    while (widget != nullptr && widget != dialog) {
        if (focusable(dialog, widget) && test(widget))
            return widget;
        widget = widget->nextInFocusChain();
    }
    return nullptr;
}

class TextFieldStarter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        // A dialog that gave the keyboard to a widget itself keeps that choice; the
        // toolkit's own dialogs choose for themselves.
        if (dialog != nullptr && dialog->isWindow() && dialog->focusWidget() == nullptr
            && !isToolkitDialog(dialog))
            startInTextField(dialog);
        return false;
    }
};

} // namespace

void startInTextField(QWidget* dialog)
{
    QWidget* field = firstInTabOrder(dialog, takesText);
    // Without a text field the toolkit's choice stands, except that a field which only
    // shows a value is passed over.
    if (field == nullptr)
        field = firstInTabOrder(dialog, [](QWidget* w) { return !readOnlyField(w); });
    if (field != nullptr)
        field->setFocus(Qt::OtherFocusReason);
}

namespace
{

QPushButton* shownDefaultButton(QWidget* dialog)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->isDefault() && button->window() == dialog && button->isVisibleTo(dialog)
            && button->isEnabled())
            return button;
    }
    return nullptr;
}

// An editable combo box keeps Enter for itself when its completer has filled in the text;
// the dialog's default button then never hears it.
class EnterPasser : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (busy || event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // The keys reach the box, which hands them to its line, or the line itself.
        auto* box = qobject_cast<QComboBox*>(watched);
        if (box == nullptr) {
            auto* line = qobject_cast<QLineEdit*>(watched);
            box = line != nullptr ? qobject_cast<QComboBox*>(line->parentWidget()) : nullptr;
        }
        if (box == nullptr || !box->isEditable() || box->lineEdit() == nullptr
            || box->view()->isVisible())
            return false;
        QCompleter* completer = box->lineEdit()->completer();
        if (completer != nullptr && completer->popup() != nullptr
            && completer->popup()->isVisible())
            return false;
        auto* dialog = qobject_cast<QDialog*>(box->window());
        QPushButton* button = dialog != nullptr ? shownDefaultButton(dialog) : nullptr;
        if (button == nullptr)
            return false;
        // The box takes the text first, as it would without a dialog round it.
        QPointer<QPushButton> pressed(button);
        busy = true;
        QApplication::sendEvent(watched, event);
        busy = false;
        if (!pressed.isNull() && pressed->isEnabled() && pressed->isVisible())
            pressed->click();
        return true;
    }

private:
    bool busy = false;
};

} // namespace

void letEnterReachDefaultButtons()
{
    static EnterPasser* passer = nullptr;
    if (passer != nullptr || qApp == nullptr)
        return;
    passer = new EnterPasser(qApp);
    qApp->installEventFilter(passer);
}

void startDialogsInTextFields()
{
    static TextFieldStarter* starter = nullptr;
    if (starter != nullptr || qApp == nullptr)
        return;
    starter = new TextFieldStarter(qApp);
    qApp->installEventFilter(starter);
}

namespace
{

bool inputField(QWidget* widget)
{
    if (qobject_cast<QAbstractButton*>(widget) != nullptr)
        return false;
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return !line->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(widget))
        return !text->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    return true;
}

} // namespace

void focusFirstTextField(QWidget* dialog)
{
    // Text fields first; a dialog without one starts in its first field that is not a
    // button and not read-only.
    for (const bool textOnly : { true, false }) {
        QWidget* widget = dialog->nextInFocusChain();
        while (widget != nullptr && widget != dialog) {
            if (dialog->isAncestorOf(widget) && widget->isEnabled() && widget->isVisibleTo(dialog)
                && (widget->focusPolicy() & Qt::TabFocus)
                && (textOnly ? takesText(widget) : inputField(widget))) {
                widget->setFocus(Qt::OtherFocusReason);
                return;
            }
            widget = widget->nextInFocusChain();
        }
    }
}
