/*
 * Emits the file of a FileOpen event as a signal and passes every other event to QApplication
 * unchanged.
 */
#include "application.h"

#include <QFileOpenEvent>

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool Application::event(QEvent* event)
{
    if (event->type() == QEvent::FileOpen) {
        emit notifyFileOpenEvent(static_cast<QFileOpenEvent*>(event)->file());
        return true;
    }
    return QApplication::event(event);
}
