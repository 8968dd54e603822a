#ifndef LONGCOMMAND_H
#define LONGCOMMAND_H

#include "waitcursor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <functional>

class QProgressDialog;
class QWidget;

// A command over many records: the wait cursor at once, a window-modal progress window
// after a short moment, and the windows kept painted while it runs. Only a command that
// can stop between records and leave each record whole offers Cancel. While one runs,
// running() is true and the other record commands refuse to start, since the window's
// events are handled between records.
class LongCommand
{
    Q_DECLARE_TR_FUNCTIONS(LongCommand)

public:
    LongCommand(QWidget* parent, const QString& label, int total, bool cancellable);
    ~LongCommand();
    LongCommand(const LongCommand&) = delete;
    LongCommand& operator=(const LongCommand&) = delete;

    // Called between records with the number done: handles the window's events now and
    // then. False once the user cancelled (never for a command without Cancel).
    bool step(int done);
    bool cancelled() const { return stopped; }

    static bool running() { return depth > 0; }
    // How long the progress window waits before it shows (milliseconds).
    static void setShowDelay(int milliseconds);
    // How often, at most, events are handled between records (milliseconds). Tests set 0
    // so that a command faster than one period still shows its window.
    static void setEventPeriod(int milliseconds);
    // Called with the progress window each time one shows: a seam for tests, which can
    // also cancel through it.
    static void setShownHandler(std::function<void(QProgressDialog*)> handler);

private:
    void handleEvents(int done);

    WaitCursor wait;
    QPointer<QProgressDialog> progress;
    QElapsedTimer sinceEvents;
    bool cancellable;
    bool stopped = false;
    bool shownTold = false;
    static int depth;
};

#endif
