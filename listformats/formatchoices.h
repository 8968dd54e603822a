#ifndef FORMATCHOICES_H
#define FORMATCHOICES_H

#include "standin.h"

#include <QAbstractButton>
#include <QComboBox>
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

// Shows a stored code (the entry's index) in a box; a code the box lacks is shown through
// its first entry, which the output uses for it, and kept.
inline void showCode(QComboBox* box, int code)
{
    StandIn::showChoice(
        box, code >= 0 && code < box->count() ? code : -1, code, QString::number(code), 0);
}

// The code a box holds: the stored one while it is kept, else the current entry's.
inline int takeCode(const QComboBox* box, int stored)
{
    if (StandIn::keeps(box))
        return StandIn::kept(box).toInt();
    return box->currentIndex() >= 0 ? box->currentIndex() : stored;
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
