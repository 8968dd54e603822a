#include "fieldseparatordialog.h"

#include "messages.h"

FieldSeparatorDialog::FieldSeparatorDialog(QWidget* parent)
    : QDialog(parent)
{
}

int FieldSeparatorDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
