#ifndef OVIDREADER_H
#define OVIDREADER_H

#include "taggedlinereader.h"

#include <QChar>
#include <QString>
#include <QStringList>

struct tagDataItems;

// Reads Ovid's Reprint/Medlars text: a line "<n>" begins each record, field lines begin
// with a two-letter tag (then blanks, "-" and the value, or the value directly), and
// lines indented by blanks go on with the field above. A record is complete when the next
// number line arrives or the input ends. Fed one line at a time; QtCore only.
class OvidReader : public TaggedLineReader
{
public:
    enum { FullAuthors = 0x1, FullSource = 0x2, ImportKeywords = 0x4, AllOptions = 0x7 };

    OvidReader();

    void importSetup();
    int endOfInput(tagDataItems* record) override;

    // The source item from an SO or AS text; the year found in it goes to sourceYear.
    static QString setSource(const QString& value, QString* sourceYear);
    static QString setVolumePage(const QString& text);

private:
    bool endsRecord(const QString& line) override;
    QString valueOf(const QString& line) const override;
    void setString(const QString& value, tagDataItems* record, int index) override;
    void continueLine(const QString& text, tagDataItems* record) override;
    void clearRecord() override;
    int save(tagDataItems* record) override;

    QStringList authors;
    QStringList fullNames;
    QString sourceText; // the SO or AS text the source is made of
    int numberLines = 0;
};

#endif
