#include "importnames.h"

#include "dataitems.h"

#include <QStringList>

namespace ImportNames
{

namespace
{
    // Splits at runs of ASCII white space (tab, line feed, vertical tab, form feed, carriage
    // return, space), the only white space this helper ever split at. Text that is not valid
    // UTF-16 (an unpaired surrogate) has always stayed one word.
    QStringList splitAtWhiteSpace(const QString& text)
    {
        const QChar* units = text.constData();
        const qsizetype size = text.size();
        for (qsizetype i = 0; i < size; ++i) {
            if (units[i].isHighSurrogate() && i + 1 < size && units[i + 1].isLowSurrogate())
                ++i;
            else if (units[i].isSurrogate())
                return QStringList { text };
        }
        QStringList words;
        qsizetype start = 0;
        for (qsizetype i = 0; i <= size; ++i) {
            const char16_t unit = i < size ? units[i].unicode() : u' ';
            if (unit == u' ' || (unit >= 0x09 && unit <= 0x0d)) {
                if (i > start)
                    words.append(text.mid(start, i - start));
                start = i + 1;
            }
        }
        return words;
    }
} // namespace

QString NameNormalizer::setEachName(QString& name)
{
    commaForm = false;
    if (name.isEmpty())
        return name;
    tagNames names;
    const QStringList parts = name.split(QStringLiteral(", "), Qt::SkipEmptyParts);
    bool oneWord = false;
    if (parts.size() >= 2) {
        commaForm = true;
        names.family = parts.at(0);
        names.given1 = parts.mid(1).join(QLatin1Char(' '));
    } else {
        const QStringList words = splitAtWhiteSpace(name);
        if (words.isEmpty())
            return QString();
        if (words.size() == 1) {
            oneWord = true;
            name.remove(QLatin1Char('"'));
            names.family = name;
        } else {
            names.family = words.at(0);
            names.given1 = words.at(1);
            if (words.size() >= 3)
                names.given2 = words.mid(2).join(QLatin1Char(' '));
        }
    }
    if (!oneWord)
        names.fullGiven = getInitial(names);
    QString given = convert ? names.fullGiven : names.given1;
    if (!convert && !names.given2.isEmpty())
        given += QLatin1Char(' ') + names.given2;
    // The separator stands only before something: a one-word name ends without a blank.
    if (given.isEmpty())
        return names.family;
    return names.family + (commaForm ? QStringLiteral(", ") : QStringLiteral(" ")) + given;
}

QString NameNormalizer::getInitial(tagNames& names) const
{
    QString result;
    for (const QString* given : { &names.given1, &names.given2 }) {
        const QStringList parts = given->split(QLatin1Char('-'), Qt::SkipEmptyParts);
        for (const QString& part : parts) {
            if (!result.isEmpty()) {
                if (periods)
                    result += QLatin1Char('.');
                if (spaces)
                    result += QLatin1Char(' ');
            }
            result += getUpper(part);
        }
    }
    if (periods && !result.isEmpty())
        result += QLatin1Char('.');
    return result;
}

QString NameNormalizer::getUpper(const QString& text) const
{
    QString result;
    const QStringList words = splitAtWhiteSpace(text);
    for (const QString& word : words) {
        for (const QChar c : word) {
            if (c.category() != QChar::Letter_Uppercase)
                break;
            if (!result.isEmpty()) {
                if (periods)
                    result += QLatin1Char('.');
                if (spaces)
                    result += QLatin1Char(' ');
            }
            result += c;
        }
    }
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
