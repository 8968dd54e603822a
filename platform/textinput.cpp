/*
 * Asks for one line of text, through the handler if one is set, else through a modal QInputDialog;
 * both fill the same answer, which is unpacked once at the end.
 */
#include "textinput.h"

#include "plaintext.h"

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
        QInputDialog dialog(parent);
        dialog.setWindowTitle(title);
        dialog.setLabelText(QString());
        makePlain(&dialog);
        dialog.setLabelText(label);
        dialog.setTextEchoMode(echo);
        dialog.setTextValue(text);
        answer.ok = dialog.exec() == QDialog::Accepted;
        answer.text = dialog.textValue();
    }
    // An accepted empty text and a cancel both return an empty string; only *ok tells them apart.
    if (ok != nullptr)
        *ok = answer.ok;
    return answer.ok ? answer.text : QString();
}
