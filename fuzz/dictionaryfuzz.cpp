// Opens a journal dictionary made of arbitrary bytes, as a damaged or foreign "vorn.dic"
// and "vorn.dix" in the bundle would be, and looks names up in it the way the tagged-text
// import and the dictionary dialog do. A lookup answers only for an entry that bears the
// whole name asked (never for another journal whose name shares the 25-character key), and
// a listing gives as many keyword texts as output texts, as many as it counts.
//
// An input holds the "vorn.dic" bytes, the separator "@VORNFILE@" and the "vorn.dix" bytes;
// a missing part is a missing file. Further separators end lines of names to look up.
#include "bundlepaths.h"
#include "dictionary.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace
{

const QByteArray DictionarySeparator("@VORNFILE@");

void fail(const char* what)
{
    std::fprintf(stderr, "dictionaryfuzz: %s\n", what);
    std::abort();
}

const QString& bundle()
{
    static QTemporaryDir dir;
    static const QString path = dir.path();
    if (!dir.isValid() || !QDir().mkpath(path + QStringLiteral("/bin"))
        || !QDir().mkpath(path + QStringLiteral("/Resources")))
        fail("no temporary folder");
    return path;
}

void writePart(const QString& name, const QList<QByteArray>& parts, int i)
{
    const QString path = bundle() + QStringLiteral("/Resources/") + name;
    QFile::remove(path);
    if (i >= parts.size())
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(parts.at(i)) != parts.at(i).size())
        fail("cannot write the dictionary");
}

// Each answer comes from an entry that bears the name asked (two entries may: a full name
// that is another's abbreviation answers both ways from different entries).
void lookUp(Dictionary& dictionary, const QList<QStringList>& entries, const QString& name)
{
    for (bool full : { true, false }) {
        const QString answer = dictionary.findDic(name, full);
        if (answer.isEmpty())
            continue;
        bool borne = false;
        for (const QStringList& entry : entries) {
            borne = borne
                || (entry.at(full ? 0 : 1) == answer
                    && (entry.at(0).compare(name, Qt::CaseInsensitive) == 0
                        || entry.at(1).compare(name, Qt::CaseInsensitive) == 0));
        }
        if (!borne)
            fail("a lookup answered for an entry that does not bear the name asked");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<QByteArray> parts;
    qsizetype from = 0;
    for (qsizetype at; (at = bytes.indexOf(DictionarySeparator, from)) >= 0;) {
        parts << bytes.mid(from, at - from);
        from = at + DictionarySeparator.size();
    }
    parts << bytes.mid(from);
    writePart(QStringLiteral("vorn.dic"), parts, 0);
    writePart(QStringLiteral("vorn.dix"), parts, 1);
    BundlePaths::setExecutableFolder(bundle() + QStringLiteral("/bin"));
    Dictionary dictionary;
    if (!dictionary.prepareIndex())
        return 0;
    QStringList names { QStringLiteral("International Journal of Obesity"),
        QStringLiteral("Journal of the American C"), QStringLiteral("Nature") };
    for (int i = 2; i < parts.size(); ++i)
        names << QString::fromUtf8(parts.at(i));
    // Every entry's own names, and names that share their keys but not their ends.
    QList<QStringList> entries;
    for (int n = 1; n <= 4096; ++n) {
        const QStringList entry = dictionary.getDic(n);
        if (entry.size() != 2)
            continue;
        entries << entry;
        if (n > 64)
            continue;
        for (const QString& name : entry)
            names << name << name.left(25) << name.left(25) + QStringLiteral(" Letters");
    }
    for (const QString& name : std::as_const(names)) {
        lookUp(dictionary, entries, name);
        const int listed = dictionary.setupKeywords(name.left(12), 200, true, false);
        if (listed >= 0
            && (dictionary.keywords().size() != listed || dictionary.outputs().size() != listed))
            fail("a listing counts otherwise than it lists");
        if (listed > 200)
            fail("a listing passed its limit");
    }
    return 0;
}
