#ifndef CHARACTERINSERTION_H
#define CHARACTERINSERTION_H

#include <functional>

class QKeyEvent;
class QLineEdit;
class QMenu;
class QPoint;
class QTextEdit;
class QWidget;

// What the line edit, the combo box and the text edit share to insert a character from the
// character map: the Control+T key, the context menu entry and the insertion itself.
namespace CharacterInsertion
{

// Whether the key opens the character map (Control and the translated "T").
bool isCharacterTableKey(const QKeyEvent* event);

// Runs the edit's standard context menu with a "Character table" entry that calls
// characterTable.
void execMenu(
    QLineEdit* edit, const QPoint& globalPos, const std::function<void()>& characterTable);

// Runs an edit's standard context menu (taken over) with the same entry.
void execMenu(
    QMenu* standardMenu, const QPoint& globalPos, const std::function<void()>& characterTable);

// Asks the character map for a character (parent owns the dialog) and inserts it at the
// edit's cursor; nothing when the edit is read-only or nothing was chosen.
void insertChosen(QLineEdit* edit, QWidget* parent);
// The same for a text edit, as plain text.
void insertChosen(QTextEdit* edit, QWidget* parent);

} // namespace CharacterInsertion

#endif
