/*
 * Adds or removes the final period of a title and, where the title separator splits off a book
 * part, of that part too. Both public calls go through rewrite, which splits the title, has
 * endPeriod edit each part and joins them again. Whether a part holds words is judged with its
 * tags stripped, but the edit is made in the stored text.
 */
#include "titleedits.h"

namespace
{
const char* const closingTags[] = { "</i>", "</b>", "</u>", "</sup>", "</sub>" };

// The text without blanks and one line break at its end.
QString withoutEndBreak(QString head)
{
    head = head.trimmed();
    if (head.endsWith(QLatin1String("<br>"), Qt::CaseInsensitive))
        head.chop(4);
    return head.trimmed();
}
} // namespace

TitleEdits::TitleEdits(const QStringList& separators)
    : SourceText(separators)
{
}

EditOutcome TitleEdits::addPeriod(const QString& title) const
{
    return rewrite(title, true);
}

EditOutcome TitleEdits::removePeriod(const QString& title) const
{
    return rewrite(title, false);
}

bool TitleEdits::visible(const QString& text)
{
    return !removeTags(text).trimmed().isEmpty();
}

QString TitleEdits::endPeriod(const QString& part, bool add)
{
    const MappedText shown = removeTags(MappedText::of(part));
    int k = shown.text.size() - 1;
    while (k >= 0 && shown.text.at(k).isSpace())
        --k;
    if (k < 0)
        return part;
    // The origin map turns the index in the stripped text into one in part, so the edit lands in
    // the marked-up string.
    const int last = shown.origin.at(k);
    const QChar c = part.at(last);
    QString out = part;
    if (!add) {
        if (c == QLatin1Char('.'))
            out.remove(last, 1);
        return out;
    }
    if (c == QLatin1Char('.') || c == QLatin1Char('?') || c == QLatin1Char('!'))
        return out;
    int at = last + 1;
    // Repeats because nested tags close in any order: in "<i><b>Cat</b></i>" the first pass moves
    // at from 9 to 13, the second to 17, where the period goes in.
    for (bool moved = true; moved;) {
        moved = false;
        for (const char* tag : closingTags) {
            if (QStringView(out).mid(at).startsWith(QLatin1String(tag), Qt::CaseInsensitive)) {
                at += int(qstrlen(tag));
                moved = true;
            }
        }
    }
    out.insert(at, QLatin1Char('.'));
    return out;
}

EditOutcome TitleEdits::rewrite(const QString& title, bool add) const
{
    EditOutcome outcome { title, QString() };
    if (title.trimmed().isEmpty() || iskstring(title))
        return outcome;
    const QString separator = titleSeparator();
    QString shown = removeTags(title);
    if (!separator.isEmpty())
        shown.remove(separator);
    if (shown.trimmed().isEmpty()) {
        outcome.kept = QStringLiteral("the title holds no words");
        return outcome;
    }
    const int at = separator.isEmpty() ? -1 : title.indexOf(separator);
    QString head = title.trimmed();
    QString book;
    // With nothing visible before the separator the title stays whole as the head.
    if (at >= 0 && visible(title.left(at))) {
        head = withoutEndBreak(title.left(at));
        // Everything after the first separator is the book part, further separators too.
        book = title.mid(at + separator.size()).trimmed();
    }
    QString result = endPeriod(head, add);
    // A book part that shows nothing is dropped with its separator: for "(In)", adding turns "Cats
    // (In)" into "Cats.".
    if (visible(book))
        result += QLatin1String("<br>") + separator + QLatin1Char(' ') + endPeriod(book, add);
    outcome.text = result;
    return outcome;
}
