#include "checkduplicationdialog.h"

#include "messages.h"

CheckDuplicationDialog::CheckDuplicationDialog(DataModel*, QWidget* parent)
    : QDialog(parent)
{
}

bool CheckDuplicationDialog::prepareCheckDuplication()
{
    return true;
}

void CheckDuplicationDialog::start() { }

QVector<short> CheckDuplicationDialog::result() const
{
    return {};
}

int CheckDuplicationDialog::duplication() const
{
    return 0;
}

int CheckDuplicationDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
