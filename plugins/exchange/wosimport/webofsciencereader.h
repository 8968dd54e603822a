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
    enum { EndLine = -1 };

    WebOfScienceReader();

    void setOptionBits(int bits) { this->bits = bits; }
    int optionBits() const { return bits; }

    void importSetup();
    int getType(const QString& line) const;
    int importText(QString& line, tagDataItems* record);
    // The end of the input: a record pending since the last end line is completed.
    int endOfInput(tagDataItems* record);
    int save(tagDataItems* record) override;

private:
    void setString(const QString& value, tagDataItems* record, int index) override;
    void continueLine(const QString& text, tagDataItems* record) override;
    void setString(const QString& value, tagDataItems* record, int index, bool continued);
    QString setAuthors() const;
    void setSource(tagDataItems* record);
    void clearRecord() override;

    int bits = 0;
    QString endTag;
    QStringList authors;
    QStringList fullNames;
    QString journalAbbreviation;
    QString sourceTitle;
    QString doi;
    QString endPage;
};

#endif
