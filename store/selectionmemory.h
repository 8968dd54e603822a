#ifndef SELECTIONMEMORY_H
#define SELECTIONMEMORY_H

#include <QList>
#include <QString>
#include <QVector>

// One stored selection: its letter index (0 is A), the selected physical numbers in
// selection order, and the user's description.
struct tagSelectionMemory {
    int number = 0;
    QVector<short> records;
    QString comment;
};

// The stored selections of one open data file, in the order they were made. The list owns
// its entries: they are handed over with appendSelectionMemory and freed by initialize().
class SelectionMemory
{
public:
    SelectionMemory() = default;
    ~SelectionMemory();
    SelectionMemory(const SelectionMemory&) = delete;
    SelectionMemory& operator=(const SelectionMemory&) = delete;

    tagSelectionMemory* selectionMemory(int n) const;
    void appendSelectionMemory(tagSelectionMemory* entry);
    int selectionMemoryNumber() const;
    int currentSelection() const;
    void setCurrentSelection(int n);
    void initialize();

private:
    QList<tagSelectionMemory*> entries;
    int current = 0;
};

#endif
