#ifndef SOURCEPARSER_H
#define SOURCEPARSER_H

#include <QChar>
#include <QString>

// Reading a source item such as 'J Biol Chem 265(3):1234-40' or
// 'Publisher || Tokyo (pp) 123-45 [doi:...]': the derived items location (17), journal (18),
// volume (19), issue (20), page (21) and identifier (22). groupType is the record's group
// type letter; chapters, books, presentations and letters take no pages from a ':'.
QString getNameVolPage(const QString& source, int item, QChar groupType);

// The volume and pages as the duplicate-check key reads them: a volume only from the text
// before a colon, pages only after a colon or "(pp)" (the derived items also read a source
// without a colon from its end; keys filed stay as they were).
QString keyVolume(const QString& source, QChar groupType);
QString keyPage(const QString& source, QChar groupType);

// The volume as earlier builds read it for the duplicate-check key: also from the words
// after a bracketed identifier with no colon ('J Name [10.1/x] 12(1)').
QString earlierKeyVolume(const QString& source, QChar groupType);

QString getLocationString(const QString& text);
QString getPageString(const QString& text);
QString getIdentifier(const QString& text);
QString splitJournalVolumeIssue(const QString& journalPart, int item);

// Completes the second number of a page range: '123-34' becomes '123-134'.
QString setPageString(const QString& pages);

#endif
