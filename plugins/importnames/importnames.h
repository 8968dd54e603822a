#ifndef IMPORTNAMES_H
#define IMPORTNAMES_H

#include "names.h"

#include <QString>

struct tagDataItems;

// Author names and page ranges as the import plug-ins write them. Not the string
// library's setPageString (the store's form): this one keeps remarks after ";" and
// writes the last page out by replacing the first page's final characters.
namespace ImportNames
{

// Author-name normaliser of one reader. The option flags are the reader's own bits.
class NameNormalizer
{
public:
    bool spaces = false; // a blank between initials
    bool periods = false; // a period after each initial
    bool convert = false; // given names written as initials

    // Set by every normalisation: the name was written family name, comma, given names.
    bool commaForm = false;
    // The full names of the current record and their number.
    QString fullNames;
    int fullNameCount = 0;
    // The names setAuthor added to the current record's item 1.
    int authorCount = 0;

    QString setEachName(QString& name);
    QString getInitial(tagNames& names) const;
    QString getUpper(const QString& text) const;
    // Adds the normalised name to item 1 (joined by ", " or "; "), at most capacity
    // characters in all.
    void setAuthor(tagDataItems* record, QString& name, int capacity);
    void setFullName(QString& name, int capacity);
    // Clears the per-record state.
    void clearRecord();

private:
    // The normalised name, as setEachName gives it, seen in name itself or in a buffer of
    // this normaliser: valid until the next call or a change of name.
    QStringView normalise(QString& name);

    // Kept from name to name, so that a name costs no allocation.
    QString result;
    QString joined;
    // The length the authors item reached last.
    qsizetype authorsRoom = 0;
};

QString setPageString(const QString& pages);

// Appends joiner and text to item, never past capacity characters.
void appendCapped(QString& item, const QString& joiner, const QString& text, int capacity);
// The same from views: an empty item gets a copy of its own rather than a share of text.
void appendCapped(QString& item, QStringView joiner, QStringView text, int capacity);

} // namespace ImportNames

#endif
