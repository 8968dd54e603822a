#ifndef CHARACTERINSERTION_H
#define CHARACTERINSERTION_H

#include <functional>

class QKeyEvent;
class QLineEdit;
class QPoint;
class QWidget;

// What the line edit and the combo box share to insert a character from the character
// map: the Control+T key, the context menu entry and the insertion itself.
namespace CharacterInsertion
{

// Whether the key opens the character map (Control and the translated "T").
bool isCharacterTableKey(const QKeyEvent* event);

// Runs the edit's standard context menu with a "Character table" entry that calls
// characterTable.
void execMenu(
    QLineEdit* edit, const QPoint& globalPos, const std::function<void()>& characterTable);

// Asks the character map for a character (parent owns the dialog) and inserts it at the
// edit's cursor; nothing when the edit is read-only or nothing was chosen.
void insertChosen(QLineEdit* edit, QWidget* parent);

} // namespace CharacterInsertion

#endif
