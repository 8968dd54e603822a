#include "longcommand.h"

#include "plaintext.h"

#include <QApplication>
#include <QCloseEvent>
#include <QProgressDialog>

namespace
{

int showDelay = 100;
// Events are handled at most this often; well below a stall the user would see.
int eventPeriod = 20;

std::function<void(QProgressDialog*)>& shownHandler()
{
    static std::function<void(QProgressDialog*)> handler;
    return handler;
}

// Escape and the close box would hide a progress window without Cancel while its command
// goes on, and the window behind it would take input again: such a window stays.
class CommandProgress : public QProgressDialog
{
public:
    CommandProgress(QWidget* parent, bool cancellable)
        : QProgressDialog(parent)
        , cancellable(cancellable)
    {
        makePlain(this);
    }

    void reject() override
    {
        if (cancellable)
            QProgressDialog::reject();
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (cancellable)
            QProgressDialog::closeEvent(event);
        else
            event->ignore();
    }

private:
    bool cancellable;
};

} // namespace

int LongCommand::depth = 0;

void LongCommand::setShowDelay(int milliseconds)
{
    showDelay = milliseconds;
}

void LongCommand::setEventPeriod(int milliseconds)
{
    eventPeriod = milliseconds;
}

void LongCommand::setShownHandler(std::function<void(QProgressDialog*)> handler)
{
    shownHandler() = std::move(handler);
}

LongCommand::LongCommand(QWidget* parent, const QString& label, int total, bool canCancel)
    : cancellable(canCancel)
{
    ++depth;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        progress = new CommandProgress(parent, cancellable);
        progress->setWindowTitle(tr("Please wait"));
        progress->setLabelText(label);
        if (!cancellable)
            progress->setCancelButton(nullptr);
        else
            progress->setCancelButtonText(tr("Cancel"));
        progress->setRange(0, qMax(1, total));
        progress->setMinimumDuration(showDelay);
        progress->setWindowModality(Qt::WindowModal);
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        progress->setValue(0);
    }
    sinceEvents.start();
}

LongCommand::~LongCommand()
{
    delete progress;
    --depth;
}

bool LongCommand::step(int done)
{
    if (sinceEvents.elapsed() >= eventPeriod) {
        handleEvents(done);
        sinceEvents.restart();
    }
    return !stopped;
}

void LongCommand::handleEvents(int done)
{
    if (progress == nullptr) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    // Once shown and window-modal, setValue handles every event itself: input reaches only
    // the progress window. Before that, the window repaints but takes no input.
    const bool visible = progress->isVisible();
    progress->setValue(qMin(done, progress->maximum()));
    if (!visible)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (progress->isVisible() && !shownTold) {
        shownTold = true;
        if (shownHandler())
            shownHandler()(progress);
    }
    if (cancellable && progress->wasCanceled())
        stopped = true;
}
