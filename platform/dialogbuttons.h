#ifndef DIALOGBUTTONS_H
#define DIALOGBUTTONS_H

class QHBoxLayout;
class QPushButton;

// The button row of the program's dialogs: Help on the left, Cancel and OK on the right.
QHBoxLayout* helpCancelOkRow(QPushButton* help, QPushButton* cancel, QPushButton* ok);

#endif
