#ifndef TAGGEDLINEREADER_H
#define TAGGEDLINEREADER_H

#include <QString>
#include <QStringList>
#include <initializer_list>

struct tagDataItems;

// The line handling every tagged-text reader shares: a line splits into tag and value by
// the format's tag pattern, untagged lines go on with the field above, and the record ends
// at a blank line or the format's end line. A reader keeps its tag table and item rules.
class TaggedLineReader
{
public:
    // Where a format's tag ends and what a tag it does not know looks like.
    struct Pattern {
        int minLength; // shortest line that can hold a tag
        int valueStart; // where the value begins after the tag
        bool (*isOtherTag)(const QString& line); // tag-shaped, whatever the table holds
    };
    struct Tag {
        int index;
        const char* tag;
    };

    explicit TaggedLineReader(const Pattern& pattern);
    virtual ~TaggedLineReader() = default;

    // "%" and one character, then a blank or the line end (Refer style): a tag, known or not.
    static bool isPercentTag(const QString& line);

    // The table entry that the line begins with; 0 for none.
    int tagOf(const QString& line) const;

protected:
    // A table of size entries, each tag followed by suffix; indexes beyond size are left out.
    void setTags(int size, std::initializer_list<Tag> table, const char* suffix = "");
    virtual QString valueOf(const QString& line) const;

    // Formats whose records end at a blank line: a record starts at a known tag.
    int readBlankEnded(const QString& line, tagDataItems* record);
    int endBlankEnded(tagDataItems* record);
    // Formats with an end line: a start tag also ends a record that lacks its end line;
    // untagged lines go on only inside a record.
    int readTagged(const QString& line, tagDataItems* record, int startTag);
    int endPending(tagDataItems* record);

    // The opening of save: false (and the buffer emptied) when nothing was read.
    bool beginSave(tagDataItems* record);
    // The close of save: items cut to their capacities, the record delivered.
    int finishSave(tagDataItems* record);

    virtual void setString(const QString& value, tagDataItems* record, int index) = 0;
    virtual void continueLine(const QString& text, tagDataItems* record) = 0;
    virtual int save(tagDataItems* record) = 0;
    virtual void clearRecord() = 0;

    Pattern pattern;
    QStringList tags;
    int lastTag = 0;
    bool inside = false; // blank-ended formats: between a known tag and the blank line
    bool pending = false; // a tagged line since the last end
    bool gotText = false; // some line of the record gave text
};

#endif
