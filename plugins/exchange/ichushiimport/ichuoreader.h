#ifndef ICHUOREADER_H
#define ICHUOREADER_H

#include "taggedlinereader.h"

#include <QChar>
#include <QString>
#include <QStringList>

struct tagDataItems;

// Reads the tagged text of Ichushi Web: a two-letter tag and a colon ("AU:", "TI:")
// begin each field, records are separated by empty lines, most values are Japanese.
// Fed one line at a time; QtCore only.
class IchuoReader : public TaggedLineReader
{
public:
    enum {
        KeywordsFromFreeTerms = 0x1,
        InstitutionToMemo = 0x2,
        ImportUID = 0x4,
        AllOptions = 0x7
    };

    IchuoReader();

    void importSetup();

    // The source from journal, volume, issue and pages.
    static QString setSourceString(
        const QString& journal, const QString& volume, const QString& issue, const QString& pages);

private:
    void setString(const QString& value, tagDataItems* record, int index) override;
    void continueLine(const QString& text, tagDataItems* record) override;
    int save(tagDataItems* record) override;
    void clearRecord() override { gotText = false; }
};

#endif
