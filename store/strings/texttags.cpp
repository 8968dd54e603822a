#include "texttags.h"

QStringList getTags(const QString& kind)
{
    if (kind == QLatin1String("html") || kind == QLatin1String("htm"))
        return { "<br>", "<i>", "<b>", "<u>", "<sup>", "<sub>", "</i>", "</b>", "</u>", "</sup>",
            "</sub>" };
    if (kind == QLatin1String("rtf"))
        return { "\\par ", "{\\i ", "{\\b ", "{\\ul ", "{\\super ", "{\\sub ", "}", "}", "}", "}",
            "}" };
    if (kind == QLatin1String("tex"))
        return { "\\par ", "\\textit{", "\\textbf{", "\\underline{", "$^{", "$_{", "}", "}", "}",
            "}$", "}$" };
    QStringList empty;
    for (int i = 0; i < TagCount; ++i)
        empty.append(QString());
    return empty;
}

QString removeTags(const QString& text)
{
    QString result = text;
    QStringList frame = getTags(QStringLiteral("html"));
    frame << "</P>"
          << "</DIV>"
          << "<HTML>"
          << "<BODY>"
          << "</HTML>"
          << "</BODY>";
    for (const QString& tag : frame)
        result.remove(tag, Qt::CaseInsensitive);

    // Opening tags with attributes end in '">'; any other '<' is dropped. Every step
    // removes at least the '<' it found, so the scan ends.
    static const char* const opening[] = { "<P", "<DIV", "<BODY", "<META" };
    qsizetype pos = 0;
    while ((pos = result.indexOf(QLatin1Char('<'), pos)) >= 0) {
        qsizetype end = -1;
        for (const char* prefix : opening) {
            if (QStringView(result).mid(pos).startsWith(
                    QLatin1String(prefix), Qt::CaseInsensitive)) {
                end = result.indexOf(QLatin1String("\">"), pos + 1);
                break;
            }
        }
        if (end >= 0)
            result.remove(result.mid(pos, end + 2 - pos));
        else
            result.remove(QLatin1Char('<'));
    }
    return result;
}

QString texTextSymbol(QChar c)
{
    switch (c.unicode()) {
    case 0xAC:
        return QStringLiteral("\\textlnot{}");
    case 0xB0:
        return QStringLiteral("\\textdegree{}");
    case 0xB1:
        return QStringLiteral("\\textpm{}");
    case 0xB2:
        return QStringLiteral("\\texttwosuperior{}");
    case 0xB3:
        return QStringLiteral("\\textthreesuperior{}");
    case 0xB5:
        return QStringLiteral("\\textmu{}");
    case 0xB9:
        return QStringLiteral("\\textonesuperior{}");
    case 0xD7:
        return QStringLiteral("\\texttimes{}");
    case 0xF7:
        return QStringLiteral("\\textdiv{}");
    default:
        return QString();
    }
}
