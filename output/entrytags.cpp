/*
 * Two independent helpers for text with character tags: balanceTags() repairs the nesting of runs
 * already cut apart, and upperOutsideTags() changes the case of a string with its tags still
 * written in it. Neither keeps state between calls.
 */
#include "entrytags.h"

#include "texttags.h"

namespace {

bool opens(int tag)
{
    return tag >= TagItalicOn && tag <= TagSubscriptOn;
}

bool closes(int tag)
{
    return tag >= TagItalicOff && tag <= TagSubscriptOff;
}

int closingOf(int opening)
{
    return opening + (TagItalicOff - TagItalicOn);
}

} // namespace

QVector<tagTextTable> balanceTags(const QVector<tagTextTable>& runs)
{
    QVector<tagTextTable> result;
    result.reserve(runs.size());
    QVector<int> open;
    for (const tagTextTable& run : runs) {
        if (opens(run.tag)) {
            open.append(run.tag);
            result.append(run);
        } else if (closes(run.tag)) {
            const int opening = run.tag - (TagItalicOff - TagItalicOn);
            const int at = open.lastIndexOf(opening);
            if (at < 0)
                continue;
            // The crossed tags are copied before the stack is cut back, then closed from the
            // innermost outwards and opened again in their old order. Runs 1, 2, 6, 7 become 1, 2,
            // 7, 6, 2, 7.
            const QVector<int> crossed = open.mid(at + 1);
            for (int i = crossed.size() - 1; i >= 0; --i)
                result.append({ closingOf(crossed.at(i)), QString() });
            result.append(run);
            open.resize(at);
            for (int tag : crossed) {
                result.append({ tag, QString() });
                open.append(tag);
            }
        } else {
            result.append(run);
        }
    }
    for (int i = open.size() - 1; i >= 0; --i)
        result.append({ closingOf(open.at(i)), QString() });
    return result;
}

QString upperOutsideTags(const QString& text)
{
    const QStringList tags = getTags(QStringLiteral("html"));
    QString result;
    qsizetype start = 0;
    for (qsizetype p = text.indexOf(QLatin1Char('<')); p >= 0;
         p = text.indexOf(QLatin1Char('<'), p + 1)) {
        for (const QString& tag : tags) {
            if (QStringView(text).mid(p).startsWith(tag)) {
                // Positions refer to the source text, so capitals that change the length ("ß" to
                // "SS") do no harm. A "<" that begins no known tag stays in the pending piece and
                // is written with it.
                result += text.mid(start, p - start).toUpper() + tag;
                start = p + tag.size();
                // The loop searches from p + 1, which is now the first character after the tag.
                p = start - 1;
                break;
            }
        }
    }
    return result + text.mid(start).toUpper();
}
