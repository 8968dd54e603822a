#ifndef CHARACTERS_H
#define CHARACTERS_H

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QList>
#include <QPair>
#include <QVarLengthArray>
#include <QVector>

class QTextCodec;

// NUL-terminated 16-bit character arrays (index keys, header fields, dictionary keys).
int lstrlen(const QChar* s);
int lstccpy(QChar* dst, const QChar* src, int size);
int lstrcmpi(const QChar* a, const QChar* b);
int ljfindi(const QChar* pattern, const QChar* text);

int iskanji(int c);
QChar localLanguageCharacter(bool local);

QStringList fragments(const QString& text, QChar separator);
QStringList splitText(const QString& text, QChar separator, QChar open, QChar close,
                      bool keepQuotes);
// splitText's parts as views of text, for a reader that makes no string of most of them:
// a quoted part kept with its quotes is the text from quote to quote.
using TextParts = QVarLengthArray<QStringView, 32>;
void splitTextViews(QStringView text, QChar separator, QChar open, QChar close,
    bool keepQuotes, TextParts* parts);
// The first of splitText's parts (null when there is none), without making the others.
QString firstSplitPart(const QString& text, QChar separator, QChar open, QChar close,
                       bool keepQuotes);
QString removeCommaPeriod(const QString& text);

// The text with the directional embeddings, overrides and isolates it leaves open closed
// at its end (U+202C for each embedding or override, U+2069 for each isolate), so that
// text set beside it keeps its own direction; a text that leaves none open is returned as
// it is. A line or paragraph break inside the text ends what it opened only where the
// output keeps it as a paragraph's end (breaksEndParagraphs: a plain-text line); in HTML,
// RTF and print the entry stays one paragraph and what was opened before it is closed too.
QString closeDirections(const QString& text, bool breaksEndParagraphs = true);

// An invisible format character (Unicode's category Cf: zero-width spaces and joiners,
// direction marks, embeddings, overrides and isolates, the word joiner, the byte-order
// mark) other than the soft hyphen, which LaTeX reads as a hyphenation point: pdflatex
// stops on each of them ("not set up for use with LaTeX"), and none is seen in print.
bool isInvisibleFormat(char32_t code);

// What blankControls wrote as blanks (or left out), counted over the texts of one record or
// more.
struct BlankedCharacters {
    int controls = 0;
    int unpaired = 0;
    int noncharacters = 0;
    int formats = 0;
    int replacements = 0;
    bool any() const
    {
        return controls > 0 || unpaired > 0 || noncharacters > 0 || formats > 0
            || replacements > 0;
    }
};
// The outputs, each by the program that reads it.
enum class OutputReader {
    PlainText, // the plain-text list: any text editor
    TransferText, // transfer text: this program and the spreadsheets
    Html, // the HTML list: browsers and HTML parsers
    Rtf, // the RTF list: word processors
    TeX, // the TeX item list and bibliography, the maker's TeX output: pdflatex
    BibTeX, // the BibTeX export: bibtex, biber and pdflatex after them
    PluginExport, // what an export plug-in gives (CSV and the like): spreadsheets, any program
};
constexpr int OutputReaderKinds = int(OutputReader::PluginExport) + 1;
// What an output's reader cannot take, one row per output (readerNeeds): halves of surrogate
// pairs are no characters in any code and go out as blanks everywhere.
struct ReaderNeeds {
    // The control characters (C0 but tab and line ends, DEL, C1) and the line and paragraph
    // separators as blanks: pdflatex, bibtex and biber stop on them, HTML parsers refuse
    // them, RTF readers take them for markup. A text editor and this program read them.
    bool controls;
    // Noncharacters (U+FDD0 to U+FDEF, the last two code points of every plane) as blanks.
    bool noncharacters;
    // The invisible format characters left out and U+FFFD as a blank: pdflatex stops on
    // both, where other readers need the direction marks.
    bool formats;
};
const ReaderNeeds& readerNeeds(OutputReader reader);
// Writes the text as the output's reader can read it, adding what it changed to counted.
void blankForReader(QString& text, OutputReader reader, BlankedCharacters* counted);
// The rule beneath: blanks the control characters, halves of surrogate pairs and
// noncharacters, each counted, and with formatsToo leaves out the invisible format characters
// and blanks U+FFFD (counted in formats and replacements). Answers how many control
// characters there were.
int blankControls(QString& text, BlankedCharacters* counted = nullptr, bool formatsToo = false);
// What an output tells of a record whose texts blankControls changed ("control characters
// were written as blanks"); empty when it changed none.
QString blankedNote(const BlankedCharacters& counted);
// Adds a row to the rows named with a note (blankedNote's), once; an empty note adds nothing.
using ChangedRows = QList<QPair<QString, QVector<short>>>;
void addChangedRow(ChangedRows* changed, const QString& note, short row);

// Names of the three files of a data-file set and of what lies beside it. A set is
// named by its file name less the final extension, so "my.refs.ref" is the set "my.refs".
QString strippedNode(const QString& path);
QString strippedPath(const QString& path);
QString strippedName(const QString& path);
QString makeFileName(const QString& path, const QString& suffix);
// Manuscripts and format files are named by the text before the first point.
QString strippedFirstNode(const QString& path);
QString makeFirstNodeFileName(const QString& path, const QString& suffix);
QString combineFileName(const QString& folder, const QString& name, QString suffix);

// The seven character codes; a code is the index of its entry.
enum CharacterCode {
    CodeAscii = 0,
    CodeShiftJis = 1,
    CodeUtf8 = 2,
    CodeUtf8Bom = 3,
    CodeUtf16 = 4,
    CodeUtf16Bom = 5,
    CodeEucJp = 6
};
QStringList getCodecNames();
// Decodes a whole file's bytes as a reader of the given code would: a byte-order mark
// at the start selects UTF-8 or UTF-16 whatever the code.
QString decodeText(const QByteArray& bytes, int code);
// Reads a whole text file in the given code; false when it cannot be read.
bool readTextFile(const QString& path, int code, QString* text);
// The toolkit encoder of a code (ISO 8859-1 for code 0), null for an unknown code.
QTextCodec* codecForCode(int code);
// The codec a byte-order mark at the start of bytes names (UTF-8, UTF-16LE or UTF-16BE)
// and the mark's length, or null and 0 without a mark.
QTextCodec* codecForMark(const QByteArray& bytes, int* markLength);
// Encodes with a code's encoder; before the Japanese tables, characters they lack are
// replaced by the twins they hold (U+301C by U+FF5E and so on).
QByteArray encodeWithCodec(QTextCodec* codec, const QString& text);
// Encodes text for a file of the given code; withMark writes the code's byte-order mark
// (codes 3 and 5) in front, for the first text written to a file.
QByteArray encodeText(const QString& text, int code, bool withMark = true);
// How many characters of text encodeText writes as "?" in the given code, because the code
// holds neither them nor a twin; 0 for the Unicode codes.
int lostCharacterCount(const QString& text, int code);
// The characters of text that encodeText writes as "?" in the given code, added to those
// already named, each once (a character beyond the first plane as its two units).
QStringList mergedLostCharacters(QStringList named, const QString& text, int code);
// The byte-order mark a file of the code starts with (codes 3 and 5), else nothing.
QByteArray markOfCode(int code);
// The one writer of output text into a code: the bytes encodeText gives, with *lost set to
// how many characters went out as "?" (lostCharacterCount), so that no output writes a "?"
// it has not counted. Every output encodes through it (cmake/CheckEncoders.cmake).
QByteArray encodeCounting(const QString& text, int code, int* lost, bool withMark = false);

#endif
