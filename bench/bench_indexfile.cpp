// Times an index rebuild of a full data file: 100,000 keys for 30,000 records, then
// one lookup per key and a full walk of the cursor.
#include "indexfile.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace
{

// Builds an empty index in a temporary folder, fills it through addkey, then times findkey on the
// same pairs and a nextkey walk that starts with clearkey. Insertion and lookup cut their keys
// with the same helper, so each lookup asks for exactly what was inserted. Refused or missing keys
// make the exit code 1, while the times are only printed.
QString makeName(QRandomGenerator& rng)
{
    static const char* const syllables[] = { "ka", "lo", "mi", "ser", "tan", "vel", "dor", "ne",
        "ru", "shi", "berg", "son", "ton", "wa" };
    QString name;
    // bounded(3) gives 0 to 2, so a name has two to four syllables and is never empty when its
    // first letter is raised below.
    const int parts = 2 + rng.bounded(3);
    for (int i = 0; i < parts; ++i)
        name += QLatin1String(syllables[rng.bounded(14)]);
    name[0] = name[0].toUpper();
    name += QLatin1Char(' ');
    name += QChar('A' + rng.bounded(26));
    return name;
}

void key(const QString& text, QChar* out)
{
    const QChar* units = text.constData();
    std::vector<QChar> buffer(units, units + text.size());
    // cutKey is given a pointer without a length, so the copy must end with a zero unit.
    buffer.push_back(QChar(0));
    IndexFile::cutKey(out, buffer.data());
}

} // namespace

int main()
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    IndexFile idx;
    idx.setFileName(dir.filePath("bench.idx"));
    RefHeader header;
    if (idx.createFile(header, IdxRecordLength) != 0)
        return 1;
    idx.setIndexParameters();

    // The fixed seed makes every run insert the same names for the same records in the same order.
    QRandomGenerator rng(4711);
    std::vector<QString> names;
    for (int i = 0; i < 20000; ++i)
        names.push_back(makeName(rng));
    struct Pair {
        QString key;
        int record;
    };
    std::vector<Pair> pairs;
    for (int record = 1; record <= 30000; ++record) {
        // Of the 30,000 records, 10,000 are multiples of three and get four keys, the rest three:
        // 40,000 + 60,000 = 100,000 pairs. Names are drawn from 20,000, so many keys belong to
        // several records.
        const int keys = record % 3 == 0 ? 4 : 3;
        for (int k = 0; k < keys; ++k)
            pairs.push_back({ names[rng.bounded(int(names.size()))], record });
    }

    QChar buffer[IndexFile::KeyUnits];
    QElapsedTimer timer;
    timer.start();
    int failed = 0;
    for (const Pair& p : pairs) {
        key(p.key, buffer);
        if (idx.addkey(buffer, p.record) < 0)
            ++failed;
    }
    const qint64 insertMs = timer.elapsed();

    timer.restart();
    int missing = 0;
    for (const Pair& p : pairs) {
        key(p.key, buffer);
        // Only the key is passed, not the record, so a hit shows that the key is present and not
        // which record it led to.
        if (idx.findkey(buffer) <= 0)
            ++missing;
    }
    const qint64 lookupMs = timer.elapsed();

    timer.restart();
    int walked = 0;
    idx.clearkey();
    while (idx.nextkey(buffer, 0) > 0)
        ++walked;
    const qint64 walkMs = timer.elapsed();

    std::printf("inserted %zu keys in %lld ms (%d refused), %d pages\n", pairs.size(),
        static_cast<long long>(insertMs), failed, int(idx.header().recordCount));
    std::printf("looked up %zu keys in %lld ms (%d not found; target 200 ms)\n", pairs.size(),
        static_cast<long long>(lookupMs), missing);
    std::printf("walked %d keys in %lld ms\n", walked, static_cast<long long>(walkMs));
    return failed == 0 && missing == 0 ? 0 : 1;
}
