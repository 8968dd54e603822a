#ifndef WAITCURSOR_H
#define WAITCURSOR_H

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

// The wait cursor for the length of a scope, popped on every way out; only where there
// is a screen to show it on.
class WaitCursor
{
public:
    WaitCursor()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            shown = true;
        }
    }
    ~WaitCursor()
    {
        if (shown)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool shown = false;
};

#endif
