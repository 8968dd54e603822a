#include "sortkeys.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <numeric>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace
{

// Rows compared column by column in a cheaper way than localeAwareCompare: by UTF-16 code
// units (what the C locale does), by collation keys, or, for a column of plain letters, by
// a guess at their collation. A column of few distinct keys is ranked once among those
// keys; another keeps its first code units (or letter weights) as a number: four, or eight
// when every unit of the column fits a byte.
// The leading columns are packed into one number per row, which settles most comparisons.
class FastRows
{
public:
    FastRows(const QVector<SortKeys::KeyColumn>& columns, const QVector<bool>& descending,
        bool collate, bool guessLetters)
        : columns(columns)
        , descending(descending)
        , collate(collate)
        , guessLetters(guessLetters)
        , parts(columns.size())
    {
        for (int c = 0; c < columns.size(); ++c)
            prepare(columns.at(c), &parts[c]);
        pack();
    }

    // Three-way comparison of rows a and b.
    int compare(int a, int b) const
    {
        if (packed[a] != packed[b])
            return packed[a] < packed[b] ? -1 : 1;
        return compareFrom(tieStart, a, b);
    }

    quint64 packedKey(int row) const { return packed[row]; }

    // Whether the first column left out of the packed numbers keeps code units (or letter
    // weights); its first packedUnits() of them end the packed numbers, and the rest
    // follow with chunkOf, chunkUnits() at a time.
    bool unitsLead() const
    {
        return tieStart < columns.size() && !parts[tieStart].prefixes.empty();
    }
    int packedUnits() const { return tieUnits; }
    int chunkUnits() const { return 64 / parts[tieStart].unitBits; }
    int leadingLength(int row) const { return int(columns.at(tieStart).at(row).size()); }
    quint64 chunkOf(int row, int offset) const
    {
        const QStringView key = columns.at(tieStart).at(row);
        const quint64 chunk = prefixOf(key.mid(qMin(offset, int(key.size()))), parts[tieStart]);
        return descending.at(tieStart) ? ~chunk : chunk;
    }

    // Comparison of rows whose packed numbers are equal.
    int compareTie(int a, int b) const { return compareFrom(tieStart, a, b); }

    // Whether a column was compared by lettersCollate.
    bool usedLetters() const
    {
        return std::any_of(parts.begin(), parts.end(), [](const Part& p) { return p.letters; });
    }

private:
    struct Part {
        std::vector<int> ranks;
        int rankCount = 0;
        std::vector<quint64> prefixes;
        std::vector<QCollatorSortKey> collationKeys;
        bool letters = false;
        // Bits a unit (or letter weight) takes in a prefix: 8 when all fit.
        int unitBits = 16;
    };

    int compareFrom(int first, int a, int b) const
    {
        for (int c = first; c < columns.size(); ++c) {
            const Part& part = parts[c];
            int r = 0;
            if (!part.ranks.empty()) {
                r = part.ranks[a] == part.ranks[b] ? 0 : part.ranks[a] < part.ranks[b] ? -1 : 1;
            } else if (!part.prefixes.empty() && part.prefixes[a] != part.prefixes[b]) {
                r = part.prefixes[a] < part.prefixes[b] ? -1 : 1;
            } else {
                const bool keys = collate && !part.letters;
                const QCollatorSortKey* keyA = keys ? &part.collationKeys[a] : nullptr;
                const QCollatorSortKey* keyB = keys ? &part.collationKeys[b] : nullptr;
                r = compareKeys(columns.at(c).at(a), columns.at(c).at(b), keyA, keyB);
            }
            if (r != 0)
                return descending.at(c) ? -r : r;
        }
        return 0;
    }

    int compareKeys(QStringView x, QStringView y, const QCollatorSortKey* keyX,
        const QCollatorSortKey* keyY) const
    {
        if (!collate)
            return x.compare(y);
        if (!keyX || !keyY)
            return lettersCollate(x, y);
        // An empty string goes first even before one of ignorable characters only.
        if (x.isEmpty() || y.isEmpty())
            return x.isEmpty() == y.isEmpty() ? 0 : x.isEmpty() ? -1 : 1;
        return keyX->compare(*keyY);
    }

    // A guess at collation for keys of ASCII letters, digits and spaces only, as the root
    // collation orders them: space, digits, then letters whatever their case; on a tie,
    // the first letter differing in case only goes lower case first.
    static int lettersCollate(QStringView x, QStringView y)
    {
        const qsizetype n = qMin(x.size(), y.size());
        for (qsizetype i = 0; i < n; ++i) {
            const int px = primaryOf(x.at(i).unicode());
            const int py = primaryOf(y.at(i).unicode());
            if (px != py)
                return px < py ? -1 : 1;
        }
        if (x.size() != y.size())
            return x.size() < y.size() ? -1 : 1;
        for (qsizetype i = 0; i < n; ++i) {
            if (x.at(i) != y.at(i))
                return x.at(i).unicode() >= u'a' ? -1 : 1;
        }
        return 0;
    }

    static int primaryOf(char16_t c)
    {
        return c == u' ' ? 1 : c <= u'9' ? 2 + (c - u'0') : 12 + ((c | 0x20) - u'a');
    }

    // The first code units (or, for letters, their primary weights) of key, as many as fit
    // 64 bits at the part's width, the first in the highest bits; a shorter string is
    // padded with zeros, which keeps it before its longer continuations.
    static quint64 prefixOf(QStringView key, const Part& part)
    {
        const int count = 64 / part.unitBits;
        const qsizetype size = key.size();
        quint64 prefix = 0;
        for (int i = 0; i < count; ++i) {
            quint64 unit = 0;
            if (i < size)
                unit = part.letters ? quint64(primaryOf(key.at(i).unicode())) : key.at(i).unicode();
            prefix = (prefix << part.unitBits) | unit;
        }
        return prefix;
    }

    // FNV-1a over the units: quick for the short keys of a column.
    static size_t hashOf(QStringView key)
    {
        quint64 hash = 14695981039346656037ull;
        for (QChar c : key)
            hash = (hash ^ c.unicode()) * 1099511628211ull;
        return size_t(hash ^ (hash >> 29));
    }

    // Whether every unit of the column is below 0x100.
    static bool narrow(const SortKeys::KeyColumn& column)
    {
        char16_t all = 0;
        for (QStringView key : column) {
            for (QChar ch : key)
                all |= ch.unicode();
        }
        return all < 0x100;
    }

    static bool lettersOnly(const SortKeys::KeyColumn& column)
    {
        for (QStringView key : column) {
            for (QChar ch : key) {
                const char16_t c = ch.unicode();
                if (!(c == u' ' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z')
                        || (c >= u'A' && c <= u'Z')))
                    return false;
            }
        }
        return true;
    }

    void prepare(const SortKeys::KeyColumn& column, Part* part)
    {
        const int count = column.size();
        part->letters = collate && guessLetters && lettersOnly(column);
        const bool keyed = collate && !part->letters;
        // Distinct keys, given up when they are more than a quarter of the rows, or when
        // half of the first rows already differ.
        QVector<QStringView> values;
        std::vector<int> valueOfRow(count);
        constexpr int Sample = 2048;
        bool few = true;
        // An open table of value numbers (-1: free) at least twice as large as the values
        // it may take.
        size_t tableSize = 16;
        while (tableSize < size_t(count) / 2 + 2)
            tableSize *= 2;
        std::vector<int> numbers(tableSize, -1);
        for (int row = 0; row < count && few; ++row) {
            if (row == Sample && values.size() > Sample / 2) {
                few = false;
                break;
            }
            const QStringView key = column.at(row);
            size_t slot = hashOf(key) & (tableSize - 1);
            while (numbers[slot] >= 0 && values.at(numbers[slot]) != key)
                slot = (slot + 1) & (tableSize - 1);
            if (numbers[slot] < 0) {
                numbers[slot] = int(values.size());
                values.append(key);
            }
            valueOfRow[row] = numbers[slot];
            few = values.size() <= count / 4;
        }
        if (few) {
            std::vector<QCollatorSortKey> keys;
            if (keyed) {
                keys.reserve(values.size());
                for (QStringView value : values)
                    keys.push_back(QCollator::defaultSortKey(value));
            }
            const auto compareValues = [this, &values, &keys, keyed](int a, int b) {
                return compareKeys(values.at(a), values.at(b), keyed ? &keys[a] : nullptr,
                    keyed ? &keys[b] : nullptr);
            };
            std::vector<int> order(values.size());
            std::iota(order.begin(), order.end(), 0);
            std::sort(order.begin(), order.end(),
                [&compareValues](int a, int b) { return compareValues(a, b) < 0; });
            std::vector<int> rankOfValue(values.size());
            int rank = 0;
            for (size_t i = 0; i < order.size(); ++i) {
                if (i > 0 && compareValues(order[i - 1], order[i]) < 0)
                    ++rank;
                rankOfValue[order[i]] = rank;
            }
            part->ranks.resize(count);
            for (int row = 0; row < count; ++row)
                part->ranks[row] = rankOfValue[valueOfRow[row]];
            part->rankCount = rank + 1;
            return;
        }
        if (part->letters) {
            // Letter weights are below 64.
            part->unitBits = 8;
            part->prefixes.resize(count);
            for (int row = 0; row < count; ++row)
                part->prefixes[row] = prefixOf(column.at(row), *part);
            return;
        }
        if (collate) {
            part->collationKeys.reserve(count);
            for (QStringView key : column)
                part->collationKeys.push_back(QCollator::defaultSortKey(key));
            return;
        }
        part->unitBits = narrow(column) ? 8 : 16;
        part->prefixes.resize(count);
        for (int row = 0; row < count; ++row)
            part->prefixes[row] = prefixOf(column.at(row), *part);
    }

    // The leading ranked columns side by side in as many bits as each needs; else the first
    // column's code-unit prefix, which leaves that column to be compared on a tie.
    void pack()
    {
        const int count = columns.isEmpty() ? 0 : columns.first().size();
        packed.assign(count, 0);
        int bits = 0;
        int c = 0;
        for (; c < columns.size() && !parts[c].ranks.empty(); ++c) {
            int width = 1;
            while (width < 32 && (1 << width) < parts[c].rankCount)
                ++width;
            if (bits + width > 64)
                break;
            const Part& part = parts[c];
            for (int row = 0; row < count; ++row) {
                const int rank
                    = descending.at(c) ? part.rankCount - 1 - part.ranks[row] : part.ranks[row];
                packed[row] = (packed[row] << width) | quint64(rank);
            }
            bits += width;
        }
        tieStart = c;
        // The next column's first code units fill what bits are left; a tie on them
        // compares that column again from its start.
        const int width = c < columns.size() ? parts[c].unitBits : 16;
        const int units = (64 - bits) / width;
        const int all = 64 / width;
        tieUnits = 0;
        if (c < columns.size() && !parts[c].prefixes.empty() && units > 0) {
            tieUnits = units;
            const int unused = width * (all - units);
            const quint64 mask = units == all ? ~quint64(0) : (quint64(1) << (width * units)) - 1;
            for (int row = 0; row < count; ++row) {
                const quint64 field = parts[c].prefixes[row] >> unused;
                packed[row] = units == all ? 0 : packed[row] << (width * units);
                packed[row] |= descending.at(c) ? ~field & mask : field;
            }
        }
    }

    const QVector<SortKeys::KeyColumn>& columns;
    const QVector<bool>& descending;
    const bool collate;
    const bool guessLetters;
    std::vector<Part> parts;
    std::vector<quint64> packed;
    int tieStart = 0;
    int tieUnits = 0;
};

// The answer of the comparison the ranks stand for. collator is a collator of the default
// locale, which is what QString::localeAwareCompare compares with; asked directly, it
// answers the same without a lookup of its own at every call.
int exactCompare(const QVector<SortKeys::KeyColumn>& columns, const QVector<bool>& descending,
    const QCollator& collator, int a, int b)
{
    for (int c = 0; c < columns.size(); ++c) {
        const QStringView x = columns.at(c).at(a);
        const QStringView y = columns.at(c).at(b);
        // Identical strings are equal in every collation; an empty one goes first.
        const int r = x == y             ? 0
            : x.isEmpty() || y.isEmpty() ? (x.isEmpty() ? -1 : 1)
                                         : collator.compare(x, y);
        if (r != 0)
            return descending.at(c) ? -r : r;
    }
    return 0;
}

struct RankEntry {
    quint64 key;
    int row;
};

// Sorts entries whose keys end with the first code units of the column after the packed
// ones: each run of equal keys is sorted again by the units that follow, as numbers, until
// it is short or its strings end, and then by comparing the rows.
void sortByUnits(const FastRows& fast, std::vector<RankEntry>& entries)
{
    const auto byKey = [](const RankEntry& a, const RankEntry& b) { return a.key < b.key; };
    const auto byRows = [&fast](const RankEntry& a, const RankEntry& b) {
        return fast.compareTie(a.row, b.row) < 0;
    };
    struct Run {
        size_t begin;
        size_t end;
        int offset;
    };
    std::sort(entries.begin(), entries.end(), byKey);
    // A run's offset and one chunk: the units its keys have shown equal.
    std::vector<Run> runs { { 0, entries.size(), fast.packedUnits() - fast.chunkUnits() } };
    while (!runs.empty()) {
        const Run run = runs.back();
        runs.pop_back();
        for (size_t b = run.begin; b < run.end;) {
            size_t e = b + 1;
            while (e < run.end && entries[e].key == entries[b].key)
                ++e;
            const int offset = run.offset + fast.chunkUnits();
            bool longer = false;
            for (size_t i = b; i < e && !longer; ++i)
                longer = fast.leadingLength(entries[i].row) > offset;
            if (e - b > 1 && (e - b <= 8 || !longer)) {
                std::sort(entries.begin() + b, entries.begin() + e, byRows);
            } else if (e - b > 1) {
                for (size_t i = b; i < e; ++i)
                    entries[i].key = fast.chunkOf(entries[i].row, offset);
                std::sort(entries.begin() + b, entries.begin() + e, byKey);
                runs.push_back({ b, e, offset });
            }
            b = e;
        }
    }
}

// Ranks from the order of the cheaper comparison, if each row in it compares with the
// exact comparison as not going before the row ahead of it: the order is then one of the
// exact comparison as well (a total preorder), and the ranks count its steps up.
bool ranksByFastOrder(const QVector<SortKeys::KeyColumn>& columns, const QVector<bool>& descending,
    const QCollator& collator, bool collate, bool guessLetters, QVector<int>* ranks,
    bool* usedLetters = nullptr)
{
    const int count = ranks->size();
    const FastRows fast(columns, descending, collate, guessLetters);
    if (usedLetters)
        *usedLetters = fast.usedLetters();
    std::vector<RankEntry> order(count);
    for (int row = 0; row < count; ++row)
        order[row] = { fast.packedKey(row), row };
    if (fast.unitsLead()) {
        sortByUnits(fast, order);
    } else {
        std::sort(order.begin(), order.end(), [&fast](const RankEntry& a, const RankEntry& b) {
            if (a.key != b.key)
                return a.key < b.key;
            return fast.compareTie(a.row, b.row) < 0;
        });
    }
    int rank = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            const int exact
                = exactCompare(columns, descending, collator, order[i - 1].row, order[i].row);
            if (exact > 0)
                return false;
            if (exact < 0)
                ++rank;
        }
        (*ranks)[order[i].row] = rank;
    }
    return true;
}

} // namespace

QVector<int> SortKeys::localeRanks(
    const QVector<KeyColumn>& columns, const QVector<bool>& descending)
{
    if (columns.isEmpty() || descending.size() != columns.size())
        return QVector<int>();
    const int count = columns.first().size();
    for (const KeyColumn& column : columns) {
        if (column.size() != count)
            return QVector<int>();
    }
    QVector<int> ranks(count);
    // The C locale compares code units; others collate, which for keys of plain letters is
    // first guessed without collation keys. Every guess is checked.
    const QCollator collator;
    const bool plain = collator.locale().language() == QLocale::C;
    if (plain && ranksByFastOrder(columns, descending, collator, false, false, &ranks))
        return ranks;
    bool usedLetters = false;
    if (ranksByFastOrder(columns, descending, collator, true, true, &ranks, &usedLetters))
        return ranks;
    if (usedLetters && ranksByFastOrder(columns, descending, collator, true, false, &ranks))
        return ranks;
    if (!plain && ranksByFastOrder(columns, descending, collator, false, false, &ranks))
        return ranks;
    return QVector<int>();
}

QVector<int> SortKeys::localeRanks(const QStringList& keys)
{
    KeyColumn column;
    column.reserve(keys.size());
    for (const QString& key : keys)
        column.append(key);
    return localeRanks(QVector<KeyColumn> { column }, QVector<bool> { false });
}

QString SortKeys::upperCased(QString text)
{
    KeyText key(1);
    key.append(text, true);
    return key.at(0) == QStringView(text) ? text : key.at(0).toString();
}

namespace
{

// Partition sort of order[low..high] (row numbers) by keys.at(row number), as sort does;
// Keys has size() and at(row) giving a QStringView.
template <class Keys>
void sortByKeys(const Keys& keys, QVector<short>& order, int low, int high, int descending)
{
    if (low < 0 || high >= order.size() || low >= high)
        return;
    // Only the records in order[low..high] are ranked; one beyond the keys sorts as an
    // empty key, ranked in the slot after them.
    const int none = keys.size();
    const auto slotOf
        = [none](short record) { return record >= 0 && record < none ? record : none; };
    const auto keyOf = [&keys, none, &slotOf](short record) {
        const int slot = slotOf(record);
        return slot < none ? keys.at(slot) : QStringView();
    };
    std::vector<int> entryOfSlot(size_t(none) + 1, -1);
    SortKeys::KeyColumn column;
    for (int i = low; i <= high; ++i) {
        const int slot = slotOf(order.at(i));
        if (entryOfSlot[slot] < 0) {
            entryOfSlot[slot] = int(column.size());
            column.append(keyOf(order.at(i)));
        }
    }
    const QVector<int> ranks
        = SortKeys::localeRanks(QVector<SortKeys::KeyColumn> { column }, QVector<bool> { false });
    if (ranks.isEmpty()) {
        SortKeys::partitionSort(order, low, high, [&keyOf, descending](short a, short b) {
            const int c = QString::localeAwareCompare(keyOf(a), keyOf(b));
            return descending ? c > 0 : c < 0;
        });
        return;
    }
    SortKeys::orderByRanks(
        order, low, high, [&](short record) { return ranks.at(entryOfSlot[slotOf(record)]); },
        descending != 0);
}

// A list of strings seen as keys.
struct ListKeys {
    const QStringList& list;
    int size() const { return int(list.size()); }
    QStringView at(int row) const { return list.at(row); }
};

// Writes size units of in to out, ASCII letters upper-cased; false, with out undefined,
// when a unit lies outside ASCII.
bool upperAscii(const char16_t* in, char16_t* out, size_t size)
{
    size_t i = 0;
    char16_t wide = 0;
#ifdef __SSE2__
    __m128i wideUnits = _mm_setzero_si128();
    const __m128i beforeA = _mm_set1_epi16(u'a' - 1);
    const __m128i afterZ = _mm_set1_epi16(u'z' + 1);
    const __m128i caseBit = _mm_set1_epi16(u'a' - u'A');
    for (; i + 8 <= size; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        wideUnits = _mm_or_si128(wideUnits, units);
        // Units from 0x8000 compare as negative here, but they are not ASCII anyway.
        const __m128i lower
            = _mm_and_si128(_mm_cmpgt_epi16(units, beforeA), _mm_cmplt_epi16(units, afterZ));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
            _mm_sub_epi16(units, _mm_and_si128(lower, caseBit)));
    }
    alignas(16) char16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), wideUnits);
    for (char16_t lane : lanes)
        wide |= lane;
#endif
    for (; i < size; ++i) {
        const char16_t c = in[i];
        wide |= c;
        out[i] = char16_t(c - (char16_t(c - u'a') < 26 ? u'a' - u'A' : 0));
    }
    return (wide & 0xff80) == 0;
}

} // namespace

void SortKeys::sort(
    const QStringList* keys, QVector<short>& order, int low, int high, int descending)
{
    if (keys != nullptr)
        sortByKeys(ListKeys { *keys }, order, low, high, descending);
}

void SortKeys::sort(const KeyText& keys, QVector<short>& order, int low, int high, int descending)
{
    sortByKeys(keys, order, low, high, descending);
}

SortKeys::KeyText::KeyText(int rows)
{
    ends.reserve(size_t(qMax(rows, 0)));
}

void SortKeys::KeyText::append(QStringView key, bool upper)
{
    const char16_t* units = key.utf16();
    const size_t size = size_t(key.size());
    char16_t* out = room(size);
    if (!upper) {
        std::copy(units, units + size, out);
    } else if (!upperAscii(units, out, size)) {
        // Other characters may change length. Converted from a string that stays as it is:
        // toUpper() on a temporary that grows turns a high surrogate ending it into U+FFFD,
        // where toUpper() on a kept string, as comparisons use it, leaves it.
        const QString source = key.toString();
        const QString converted = source.toUpper();
        out = room(size_t(converted.size()));
        std::copy(converted.utf16(), converted.utf16() + converted.size(), out);
        used += size_t(converted.size());
        ends.push_back(used);
        return;
    }
    used += size;
    ends.push_back(used);
}

QStringView SortKeys::KeyText::at(int row) const
{
    const size_t from = row == 0 ? 0 : ends[size_t(row) - 1];
    return QStringView(text.get() + from, qsizetype(ends[size_t(row)] - from));
}

char16_t* SortKeys::KeyText::room(size_t size)
{
    if (used + size > capacity) {
        // Once some rows are in, room for all the rows expected at their mean length.
        const size_t rows = ends.size();
        const size_t expected = rows >= 64 && ends.capacity() > rows
            ? used / rows * ends.capacity() + ends.capacity() * 2
            : 0;
        const size_t grown = std::max({ 2 * capacity, used + size, size_t(4096), expected });
        std::unique_ptr<char16_t[]> larger(new char16_t[grown]);
        std::copy(text.get(), text.get() + used, larger.get());
        text = std::move(larger);
        capacity = grown;
    }
    return text.get() + used;
}
