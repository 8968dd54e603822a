#ifndef RICHTEXTPARSE_H
#define RICHTEXTPARSE_H

#include "textparse.h"

#include <QByteArray>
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
    QVector<tagRecordPosition> recordPositions() const { return marks; }
    QStringList dataFileList() const { return dataFiles; }
    // Every byte of the first "#" of each doubled "#", ascending: one position for a "#"
    // written as itself, four for one written "\'23", so a copy that leaves these bytes
    // out leaves one whole "#".
    QVector<int> deletePositions() const { return deletions; }
    // Whether a Shift-JIS lead byte pairs with the byte after it: the file declares no
    // code page or code page 932.
    bool shiftJisPairs() const { return pairing; }

    // The braces that replacing bytes from..to (inclusive, from a mark's start to a mark's
    // end) takes out of the document net: as many "}" as the range closes groups opened
    // before it, then as many "{" as it leaves open. Written after the replacement, they
    // keep the document balanced. Empty for a range that holds its braces in pairs.
    static QByteArray bracesHeldNet(const QByteArray& rtf, int from, int to);

private:
    enum Destination { NormalDestination, SkipDestination };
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
    };
    static const Keyword keywords[];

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
    int run(int stopAfter);

    // The mark automaton on bytes.
    void deliver(unsigned char ch, int start, int end);
    void analyzeChar(unsigned char ch, int start, int end);
    void analyzePair(unsigned char lead, unsigned char trail);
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

    QStringList dataFiles;
    QTextCodec* codec = nullptr;
    // The declared code page's decoder when the file declares one other than 932.
    QTextCodec* pageCodec = nullptr;
    QVector<tagRecordPosition> marks;
    QVector<int> deletions;
    int groupCounter = 0;
    unsigned char pendingLead = 0;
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
    QByteArray markBytes;
    QByteArray fileNameBytes;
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
    bool pairing = true;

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
