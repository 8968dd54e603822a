#ifndef RISREADER_H
#define RISREADER_H

#include "taggedlinereader.h"

#include <QChar>
#include <QString>
#include <QStringList>

struct tagDataItems;

// Reads RIS text: a two-character tag, two blanks, "-", a blank and the value on each
// line; "TY" opens a record and a line beginning "ER  -" ends it. Fed one line at a time;
// QtCore only. The Google Scholar variant prefers the full journal, takes no keywords and
// falls back on the publisher for the source.
class RisReader : public TaggedLineReader
{
public:
    enum { UnabbreviatedSource = 0x1, ImportKeywords = 0x2, AllOptions = 0x3 };
    enum Variant { Ris, Scholar };

    explicit RisReader(Variant variant = Ris);

    void setOptionBits(int bits) override;
    void setFieldSeparators(const QStringList& separators);

    void importSetup();
    // A last record without its end line is left out: the file was cut inside it.
    int endOfInput(tagDataItems* record) override;

private:
    bool endsRecord(const QString& line) override;
    void setString(const QString& value, tagDataItems* record, int index) override;
    void continueLine(const QString& text, tagDataItems* record) override;
    QString setAuthors() const;
    void setSource(tagDataItems* record);
    void clearRecord() override;
    int save(tagDataItems* record) override;
    QString* held(int index);

    Variant variant;
    QStringList separators;
    QStringList au;
    QStringList a1;
    QStringList ed;
    QString jf;
    QString jo;
    QString t1;
    QString ep;
    QString pb;
    QString y1;
    QString n2;
    QString t2;
    QString j2;
    QString doi;
    QString keywords;
};

#endif
