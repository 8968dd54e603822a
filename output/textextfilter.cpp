#include "textextfilter.h"

#include "entrytags.h"
#include "texttags.h"

namespace {

bool isMath(int opening)
{
    return opening == TagSuperscriptOn || opening == TagSubscriptOn;
}

// Whether escaped text cannot stand in math mode as it is.
bool needsTextBox(const QString& escaped)
{
    if (escaped.contains(QLatin1String("\\text")))
        return true;
    for (const QChar c : escaped) {
        if (c.unicode() > 0x7F)
            return true;
    }
    return false;
}

} // namespace

QString TeXTextFilter::analyze(unsigned short c)
{
    switch (c) {
    // These three have no escaped form that prints them as written.
    case '\\':
        return QStringLiteral("\\textbackslash{}");
    case '~':
        return QStringLiteral("\\textasciitilde{}");
    case '^':
        return QStringLiteral("\\textasciicircum{}");
    // Under OT1 these stand for other glyphs ("<" prints as an inverted exclamation
    // mark, "|" as a dash, '"' as a closing quote), and language packages make some of
    // them active: text commands print them as written under every encoding.
    case '<':
        return QStringLiteral("\\textless{}");
    case '>':
        return QStringLiteral("\\textgreater{}");
    case '|':
        return QStringLiteral("\\textbar{}");
    case '"':
        // OT1 has no straight double quote outside typewriter fonts; T1 has it as
        // \textquotedbl.
        return QStringLiteral("{\\ifcsname\\csname cf@encoding\\endcsname\\string\\textquotedbl"
                              "\\endcsname\\textquotedbl\\else\\ttfamily\\char34 \\fi}");
    case '{':
    case '}':
    case '$':
    case '&':
    case '#':
    case '_':
    case '%':
        return QLatin1Char('\\') + QChar(c);
    default:
        if (latin1) {
            if (const QString symbol = texTextSymbol(QChar(c)); !symbol.isEmpty())
                return symbol;
        }
        return QChar(c);
    }
}

QVector<tagTextTable> TeXTextFilter::setFragments(QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar ch : text)
        escaped += analyze(ch.unicode());
    if (escaped.isEmpty())
        return {};
    return { { -1, escaped } };
}

QString TeXTextFilter::output(QVector<tagTextTable> runs)
{
    const QStringList tags = getTags(QStringLiteral("tex"));
    QString text;
    // The openings in force, each with the text that closes it and whether its content
    // is in math mode. A super- or subscript in math stays in that math mode; one inside
    // a text command opens math of its own.
    // "attached" holds the scripts (1 superscript, 2 subscript) already set on the last
    // thing in the math at hand: a second one of a kind needs a new, empty base, or TeX
    // stops with "Double superscript".
    struct Open {
        int tag;
        QString closing;
        bool math;
        int attachedOutside;
    };
    QVector<Open> open;
    int attached = 0;
    auto inMath = [&] { return !open.isEmpty() && open.last().math; };
    auto openTag = [&](int tag) {
        const bool math = inMath();
        if (isMath(tag) && math) {
            const int kind = tag == TagSuperscriptOn ? 1 : 2;
            if (attached & kind) {
                text += QStringLiteral("{}");
                attached = 0;
            }
            text += kind == 1 ? QStringLiteral("^{") : QStringLiteral("_{");
            open.append({ tag, QStringLiteral("}"), true, attached | kind });
            attached = 0;
            return;
        }
        text += tags.value(tag);
        // \underline keeps the mode it stands in; \textit and \textbf hold text.
        const bool contentMath = isMath(tag) || (tag == TagUnderlineOn && math);
        open.append({ tag, tags.value(tag + (TagItalicOff - TagItalicOn)), contentMath, 0 });
        attached = 0;
    };
    auto closeTag = [&] {
        const Open o = open.takeLast();
        text += o.closing;
        attached = o.attachedOutside;
    };
    for (tagTextTable& run : balanceTags(runs)) {
        if (run.tag < 0) {
            QString escaped;
            for (const tagTextTable& piece : setFragments(run.text))
                escaped += piece.text;
            // Text commands such as \textbackslash are refused in math mode, and letters
            // beyond ASCII are accents or text symbols there: both go in a box of text.
            if (inMath() && needsTextBox(escaped))
                escaped = QStringLiteral("\\mbox{") + escaped + QLatin1Char('}');
            text += escaped;
            if (!escaped.trimmed().isEmpty())
                attached = 0;
        } else if (run.tag == tags.size()) {
            text += QLatin1Char('\t');
        } else if (run.tag >= TagItalicOn && run.tag <= TagSubscriptOn) {
            openTag(run.tag);
        } else if (run.tag >= TagItalicOff && run.tag <= TagSubscriptOff) {
            closeTag();
        } else if (run.tag == TagLineBreak && !open.isEmpty()) {
            // A paragraph cannot end inside math mode nor inside a command's argument:
            // close, break, open again.
            QVector<int> reopen;
            for (const Open& o : open)
                reopen.append(o.tag);
            while (!open.isEmpty())
                closeTag();
            text += tags.value(TagLineBreak);
            for (int tag : reopen)
                openTag(tag);
        } else if (run.tag < tags.size()) {
            text += tags.value(run.tag);
        }
    }
    return text;
}
