#ifndef SOURCETEXT_H
#define SOURCETEXT_H

#include <QString>
#include <QStringList>
#include <QVector>

// The text of an item with, for each character, its position in the item it came from
// (-1 for a character that was put in). Cleaning a source keeps the map, so that a part
// found in the cleaned text can be rewritten where it stands in the item.
struct MappedText {
    QString text;
    QVector<int> origin;

    static MappedText of(const QString& text);
    void remove(int position, int count);
    // The item range [begin, end) of text[position, position + count); false when what
    // the user sees of the item there is not these characters alone, in this order (a
    // typed tag's stored form stands for the characters typed, effects are no characters).
    bool itemRange(const QString& item, int position, int count, int* begin, int* end) const;
};

// The plug-in's field separators are those the program's source parser reads with, for
// the time of one reading: the parser's separators are the library's, shared.
class ParserSeparators
{
public:
    explicit ParserSeparators(const QStringList& separators);
    ~ParserSeparators();
    ParserSeparators(const ParserSeparators&) = delete;
    ParserSeparators& operator=(const ParserSeparators&) = delete;

private:
    QStringList saved;
};

// The source and title helpers of the edit plug-ins. The field separators are those the
// plug-in loaded: 0 authors/editors, 1 title/book, 2 pages in a source, 3 any other field.
class SourceText
{
public:
    explicit SourceText(const QStringList& separators);

    QString sourceSeparator() const { return separators.value(2); }
    QString generalSeparator() const { return separators.value(3); }
    QString titleSeparator() const { return separators.value(1); }

    static QString reformTail(const QString& text);
    // The part of a source as the user sees it (removeTags) before its separators, first
    // line only; a "<br>" in such text is typed text.
    QString setDupFirst(const QString& text) const;
    static QString removeTags(const QString& text);
    static MappedText removeTags(const MappedText& text);
    static QString removeIdentifier(const QString& text);
    static MappedText removeIdentifier(const MappedText& text);
    // The journal name as the program's source parser reads it, as the user sees it: the
    // volume, issue and pages read after it are no part of it.
    QString journalOf(const QString& source, QChar groupType) const;
    QString getJournal(const QString& source) const { return journalOf(source, QChar()); }
    const QStringList& separatorList() const { return separators; }
    static QString setPeriod(const QString& word);
    // Local-language text: a character above U+2FFF.
    static bool iskstring(const QString& text);

    // Length of the tag of a pasted rich-text frame ("<HTML>", "</DIV>"..., any case) that
    // begins at position, 0 for none; openings with attributes are not counted here.
    static int frameTagAt(const QString& text, int position);
    // The item with its characters [begin, end) replaced by text as typed: the new text
    // and its neighbours read as the characters they are, never as a tag.
    static QString replaceInItem(const QString& item, int begin, int end, const QString& text);

private:
    QStringList separators;
};

#endif
