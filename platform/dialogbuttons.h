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

// Gives the keyboard to the first field in tab order that takes typed text; a dialog
// without one starts where the toolkit would start it, but never in a field that only
// shows a value.
void startInTextField(QWidget* dialog);

// From now on every dialog of the program that has not given the keyboard to a field
// itself starts in its first field that takes text (startInTextField) when it is shown.
void startDialogsInTextFields();

// From now on Enter in an editable list (a font name box) of a dialog with a default button
// completes the list's text and then presses that button, as Enter does in a line.
void letEnterReachDefaultButtons();

#endif
