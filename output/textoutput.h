#ifndef TEXTOUTPUT_H
#define TEXTOUTPUT_H

#include "texttable.h"

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

class AuthorOutput;
class DataModel;
class QIODevice;
class QTextCodec;
class QWidget;
struct tagAuthorFormat;
struct tagDataItems;
struct tagListFormat;

// One element of a compiled format command: kind 1 item (value the item number),
// 2 the record's list number, 4 its ID, 8 one literal character (value its code),
// 16 one character tag (value the tag number).
struct tagFormatTemplate {
    short kind = 0;
    unsigned short value = 0;
};

// Turns records of one data file into formatted text for one job: list entries in plain
// text, RTF, HTML, TeX items and TeX bibliography items (kinds 0 to 4),
// whole lists, print pages and author-style citations. Pieces are QVariants holding the
// encoded bytes, or 16-bit text for the UTF-16 codes; a null piece writes nothing.
class TextOutput : public QObject
{
    Q_OBJECT

public:
    enum Kind { PlainText = 0, RichText = 1, Html = 2, TexList = 3, TexBibliography = 4 };

    TextOutput(DataModel* model, int codecIndex, QWidget* parent);
    ~TextOutput() override;

    // Set-up of a list: author rules, templates, number pattern. A start number above 0
    // is written into the caller's format.
    void startList(tagListFormat* format, int startNumber, int fontSize);
    void setTemplate(bool localLanguage, int groupType);
    QList<tagFormatTemplate>* ftemplate(int type);
    void setEachTemplate(QList<tagFormatTemplate>* list, QString command);
    int getInternalTag(QString markup);
    tagFormatTemplate setValue(int kind, unsigned short value);
    void setListNumberFormat();
    // The template type records of a group number (0 to 19) use.
    int templateType(int groupNumber) const;
    QString numberPattern() const { return pattern; }

    // Pieces of a list.
    QString setNumberString(int row, int serial, int width);
    // duplicateOf: the number of the entry a repeated row names, 0 for none; any start
    // number may put it past the largest int.
    QVariant list(
        int row, int serial, int width, int kind, qint64 duplicateOf, QString duplicateText);
    QVariant exceptionList(int row, int serial, int width, int kind, QString message);
    QVariant header(int kind, int count);
    QVariant footer(int kind);

    // Whole lists into a file (or, with an empty name, onto the clipboard) and print pages.
    // Returns the number of entries written; the rows of records that could not be read
    // and got no entry are in leftOutRows(). A list that leaves records out does not
    // replace an old file: it stays as it was, and the result is -1.
    int output(QString fileName, QVector<short> rows, int kind);
    QVector<short> leftOutRows() const { return leftOut; }
    // The rows whose written entry was changed for the program that reads the list
    // (readerNeeds: control and, for TeX, format characters; halves of surrogate pairs in
    // every list), by what was blanked (blankedNote), in the order they came; output()
    // starts them anew.
    QList<QPair<QString, QVector<short>>> changedRecords() const { return blanked; }
    // Why the last output failed, in the system's words where it had some; empty when it
    // did not fail on the file.
    QString errorString() const { return failure; }
    // Asked before a list file is put in place when characters of it could not be held by
    // its 8-bit code and were written as "?": how many entries hold such characters and
    // how many they are, counted as written (after case, TeX letters and entities). An
    // answer of false drops the file: the output gives -1 and declined() is true.
    void setLostCharacterQuestion(std::function<bool(int entries, int characters)> question)
    {
        lostQuestion = std::move(question);
    }
    bool declined() const { return lostDeclined; }
    QStringList print(QVector<short> rows, QFont font);
    int save(QIODevice& file, QVariant piece);
    int save(QString& text, QByteArray& bytes, QVariant piece, int kind);
    // Whether the last print run stopped at a record it could not read, and its row.
    bool readFailed() const { return printReadFailed; }
    int unreadableRow() const { return failedRow; }
    // The plain text of an HTML list: markup gone, a line break a blank between words,
    // "&lt;", "&gt;", "&amp;" as typed.
    static QString htmlToPlain(const QString& html);
    // How long a run goes before its progress window shows (1000 ms); tests shorten it
    // so that the window can be reached.
    static void setProgressDelay(int milliseconds);

    // Encoding and line feeding.
    QVariant textConvert(QString text, bool lineFeeding);
    // Pieces stay text in any code, for a caller that writes what the code lacks in a form
    // of its own (the reference-list maker); the text is wrapped as text.
    void setTextPieces(bool text) { textPieces = text; }
    // The characters written as "?" so far, each once, in the order they came.
    QStringList lostCharacters() const { return lost; }
    QByteArray lineSplit(QByteArray text);
    QString lineSplit(QString text);

    // Citations.
    void startCitation(tagAuthorFormat* format);
    QString cite(int row);
    QString setCiteNumbers(QVector<int> numbers);
    void setCiteNumberFormat();

    // Text runs of a record.
    QVector<tagTextTable> setListPhrases(tagDataItems* record, int row);
    QString setHtmlString(tagDataItems* record, int row);
    QVector<tagTextTable> splitString(QString& text);
    int findTag(QString& text);
    QString setSourceString(tagDataItems* record, int groupNumber);
    QString setJournalString(QString& name);
    QString setPageString(QString& pages);

    // "&", "<" and ">" of text that goes into HTML as text.
    static QString htmlEscaped(const QString& text);
    // The charset an HTML document in a character code declares.
    static QString htmlCharset(int codecIndex);
    // HTML text with every character that the code cannot hold as a numeric character
    // reference ("&#134071;" for U+20BB7), beyond the first plane too; a lone surrogate,
    // which names no character, stays as it is.
    static QString htmlReferences(const QString& text, int codecIndex);

private:
    // textConvert for HTML: what the code lacks goes out as character references.
    QVariant htmlConvert(const QString& text);
    int livePhysicalNumber(int row) const;
    // Whether text goes out in Latin-1, where TeX needs the text commands of its math
    // symbols.
    bool latin1() const;
    QString itemText(int item, tagDataItems* record, int row, int groupNumber);
    QString numberPrefix(const QString& number, int kind) const;
    QString paragraphStart(const QString& prefix, int width) const;
    // "\bibitem{" set name ":" label "} ".
    QString bibitemStart(const QString& label) const;
    QString htmlRuns(const QVector<tagTextTable>& runs) const;
    // Blanks what the reader of a list of the kind cannot take in the record's texts, and
    // notes the row under what was done.
    // Blanks what the list's reader cannot take; answers what it changed (blankedNote).
    QString blankForReader(tagDataItems* record, int kind);
    static QString runTexts(const QVector<tagTextTable>& runs);

    DataModel* model;
    QWidget* parent;
    QString failure;
    int codecIndex;
    QTextCodec* codec = nullptr;
    tagListFormat* listFormat = nullptr;
    int fontSize = 12;
    AuthorOutput* authorOutput = nullptr;
    QString pattern;
    int templateMap[20] = {};
    QStringList htmlTags;
    QList<tagFormatTemplate> templates[20];
    QVector<short> leftOut;
    QList<QPair<QString, QVector<short>>> blanked;
    bool printReadFailed = false;
    int failedRow = 0;
    // Characters written as "?" so far by textConvert.
    int lostCount = 0;
    QStringList lost;
    bool textPieces = false;
    // Whether each item's text closes the directions it leaves open: where the output
    // carries the direction marks (not in TeX, which orders no text, nor in a code that
    // writes them as "?").
    bool closesDirections = true;
    // Whether a break inside an item ends its paragraph in the output (a plain-text list
    // only: HTML, RTF and print keep an entry one paragraph).
    bool breaksEndParagraphs = false;
    std::function<bool(int, int)> lostQuestion;
    bool lostDeclined = false;
};

#endif
