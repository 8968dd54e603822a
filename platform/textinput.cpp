#include "textinput.h"

#include <QInputDialog>
#include <QLineEdit>

static TextInput::Handler& currentHandler()
{
    static TextInput::Handler handler;
    return handler;
}

void TextInput::setHandler(Handler handler)
{
    currentHandler() = std::move(handler);
}

QString TextInput::getText(
    QWidget* parent, const QString& title, const QString& label, const QString& text, bool* ok)
{
    bool accepted = false;
    QString answer;
    if (currentHandler()) {
        const Answer a = currentHandler()({ title, label, text });
        accepted = a.accepted;
        answer = a.text;
    } else {
        answer = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &accepted);
    }
    if (ok != nullptr)
        *ok = accepted;
    return accepted ? answer : QString();
}
