#include "messages.h"

static Messages::Handler& currentHandler()
{
    static Messages::Handler handler;
    return handler;
}

void Messages::setHandler(Handler handler)
{
    currentHandler() = std::move(handler);
}

QMessageBox::StandardButton Messages::ask(QWidget* parent, const Request& r)
{
    if (currentHandler())
        return currentHandler()(r);
    switch (r.kind) {
    case Information:
        return QMessageBox::information(parent, r.title, r.text, r.buttons, r.defaultButton);
    case Warning:
        return QMessageBox::warning(parent, r.title, r.text, r.buttons, r.defaultButton);
    case Critical:
        return QMessageBox::critical(parent, r.title, r.text, r.buttons, r.defaultButton);
    case Question:
        break;
    }
    return QMessageBox::question(parent, r.title, r.text, r.buttons, r.defaultButton);
}

QMessageBox::StandardButton Messages::information(QWidget* parent, const QString& title,
                                                  const QString& text)
{
    return ask(parent, {Information, title, text, QMessageBox::Ok, QMessageBox::NoButton});
}

QMessageBox::StandardButton Messages::warning(QWidget* parent, const QString& title,
                                              const QString& text)
{
    return ask(parent, {Warning, title, text, QMessageBox::Ok, QMessageBox::NoButton});
}

QMessageBox::StandardButton Messages::critical(QWidget* parent, const QString& title,
                                               const QString& text)
{
    return ask(parent, {Critical, title, text, QMessageBox::Ok, QMessageBox::NoButton});
}

QMessageBox::StandardButton Messages::critical(QWidget* parent, const QString& title,
                                               const QString& text,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton)
{
    return ask(parent, {Critical, title, text, buttons, defaultButton});
}

QMessageBox::StandardButton Messages::question(QWidget* parent, const QString& title,
                                               const QString& text,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton)
{
    return ask(parent, {Question, title, text, buttons, defaultButton});
}
