#include "eutilsanswer.h"

#include "dataitems.h"

#include <QUrl>

namespace Eutils
{

QString decodeAnswer(QByteArray bytes)
{
    bytes.replace('\0', QByteArray());
    return QString::fromUtf8(bytes);
}

namespace
{
    QString tagText(const QString& text, const QString& tag)
    {
        const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
        const qsizetype start = text.indexOf(open);
        if (start < 0)
            return QString();
        const qsizetype from = start + open.size();
        const qsizetype end = text.indexOf(QStringLiteral("</") + tag + QLatin1Char('>'), from);
        if (end < 0)
            return QString();
        return text.mid(from, end - from);
    }

    // Words of a record item, each percent-encoded, joined by "+".
    QByteArray words(const QString& text)
    {
        QList<QByteArray> parts;
        for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            parts.append(QUrl::toPercentEncoding(word));
        return parts.join('+');
    }

    QByteArray journalTerm(const tagDataItems& record)
    {
        return "%22" + words(record.item[18]) + "%22%5Bta%5D+AND+" + words(record.item[19])
            + "%5Bvi%5D+AND+" + words(firstPage(record.item[21])) + "%5Bpg%5D";
    }

    bool byUID(const tagDataItems& record, bool useUID)
    {
        return useUID && !record.item[12].trimmed().isEmpty();
    }
} // namespace

SearchAnswer parseSearchAnswer(const QString& text)
{
    SearchAnswer answer;
    answer.result = { tagText(text, QStringLiteral("Count")),
        tagText(text, QStringLiteral("QueryKey")), tagText(text, QStringLiteral("WebEnv")) };
    bool ok = false;
    const int count = answer.result.at(0).trimmed().toInt(&ok);
    answer.count = ok && count > 0 ? count : 0;
    return answer;
}

QString firstPage(const QString& page)
{
    const qsizetype hyphen = page.indexOf(QLatin1Char('-'));
    return hyphen < 0 ? page : page.left(hyphen);
}

QByteArray updateTerm(const tagDataItems& record, bool useUID)
{
    if (byUID(record, useUID))
        return words(record.item[12]) + "%5Bpmid%5D";
    return journalTerm(record);
}

QByteArray showTerm(const tagDataItems& record, bool useUID)
{
    if (byUID(record, useUID))
        return words(record.item[12]) + "%5Bpmid%5D";
    return journalTerm(record) + "+AND+" + words(record.item[4]) + "%5Bdp%5D";
}

} // namespace Eutils
