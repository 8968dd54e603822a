#ifndef FORMATCHOICES_H
#define FORMATCHOICES_H

#include <QAbstractButton>
#include <QStringList>

#include <initializer_list>

// Form helpers shared by the list and print format dialogs.
namespace FormatChoices {
// Rows of the group table.
constexpr int groupRows = 10;

// Checks the button of a stored choice; a value outside the buttons checks none.
inline void checkChoice(std::initializer_list<QAbstractButton*> buttons, int value)
{
    int i = 0;
    for (QAbstractButton* b : buttons)
        b->setChecked(i++ == value);
}

inline int checkedChoice(QAbstractButton* first, QAbstractButton* second)
{
    return first->isChecked() ? 0 : second->isChecked() ? 1 : 2;
}

// Entry 0 of a history list becomes text; an empty list only takes a text that is not empty.
inline void takeEntryZero(QStringList& list, const QString& text)
{
    if (list.isEmpty()) {
        if (!text.isEmpty())
            list << text;
    } else if (list.at(0) != text) {
        list[0] = text;
    }
}
} // namespace FormatChoices

#endif
