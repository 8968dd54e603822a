#include "eutilsanswer.h"

#include "dataitems.h"

#include <QCoreApplication>
#include <QTextCodec>
#include <QUrl>

namespace Eutils
{

QString decodeAnswer(QByteArray bytes)
{
    bytes.replace('\0', QByteArray());
    return QString::fromUtf8(bytes);
}

QByteArray declaredCharset(const QByteArray& contentType)
{
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray item = part.trimmed();
        if (!item.toLower().startsWith("charset="))
            continue;
        QByteArray value = item.mid(8).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value.trimmed().toLower();
    }
    return QByteArray();
}

QString decodeAnswer(QByteArray bytes, const QByteArray& contentType, QString* problem)
{
    bytes.replace('\0', QByteArray());
    QByteArray charset = declaredCharset(contentType);
    if (charset.isEmpty())
        charset = "utf-8";
    QTextCodec* codec = QTextCodec::codecForName(charset);
    if (!codec) {
        if (problem)
            *problem = QCoreApplication::translate("Query",
                "The server's answer is in a character code that is not known (%1): it was "
                "not used.")
                           .arg(QString::fromLatin1(charset));
        return QString();
    }
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString text = codec->toUnicode(bytes.constData(), int(bytes.size()), &state);
    // An empty answer reads as empty text: only a refusal is null.
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return text.isNull() ? QStringLiteral("") : text;
    // The first byte that does not read, found byte by byte.
    QTextCodec::ConverterState one(QTextCodec::IgnoreHeader);
    qsizetype start = 0;
    qsizetype at = bytes.size();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (one.remainingChars == 0)
            start = i;
        codec->toUnicode(bytes.constData() + i, 1, &one);
        if (one.invalidChars > 0) {
            at = start;
            break;
        }
    }
    if (at == bytes.size() && one.remainingChars > 0)
        at = start;
    if (problem)
        *problem = QCoreApplication::translate("Query",
            "The server's answer is not text of the character code it names (%1): byte %2 is "
            "no character of it. Nothing was changed.")
                       .arg(QString::fromLatin1(charset), QString::number(at + 1));
    return QString();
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
    if (!text.contains(QStringLiteral("</eSearchResult>"))) {
        answer.problem = QCoreApplication::translate("Query",
            "The server's search answer ends before its end (it lacks \"</eSearchResult>\"): "
            "it was cut short. Nothing was changed.");
    } else if (answer.count > 0
        && (answer.result.at(1).trimmed().isEmpty() || answer.result.at(2).trimmed().isEmpty())) {
        answer.problem = QCoreApplication::translate("Query",
            "The server's search answer counts %1 records but gives no query key or web "
            "environment to fetch them with. Nothing was changed.")
                             .arg(answer.count);
    }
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
