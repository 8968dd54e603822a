#ifndef MENUWALKFIXTURE_H
#define MENUWALKFIXTURE_H

#include "desktop.h"
#include "filechooser.h"
#include "messages.h"
#include "printchooser.h"
#include "textinput.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

// Answers for a walk through every menu entry: every question No, every chooser empty, no
// printer, no desktop; nothing a walk opens waits for a person.
inline void installWalkSeams()
{
    Messages::setHandler([](const Messages::Request& request) {
        return request.kind == Messages::Question ? QMessageBox::No : QMessageBox::Ok;
    });
    FileChooser::setHandler([](const FileChooser::Request&) { return QStringList(); });
    TextInput::setHandler([](const TextInput::Request&) { return TextInput::Answer(); });
    PrintChooser::setHandler([](QPrinter*) { return false; });
    Desktop::setUrlHandler([](const QUrl&) { return true; });
    Desktop::setProcessHandler([](const QString&, const QStringList&) { return true; });
}

inline void removeWalkSeams()
{
    Messages::setHandler(nullptr);
    FileChooser::setHandler(nullptr);
    TextInput::setHandler(nullptr);
    PrintChooser::setHandler(nullptr);
    Desktop::setUrlHandler(nullptr);
    Desktop::setProcessHandler(nullptr);
}

// The entries of a menu bar that may open a dialog: leaving, switches, sub-menus and the
// recent files that would open another data file are left out.
inline QList<QPointer<QAction>> dialogEntries(QMenuBar* bar)
{
    QList<QPointer<QAction>> entries;
    for (QAction* top : bar->actions()) {
        if (top->menu() == nullptr)
            continue;
        for (QAction* entry : top->menu()->actions()) {
            if (entry->isSeparator() || entry->menu() != nullptr || !entry->isVisible()
                || entry->isCheckable() || entry->text() == QLatin1String("E&xit")
                || !entry->data().toString().isEmpty())
                continue;
            entries << entry;
        }
    }
    return entries;
}

#endif
