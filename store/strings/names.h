#ifndef NAMES_H
#define NAMES_H

#include <QChar>
#include <QString>
#include <QStringList>

// Field separators divide one stored field into two parts: the authors and, after
// "(Ed)", the editors; the title and, after "(In)", the book title; the journal part
// and, after "(pp)", the pages; any field by "||". They are process-wide and empty
// until setFieldSeparators runs.
enum FieldSeparatorKind {
    AnySeparatorKind = 0,
    AuthorSeparatorKind = 1,
    TitleSeparatorKind = 2,
    SourceSeparatorKind = 3
};

QString defAuSeparator();
QString defTiSeparator();
QString defSoSeparator();
QString defAnySeparator();

QString fieldSeparator(int kind);
// Exactly four entries (authors, title, source, any field) set the separators; any
// other count restores the four defaults.
void setFieldSeparators(const QStringList& separators);

QString reformTail(const QString& text);
// How a split at the separators reads its text: as item text (cut where the user sees a
// separator, each part written so that it reads alone as it read in the whole: no stray
// tag, no half of a typed tag's stored form), or as plain characters, for text that is no
// item text (what an item shows, a key's text) and for the keys of earlier builds.
enum class SeparatorReading { ItemText, Plain };
QString setDupFirst(
    const QString& text, int kind, SeparatorReading reading = SeparatorReading::ItemText);
QString setDupSecond(
    const QString& text, int kind, SeparatorReading reading = SeparatorReading::ItemText);

QChar getDelimiter(const QString& text, int item, QChar mark);
// The entries of a list in item text (item 1's names, item 5's keywords), split as
// splitText splits what the user sees (at getDelimiter's delimiter, a quoted entry whole,
// kept with its quotes when keepQuotes), each written so that it reads alone as it read
// in the list.
QStringList itemTextEntries(const QString& list, int item, QChar mark, bool keepQuotes);
// Ends a list of names its writer joined from count names so that the split above reads as
// many: a single name that the split would cut at its comma ("Le Guyader, M.") ends with
// ";". Nothing is added past capacity characters.
void endNameList(QString& list, int count, int capacity = 0x7fffffff);

// The number of authors (or, after the editor separator, editors) the program reads in
// item 1, mark being the record's language mark.
int namesReadIn(const QString& item, QChar mark, bool editors);
// What a rewrite of item 1 changed in the names the program reads there: empty when after
// reads as many authors and as many editors as before (mark is the record's language
// mark), otherwise both counts ("1 author as 2").
QString nameReadingChange(const QString& before, const QString& after, QChar mark);

// One person name split into its parts.
struct tagNames {
    QString given1;
    QString given2;
    QString family;
    QString fullGiven;
    bool commaAfterFamily = false;
};

// Splits one entry of a name list; spaced and mode format the initials (mode 2 adds points).
tagNames setName(const QString& name, bool spaced, int mode);
QString getInitial(const tagNames& names, bool spaced, int mode);

#endif
