#ifndef DIALOGBUTTONS_H
#define DIALOGBUTTONS_H

class QHBoxLayout;
class QPushButton;
class QWidget;

// The button row of the program's dialogs: Help on the left, Cancel and OK on the right.
QHBoxLayout* helpCancelOkRow(QPushButton* help, QPushButton* cancel, QPushButton* ok);

// Gives the keyboard to the first field of the dialog, in tab order, that takes typed text:
// a read-only line that only shows a number is passed over, so what the user types at
// once is not lost. Called before the dialog is shown.
void focusFirstTextField(QWidget* dialog);

#endif
