#ifndef IDENTIFIERS_H
#define IDENTIFIERS_H

#include <QString>

struct tagDataItems;

// An identifier (a DOI, a PMID, a UID) as a reader reads it: without the format characters
// that a paste from a PDF or a web page leaves in it unseen (a soft hyphen at a line break,
// zero-width spaces and joiners, direction marks), and trimmed. Every comparison of
// identifiers, and every key made of one, reads it so.
QString identifierAsRead(const QString& text);
// The text without those format characters, blanks kept.
QString withoutFormatCharacters(const QString& text);
// Whether text holds such a format character.
bool holdsFormatCharacters(QStringView text);
// Two identifiers that a reader reads alike: compared as identifierAsRead reads them,
// without case.
bool sameIdentifier(const QString& a, const QString& b);

// The first DOI of a DOI field as services write it: without "doi:" or a resolver address
// (https://doi.org/, dx.doi.org) in front, and alone where the field lists several
// ("10.1/a; 10.1/a.r001;"), percent-encoding of an address undone. A text that does not
// read as a DOI comes back trimmed only; "doi:" or an address alone gives an empty text.
QString firstDoi(const QString& field);

// The DOI that records are compared by: firstDoi of identifierAsRead in lower case, empty unless it reads as
// a whole DOI ("10.", the registrant's number, "/" and a suffix).
QString comparableDoi(const QString& text);

// Items 0-12 cut to what the store keeps of them (their capacity less one unit, never half
// a surrogate pair) and then without blanks at either end: what a reader hands over.
void trimStoredItems(tagDataItems* record);
// Items 0-12 that are longer than the store keeps cut as trimStoredItems cuts them, with the
// blanks the cut leaves at their end removed; items that fit stay exactly as they are.
void cutStoredItems(tagDataItems* record);

#endif
