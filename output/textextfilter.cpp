#include "textextfilter.h"

#include "entrytags.h"
#include "texttags.h"

namespace {

bool isMath(int opening)
{
    return opening == TagSuperscriptOn || opening == TagSubscriptOn;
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
    case '{':
    case '}':
    case '$':
    case '&':
    case '#':
    case '_':
    case '%':
        return QLatin1Char('\\') + QChar(c);
    default:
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
    // The openings in force; a super- or subscript inside another stays in its math
    // mode instead of opening a second one.
    QVector<int> open;
    QVector<bool> outerMath;
    auto mathOpen = [&] { return outerMath.contains(true); };
    auto openTag = [&](int tag) {
        const bool outer = isMath(tag) && !mathOpen();
        if (isMath(tag) && !outer)
            text += tag == TagSuperscriptOn ? QStringLiteral("^{") : QStringLiteral("_{");
        else
            text += tags.value(tag);
        open.append(tag);
        outerMath.append(outer);
    };
    auto closeTag = [&] {
        text += outerMath.last() || !isMath(open.last()) ? tags.value(open.last() + 5)
                                                        : QStringLiteral("}");
        open.removeLast();
        outerMath.removeLast();
    };
    for (tagTextTable& run : balanceTags(runs)) {
        if (run.tag < 0) {
            for (const tagTextTable& piece : setFragments(run.text))
                text += piece.text;
        } else if (run.tag == tags.size()) {
            text += QLatin1Char('\t');
        } else if (run.tag >= TagItalicOn && run.tag <= TagSubscriptOn) {
            openTag(run.tag);
        } else if (run.tag >= TagItalicOff && run.tag <= TagSubscriptOff) {
            closeTag();
        } else if (run.tag == TagLineBreak && mathOpen()) {
            // A paragraph cannot end inside math mode: close, break, open again.
            const QVector<int> reopen = open;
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
