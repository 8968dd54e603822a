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
    return dialog.exec() == QDialog::Accepted;
}

void PrintChooser::setHandler(Handler h)
{
    handler = std::move(h);
}
