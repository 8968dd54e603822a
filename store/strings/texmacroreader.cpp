/*
 * Works out which parameters of a TeX macro's body are typeset, and under which switches, so that
 * a later use can be judged argument by argument. define() has readPlaces() walk the body once and
 * stores the places in the macro table; use() fetches them and evaluated() weighs them against the
 * switch values the text object reports at that moment. A definition must therefore be recorded
 * before its uses, with the text object standing where the use stands. readPlaces() also asks the
 * table about macros named in the body, so earlier definitions shape later ones. What cannot be
 * decided comes out as Maybe.
 */
#include "texmacroreader.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QStringView>

namespace
{
// A macro's parameter is weighed at so many places of its body, under so many groups and
// conditionals at most.
constexpr int MaxPlaces = 16;
// Where a parameter's typesetting depends on more switches whose value is not known, every
// combination of their values is not tried.
constexpr int MaxOpenSwitches = 4;
} // namespace

bool TeXMacroReader::primitiveConditional(const QString& name)
{
    // Only these open a conditional. A macro whose name merely begins with "if" (\iftoggle,
    // \ifthenelse, \ifstrequal) takes arguments and opens nothing.
    static const QSet<QString> names { "if", "ifcat", "ifx", "ifnum", "ifdim", "ifodd", "ifvmode",
        "ifhmode", "ifmmode", "ifinner", "ifvoid", "ifhbox", "ifvbox", "ifeof", "iftrue", "iffalse",
        "ifcase", "ifdefined", "ifcsname", "iffontchar", "ifincsname", "ifpdfprimitive",
        "ifpdfabsnum", "ifpdfabsdim", "ifabsnum", "ifabsdim", "ifprimitive", "ifpdf", "ifxetex",
        "ifluatex", "ifvtex", "ifpdftex", "ifPDFTeX", "ifXeTeX", "ifLuaTeX", "ifetex", "ifeTeX" };
    // The match is exact and minds case, so ifpdftex and ifPDFTeX both need an entry. Switches the
    // manuscript declares itself are not found here; declaredSwitch() tells of those.
    return names.contains(name);
}

bool TeXMacroReader::argumentMacro(const QString& name)
{
    // etoolbox, ifthen, xifthen, tcolorbox's skins, or no test at all (\iff): TeX's skipping
    // counts none of them.
    static const QSet<QString> names { "iff", "ifthenelse", "iftoggle", "ifbool", "ifboolexpr",
        "ifboolexpe", "ifstrequal", "ifstrempty", "ifblank", "ifnotblank", "ifnumcomp",
        "ifnumequal", "ifnumgreater", "ifnumless", "ifnumodd", "ifdimcomp", "ifdimequal",
        "ifdimgreater", "ifdimless", "ifdef", "ifundef", "ifcsdef", "ifcsundef", "ifdefmacro",
        "ifcsmacro", "ifdefparam", "ifcsparam", "ifdefprefix", "ifcsprefix", "ifdefprotected",
        "ifcsprotected", "ifdefltxprotect", "ifcsltxprotect", "ifdefempty", "ifcsempty",
        "ifdefvoid", "ifcsvoid", "ifdefequal", "ifcsequal", "ifdefstring", "ifcsstring",
        "ifdefstrequal", "ifcsstrequal", "ifdefcounter", "ifcscounter", "ifltxcounter",
        "ifdeflength", "ifcslength", "ifdefdimen", "ifcsdimen", "ifinlist", "ifinlistcs",
        "ifpatchable", "ifrmnum", "ifltxprotect", "ifstrmatch", "ifmtarg", "ifnotmtarg", "ifempty",
        "ifvalueT", "ifvalueF", "ifvalueTF", "ifbooleanT", "ifbooleanF", "ifbooleanTF",
        "ifsamestring", "iflanguage", "iflanguageloaded", "ifbabelshorthand" };
    // iff, iftoggle, ifbool and ifthenelse are in the set as well, so a caller that treats them
    // differently must test for them first, as testCommand() does.
    return names.contains(name);
}

bool TeXMacroReader::booleanCommand(const QString& name)
{
    // A boolean is a switch of \newif ("\newbool{draft}" makes \ifdraft); a toggle is a value
    // of its own, kept under a name no control word has.
    static const QSet<QString> names { "newtoggle", "providetoggle", "toggletrue", "togglefalse",
        "settoggle", "newbool", "providebool", "booltrue", "boolfalse", "setbool", "newboolean",
        "provideboolean", "setboolean" };
    // A hit does not say whether a toggle or a boolean is meant; booleanKey() tells them apart by
    // the word "toggle" in the command.
    return names.contains(name);
}

bool TeXMacroReader::argumentConditional(const QString& name)
{
    // readPlaces() expects three groups after each of these, the test and two branches, and swaps
    // the branches' meaning for a name beginning with "not". A name added here must fit that, and
    // testKey() must be able to read its test.
    return name == QLatin1String("iftoggle") || name == QLatin1String("nottoggle")
        || name == QLatin1String("ifbool") || name == QLatin1String("notbool")
        || name == QLatin1String("ifthenelse");
}

// Commands that declare, set or test the same boolean must arrive at the same key, so it depends
// on the name and on "toggle" in the command and on nothing else. An empty result makes
// readPlaces() treat the test as one it cannot evaluate.
QString TeXMacroReader::booleanKey(const QString& command, const QString& name)
{
    // etoolbox and ifthen make the name with \csname: any characters but those TeX reads as
    // commands, groups, parameters or comments ("draft2", "long-version").
    if (name.isEmpty() || name.size() > MaxNameLength)
        return QString();
    for (const QChar c : name) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}')
            || c == QLatin1Char('#') || c == QLatin1Char('%'))
            return QString();
    }
    // "\newtoggle{draft}" gives "toggle draft" and "\newbool{draft}" gives "ifdraft", so the two
    // can exist side by side with different values.
    return command.contains(QLatin1String("toggle")) ? QStringLiteral("toggle ") + name
                                                     : QStringLiteral("if") + name;
}

QString TeXMacroReader::testKey(const QString& name, const QString& test)
{
    // The other argument conditionals hold the bare name as their test, and their own name tells
    // toggle from boolean.
    if (name != QLatin1String("ifthenelse"))
        return booleanKey(name, test);
    static const QString boolean = QStringLiteral("\\boolean");
    const QString rest = test.startsWith(boolean) ? test.mid(boolean.size()).trimmed() : QString();
    // Exactly one pair of braces is accepted. "\boolean{a} \AND \boolean{b}" also leaves a rest
    // that begins and ends with a brace, but it is a combined test, and the counts of 2 turn it
    // away. "\boolean{draft}" leaves "{draft}" and becomes "ifdraft".
    if (rest.startsWith(QLatin1Char('{')) && rest.endsWith(QLatin1Char('}'))
        && rest.count(QLatin1Char('{')) == 1 && rest.count(QLatin1Char('}')) == 1)
        return booleanKey(QStringLiteral("bool"), rest.mid(1, rest.size() - 2).trimmed());
    return QString();
}

bool TeXMacroReader::testCommand(const QString& name, int after) const
{
    // This has to come before the set lookup, since argumentMacro() knows most of these names too.
    // The first kind has a test that may be readable, and \iff takes no branches.
    if (argumentConditional(name) || name == QLatin1String("iff"))
        return false;
    static const QSet<QString> tests { "ifboolexpr", "ifboolexpe", "ifglsused", "ifglsentryexists",
        "ifglshaslong", "ifglshasshort", "ifglshasdesc", "ifglshassymbol", "ifglshasfield",
        "ifglshaschildren", "ifglshasparent", "ifglossaryexists", "InputIfFileExists",
        "IfFileExists" };
    if (argumentMacro(name) || tests.contains(name))
        return true;
    // Names such as \IfBooleanTF are recognised by "If" and a capital after it; the size test
    // keeps at(2) within the name. Since that is a mere pattern, a braced group must follow as
    // well.
    if (name.size() < 3 || !name.startsWith(QLatin1String("If")) || !name.at(2).isUpper())
        return false;
    const QString& written = text.macroText();
    const int next = text.skipToArgument(after);
    return next < written.size() && written.at(next) == QLatin1Char('{');
}

// The result may be shorter than count, even empty, so a caller that needs all the groups has to
// check its size.
QVector<QPair<int, int>> TeXMacroReader::bracedArguments(int from, int limit, int count)
{
    const QString& written = text.macroText();
    QVector<QPair<int, int>> groups;
    int at = from;
    while (groups.size() < count) {
        const int open = text.skipToArgument(at);
        // The limit is tested first so that a position at the end of the text is not read.
        // Anything but a brace, such as an optional "[...]", ends the list.
        if (open >= limit || written.at(open) != QLatin1Char('{'))
            break;
        const int close = text.groupEnd(open);
        // The close lies past the "}", so a group that ends exactly at the limit still counts,
        // while one that runs beyond it does not.
        if (close < 0 || close > limit)
            break;
        groups.append({ open, close });
        at = close;
    }
    return groups;
}

void TeXMacroReader::define(const QString& word, const Definition& definition)
{
    if (word.isEmpty())
        return;
    // Removing the word matters when it was defined before: its uses would otherwise be read by a
    // definition that no longer holds.
    if (definition.kinds.isEmpty() || definition.open < 0 || definition.close < 0) {
        macros.remove(word);
        return;
    }
    TeXMacro macro;
    macro.kinds = definition.kinds;
    macro.prefix = definition.prefix;
    macro.delimiters = definition.delimiters;
    // One list per parameter, #1 at index 0. The size must be set before readPlaces() runs, which
    // passes over parameters beyond it.
    macro.places.resize(definition.kinds.size());
    // The word is not yet redefined at this point, so a body that names its own macro is read with
    // the earlier definition, if there is one.
    readPlaces(definition.open, definition.close, macro);
    // The body is handed over without its braces: for "{#1}" with open 10 and close 14 it starts
    // at 11 and is 2 characters long.
    macros.readCite(macro,
        QStringView(text.macroText())
            .mid(definition.open + 1, qMax(0, definition.close - definition.open - 2)));
    macro.uncertain = definition.uncertain;
    macro.stamp = definition.stamp;
    // The earlier places must be copied out before the table takes the new definition under the
    // same word. They are kept only when the kinds agree, as the parameters would not correspond
    // otherwise.
    const TeXMacro* earlier = macros.find(word);
    if (definition.mayKeepEarlier && earlier && earlier->kinds == definition.kinds) {
        macro.otherPlaces = earlier->places;
        macro.hasOther = true;
    }
    macros.define(word, macro);
}

namespace
{
// What stands around a place of a macro's body: plain, a switch's value, a test the reader
// cannot evaluate, or never typeset.
struct Around {
    // Plain has to be the default: a group for which no command left a note is given a default
    // Around when its "{" is reached.
    enum Kind { Plain, Condition, Unknowable, Dropped } kind = Plain;
    QString key;
    // The value the switch must have for the text to be typeset; \else and the "not" commands turn
    // it round.
    bool want = true;
};

// The place of a parameter under the groups and conditionals around it; dropped when one of
// them never typesets it.
TeXParameterPlace placeUnder(
    const QVector<Around>& groups, const QVector<Around>& conditions, bool* dropped)
{
    // All conditions of a place must hold together. One that cannot be evaluated marks the place
    // unknown but leaves the others in force, so a switch known to be off can still rule the place
    // out in evaluated().
    TeXParameterPlace place;
    *dropped = false;
    for (const QVector<Around>* list : { &groups, &conditions }) {
        for (const Around& around : *list) {
            if (around.kind == Around::Dropped)
                *dropped = true;
            else if (around.kind == Around::Unknowable
                || (around.kind == Around::Condition && around.key.isEmpty()))
                place.unknown = true;
            else if (around.kind == Around::Condition)
                place.conditions.append({ around.key, around.want });
        }
    }
    return place;
}
} // namespace

// A single walk from left to right. A command leaves notes in arguments at the "{" of its groups,
// and the walk picks each up when it gets there, so nesting needs no recursion. Conditionals ended
// by \fi are kept on a stack of their own, because TeX does not require them to nest with braces.
void TeXMacroReader::readPlaces(int open, int close, TeXMacro& macro)
{
    const QString& written = text.macroText();
    const int length = int(written.size());
    // The braced arguments of the commands met, by their "{", and the groups open.
    QHash<int, Around> arguments;
    QVector<Around> groups;
    // The conditionals open in the body; an empty key is one the reader cannot evaluate.
    QVector<Around> conditions;
    bool negated = false;
    // close - 1 is where the body's own "}" stands, which is left out so that it does not close a
    // group.
    const int end = qMin(close - 1, length);
    for (int i = open + 1; i < end;) {
        const QChar c = written.at(i);
        // A parameter or brace in a comment does not count for TeX, so the rest of the line is
        // passed over.
        if (c == QLatin1Char('%')) {
            i = text.lineEnd(i);
            continue;
        }
        if (c == QLatin1Char('{')) {
            groups.append(arguments.take(i));
            ++i;
            continue;
        }
        if (c == QLatin1Char('}')) {
            if (!groups.isEmpty())
                groups.removeLast();
            ++i;
            continue;
        }
        if (c == QLatin1Char('#')) {
            const QChar next = i + 1 < end ? written.at(i + 1) : QChar();
            // "#1" gives 0. A "#" as the last character of the body gives a null character and so
            // a negative number, which the range test below rejects, as it does the second "#" of
            // "##".
            const int parameter = next.unicode() - '1';
            // The list may grow to 17: the first 16 places are weighed, the 17th is recorded as
            // unknown and stands for all that follow, which are not added.
            if (parameter >= 0 && parameter < macro.places.size()
                && macro.places.at(parameter).size() <= MaxPlaces) {
                bool dropped = false;
                TeXParameterPlace place;
                // A parameter written under more than the reader weighs, or at more places, is
                // one whose typesetting is not known: never one left out.
                if (groups.size() + conditions.size() > MaxPlaces
                    || macro.places.at(parameter).size() == MaxPlaces)
                    place.unknown = true;
                else
                    place = placeUnder(groups, conditions, &dropped);
                // A dropped place leaves no trace. A parameter left without places is read as
                // Never by evaluated().
                if (!dropped)
                    macro.places[parameter].append(place);
            }
            // "##1" is a parameter of a definition inside this one.
            i += 2;
            continue;
        }
        if (c != QLatin1Char('\\')) {
            ++i;
            continue;
        }
        int after = 0;
        const QString name = text.controlWord(i, &after);
        if (name.isEmpty()) {
            // A control symbol such as "\{" or "\%" is stepped over as a pair, so that its second
            // character is not taken for a group or a comment.
            i = qMin(i + 2, end);
            continue;
        }
        const bool unlessHere = negated;
        negated = name == QLatin1String("unless");
        const TeXMacro* inner = macros.find(name);
        if (argumentConditional(name)) {
            QVector<QPair<int, int>> parts = bracedArguments(after, end, 3);
            if (parts.size() == 3) {
                const QString test
                    = written.mid(parts.at(0).first + 1, parts.at(0).second - parts.at(0).first - 2)
                          .trimmed();
                // A test containing a parameter depends on the use's argument and names no fixed
                // switch.
                const QString key
                    = test.contains(QLatin1Char('#')) ? QString() : testKey(name, test);
                // "\ifbool{mmode}" would give "ifmmode", the name of TeX's own conditional; such a
                // key is used only where the manuscript declared a switch of that name.
                const bool usable
                    = !key.isEmpty() && !(primitiveConditional(key) && !text.declaredSwitch(key));
                // In "\notbool{draft}{A}{B}" A wants ifdraft false and B wants it true, the
                // reverse of \ifbool.
                const bool inverted = name.startsWith(QLatin1String("not"));
                arguments.insert(parts.at(0).first, { Around::Unknowable, QString(), true });
                arguments.insert(parts.at(1).first,
                    usable ? Around { Around::Condition, key, !inverted }
                           : Around { Around::Unknowable, QString(), true });
                arguments.insert(parts.at(2).first,
                    usable ? Around { Around::Condition, key, inverted }
                           : Around { Around::Unknowable, QString(), true });
            }
        } else if (testCommand(name, after)
            || (text.conditional(name) && text.doubtful(name, after))) {
            // Which branch is taken is not known, so every group that follows directly, up to
            // nine, is marked. A group beyond the command's real arguments is marked too, which at
            // worst makes a reading less certain.
            for (const QPair<int, int>& part : bracedArguments(after, end, 9))
                arguments.insert(part.first, { Around::Unknowable, QString(), true });
        } else if (inner) {
            int past = 0;
            // A copy: reading the arguments may not change the table, but the body may name
            // the macro being defined.
            const TeXMacro handed = *inner;
            for (const TeXMacroArgument& argument :
                macros.arguments(handed, text, after, end, &past)) {
                // The inner macro's reading passes on to what stands in its argument: where the
                // table answers Never, a parameter written inside is not recorded for the outer
                // macro either.
                const Typesetting typeset = TeXMacroTable::plainReading(handed, argument.parameter);
                arguments.insert(argument.start,
                    { typeset == TeXMacroTable::Never           ? Around::Dropped
                            : typeset == TeXMacroTable::Plainly ? Around::Plain
                                                                : Around::Unknowable,
                        QString(), true });
            }
        } else if (name == QLatin1String("else") || name == QLatin1String("or")) {
            if (!conditions.isEmpty()) {
                // In "\ifdraft #1\else #2\fi" #1 is recorded with ifdraft true and #2 with ifdraft
                // false. An \or clears the key, as a choice among several cases has no two-valued
                // switch.
                conditions.last().want = !conditions.last().want;
                if (name == QLatin1String("or"))
                    conditions.last().key.clear();
            }
        } else if (name == QLatin1String("fi")) {
            if (!conditions.isEmpty())
                conditions.removeLast();
        } else if (text.conditional(name)) {
            // \ifcase picks by number and gets an empty key. Others, \ifmmode among them, keep
            // their name even if their value is not known, so that evaluated() can see that two
            // branches exclude each other.
            conditions.append({ Around::Condition,
                name == QLatin1String("ifcase") ? QString() : name, !unlessHere });
        }
        // The walk goes on after the word, not after its arguments, so that the groups just noted
        // are entered and their parameters found.
        i = after;
    }
}

TeXMacroReader::Typesetting TeXMacroReader::typesetting(
    const TeXMacro& macro, int parameter, int broughtIn) const
{
    const Typesetting reading = evaluated(macro.places.at(parameter));
    // Either definition may be in force, so a reading counts only when both give it.
    if (macro.hasOther && evaluated(macro.otherPlaces.value(parameter)) != reading)
        return TeXMacroTable::Maybe;
    // Files brought in after the definition, as with stamp 1 and broughtIn 2, may have changed the
    // word. Only Never is weakened then to Maybe; Plainly stands.
    const bool unsure = macro.uncertain || macro.stamp < broughtIn;
    return unsure && reading == TeXMacroTable::Never ? TeXMacroTable::Maybe : reading;
}

// Tries every combination of the switches whose value is not known. The answer is Plainly when
// each combination has a place surely typeset, Never when none has even a possible one, and Maybe
// between the two. No places at all gives Never.
TeXMacroReader::Typesetting TeXMacroReader::evaluated(
    const QVector<TeXParameterPlace>& places) const
{
    QStringList open;
    QHash<QString, bool> known;
    for (const TeXParameterPlace& place : places) {
        for (const QPair<QString, bool>& condition : place.conditions) {
            if (known.contains(condition.first) || open.contains(condition.first))
                continue;
            const TeXSwitchText::Value value = text.switchValue(condition.first);
            if (value != TeXSwitchText::Unknown)
                known.insert(condition.first, value == TeXSwitchText::True);
            else if (open.size() <= MaxOpenSwitches)
                open << condition.first;
        }
    }
    // Too many to combine: each value not known may be either, place by place.
    const bool combined = open.size() <= MaxOpenSwitches;
    // Each open switch is one bit of values: two give 4 rounds, four give 16, and none gives the
    // single round needed when everything is known.
    const int rounds = combined ? 1 << open.size() : 1;
    bool always = true;
    bool ever = false;
    for (int values = 0; values < rounds; ++values) {
        bool sure = false;
        bool may = false;
        for (const TeXParameterPlace& place : places) {
            bool holds = true;
            bool guessed = false;
            for (const QPair<QString, bool>& condition : place.conditions) {
                const auto value = known.constFind(condition.first);
                const int k = int(open.indexOf(condition.first));
                if (value == known.constEnd() && (!combined || k < 0)) {
                    // The place can no longer be sure, but the loop goes on, as a later condition
                    // with a known value may still rule it out.
                    guessed = true;
                    continue;
                }
                // k is -1 for a switch with a known value, so that case must be decided before the
                // shift.
                const bool is = value != known.constEnd() ? value.value() : ((values >> k) & 1);
                if (is != condition.second) {
                    holds = false;
                    break;
                }
            }
            if (!holds)
                continue;
            may = true;
            if (!place.unknown && !guessed) {
                sure = true;
                break;
            }
        }
        // With ifmmode open, places in both branches give a sure one in each of the 2 rounds,
        // hence Plainly. A place in one branch alone is sure in one round and absent in the other,
        // hence Maybe.
        always = always && sure;
        ever = ever || may;
    }
    return always ? TeXMacroTable::Plainly : ever ? TeXMacroTable::Maybe : TeXMacroTable::Never;
}

TeXMacroReader::Use TeXMacroReader::use(const QString& name, int pos, int after, int broughtIn)
{
    Use found;
    const TeXMacro* known = macros.find(name);
    if (!known)
        return found;
    // A copy: the table may change before the use's arguments are all read.
    const TeXMacro macro = *known;
    int past = 0;
    const QVector<TeXMacroArgument> arguments
        = macros.arguments(macro, text, after, int(text.macroText().size()), &past);
    for (const TeXMacroArgument& argument : arguments) {
        const Typesetting reading = typesetting(macro, argument.parameter, broughtIn);
        // Plainly typeset arguments are left out, so a caller may take an argument missing from
        // parts as plain.
        if (reading != TeXMacroTable::Plainly)
            found.parts.append({ argument.start, argument.end, reading });
    }
    if (macro.cite == TeXMacro::NoCite)
        return found;
    // Numbered in the use's argument where the body surely typesets its tied cite, named
    // where that is not known, nothing where it never is.
    const TeXMacroArgument* keys = nullptr;
    for (const TeXMacroArgument& argument : arguments) {
        if (argument.parameter == macro.citeParameter)
            keys = &argument;
    }
    // A cite that is not tied, or whose keys come from no parameter, is set to Maybe, so that it
    // is reported without readable keys.
    const Typesetting reading = macro.cite == TeXMacro::Tied && macro.citeParameter >= 0
        ? typesetting(macro, macro.citeParameter, broughtIn)
        : TeXMacroTable::Maybe;
    // The parts already gathered are still returned; just the cite is left out.
    if (reading == TeXMacroTable::Never)
        return found;
    found.cites = true;
    TeXCiteUse& use = found.cite;
    use.start = pos;
    // The use spans at least one character, even when no argument was read.
    use.end = qMax(past, pos + 1);
    if (reading == TeXMacroTable::Plainly && keys) {
        // An undelimited argument includes its braces: "{A1}" from 20 to 24 gives keys from 21 to
        // 23. A delimited one is taken as it stands.
        const bool delimited = macro.kinds.at(keys->parameter) == QLatin1Char('d');
        use.keysFrom = delimited ? keys->start : keys->start + 1;
        use.keysTo = delimited ? keys->end : keys->end - 1;
        use.lead = macro.citeLead;
        use.tail = macro.citeTail;
        // A single character without braces, from 20 to 21, gives 21 and 20, and the crossed ends
        // make the use not readable. An empty "{}" gives 21 and 21 and passes.
        use.readable = use.keysFrom <= use.keysTo;
    }
    return found;
}

TeXCiteUse TeXMacroReader::aliasUse(const QString& name, int pos, int after, int* past)
{
    const QString& written = text.macroText();
    const int length = int(written.size());
    TeXCiteUse use;
    use.start = pos;
    use.end = after;
    *past = after;
    // Any other form than a tied one, or a word \let to another cite command, is named as
    // such a command is.
    const bool tied = macros.citeCommandOf(name) == QLatin1String("cite") && pos > 0
        && written.at(pos - 1) == QLatin1Char('~');
    // The brace must follow the word directly; a blank or an optional note in between leaves the
    // use without keys.
    const int close
        = after < length && written.at(after) == QLatin1Char('{') ? text.groupEnd(after) : -1;
    if (close > 0)
        use.end = close;
    if (tied && close > 0) {
        // The tie belongs to the citation, so the use begins at it. For "~\oldcite{A1}" at the
        // start of a text, pos is 1 and after is 9: the use runs from 0 to 13, the keys from 10 to
        // 12.
        use.start = pos - 1;
        use.keysFrom = after + 1;
        use.keysTo = close - 1;
        use.readable = true;
    }
    return use;
}
