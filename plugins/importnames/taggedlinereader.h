#ifndef TAGGEDLINEREADER_H
#define TAGGEDLINEREADER_H

#include <QChar>
#include <QString>
#include <QStringList>
#include <initializer_list>

struct tagDataItems;

// The line handling every tagged-text reader shares: a line splits into tag and value by
// the format's tag pattern, untagged lines go on with the field above, and the record ends
// at a blank line or the format's end line. A reader keeps its tag table and item rules.
// Fed one line at a time; QtCore only.
class TaggedLineReader
{
public:
    enum Ends { AtBlankLine, AtEndLine };
    // Where a format's tag ends, what a tag it does not know looks like, where records end.
    struct Pattern {
        int minLength; // shortest line that can hold a tag
        int valueStart; // where the value begins after the tag
        bool (*isOtherTag)(const QString& line); // tag-shaped, whatever the table holds
        Ends ends;
        int startTag; // opens a record and ends one lacking its end or blank line; 0 none
    };
    struct Tag {
        int index;
        const char* tag;
    };

    explicit TaggedLineReader(const Pattern& pattern);
    virtual ~TaggedLineReader() = default;

    virtual void setOptionBits(int optionBits) { bits = optionBits; }
    int optionBits() const { return bits; }

    // "%" and one character, then a blank or the line end (Refer style): a tag, known or not.
    static bool isPercentTag(const QString& line);

    // The table entry that the line begins with; 0 for none.
    int getType(const QString& line) const;
    // 0 while collecting, 1 when the buffer holds a complete record.
    int importText(QString& line, tagDataItems* record);
    // The end of the input: completes the record being collected.
    virtual int endOfInput(tagDataItems* record);
    // Why the last end of the input left out the record being collected (a format whose
    // record without its end line yields none); empty when it left out none.
    const QString& leftOutReason() const { return leftOut; }

protected:
    // Completes the record being collected: 1 when the buffer holds it, 0 for none.
    virtual int save(tagDataItems* record) = 0;
    // A table of size entries, each tag followed by suffix; indexes beyond size are left out.
    void setTags(int size, std::initializer_list<Tag> table, const char* suffix = "");
    // The type names that EndNote's "%0" and its kin write, with their group letters.
    void setReferTypes();
    // The group letter of a type name; "J" for a name the table lacks.
    void setTypeLetter(const QString& name);
    // Whether a field's value is taken: an unwanted field and its continuation lines go,
    // an empty value gives nothing, any other marks the record as holding text.
    bool keepField(bool wanted, const QString& value);
    // One more name for a name list; a hostile file cannot grow the list without end.
    static void addName(QStringList& names, const QString& name);
    // Every piece of reading state back to a new run's.
    void startRun();

    virtual QString valueOf(const QString& line) const;
    // AtEndLine formats: the line that ends a record.
    virtual bool endsRecord(const QString& line);
    virtual void setString(const QString& value, tagDataItems* record, int index) = 0;
    virtual void continueLine(const QString& text, tagDataItems* record) = 0;
    virtual void clearRecord() = 0;

    // The opening of save: false (and the buffer emptied) when nothing was read.
    bool beginSave(tagDataItems* record);
    // The close of save: the date and group items, items cut to capacity, record delivered.
    int finishSave(tagDataItems* record);

    Pattern pattern;
    QStringList tags;
    int bits = 0;
    QChar typeLetter = QLatin1Char('J');
    QString typeLetters;
    QStringList typeNames;
    int lastTag = 0;
    bool pending = false; // a tagged line since the last end
    bool gotText = false; // some line of the record gave text
    QString leftOut; // see leftOutReason

private:
    int readBlankEnded(const QString& line, tagDataItems* record);
    int readTagged(const QString& line, tagDataItems* record);

    bool inside = false; // blank-ended formats: between a known tag and the blank line
};

#endif
