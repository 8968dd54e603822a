#ifndef NAMEDBUTTON_H
#define NAMEDBUTTON_H

class QDialog;
class QHBoxLayout;
class QPushButton;

// A push button of the dialog with its form name, appended to the button row.
QPushButton* addNamedButton(QDialog* dialog, QHBoxLayout* row, const char* name);

#endif
