#include "combinefinddialog.h"

#include "messages.h"

CombineFindDialog::CombineFindDialog(DataModel*, QWidget* parent)
    : QDialog(parent)
{
}

int CombineFindDialog::result() const
{
    return 0;
}

int CombineFindDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
