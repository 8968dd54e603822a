#include "dialogbuttons.h"

#include <QAbstractButton>
#include <QComboBox>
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
    return false;
}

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
