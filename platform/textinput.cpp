#include "textinput.h"

#include <QInputDialog>

static TextInput::Handler& inputHandler()
{
    static TextInput::Handler handler;
    return handler;
}

void TextInput::setHandler(Handler handler)
{
    inputHandler() = std::move(handler);
}

QString TextInput::getText(QWidget* parent, const QString& title, const QString& label,
    QLineEdit::EchoMode echo, const QString& text, bool* ok)
{
    Answer answer;
    if (inputHandler()) {
        answer = inputHandler()({ title, label, echo, text });
    } else {
        answer.text = QInputDialog::getText(parent, title, label, echo, text, &answer.ok);
    }
    if (ok != nullptr)
        *ok = answer.ok;
    return answer.ok ? answer.text : QString();
}
