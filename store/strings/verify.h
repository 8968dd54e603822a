#ifndef VERIFY_H
#define VERIFY_H

#include "dataitems.h"

#include <QString>
#include <QStringList>

// The duplicate-check key of a record, built from its year, source and authors or from
// its UID as the user sees them (item text read as the editor reads it); empty when the
// record yields no key. length is the index key length less one
// and limits the parts taken from the source and the authors; useUID keys records by UID.
QString makeVerify(const tagDataItems* record, int length, bool useUID);

// The keys that earlier builds filed the record under where they differ from makeVerify's:
// they read the items as stored, tags and all, and some read the words after a bracketed
// identifier with no colon ('J Name [10.1/x] 12(1)') as a volume; the last read the items
// as seen but took the volume and pages from the source stripped of its tags, so that a
// typed "<b>" or a "<" in it was lost. Indexes written then
// still hold such keys until they are rebuilt; removing a record's keys removes these too,
// and lookups try them.
QStringList earlierVerifyKeys(const tagDataItems* record, int length, bool useUID);
// The first of them (the oldest build's), or empty.
QString earlierVerifyKey(const tagDataItems* record, int length, bool useUID);

// The text with its first character made '!' and every symbol after it made '_';
// a text of one character stays as it is.
QString removeSymbols(const QString& text);

// Confirms that two records with equal keys are the same work: same year, same first
// author (punctuation aside) and the same start of the title.
bool verifyRecord(const tagDataItems* a, const tagDataItems* b);

// The record's DOI as records are compared by it (comparableDoi of the first bracketed
// part of the source that reads as one); empty when it has none.
QString recordDoi(const tagDataItems* record);

// What the identifiers say of two records. Equal DOIs: the same work, whatever the UIDs
// and the rest; DOIs that both exist and differ: different works. Only when neither has a
// DOI do other bracketed identifiers or UIDs that both exist and differ make them
// different. Equal UIDs alone do not make two works one: services number their exports.
enum class IdentifierMatch { Unknown, Same, Different };
IdentifierMatch identifierMatch(const tagDataItems* a, const tagDataItems* b);

// True when the identifiers say the records differ.
bool differentIdentifiers(const tagDataItems* a, const tagDataItems* b);

// Whether a stored record is similar to a new one: the identifiers decide where they can,
// else year, first author and title start (verifyRecord).
bool similarRecords(const tagDataItems* a, const tagDataItems* b);

// What similarRecords reads of a record, as texts that a walk over many records can file
// them by: two records are similar exactly when similarTexts says so of their texts.
struct SimilarityTexts {
    QString doi; // recordDoi
    QString match; // year start, first author and title start as verifyRecord compares them
    QString identifier; // the other bracketed identifier, as compared
    QString uid; // the UID, trimmed
};
SimilarityTexts similarityTexts(const tagDataItems* record);
bool similarTexts(const SimilarityTexts& a, const SimilarityTexts& b);

#endif
