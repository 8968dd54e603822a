#include "linkmemo.h"

#include <QRegularExpression>

namespace LinkMemo
{

namespace
{
bool isLinkLine(const QString& line)
{
    return line.startsWith(QLatin1String("Link:"), Qt::CaseInsensitive);
}
} // namespace

QStringList lines(const QString& memo)
{
    static const QRegularExpression breaks(
        QStringLiteral("<br>|\\r\\n"), QRegularExpression::CaseInsensitiveOption);
    QStringList result = memo.split(breaks, Qt::SkipEmptyParts);
    for (QString& line : result) {
        if (isLinkLine(line))
            line.replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    return result;
}

QString linkedFile(const QString& line)
{
    if (!isLinkLine(line))
        return QString();
    const QString path = line.mid(5).trimmed();
    if (path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return QString();
    if (path.size() > 2 && path.at(1) == QLatin1Char(':'))
        return QString();
    return path;
}

} // namespace LinkMemo
