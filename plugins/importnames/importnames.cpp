#include "importnames.h"

#include "dataitems.h"

#include <QStringList>
#include <QVarLengthArray>

namespace ImportNames
{

namespace
{
    using Words = QVarLengthArray<QStringView, 8>;

    // Splits at runs of ASCII white space (tab, line feed, vertical tab, form feed, carriage
    // return, space), the only white space this helper ever split at. Text that is not valid
    // UTF-16 (an unpaired surrogate) has always stayed one word. The words are views of text.
    void splitAtWhiteSpace(QStringView text, Words& words)
    {
        const QChar* units = text.data();
        const qsizetype size = text.size();
        for (qsizetype i = 0; i < size; ++i) {
            if (units[i].isHighSurrogate() && i + 1 < size && units[i + 1].isLowSurrogate()) {
                ++i;
            } else if (units[i].isSurrogate()) {
                words.append(text);
                return;
            }
        }
        qsizetype start = 0;
        for (qsizetype i = 0; i <= size; ++i) {
            const char16_t unit = i < size ? units[i].unicode() : u' ';
            if (unit == u' ' || (unit >= 0x09 && unit <= 0x0d)) {
                if (i > start)
                    words.append(text.mid(start, i - start));
                start = i + 1;
            }
        }
    }

    // Appends the leading capitals of each word of text (split as splitAtWhiteSpace does),
    // with the separators between them, without making the words.
    void appendUpper(QString& out, QStringView text, bool periods, bool spaces)
    {
        bool split = true;
        const qsizetype size = text.size();
        for (qsizetype i = 0; i < size; ++i) {
            if (text[i].isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate()) {
                ++i;
            } else if (text[i].isSurrogate()) {
                split = false;
                break;
            }
        }
        const qsizetype base = out.size();
        bool taking = true;
        for (const QChar c : text) {
            const char16_t unit = c.unicode();
            if (split && (unit == u' ' || (unit >= 0x09 && unit <= 0x0d))) {
                taking = true;
                continue;
            }
            if (!taking)
                continue;
            if (c.category() != QChar::Letter_Uppercase) {
                taking = false;
                continue;
            }
            if (out.size() > base) {
                if (periods)
                    out += QLatin1Char('.');
                if (spaces)
                    out += QLatin1Char(' ');
            }
            out += c;
        }
    }
} // namespace

QString NameNormalizer::setEachName(QString& name)
{
    commaForm = false;
    if (name.isEmpty())
        return name;
    // The non-empty parts between ", " (as split would give them), looked at in place.
    const QStringView text(name);
    Words parts;
    for (qsizetype start = 0;;) {
        const qsizetype at = text.indexOf(QLatin1String(", "), start);
        const qsizetype end = at < 0 ? text.size() : at;
        if (end > start)
            parts.append(text.mid(start, end - start));
        if (at < 0)
            break;
        start = at + 2;
    }
    // Family and given names as views of the name; given names of several pieces are
    // joined by blanks into a string of their own.
    QStringView family;
    QStringView given1;
    QStringView given2;
    QString joined1;
    QString joined2;
    if (parts.size() >= 2) {
        commaForm = true;
        family = parts.at(0);
        given1 = parts.at(1);
        if (parts.size() > 2) {
            for (qsizetype i = 1; i < parts.size(); ++i) {
                if (i > 1)
                    joined1 += QLatin1Char(' ');
                joined1 += parts.at(i);
            }
            given1 = joined1;
        }
    } else {
        Words words;
        splitAtWhiteSpace(text, words);
        if (words.isEmpty())
            return QString();
        if (words.size() == 1) {
            // A one-word name ends without a blank.
            name.remove(QLatin1Char('"'));
            return name;
        }
        family = words.at(0);
        given1 = words.at(1);
        if (words.size() == 3) {
            given2 = words.at(2);
        } else if (words.size() > 3) {
            for (qsizetype i = 2; i < words.size(); ++i) {
                if (i > 2)
                    joined2 += QLatin1Char(' ');
                joined2 += words.at(i);
            }
            given2 = joined2;
        }
    }
    // Written straight into the result: family, separator, given names or initials. The
    // separator stands only before something.
    QString result;
    result.reserve(family.size() + 2 + given1.size() + 1 + given2.size());
    result += family;
    const qsizetype bare = result.size();
    result += commaForm ? QLatin1String(", ") : QLatin1String(" ");
    const qsizetype base = result.size();
    if (convert) {
        appendInitials(result, given1, given2);
    } else {
        result += given1;
        if (!given2.isEmpty()) {
            result += QLatin1Char(' ');
            result += given2;
        }
    }
    if (result.size() == base)
        result.truncate(bare);
    return result;
}

QString NameNormalizer::getInitial(tagNames& names) const
{
    QString result;
    appendInitials(result, names.given1, names.given2);
    return result;
}

void NameNormalizer::appendInitials(QString& out, QStringView given1, QStringView given2) const
{
    const qsizetype base = out.size();
    for (const QStringView text : { given1, given2 }) {
        // The parts between hyphens, empty ones left out.
        qsizetype start = 0;
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i < text.size() && text[i] != QLatin1Char('-'))
                continue;
            if (i > start) {
                if (out.size() > base) {
                    if (periods)
                        out += QLatin1Char('.');
                    if (spaces)
                        out += QLatin1Char(' ');
                }
                appendUpper(out, text.mid(start, i - start), periods, spaces);
            }
            start = i + 1;
        }
    }
    if (periods && out.size() > base)
        out += QLatin1Char('.');
}

QString NameNormalizer::getUpper(const QString& text) const
{
    QString result;
    appendUpper(result, text, periods, spaces);
    return result;
}

void NameNormalizer::setAuthor(tagDataItems* record, QString& name, int capacity)
{
    const QString normalised = setEachName(name);
    if (normalised.isEmpty())
        return;
    QString& authors = record->item[1];
    if (authors.isEmpty()) {
        appendCapped(authors, QString(), normalised, capacity);
        record->modifiedItems |= 1 << 1;
    } else {
        appendCapped(
            authors, commaForm ? QStringLiteral("; ") : QStringLiteral(", "), normalised, capacity);
    }
}

void NameNormalizer::setFullName(QString& name, int capacity)
{
    const QString normalised = setEachName(name);
    if (normalised.isEmpty())
        return;
    appendCapped(fullNames,
        fullNames.isEmpty() ? QString() : (commaForm ? QStringLiteral("; ") : QStringLiteral(", ")),
        normalised, capacity);
    ++fullNameCount;
}

void NameNormalizer::clearRecord()
{
    commaForm = false;
    fullNames.clear();
    fullNameCount = 0;
}

QString setPageString(const QString& pages)
{
    const QStringList parts = pages.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    // More than one hyphen: not a plain range, so nothing of it is dropped.
    if (parts.size() != 2)
        return pages;
    const QStringList pieces = parts.at(1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return pages;
    const QString first = parts.at(0).trimmed();
    const QString last = pieces.at(0).trimmed();
    const int firstPage = first.toInt();
    const int lastPage = last.toInt();
    if (!(lastPage < firstPage && first.size() > last.size()))
        return pages;
    QString result = first + QLatin1Char('-') + first.left(first.size() - last.size()) + last;
    for (int i = 1; i < pieces.size(); ++i)
        result += QLatin1Char(';') + pieces.at(i);
    return result;
}

void appendCapped(QString& item, const QString& joiner, const QString& text, int capacity)
{
    if (item.size() >= capacity)
        return;
    item += joiner;
    item += text.left(capacity - item.size());
    if (item.size() > capacity)
        item.truncate(capacity);
}

} // namespace ImportNames
