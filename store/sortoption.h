#ifndef SORTOPTION_H
#define SORTOPTION_H

// What to sort by: up to three keys, each an item number (0 the data file's name with the
// physical number, negative for none), each ascending or descending, over a range of rows.
// The sort dialogs fill it; the store keeps the keys in the records-file header.
struct tagSortOption {
    bool loaded = false;
    int targets[3] = { -1, -1, -1 };
    bool reversed[3] = { false, false, false };
    int rangeStart = 0;
    int rangeEnd = 0;
    int caseSensitive = 0;
};

#endif
