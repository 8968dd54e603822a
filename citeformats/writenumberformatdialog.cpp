#include "writenumberformatdialog.h"

#include "messages.h"

WriteNumberFormatDialog::WriteNumberFormatDialog(bool selectFlag, QWidget* parent)
    : QDialog(parent)
    , selectFlag(selectFlag)
{
}

bool WriteNumberFormatDialog::selectWhenWritten() const
{
    return selectFlag;
}

void WriteNumberFormatDialog::writeNumber(DataModel*, QString, int) { }

void WriteNumberFormatDialog::writeNumbers(DataModel*, QString, QVector<int>) { }

int WriteNumberFormatDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
