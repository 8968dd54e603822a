#ifndef DERIVEDITEMS_H
#define DERIVEDITEMS_H

#include "dataitems.h"

#include <QString>
#include <QStringList>

// Items 13-28 of a record are never stored: a full read derives them from items 0-12.

// The text of derived item 13-28 computed from the buffer's current items; empty for
// any other number.
QString setEachItem(const tagDataItems* buffer, int item);

// The stored item a derived item is computed from; 0 for items that depend on none.
int itemDependency(const tagDataItems* buffer, int item);

// The stored items (a mask of 1 << item) that modifyString needs for item: the item
// itself or what it is derived from, and the group item, which gives the language.
quint32 storedItemsFor(int item);

// The text shown for an item. groupNames are the ten group names and typeLetters the
// type letters of the record store the buffer belongs to; a local-language group is
// shown with "(J)" after its name.
QString modifyString(const tagDataItems* buffer, int item, const QStringList& groupNames,
    const QString& typeLetters);

#endif
