#include "printchooser.h"

#include <QPrintDialog>
#include <QPrinter>

namespace {

PrintChooser::Handler handler;

} // namespace

bool PrintChooser::choose(QPrinter* printer, QWidget* parent)
{
    if (handler)
        return handler(printer);
    QPrintDialog dialog(printer, parent);
    // The list is printed whole or as the pages chosen: a selection or the current page
    // means nothing to it and is not offered.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    return dialog.exec() == QDialog::Accepted;
}

void PrintChooser::setHandler(Handler h)
{
    handler = std::move(h);
}
