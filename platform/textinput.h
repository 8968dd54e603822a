#ifndef TEXTINPUT_H
#define TEXTINPUT_H

#include <QLineEdit>
#include <QString>
#include <functional>

class QWidget;

// The one-line text question of the program (a name for a new folder and the like), so
// tests can answer it without a modal loop.
class TextInput
{
public:
    struct Request {
        QString title;
        QString label;
        QLineEdit::EchoMode echo;
        QString text;
    };
    struct Answer {
        bool ok = false;
        QString text;
    };
    using Handler = std::function<Answer(const Request&)>;

    // The typed text; *ok (when given) is false when the user cancelled.
    static QString getText(QWidget* parent, const QString& title, const QString& label,
        QLineEdit::EchoMode echo = QLineEdit::Normal, const QString& text = QString(),
        bool* ok = nullptr);

    // Tests set a handler that answers instead of the dialog; null restores the real one.
    static void setHandler(Handler handler);
};

#endif
