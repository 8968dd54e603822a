#ifndef TEXTPARSE_H
#define TEXTPARSE_H

#include <QChar>
#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

class DataModel;

// One citation mark found in a manuscript. Positions are character indexes of the
// manuscript text (byte offsets for RTF); endOffset is inclusive.
struct tagRecordPosition {
    int startOffset = 0;
    int endOffset = 0;
    int groupIndex = 0; // 0 opens a citation group, 1, 2, ... follow it
    int fileIndex = 0; // into the data-file list; 0 is the open data file
    int recordNumber = 0; // physical number; -1 the undefined mark "#?", 0 none usable
    int listIndex = 0;
    QString markText;
    // Manuscript text the run writes after the citation of this mark's group: in TeX, a cite
    // command of the keys of the same command that name no record.
    QString keptText;
    // TeX: what the body of the manuscript's own cite macro typesets before its citation,
    // written before the citation of this mark's group.
    QString leadText;
    // TeX: the mark stands inside a bracketed argument ("\item[...]", "\caption[...]"),
    // which a "]" of its citation would end.
    bool bracketed = false;
};

// Watches the comment of a bracketed mark for another mark in it ("[#3, #4]", "[#5 #6]"): a
// "#" that is not doubled, followed by a digit or "?". Such a bracket is left as written and
// named: the comment would otherwise lose the second citation.
struct CommentMarks {
    // The first mark found in the comment ("#4"), empty while there is none.
    QString mark;
    void clear() { *this = CommentMarks(); }
    // The next character of the comment; a null one is no character of the text.
    void note(QChar ch)
    {
        if (reading) {
            if (ch.isDigit()) {
                mark += ch;
                return;
            }
            reading = false;
        }
        if (ch == QLatin1Char('#')) {
            ++hashes;
            return;
        }
        if (hashes % 2 == 1 && mark.isEmpty() && (ch.isDigit() || ch == QLatin1Char('?'))) {
            mark = QLatin1Char('#') + QString(ch);
            reading = ch != QLatin1Char('?');
        }
        hashes = 0;
    }

private:
    int hashes = 0;
    bool reading = false;
};

// Finds the citation marks of a plain-text or HTML manuscript: "#123", "[#123 comment]",
// "[<file>#123 comment]", "#?", with "##" as an escaped "#". In HTML, markup (tags,
// comments, style and script contents) is never read as marks, so the page's own "#" stay
// as they are; character references ("&lt;", "&#233;") are read as the characters they
// stand for, and markup inside a bracketed mark is skipped (the run writes it back).
class TextParse
{
public:
    enum State { Outside = 0, Bracket = 1, FileName = 2, Number = 3 };

    TextParse(DataModel* model, const QString& text, bool html = false);
    // The same with the set name of the open data file given directly.
    TextParse(const QString& dataFileName, const QString& text, bool html = false);

    int parse();
    QVector<tagRecordPosition> recordPositions() const { return marks; }
    QStringList dataFileList() const { return dataFiles; }
    QVector<int> deletePositions() const { return deletions; }
    // The line (1 upward) of each bracketed mark left as written because no "]" came before
    // the next break (a line end or tab; in HTML a tag that breaks the line, such as
    // "<br>", "<p>" or "<td>") or the end of the text.
    QVector<int> unclosedLines() const { return unclosed; }
    // Marks in text the scanner does not cite (an HTML page's title, headers and footers):
    // their text and where they stand ("title", "header", "footer").
    struct LeftMark {
        QString markText;
        QString place;
    };
    QVector<LeftMark> leftMarks() const { return left; }
    // The breaks met, in order: "\n" for a line end or a tag that breaks the line, "\t" for
    // a tab.
    QString breaks() const { return breakList; }
    // Whether the markup at pos of an HTML text is a tag that breaks the line.
    static bool breakTag(const QString& text, int pos);
    // Start and length of each piece of markup of an HTML text, ascending.
    QVector<QPair<int, int>> skippedMarkup() const { return skipped; }
    // The length of the markup that begins at pos of an HTML text, 0 when none does.
    static int markupLength(const QString& text, int pos);
    // The length of the tag at pos, up to its ">" outside quoted attribute values.
    static int tagLength(const QString& text, int pos);
    // The character a reference at pos stands for and its length; 0 when none begins there.
    static int referenceLength(const QString& text, int pos, QString* character);
    // The number of the data file name in files, added when new; names that differ only in
    // letter case are one file. index is files' look-up by upper-cased name.
    static int dataFileNumber(QStringList& files, QHash<QString, int>& index, const QString& name);

private:
    void initialize();
    void analyzeChar(QChar ch, int pos, int end);
    int setCharacter(QChar ch, int pos, int end);
    void checkCharacter(QChar ch, int pos, int end);
    bool checkGroupCharacter(QChar ch) const;
    int setFileName(const QString& name);
    void recposClear();

    void beginMark(QChar ch, int pos);
    void record(int endOffset);
    void takeNumber();
    void toOutside();
    int markupLength(int pos) const { return markupLength(text, pos); }
    // The length of markup at pos that shows nothing (a comment, an empty anchor with its
    // closing tag), 0 for any other; skip: the length of the markup at pos.
    int unseenMarkup(int pos, int skip) const;
    bool insideBracket() const;
    void leaveUnclosed();
    // A number ends at something that is no character of the text (an anchor, a field).
    void endNumber();
    int lineAt(int pos);
    void matchElements();
    // The place of an element at pos whose text is not cited, and its length; empty when the
    // markup there begins no such element.
    QString storyAt(int pos, int* length) const;
    // The page's own style sheet: the rules of simple selectors that set a display.
    void readStyleSheet(const QString& sheet);
    // Whether the page hides the element whose start tag of the given length is at pos.
    bool hiddenByStyle(int pos, int length) const;
    struct StyleRule {
        QString tag; // empty: any element
        QStringList ids;
        QStringList classes;
        int specificity = 0;
        int order = 0;
        bool none = false;
        bool important = false;
    };
    // More rules than any page holds are not read, so a hostile sheet costs little.
    static constexpr int MaxStyleRules = 4096;
    QVector<StyleRule> styleRules;
    // Rules by their id ("#x"), last class (".x"), element or "*".
    QHash<QString, QVector<int>> ruleIndex;
    // Each selector's rule by its canonical text, and the order the next declaration gets.
    QHash<QString, int> ruleNumbers;
    int nextOrder = 0;
    static constexpr qint64 MaxRuleChecks = 20000000;
    mutable qint64 ruleChecks = 0;

    QStringList dataFiles;
    // Upper-cased name to its first place in dataFiles, so a lookup never walks the list.
    QHash<QString, int> fileIndex;
    QVector<tagRecordPosition> marks;
    QVector<int> deletions;
    QVector<QPair<int, int>> skipped;
    int groupCounter = 0;
    QChar previous;
    // Where the character examined last began and ended in the text (a reference is longer
    // than one).
    int previousStart = -1;
    int previousEnd = -1;
    // The character before this one closed the mark's data-file name.
    bool nameClosed = false;
    bool afterName = false;
    const QChar openBracket = QLatin1Char('[');
    const QChar closeBracket = QLatin1Char(']');
    const QChar openBrace = QLatin1Char('{');
    const QChar closeBrace = QLatin1Char('}');
    QString fileNameBuffer;
    QString numberBuffer;
    QVector<int> states;
    tagRecordPosition current;
    QString text;
    bool html = false;
    // The bracket being read already has its number: further ones are comment.
    bool numberTaken = false;
    CommentMarks comment;
    QVector<int> unclosed;
    QVector<LeftMark> left;
    // Scanning the text of a title, header or footer only to name its marks.
    bool storyScan = false;
    // Elements of HTML (start to one past their closing tag) whose whole length matters:
    // deleted revisions, divisions, the head and the title.
    QHash<int, int> elementEnds;
    QVector<int> bodyStarts;
    QString breakList;
    // Line ends counted up to a position, so that lines are counted once.
    int linePosition = 0;
    int linesBefore = 0;
    // The CR or LF before linePosition that ended a line and may pair with the next one.
    QChar lineEndOpen;
};

#endif
