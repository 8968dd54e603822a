#include "dialogbuttons.h"

#include "windowgeometry.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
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
