#include "identifiers.h"

#include "dataitems.h"
#include "texttags.h"

#include <QUrl>

namespace
{
bool startsWithDigit(QStringView text, qsizetype at)
{
    return at < text.size() && text.at(at).isDigit();
}

// "10." followed by a digit: where a DOI begins.
bool doiStart(QStringView text, qsizetype at)
{
    return text.mid(at).startsWith(u"10.") && startsWithDigit(text, at + 3);
}

// "10.", the registrant's number, "/" and a suffix: a DOI that records can be compared by.
bool wholeDoi(QStringView doi)
{
    if (!doiStart(doi, 0))
        return false;
    qsizetype at = 3;
    while (at < doi.size() && ((doi.at(at) >= u'0' && doi.at(at) <= u'9') || doi.at(at) == u'.'))
        ++at;
    return at + 1 < doi.size() && doi.at(at) == u'/';
}

// The text after a resolver address or a "doi:" in front, if any; address tells whether it
// was an address.
QStringView withoutPrefix(QStringView text, bool* address)
{
    for (bool changed = true; changed;) {
        changed = false;
        for (const char16_t* prefix :
            { u"https://", u"http://", u"www.", u"dx.doi.org/", u"doi.org/", u"doi:" }) {
            if (text.startsWith(QStringView(prefix), Qt::CaseInsensitive)) {
                *address = *address || QStringView(prefix) != QStringView(u"doi:");
                text = text.mid(QStringView(prefix).size()).trimmed();
                changed = true;
            }
        }
    }
    return text;
}
} // namespace

bool holdsFormatCharacters(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0xAD && c.category() == QChar::Other_Format)
            return true;
    }
    return false;
}

QString withoutFormatCharacters(const QString& text)
{
    if (!holdsFormatCharacters(text))
        return text;
    QString read;
    read.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 0xAD || c.category() != QChar::Other_Format)
            read += c;
    }
    return read;
}

QString identifierAsRead(const QString& text)
{
    return withoutFormatCharacters(text).trimmed();
}

bool sameIdentifier(const QString& a, const QString& b)
{
    return identifierAsRead(a).compare(identifierAsRead(b), Qt::CaseInsensitive) == 0;
}

QString firstDoi(const QString& field)
{
    bool address = false;
    const QStringView text = withoutPrefix(QStringView(field).trimmed(), &address);
    // "doi:" or a resolver address with nothing after it names no DOI.
    if (text.isEmpty())
        return QString();
    if (!doiStart(text, 0))
        return field.trimmed();
    // A DOI holds no blank; the next one of a list follows a ";" or "," (a ";" inside an
    // old DOI such as "...3.0.CO;2-8" is followed by no "10.").
    qsizetype end = 0;
    while (end < text.size() && !text.at(end).isSpace()) {
        const QChar c = text.at(end);
        if ((c == u';' || c == u',') && doiStart(text, end + 1))
            break;
        ++end;
    }
    while (end > 0 && (text.at(end - 1) == u';' || text.at(end - 1) == u','))
        --end;
    // An address writes "<", ">", "#" and the like of old DOIs percent-encoded.
    if (address && text.left(end).contains(u'%'))
        return QUrl::fromPercentEncoding(text.left(end).toUtf8());
    return text.left(end).toString();
}

QString comparableDoi(const QString& text)
{
    const QString doi = firstDoi(identifierAsRead(text));
    return wholeDoi(doi) ? doi.toLower() : QString();
}

namespace
{

// Cuts an item to what the store keeps of it, as every item text is cut; true when it was cut.
bool cutItem(QString& item, int capacity)
{
    const int keep = capacity - 1;
    if (keep < 0 || item.size() <= keep)
        return false;
    item = cutItemText(item, keep);
    return true;
}

} // namespace

void trimStoredItems(tagDataItems* record)
{
    if (!record)
        return;
    static const QList<int> capacities = maxItemLengths();
    for (int i = 0; i < StoredItemCount; ++i) {
        QString& item = record->item[i];
        // Cut here rather than by the store, so that no blank is left at the cut.
        cutItem(item, capacities.value(i));
        if (!item.isEmpty() && (item.front().isSpace() || item.back().isSpace()))
            item = item.trimmed();
    }
}

void cutStoredItems(tagDataItems* record)
{
    if (!record)
        return;
    static const QList<int> capacities = maxItemLengths();
    for (int i = 0; i < StoredItemCount; ++i) {
        QString& item = record->item[i];
        if (!cutItem(item, capacities.value(i)))
            continue;
        qsizetype end = item.size();
        while (end > 0 && item.at(end - 1).isSpace())
            --end;
        item.truncate(end);
    }
}
