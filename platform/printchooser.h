#ifndef PRINTCHOOSER_H
#define PRINTCHOOSER_H

#include <functional>

class QPrinter;
class QWidget;

// The system print dialog, offering all pages or a page range; tests answer it through a
// handler (for example by making the printer write a PDF file).
class PrintChooser {
public:
    // True when the user accepted the dialog for the printer.
    using Handler = std::function<bool(QPrinter*)>;

    static bool choose(QPrinter* printer, QWidget* parent);
    static void setHandler(Handler handler);
};

#endif
