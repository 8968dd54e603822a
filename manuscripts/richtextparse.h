#ifndef RICHTEXTPARSE_H
#define RICHTEXTPARSE_H

#include "textparse.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

class DataModel;
class QTextCodec;

// Finds the citation marks of an RTF manuscript. The file is read as RTF (groups,
// destinations, control words, "\'hh" escapes, "\binN" data); only body text reaches
// the mark automaton, which works on bytes. Positions are byte offsets in the file: a
// mark starts at the first byte of its first character (the backslash of a "\'hh"
// escape) and ends at the last byte of its last one.
class RichTextParse
{
public:
    enum State { Outside = 0, Bracket = 1, FileName = 2, Number = 3 };
    enum Result {
        Parsed = 0,
        UnmatchedClose = -1, // a "}" without its "{"
        BadHex = -2, // a "\'" not followed by two hexadecimal digits
        EndInControlWord = -3,
        UnclosedGroup = -4, // a "{" still open at the end
        BadTable = -5,
        TooDeep = -6, // groups nested deeper than MaxGroupDepth
    };
    // Longer control words and parameters are read whole but cut to these lengths.
    static constexpr int MaxKeywordLength = 30;
    static constexpr int MaxParameterDigits = 20;
    static constexpr int MaxGroupDepth = 4096;

    RichTextParse(DataModel* model, const QByteArray& rtf, QTextCodec* codec);
    // The same with the set name of the open data file given directly.
    RichTextParse(const QString& dataFileName, const QByteArray& rtf, QTextCodec* codec);

    // 0 when the whole file was read, else one of the negative results; then there are
    // no marks and no deletion positions.
    int parse();
    // Where a failed parse stopped: the byte offset (-1 after success) and the paragraph,
    // counted as unclosedLines() counts them.
    int stopOffset() const { return stoppedAt; }
    int stopParagraph() const { return stoppedParagraph; }
    QVector<tagRecordPosition> recordPositions() const { return marks; }
    QStringList dataFileList() const { return dataFiles; }
    // Every byte of the first "#" of each doubled "#", ascending: one position for a "#"
    // written as itself, four for one written "\'23", so a copy that leaves these bytes
    // out leaves one whole "#".
    QVector<int> deletePositions() const { return deletions; }
    // Whether a lead byte pairs with the byte after it at the end of the file: the text
    // there is in a double-byte code page (declared by "\ansicpg" or by the font's
    // "\fcharset").
    bool shiftJisPairs() const { return pairPage() != 0; }
    // The paragraph (1 upward, counted by paragraph marks, table rows and section breaks, as a
    // reader counts them; a line break inside a paragraph does not count) of each bracketed
    // mark left as written because no "]" came before the next break.
    QVector<int> unclosedLines() const { return unclosed; }
    // For each of those: 0 in the body text, else the number of the footnote (or, negative,
    // of the endnote) it stands in; its line is then counted inside the note.
    QVector<int> unclosedNotes() const { return unclosedNote; }
    // Bracketed marks left as written because a note inside them cites records itself: the
    // paragraph of each (counted as for unclosedLines) and whether the note is an endnote.
    struct HeldNote {
        int line;
        bool endnote;
    };
    QVector<HeldNote> heldNotes() const { return heldNote; }
    // Text written as bytes above 127 of its own (not as "\'hh" escapes) is read as UTF-8,
    // where the run found it to be so.
    void setRawUtf8(bool on) { rawUtf8 = on; }
    // Those bytes of the body text, runs of them joined by a blank.
    QByteArray rawText() const { return rawBytes; }
    // The offset of the first of those bytes that is no character of the code it is read
    // in (a lead byte without its trail byte, a pair the code lacks, broken UTF-8); -1 when
    // every one reads.
    int undecodedOffset() const { return undecoded; }
    // The RTF with every raw double-byte character whose second byte is "{", "}" or "\\"
    // written as two "\'hh" escapes, so that every reader of the file, and every later step
    // of the run, reads it as the one character it is; unchanged when it holds none or
    // cannot be read.
    static QByteArray escapeTrailSigns(const QByteArray& rtf, QTextCodec* codec);
    // Whether bytes hold a character beyond ASCII and read as UTF-8 whole.
    static bool isUtf8(const QByteArray& bytes);
    // Marks in text the scanner does not cite (headers, footers, comments, text boxes, hidden
    // text): their text and where they stand ("header", "footer", "comment", "text box",
    // "hidden").
    struct LeftMark {
        QString markText;
        QString place;
    };
    QVector<LeftMark> leftMarks() const { return left; }
    // Leaves a mark that cannot be read whole ("[#5 see [x", "[<name>x"), naming it.
    void leaveUnread(const QString& next);
    // The breaks of the body text in order ("\n" for paragraph, line, row, section, page and
    // column breaks, "\t" for tabs and cells), and the text of deleted revisions: what a
    // rewrite of the file must keep.
    QByteArray breaks() const { return breakList; }
    QByteArray deletedText() const { return deletedBytes; }

    // The braces that replacing bytes from..to (inclusive, from a mark's start to a mark's
    // end) takes out of the document net: as many "}" as the range closes groups opened
    // before it, then as many "{" as it leaves open. Written after the replacement, they
    // keep the document balanced. Empty for a range that holds its braces in pairs.
    static QByteArray bracesHeldNet(const QByteArray& rtf, int from, int to);
    // The groups between from and to (inclusive) that are no body text of the citation:
    // footnotes, annotations, fields and other destinations that lie wholly inside the
    // range and hold no mark's start (markStarts ascending). Written after the replacement, they
    // stay in the file.
    static QByteArray destinationsHeld(
        const QByteArray& rtf, int from, int to, const QVector<int>& markStarts);
    // What replacing bytes from..to (inclusive) by a citation must write after it so that
    // nothing but the marks' text is lost: the destinations, fields and deleted revisions
    // the range held (as destinationsHeld), the braces it held net (as bracesHeldNet), and
    // the formatting control words that are still in effect after the range ("\i0",
    // "\f0", "\plain"), each at the group level where the range left it.
    // Whether the body text before offset is empty or ends with a paragraph or line break,
    // so that what is written there starts a paragraph of its own.
    static bool endsParagraph(const QByteArray& rtf, int offset);
    static QByteArray heldAfter(
        const QByteArray& rtf, int from, int to, const QVector<int>& markStarts);

private:
    // StoryDestination: text the reader sees elsewhere than in the body (a header, a
    // comment), scanned only to name the marks left in it.
    enum Destination { NormalDestination, SkipDestination, StoryDestination };
    enum InternalState { NormalState, BinaryState, HexState };
    enum Kind { CharacterKind, DestinationKind, PropertyKind, SpecialKind };
    enum Special { SpecialBinary, SpecialSkip, SpecialHex };
    struct Keyword {
        const char* keyword;
        int defaultValue;
        bool passDefault;
        Kind kind;
        int index;
    };
    struct SavedState {
        Destination destination;
        InternalState internal;
        int font;
        int unicodeSkip;
        bool deleted;
        bool hidden;
    };
    static const Keyword keywords[];
    // Whether a control word begins a destination that is no body text.
    static bool destinationWord(const QByteArray& word, bool starred);

    // The reader.
    void initialize();
    int readChar();
    void readBack();
    int parseRtfKeyword();
    int translateKeyword(const QByteArray& keyword, qint64 param, bool hasParam, int start);
    void parseChar(unsigned char ch, int start, int end);
    int pushRtfState();
    int popRtfState();
    void changeDest();
    int parseSpecialKeyword(int which, qint64 param, int start);
    void noteCodePage(const QByteArray& keyword, qint64 param, bool hasParam);
    void noteFont(const QByteArray& keyword, qint64 param, bool hasParam);
    void noteRevision(const QByteArray& keyword, qint64 param, bool hasParam);
    void noteHidden(const QByteArray& keyword, qint64 param, bool hasParam);
    bool hiddenFrameOpen() const;
    void beginHidden();
    void fieldBoundary();
    // Begins or marks a footnote or a story; false for any other word.
    bool noteOrStory(const QByteArray& keyword);
    void leaveUnclosed();
    bool unicodeKeyword(const QByteArray& keyword, qint64 param, bool hasParam, int start);
    int skipFallback(int ch);
    int codePage() const;
    int pairPage() const;
    static bool doubleByte(int page);
    bool isLead(unsigned char ch) const;
    QTextCodec* pageDecoder(int page) const;
    static QTextCodec* findDecoder(int page);
    int run(int stopAfter);

    // The mark automaton on bytes.
    void deliver(unsigned char ch, int start, int end);
    void analyzeChar(unsigned char ch, int start, int end);
    void analyzePair(unsigned char lead, unsigned char trail);
    void analyzeWide(const QString& character);
    void flushLead();
    void deliverUtf8(unsigned char ch, int start);
    void flushUtf8();
    void notePrevious(unsigned char ch);
    int setCharacter(unsigned char ch, int end);
    void checkCharacter(unsigned char ch, int start, int end);
    bool checkGroupCharacter(unsigned char ch) const;
    int setFileName(const QString& name);
    void recposClear();
    void beginMark(unsigned char ch, int start);
    void record();
    void takeNumber();
    void toOutside();
    QString decode(const QByteArray& bytes) const;
    // Notes and stories: their text is read by an automaton of its own, so that no mark or
    // citation group runs between them and the body text around them.
    struct Automaton {
        QVector<int> states;
        tagRecordPosition current;
        QString markChars;
        QString fileNameChars;
        QString fileName;
        QByteArray numberDigits;
        bool nameClosed = false;
        bool afterName = false;
        bool numberTaken = false;
        CommentMarks comment;
        int lastDigitPosition = 0;
        int groupCounter = 0;
        unsigned char previous = 0;
        bool previousOpaque = false;
        int previousCount = 0;
        int previousPositions[4] = { 0, 0, 0, 0 };
        int markLine = 1;
        int markFieldLevel = 0;
        int markNote = 0;
        int lineCount = 0;
        unsigned char lastText = 0;
        QVector<int> fieldDepths;
    };
    struct Frame {
        int depth = 0;
        bool story = false;
        bool hidden = false;
        QString place;
        Automaton outer;
        int marksBefore = 0;
        int unclosedBefore = 0;
        int heldBefore = 0;
        int deletionsBefore = 0;
        int breaksBefore = 0;
        int note = 0;
    };
    Automaton takeAutomaton();
    void putAutomaton(const Automaton& a);
    void beginFrame(bool story, const QString& place);
    void endFrame();
    void endText();
    bool readable() const
    {
        return destination == NormalDestination || destination == StoryDestination;
    }
    QVector<Frame> frames;
    int footnoteCount = 0;
    int endnoteCount = 0;
    int currentNote = 0;
    int markNote = 0;
    QVector<int> unclosedNote;
    QVector<HeldNote> heldNote;
    QVector<LeftMark> left;

    QStringList dataFiles;
    // Upper-cased name to its first place in dataFiles.
    QHash<QString, int> fileIndex;
    QTextCodec* codec = nullptr;
    // The decoder of each code page met, by page number.
    mutable QHash<int, QTextCodec*> decoders;
    // The code page of "\ansicpg", 0 when none is declared.
    int documentPage = 0;
    // Font number to "\fcharset" from the font table.
    QHash<int, int> fontCharsets;
    int font = -1; // -1: the default font
    int defaultFont = 0;
    int fontTableDepth = -1; // the font table's group depth while it is read
    int definingFont = -1;
    int unicodeSkip = 1; // "\ucN": fallback characters after each "\uN"
    int fallbackLeft = 0;
    bool fallbackHex = false;
    bool keywordNegative = false;
    QVector<tagRecordPosition> marks;
    QVector<int> deletions;
    int groupCounter = 0;
    unsigned char pendingLead = 0;
    // The pending lead byte was written as a byte of its own.
    bool leadRaw = false;
    bool rawUtf8 = false;
    QByteArray rawBytes;
    // Second bytes of raw double-byte characters that read as "{", "}" or "\\".
    QVector<int> trailSigns;
    int lastRawPosition = -2;
    QByteArray utf8Pending;
    int utf8Start = 0;
    int undecoded = -1;
    int leadStart = 0;
    int leadEnd = 0;
    unsigned char previous = 0;
    // The bytes that wrote the character being read and the previous one (up to four,
    // for a "\'hh" escape; none for a control word).
    int byteCount = 0;
    int bytePositions[4] = { 0, 0, 0, 0 };
    int previousCount = 0;
    int previousPositions[4] = { 0, 0, 0, 0 };
    // The character being read (and the previous one) stands for binary data.
    bool opaque = false;
    bool previousOpaque = false;
    const unsigned char openBracket = '[';
    const unsigned char closeBracket = ']';
    const unsigned char openBrace = '{';
    const unsigned char closeBrace = '}';
    // The characters of the mark being read and of its data-file name, decoded as read.
    QString markChars;
    QString fileNameChars;
    // The character before this one closed the mark's data-file name.
    bool nameClosed = false;
    bool afterName = false;
    // The decoded name of the mark being read; null when it names none.
    QString fileName;
    QByteArray numberDigits;
    QVector<int> states;
    tagRecordPosition current;
    QByteArray data;
    int readPosition = 0;
    // The last byte of the number's last digit, or of its "#" while it has none.
    int lastDigitPosition = 0;
    // The bracket being read already has its number: further ones are comment.
    bool numberTaken = false;
    CommentMarks comment;
    // Breaks delivered so far, and the line where the mark being read began.
    int lineCount = 0;
    int markLine = 1;
    int stoppedAt = -1;
    int stoppedParagraph = 1;
    QVector<int> unclosed;
    QByteArray breakList;
    QByteArray deletedBytes;
    // The last character of the body text read so far; 0 before the first.
    unsigned char lastText = 0;
    // Text of a deleted revision is no manuscript text.
    bool deleted = false;
    // Text formatted hidden ("\v").
    bool hiddenText = false;
    // Group depths of the fields open at this point, and how many were open when the mark
    // being read began: a mark never ends in another field than the one it began in.
    QVector<int> fieldDepths;
    int markFieldLevel = 0;

    // Reader state.
    int depth = 0;
    int lowestDepth = 0;
    bool skipIfUnknown = false;
    qint64 binaryCount = 0;
    qint64 parameter = 0;
    Destination destination = NormalDestination;
    InternalState internal = NormalState;
    QVector<SavedState> saved;
    int hexValue = 0;
    int hexDigits = 0;
    int hexStart = 0;
    int hexDigitPositions[2] = { 0, 0 };
    // Only the group structure is followed (bracesHeldNet): nothing is delivered and a
    // "}" may close a group opened before the start.
    bool structureOnly = false;
};

#endif
