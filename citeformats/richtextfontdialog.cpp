#include "richtextfontdialog.h"

#include "messages.h"

RichTextFontDialog::RichTextFontDialog(QWidget* parent)
    : QDialog(parent)
{
}

int RichTextFontDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
