#ifndef LINEREADER_H
#define LINEREADER_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringDecoder>
#include <functional>
#include <memory>

class QIODevice;
class QTextCodec;
class QTextDecoder;

// Reads an import input line by line without holding it whole: bytes are taken from the
// device in pieces and decoded as they come, so multi-byte codes (Shift-JIS, EUC-JP,
// UTF-8, UTF-16) may be split anywhere between pieces. A byte-order mark at the start
// chooses UTF-8 or UTF-16 whatever code was given; without one, input that is valid UTF-8
// and holds a multi-byte sequence reads as UTF-8 (a seekable device is looked through
// whole first, any other by its first piece). Lines end at LF, CRLF, LF CR or CR; a line
// is handed out without its end. A line longer than MaxLineLength keeps its first
// MaxLineLength characters and the rest up to its end is skipped, so one endless line
// cannot exhaust memory.
class LineReader
{
public:
    enum { MaxLineLength = 1 << 20, DefaultPieceSize = 1 << 16 };

    // Reads the device (already open) in the character code given by its index in
    // getCodecNames(); an index that names no code reads UTF-8.
    LineReader(QIODevice* device, int code, int pieceSize = DefaultPieceSize);
    // Reads a text in memory, which the caller keeps alive and unchanged meanwhile.
    explicit LineReader(const QString* text);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line; false (and a null line) at the end of the input. A byte-order mark at
    // the start of a line inside the input (exports joined into one file, each with its
    // mark) is left out, and an empty line comes before that line where none did.
    bool readLine(QString* line);
    // True once a byte-order mark inside the input began a joined part.
    bool joinedParts() const { return partStarted; }
    // True when no further line is to be had.
    bool atEnd();
    // The code the input is read in, as an index into getCodecNames(): the given code, or
    // the UTF code its mark or its bytes showed; -1 for a text in memory.
    int codeUsed();

    // The offset of the first byte of a file (a device open at its start) that does not
    // decode in the code a LineReader on it would use, -1 when every byte does; usedCode
    // receives that code. The device is left where it was. A device that cannot seek is
    // not looked at (-1).
    static qint64 undecodedByte(QIODevice* device, int code, int* usedCode = nullptr);

    // What a look through a whole file (a device open at its start) finds before any of it
    // is read in the code the user chose. The chosen code decides: other codes are looked
    // at only to ask (a mark or a whole-file UTF-8 reading says otherwise, Latin words seem
    // garbled) or to advise a code that reads the whole file when the chosen one does not.
    struct CodeCheck {
        enum Verdict {
            Clean, // reads in code, perhaps cut or padded (see cut, textEnd)
            WrongCode, // refused: bytes that are no characters of the code, in several places
            Damaged, // refused: one byte (or one run of NUL bytes) breaks text that otherwise
                     // reads
            Garbled, // a question: it reads, but accented letters of Latin words seem to turn
                     // into ideographs or half-width katakana; lettersCode reads it whole
            OtherReading, // a question: a byte-order mark of another code, or a whole-file
                          // UTF-8 reading, says lettersCode (chosenReads: the chosen one reads too)
            Mixed, // a question: ISO 8859-1 (code 0) reads it, but most of its accented letters
                   // are UTF-8, which that code turns into two characters each; UTF-8 does not
                   // read it whole (mixedBad places, the first at offset), so none is offered
            Controls // a question: ISO 8859-1 (code 0) reads it, but as C1 controls (controls
                     // of them, the first at offset) or as accented letters two together that
                     // a Japanese code reads whole; lettersCode reads it whole, -1 none does
        };
        Verdict verdict = Clean;
        int code = 0; // the code it is read in: the chosen one
        qint64 offset = -1; // the first byte the chosen code does not read, or the first
                            // garbled character
        qint64 line = 0; // the line of that byte, from 1 (lines end at LF, CRLF, LF CR and CR)
        bool nul = false; // that byte is a NUL inside the text
        qint64 textEnd = -1; // where the text ends before NUL padding or a cut character
        bool cut = false; // the file ends inside a character
        bool chosenReads = true; // the chosen code reads every byte of the file
        // Refused: a code that reads the whole file (checked), -1 none. A question: the
        // code offered, which reads the whole file.
        int lettersCode = -1;
        qint64 lettersTextEnd = -1; // textEnd and cut as read in lettersCode
        bool lettersCut = false;
        // A question: the line where the readings first differ (or the garbled word), as
        // read in code and in lettersCode, and its number.
        QString reading;
        QString lettersReading;
        qint64 differLine = 0;
        // Mixed: the places UTF-8 does not read (offset and line name the first).
        qint64 mixedBad = 0;
        // Controls: the C1 controls the chosen code reads.
        qint64 controls = 0;
        // Refused, or Controls with no code offered: a Japanese code that reads every byte
        // but the one at nearOffset (line nearLine), -1 none.
        int nearCode = -1;
        qint64 nearOffset = -1;
        qint64 nearLine = 0;
        // A question, or a refusal that offers several codes: the other codes that read the
        // whole file too (after lettersCode), each with its reading where they differ.
        QList<int> alsoCodes;
        QStringList alsoReadings;
        QList<qint64> alsoTextEnds;
        QList<bool> alsoCut;
        // The user took the offered code: the file reads as a clean check in it.
        void takeLetters();
        // The user took alsoCodes[index] instead.
        void takeAlso(int index);
    };
    static CodeCheck checkCode(QIODevice* device, int code);
    // For a file the check found cut (a device open at its start): true when the cut
    // character stands alone on the file's last line, after a line end and blanks at most,
    // so that the cut took no text of a record. The device is left where it was.
    static bool cutStandsAlone(QIODevice* device, const CodeCheck& check);

    // Reads the device only up to end (an offset from its start; -1 the whole device):
    // NUL padding and a cut last character are left out.
    void setEnd(qint64 end) { byteEnd = end; }
    // Reads in exactly the given code, as the user chose it or agreed to: no UTF-8 look and
    // no other code's byte-order mark replaces it (a mark of the code's own family is still
    // read as one: UTF-16 big-endian by its mark). Set before the first line is read.
    void setExactCode(bool exact) { exactCode = exact; }
    // Called after each piece is taken from the device, before any of its bytes is decoded
    // (on the thread that reads): a watcher of the file looks at it there, so that bytes
    // read after a change are known as such before a line of them is handed out.
    void setAfterPiece(std::function<void()> watch) { afterPiece = std::move(watch); }

private:
    bool readOneLine(QString* line);
    bool fill();
    void start(const QByteArray& firstPiece);
    void setAsIsTable(QTextCodec* codec);
    void decode(const char* data, int size);
    int asIsEnd(const unsigned char* p, int i, int size) const;
    enum { NotUtf8, AsciiOnly, Utf8 };
    int scanUtf8(const QByteArray& firstPiece);

    QIODevice* device = nullptr;
    const QString* text = nullptr;
    std::unique_ptr<QTextDecoder> decoder;
    QString buffer;
    QByteArray piece;
    QString decoded;
    int position = 0;
    int code = 0;
    int usedCode = -1;
    int pieceSize = DefaultPieceSize;
    // Which ASCII bytes the decoder turns into themselves, where runs of them are widened
    // without it (fastPath); UTF-8 goes to utf8Decoder, the rest to decoder.
    bool asIs[128] = {};
    // The first few ASCII bytes that are not, and how many there are in all.
    unsigned char others[4] = {};
    int otherCount = 0;
    bool fastPath = false;
    bool utf8 = false;
    QStringDecoder utf8Decoder;
    // The start of a UTF-8 sequence cut at a piece's end, decoded with the next piece: the
    // decoder loses the byte after a broken sequence that it holds across two calls.
    QByteArray utf8Carry;
    // The last byte given to the decoder could start a sequence it has not finished.
    bool pending = false;
    bool started = false;
    bool deviceDone = false;
    bool exactCode = false;
    qint64 byteEnd = -1;
    std::function<void()> afterPiece;
    // A joined part's first line, handed out after the empty line put before it.
    QString held;
    bool holding = false;
    bool lastEmpty = false;
    bool partStarted = false;
    qint64 linesGiven = 0;
    // Bytes to ask the device for now: size, or fewer before the end set.
    qint64 allowed(qint64 size) const;
};

#endif
