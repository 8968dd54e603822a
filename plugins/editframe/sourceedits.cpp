#include "sourceedits.h"

#include "sourceparser.h"

#include <QRegularExpression>

namespace
{
struct Piece {
    int position;
    int length;
};

// The pieces of text between the occurrences of separator, empty ones left out.
QList<Piece> pieces(const QString& text, const QString& separator)
{
    QList<Piece> out;
    int from = 0;
    while (from <= text.size()) {
        int at = text.indexOf(separator, from);
        if (at < 0)
            at = text.size();
        if (at > from)
            out << Piece { from, at - from };
        from = at + int(separator.size());
    }
    return out;
}

// Narrows [*position, *position + *length) of text to its part without blanks at the ends.
void trimPiece(const QString& text, int* position, int* length)
{
    while (*length > 0 && text.at(*position).isSpace()) {
        ++*position;
        --*length;
    }
    while (*length > 0 && text.at(*position + *length - 1).isSpace())
        --*length;
}

bool hasWord(const QString& text)
{
    for (const QChar c : text) {
        if (c.isLetterOrNumber())
            return true;
    }
    return false;
}
} // namespace

SourceEdits::SourceEdits(const QStringList& separators)
    : SourceText(separators)
{
}

EditOutcome SourceEdits::addPeriod(const QString& source) const
{
    return rewriteJournal(source, true);
}

EditOutcome SourceEdits::removePeriod(const QString& source) const
{
    return rewriteJournal(source, false);
}

EditOutcome SourceEdits::rewriteJournal(const QString& source, bool add) const
{
    EditOutcome outcome { source, QString() };
    if (source.trimmed().isEmpty())
        return outcome;
    const QString journal = getJournal(source);
    if (journal.isEmpty()) {
        const QString head = setDupFirst(removeIdentifier(removeTags(source)));
        if (!hasWord(head.section(QLatin1Char(':'), 0, 0)))
            outcome.kept = QStringLiteral("no journal name in the source");
        return outcome;
    }
    if (iskstring(journal))
        return outcome;
    QString rewritten;
    if (add) {
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        const QStringList words = journal.split(blanks, Qt::SkipEmptyParts);
        if (words.size() < 2)
            return outcome;
        QStringList periods;
        for (const QString& word : words)
            periods << setPeriod(word);
        rewritten = periods.join(QLatin1Char(' '));
    } else {
        rewritten = journal;
        rewritten.remove(QLatin1Char('.'));
    }
    if (rewritten == journal)
        return outcome;
    // The journal where the user sees it, written back as typed text there.
    const MappedText cleaned = removeIdentifier(removeTags(MappedText::of(source)));
    const int at = int(cleaned.text.indexOf(journal));
    int begin = 0;
    int end = 0;
    if (at < 0 || !cleaned.itemRange(source, at, int(journal.size()), &begin, &end)) {
        outcome.kept = QStringLiteral("the journal name is not written as one text");
        return outcome;
    }
    outcome.text = replaceInItem(source, begin, end, rewritten);
    return outcome;
}

bool SourceEdits::pagesAfterSeparator(const MappedText& cleaned, int* position, int* length) const
{
    const QString separator = sourceSeparator();
    const QString& text = cleaned.text;
    if (text.isEmpty() || separator.isEmpty() || !text.contains(separator))
        return false;
    const QList<Piece> parts = pieces(text, separator);
    Piece piece;
    if (parts.size() >= 2)
        piece = parts.at(1);
    else if (parts.size() == 1 && text.startsWith(separator))
        piece = parts.at(0);
    else
        return false;
    // As reformTail: trimmed, cut before a line end.
    int p = piece.position;
    int n = piece.length;
    trimPiece(text, &p, &n);
    const int lineEnd = text.mid(p, n).indexOf(QLatin1String("\r\n"));
    if (lineEnd >= 0)
        n = lineEnd;
    trimPiece(text, &p, &n);
    *position = p;
    *length = n;
    return n > 0;
}

bool SourceEdits::findPage(const MappedText& cleaned, int* position, int* length) const
{
    if (pagesAfterSeparator(cleaned, position, length))
        return true;
    const QList<Piece> parts = pieces(cleaned.text, QStringLiteral(":"));
    if (parts.size() < 2)
        return false;
    // Blanks around the range are not part of it: setPageString reads "1234-40 " wrongly.
    int p = parts.at(1).position;
    int n = parts.at(1).length;
    trimPiece(cleaned.text, &p, &n);
    *position = p;
    *length = n;
    return n > 0;
}

QString SourceEdits::setDupSecond(const QString& text) const
{
    int position = 0;
    int length = 0;
    return pagesAfterSeparator(MappedText::of(text), &position, &length)
        ? text.mid(position, length)
        : QString();
}

QString SourceEdits::getPage(const QString& source) const
{
    const MappedText cleaned = removeIdentifier(removeTags(MappedText::of(source)));
    int position = 0;
    int length = 0;
    return findPage(cleaned, &position, &length) ? cleaned.text.mid(position, length) : QString();
}

EditOutcome SourceEdits::reformPages(const QString& source) const
{
    EditOutcome outcome { source, QString() };
    const MappedText cleaned = removeIdentifier(removeTags(MappedText::of(source)));
    int position = 0;
    int length = 0;
    if (!findPage(cleaned, &position, &length))
        return outcome;
    const QString pages = cleaned.text.mid(position, length);
    const QString rewritten = setPageString(pages);
    if (rewritten == pages)
        return outcome;
    int begin = 0;
    int end = 0;
    if (!cleaned.itemRange(source, position, length, &begin, &end)) {
        outcome.kept = QStringLiteral("the page range is not written as one text");
        return outcome;
    }
    outcome.text = replaceInItem(source, begin, end, rewritten);
    return outcome;
}
