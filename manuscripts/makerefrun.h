#ifndef MAKEREFRUN_H
#define MAKEREFRUN_H

#include "sortexecute.h"
#include "textparse.h"
#include "texttable.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

class DataModel;
class QFileDevice;
class QLabel;
class QProgressBar;
class QTextCodec;
class QWidget;
class TextOutput;
struct tagListFormat;

// One cited record of a citation group.
struct tagCiteInformation {
    int startOffset = 0;
    int endOffset = 0;
    DataModel* model = nullptr;
    int listIndex = 0;
    int recordNumber = 0;
    QString markText;
    QString keptText;
    QString leadText;
    bool bracketed = false;
};

// The replacement of one citation group.
struct tagCitePosition {
    int startOffset = 0;
    int endOffset = 0;
    QString citeText;
    QString marksText;
    // Manuscript text written after the citation as it stood (tagRecordPosition::keptText),
    // and before it (tagRecordPosition::leadText).
    QString keptText;
    QString leadText;
    // TeX: the group stands inside a bracketed argument ("\item[...]"), where a "]" of its
    // citation would end the argument.
    bool bracketed = false;
};

// The state and the steps of one reference-list run over one manuscript, apart from its
// dialog, so that the steps can be driven and tested without the form.
class TargetFile;

class MakeRefRun
{
public:
    enum Kind { PlainText = 0, RichText = 1, Html = 2, TeX = 3 };

    MakeRefRun(DataModel* model, int manuscriptKind, int codecIndex);
    ~MakeRefRun();
    MakeRefRun(const MakeRefRun&) = delete;
    MakeRefRun& operator=(const MakeRefRun&) = delete;

    // Names, folder and code of a manuscript; a byte-order mark at its start decides the
    // code of everything the run writes.
    void setManuscript(const QString& path);
    // The offset of the first byte that does not read as a character of the code (after a
    // byte-order mark, which chooses its own), -1 when every byte reads.
    static int undecodedOffset(const QByteArray& bytes, int code);
    QString resultPath() const;
    QString logPath() const;
    // Replaces the log by a new one with its header; without a usable log the run goes on
    // without one. Called only once the user has agreed to write the result.
    void openLog();
    void writeLog(const QString& text);

    // The run and its three steps; 0 success, anything else failure.
    int executeMakeRef();
    int execute1();
    int execute2();
    int execute3();
    void releaseModels();
    // Writes the manuscript with every citation group replaced, up to the list's place (the
    // end of a plain-text or HTML manuscript); 0, or -1 when a write failed.
    int writeCitations(QIODevice& file);

    // Scanning.
    QVector<tagRecordPosition> textParse();
    // The deletion positions of the manuscript in the run's buffers as they are now.
    QVector<int> textParse2();
    // The marks that lie before the list's place; later ones stay as written.
    QVector<tagRecordPosition> marksBeforeList(const QVector<tagRecordPosition>& marks) const;
    int removeUnneededChar(QFile& source, QIODevice& target);

    // Cited data files and record checks.
    QString findFile(const QString& folder, const QString& name);
    DataModel* prepareModel(const QString& name);
    QVector<DataModel*> setDataModels();
    bool checkRecordPositions(QVector<tagRecordPosition> marks);
    static QString setExceptionMessage(int code);

    // Numbering and citation texts.
    QVector<tagRecordTable> sortRecordPosition();
    // The number of the first list entry, which citations, back-references and group
    // headings count from as the list does.
    int firstNumber() const { return startNumber > 0 ? startNumber : 1; }
    // The number a row of a repeated citation names: the number its first row is cited by
    // (its list number, or with group citations the number of its group). rowGroups: the
    // group of each row in list order, for group citations.
    qint64 repeatNumber(int repeatOf, const QVector<int>& rowGroups) const;
    QVector<tagCitePosition> alignCitations();
    tagCitePosition setCitations(const QVector<tagCiteInformation>& group, int groupNumber);
    static QString setNumbers(QVector<int> values, int start, bool serial);
    QString setEachCitation(const tagCiteInformation& information);
    // The citation text of one record as written: the mark itself when the text would show
    // nothing; two records cited alike are named.
    QString visibleCitation(const tagCiteInformation& information, const QString& text);
    static QVector<tagTextTable> setCitePhrases(const QString& text, bool superscript);

    // Writing.
    int setListInsertOffset();
    int setRichTextFonts();
    QVariant textConvert(const QString& text) const;
    // Text the run writes itself (citations, the list and its title) in the manuscript's
    // code: what the code lacks goes in the kind's own form (HTML numeric character
    // references, TeX letters); what still cannot be written is named in lostCharacters.
    QVariant heldConvert(const QString& text) const;
    // What the log and the end message say of characters written as "?"; empty for none.
    QString lostText() const;
    static int save(QIODevice& file, const QVariant& value);
    int saveFragment(QIODevice& file, int from, int to);
    QVariant setOutputVariant(const QVector<tagTextTable>& runs) const;
    QVariant setListVariant(
        DataModel* model, tagListFormat* format, int row, int serial, int width, qint64 repeatOf);
    QVariant setExceptionVariant(
        DataModel* model, tagListFormat* format, int row, int serial, int width, QString text);
    int outputList(QIODevice& file);
    // A thebibliography entry as an item with no label, which LaTeX does not number.
    static QVariant unnumberedItem(const QVariant& entry);
    // Whether list entries come as text, for heldConvert: HTML and TeX in an 8-bit code.
    bool textEntries() const;
    // A list entry in the manuscript's code; the characters it lost are named.
    QVariant entryConverted(TextOutput& output, const QVariant& entry) const;
    // The kind handed to the output engine.
    int outputKind() const;

    DataModel* model = nullptr;
    QTextCodec* codec = nullptr;
    QString manuscriptPath;
    int manuscriptKind = PlainText;
    int codecIndex = 0;
    bool listNumbered = true;
    QWidget* parentWidget = nullptr;
    // Parent of the run's question; the dialog when there is one.
    QWidget* dialogWidget = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* taskLabel = nullptr;
    QString manuscriptFolder;
    QString sourceName;
    QString targetName;
    // Takes the place of an earlier log only at the end of a run that wrote its result: a
    // failed write leaves the earlier log as it was, and so does a log another program
    // wrote there while the run went on.
    std::unique_ptr<TargetFile> logFile;
    // Why the earlier log was kept (another program wrote it meanwhile), for the user.
    QString logKept;
    // Set when the log could not be made or written whole: the run says so at its end.
    bool logFailed = false;
    // Set when the result or its temporary file could not be written.
    bool writeFailure = false;
    // Set by the dialog's Cancel while the manuscript is read: the run stops and writes
    // nothing, its log neither; stopped says it did.
    bool stopRequested = false;
    bool stopped = false;
    int invalidForSortCount = 0;
    bool sorting = false;
    bool citationByNumber = false;
    bool listWithNumber = false;
    bool groupCitation = false;
    bool repeatedCitation = false;
    QString repeatedFormat;
    int startNumber = 0;
    QString manuscriptText;
    QByteArray manuscriptBytes;
    // The code the user chose when an HTML page's declaration took its place; -1 otherwise.
    int chosenCodecIndex = -1;
    // The manuscript's code was taken from the file (a mark, UTF-8 bytes), not the user's.
    bool codeFromFile = false;
    // RTF text written as bytes of its own (not as escapes) is UTF-8.
    bool richTextUtf8 = false;
    QStringList dataFileNames;
    QVector<DataModel*> dataModels;
    QVector<tagRecordPosition> recordPositions;
    QVector<tagRecordTable> recordTable;
    // For each row in citation order (as repeatOf counts them), its position in recordTable.
    QVector<int> rowPositions;
    QVector<tagCitePosition> citePositions;
    // Positions the copy of the manuscript's fragments drops: the first "#" of each doubled
    // "#" (every byte of it in RTF, where it may be written as an escape). Empty while the
    // run writes: the escapes are dropped from the finished manuscript by a second scan.
    QVector<int> deletePositions;
    // Markup of an HTML manuscript (start, length); what lies inside a citation group's
    // range is written back after the citation.
    QVector<QPair<int, int>> skippedMarkup;
    // TeX cite commands left as written because a key did not resolve.
    QStringList unresolvedCommands;
    // Lines of bracketed marks left as written because their "]" did not come before the
    // next break.
    QVector<int> unclosedLines;
    // RTF: for each of those, 0 in the body, else the footnote (negative: endnote) it is in;
    // its line is then a paragraph of that note.
    QVector<int> unclosedNotes;
    // Marks in text that is not cited (RTF headers, footers, comments; an HTML page's title,
    // headers and footers) and brackets left because a note in them cites, each named.
    QStringList leftMarks;
    // Why the manuscript's reader refused it, with where it stopped; empty when it read.
    QString readRefusal;
    // The records cited by each citation text so far (author citations).
    QHash<QString, QVector<QPair<DataModel*, int>>> citedTexts;
    // What the log and the end message say of every mark left as written.
    QStringList leftAsWritten() const;
    // TeX: what the log and the end message say of a hidden part that runs to the end of the
    // text, of a list that has no place before the document's end and of the files the
    // manuscript brings in.
    QStringList listNotes;
    // TeX: no \end{document} where TeX reads it, so the list goes at the end of the text.
    bool listAtEnd = false;
    static QString openPartText(const QString& place, int line);
    // The line (1 upward) of a position of a text.
    static int lineOf(const QString& text, int pos);
    // Characters of the run's own text that the code could not hold, each once.
    mutable QStringList lostCharacters;
    // Characters of the log that its code (the manuscript's) could not hold, each once, and
    // what the log's last line says of them; empty for none.
    QStringList logLostCharacters;
    QString logLostText() const;
    int fontInsertOffset = 0;
    QList<QByteArray> fontEntries;
    int listInsertOffset = 0;
    // The user's last choice of the TeX bibliography environment, for the whole process.
    static bool theBibliographyOutput;

private:
    // Decodes the manuscript's bytes into manuscriptText, or says why it cannot.
    bool readTextCode(const QByteArray& bytes);
    // Decides how the RTF manuscript's own 8-bit text is read, or says why it cannot be.
    bool readRichTextCode();
    void undecodable(const QString& text);
    void setTask(const QString& text);
    void setProgress(int value);
    void writeFailed(const QString& path, const QString& reason = QString());
    // Why the citations written so far (from the start of the device up to its position),
    // followed by the rest of the manuscript, no longer read as the manuscript's text around
    // its marks; empty when they do.
    QString rewriteFault(QIODevice& written) const;
    // What the manuscript holds inside the range of a citation group besides its marks:
    // markup of HTML and destinations of RTF. markStarts: where every mark starts, ascending.
    QVariant heldWithin(int from, int to, const QVector<int>& markStarts) const;
    QString base;
    QString suffix;
};

#endif
