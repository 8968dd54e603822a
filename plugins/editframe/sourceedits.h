#ifndef SOURCEEDITS_H
#define SOURCEEDITS_H

#include "sourcetext.h"

// What an edit plug-in gives back for one record: the new text of its item and, when it
// kept the item unchanged because it could not rewrite it without losing or inventing
// text, a short reason (empty otherwise).
struct EditOutcome {
    QString text;
    QString kept;
};

// The group letter of a record's Group item (its second character), or none.
inline QChar groupLetter(const QString& groupItem)
{
    return groupItem.size() > 1 ? groupItem.at(1) : QChar();
}

// The rewrites of a record's source: periods in the journal name and the page range.
// Only the part being corrected changes; everything around it stays as written.
class SourceEdits : public SourceText
{
public:
    explicit SourceEdits(const QStringList& separators);

    // groupType is the record's group letter, which tells the program's source parser
    // whether a colon marks pages.
    EditOutcome addPeriod(const QString& source, QChar groupType = QChar()) const;
    EditOutcome removePeriod(const QString& source, QChar groupType = QChar()) const;
    EditOutcome reformPages(const QString& source, QChar groupType = QChar()) const;
    // Why rewritten may not replace source: what the parser would read otherwise in it
    // (volume, issue, pages, location, identifier), or empty.
    QString readingChange(const QString& source, const QString& rewritten, QChar groupType) const;

    // The text after the source separator, or empty.
    QString setDupSecond(const QString& text) const;
    // The page text written in a source, or empty.
    QString getPage(const QString& source) const;

private:
    EditOutcome rewriteJournal(const QString& source, bool add, QChar groupType) const;
    // The page text in the cleaned source, as a position and length; false for none.
    bool findPage(const MappedText& cleaned, int* position, int* length) const;
    bool pagesAfterSeparator(const MappedText& cleaned, int* position, int* length) const;
};

#endif
