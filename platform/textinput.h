#ifndef TEXTINPUT_H
#define TEXTINPUT_H

#include <QString>
#include <functional>

class QWidget;

// Every one-line text question of the program goes through here, so tests can answer
// it without a modal loop, as they answer message boxes through Messages.
class TextInput
{
public:
    struct Request {
        QString title;
        QString label;
        QString text; // the text offered
    };
    // The answer: accepted (OK) and the text typed.
    struct Answer {
        bool accepted;
        QString text;
    };
    using Handler = std::function<Answer(const Request&)>;

    // Asks for a text; ok tells whether the user pressed OK.
    static QString getText(
        QWidget* parent, const QString& title, const QString& label, const QString& text, bool* ok);

    // Tests set a handler that answers instead of the dialog; null restores the real one.
    static void setHandler(Handler handler);
};

#endif
