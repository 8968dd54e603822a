#ifndef IDENTIFIERS_H
#define IDENTIFIERS_H

#include <QString>

struct tagDataItems;

// The first DOI of a DOI field as services write it: without "doi:" or a resolver address
// (https://doi.org/, dx.doi.org) in front, and alone where the field lists several
// ("10.1/a; 10.1/a.r001;"), percent-encoding of an address undone. A text that does not
// read as a DOI comes back trimmed only; "doi:" or an address alone gives an empty text.
QString firstDoi(const QString& field);

// The DOI that records are compared by: firstDoi in lower case, empty unless it reads as
// a whole DOI ("10.", the registrant's number, "/" and a suffix).
QString comparableDoi(const QString& text);

// Items 0-12 cut to what the store keeps of them (their capacity less one unit, never half
// a surrogate pair) and then without blanks at either end: what a reader hands over.
void trimStoredItems(tagDataItems* record);
// Items 0-12 that are longer than the store keeps cut as trimStoredItems cuts them, with the
// blanks the cut leaves at their end removed; items that fit stay exactly as they are.
void cutStoredItems(tagDataItems* record);

#endif
