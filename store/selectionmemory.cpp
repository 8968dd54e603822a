/*
 * Owns a list of stored selections and frees them together. Callers get plain pointers from
 * selectionMemory, which dangle once initialize or the destructor has run.
 */
#include "selectionmemory.h"

#include <QtAlgorithms>

SelectionMemory::~SelectionMemory()
{
    initialize();
}

tagSelectionMemory* SelectionMemory::selectionMemory(int n) const
{
    if (n < 0 || n >= entries.size())
        return nullptr;
    return entries.at(n);
}

void SelectionMemory::appendSelectionMemory(tagSelectionMemory* entry)
{
    // A null entry or one already held would leave a dangling or doubly freed pointer.
    if (!entry || entries.contains(entry))
        return;
    entries.append(entry);
}

int SelectionMemory::selectionMemoryNumber() const
{
    return int(entries.size());
}

int SelectionMemory::currentSelection() const
{
    return current;
}

// n is not checked here; selectionMemory answers null for an index out of range.
void SelectionMemory::setCurrentSelection(int n)
{
    current = n;
}

void SelectionMemory::initialize()
{
    qDeleteAll(entries);
    entries.clear();
    current = 0;
}
