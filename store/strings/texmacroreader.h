#ifndef TEXMACROREADER_H
#define TEXMACROREADER_H

#include "texmacros.h"

#include <QPair>
#include <QString>
#include <QVector>

// What the manuscript's scanner knows where it stands that decides how a macro reads: the
// switches' values there and which words TeX's skipping takes for conditionals.
class TeXSwitchText : public TeXMacroText
{
public:
    enum Value { True, False, Unknown };
    // The value the switch (or a toggle's key) has here.
    virtual Value switchValue(const QString& word) const = 0;
    // Declared by the manuscript with \newif or a boolean's declaration.
    virtual bool declaredSwitch(const QString& word) const = 0;
    // Taken for a conditional by TeX's skipping.
    virtual bool conditional(const QString& name) const = 0;
    // A word taken for a conditional that nothing declares, a braced group after it.
    virtual bool doubtful(const QString& name, int after) const = 0;
};

// A cite command reached through a word the manuscript defines or \let, where it is used:
// from the use's first character up to past its last argument, the keys' text, and what the
// wrapper's body typesets around the citation. Not readable: the keys are not known (a note,
// two cites, a switch deciding), so the use is named.
struct TeXCiteUse {
    int start = 0;
    int end = 0;
    int keysFrom = -1;
    int keysTo = -1;
    QString lead;
    QString tail;
    bool readable = false;
};

// The manuscript's own macros as its scanner meets them: their definitions weighed (where
// each parameter stands in the body, under which switches and tests), \let, and their uses
// (which arguments a use typesets where it stands, and the cite a wrapper makes there).
class TeXMacroReader
{
public:
    using Typesetting = TeXMacroTable::Typesetting;
    // A name of a switch, a toggle or an environment is never longer.
    static constexpr int MaxNameLength = 256;

    explicit TeXMacroReader(TeXSwitchText& text)
        : text(text)
    {
    }

    TeXMacroTable& table() { return macros; }
    const TeXMacroTable& table() const { return macros; }

    // How a definition stands where it is read.
    struct Definition {
        QString kinds;
        QString prefix;
        QStringList delimiters;
        // Its body from its "{" up to past its "}".
        int open = -1;
        int close = -1;
        // TeX may not read it, or only where nothing defined the word before.
        bool uncertain = false;
        // TeX may read an earlier definition instead: that one's places are kept too.
        bool mayKeepEarlier = false;
        // Files brought in before it.
        int stamp = 0;
    };
    // Records how the macro word reads each of its arguments; a definition without kinds
    // (arguments the reader does not take) forgets the word.
    void define(const QString& word, const Definition& definition);

    // A use of a macro of the table at pos, its word ending at after, with so many files
    // brought in before it: each argument whose typesetting is not plain here, and the cite
    // its body makes (cites false when none).
    struct Part {
        int start = 0;
        int end = 0;
        Typesetting reading = TeXMacroTable::Maybe;
    };
    struct Use {
        QVector<Part> parts;
        bool cites = false;
        TeXCiteUse cite;
    };
    Use use(const QString& name, int pos, int after, int broughtIn);
    // "~\oldcite{A1}" after "\let\oldcite\cite"; after: past the word; past: where the scanner
    // reads on, past the word too, so that what TeX skips in the keys (a comment) is seen.
    TeXCiteUse aliasUse(const QString& name, int pos, int after, int* past);

    // Where each parameter of a macro stands in its body from open up to close, and what
    // decides whether it is typeset there.
    void readPlaces(int open, int close, TeXMacro& macro);
    // Whether a parameter's argument is typeset where the macro is used now.
    Typesetting typesetting(const TeXMacro& macro, int parameter, int broughtIn) const;
    // Typeset for sure when, whatever the values not known here, some place of the parameter
    // is typeset (a parameter in both parts of \ifmmode is); never when no place can be.
    Typesetting evaluated(const QVector<TeXParameterPlace>& places) const;

    // Up to count braced groups that follow from from (blanks and comments between), each
    // from its "{" up to past its "}"; the first missing one ends them.
    QVector<QPair<int, int>> bracedArguments(int from, int limit, int count);
    // Tests of the common packages that take their branches as arguments and whose outcome
    // the manuscript does not tell, and LaTeX's "\IfName{...}" tests.
    bool testCommand(const QString& name, int after) const;

    // TeX's own conditionals and the switches the common packages make with \newif.
    static bool primitiveConditional(const QString& name);
    // Macros of the common packages whose names begin with "if" but take arguments.
    static bool argumentMacro(const QString& name);
    // etoolbox's toggles and booleans and ifthen's booleans: declared or set by name.
    static bool booleanCommand(const QString& name);
    // \iftoggle, \nottoggle, \ifbool, \notbool, \ifthenelse: branches as arguments.
    static bool argumentConditional(const QString& name);
    // The switch a boolean's name stands for; empty for a name that is none.
    static QString booleanKey(const QString& command, const QString& name);
    // The switch an argument conditional's test names; empty when it names none the reader
    // can read ("\iftoggle{\jobname}", "\ifthenelse{\equal{a}{b}}").
    static QString testKey(const QString& name, const QString& test);

private:
    TeXSwitchText& text;
    TeXMacroTable macros;
};

#endif
