#include "identifiers.h"

#include "dataitems.h"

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

// The text after a resolver address or a "doi:" in front, if any.
QStringView withoutPrefix(QStringView text)
{
    for (bool changed = true; changed;) {
        changed = false;
        for (const char16_t* prefix :
            { u"https://", u"http://", u"www.", u"dx.doi.org/", u"doi.org/", u"doi:" }) {
            if (text.startsWith(QStringView(prefix), Qt::CaseInsensitive)) {
                text = text.mid(QStringView(prefix).size()).trimmed();
                changed = true;
            }
        }
    }
    return text;
}
} // namespace

QString firstDoi(const QString& field)
{
    const QStringView text = withoutPrefix(QStringView(field).trimmed());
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
    return text.left(end).toString();
}

QString comparableDoi(const QString& text)
{
    const QString doi = firstDoi(text);
    return doiStart(doi, 0) ? doi.toLower() : QString();
}

void trimStoredItems(tagDataItems* record)
{
    if (!record)
        return;
    for (int i = 0; i < StoredItemCount; ++i) {
        QString& item = record->item[i];
        if (!item.isEmpty() && (item.front().isSpace() || item.back().isSpace()))
            item = item.trimmed();
    }
}
