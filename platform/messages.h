#ifndef MESSAGES_H
#define MESSAGES_H

#include <QMap>
#include <QMessageBox>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

// Every message box and question of the program goes through here, so tests can
// answer them without a modal loop.
class Messages {
public:
    enum Kind { Information, Warning, Critical, Question };
    struct Request {
        Kind kind;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
        // Texts that replace the standard buttons' own (a choice between named things).
        QMap<int, QString> labels = {};
    };
    using Handler = std::function<QMessageBox::StandardButton(const Request&)>;

    static QMessageBox::StandardButton information(QWidget* parent, const QString& title,
                                                   const QString& text);
    static QMessageBox::StandardButton warning(QWidget* parent, const QString& title,
                                               const QString& text);
    static QMessageBox::StandardButton critical(QWidget* parent, const QString& title,
                                                const QString& text);
    // A grave confirmation: a critical box with its own buttons.
    static QMessageBox::StandardButton critical(QWidget* parent, const QString& title,
                                                const QString& text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton);
    // A confirmation: OK and No, No by default, unless other buttons are given.
    static QMessageBox::StandardButton
    question(QWidget* parent, const QString& title, const QString& text,
             QMessageBox::StandardButtons buttons = QMessageBox::Ok | QMessageBox::No,
             QMessageBox::StandardButton defaultButton = QMessageBox::No);
    // A choice: buttons that name what they choose.
    static QMessageBox::StandardButton question(QWidget* parent, const QString& title,
                                                const QString& text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton,
                                                const QMap<int, QString>& labels);

    // Tests set a handler that answers instead of a modal box; null restores the real one.
    static void setHandler(Handler handler);
    // The box ask shows for a request, made but not shown (tests look at what it shows).
    static std::unique_ptr<QMessageBox> box(QWidget* parent, const Request& request);

private:
    static QMessageBox::StandardButton ask(QWidget* parent, const Request& request);
};

#endif
