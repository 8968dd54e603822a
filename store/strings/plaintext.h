#ifndef PLAINTEXT_H
#define PLAINTEXT_H

// Text from outside (a file name, an item, a key, a settings value, a service's answer) is
// shown as the characters it holds. A label, box or tool tip left to guess takes a first line
// holding a tag for HTML and loads what an <img src=...> names: a named pipe there hangs the
// program, /dev/zero reads until memory runs out. Every box, label, tool tip and input dialog
// of the program and the plug-ins is made plain here (header only: the string library itself
// shows nothing, the widget code of both sides includes this). A label that shows rich text
// the program wrote itself names its rich format where it is made.

#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QString>
#include <QTextDocument>

inline QLabel* plainLabel(const QString& text, QWidget* parent = nullptr)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

inline QLabel* plainLabel(QWidget* parent = nullptr)
{
    return plainLabel(QString(), parent);
}

// A tool tip is always guessed at: text the guess would take for rich text goes to it as
// HTML that shows its characters; other text is shown as it is anyway.
inline QString plainToolTip(const QString& text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal)
                                     : text;
}

inline void makePlain(QMessageBox* box)
{
    box->setTextFormat(Qt::PlainText);
}

// An input dialog's label guesses too, and has no setting of its own: the label it made.
inline void makePlain(QInputDialog* dialog)
{
    const auto labels = dialog->findChildren<QLabel*>();
    for (QLabel* label : labels)
        label->setTextFormat(Qt::PlainText);
}

inline void makePlain(QProgressDialog* dialog)
{
    QLabel* label = plainLabel(dialog);
    label->setAlignment(Qt::AlignCenter);
    dialog->setLabel(label);
}

#endif
