/*
 * Answers the command with a notice that it is not available yet and ends the way a cancelled
 * dialog does.
 */
#include "locatepatterndialog.h"

#include "messages.h"

LocatePatternDialog::LocatePatternDialog(QWidget* parent)
    : QDialog(parent)
{
}

QString LocatePatternDialog::command() const
{
    return QString();
}

int LocatePatternDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
