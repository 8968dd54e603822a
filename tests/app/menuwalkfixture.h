#ifndef MENUWALKFIXTURE_H
#define MENUWALKFIXTURE_H

#include "datamodel.h"
#include "desktop.h"
#include "filechooser.h"
#include "mainwindow.h"
#include "messages.h"
#include "printchooser.h"
#include "textinput.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStringList>
#include <QTimer>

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

// The window's data file (of five records or more) with two records deleted and the others
// selected, so that the commands that need selected or deleted records are offered, as
// they are to a user who has them. Called again before each command: one that deleted or
// cleared them leaves the next commands their own.
inline void offerEveryCommand(MainWindow& window)
{
    DataModel* model = window.recordModel();
    const int count = model->recordNumber();
    if (model->deletedNumber() < 2 && count >= 3)
        window.deleteRecords({ short(count - 1), short(count) }, false);
    QVector<short> rows { 0 };
    for (int row = 1; row <= model->recordNumber(); ++row)
        rows << short(row);
    model->multiSelect(rows);
}

// Opens the menus that hold entry, as a user reaching it does: each menu sets the states
// of its commands as it shows.
inline void openMenusOf(QAction* entry)
{
    for (QObject* holder : entry->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(holder))
            emit menu->aboutToShow();
    }
}

// Hands every dialog that is shown to check() once the event loop has turned the given
// number of times after its showing (the toolkit places some dialogs in those turns), and
// notes its class in seen.
class DialogWatcher : public QObject
{
public:
    explicit DialogWatcher(int turns)
        : turns(turns)
    {
        qApp->installEventFilter(this);
    }
    ~DialogWatcher() override { qApp->removeEventFilter(this); }

    QStringList seen;
    QStringList wrong;

protected:
    // Checks the shown dialog and closes it, so that the command that opened it returns.
    virtual void check(QPointer<QDialog> shown) = 0;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (event->type() != QEvent::Show || dialog == nullptr || !dialog->isWindow())
            return false;
        later(QPointer<QDialog>(dialog), turns);
        return false;
    }

private:
    void later(QPointer<QDialog> shown, int left)
    {
        QTimer::singleShot(0, this, [this, shown, left]() {
            if (left > 1) {
                later(shown, left - 1);
                return;
            }
            if (shown.isNull() || !shown->isVisible())
                return;
            seen << QString::fromLatin1(shown->metaObject()->className());
            check(shown);
        });
    }

    int turns;
};

#endif
