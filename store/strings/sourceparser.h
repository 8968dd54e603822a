#ifndef SOURCEPARSER_H
#define SOURCEPARSER_H

#include <QChar>
#include <QString>

// Reading a source item such as 'J Biol Chem 265(3):1234-40' or
// 'Publisher || Tokyo (pp) 123-45 [doi:...]': the derived items location (17), journal (18),
// volume (19), issue (20), page (21) and identifier (22). groupType is the record's group
// type letter; chapters, books, presentations and letters take no pages from a ':'.
// The source is read as the user sees it (sourceAsTyped), and each derived item is item
// text without effects: a typed "<b>" in a journal's name stays typed text.
QString getNameVolPage(const QString& source, int item, QChar groupType);

// The source as the parser reads it: what the user sees of the item text (its effects
// left out, a line break a blank) written back as typed item text, so that every part
// taken from it at its blanks, brackets, colons and separators is item text that reads
// as the characters the user sees there. A source without tags or line breaks is itself.
QString sourceAsTyped(const QString& source);
// Whether the source reads as the characters it holds (no tag, no typed tag, no line
// break): every reading of it is then alike.
bool sourceReadsAsStored(const QString& source);

// How the duplicate-check key reads a source: as the user sees it, or as earlier builds
// read it for the keys they filed (the tags and every other "<" stripped from the stored
// text).
enum class SourceReading { Seen, EarlierStripped };

// The volume and pages as the duplicate-check key reads them: a volume only from the text
// before a colon, pages only after a colon or "(pp)" (the derived items also read a source
// without a colon from its end; keys filed stay as they were). Plain text, as seen.
QString keyVolume(
    const QString& source, QChar groupType, SourceReading reading = SourceReading::Seen);
QString keyPage(
    const QString& source, QChar groupType, SourceReading reading = SourceReading::Seen);

// The volume as earlier builds read it for the duplicate-check key: also from the words
// after a bracketed identifier with no colon ('J Name [10.1/x] 12(1)'), of the source
// stripped as they stripped it.
QString earlierKeyVolume(const QString& source, QChar groupType);

// The pages where the derived page item was read, as the source writes them (the item
// completes an abbreviated range).
QString writtenPage(const QString& source, QChar groupType);
// What a rewrite of a source changed in what it names: empty when after reads the same
// volume, issue, pages, location and identifier as before; otherwise each part that
// changed with both readings ('pages "1-8" as "1.-.8."'), as the user sees them.
QString sourceReadingChange(const QString& before, const QString& after, QChar groupType);

QString getLocationString(const QString& text);
QString getPageString(const QString& text);
QString getIdentifier(const QString& text);
QString splitJournalVolumeIssue(const QString& journalPart, int item);

// Completes the second number of a page range: '123-34' becomes '123-134'.
QString setPageString(const QString& pages);

#endif
