#ifndef PUBMEDREADER_H
#define PUBMEDREADER_H

#include "importnames.h"
#include "pluginframe.h"

#include <QDate>
#include <QString>
#include <QStringList>

struct tagDataItems;

// Reads MEDLINE text as PubMed writes it: records of tagged lines (a four-character tag
// and "-" in the first five columns), continuation lines indented by blanks, records
// separated by an empty line. Fed one line at a time; QtCore only.
class PubMedReader
{
public:
    // Option bits.
    enum {
        FullNames = 0x1,
        IssueInParentheses = 0x2,
        ImportDOI = 0x4,
        InstitutionToMemo = 0x8,
        PMIDToUID = 0x10,
        MeSHKeywords = 0x20,
        SpacesInInitials = 0x40,
        PeriodsInInitials = 0x80,
        ConvertToInitials = 0x100,
        AllOptions = 0x1ff
    };
    // Line kinds besides tag positions.
    enum { OtherLine = 0, ContinuationLine = -1 };

    PubMedReader();

    void setOptionBits(int bits);
    int optionBits() const { return bits; }
    // The user's field separators (authors and editors first), as the field-separator form
    // of pluginSetting reads them; the editors of a book follow the first one.
    void setFieldSeparators(const QStringList& separators);
    // Who shows the Summary refusal; without one it is not shown.
    void setMessageHandler(PluginFrame::MessageHandler handler);

    // Starts a run: tables, line counter and every piece of reading state.
    void importSetup();
    int getType1(const QString& line) const;
    // 0 while collecting, 1 when a record lies complete in the buffer, -1 for a file
    // that is not MEDLINE text (a Summary listing).
    int importText(QString& line, tagDataItems* record);
    int save(tagDataItems* record);

    static QString summaryTitle();
    static QString summaryText();

private:
    void flushField(tagDataItems* record);
    void setString(int position, QString& text, tagDataItems* record);
    void setKeywords(const QString& text);
    void setDOI(const QString& text);
    void setSourceString(const QString& head);
    // Book records of the NCBI Bookshelf: the title, the source head and the editors.
    bool isBookRecord() const { return !bookTitle.isEmpty() || !publisher.isEmpty(); }
    QString bookSourceHead(bool chapter) const;
    QString editorText();
    void clearRecord();
    int capacity(int position) const
    {
        return position >= 0 && position < TagCount ? capacities[position] : PieceCapacity;
    }

    enum { TagCount = 29, PieceCapacity = 1000 };
    int bits = 0;
    QStringList tags;
    QStringList joiners;
    // The tags as numbers, for comparing a line's first five characters at once.
    struct TagKey {
        quint64 head; // the first four characters
        char16_t fifth;
        int position;
    };
    TagKey tagKeys[TagCount] = {};
    int tagKeyCount = 0;
    // Where the tags of each first character (ASCII) start among the keys, and how many.
    quint8 firstKeys[128] = {};
    quint8 keyCounts[128] = {};
    int capacities[TagCount] = {};
    int lineCount = 0;
    QString line2;
    PluginFrame::MessageHandler messageHandler;

    // Per record.
    ImportNames::NameNormalizer names;
    // Editors of a book, short ("ED") and full ("FED") names, each in its own collection.
    ImportNames::NameNormalizer editors;
    ImportNames::NameNormalizer fullEditors;
    // The keywords joined as item 5 takes them, as they come.
    QString keywordText;
    QString quoted;
    // The source built from its pieces, kept from record to record.
    QString source;
    QString journal;
    QString volume;
    QString issue;
    QString pages;
    QString doi;
    QString bookTitle;
    QString publisher;
    // The entry date of the day it was last formatted for.
    QDate dateShown;
    QString dateText;
    // What stands between the authors and the editors of a book.
    QString editorMark = QStringLiteral("<br>(Ed) ");

    // Reading state.
    bool inside = false;
    // The record has its PMID line: another one starts the next record.
    bool hasPmid = false;
    int current = 0;
    // The field being read: its tag position (0: dropped) and its text so far, joined
    // with its continuation lines. Its storage is kept from field to field.
    int fieldPosition = 0;
    QString fieldText;
};

#endif
