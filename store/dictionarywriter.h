#ifndef DICTIONARYWRITER_H
#define DICTIONARYWRITER_H

#include <QList>
#include <QString>

// Builds the journal dictionary files that Dictionary reads. Used by the build-time tool
// that makes the shipped dictionary from a plain list; the program never writes them.
struct DictionaryEntry {
    QString fullName;
    QString abbreviation;
};

// Parses a list of "full name<TAB>abbreviation" lines; blank lines and lines beginning
// with "#" are skipped. False, with the line at fault in error, for a malformed line or a
// name too long for its field.
bool parseDictionaryList(const QString& text, QList<DictionaryEntry>* entries, QString* error);

// Writes "vorn.dic" and "vorn.dix" into folder, replacing earlier ones. Both names of
// every entry are keys. 0, or -1 with the reason in error.
int writeDictionary(const QString& folder, const QList<DictionaryEntry>& entries, QString* error);

// The stamp both files of a dictionary made of entries bear in their headers' comment.
QString dictionaryStamp(const QList<DictionaryEntry>& entries);

// Record length of "vorn.dic": room for a 149-character full name and a 104-character
// abbreviation.
enum { DictionaryRecordLength = 512 };

#endif
