/*
 * Lets tests hand a plain string to code that asks for its text through TeXSwitchText. Positions
 * are indices into that one string, and the scanning methods return where the next step starts, or
 * -1 where a group or bracket never closes. Switch answers come from the public table, which a
 * test fills before the reader asks.
 */
#ifndef PLAINTEXMACROTEXT_H
#define PLAINTEXMACROTEXT_H

#include "texmacroreader.h"

#include <QHash>
#include <QString>

// A manuscript as the macro table and reader read it: groups matched, comments to their
// line's end, switches with the values a test gives them.
class PlainText : public TeXSwitchText
{
public:
    explicit PlainText(const QString& text)
        : text(text)
    {
    }
    // "ifdraft" for \ifdraft, "toggle notes" for the toggle "notes".
    QHash<QString, Value> switches;

    const QString& macroText() const override { return text; }
    int skipToArgument(int from) const override
    {
        while (from < text.size() && text.at(from).isSpace())
            ++from;
        return from;
    }
    // Expects open to be at the opening brace, since depth starts at 0. A backslash skips the
    // character after it, so in "{a\}b}" the brace at 3 is not counted and the result is 6, one
    // past the brace at 5.
    int groupEnd(int open) override
    {
        int depth = 0;
        for (int i = open; i < text.size(); ++i) {
            if (text.at(i) == QLatin1Char('\\'))
                ++i;
            else if (text.at(i) == QLatin1Char('{'))
                ++depth;
            else if (text.at(i) == QLatin1Char('}') && --depth == 0)
                return i + 1;
        }
        return -1;
    }
    // Takes the first "]" at or after open, without counting nested brackets or braces.
    int bracketEnd(int open) override
    {
        const int close = int(text.indexOf(QLatin1Char(']'), open));
        return close < 0 ? -1 : close + 1;
    }
    int lineEnd(int from) const override
    {
        const int end = int(text.indexOf(QLatin1Char('\n'), from));
        return end < 0 ? int(text.size()) : end;
    }
    // pos is the backslash. With no letter after it the word is empty and after is pos + 1.
    QString controlWord(int pos, int* after) const override
    {
        int end = pos + 1;
        while (end < text.size() && text.at(end).isLetter())
            ++end;
        *after = end;
        return text.mid(pos + 1, end - pos - 1);
    }
    Value switchValue(const QString& word) const override { return switches.value(word, Unknown); }
    bool declaredSwitch(const QString& word) const override { return switches.contains(word); }
    bool conditional(const QString& name) const override
    {
        return TeXMacroReader::primitiveConditional(name) || switches.contains(name)
            || (name.size() > 2 && name.startsWith(QLatin1String("if"))
                && !TeXMacroReader::argumentMacro(name));
    }
    // An unknown name counts as doubtful when a brace follows, blanks skipped, as the brace could
    // open its argument.
    bool doubtful(const QString& name, int after) const override
    {
        if (TeXMacroReader::primitiveConditional(name) || switches.contains(name))
            return false;
        const int next = skipToArgument(after);
        return next < text.size() && text.at(next) == QLatin1Char('{');
    }

private:
    QString text;
};

#endif
