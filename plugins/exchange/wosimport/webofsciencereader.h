#ifndef WEBOFSCIENCEREADER_H
#define WEBOFSCIENCEREADER_H

#include "taggedlinereader.h"

#include <QString>
#include <QStringList>

struct tagDataItems;

// Reads the ISI tagged text of Web of Science: a two-letter tag and a blank begin each
// field, continuation lines begin with three blanks and go on with the field above, and
// a line "ER" ends each record. Fed one line at a time; QtCore only.
class WebOfScienceReader : public TaggedLineReader
{
public:
    enum {
        FullAuthors = 0x1,
        FullSource = 0x2,
        ImportUID = 0x4,
        ImportDOI = 0x8,
        AllOptions = 0xf
    };

    WebOfScienceReader();

    void importSetup();
    // A record without its "ER" line at the end of the input yields none, and is told.
    int endOfInput(tagDataItems* record) override;

private:
    bool endsRecord(const QString& line) override;
    void setString(const QString& value, tagDataItems* record, int index) override;
    void continueLine(const QString& text, tagDataItems* record) override;
    void setString(const QString& value, tagDataItems* record, int index, bool continued);
    QString setAuthors() const;
    void setSource(tagDataItems* record);
    void clearRecord() override;
    int save(tagDataItems* record) override;

    QString endTag;
    QStringList authors;
    QStringList fullNames;
    QString journalAbbreviation;
    QString sourceTitle;
    QString doi;
    QString endPage;
};

#endif
