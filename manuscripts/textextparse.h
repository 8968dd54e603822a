#ifndef TEXTEXTPARSE_H
#define TEXTEXTPARSE_H

#include "textparse.h"

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class DataModel;

// Finds the citation marks of a TeX manuscript: the keys of each tied cite command
// "~\cite{key, key}". A key is a UID of a record of the open data file, or "file: n", a
// data-file name and a physical record number. Each key is a citation group of its own,
// and the ranges of a command's keys together cover the command from its tilde to its
// "}". Each key stands on its own: the keys that name a record are cited, and the others
// stay as a cite command of their own after the citations (a command none of whose keys
// names a record stays as written); every key that names no record is listed by
// unresolvedKeys(). Commands in text that typesetting never shows (comments, verbatim
// arguments and blocks, parts switched off by a conditional whose value the text writes,
// what follows the document's end) stay as written and are listed by leftMarks().
class TeXTextParse
{
public:
    TeXTextParse(DataModel* model, const QString& text);
    // The same with the set name of the open data file given directly; model may be null
    // (then no UID resolves).
    TeXTextParse(const QString& dataFileName, DataModel* model, const QString& text);

    // 0; -1 when the progress function stopped it (then nothing is found).
    int parse();
    // Told now and then how far the reading has come (of a total); false stops it.
    void setProgress(std::function<bool(qint64 done, qint64 total)> function)
    {
        progress = std::move(function);
    }
    QVector<tagRecordPosition> recordPositions() const { return marks; }
    QStringList dataFileList() const { return dataFiles; }
    // The commands with a key that did not resolve, each as written.
    QStringList unresolvedCommands() const { return unresolved; }
    // Each key that names no record, as written, and where it stands.
    struct UnresolvedKey {
        QString key;
        int position = 0;
    };
    QVector<UnresolvedKey> unresolvedKeys() const { return unresolvedKeyList; }
    // A file the manuscript brings in where TeX reads it (\include, \input, \subfile,
    // \import, \subimport): its name as written, the command and where the command stands.
    // Its citations are not read.
    struct BroughtIn {
        QString name;
        QString command;
        int position = 0;
    };
    QVector<BroughtIn> broughtIn() const { return brought; }
    // A cite command in text TeX reads that is not the tied form this reader takes
    // ("\cite{A1}", "\citep{A1}", "~\cite[p.~3]{A1}"): each as written and where its
    // backslash stands. Left as written, since the manuscript may be meant for BibTeX too;
    // \nocite, which prints nothing, is none.
    // Also a use of a macro the manuscript defines whose body cites its argument in a way
    // this reader does not take (a page note, two cites) or only where a switch or test
    // decides (wrapper true).
    struct OtherCite {
        QString command;
        int position = 0;
        bool wrapper = false;
    };
    QVector<OtherCite> otherCites() const { return others; }
    // A conditional whose value the text does not tell (a switch set in a file brought in, at
    // the document's start or in a command's argument, a test of TeX's own), a test of a
    // package that takes its branches as arguments (\ifstrequal, \IfFileExists, an unknown
    // "\if..." word with arguments), or the argument of a macro the document defines whose
    // body may or may not typeset it: all of it is read as typeset. Listed by
    // undecidedSwitches() when a citation numbered stands in it: the word as written, where
    // it opens and past its end, and what it is.
    enum UndecidedKind { Switch, Test, Macro };
    struct Undecided {
        int start = 0;
        int end = 0;
        QString word;
        UndecidedKind kind = Switch;
    };
    QVector<Undecided> undecidedSwitches() const { return undecidedList; }
    // Commands in text that is not typeset as text: each as written and where it stands
    // ("comment", "verbatim", "conditional", "end").
    QVector<TextParse::LeftMark> leftMarks() const { return left; }

    // A stretch of the text that typesetting never shows as text, from start up to end
    // (exclusive): a comment, the argument of \verb, \lstinline, \Verb, \mintinline, a short
    // verb or inline verbatim command declared in the text, \url or \href, a verbatim,
    // listing or comment environment (also one the text declares), a part a conditional
    // switches off ("conditional": \iffalse; "conditional:<what>" for \else parts of \iftrue
    // and switches \let to \iffalse; "macro:<word>" for an argument that a macro the
    // document defines does not typeset there), a part that may or may not be typeset because a
    // word nothing declares may be a switch or a command ("doubt:<word>"), or what follows the
    // document's end. Ascending and apart. unclosed: the part has no end of its own and runs
    // to the end of the text.
    struct Hidden {
        int start;
        int end;
        QString place;
        bool unclosed = false;
    };
    static QVector<Hidden> hiddenParts(const QString& text);
    // Where the document's end "\end{document}" stands (its backslash), one that no comment,
    // verbatim block or switched-off part holds; -1 when there is none.
    static int documentEnd(const QString& text);

private:
    int findMarker(int from);
    int getPos(QString& key);
    int setFileName(QString name);
    void recposClear();
    // The keys written from keysFrom up to keysTo of a cite that runs from m up to c
    // (inclusive; keysTo when -1): lead is written before the first citation, tail after the
    // last.
    void readKeys(
        int m, int keysFrom, int keysTo, const QString& lead, const QString& tail, int c = -1);
    void findBroughtIn(const QVector<Hidden>& hidden);
    void findUndecided(const QVector<Undecided>& parts);
    // Notes the marks that stand inside a bracketed argument.
    void markBracketed(const QVector<Hidden>& hidden);
    void findOtherCites(const QVector<Hidden>& hidden, QVector<QPair<int, int>> bodies);
    // The command from from to to (inclusive) as named in messages and the log, cut short
    // when long.
    QString shownCommand(int from, int to) const;

    DataModel* model = nullptr;
    QStringList dataFiles;
    // Upper-cased name to its first place in dataFiles.
    QHash<QString, int> fileIndex;
    QVector<tagRecordPosition> marks;
    tagRecordPosition current;
    QString text;
    QStringList unresolved;
    QVector<UnresolvedKey> unresolvedKeyList;
    QVector<BroughtIn> brought;
    QVector<OtherCite> others;
    QVector<TextParse::LeftMark> left;
    QVector<Undecided> undecidedList;
    std::function<bool(qint64, qint64)> progress;
};

#endif
