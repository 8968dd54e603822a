#ifndef CHARACTERMAPDIALOG_H
#define CHARACTERMAPDIALOG_H

#include "ui_charactermapdialog.h"

#include <QDialog>
#include <functional>

class CharacterWidget;

// Lets the user pick one character that the keyboard does not easily give. Select stores
// the character chosen in the grid and accepts; the table shown at the last Select is the
// one the next dialog of the process shows first.
class CharacterMapDialog : public QDialog, public Ui::CharacterMapDialog
{
    Q_OBJECT
public:
    explicit CharacterMapDialog(QWidget* parent = nullptr);

    // The code of the character chosen by the latest Select, 0 when none was chosen.
    static int mappedCharacter();

    CharacterWidget* characterWidget() const { return characterWidget_; }

    // Runs the character map for a text input and gives the character to insert: 0 when
    // the map was cancelled or no character was chosen. Tests answer through a chooser.
    using Chooser = std::function<int(QWidget* parent)>;
    static int chooseCharacter(QWidget* parent);
    static void setChooser(Chooser chooser); // null: the real dialog

private slots:
    void setCharacter();
    void help();

private:
    CharacterWidget* characterWidget_;
    static int character;
};

#endif
