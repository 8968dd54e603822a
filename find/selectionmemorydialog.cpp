#include "selectionmemorydialog.h"

#include "messages.h"

SelectionMemoryDialog::SelectionMemoryDialog(DataModel*, QWidget* parent)
    : QDialog(parent)
{
}

int SelectionMemoryDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
