#ifndef DIALOGRUNNER_H
#define DIALOGRUNNER_H

#include <functional>

class QDialog;

// Runs the find dialogs for the main window's find command. Tests set a runner that works
// the dialog instead of entering its modal loop.
namespace DialogRunner
{
using Runner = std::function<int(QDialog&)>;
// A null runner restores the modal loop.
void setRunner(Runner runner);
int exec(QDialog& dialog);
} // namespace DialogRunner

#endif
