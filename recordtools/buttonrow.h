#ifndef BUTTONROW_H
#define BUTTONROW_H

class QDialog;
class QHBoxLayout;
class QPushButton;

// The OK, Cancel and Help buttons at the foot of the record tools' dialogs, right-aligned in a
// row; OK is the default button. With keepEnter, Enter on Cancel or Help still means OK.
QHBoxLayout* okCancelHelpRow(QDialog* dialog, QPushButton*& okButton, QPushButton*& cancelButton,
    QPushButton*& helpButton, bool keepEnter = false);

#endif
