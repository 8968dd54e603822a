// Feeds arbitrary Memo text to the reader of "Link:" lines that the link-update plug-in
// uses, and checks what must hold whatever a record says: no line holds a line break or
// is empty (a typed "<br>" is text), link lines carry no "\", a named file is never a web
// address or a drive-letter path, and a name that passes the folder check cannot climb out.
#include "linkfolders.h"
#include "linkmemo.h"
#include "texttags.h"

#include <QRegularExpression>
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace
{

void fail(const char* what)
{
    std::fprintf(stderr, "linkmemofuzz: %s\n", what);
    std::abort();
}

void run(const QString& memo)
{
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]"));
    const QStringList lines = LinkMemo::lines(memo);
    for (const QString& line : lines) {
        if (line.isEmpty())
            fail("an empty line");
        if (breaks.match(line).hasMatch())
            fail("a line holds a line break");
        const QString path = LinkMemo::linkedFile(line);
        if (path.isEmpty())
            continue;
        if (path.contains(QLatin1Char('\\')))
            fail("a link line keeps a backslash");
        if (path != path.trimmed())
            fail("a path is not trimmed");
        if (path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
            || path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
            fail("a web address taken for a file");
        if (path.size() > 2 && path.at(1) == QLatin1Char(':'))
            fail("a drive-letter path taken for a file");
        if (LinkFolders::isPlainRelative(path)
            && (path.startsWith(QLatin1Char('/'))
                || path.split(QLatin1Char('/')).contains(QStringLiteral(".."))))
            fail("a path that climbs out passes the folder check");
        // A name that passes the folder check lies below the folder by its text, so the
        // symbolic-link walk of the set's folders covers it.
        if (LinkFolders::isPlainRelative(path)
            && !LinkFolders::isBelow(QStringLiteral("/set"), QStringLiteral("/set/") + path))
            fail("a plain relative path is not below its folder");
    }
    QStringList typed;
    for (const QString& line : lines)
        typed << typedItemText(line);
    if (LinkMemo::lines(joinMemoLines(typed)) != lines)
        fail("the lines joined again read differently");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    run(QString::fromUtf8(bytes));
    run(QString::fromLatin1(bytes));
    return 0;
}
