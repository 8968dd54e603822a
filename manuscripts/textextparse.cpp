#include "textextparse.h"

#include "characters.h"
#include "datamodel.h"
#include "indexentries.h"
#include "refheader.h"
#include "texmacroreader.h"
#include "texttags.h"
#include "verify.h"

#include <QSet>
#include <QStringView>
#include <algorithm>
#include <climits>
#include <functional>

namespace
{
// The item of a record that holds its UID.
constexpr int UidItemNumber = 12;
// A walk of equal index keys never takes more steps than a data file has records.
constexpr int MaxEqualKeys = 65536;

// Reading tells how far it has come after so many characters.
constexpr int ProgressStep = 1 << 16;

// A decimal record number, surrounding spaces allowed; 0 when it is none or too large.
int recordNumberOf(const QString& text)
{
    const QString digits = text.trimmed();
    if (digits.isEmpty())
        return 0;
    qint64 value = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        value = value * 10 + (c.unicode() - '0');
        if (value > INT_MAX)
            return 0;
    }
    return int(value);
}

// Longer option lists and parameter texts are taken for no argument at all.
constexpr int MaxOptionsLength = 1024;
// An environment's or a language's name is never longer.
constexpr int MaxNameLength = 256;
// A conditional's test is named in messages up to this length.
constexpr int MaxShownTest = 60;
// Groups nested deeper than this keep no values of their own.
constexpr int MaxGroupDepth = 4096;

bool isLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Commands that define the control word after them: that word is defined there, not tested.
bool definingCommand(const QString& name)
{
    static const QSet<QString> names { "newif", "let", "def", "gdef", "edef", "xdef", "newcommand",
        "renewcommand", "providecommand", "DeclareRobustCommand", "futurelet", "NewDocumentCommand",
        "RenewDocumentCommand", "ProvideDocumentCommand", "DeclareDocumentCommand", "newrobustcmd",
        "renewrobustcmd", "providerobustcmd" };
    return names.contains(name);
}

// A place of a part whose reading depends on a word that may be a switch or a command.
QString doubtPlace(const QString& word)
{
    return QStringLiteral("doubt:\\") + word;
}

// Reads the stretches of a TeX text that are no typeset text, the way TeX itself reads
// them: a "%" that no backslash escapes opens a comment to the end of its line, the
// commands that take their argument verbatim take it whole, whatever "%" it holds, and
// conditionals whose value is written in the text (\iffalse, \iftrue and switches \let to
// them) hide the part TeX skips. Other conditionals are not evaluated: both their parts
// count as typeset.
class HiddenReader : public TeXSwitchText
{
public:
    explicit HiddenReader(const QString& text)
        : text(text)
        , length(int(text.size()))
    {
    }
    HiddenReader(const HiddenReader&) = delete;
    HiddenReader& operator=(const HiddenReader&) = delete;

    // The bodies of the definitions read, each from its "{" up to past its "}": code that
    // runs where the defined command is used, not where it stands. After read().
    QVector<QPair<int, int>> definitionBodies() const { return bodies; }

    const QString& macroText() const override { return text; }

    // The uses of cite commands the manuscript wraps or \let, in order. After read().
    const QVector<TeXCiteUse>& citeUses() const { return uses; }

    // Conditionals whose value the text does not tell, from where they open to past their
    // "\fi" (or the end of their second argument). After read().
    QVector<TeXTextParse::Undecided> undecidedParts() const
    {
        // A macro's later arguments are noted before what stands in its first one.
        QVector<TeXTextParse::Undecided> parts = undecided;
        std::stable_sort(parts.begin(), parts.end(),
            [](const TeXTextParse::Undecided& a, const TeXTextParse::Undecided& b) {
                return a.start < b.start || (a.start == b.start && a.end > b.end);
            });
        return parts;
    }

    // Told how far reading has come now and then; reading stops when it says false.
    std::function<bool(qint64, qint64)> progress;
    bool stopped = false;

    QVector<TeXTextParse::Hidden> read()
    {
        int reported = 0;
        for (int i = 0; i < length;) {
            if (progress && i - reported >= ProgressStep) {
                reported = i;
                if (!progress(i, 2 * qint64(length))) {
                    stopped = true;
                    break;
                }
            }
            // The part an argument conditional of known value skips, once reading reaches it.
            if (!pendingHides.isEmpty() && i >= pendingHides.last().start) {
                const TeXTextParse::Hidden hide = pendingHides.takeLast();
                if (i < hide.end) {
                    parts.append({ i, hide.end, hide.place });
                    i = hide.end;
                }
                continue;
            }
            const QChar c = text.at(i);
            if (c == QLatin1Char('%')) {
                const int end = lineEnd(i);
                parts.append({ i, end, QStringLiteral("comment") });
                i = end;
                continue;
            }
            if (c != QLatin1Char('\\')) {
                // Switches set inside a group are set for that group only.
                if (c == QLatin1Char('{'))
                    openGroup(argumentBrace(i));
                else if (c == QLatin1Char('}'))
                    closeGroup();
                // A short verb declared in the document reads like \verb.
                if (!shortVerbs.isEmpty() && shortVerbs.contains(c)) {
                    const int end = delimitedEnd(i);
                    parts.append({ i, end, QStringLiteral("verbatim") });
                    i = end;
                } else {
                    ++i;
                }
                continue;
            }
            int after = 0;
            const QString name = controlWord(i, &after);
            if (name.isEmpty()) {
                // A control symbol ("\%", "\\", "\{") is one sign.
                i = qMin(i + 2, length);
                unless = false;
                global = false;
                continue;
            }
            const bool negated = unless;
            unless = false;
            if (!command(name, i, after, negated))
                break;
        }
        return parts;
    }

private:
    // Unset: no value of the document's own (in a group's saved values).
    enum Value { True, False, Unknown, Unset };
    // How an environment's body is read.
    enum Reading { Typeset, Verbatim, Comment, InlineVerbatim };
    struct Skip {
        int end = -1;
        int doubtEnd = -1;
        QString doubtWord;
    };
    struct Open {
        Value value;
        QString word;
        // Opened by a word that may be a command taking arguments instead of a switch.
        bool doubt = false;
        // A part TeX reads for sure: the true part of a conditional of known value, or the
        // \else part of a false one.
        bool sure = false;
        // Its entry among the undecided conditionals, -1 for none.
        int undecidedIndex = -1;
    };
    // A switch's value with the count of files brought in before it was set: a file brought
    // in later may have set it again.
    struct Entry {
        Value value = Unknown;
        int stamp = 0;
    };
    // A value a group saved, and when: a global setting after that makes it stale.
    struct Saved {
        Entry entry;
        qint64 order = 0;
    };

    // Acts on the control word at pos; false when the rest of the text is hidden.
    bool command(const QString& name, int& i, int after, bool negated)
    {
        const bool globally = global;
        global = false;
        int end = -1;
        QString place = QStringLiteral("verbatim");
        if (name == QLatin1String("verb")) {
            end = verbEnd(after);
        } else if (name == QLatin1String("lstinline") || name == QLatin1String("Verb")) {
            end = inlineEnd(after, false);
        } else if (name == QLatin1String("mintinline")) {
            end = inlineEnd(after, true);
        } else if (verbCommands.contains(name)) {
            end = inlineEnd(after, false);
        } else if (name == QLatin1String("lstnewenvironment")) {
            // "\lstnewenvironment{name}[n][default]{before}{after}"
            i = declaration(after, QStringLiteral("{[[{{"), 0, -1, QString(), Verbatim);
            return true;
        } else if (name == QLatin1String("DefineVerbatimEnvironment")
            || name == QLatin1String("RecustomVerbatimEnvironment")) {
            // "\DefineVerbatimEnvironment{name}{Verbatim}{options}"
            i = declaration(after, QStringLiteral("{{{"), 0, -1, QString(), Verbatim);
            return true;
        } else if (name == QLatin1String("newminted")) {
            // "\newminted[name]{language}{options}": the environment "languagecode" unless named.
            i = declaration(after, QStringLiteral("[{{"), 1, 0, QStringLiteral("code"), Verbatim);
            return true;
        } else if (name == QLatin1String("newmint") || name == QLatin1String("newmintinline")) {
            // "\newmint[name]{language}{options}" makes "\language|...|", the inline one
            // "\languageinline|...|".
            i = declaration(after, QStringLiteral("[{{"), 1, 0,
                name == QLatin1String("newmint") ? QString() : QStringLiteral("inline"),
                InlineVerbatim);
            return true;
        } else if (name == QLatin1String("newtcblisting")
            || name == QLatin1String("renewtcblisting")) {
            // "\newtcblisting[init]{name}[n][default]{options}"
            i = declaration(after, QStringLiteral("[{[[{"), 1, -1, QString(), Verbatim);
            return true;
        } else if (name == QLatin1String("DeclareTCBListing")
            || name == QLatin1String("NewTCBListing") || name == QLatin1String("RenewTCBListing")
            || name == QLatin1String("ProvideTCBListing")) {
            // "\DeclareTCBListing[init]{name}{arguments}{options}"
            i = declaration(after, QStringLiteral("[{{{"), 1, -1, QString(), Verbatim);
            return true;
        } else if (name == QLatin1String("excludecomment")) {
            i = declaration(after, QStringLiteral("{"), 0, -1, QString(), Comment);
            return true;
        } else if (name == QLatin1String("includecomment")) {
            i = declaration(after, QStringLiteral("{"), 0, -1, QString(), Typeset);
            return true;
        } else if (name == QLatin1String("url") || name == QLatin1String("href")
            || name == QLatin1String("nolinkurl") || name == QLatin1String("path")) {
            end = urlEnd(after);
        } else if (name == QLatin1String("DefineShortVerb")
            || name == QLatin1String("MakeShortVerb") || name == QLatin1String("UndefineShortVerb")
            || name == QLatin1String("DeleteShortVerb")) {
            i = shortVerbDeclaration(after,
                name == QLatin1String("DefineShortVerb") || name == QLatin1String("MakeShortVerb"));
            return true;
        } else if (name == QLatin1String("lstMakeShortInline")
            || name == QLatin1String("lstDeleteShortInline")) {
            i = shortInlineDeclaration(after, name == QLatin1String("lstMakeShortInline"));
            return true;
        } else if (name == QLatin1String("let")) {
            i = letEnd(after, globally);
            return true;
        } else if (name == QLatin1String("newif")) {
            int next = 0;
            const QString word = controlWord(skipSpace(after), &next);
            if (word.startsWith(QLatin1String("if"))) {
                switches.insert(word);
                macros.remove(word);
                // TeX's \newif makes the switch false; one that code run elsewhere sets is not
                // known.
                setSwitch(word, unsettled.contains(word) ? Unknown : False, true);
                i = next;
            } else {
                i = after;
            }
            return true;
        } else if (definitionCommand(name)) {
            definingGlobally
                = globally || name == QLatin1String("gdef") || name == QLatin1String("xdef");
            i = definitionEnd(name, after);
            definingGlobally = false;
            return true;
        } else if (name == QLatin1String("NewDocumentCommand")
            || name == QLatin1String("RenewDocumentCommand")
            || name == QLatin1String("ProvideDocumentCommand")
            || name == QLatin1String("DeclareDocumentCommand")) {
            // "\NewDocumentCommand\name{arguments}{body}": the body is a definition.
            QString word;
            const int named = definedWordEnd(after, &word);
            i = named == after
                ? after
                : declaration(named, QStringLiteral("{{"), -1, -1, QString(), Typeset);
            if (i != after && i != named) {
                const int spec = skipSpace(named);
                const int body = skipSpace(groupEnd(spec));
                defineMacro(word, documentCommandKinds(spec + 1, groupEnd(spec) - 1), body,
                    groupEnd(body), name.startsWith(QLatin1String("Provide")));
            } else {
                macroReader.table().remove(word);
            }
            return true;
        } else if (name == QLatin1String("NewDocumentEnvironment")
            || name == QLatin1String("RenewDocumentEnvironment")
            || name == QLatin1String("ProvideDocumentEnvironment")
            || name == QLatin1String("DeclareDocumentEnvironment")) {
            i = declaration(after, QStringLiteral("{{{{"), -1, -1, QString(), Typeset);
            return true;
        } else if (definingCommand(name)) {
            QString word;
            i = definedWordEnd(after, &word);
            macroReader.table().remove(word);
            return true;
        } else if (name == QLatin1String("unless")) {
            unless = true;
            i = after;
            return true;
        } else if (name == QLatin1String("input") || name == QLatin1String("include")
            || name == QLatin1String("subfile") || name == QLatin1String("import")
            || name == QLatin1String("subimport")) {
            // A file read here may set any switch: none set before it is known after it,
            // which costs nothing here however many switches there are.
            ++broughtInCount;
            i = after;
            return true;
        } else if (name == QLatin1String("global")) {
            global = true;
            i = after;
            return true;
        } else if (name == QLatin1String("DeclareOption")) {
            // "\DeclareOption{name}{code}", "\DeclareOption*{code}": the code runs only for
            // that option.
            int at = skipSpace(after);
            const bool star = at < length && text.at(at) == QLatin1Char('*');
            if (star)
                at = skipSpace(at + 1);
            i = declaration(
                at, star ? QStringLiteral("{") : QStringLiteral("{{"), -1, -1, QString(), Typeset);
            if (i == at)
                i = after;
            return true;
        } else if (name == QLatin1String("begingroup")) {
            openGroup();
        } else if (name == QLatin1String("endgroup")) {
            closeGroup();
        } else if (TeXMacroReader::booleanCommand(name)) {
            i = booleanEnd(name, after, globally);
            return true;
        } else if (TeXMacroReader::argumentConditional(name)) {
            i = argumentConditionalEnd(name, i, after);
            return true;
        } else if (!macroReader.table().citeCommandOf(name).isEmpty()) {
            i = citeAliasUse(name, i, after);
            return true;
        } else if (macroReader.table().contains(name)) {
            i = macroUse(name, i, after);
            return true;
        } else if (macroReader.testCommand(name, after)) {
            testArguments(name, after);
            i = after;
            return true;
        } else if (name == QLatin1String("csname")) {
            // "\csname iffalse\endcsname" is the conditional itself.
            int end = 0;
            const QString made = csnameOf(i, &end);
            // An undeclared name made this way is \relax, as in the common
            // "\expandafter\ifx\csname ifdraft\endcsname\relax" test.
            if (!made.isEmpty() && known(made))
                return openConditional(made, i, end, negated);
            // "\csname draftfalse\endcsname" runs the setter.
            if (!made.isEmpty() && !setterSwitch(made).isEmpty()) {
                runSetter(made, globally);
                i = end;
                return true;
            }
        } else if (conditional(name)) {
            return openConditional(name, i, after, negated);
        } else if (!setterSwitch(setterAliases.value(name, name)).isEmpty()) {
            runSetter(setterAliases.value(name, name), globally);
        } else if (name == QLatin1String("else")) {
            return elsePart(i, after);
        } else if (name == QLatin1String("fi")) {
            if (!conditions.isEmpty())
                popCondition(after);
        } else if (name == QLatin1String("begin")) {
            int close = 0;
            const QString environment = braced(after, &close);
            static const QStringList verbatim { "verbatim", "verbatim*", "lstlisting", "Verbatim",
                "Verbatim*", "BVerbatim", "LVerbatim", "minted", "filecontents", "filecontents*",
                "comment" };
            const auto declared = environments.constFind(environment);
            const Reading reading = declared != environments.constEnd() ? declared.value()
                : verbatim.contains(environment)                        ? Verbatim
                                                                        : Typeset;
            if (reading != Typeset) {
                const QString finish = QStringLiteral("\\end{") + environment + QLatin1Char('}');
                const int at = int(text.indexOf(finish, close));
                if (environment == QLatin1String("comment") || reading == Comment)
                    place = QStringLiteral("comment");
                if (at < 0) {
                    parts.append({ i, length, place, true });
                    return false;
                }
                end = at + int(finish.size());
            } else {
                // An environment is a group.
                openGroup();
                if (environment == QLatin1String("document"))
                    documentDepth = int(groupSaves.size()) + groupsBeyond;
            }
        } else if (name == QLatin1String("end")) {
            int close = 0;
            if (braced(after, &close) == QLatin1String("document")) {
                // TeX reads nothing after the document's end.
                parts.append({ i, length, QStringLiteral("end") });
                return false;
            }
            closeGroup();
        }
        if (end > i) {
            parts.append({ i, end, place });
            i = end;
        } else {
            i = after;
        }
        return true;
    }

    void runSetter(const QString& setter, bool globally)
    {
        const QString word = setterSwitch(setter);
        if (!word.isEmpty() && !macros.contains(word))
            setSwitch(word,
                settled() ? (setter.endsWith(QLatin1String("true")) ? True : False) : Unknown,
                globally);
    }

    // Whether the "{" at pos opens a command's argument rather than a group of its own: it
    // follows a control word or another argument. Code in an argument may run anywhere
    // (\AtBeginDocument) or not at all (\ifthenelse), and outside any group.
    bool argumentBrace(int pos) const
    {
        int at = pos - 1;
        while (at >= 0 && (text.at(at) == QLatin1Char(' ') || text.at(at) == QLatin1Char('\t')))
            --at;
        if (at < 0)
            return false;
        const QChar before = text.at(at);
        if (before == QLatin1Char('}') || before == QLatin1Char(']') || before == QLatin1Char('*'))
            return true;
        int start = at;
        while (start >= 0 && at - start < MaxNameLength && isLetter(text.at(start)))
            --start;
        return start < at && start >= 0 && text.at(start) == QLatin1Char('\\');
    }

    // The switch "\ifname" that "\nametrue" or "\namefalse" sets; empty for other words.
    static QString switchOfSetter(const QString& name)
    {
        const int cut = name.endsWith(QLatin1String("true")) ? 4
            : name.endsWith(QLatin1String("false"))          ? 5
                                                             : 0;
        if (cut == 0 || name.size() <= cut || name.startsWith(QLatin1String("if")))
            return QString();
        return QStringLiteral("if") + name.left(name.size() - cut);
    }

    // Past "\newtoggle{name}", "\toggletrue{name}", "\settoggle{name}{true}" and the like,
    // which declare or set their switch as \newif and its setters do.
    int booleanEnd(const QString& name, int after, bool globally)
    {
        int close = 0;
        const QString written = braced(after, &close);
        if (written.isNull())
            return after;
        const QString key = TeXMacroReader::booleanKey(name, written.trimmed());
        // No name: what follows is read on as text (it may hold a comment).
        if (key.isEmpty())
            return after;
        if (name.startsWith(QLatin1String("new")) || name.startsWith(QLatin1String("provide"))) {
            if (name.startsWith(QLatin1String("provide")) && aliases.contains(key))
                return close;
            if (!key.startsWith(QLatin1Char(' ')) && key.startsWith(QLatin1String("if"))) {
                switches.insert(key);
                macros.remove(key);
            }
            setSwitch(key, False, true);
            return close;
        }
        Value value = Unknown;
        int end = close;
        if (name.endsWith(QLatin1String("true"))) {
            value = True;
        } else if (name.endsWith(QLatin1String("false"))) {
            value = False;
        } else {
            int next = 0;
            const QString state = braced(close, &next);
            const QString word = state.trimmed().toLower();
            // Only a plain value is passed over; anything else is read on as text.
            if (word == QLatin1String("true") || word == QLatin1String("false")) {
                end = next;
                value = word == QLatin1String("true") ? True : False;
            }
        }
        setSwitch(key, settled() ? value : Unknown, globally);
        return end;
    }

    // "\iftoggle{name}{true part}{false part}", \nottoggle, \ifbool, \notbool and
    // "\ifthenelse{\boolean{name}}{...}{...}": the part a known value leaves out is not
    // typeset; with a value the text does not tell both are read, and the run says so. Past
    // the test, at the first part's brace; after when the arguments are not all there.
    int argumentConditionalEnd(const QString& name, int pos, int after)
    {
        const int open = skipToArgument(after);
        if (open >= length || text.at(open) != QLatin1Char('{'))
            return after;
        const int testEnd = groupEnd(open);
        if (testEnd < 0)
            return after;
        const QString test = text.mid(open + 1, testEnd - open - 2).trimmed();
        // A name the reader cannot read (a command, a parameter) is a value it does not know.
        const QString key = TeXMacroReader::testKey(name, test);
        const int first = skipToArgument(testEnd);
        if (first >= length || text.at(first) != QLatin1Char('{'))
            return after;
        const int firstEnd = groupEnd(first);
        if (firstEnd < 0)
            return after;
        const int second = skipToArgument(firstEnd);
        if (second >= length || text.at(second) != QLatin1Char('{'))
            return after;
        const int secondEnd = groupEnd(second);
        if (secondEnd < 0)
            return after;
        Value value = key.isEmpty()
                || (TeXMacroReader::primitiveConditional(key) && !switches.contains(key))
            ? Unknown
            : valueOf(key);
        if (name.startsWith(QLatin1String("not")) && value != Unknown)
            value = value == True ? False : True;
        // The test is passed over: its comments stay comments.
        commentsIn(open, testEnd);
        const QString shown = QLatin1Char('\\') + name + QLatin1Char('{')
            + (test.size() <= MaxShownTest ? test.simplified()
                                           : test.left(MaxShownTest).simplified() + QChar(0x2026))
            + QLatin1Char('}');
        const QString place = QStringLiteral("conditional:") + shown;
        if (value == True) {
            pendingHides.append({ second, secondEnd, place });
            return first;
        }
        if (value == False) {
            parts.append({ first, firstEnd, place });
            return second;
        }
        undecided.append({ pos, secondEnd, shown });
        return first;
    }

    // Whether "@" is a letter of the control word at pos: between \makeatletter and the next
    // \makeatother, found once for the whole text.
    bool atLetterAt(int pos) const
    {
        if (!atRangesFound) {
            atRangesFound = true;
            static const QString on = QStringLiteral("\\makeatletter");
            static const QString off = QStringLiteral("\\makeatother");
            for (int at = int(text.indexOf(on)); at >= 0;) {
                const int end = int(text.indexOf(off, at + on.size()));
                atRanges.append({ at + int(on.size()), end < 0 ? length : end });
                if (end < 0)
                    break;
                at = int(text.indexOf(on, end));
            }
        }
        if (atRanges.isEmpty())
            return false;
        auto next = std::upper_bound(atRanges.cbegin(), atRanges.cend(), pos,
            [](int p, const QPair<int, int>& range) { return p < range.first; });
        if (next == atRanges.cbegin())
            return false;
        --next;
        return pos < next->second;
    }

    // The switch a setter sets, when the word can be one: not a command of a package that
    // merely begins with "if" and takes arguments (\togglefalse is no setter of an
    // "\iftoggle" switch), nor TeX's own conditionals unless the text declares one.
    QString setterSwitch(const QString& setter) const
    {
        const QString word = switchOfSetter(setter);
        if (word.isEmpty() || switches.contains(word))
            return word;
        if (TeXMacroReader::argumentMacro(word) || TeXMacroReader::primitiveConditional(word))
            return QString();
        return word;
    }

    // Whether a setter met now surely runs: every conditional around it is one whose part TeX
    // reads for sure. Counted as conditionals open and close, so deep nesting costs nothing.
    bool settled() const { return unsureOpen == 0; }

    void pushCondition(const Open& open)
    {
        conditions.append(open);
        if (!open.sure)
            ++unsureOpen;
    }

    // Closes the innermost conditional; end: past its "\fi".
    void popCondition(int end)
    {
        const Open open = conditions.takeLast();
        if (!open.sure)
            --unsureOpen;
        if (open.undecidedIndex >= 0)
            undecided[open.undecidedIndex].end = end;
    }

    Value current(const Entry& entry) const
    {
        return entry.stamp < broughtInCount && entry.value != Unset ? Unknown : entry.value;
    }

    // Gives the switch its value from here on; inside a group only up to the group's end,
    // unless set globally.
    void setSwitch(const QString& word, Value value, bool globally)
    {
        if (unsettled.contains(word))
            value = Unknown;
        if (globally) {
            // What the open groups saved of it is stale from here on, whatever their number.
            lastGlobal.insert(word, ++assignments);
        } else if (!groupSaves.isEmpty()) {
            QHash<QString, Saved>& saves = groupSaves.last();
            const auto saved = saves.constFind(word);
            if (saved == saves.constEnd() || !fresh(word, saved.value())) {
                const auto before = aliases.constFind(word);
                const Entry entry = before != aliases.constEnd() ? before.value()
                                                                 : Entry { Unset, broughtInCount };
                saves.insert(word, { entry, ++assignments });
            }
        }
        aliases.insert(word, { value, broughtInCount });
    }

    // Whether a group's saved value still comes back at its end: no global setting of the
    // switch came after it was saved.
    bool fresh(const QString& word, const Saved& saved) const
    {
        const auto global = lastGlobal.constFind(word);
        return global == lastGlobal.constEnd() || saved.order > global.value();
    }

    void openGroup(bool argument = false)
    {
        // Deep nesting in damaged text costs no more than this.
        if (groupSaves.size() < MaxGroupDepth) {
            groupSaves.append(QHash<QString, Saved>());
            argumentGroups.append(argument);
        } else
            ++groupsBeyond;
    }

    void closeGroup()
    {
        if (groupsBeyond > 0) {
            --groupsBeyond;
            return;
        }
        if (groupSaves.isEmpty())
            return;
        const QHash<QString, Saved> saved = groupSaves.takeLast();
        const bool argument = argumentGroups.takeLast();
        for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
            if (!fresh(it.key(), it.value()))
                continue;
            if (argument)
                aliases.insert(it.key(), { Unknown, broughtInCount });
            else if (it.value().entry.value == Unset)
                aliases.remove(it.key());
            else
                aliases.insert(it.key(), it.value().entry);
        }
    }

    // Setters in code that runs elsewhere (a definition, an option's code) leave their
    // switches unknown from here on.
    void noteSettersIn(int from, int to)
    {
        for (int at = int(text.indexOf(QLatin1Char('\\'), from)); at >= 0 && at < to;
             at = int(text.indexOf(QLatin1Char('\\'), at + 1))) {
            int next = 0;
            const QString command = controlWord(at, &next);
            QString word = setterSwitch(command);
            if (word.isEmpty() && TeXMacroReader::booleanCommand(command)
                && !command.startsWith(QLatin1String("new"))
                && !command.startsWith(QLatin1String("provide"))) {
                int close = 0;
                word = TeXMacroReader::booleanKey(command, braced(next, &close).trimmed());
            }
            if (!word.isEmpty()) {
                unsettled.insert(word);
                if (aliases.contains(word))
                    aliases.insert(word, { Unknown, broughtInCount });
            }
            // A macro defined again where the code runs: what its body leaves out is not
            // sure from here on.
            if (definingCommand(command) || definitionCommand(command)) {
                int named = skipSpace(next);
                while (named < to
                    && (text.at(named) == QLatin1Char('*') || text.at(named) == QLatin1Char('{')))
                    named = skipSpace(named + 1);
                if (named < to && text.at(named) == QLatin1Char('\\')) {
                    int end = 0;
                    const QString macro = controlWord(named, &end);
                    redefinedElsewhere.insert(macro);
                    macroReader.table().setUncertain(macro);
                }
            }
            at = qMax(at, next - 1);
        }
    }

    // Whether TeX's skipping takes the word for a conditional: its own, the switches and
    // aliases the document makes, and every other "\if..." word, which a class or a package
    // declares with \newif; not the macros the document defines nor the known macros of the
    // common packages that merely begin with "if".
    bool conditional(const QString& name) const override
    {
        if (known(name))
            return true;
        if (macros.contains(name) || TeXMacroReader::argumentMacro(name))
            return false;
        return name.size() > 2 && name.startsWith(QLatin1String("if"));
    }

    bool known(const QString& name) const
    {
        return TeXMacroReader::primitiveConditional(name) || switches.contains(name)
            || (aliases.contains(name) && !TeXMacroReader::argumentMacro(name));
    }

    // A word taken for a conditional that nothing in the text declares and that a braced
    // group follows: it may as well be a command of a package taking that group.
    bool doubtful(const QString& name, int after) const override
    {
        if (known(name))
            return false;
        const int next = skipBlanks(after);
        return next < length && text.at(next) == QLatin1Char('{');
    }

    TeXSwitchText::Value switchValue(const QString& word) const override
    {
        const Value value = valueOf(word);
        return value == True ? TeXSwitchText::True
            : value == False ? TeXSwitchText::False
                             : TeXSwitchText::Unknown;
    }

    bool declaredSwitch(const QString& word) const override { return switches.contains(word); }

    Value valueOf(const QString& name) const
    {
        const auto alias = aliases.constFind(name);
        if (alias != aliases.constEnd())
            return current(alias.value());
        if (name == QLatin1String("iftrue"))
            return True;
        if (name == QLatin1String("iffalse"))
            return False;
        return Unknown;
    }

    static QString conditionPlace(const QString& word)
    {
        return word == QLatin1String("iffalse") ? QStringLiteral("conditional")
                                                : QStringLiteral("conditional:\\") + word;
    }

    bool openConditional(const QString& name, int& i, int after, bool negated)
    {
        Value value = valueOf(name);
        if (negated && value != Unknown)
            value = value == True ? False : True;
        if (value != False) {
            Open open { value, name, doubtful(name, after), value == True };
            // Both parts are read as typeset; where they hold citations, the run says so.
            if (value == Unknown && !open.doubt) {
                open.undecidedIndex = int(undecided.size());
                undecided.append({ i, length,
                    QLatin1Char('\\') + (negated ? QStringLiteral("unless\\") : QString())
                        + name });
            } else if (open.doubt) {
                // Read as a command, its arguments are a test's branches.
                testArguments(name, after);
            }
            pushCondition(open);
            i = after;
            return true;
        }
        // TeX skips to the \else or \fi of the same level; an \else part is typeset.
        bool atElse = false;
        Skip skip = skippedEnd(after, true, &atElse);
        const QString place = conditionPlace(negated ? QStringLiteral("unless\\") + name : name);
        if (!hideSkipped(i, skip, place))
            return false;
        if (atElse)
            pushCondition({ Unknown, name, false, true });
        i = skip.end;
        return true;
    }

    // Hides a skipped part from start. Where a doubtful word decides how far it runs, the part
    // up to where it would end without that word is switched off for sure; the rest is named
    // for the doubt. False when the part runs to the end of the text.
    bool hideSkipped(int start, const Skip& skip, const QString& place)
    {
        const int sure = skip.doubtEnd >= 0 ? skip.doubtEnd : skip.end;
        if (sure < 0) {
            parts.append({ start, length, place, true });
            return false;
        }
        parts.append({ start, sure, place });
        if (skip.doubtEnd < 0)
            return true;
        if (skip.end < 0) {
            parts.append({ sure, length, doubtPlace(skip.doubtWord), true });
            return false;
        }
        if (skip.end > sure)
            parts.append({ sure, skip.end, doubtPlace(skip.doubtWord) });
        return true;
    }

    bool elsePart(int& i, int after)
    {
        const int count = int(conditions.size());
        if (count >= 2 && conditions.last().doubt && conditions.at(count - 2).value == True) {
            // Read as a switch, the word owns this \else and its part is typeset; read as a
            // command, the \else is the true conditional's and its part is switched off.
            // Neither is sure: the part up to the word's \fi is named for the doubt.
            const QString word = conditions.last().word;
            popCondition(after);
            const Skip skip = skippedEnd(after, false, nullptr);
            if (skip.end < 0) {
                parts.append({ i, length, doubtPlace(word), true });
                return false;
            }
            parts.append({ i, skip.end, doubtPlace(word) });
            i = skip.end;
            return true;
        }
        if (conditions.isEmpty() || conditions.last().value != True) {
            i = after;
            return true;
        }
        // The \else part of a true conditional is skipped up to its \fi.
        const QString word = conditions.last().word;
        popCondition(after);
        const QString place = QStringLiteral("conditional:\\else of \\") + word;
        const Skip skip = skippedEnd(after, false, nullptr);
        if (!hideSkipped(i, skip, place))
            return false;
        i = skip.end;
        return true;
    }

    // TeX's skipping of a conditional's part from from: every conditional met counts, also in
    // definitions, and comments hold none; a word a definition defines is none. end: past the
    // "\fi" (or, with toElse, the "\else" or "\or") of the same level, -1 when there is none.
    // Where a doubtful word was counted and the part would end elsewhere without it, doubtEnd
    // is that end (-1 when the text has none) and doubtWord the first such word.
    Skip skippedEnd(int from, bool toElse, bool* atElse) const
    {
        Skip skip;
        int depth = 0;
        // The same count without the doubtful words; below 0 once that reading has ended.
        int sureDepth = 0;
        int sureEnd = -1;
        bool sureAtElse = false;
        bool defining = false;
        for (int i = from; i < length;) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('%')) {
                i = lineEnd(i);
                continue;
            }
            if (c != QLatin1Char('\\')) {
                ++i;
                continue;
            }
            int after = 0;
            const QString name = controlWord(i, &after);
            if (name.isEmpty()) {
                i = qMin(i + 2, length);
                defining = false;
                continue;
            }
            const bool defined = defining;
            defining = definingCommand(name);
            const bool closing = name == QLatin1String("fi");
            const bool branching
                = toElse && (name == QLatin1String("else") || name == QLatin1String("or"));
            if (!defined && conditional(name)) {
                ++depth;
                if (!doubtful(name, after)) {
                    if (sureDepth >= 0)
                        ++sureDepth;
                } else if (skip.doubtWord.isEmpty() && sureDepth >= 0) {
                    skip.doubtWord = name;
                }
            } else if (closing || branching) {
                if (sureDepth == 0 && sureEnd < 0) {
                    sureEnd = after;
                    sureAtElse = branching;
                }
                if (closing && sureDepth > 0)
                    --sureDepth;
                else if (sureDepth == 0)
                    sureDepth = -1;
                if (depth == 0) {
                    if (branching)
                        *atElse = true;
                    skip.end = after;
                    break;
                }
                if (closing)
                    --depth;
            } else if (sureDepth < 0 && name == QLatin1String("end")) {
                // Counting the doubtful word would skip the document's end, which TeX must
                // reach: the word was a command.
                int close = 0;
                if (braced(after, &close) == QLatin1String("document"))
                    break;
            }
            i = after;
        }
        if (sureEnd >= 0 && skip.end < 0) {
            // The doubtful word's reading never ends before the document does: the sure one
            // holds.
            skip.end = sureEnd;
            skip.doubtWord.clear();
            if (sureAtElse && atElse)
                *atElse = true;
            return skip;
        }
        if (!skip.doubtWord.isEmpty() && sureEnd != skip.end)
            skip.doubtEnd = sureEnd;
        return skip;
    }

    // The name "\csname name\endcsname" at pos makes, when it is letters only; after: past
    // the "\endcsname". Empty when it is anything else.
    QString csnameOf(int pos, int* after) const
    {
        int next = 0;
        controlWord(pos, &next);
        const int start = skipSpace(next);
        int end = start;
        while (end < length && end - start < MaxNameLength && isLetter(text.at(end)))
            ++end;
        static const QString finish = QStringLiteral("\\endcsname");
        if (end == start || !QStringView(text).mid(end).startsWith(finish)
            || (end + finish.size() < length && isLetter(text.at(end + finish.size()))))
            return QString();
        *after = end + int(finish.size());
        return text.mid(start, end - start);
    }

    // "\let\ifx\iffalse": neither control word is executed; a conditional's name given to a
    // switch makes that switch the same conditional.
    int letEnd(int from, bool globally)
    {
        int next = 0;
        const int nameAt = skipSpace(from);
        if (nameAt >= length || text.at(nameAt) != QLatin1Char('\\'))
            return from;
        QString target = controlWord(nameAt, &next);
        if (target == QLatin1String("csname"))
            target = csnameOf(nameAt, &next); // "\expandafter\let\csname ifx\endcsname"
        else if (target.isEmpty())
            next = qMin(nameAt + 2, length);
        int source = skipSpace(next);
        if (source < length && text.at(source) == QLatin1Char('=')) {
            ++source;
            source = skipSpace(source);
        }
        if (source >= length)
            return length;
        // A comment before the meaning is read as a comment.
        if (text.at(source) == QLatin1Char('%'))
            return source;
        if (text.at(source) != QLatin1Char('\\'))
            return source + 1;
        int end = 0;
        const QString word = controlWord(source, &end);
        if (word.isEmpty())
            return qMin(source + 2, length);
        if (!target.isEmpty()) {
            const QString setter = setterAliases.value(word, word);
            setterAliases.remove(target);
            if (!setterSwitch(setter).isEmpty()) {
                // "\let\setdraft\drafttrue": the new name sets the switch too.
                setterAliases.insert(target, setter);
                noteMacro(target);
            } else if (conditional(word)) {
                // Inside a group only up to the group's end, as TeX's \let.
                setSwitch(target, valueOf(word), globally);
                macros.remove(target);
            } else {
                noteMacro(target);
                aliases.remove(target);
                switches.remove(target);
            }
            macroReader.table().let(target, word);
        }
        return end;
    }

    static bool definitionCommand(const QString& name)
    {
        static const QSet<QString> names { "def", "gdef", "edef", "xdef", "newcommand",
            "renewcommand", "providecommand", "DeclareRobustCommand", "newenvironment",
            "renewenvironment", "newrobustcmd", "renewrobustcmd", "providerobustcmd" };
        return names.contains(name);
    }

    // Past a definition: its name, arguments and body, which are not executed, so no
    // conditional in them opens anything and no \end{document} in them ends the document.
    // Comments in the body stay comments. Where the body does not close, only the command is
    // passed over.
    int definitionEnd(const QString& name, int from)
    {
        int at = skipSpace(from);
        const bool tex = name.endsWith(QLatin1String("def"));
        if (!tex && at < length && text.at(at) == QLatin1Char('*'))
            at = skipSpace(at + 1);
        if (at >= length)
            return from;
        // The name: a control sequence or a braced group.
        QString environment;
        // The command defined, and its parameters: "m" each; a first "o" when it has a
        // default. Null when the reader cannot tell how its arguments are taken.
        QString defined;
        QString kinds;
        // TeX's parameter text: what must follow the command, and what ends each argument.
        QString prefix;
        QStringList delimiters;
        // A braced name and the options, whose comments stay comments once the definition is
        // passed over.
        QPair<int, int> nameGroup(-1, -1);
        QPair<int, int> options(-1, -1);
        if (text.at(at) == QLatin1Char('\\')) {
            int next = 0;
            const QString word = controlWord(at, &next);
            at = word.isEmpty() ? at + 2 : next;
            noteMacro(word);
            defined = word;
        } else if (text.at(at) == QLatin1Char('{') && !tex) {
            const int close = groupEnd(at);
            if (close < 0)
                return from;
            nameGroup = { at, close };
            if (at + 1 < length && text.at(at + 1) == QLatin1Char('\\')) {
                int next = 0;
                defined = controlWord(at + 1, &next);
                noteMacro(defined);
            } else if (close - at - 2 <= MaxNameLength) {
                environment = text.mid(at + 1, close - at - 2).trimmed();
            }
            at = close;
        } else if (tex) {
            ++at; // an active character
        } else {
            return from;
        }
        if (tex) {
            // The parameter text runs to the body's "{"; only undelimited parameters
            // ("#1#2") are read as arguments.
            const int limit = qMin(length, at + MaxOptionsLength);
            const int parameters = at;
            while (at < limit && text.at(at) != QLatin1Char('{')) {
                if (text.at(at) == QLatin1Char('}') || text.at(at) == QLatin1Char('%'))
                    return from;
                at += text.at(at) == QLatin1Char('\\') ? 2 : 1;
            }
            // "#1#2" take arguments; "#1." one that runs to the "." ("d"); text before "#1"
            // must follow the command.
            TeXMacroTable::readParameterText(
                QStringView(text).mid(parameters, at - parameters), &kinds, &prefix, &delimiters);
        } else {
            // Up to two optional arguments: the number of parameters and a default.
            int count = 0;
            bool defaulted = false;
            for (int k = 0; k < 2; ++k) {
                const int open = skipSpace(at);
                if (open >= length || text.at(open) != QLatin1Char('['))
                    break;
                const int close = bracketEnd(open);
                if (close < 0)
                    return from;
                if (k == 0)
                    options.first = open;
                options.second = close;
                if (k == 0)
                    count = text.mid(open + 1, close - open - 2).trimmed().toInt();
                else
                    defaulted = true;
                at = close;
            }
            kinds = TeXMacroTable::commandKinds(count, defaulted);
        }
        const int bodyCount = name.endsWith(QLatin1String("environment")) ? 2 : 1;
        for (int k = 0; k < bodyCount; ++k) {
            const int open = skipSpace(at);
            if (open >= length || text.at(open) != QLatin1Char('{'))
                return k == 0 ? from : at;
            const int close = groupEnd(open);
            if (close < 0)
                return k == 0 ? from : at;
            if (k == 0 && nameGroup.first >= 0)
                commentsIn(nameGroup.first, nameGroup.second);
            if (k == 0 && options.first >= 0)
                commentsIn(options.first, options.second);
            commentsIn(open, close);
            noteSettersIn(open, close);
            bodies.append({ open, close });
            // \edef fixes what its body's conditionals give when it is read, not where it is
            // used.
            if (k == 0 && bodyCount == 1 && !defined.isEmpty())
                defineMacro(defined, kinds, open, close,
                    name.startsWith(QLatin1String("provide")) || name == QLatin1String("edef")
                        || name == QLatin1String("xdef"),
                    prefix, delimiters);
            // An environment that begins as a verbatim one reads its body verbatim too.
            if (k == 0 && bodyCount == 2 && !environment.isEmpty()
                && verbatimBody(open + 1, close - 1))
                environments.insert(environment, Verbatim);
            at = close;
        }
        return at;
    }

    // Whether an environment's opening code makes it verbatim: fancyvrb's
    // "\VerbatimEnvironment" anywhere, or the verbatim package's "\verbatim" first.
    bool verbatimBody(int from, int to) const
    {
        const QStringView body = QStringView(text).mid(from, to - from);
        if (body.contains(QLatin1String("\\VerbatimEnvironment")))
            return true;
        const int at = skipSpace(from);
        if (at >= to || text.at(at) != QLatin1Char('\\'))
            return false;
        int next = 0;
        return controlWord(at, &next) == QLatin1String("verbatim");
    }

    // The parameters an xparse argument list ("m o s O{x}") gives, as
    // definitionEnd writes them; null for a form whose arguments the reader does not take.
    QString documentCommandKinds(int from, int to)
    {
        return TeXMacroTable::documentCommandKinds(QStringView(text).mid(from, to - from));
    }

    // Records how the macro word, whose body runs from its "{" at open up to close, reads
    // each of its arguments. A definition TeX may not read (in a part a switch nobody knows
    // may leave out, or one that gives way to a package's), keeps what an earlier one said
    // too.
    void defineMacro(const QString& word, const QString& kinds, int open, int close, bool provided,
        const QString& prefix = QString(), const QStringList& delimiters = QStringList())
    {
        // Defined inside a group, the macro is that only up to the group's end; the
        // document's own environment does not count.
        const bool local = !definingGlobally && groupSaves.size() + groupsBeyond > documentDepth;
        definingGlobally = false;
        TeXMacroReader::Definition definition;
        definition.kinds = kinds;
        definition.prefix = prefix;
        definition.delimiters = delimiters;
        definition.open = open;
        definition.close = close;
        definition.uncertain = provided || !settled() || local || redefinedElsewhere.contains(word);
        definition.mayKeepEarlier = !settled() || local;
        definition.stamp = broughtInCount;
        macroReader.define(word, definition);
    }

    // A use of a macro the document defines at pos: the arguments its body never typesets
    // here are not typeset, those it may or may not typeset are named. Past the word.
    int macroUse(const QString& name, int pos, int after)
    {
        const TeXMacroReader::Use use = macroReader.use(name, pos, after, broughtInCount);
        if (use.cites)
            uses.append(use.cite);
        QVector<TeXTextParse::Hidden> hides;
        for (const TeXMacroReader::Part& part : use.parts) {
            if (part.reading == TeXMacroTable::Never)
                hides.append({ part.start, part.end, QStringLiteral("macro:\\") + name });
            else
                undecided.append(
                    { part.start, part.end, QLatin1Char('\\') + name, TeXTextParse::Macro });
        }
        // The nearest is taken first.
        for (int k = int(hides.size()) - 1; k >= 0; --k)
            pendingHides.append(hides.at(k));
        return after;
    }

    // "~\oldcite{A1}" after "\let\oldcite\cite". Past the keys.
    int citeAliasUse(const QString& name, int pos, int after)
    {
        int past = after;
        uses.append(macroReader.aliasUse(name, pos, after, &past));
        return past;
    }

    // A test with its arguments at pos: the citations in them are named.
    void testArguments(const QString& name, int after)
    {
        const QVector<QPair<int, int>> groups = macroReader.bracedArguments(after, length, 9);
        if (!groups.isEmpty())
            undecided.append({ groups.first().first, groups.last().second, QLatin1Char('\\') + name,
                TeXTextParse::Test });
    }

    // A word defined as a macro: no conditional from here on.
    void noteMacro(const QString& word)
    {
        if (!word.startsWith(QLatin1String("if")))
            return;
        macros.insert(word);
        switches.remove(word);
        aliases.remove(word);
    }

    // Past the word a defining command defines ("\NewDocumentCommand\ifx", "{\ifx}"), which
    // is noted as a macro; from when none follows.
    int definedWordEnd(int from, QString* defined = nullptr)
    {
        int at = skipSpace(from);
        if (at < length && text.at(at) == QLatin1Char('*'))
            at = skipSpace(at + 1);
        const bool braced = at < length && text.at(at) == QLatin1Char('{');
        if (braced)
            ++at;
        if (at >= length || text.at(at) != QLatin1Char('\\'))
            return from;
        int next = 0;
        const QString word = controlWord(at, &next);
        if (word.isEmpty())
            return from;
        noteMacro(word);
        if (defined)
            *defined = word;
        if (braced) {
            const int close = skipSpace(next);
            return close < length && text.at(close) == QLatin1Char('}') ? close + 1 : next;
        }
        return next;
    }

    // A declaration's arguments from from, spec naming each: "{" a required group, "[" an
    // optional one. The declared name is the argument at nameArg (with suffix), or the one at
    // optionalName when that optional argument is given; none when nameArg is -1. Past the
    // arguments; from when one is missing. Bodies are definitions: comments in them stay comments,
    // nothing else acts.
    int declaration(int from, const QString& spec, int nameArg, int optionalName,
        const QString& suffix, Reading reading)
    {
        QVector<QPair<int, int>> arguments;
        int at = from;
        for (const QChar kind : spec) {
            const int open = skipSpace(at);
            if (kind == QLatin1Char('[')) {
                if (open < length && text.at(open) == QLatin1Char('[')) {
                    const int close = bracketEnd(open);
                    if (close < 0)
                        return from;
                    arguments.append({ open + 1, close - 1 });
                    at = close;
                } else {
                    arguments.append({ -1, -1 });
                }
                continue;
            }
            if (open >= length || text.at(open) != QLatin1Char('{'))
                return from;
            const int close = groupEnd(open);
            if (close < 0)
                return from;
            arguments.append({ open + 1, close - 1 });
            at = close;
        }
        // Only a whole declaration is passed over: otherwise its text is read again.
        for (int k = 0; k < arguments.size(); ++k) {
            if (spec.at(k) == QLatin1Char('{')) {
                commentsIn(arguments.at(k).first - 1, arguments.at(k).second + 1);
                noteSettersIn(arguments.at(k).first, arguments.at(k).second);
                bodies.append({ arguments.at(k).first - 1, arguments.at(k).second + 1 });
            }
        }
        if (nameArg < 0)
            return at;
        const bool named = optionalName >= 0 && arguments.at(optionalName).first >= 0;
        const QPair<int, int> argument = arguments.at(named ? optionalName : nameArg);
        const QString name = (text.mid(argument.first, argument.second - argument.first)
            + (named ? QString() : suffix))
                                 .trimmed();
        if (name.isEmpty() || name.size() > MaxNameLength || name.contains(QLatin1Char('{'))
            || name.contains(QLatin1Char('}')) || name.contains(QLatin1Char('\\')))
            return at;
        if (reading == InlineVerbatim) {
            verbCommands.insert(name);
        } else {
            environments.insert(name, reading);
            // minted's environments have a starred form that takes options.
            if (suffix == QLatin1String("code"))
                environments.insert(name + QLatin1Char('*'), reading);
        }
        return at;
    }

    // Blanks and line ends that TeX skips between a command and its arguments.
    // Past the blanks and comments TeX passes over before a macro's next argument.
    int skipToArgument(int from) const override
    {
        for (from = skipSpace(from); from < length && text.at(from) == QLatin1Char('%');)
            from = skipSpace(lineEnd(from));
        return from;
    }

    int skipSpace(int from) const
    {
        while (from < length
            && (text.at(from) == QLatin1Char(' ') || text.at(from) == QLatin1Char('\t')
                || text.at(from) == QLatin1Char('\n') || text.at(from) == QLatin1Char('\r')))
            ++from;
        return from;
    }

    // Past the "}" that closes the group opening at open (escaped braces and comments left
    // out); -1 when the text ends first. Braces are matched once for the whole text, so
    // many unclosed groups cost no more than one walk.
    int groupEnd(int open) override
    {
        if (closeOf.isEmpty()) {
            closeOf.fill(-1, length);
            QVector<int> stack;
            for (int i = 0; i < length; ++i) {
                const QChar c = text.at(i);
                if (c == QLatin1Char('\\')) {
                    ++i;
                } else if (c == QLatin1Char('%')) {
                    i = lineEnd(i);
                } else if (c == QLatin1Char('{')) {
                    stack.append(i);
                } else if (c == QLatin1Char('}') && !stack.isEmpty()) {
                    closeOf[stack.takeLast()] = i;
                }
            }
        }
        const int close = closeOf.at(open);
        return close < 0 ? -1 : close + 1;
    }

    // Past the "]" of an optional argument at open, braces inside it counted; -1 when none
    // comes within a length no option list reaches, so unclosed ones cost little.
    int bracketEnd(int open) override
    {
        const int limit = qMin(length, open + MaxOptionsLength);
        for (int i = open + 1; i < limit; ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char(']'))
                return i + 1;
            if (c == QLatin1Char('{')) {
                const int close = groupEnd(i);
                if (close < 0)
                    return -1;
                i = close - 1;
            } else if (c == QLatin1Char('\\')) {
                ++i;
            }
        }
        return -1;
    }

    void commentsIn(int from, int to)
    {
        for (int i = from; i < to; ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('\\')) {
                ++i;
            } else if (c == QLatin1Char('%')) {
                const int end = qMin(lineEnd(i), to);
                parts.append({ i, end, QStringLiteral("comment") });
                i = end - 1;
            }
        }
    }

    // "\DefineShortVerb{\|}", "\MakeShortVerb*{\|}", with options before the group.
    int shortVerbDeclaration(int from, bool define)
    {
        int at = skipSpace(from);
        if (at < length && text.at(at) == QLatin1Char('*'))
            at = skipSpace(at + 1);
        if (at < length && text.at(at) == QLatin1Char('[')) {
            const int close = bracketEnd(at);
            if (close < 0)
                return from;
            at = skipSpace(close);
        }
        if (at + 3 < length && text.at(at) == QLatin1Char('{')
            && text.at(at + 1) == QLatin1Char('\\') && text.at(at + 3) == QLatin1Char('}')) {
            declareShortVerb(text.at(at + 2), define);
            return at + 4;
        }
        return from;
    }

    // "\lstMakeShortInline[options]|", "\lstDeleteShortInline|".
    int shortInlineDeclaration(int from, bool define)
    {
        int at = skipSpace(from);
        if (at < length && text.at(at) == QLatin1Char('[')) {
            const int close = bracketEnd(at);
            if (close < 0)
                return from;
            at = skipSpace(close);
        }
        if (at >= length)
            return from;
        declareShortVerb(text.at(at), define);
        return at + 1;
    }

    void declareShortVerb(QChar c, bool define)
    {
        // Signs that TeX reads before any verbatim reading starts are never short verbs.
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}')
            || c == QLatin1Char('%') || c == QLatin1Char('\n') || c.isSpace() || isLetter(c))
            return;
        if (define)
            shortVerbs.insert(c);
        else
            shortVerbs.remove(c);
    }

    // The line end at or after from. The last one found is kept: on a long line every
    // comment and verbatim argument would otherwise look for it again.
    int lineEnd(int from) const override
    {
        if (from >= lineFrom && from <= lineAt)
            return lineAt;
        const int end = int(text.indexOf(QLatin1Char('\n'), from));
        lineFrom = from;
        lineAt = end < 0 ? length : end;
        return lineAt;
    }

    // The letters of the control word whose backslash is at pos, empty for a control symbol;
    // after: the position after the word.
    QString controlWord(int pos, int* after) const override
    {
        int end = pos + 1;
        const bool at = atLetterAt(pos);
        while (end < length && (isLetter(text.at(end)) || (at && text.at(end) == QLatin1Char('@'))))
            ++end;
        *after = end;
        return text.mid(pos + 1, end - pos - 1);
    }

    int skipBlanks(int from) const
    {
        while (from < length
            && (text.at(from) == QLatin1Char(' ') || text.at(from) == QLatin1Char('\t')))
            ++from;
        return from;
    }

    // The text of a "{...}" argument at from (blanks before it allowed) and the position after
    // its "}"; null when none begins there.
    QString braced(int from, int* after) const
    {
        const int open = skipBlanks(from);
        if (open >= length || text.at(open) != QLatin1Char('{'))
            return QString();
        // Names are short: the search stays on the line and near.
        const int line = qMin(lineEnd(open), open + MaxNameLength);
        const int close
            = int(QStringView(text).mid(open + 1, line - open - 1).indexOf(QLatin1Char('}')));
        if (close < 0)
            return QString();
        *after = open + 1 + close + 1;
        return text.mid(open + 1, close);
    }

    // An argument delimited by the sign at from: it runs to the next such sign on its line,
    // or to the line's end where TeX stops it.
    int delimitedEnd(int from) const
    {
        const int line = lineEnd(from + 1);
        const int close
            = int(QStringView(text).mid(from + 1, line - from - 1).indexOf(text.at(from)));
        return close < 0 ? line : from + 1 + close + 1;
    }

    // "\verb|...|", "\verb*|...|": the argument runs to the next delimiter on its line.
    int verbEnd(int from) const
    {
        from = skipBlanks(from);
        if (from < length && text.at(from) == QLatin1Char('*'))
            ++from;
        if (from >= length || text.at(from) == QLatin1Char('\n'))
            return -1;
        return delimitedEnd(from);
    }

    // "\lstinline[options]|...|", "\lstinline{...}", "\Verb*|...|",
    // "\mintinline[options]{language}|...|" or "{...}": verbatim up to the delimiter or the
    // brace that closes it, on one line.
    int inlineEnd(int from, bool language)
    {
        // Blanks and one line end before the argument are skipped, as TeX skips them.
        int at = skipBlanks(from);
        if (at < length && text.at(at) == QLatin1Char('\r'))
            ++at;
        if (at < length && text.at(at) == QLatin1Char('\n'))
            at = skipBlanks(at + 1);
        if (at < length && text.at(at) == QLatin1Char('*'))
            ++at;
        if (at < length && text.at(at) == QLatin1Char('[')) {
            at = bracketEnd(at);
            if (at < 0)
                return -1;
        }
        if (language) {
            int close = 0;
            if (braced(at, &close).isNull())
                return -1;
            at = close;
        }
        if (at >= length || text.at(at) == QLatin1Char('\n'))
            return -1;
        if (text.at(at) != QLatin1Char('{'))
            return delimitedEnd(at);
        // The brace form: braces inside balance, and the line ends it.
        const int line = lineEnd(at);
        int depth = 0;
        for (int i = at; i < line; ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('{'))
                ++depth;
            else if (c == QLatin1Char('}') && --depth == 0)
                return i + 1;
        }
        return line;
    }

    // "\url{...}", "\href{...}": the braces balance; "\url|...|" as "\verb".
    int urlEnd(int from) const
    {
        const int open = skipBlanks(from);
        if (open >= length)
            return -1;
        if (text.at(open) != QLatin1Char('{'))
            return open == from && !isLetter(text.at(open)) ? verbEnd(open) : -1;
        int depth = 0;
        for (int i = open; i < length; ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == QLatin1Char('{'))
                ++depth;
            else if (c == QLatin1Char('}') && --depth == 0)
                return i + 1;
        }
        return length;
    }

    const QString& text;
    const int length;
    QVector<TeXTextParse::Hidden> parts;
    QVector<QPair<int, int>> bodies;
    QVector<Open> conditions;
    QHash<QString, Entry> aliases;
    QSet<QString> switches;
    QSet<QChar> shortVerbs;
    // Environments the document declares, with how their bodies read.
    QHash<QString, Reading> environments;
    // Inline verbatim commands the document declares, by name.
    QSet<QString> verbCommands;
    // "\if..." words the document defines as macros: no conditionals.
    QSet<QString> macros;
    // The macros with arguments the document defines, by name; those code run elsewhere
    // defines again; whether the definition being read is global; the groups open in the
    // document's environment.
    TeXMacroReader macroReader { *this };
    QSet<QString> redefinedElsewhere;
    bool definingGlobally = false;
    int documentDepth = 0;
    QVector<int> closeOf;
    bool unless = false;
    // "\global" stood before the command being read.
    bool global = false;
    // For each open group, the values its switches had before it set them.
    QVector<QHash<QString, Saved>> groupSaves;
    // The order of each switch's last global setting; assignments counts every saving and
    // global setting.
    QHash<QString, qint64> lastGlobal;
    qint64 assignments = 0;
    // For each open group, whether it is a command's argument.
    QVector<bool> argumentGroups;
    // Names \let to a switch's setter, and the setter.
    QHash<QString, QString> setterAliases;
    int groupsBeyond = 0;
    // Switches set by code that runs elsewhere: their value is not known.
    QSet<QString> unsettled;
    // Files brought in so far (\input and its kind).
    int broughtInCount = 0;
    // Conditionals open that TeX may or may not read.
    int unsureOpen = 0;
    QVector<TeXTextParse::Undecided> undecided;
    QVector<TeXCiteUse> uses;
    // Parts argument conditionals skip, innermost last.
    QVector<TeXTextParse::Hidden> pendingHides;
    // Where "@" is a letter, for looks ahead of the reading position: from each
    // \makeatletter to the next \makeatother.
    mutable QVector<QPair<int, int>> atRanges;
    mutable bool atRangesFound = false;
    mutable int lineFrom = -1;
    mutable int lineAt = -1;
};

struct TeXKey {
    QString text;
    int start = 0;
    int end = 0;
    // Where the key's own text begins.
    int at = 0;
    QString fileName; // null for a UID
    int recordNumber = 0;
    // Written after the key's citation: the keys of its command that name no record, and
    // what a wrapper's body typesets after its cite; before it: what the body typesets first.
    QString kept;
    QString lead;
};
} // namespace

TeXTextParse::TeXTextParse(DataModel* model, const QString& text)
    : TeXTextParse(model ? strippedNode(model->databaseFileName()) : QString(), model, text)
{
}

TeXTextParse::TeXTextParse(const QString& dataFileName, DataModel* model, const QString& text)
    : model(model)
    , dataFiles { dataFileName }
    , text(text)
{
}

int TeXTextParse::findMarker(int from)
{
    const int i = int(text.indexOf(QLatin1String("cite{"), from));
    if (i < 0)
        return -1;
    if (i >= 2 && text.at(i - 2) == QLatin1Char('~') && text.at(i - 1) == QLatin1Char('\\'))
        return i - 2;
    return i + 1;
}

QVector<TeXTextParse::Hidden> TeXTextParse::hiddenParts(const QString& text)
{
    return HiddenReader(text).read();
}

int TeXTextParse::documentEnd(const QString& text)
{
    const QVector<Hidden> parts = hiddenParts(text);
    return !parts.isEmpty() && parts.last().place == QLatin1String("end") ? parts.last().start : -1;
}

int TeXTextParse::parse()
{
    marks.clear();
    unresolved.clear();
    unresolvedKeyList.clear();
    brought.clear();
    left.clear();
    const int markerLength = 7;
    int from = 0;
    HiddenReader reader(text);
    reader.progress = progress;
    const QVector<Hidden> hidden = reader.read();
    if (reader.stopped) {
        left.clear();
        return -1;
    }
    int reported = 0;
    findBroughtIn(hidden);
    int part = 0;
    int nextClose = 0;
    for (;;) {
        const int m = findMarker(from);
        if (progress && m - reported >= ProgressStep) {
            reported = m;
            if (!progress(qint64(text.size()) + m, 2 * qint64(text.size()))) {
                marks.clear();
                left.clear();
                return -1;
            }
        }
        if (m < 0)
            break;
        if (text.at(m) != QLatin1Char('~')) {
            // Not a tied cite command: look again from the next character.
            from = m;
            continue;
        }
        from = m + markerLength;
        // Markers come in ascending order: the parts before one are passed for good.
        while (part < hidden.size() && hidden.at(part).end <= m)
            ++part;
        // The next "}" is searched once for every marker before it, hidden or not.
        if (nextClose >= 0 && nextClose < m + markerLength)
            nextClose = int(text.indexOf(QLatin1Char('}'), m + markerLength));
        const int c = nextClose;
        if (part < hidden.size() && hidden.at(part).start <= m) {
            // Named, not cited: the reader never sees it as a citation.
            const Hidden& where = hidden.at(part);
            if (c >= 0 && c < where.end)
                left.append({ shownCommand(m, c), where.place });
            continue;
        }
        // No "}" follows: no later marker has one either.
        if (c < 0)
            break;
        // Keys that run into a comment or other text TeX does not read are left as written,
        // and named: what TeX takes for the keys is not what stands there.
        if (part < hidden.size() && hidden.at(part).start < c) {
            left.append({ shownCommand(m, c), hidden.at(part).place });
            continue;
        }
        readKeys(m, m + markerLength, c, QString(), QString());
    }
    findOtherCites(hidden, reader.definitionBodies());
    // The cites the manuscript's own macros wrap, where they are used. A use that holds a
    // cite of its own, or text TeX does not read, is named, not cited.
    part = 0;
    const int direct = int(marks.size());
    QSet<int> useStarts;
    int usedTo = 0;
    for (const TeXCiteUse& use : reader.citeUses()) {
        useStarts.insert(use.start);
        while (part < hidden.size() && hidden.at(part).end <= use.start)
            ++part;
        if (part < hidden.size() && hidden.at(part).start <= use.start)
            continue;
        // A tied cite command the manuscript also defines ("~\\cite" made a macro) is read as
        // the cite command.
        const auto inside = std::lower_bound(marks.cbegin(), marks.cbegin() + direct, use.start - 1,
            [](const tagRecordPosition& mark, int at) { return mark.startOffset < at; });
        if (inside != marks.cbegin() + direct && inside->startOffset == use.start - 1)
            continue;
        const bool holds = (inside != marks.cbegin() + direct && inside->startOffset < use.end)
            || use.start < usedTo || (part < hidden.size() && hidden.at(part).start < use.end);
        if (use.readable && !holds) {
            const int before = int(marks.size());
            readKeys(use.start, use.keysFrom, use.keysTo, use.lead, use.tail, use.end - 1);
            if (marks.size() > before)
                usedTo = use.end;
        } else {
            // Named where its backslash stands, as every cite command named.
            const int named = text.at(use.start) == QLatin1Char('~') ? use.start + 1 : use.start;
            others.append({ shownCommand(named, use.end - 1), named, true });
        }
    }
    // A cite command the manuscript redefines as its own macro is read as that.
    if (!useStarts.isEmpty())
        others.erase(std::remove_if(others.begin(), others.end(),
                         [&useStarts](const OtherCite& cite) {
                             return !cite.wrapper && useStarts.contains(cite.position);
                         }),
            others.end());
    // The uses' citations and names join those of the cite commands in the order they
    // stand; a manuscript without such macros has nothing to put in order.
    if (!reader.citeUses().isEmpty()) {
        std::stable_sort(
            marks.begin(), marks.end(), [](const tagRecordPosition& a, const tagRecordPosition& b) {
                return a.startOffset < b.startOffset;
            });
        std::stable_sort(unresolvedKeyList.begin(), unresolvedKeyList.end(),
            [](const UnresolvedKey& a, const UnresolvedKey& b) { return a.position < b.position; });
        // A cite command inside a use's argument is read as a command and again within the
        // use: its key is named once.
        unresolvedKeyList.erase(std::unique(unresolvedKeyList.begin(), unresolvedKeyList.end(),
                                    [](const UnresolvedKey& a, const UnresolvedKey& b) {
                                        return a.position == b.position && a.key == b.key;
                                    }),
            unresolvedKeyList.end());
        std::stable_sort(others.begin(), others.end(),
            [](const OtherCite& a, const OtherCite& b) { return a.position < b.position; });
    }
    markBracketed(hidden);
    findUndecided(reader.undecidedParts());
    return 0;
}

void TeXTextParse::readKeys(
    int m, int keysFrom, int keysTo, const QString& lead, const QString& tail, int c)
{
    if (c < 0)
        c = keysTo;
    // Keys hold no group and no command: a "}" after one closes something else. Looked at in
    // place, so a far "}" costs no copy per marker. A key that is a macro's parameter is no
    // key: the macro's uses are read where they stand.
    const QStringView keysView = QStringView(text).mid(keysFrom, keysTo - keysFrom);
    if (keysView.contains(QLatin1Char('{')) || keysView.contains(QLatin1Char('\\'))
        || keysView.contains(QLatin1Char('#')))
        return;
    const QString list = keysView.toString();

    // The keys, trimmed, empty ones dropped; each runs from just after the comma
    // before it (the first from the tilde) up to the next key (the last to the "}"),
    // so together they cover the command.
    QVector<TeXKey> keys;
    int segment = 0;
    for (int k = 0; k <= list.size(); ++k) {
        if (k < list.size() && list.at(k) != QLatin1Char(','))
            continue;
        const QString written = list.mid(segment, k - segment);
        const QString key = written.trimmed();
        if (!key.isEmpty()) {
            TeXKey entry;
            entry.text = key;
            entry.at = keysFrom + segment + int(written.indexOf(key.at(0)));
            entry.start = keys.isEmpty() ? m : keysFrom + segment;
            keys << entry;
        }
        segment = k + 1;
    }
    if (keys.isEmpty())
        return;
    for (int k = 0; k < keys.size(); ++k)
        keys[k].end = k + 1 < keys.size() ? keys.at(k + 1).start - 1 : c;

    // Each key stands on its own: the keys that name a record are cited, the others are
    // named and written again, as a command of their own, after the citations.
    QVector<TeXKey> good;
    QStringList badKeys;
    for (TeXKey& key : keys) {
        const QStringList parts = key.text.split(QLatin1Char(':'));
        bool resolved = false;
        if (parts.size() == 1) {
            const int found
                = model && model->indexReady() && model->useUID() ? getPos(key.text) : -1;
            key.recordNumber = found;
            resolved = found > 0;
        } else if (parts.size() == 2 && !parts.at(0).trimmed().isEmpty()) {
            key.fileName = parts.at(0).trimmed();
            key.recordNumber = recordNumberOf(parts.at(1));
            resolved = true;
        }
        if (resolved) {
            good << key;
        } else {
            badKeys << key.text;
            unresolvedKeyList.append({ key.text, key.at });
        }
    }
    if (!badKeys.isEmpty())
        unresolved << shownCommand(m, c);
    // A command none of whose keys names a record stays as written.
    if (good.isEmpty())
        return;
    if (!badKeys.isEmpty()) {
        // The cited keys cover the command together, the first from its tilde, the last
        // to its "}"; the others follow them.
        good.first().start = m;
        for (int k = 0; k < good.size(); ++k)
            good[k].end = k + 1 < good.size() ? good.at(k + 1).start - 1 : c;
        good.last().kept
            = QStringLiteral("~\\cite{") + badKeys.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    good.first().lead = lead;
    good.last().kept += tail;
    keys = good;
    for (const TeXKey& key : qAsConst(keys)) {
        recposClear();
        current.startOffset = key.start;
        current.endOffset = key.end;
        current.fileIndex = key.fileName.isNull() ? 0 : setFileName(key.fileName);
        current.recordNumber = key.recordNumber;
        current.markText = key.text;
        current.keptText = key.kept;
        current.leadText = key.lead;
        marks.append(current);
    }
    recposClear();
}

void TeXTextParse::markBracketed(const QVector<Hidden>& hidden)
{
    if (marks.isEmpty())
        return;
    // One walk over the text read as TeX reads it: a "[" waits for its "]" in the same group,
    // as an optional argument does; the marks met meanwhile in that group are inside it once
    // the "]" comes. A "[" whose group ends first closes nothing.
    struct Open {
        int depth;
        QVector<int> marks;
    };
    QVector<Open> open;
    int depth = 0;
    int next = 0;
    int part = 0;
    const int length = int(text.size());
    // Marks waiting in an open bracket for its "]".
    int waiting = 0;
    for (int i = 0; i < length && (next < marks.size() || waiting > 0);) {
        while (part < hidden.size() && hidden.at(part).end <= i)
            ++part;
        if (part < hidden.size() && hidden.at(part).start <= i) {
            i = hidden.at(part).end;
            continue;
        }
        while (next < marks.size() && marks.at(next).startOffset <= i) {
            if (marks.at(next).startOffset == i && !open.isEmpty() && open.last().depth == depth) {
                open.last().marks.append(next);
                ++waiting;
            }
            ++next;
        }
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\')) {
            i += 2;
            continue;
        }
        if (c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char('}')) {
            while (!open.isEmpty() && open.last().depth >= depth)
                waiting -= int(open.takeLast().marks.size());
            depth = qMax(0, depth - 1);
        } else if (c == QLatin1Char('[')) {
            open.append(Open { depth, QVector<int>() });
        } else if (c == QLatin1Char(']') && !open.isEmpty() && open.last().depth == depth) {
            for (const int k : open.last().marks)
                marks[k].bracketed = true;
            waiting -= int(open.takeLast().marks.size());
        }
        ++i;
    }
}

void TeXTextParse::findUndecided(const QVector<Undecided>& parts)
{
    // Marks and parts both come in ascending order: one walk with the parts open around the
    // current mark. A part told is told once, and so is every part around it.
    undecidedList.clear();
    QVector<int> open;
    QVector<bool> told(parts.size(), false);
    int next = 0;
    for (const tagRecordPosition& mark : qAsConst(marks)) {
        const int at = mark.startOffset;
        while (next < parts.size() && parts.at(next).start <= at) {
            while (!open.isEmpty() && parts.at(open.last()).end <= parts.at(next).start)
                open.removeLast();
            open.append(next++);
        }
        while (!open.isEmpty() && parts.at(open.last()).end <= at)
            open.removeLast();
        for (int k = int(open.size()) - 1; k >= 0 && !told.at(open.at(k)); --k) {
            if (parts.at(open.at(k)).end > at)
                told[open.at(k)] = true;
        }
    }
    for (int k = 0; k < parts.size(); ++k) {
        if (told.at(k))
            undecidedList.append(parts.at(k));
    }
}

void TeXTextParse::findOtherCites(const QVector<Hidden>& hidden, QVector<QPair<int, int>> bodies)
{
    others.clear();
    std::sort(bodies.begin(), bodies.end());
    const int length = int(text.size());
    int part = 0;
    int body = 0;
    // The next "}", "{" and backslash after a command's "{", searched again only when passed:
    // many commands before a far brace cost one search.
    int nextClose = 0;
    int nextOpen = 0;
    int nextCommand = 0;
    auto nextOf = [this](int& cached, QChar c, int from) {
        if (cached >= 0 && cached < from)
            cached = int(text.indexOf(c, from));
        return cached < 0 ? INT_MAX : cached;
    };
    for (int i = int(text.indexOf(QLatin1Char('\\'))); i >= 0 && i < length;
         i = int(text.indexOf(QLatin1Char('\\'), i + 1))) {
        int end = i + 1;
        while (end < length && isLetter(text.at(end)))
            ++end;
        if (end == i + 1) {
            // A control symbol: "\\cite" is a line break and a word.
            ++i;
            continue;
        }
        const int wordEnd = end;
        if (!TeXMacroTable::citeCommand(text.mid(i + 1, end - i - 1))) {
            i = end - 1;
            continue;
        }
        // The tied form is the reader's own.
        if (i > 0 && text.at(i - 1) == QLatin1Char('~') && end < length
            && text.at(end) == QLatin1Char('{') && end - i == 5)
            continue;
        // "\cite*[prenote][postnote]{keys}": the optional parts short and on their line.
        int at = end;
        if (at < length && text.at(at) == QLatin1Char('*'))
            ++at;
        for (int k = 0; k < 2; ++k) {
            while (at < length
                && (text.at(at) == QLatin1Char(' ') || text.at(at) == QLatin1Char('\t')))
                ++at;
            if (at >= length || text.at(at) != QLatin1Char('['))
                break;
            const QStringView near = QStringView(text).mid(at, MaxNameLength);
            const int close = int(near.indexOf(QLatin1Char(']')));
            const int line = int(near.indexOf(QLatin1Char('\n')));
            if (close < 0 || (line >= 0 && line < close)) {
                at = -1;
                break;
            }
            at += close + 1;
        }
        while (at >= 0 && at < length
            && (text.at(at) == QLatin1Char(' ') || text.at(at) == QLatin1Char('\t')
                || text.at(at) == QLatin1Char('\n') || text.at(at) == QLatin1Char('\r')))
            ++at;
        if (at < 0 || at >= length || text.at(at) != QLatin1Char('{')) {
            i = wordEnd - 1;
            continue;
        }
        // Keys hold no group and no command; a parameter makes them a definition's.
        const int close = nextOf(nextClose, QLatin1Char('}'), at + 1);
        if (close == INT_MAX || nextOf(nextOpen, QLatin1Char('{'), at + 1) < close
            || nextOf(nextCommand, QLatin1Char('\\'), at + 1) < close
            || close - at > MaxOptionsLength) {
            i = wordEnd - 1;
            continue;
        }
        const QStringView keys = QStringView(text).mid(at + 1, close - at - 1);
        // Only where TeX reads the command there and then: not in text it does not typeset,
        // nor in a definition's body.
        while (part < hidden.size() && hidden.at(part).end <= i)
            ++part;
        while (body < bodies.size() && bodies.at(body).second <= i)
            ++body;
        const bool unread = (part < hidden.size() && hidden.at(part).start < close)
            || (body < bodies.size() && bodies.at(body).first <= i);
        if (!unread && !keys.trimmed().isEmpty() && !keys.contains(QLatin1Char('#')))
            others.append({ shownCommand(i, close), i });
        i = wordEnd - 1;
    }
}

void TeXTextParse::findBroughtIn(const QVector<Hidden>& hidden)
{
    static const QSet<QString> commands { "include", "input", "subfile", "import", "subimport" };
    const int length = int(text.size());
    int part = 0;
    for (int i = int(text.indexOf(QLatin1Char('\\'))); i >= 0 && i < length;
         i = int(text.indexOf(QLatin1Char('\\'), i + 1))) {
        int end = i + 1;
        while (end < length && isLetter(text.at(end)))
            ++end;
        const QString word = text.mid(i + 1, end - i - 1);
        if (word.isEmpty()) {
            // A control symbol: "\\input" is a line break and a word.
            ++i;
            continue;
        }
        if (!commands.contains(word)) {
            i = end - 1;
            continue;
        }
        while (part < hidden.size() && hidden.at(part).end <= i)
            ++part;
        if (part < hidden.size() && hidden.at(part).start <= i) {
            i = end - 1;
            continue;
        }
        // The name: the last braced argument ("\import{folder}{file}" names the file in its
        // folder), or for TeX's own "\input file" the word after it.
        int at = end;
        while (at < length && (text.at(at) == QLatin1Char(' ') || text.at(at) == QLatin1Char('\t')))
            ++at;
        QStringList arguments;
        while (at < length && text.at(at) == QLatin1Char('{') && arguments.size() < 2) {
            // A name is short and on its line: the search stays near.
            const QStringView near = QStringView(text).mid(at, MaxNameLength + 2);
            const int close = int(near.indexOf(QLatin1Char('}')));
            const int line = int(near.indexOf(QLatin1Char('\n')));
            if (close < 0 || (line >= 0 && line < close))
                break;
            arguments << text.mid(at + 1, close - 1).trimmed();
            at += close + 1;
        }
        QString name;
        if (word == QLatin1String("import") || word == QLatin1String("subimport")) {
            if (arguments.size() == 2)
                name = arguments.at(0) + arguments.at(1);
        } else if (!arguments.isEmpty()) {
            name = arguments.first();
        } else if (word == QLatin1String("input") && at > end && at < length) {
            int stop = at;
            while (stop < length && stop - at < MaxNameLength && !text.at(stop).isSpace()
                && text.at(stop) != QLatin1Char('%') && text.at(stop) != QLatin1Char('\\')
                && text.at(stop) != QLatin1Char('}'))
                ++stop;
            name = text.mid(at, stop - at);
        }
        // A parameter of a definition names no file yet.
        if (!name.isEmpty() && !name.contains(QLatin1Char('#')))
            brought.append({ name, QLatin1Char('\\') + word, i });
        i = end - 1;
    }
}

QString TeXTextParse::shownCommand(int from, int to) const
{
    // A "}" far off would otherwise copy the text up to it once for every marker before it.
    const int shown = 120;
    const int length = to - from + 1;
    return length <= shown ? text.mid(from, length) : text.mid(from, shown) + QChar(0x2026);
}

int TeXTextParse::getPos(QString& key)
{
    if (!model || !model->indexReady() || key.isEmpty())
        return -1;
    // Asked as the index stores it: cut to the index's key length.
    const int keyLength = model->indexKeylen();
    const int length
        = keyLength > 1 && keyLength < IndexKeyLength ? keyLength : int(IndexKeyLength);
    int p = model->findKey(cutIndexKey(QStringLiteral("!UID") + removeSymbols(key), length - 1));

    if (p <= 0)
        return p;
    // The index key stands for more than one UID (its first character and its symbols are
    // replaced, its length is cut): walk the records under equal keys and take the one
    // whose UID is the key in full.
    const QString indexKey = foldIndexKey(model->foundKey());
    for (int steps = 0; p > 0 && steps < MaxEqualKeys; ++steps) {
        tagDataItems record;
        model->clearItems(&record, PlainAccess);
        if (model->getRawRecord(p, &record) == 0
            && shownItemText(record.item[UidItemNumber]).trimmed().compare(key, Qt::CaseInsensitive)
                == 0)
            return p;
        p = model->nextKey();
        if (p > 0 && foldIndexKey(model->foundKey()) != indexKey)
            break;
    }
    return p < 0 ? -1 : 0;
}

int TeXTextParse::setFileName(QString name)
{
    return TextParse::dataFileNumber(dataFiles, fileIndex, name.trimmed());
}

void TeXTextParse::recposClear()
{
    current = tagRecordPosition();
}
