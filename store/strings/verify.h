#ifndef VERIFY_H
#define VERIFY_H

#include "dataitems.h"

#include <QString>

// The duplicate-check key of a record, built from its year, source and authors or from
// its UID; empty when the record yields no key. length is the index key length less one
// and limits the parts taken from the source and the authors; useUID keys records by UID.
QString makeVerify(const tagDataItems* record, int length, bool useUID);

// The text with its first character made '!' and every symbol after it made '_';
// a text of one character stays as it is.
QString removeSymbols(const QString& text);

// Confirms that two records with equal keys are the same work: same year, same first
// author (punctuation aside) and the same start of the title.
bool verifyRecord(const tagDataItems* a, const tagDataItems* b);

// True when both records carry a DOI (the bracketed identifier of the source), or both a
// UID, and these differ: then they are different works however alike the rest is.
bool differentIdentifiers(const tagDataItems* a, const tagDataItems* b);

#endif
