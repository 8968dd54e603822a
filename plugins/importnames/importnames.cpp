#include "importnames.h"

#include "dataitems.h"

#include <QStringList>
#include <QVarLengthArray>
#include <algorithm>

namespace ImportNames
{

namespace
{
    using Words = QVarLengthArray<QStringView, 8>;

    // Splits at runs of ASCII white space (tab, line feed, vertical tab, form feed, carriage
    // return, space), the only white space this helper ever split at. Text that is not valid
    // UTF-16 (an unpaired surrogate) has always stayed one word. The words are views of text.
    // Text known to hold no surrogate at all needs no look for them.
    void splitAtWhiteSpace(QStringView text, Words& words, bool surrogates)
    {
        const QChar* units = text.data();
        const qsizetype size = text.size();
        for (qsizetype i = 0; surrogates && i < size; ++i) {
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

    // Initials are gathered here and go into their string at once.
    using Initials = QVarLengthArray<QChar, 32>;

    // Appends the leading capitals of each word of text (split as splitAtWhiteSpace does),
    // with the separators between them, without making the words.
    void appendUpper(Initials& out, QStringView text, bool periods, bool spaces, bool surrogates)
    {
        bool split = true;
        const qsizetype size = text.size();
        for (qsizetype i = 0; surrogates && i < size; ++i) {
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
            // ASCII capitals without the table.
            if (unit < 0x80 ? !(unit >= u'A' && unit <= u'Z')
                            : c.category() != QChar::Letter_Uppercase) {
                taking = false;
                continue;
            }
            if (out.size() > base) {
                if (periods)
                    out.append(QLatin1Char('.'));
                if (spaces)
                    out.append(QLatin1Char(' '));
            }
            out.append(c);
        }
    }

    // Appends the initials of the given names, as getInitial gives them, to out.
    void appendInitials(Initials& out, QStringView given1, QStringView given2, bool periods,
        bool spaces, bool surrogates)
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
                            out.append(QLatin1Char('.'));
                        if (spaces)
                            out.append(QLatin1Char(' '));
                    }
                    appendUpper(out, text.mid(start, i - start), periods, spaces, surrogates);
                }
                start = i + 1;
            }
        }
        if (periods && out.size() > base)
            out.append(QLatin1Char('.'));
    }

    // Where ", " next stands in text from from on; -1 for nowhere.
    qsizetype commaBlank(QStringView text, qsizetype from)
    {
        const QChar* units = text.data();
        for (qsizetype i = from; i + 1 < text.size(); ++i) {
            if (units[i] == QLatin1Char(',') && units[i + 1] == QLatin1Char(' '))
                return i;
        }
        return -1;
    }
} // namespace

QString NameNormalizer::setEachName(QString& name)
{
    return normalise(name).toString();
}

QStringView NameNormalizer::normalise(QString& name)
{
    commaForm = false;
    if (name.isEmpty())
        return name;
    // The non-empty parts between ", " (as split would give them), looked at in place.
    const QStringView text(name);
    // Most names hold no surrogate, and their words and parts need no look for one.
    bool surrogates = false;
    for (const QChar c : text)
        surrogates |= (c.unicode() & 0xF800) == 0xD800;
    Words parts;
    for (qsizetype start = 0;;) {
        const qsizetype at = commaBlank(text, start);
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
    if (parts.size() >= 2) {
        commaForm = true;
        family = parts.at(0);
        given1 = parts.at(1);
        if (parts.size() > 2) {
            joined.resize(0);
            for (qsizetype i = 1; i < parts.size(); ++i) {
                if (i > 1)
                    joined += QLatin1Char(' ');
                joined += parts.at(i);
            }
            given1 = joined;
        }
    } else {
        Words words;
        splitAtWhiteSpace(text, words, surrogates);
        if (words.isEmpty())
            return QStringView();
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
            joined.resize(0);
            for (qsizetype i = 2; i < words.size(); ++i) {
                if (i > 2)
                    joined += QLatin1Char(' ');
                joined += words.at(i);
            }
            given2 = joined;
        }
    }
    // Written straight into the result: family, separator, given names or initials. The
    // separator stands only before something.
    Initials initials;
    if (convert)
        appendInitials(initials, given1, given2, periods, spaces, surrogates);
    const qsizetype given = convert ? initials.size()
        : given2.isEmpty()          ? given1.size()
                                    : given1.size() + 1 + given2.size();
    const qsizetype separator = given == 0 ? 0 : commaForm ? 2 : 1;
    result.resize(family.size() + separator + given);
    QChar* out = result.data();
    out = std::copy(family.begin(), family.end(), out);
    if (separator == 2)
        *out++ = QLatin1Char(',');
    if (separator > 0)
        *out++ = QLatin1Char(' ');
    if (convert) {
        std::copy(initials.cbegin(), initials.cend(), out);
    } else if (given > 0) {
        out = std::copy(given1.begin(), given1.end(), out);
        if (!given2.isEmpty()) {
            *out++ = QLatin1Char(' ');
            std::copy(given2.begin(), given2.end(), out);
        }
    }
    return result;
}

QString NameNormalizer::getInitial(tagNames& names) const
{
    Initials initials;
    appendInitials(initials, names.given1, names.given2, periods, spaces, true);
    return QString(initials.constData(), initials.size());
}

QString NameNormalizer::getUpper(const QString& text) const
{
    Initials initials;
    appendUpper(initials, text, periods, spaces, true);
    return QString(initials.constData(), initials.size());
}

void NameNormalizer::setAuthor(tagDataItems* record, QString& name, int capacity)
{
    const QStringView normalised = normalise(name);
    if (normalised.isEmpty())
        return;
    QString& authors = record->item[1];
    if (authors.isEmpty()) {
        // Room for as long a list as the last record's: records are much alike, and the list
        // then grows without moving.
        if (authorsRoom > authors.capacity())
            authors.reserve(authorsRoom);
        appendCapped(authors, QStringView(), normalised, capacity);
        record->modifiedItems |= 1 << 1;
    } else {
        appendCapped(
            authors, commaForm ? QStringView(u"; ") : QStringView(u", "), normalised, capacity);
    }
    ++authorCount;
    authorsRoom = authors.size();
}

void NameNormalizer::setFullName(QString& name, int capacity)
{
    const QStringView normalised = normalise(name);
    if (normalised.isEmpty())
        return;
    appendCapped(fullNames,
        fullNames.isEmpty() ? QStringView() : (commaForm ? QStringView(u"; ") : QStringView(u", ")),
        normalised, capacity);
    ++fullNameCount;
}

void NameNormalizer::clearRecord()
{
    commaForm = false;
    // Its storage serves the next record, unless a record took it.
    fullNames.resize(0);
    fullNameCount = 0;
    authorCount = 0;
}

namespace
{
    // The next non-empty part of text between separators (as split with empty parts left
    // out would give it) from from on, which moves past it; false when none is left.
    bool nextPart(QStringView text, QChar separator, qsizetype& from, QStringView& part)
    {
        while (from <= text.size()) {
            const qsizetype at = text.indexOf(separator, from);
            const qsizetype end = at < 0 ? text.size() : at;
            const QStringView piece = text.sliced(from, end - from);
            from = end + 1;
            if (!piece.isEmpty()) {
                part = piece;
                return true;
            }
        }
        return false;
    }
} // namespace

QString setPageString(const QString& pages)
{
    // Looked at in place: most page ranges are left as they are.
    const QStringView text(pages);
    QStringView parts[2];
    int count = 0;
    qsizetype from = 0;
    for (QStringView part; count <= 2 && nextPart(text, QLatin1Char('-'), from, part); ++count) {
        if (count < 2)
            parts[count] = part;
    }
    // More than one hyphen: not a plain range, so nothing of it is dropped.
    if (count != 2)
        return pages;
    qsizetype at = 0;
    QStringView lastPiece;
    if (!nextPart(parts[1], QLatin1Char(';'), at, lastPiece))
        return pages;
    const QStringView first = parts[0].trimmed();
    const QStringView last = lastPiece.trimmed();
    const int firstPage = first.toInt();
    const int lastPage = last.toInt();
    if (!(lastPage < firstPage && first.size() > last.size()))
        return pages;
    QString result;
    result.reserve(pages.size() + first.size());
    result += first;
    result += QLatin1Char('-');
    result += first.left(first.size() - last.size());
    result += last;
    for (QStringView piece; nextPart(parts[1], QLatin1Char(';'), at, piece);) {
        result += QLatin1Char(';');
        result += piece;
    }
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

void appendCapped(QString& item, QStringView joiner, QStringView text, int capacity)
{
    const qsizetype size = item.size();
    if (size >= capacity)
        return;
    const qsizetype joined = qMin(joiner.size(), capacity - size);
    const qsizetype taken = qMin(text.size(), capacity - size - joined);
    if (joined + taken == 0)
        return;
    // A text seen in the item itself is copied first: the item may move as it grows.
    const QChar* start = item.constData();
    if ((text.data() >= start && text.data() < start + size)
        || (joiner.data() >= start && joiner.data() < start + size)) {
        QString copy;
        copy += joiner.first(joined);
        copy += text.first(taken);
        item += copy;
        return;
    }
    // One resize and two copies: cheaper than two appends, and most names come this way.
    item.resize(size + joined + taken);
    QChar* out = item.data() + size;
    out = std::copy(joiner.begin(), joiner.begin() + joined, out);
    std::copy(text.begin(), text.begin() + taken, out);
}

} // namespace ImportNames
