#ifndef LISTDISPLAYSETTINGS_H
#define LISTDISPLAYSETTINGS_H

#include <QList>
#include <QStringList>

// The items and widths of the five record-list columns and the show-IDs flag, as every
// record model of the process reads them. They live in the settings file ("display/current"
// and "display/previous"); the list settings dialog edits them.
class ListDisplaySettings
{
public:
    enum { ColumnCount = 5, PatternCount = 5 };

    // Keeps the list font's average character width and the width of the number
    // header, and fills the items offered for the list columns. Called once.
    static void initialize(int averageCharWidth, int numberWidth);
    // Fills items[0..4] and widths[0..4]; returns the number column's width.
    // carried: the values are carried to a write, not shown (Settings::peek), so that the
    // write is laid on what this window read before.
    static int getDisplaySettings(int* items, int* widths, bool previous, bool carried = false);
    // byUser false: widths the program set itself, stored quietly (Settings::writeSetByProgram).
    static void setDisplaySettings(int* widths, bool byUser = true);
    static bool getUseIdForDisplay(bool previous);

    // The items offered for a list column, -1 standing for none.
    static QList<int> displayItemList();
    static int averageCharWidth();
    // The show-IDs flag as last read or stored.
    static bool useIdForDisplayFlag();
    // Item of a column (1 to 5) of a typical display pattern (1 to 5).
    static int patternItem(int pattern, int column);
    // Position in the offered items of the default item of a column (1 to 5).
    static int defaultPosition(int column);

    // Stores the given columns and flag as current, the current ones becoming previous.
    static void store(const QStringList& fields, const QStringList& widths, bool useId);
    // Stores the given columns and flag as previous and the previous ones as current.
    static void exchange(const QStringList& fields, const QStringList& widths, bool useId);
};

#endif
