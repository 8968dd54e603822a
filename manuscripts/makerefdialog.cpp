#include "makerefdialog.h"

#include "messages.h"

MakeRefDialog::MakeRefDialog(QString, QWidget* parent)
    : QDialog(parent)
{
}

void MakeRefDialog::startMakeRef(DataModel*, int) { }

QVector<bool> MakeRefDialog::options() const
{
    return {};
}

int MakeRefDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
