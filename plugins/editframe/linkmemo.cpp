/*
 * Turns a Memo into lines and picks the file path out of a link line; both steps use the same
 * prefix test, so they agree on what counts as a link.
 */
#include "linkmemo.h"

#include "texttags.h"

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
    QStringList result = memoLines(memo);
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
    // 5 is the length of "Link:", so "link: a/b.pdf" gives "a/b.pdf".
    const QString path = line.mid(5).trimmed();
    if (path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return QString();
    // "C:/a.pdf" is dropped here, but a bare "C:" is too short and is returned.
    if (path.size() > 2 && path.at(1) == QLatin1Char(':'))
        return QString();
    return path;
}

} // namespace LinkMemo
