#ifndef ENDNOTEREADER_H
#define ENDNOTEREADER_H

#include "importnames.h"
#include "taggedlinereader.h"

#include <QChar>
#include <QString>
#include <QStringList>

struct tagDataItems;

// Reads EndNote's tagged export text (Refer style: "%" and one tag character, a blank and
// the value; records separated by empty lines). Fed one line at a time; QtCore only.
// The Google Scholar variant reads the shorter text that Google Scholar sends: fewer
// tags, full given names, its own source and no book step.
class EndNoteReader : public TaggedLineReader
{
public:
    enum {
        IssueInParentheses = 0x1,
        SpacesInInitials = 0x2,
        PeriodsInInitials = 0x4,
        ConvertToInitials = 0x8,
        TertiaryToList = 0x10,
        Custom1ToUID = 0x20,
        Custom2AsDOI = 0x40,
        AllOptions = 0x7f
    };
    enum Variant { EndNote, Scholar };

    explicit EndNoteReader(Variant variant = EndNote);

    void setOptionBits(int bits) override;
    void setFieldSeparators(const QStringList& separators);

    // Tables and every piece of reading state: a run starts clean.
    void importSetup();

private:
    void setString(const QString& value, tagDataItems* record, int index) override;
    void continueLine(const QString& text, tagDataItems* record) override;
    void setName(tagDataItems* record, QString name, int index);
    void setSourceString(tagDataItems* record);
    void clearRecord() override;
    int save(tagDataItems* record) override;

    Variant variant;
    QStringList separators;
    QString journal;
    QString publisher;
    QString keywords;
    ImportNames::NameNormalizer names;
    // The author and editor names of the current record.
    int authorCount = 0;
    int editorCount = 0;
};

#endif
