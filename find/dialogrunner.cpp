/*
 * Hands a dialog to the runner set last, or to its own modal loop without one.
 */
#include "dialogrunner.h"

#include <QDialog>

namespace
{
DialogRunner::Runner& current()
{
    static DialogRunner::Runner runner;
    return runner;
}
} // namespace

void DialogRunner::setRunner(Runner runner)
{
    current() = std::move(runner);
}

int DialogRunner::exec(QDialog& dialog)
{
    return current() ? current()(dialog) : dialog.exec();
}
