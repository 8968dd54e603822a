#ifndef IMPORTHELPERS_H
#define IMPORTHELPERS_H

#include <QChar>
#include <QString>
#include <QStringList>

struct tagDataItems;

// Small pieces every tagged-text reader shares: the tag lookup, keyword collecting, the
// group, the date and keeping items within what the store holds.
namespace ImportHelpers
{

// Longest text an item may hold: the store's capacity for items 0-12, a generous bound
// for the working items 13-22 and for texts held by a reader.
int capacity(int position);
enum { HolderCapacity = 5000 };

// True when the text holds a character above U+2FFF (Japanese or Chinese script).
bool iskstring(const QString& text);
// "K" or "E" by the authors, then the type letter.
QString groupItem(const QString& authors, QChar typeLetter);
// Today's date as the record's date item.
QString todayItem();

// The first tag of the table (from index 1, empty entries skipped) that the line begins
// with; 0 for none, for a line shorter than minLength or one that begins with a blank.
int getType(const QString& line, const QStringList& tags, int minLength = 2);

// Adds one keyword to a keyword text: a keyword holding a comma goes in double quotes,
// later ones follow ", ".
void setKeywords(QString& keywords, const QString& keyword, int limit);

// Appends text to a held value after one blank (continuation lines), within limit.
void continueText(QString& value, const QString& text, int limit);

// Cuts items 0-12 to the store's capacities and drops blanks around each, so that a
// source with no pieces is empty rather than a lone blank.
void finishItems(tagDataItems* record);
// Empties every item and the set of modified items (a record that is not delivered).
void clearItems(tagDataItems* record);

// Names joined as the readers write item 1: "; " with a final ";" when any name holds a
// comma, else ", ".
QString joinNames(const QStringList& names);

} // namespace ImportHelpers

#endif
