#include "sourceedits.h"

#include "sourceparser.h"
#include "texttags.h"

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

EditOutcome SourceEdits::addPeriod(const QString& source, QChar groupType) const
{
    return rewriteJournal(source, true, groupType);
}

EditOutcome SourceEdits::removePeriod(const QString& source, QChar groupType) const
{
    return rewriteJournal(source, false, groupType);
}

QString SourceEdits::readingChange(
    const QString& source, const QString& rewritten, QChar groupType) const
{
    const ParserSeparators inUse(separatorList());
    const QString change = sourceReadingChange(source, rewritten, groupType);
    return change.isEmpty() ? QString() : QStringLiteral("the source would read ") + change;
}

EditOutcome SourceEdits::rewriteJournal(const QString& source, bool add, QChar groupType) const
{
    EditOutcome outcome { source, QString() };
    if (source.trimmed().isEmpty())
        return outcome;
    // The journal as the program reads it: the volume, issue and pages it reads after
    // the name are no part of it ("COPD 1-8", "Sensors (Basel) 16").
    const QString journal = journalOf(source, groupType);
    if (!hasWord(journal)) {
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
        // A word with a digit is no abbreviation: a year, a date or a volume the journal's
        // text runs into ("Lancet 2019 Mar 2;393").
        static const QRegularExpression digit(QStringLiteral("\\d"));
        QStringList periods;
        for (const QString& word : words)
            periods << (word.contains(digit) ? word : setPeriod(word));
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
    const QString text = replaceInItem(source, begin, end, rewritten);
    outcome.kept = readingChange(source, text, groupType);
    if (outcome.kept.isEmpty())
        outcome.text = text;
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

EditOutcome SourceEdits::reformPages(const QString& source, QChar groupType) const
{
    EditOutcome outcome { source, QString() };
    const ParserSeparators inUse(separatorList());
    // The pages where the program reads them, as written there.
    const QString pages = shownItemText(writtenPage(source, groupType));
    const QString rewritten = setPageString(pages);
    if (pages.isEmpty() || rewritten == pages)
        return outcome;
    const MappedText cleaned = removeIdentifier(removeTags(MappedText::of(source)));
    const QString& text = cleaned.text;
    bool split = false;
    for (int at = int(text.indexOf(pages)); at >= 0; at = int(text.indexOf(pages, at + 1))) {
        int length = int(pages.size());
        if ((at > 0 && text.at(at - 1).isLetterOrNumber())
            || (at + length < text.size() && text.at(at + length).isLetterOrNumber()))
            continue;
        // A period that ends the source ends the range, as setPageString reads it.
        if (at + length < text.size() && text.at(at + length) == QLatin1Char('.')
            && QStringView(text).mid(at + length + 1).trimmed().isEmpty())
            ++length;
        int begin = 0;
        int end = 0;
        if (!cleaned.itemRange(source, at, length, &begin, &end)) {
            split = true;
            continue;
        }
        const QString changed = replaceInItem(source, begin, end, rewritten);
        // The one the program reads, and nothing else it reads changed.
        if (shownItemText(writtenPage(changed, groupType)) != rewritten
            || getNameVolPage(changed, 18, groupType) != getNameVolPage(source, 18, groupType)
            || !sourceReadingChange(source, changed, groupType).isEmpty())
            continue;
        outcome.text = changed;
        return outcome;
    }
    outcome.kept = split ? QStringLiteral("the page range is not written as one text")
                         : QStringLiteral("the page range \"%1\" is not found where the source "
                                          "reads it")
                               .arg(pages);
    return outcome;
}
