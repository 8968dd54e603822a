#ifndef CINIIREADER_H
#define CINIIREADER_H

#include "taggedlinereader.h"

#include <QChar>
#include <QString>
#include <QStringList>

struct tagDataItems;

// Reads the Refer/BibIX text that CiNii exports: "%" and one tag character, a blank and
// the value on each line; records separated by empty lines. Fed one line at a time;
// QtCore only.
class CiniiReader : public TaggedLineReader
{
public:
    enum { IssnToComment = 0x1, PublisherToComment = 0x2, ImportDOI = 0x4, AllOptions = 0x7 };

    CiniiReader();

    void setFieldSeparators(const QStringList& separators);

    void importSetup();

private:
    void setString(const QString& value, tagDataItems* record, int index) override;
    void continueLine(const QString& text, tagDataItems* record) override;
    void setSourceString(tagDataItems* record);
    void clearRecord() override;
    int save(tagDataItems* record) override;

    QStringList separators;
    QString issn;
    QString publisher;
    QStringList authors;
};

#endif
