#ifndef TEXMACROS_H
#define TEXMACROS_H

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

// The macros with arguments a TeX manuscript defines, as a reader of the manuscript needs
// them: how a use takes its arguments, where each parameter stands in the body (and what
// decides whether it is typeset there).

// One place in a macro's body where a parameter stands: typeset when every switch named has
// the value given; unknown when something the reader cannot evaluate decides.
struct TeXParameterPlace {
    QVector<QPair<QString, bool>> conditions;
    bool unknown = false;
};

struct TeXMacro {
    // Its parameters in order: "m" an argument, "o" an optional "[...]", "s" a star, "d" an
    // argument that runs to its delimiter.
    QString kinds;
    // What must follow the command before its arguments, and each argument's delimiter.
    QString prefix;
    QStringList delimiters;
    // Each parameter's places in the body.
    QVector<QVector<TeXParameterPlace>> places;
    // Defined where TeX may not read the definition, or only where nothing defined it before.
    bool uncertain = false;
    // Files brought in before it was defined: one brought in later may define it again.
    int stamp = 0;
    // Another definition TeX may read instead, and its places.
    bool hasOther = false;
    QVector<QVector<TeXParameterPlace>> otherPlaces;

    // The cite command the body wraps. Tied: the body is lead, a tied "~\cite{#n}" (or a use
    // of such a wrapper) and tail, with no other parameter, so a use cites the keys of its
    // argument n. Unread: the body cites a parameter some other way (a page note, two cites,
    // keys mixed with text), which the reader does not take.
    enum Cite { NoCite, Tied, Unread };
    Cite cite = NoCite;
    int citeParameter = -1;
    QString citeLead;
    QString citeTail;
};

// An argument a use of a macro takes: from its first character up to past its last (a
// group's braces and an option's brackets included), and the parameter it stands for.
struct TeXMacroArgument {
    int start = 0;
    int end = 0;
    int parameter = 0;
};

// What reading a use's arguments needs of the manuscript's reader, which knows its comments,
// groups and control words.
class TeXMacroText
{
public:
    virtual ~TeXMacroText() = default;
    virtual const QString& macroText() const = 0;
    // Past the blanks and comments TeX passes over before a macro's next argument.
    virtual int skipToArgument(int from) const = 0;
    // Past the "}" closing the group at open; -1 when none does.
    virtual int groupEnd(int open) = 0;
    // Past the "]" of an optional argument at open; -1 when none comes near.
    virtual int bracketEnd(int open) = 0;
    // The line end at or after from.
    virtual int lineEnd(int from) const = 0;
    // The control word at pos (empty for a control symbol); after: past it.
    virtual QString controlWord(int pos, int* after) const = 0;
};

class TeXMacroTable
{
public:
    enum Typesetting { Plainly, Never, Maybe };

    // The macro of that name; null for none. Valid until the table changes.
    const TeXMacro* find(const QString& word) const;
    bool contains(const QString& word) const { return macros.contains(word); }
    void define(const QString& word, const TeXMacro& macro);
    // Code that runs elsewhere may define the macro again: what its body leaves out is not
    // sure from here on.
    void setUncertain(const QString& word);
    // Forgets the macro and the cite command the word stood for.
    void remove(const QString& word);
    // "\let\target\source": the target takes what the source means now (a macro of the
    // table, a cite command), or nothing the table knows.
    void let(const QString& target, const QString& source);

    // The cite command the word was \let to ("cite" for "\let\oldcite\cite"); empty for none.
    QString citeCommandOf(const QString& word) const { return citeAliases.value(word); }

    // How a macro's body reads a parameter whatever the switches: plainly where some place of
    // it stands under nothing, never where it stands nowhere.
    static Typesetting plainReading(const TeXMacro& macro, int parameter);

    // TeX's parameter text "#1#2", "#1.", "(#1)": the kinds ("m" undelimited, "d" delimited),
    // what must come before the first argument and each argument's delimiter. False when
    // the parameters are not numbered in order.
    static bool readParameterText(
        QStringView written, QString* kinds, QString* prefix, QStringList* delimiters);
    // \newcommand's "[count][default]": count "m", the first an "o" when it has a default;
    // null for a count out of range.
    static QString commandKinds(int count, bool defaulted);
    // An xparse argument list ("m o s O{x}"); null for a form whose arguments the reader does
    // not take.
    static QString documentCommandKinds(QStringView spec);
    // Notes the cite command the body (the text between its braces) wraps, if any: "\cite",
    // a word \let to it, or a wrapper of the table.
    void readCite(TeXMacro& macro, QStringView body) const;
    // Whether the cite command at at stands first in a page note's argument
    // ("\footnote{\cite{#1}}", \marginpar, \sidenote, \endnote): typeset where the note is.
    static bool opensPageNote(QStringView body, int at);
    // The cite commands of LaTeX and of the common citation packages (natbib, biblatex,
    // apacite, cite), each also with a capital first letter.
    static bool citeCommand(const QString& name);

    // The arguments a use of the macro takes from from, each with its parameter; after: past
    // the last one read.
    QVector<TeXMacroArgument> arguments(
        const TeXMacro& macro, TeXMacroText& text, int from, int limit, int* after);
    // Where an argument that runs to its delimiter ends, from from: the first place of the
    // delimiter outside the groups in it; -1 when none comes near or a group closes first.
    int delimitedArgumentEnd(TeXMacroText& text, int from, int limit, const QString& delimiter);

private:
    QHash<QString, TeXMacro> macros;
    // Names \let to a cite command, and the command.
    QHash<QString, QString> citeAliases;
    // For each delimiter, where it is next written after a place looked from (-1: nowhere): a
    // delimiter that never comes is looked for once in the manuscript, not once per use.
    struct NextPlace {
        int from = -1;
        int at = -1;
    };
    QHash<QString, NextPlace> nextDelimiter;
    // The next place the delimiter is written at or after from; -1 for none.
    int nextWritten(const QString& text, int from, const QString& delimiter);
    // A walk for a delimiter: from where, where it stopped and why, and the stretches it
    // passed over whole (groups, comments, escapes). A use that starts where that walk went on
    // its own level ends where it ended, so walks over the same text are not made again.
    struct Walk {
        int from = -1;
        int stop = -1;
        enum End { Found, Closed, Bounded } end = Closed;
        QVector<QPair<int, int>> jumps;
        // Whether a walk from there goes as this one did; inside: from stands in a stretch
        // it passed over.
        bool holds(int at, bool* inside) const;
    };
    // For each delimiter the last walk on the text's own level, and the last one inside a
    // stretch that one passed over (a use in another's argument).
    struct Walks {
        Walk outer;
        Walk inner;
    };
    QHash<QString, Walks> walks;
    // Characters walked so far: past a few times the text's length, each further walk looks
    // a short way only, so that no manuscript costs more than linear time.
    qint64 walked = 0;
};

#endif
