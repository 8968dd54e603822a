#include "chainsetfixture.h"
#include "datafile.h"
#include "datafilecheck.h"
#include "datafilecheckrun.h"
#include "realchainfixture.h"
#include "recordimage.h"
#include "refheader.h"
#include "testsupport.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// Damage in a set of twelve records of which 4 and 9 are deleted: flipped bits in a deleted
// record's chain and in heads that lead nowhere (a record whose text its records-file part
// holds, its head changed from 0), in live chains beside them, and an overflow record written
// over another. The check cuts and names only records whose chains the damage reaches: every
// record whose chain reads whole and that no changed pointer reaches keeps its text to the
// letter and is named nowhere; no record holds another's text; a second check finds the set
// sound.
namespace untouchedchains
{

enum { Records = 12, Overflows = 10 };
const int deletedRecords[2] = { 4, 9 };

using ChainSetFixture::foreignText;
using ChainSetFixture::sameItems;

class Set : public ChainSetFixture::ChainFiles
{
public:
    explicit Set(bool commentInDeleted)
        : ChainFiles(Records, commentInDeleted)
    {
        for (int d : deletedRecords)
            ref.deleteRec(d);
        for (int k = 1; k <= Records; ++k) {
            read(k, &before[k]);
            chains[k] = chainOf(k);
        }
    }
    // A pointer: a record's overflow head, or an overflow record's next link.
    int pointer(bool isHead, int n) { return isHead ? head(n) : next(n); }
    void flip(bool isHead, int n, int bit)
    {
        DataFile& file = isHead ? ref : ovf;
        const int length = isHead ? RefRecordLength : OvfRecordLength;
        const int offset = isHead ? 2 * UnitFirstOverflow : 2;
        ChainFiles::flip(file, length, n, offset, bit);
    }
    // What each record reads as, and its overflow chain, before any damage.
    tagDataItems before[Records + 1];
    QVector<int> chains[Records + 1];
};

// Whether the notes name record k as the check names records: its number, then its title.
bool named(const QString& notes, int k)
{
    return notes.contains(QRegularExpression(QStringLiteral("(^|[^0-9])%1 \\(\"").arg(k)));
}

// Flips listed as triples: head (1) or next (0), number, bit.
void applyFlips(Set& s, const QList<int>& flips)
{
    for (int i = 0; i + 2 < flips.size(); i += 3)
        s.flip(flips[i] != 0, flips[i + 1], flips[i + 2]);
}

// The records no flipped pointer belongs to or reaches: none of their own pointers changed,
// and no walk from a changed pointer's new value runs into their overflow records.
QVector<bool> untouchedBy(Set& s, const QList<int>& flips)
{
    QVector<bool> untouched(Records + 1, true);
    QSet<int> reached;
    for (int i = 0; i + 2 < flips.size(); i += 3) {
        const bool isHead = flips[i] != 0;
        const int n = flips[i + 1];
        for (int k = 1; k <= Records; ++k) {
            if (isHead ? k == n : s.chains[k].contains(n))
                untouched[k] = false;
        }
        int v = s.pointer(isHead, n);
        for (int steps = 0;
             v >= 1 && v <= s.ovf.recordCount() && s.ovf.getLink(v) == 0 && steps < 20;
             ++steps, v = s.next(v))
            reached.insert(v);
    }
    for (int k = 1; k <= Records; ++k) {
        for (int v : s.chains[k])
            untouched[k] = untouched[k] && !reached.contains(v);
    }
    return untouched;
}

// Each record's walk through overflow records in use as the damage left it.
template <class S> QVector<QVector<int>> walksOf(S& s)
{
    QVector<QVector<int>> walks(Records + 1);
    for (int k = 1; k <= Records; ++k) {
        for (int v = s.head(k); v >= 1 && v <= s.ovf.recordCount() && s.ovf.getLink(v) == 0
             && !walks[k].contains(v) && walks[k].size() < 20;
             v = s.next(v))
            walks[k] << v;
    }
    return walks;
}

// The records the notes name as continued in the same overflow records as another record
// while their walks share none.
QList<int> namedApart(const QString& notes, const QVector<QVector<int>>& walks)
{
    QList<int> apart;
    static const QRegularExpression pair(
        QStringLiteral("Records (\\d+) \\(\"[^\"]*\"\\) and (\\d+) \\(\"[^\"]*\"\\) continued in "
                       "the same overflow records"));
    for (auto it = pair.globalMatch(notes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int a = m.captured(1).toInt();
        const int b = m.captured(2).toInt();
        bool meet = false;
        for (int v : walks.value(a))
            meet = meet || walks.value(b).contains(v);
        if (!meet)
            apart << a << b;
    }
    return apart;
}

// After the check c of s: everything repaired; records named as continued in the same
// overflow records only where their walks (as the damage left them) meet; no record holding
// another's text; each untouched record as it was and named nowhere; each changed record
// named, by number in the notes too, its items the beginnings of its own; the deleted records
// still deleted; and a second check that finds the set sound and changes nothing.
template <class S>
void verifyChecked(S& s, DataFileCheck& c, const QVector<bool>& untouched,
    const QVector<QVector<int>>& walks, const QVector<int>& deleted = { 4, 9 })
{
    const QString notes = c.notes();
    QVERIFY2(c.allRepaired(), qPrintable(notes));
    QVERIFY2(namedApart(notes, walks).isEmpty(), qPrintable(notes));
    tagDataItems after[Records + 1];
    for (int k = 1; k <= Records; ++k) {
        const bool readable = s.read(k, &after[k]);
        QVERIFY2(
            readable, qPrintable(QStringLiteral("record %1 unreadable\n%2").arg(k).arg(notes)));
        const int other = foreignText(k, after[k]);
        QVERIFY2(other == 0,
            qPrintable(QStringLiteral("record %1 holds text of record %2\n%3")
                           .arg(k)
                           .arg(other)
                           .arg(notes)));
        if (untouched[k]) {
            QVERIFY2(sameItems(after[k], s.before[k]),
                qPrintable(QStringLiteral("untouched record %1 changed\n%2").arg(k).arg(notes)));
            QVERIFY2(!named(notes, k) && !c.recordsCut().contains(k),
                qPrintable(QStringLiteral("untouched record %1 named\n%2").arg(k).arg(notes)));
            continue;
        }
        if (sameItems(after[k], s.before[k]))
            continue;
        QVERIFY2(c.recordsCut().contains(k) || c.recordsSkipping().contains(k),
            qPrintable(QStringLiteral("record %1 changed, not named\n%2").arg(k).arg(notes)));
        QVERIFY2(named(notes, k), qPrintable(notes));
        for (int i = 0; i < StoredItemCount; ++i)
            QVERIFY(s.before[k].item[i].startsWith(after[k].item[i]));
    }
    for (int d : deleted)
        QVERIFY(s.ref.getLink(d) != 0);

    DataFileCheck second(s.ref, s.ovf, nullptr);
    QVERIFY2(s.check(&second) == QVector<bool>(4, true), qPrintable(second.notes()));
    QVERIFY2(second.notes().isEmpty(), qPrintable(second.notes()));
    for (int k = 1; k <= Records; ++k) {
        tagDataItems again;
        QVERIFY(s.read(k, &again));
        QVERIFY(sameItems(again, after[k]));
    }
}

QByteArray flipsName(bool comment, const QList<int>& flips)
{
    QByteArray name = comment ? "comment" : "note";
    for (int i = 0; i + 2 < flips.size(); i += 3)
        name += QByteArray(flips[i] ? " head " : " next ") + QByteArray::number(flips[i + 1]) + '/'
            + QByteArray::number(flips[i + 2]);
    return name;
}

// Flips drawn as a colleague's damaged set would have them: two or three pointers among
// deleted record 4's head, the next links of its overflow records and the heads of records
// without overflow (sent past the overflow file). Low bits are drawn more often in record
// 4's chain, as they keep a pointer inside the file. Two pointers that exchanged their values
// leave a sound set of other texts that no check can tell from one stored so: such draws are
// left out (an empty list).
class FlipDraw
{
public:
    explicit FlipDraw(quint32 seed)
        : random(seed)
    {
        Set clean(false);
        chainPointers << qMakePair(true, 4);
        for (int v : clean.chains[4])
            chainPointers << qMakePair(false, v);
        for (int k = 1; k <= Records; ++k) {
            if (clean.chains[k].isEmpty())
                stray << k;
            pointers[k][0] = clean.head(k);
        }
        for (int v = 1; v <= Overflows; ++v)
            pointers[v][1] = clean.next(v);
    }
    QList<int> draw(int count)
    {
        QList<int> flips;
        QList<int> drawn;
        while (flips.size() < 3 * count) {
            const int w = int(random.bounded(chainPointers.size() + stray.size()));
            if (drawn.contains(w))
                continue;
            drawn << w;
            if (w < chainPointers.size()) {
                const int bit
                    = random.bounded(2) ? int(random.bounded(4)) : int(random.bounded(16));
                flips << (chainPointers[w].first ? 1 : 0) << chainPointers[w].second << bit;
            } else {
                flips << 1 << stray[w - chainPointers.size()] << 4 + int(random.bounded(12));
            }
        }
        for (int i = 0; i + 2 < flips.size(); i += 3) {
            for (int j = i + 3; j + 2 < flips.size(); j += 3) {
                const int a = pointers[flips[i + 1]][flips[i] ? 0 : 1];
                const int b = pointers[flips[j + 1]][flips[j] ? 0 : 1];
                if (qint16(quint16(a ^ (1 << flips[i + 2]))) == b
                    && qint16(quint16(b ^ (1 << flips[j + 2]))) == a)
                    return {};
            }
        }
        return flips;
    }

private:
    QRandomGenerator random;
    QList<QPair<bool, int>> chainPointers;
    QList<int> stray;
    // Per record and overflow record of a clean set: its head and its next link.
    int pointers[Records + Overflows + 1][2] = {};
};

// One case of the sweep: the untouched records that lost text or were named, and the records
// that hold another's text after the check.
struct Outcome {
    QList<int> untouchedCut;
    QList<int> foreign;
    QList<int> namedApart;
};

Outcome checkOnce(bool comment, const QList<int>& flips)
{
    Outcome outcome;
    Set s(comment);
    applyFlips(s, flips);
    const QVector<bool> untouched = untouchedBy(s, flips);
    const QVector<QVector<int>> walks = walksOf(s);
    DataFileCheck c(s.ref, s.ovf, nullptr);
    s.check(&c);
    const QString notes = c.notes();
    outcome.namedApart = namedApart(notes, walks);
    for (int k = 1; k <= Records; ++k) {
        tagDataItems after;
        const bool readable = s.read(k, &after);
        if (readable && foreignText(k, after) != 0)
            outcome.foreign << k;
        if (untouched[k]
            && (!readable || !sameItems(after, s.before[k]) || named(notes, k)
                || c.recordsCut().contains(k)))
            outcome.untouchedCut << k;
    }
    return outcome;
}

// Records laid out alike where chains meet, so that a record reads whole through another's
// overflow records and only the letters or its being deleted tell whose they are: records 3,
// 9, 10 and 12 hold long authors, title and comment and a note, in 4 - 3 - 2, 11 - 10 - 9,
// 14 - 13 - 12 and 17 - 16 - 15; record 2 a note in 1; deleted record 4 a longer note in
// 6 - 5; records 5 and 6 notes in 7 and 8; every other record fits the records file.
class ShapeSet : public ChainSetFixture::ChainFiles
{
public:
    ShapeSet()
        : ChainFiles(0, false)
    {
        for (int k = 1; k <= Records; ++k)
            add(itemsOf(k));
        ref.deleteRec(4);
        for (int k = 1; k <= Records; ++k) {
            read(k, &before[k]);
            chains[k] = chainOf(k);
        }
    }
    static tagDataItems itemsOf(int k)
    {
        tagDataItems items = ChainSetFixture::itemsOf(1);
        const auto fill = [&](int item, int n, bool upper) {
            items.item[item] = QString(n, ChainSetFixture::ownLetter(k, upper));
        };
        fill(1, 7, false);
        fill(2, 12, true);
        fill(5, 30, false);
        if (k == 3 || k == 9 || k == 10 || k == 12) {
            fill(1, 900, false);
            fill(2, 400, true);
            items.item[5].clear();
            fill(6, 3000, false);
            fill(11, 600, true);
        } else if (k == 2 || k == 4 || k == 5 || k == 6) {
            items.item[5].clear();
            fill(11, k == 4 ? 3500 : 2400, true);
        }
        return items;
    }
    tagDataItems before[Records + 1];
    QVector<int> chains[Records + 1];
};

// One damage of a shape row: a pointer flipped (bits as a mask), or an overflow record
// written over another.
struct ShapeDamage {
    enum Kind { Head, Next, Copy } kind;
    int n;
    int value; // the bits flipped, or the overflow record written over
};

// Damage to sets of real-shaped records: garbage in the first sector of a record's first
// overflow record; two changed bits in a deleted record's chain; a torn sector in one record
// beside two changed bits in each of two other records' heads.
enum RealDamage { TornFirstSector, DeletedTwoBits, SeveralPointers };

const char* realDamageName(int kind)
{
    static const char* const names[]
        = { "torn first sector", "two bits in a deleted chain", "several pointers" };
    return names[kind];
}

// Records with overflow records, among the live (or deleted) ones only where asked.
QVector<int> withChains(const RealChains::RealSet& s, int least, int deleted = -1)
{
    QVector<int> found;
    for (int k = 1; k <= s.records(); ++k) {
        if (s.chains[k].size() >= least && (deleted < 0 || s.isDeleted(k) == (deleted == 1)))
            found << k;
    }
    return found;
}

// A bit of a pointer as damage draws them: low ones more often, as they keep it in the file.
int drawnBit(QRandomGenerator& g)
{
    return g.bounded(2) ? int(g.bounded(4)) : int(g.bounded(16));
}

// Puts damage of kind into s; false when the set has no place for it.
bool damageReal(RealChains::RealSet& s, int kind)
{
    QRandomGenerator& g = s.random;
    if (kind == TornFirstSector) {
        const QVector<int> torn = withChains(s, 2);
        if (torn.isEmpty())
            return false;
        s.tear(s.chains[torn[g.bounded(int(torn.size()))]].first());
        return true;
    }
    if (kind == DeletedTwoBits) {
        const QVector<int> deleted = withChains(s, 1, 1);
        if (deleted.isEmpty())
            return false;
        const int d = deleted[g.bounded(int(deleted.size()))];
        // Its head and its next links: two bits of one, or one bit of each of two.
        QVector<int> pointers { 0 };
        pointers << s.chains[d];
        const int a = int(g.bounded(int(pointers.size())));
        int b = int(g.bounded(int(pointers.size())));
        const int bitA = drawnBit(g);
        int bitB = drawnBit(g);
        if (a == b && bitA == bitB)
            bitB = (bitB + 1) % 16;
        if (a == b) {
            s.flip(pointers[a] == 0, pointers[a] == 0 ? d : pointers[a], (1 << bitA) | (1 << bitB));
        } else {
            s.flip(pointers[a] == 0, pointers[a] == 0 ? d : pointers[a], 1 << bitA);
            s.flip(pointers[b] == 0, pointers[b] == 0 ? d : pointers[b], 1 << bitB);
        }
        return true;
    }
    const QVector<int> chained = withChains(s, 1);
    if (chained.size() < 3)
        return false;
    QVector<int> three;
    while (three.size() < 3) {
        const int k = chained[g.bounded(int(chained.size()))];
        if (!three.contains(k))
            three << k;
    }
    const int heads[2] = { s.head(three[1]), s.head(three[2]) };
    int bits[2];
    for (int& mask : bits) {
        const int low = drawnBit(g);
        int high = drawnBit(g);
        if (high == low)
            high = (high + 1) % 16;
        mask = (1 << low) | (1 << high);
    }
    // Two heads that took each other's values leave a sound set of other texts.
    if ((heads[0] ^ bits[0]) == heads[1] && (heads[1] ^ bits[1]) == heads[0])
        return false;
    const QVector<int>& tornChain = s.chains[three[0]];
    s.tear(tornChain[g.bounded(int(tornChain.size()))]);
    s.flip(true, three[1], bits[0]);
    s.flip(true, three[2], bits[1]);
    return true;
}

// What one check of a damaged real-shaped set did wrong: untouched live records that lost
// text or were cut, records changed without being named, and what a second check found.
struct RealOutcome {
    bool placed = false;
    QStringList wrong;
    int untouchedLost = 0;
};

QString realRecordState(RealChains::RealSet& s, DataFileCheck& c, int k)
{
    return QStringLiteral("record %1%2%3%4")
        .arg(k)
        .arg(s.isDeleted(k) ? QStringLiteral(" (deleted)") : QString())
        .arg(c.recordsCut().contains(k) ? QStringLiteral(" cut") : QString())
        .arg(c.recordsKeptInDoubt().contains(k) ? QStringLiteral(" kept in doubt") : QString());
}

// After check c of s: each untouched live record reads as before and is not cut; each record
// that changed is named; a second check finds the set sound and changes nothing.
void judgeReal(RealChains::RealSet& s, DataFileCheck& c, RealOutcome* outcome)
{
    QVector<tagDataItems> after(s.records() + 1);
    for (int k = 1; k <= s.records(); ++k) {
        const bool readable = s.read(k, &after[k]);
        const bool same = readable && sameItems(after[k], s.before[k]);
        if (s.isUntouched(k) && !s.isDeleted(k) && (!same || c.recordsCut().contains(k))) {
            ++outcome->untouchedLost;
            outcome->wrong
                << QStringLiteral("untouched %1 lost text").arg(realRecordState(s, c, k));
            continue;
        }
        if (same)
            continue;
        // A torn sector changed text the check cannot give back; it need not notice where
        // the garbage still reads.
        const bool named = c.recordsCut().contains(k) || c.recordsSkipping().contains(k)
            || c.recordsKeptInDoubt().contains(k) || c.recordsRelinked().contains(k)
            || s.torn.contains(k);
        if (!readable || !named)
            outcome->wrong << QStringLiteral("%1 changed, %2")
                                  .arg(realRecordState(s, c, k),
                                      readable ? QStringLiteral("not named")
                                               : QStringLiteral("unreadable"));
    }
    DataFileCheck second(s.ref, s.ovf, nullptr);
    const QVector<bool> results = s.check(&second);
    if (results != QVector<bool>(4, true) || !second.notes().isEmpty())
        outcome->wrong << QStringLiteral("a second check repaired again: %1").arg(second.notes());
    for (int k = 1; k <= s.records(); ++k) {
        tagDataItems again;
        if (!s.read(k, &again) || !sameItems(again, after[k]))
            outcome->wrong << QStringLiteral("record %1 changed by a second check").arg(k);
    }
}

// The first shape as users met it: record 4's note runs from its records-file part across
// its overflow records 6 and 5, record 5's note from its part into its only overflow record 7,
// and garbage in the first sector of overflow 6 (record 4's head intact). Record 4 then reads
// whole through overflow 7 one bit from its head, record 5 through overflow 5 one bit from
// its own. Records 1 to 3 and 6 to 9 as imports make them, twins among them.
class TornFirstSectorSet : public RealChains::RealSet
{
public:
    TornFirstSectorSet()
        : RealSet(7, 0, 0)
    {
        QRandomGenerator& g = random;
        const auto sized = [&](int k, int abstract, int note) {
            tagDataItems items = RealChains::paper(g, k);
            items.item[1] = items.item[1].left(60);
            items.item[2] = items.item[2].left(120);
            items.item[5] = items.item[5].left(150);
            items.item[6] = RealChains::prose(g, abstract).left(abstract);
            items.item[11] = RealChains::prose(g, note).left(note);
            return items;
        };
        QVector<tagDataItems> made { tagDataItems() };
        made << sized(1, 1600, 600) << sized(2, 2600, 700) << sized(3, 1500, 700)
             << sized(4, 1400, 1800) << sized(5, 1400, 600);
        made << made[2] << made[4] << made[1] << sized(9, 4000, 300);
        made[8].item[11] = RealChains::prose(g, 200);
        for (int k = 1; k < made.size(); ++k)
            add(made[k]);
        before.resize(made.size());
        chains.resize(made.size());
        for (int k = 1; k < made.size(); ++k) {
            read(k, &before[k]);
            chains[k] = chainOf(k);
        }
    }
    // Whether record k reads whole with its head set to v for a moment.
    bool readsWholeFrom(int k, int v)
    {
        const int own = head(k);
        setWord(true, k, v);
        const bool whole = DataFileCheck::recordState(ref, ovf, k) == DataFileCheck::RecordWhole;
        setWord(true, k, own);
        return whole;
    }
    void tearFirstSector(int v)
    {
        tear(v);
        // Garbage that reads as a free record's link, as it nearly always does.
        if (ovf.getLink(v) == 0)
            ovf.putLink(v, 12345);
    }
};

// Runs the check of s as the program does, keeping the files as found; c receives what it
// reports. Returns the run; s's files are open again afterwards.
DataFileCheckRun runCheck(RealChains::RealSet& s, const QString& settings,
    const std::function<void(const DataFileCheck&)>& report)
{
    const QString path = s.ref.fileName();
    s.ref.closeFile();
    s.ovf.closeFile();
    const DataFileCheckRun run = runDataFileCheck(
        path, QIODevice::ReadWrite, false, QIODevice::ReadOnly, path, settings, report);
    s.ref.openFile(QIODevice::ReadWrite);
    s.ovf.openFile(QIODevice::ReadWrite);
    return run;
}

// Low bits of pointers flipped as a failing controller leaves them: every pointer (heads and
// next links), every head, half the heads (every other record with overflow), or one head.
enum LowBitShape { EveryPointer, EveryHead, HalfTheHeads, OneHead };

const char* lowBitName(int shape)
{
    static const char* const names[]
        = { "every pointer", "every head", "half the heads", "one head" };
    return names[shape];
}

void flipLowBits(RealChains::RealSet& s, int shape, int bit = 0)
{
    const QVector<int> chained = withChains(s, 1);
    for (int i = 0; i < chained.size(); ++i) {
        if (shape == HalfTheHeads && i % 2 == 1)
            continue;
        if (shape == OneHead && i != chained.size() / 2)
            continue;
        s.flip(true, chained[i], 1 << bit);
    }
    if (shape != EveryPointer)
        return;
    for (int v = 1; v <= s.ovf.recordCount(); ++v) {
        if (s.ovf.getLink(v) == 0 && s.next(v) > 0)
            s.flip(false, v, 1 << bit);
    }
}

// Records that hold text other than their own after check c of s (their items not the
// beginnings of their own, twins' identical text aside) and that none of the check's lists
// names (the notes show the first of each list, the log all of them).
QStringList foreignUnnamed(RealChains::RealSet& s, DataFileCheck& c)
{
    QStringList found;
    for (int k = 1; k <= s.records(); ++k) {
        tagDataItems after;
        if (!s.read(k, &after) || RealChains::ownBeginning(s.before[k], after))
            continue;
        if (!c.recordsCut().contains(k) && !c.recordsSkipping().contains(k)
            && !c.recordsKeptInDoubt().contains(k) && !c.recordsRelinked().contains(k)
            && !c.recordsGivenCopies().contains(k))
            found << realRecordState(s, c, k);
    }
    return found;
}

RealOutcome checkReal(quint32 seed, int kind)
{
    RealOutcome outcome;
    RealChains::RealSet s(seed, 18, 4);
    outcome.placed = damageReal(s, kind);
    if (!outcome.placed)
        return outcome;
    DataFileCheck c(s.ref, s.ovf, nullptr);
    s.check(&c);
    if (!c.allRepaired())
        outcome.wrong << QStringLiteral("not all repaired");
    judgeReal(s, c, &outcome);
    return outcome;
}

} // namespace untouchedchains

class TestUntouchedChains : public QObject
{
    Q_OBJECT
private slots:
    void setIsAsMeant();
    void nothingElseIsCut();
    void damageInDeletedChainsCutsNoOtherRecord_data();
    void damageInDeletedChainsCutsNoOtherRecord();
    void randomFlipsCutNoUntouchedRecord();
    void misdirectedWriteCutsOnlyItsRecord_data();
    void misdirectedWriteCutsOnlyItsRecord();
    void readOnlySetIsOnlyReported_data();
    void readOnlySetIsOnlyReported();
    void meetingChainsKeepUntouchedRecord_data();
    void meetingChainsKeepUntouchedRecord();
    void realRecordsKeepUntouchedText();
    void realShapesKeepUntouchedRecord_data();
    void realShapesKeepUntouchedRecord();
    void lowBitFlipsNameEveryForeignRecord_data();
    void lowBitFlipsNameEveryForeignRecord();
    void exchangedHeadsAloneAreNotSeen();
    void lowBitFlipsOneByOne_data();
    void lowBitFlipsOneByOne();
};

// Record 2 in overflow 1, record 3 in 4 - 3 - 2, deleted record 4 in 6 - 5, record 6 in
// 9 - 8 - 7, overflow 10 free; every other record without overflow.
void TestUntouchedChains::setIsAsMeant()
{
    for (bool comment : { false, true }) {
        untouchedchains::Set s(comment);
        QCOMPARE(s.ref.recordCount(), int(untouchedchains::Records));
        QCOMPARE(s.ovf.recordCount(), int(untouchedchains::Overflows));
        const QVector<int> chains[untouchedchains::Records + 1]
            = { {}, {}, { 1 }, { 4, 3, 2 }, { 6, 5 }, {}, { 9, 8, 7 }, {}, {}, {}, {}, {}, {} };
        for (int k = 1; k <= untouchedchains::Records; ++k) {
            QCOMPARE(s.chains[k], chains[k]);
            tagDataItems items;
            QVERIFY(s.read(k, &items));
            QCOMPARE(untouchedchains::foreignText(k, items), 0);
        }
        QCOMPARE(s.ovf.header().freeHead, 10);
        QVERIFY(s.ref.getLink(4) != 0);
        QVERIFY(s.ref.getLink(9) != 0);
        DataFileCheck c(s.ref, s.ovf, nullptr);
        QCOMPARE(s.check(&c), QVector<bool>(4, true));
    }
}

// The case as it was found: record 10's head turned from 0 to 512 and the next link of
// deleted record 4's overflow record 6 from 5 to 2053. Records 2 and 3 were cut and named as
// sharing overflow records with record 4 though nothing reached them; now the head is only
// cleared, record 4 is linked to its own overflow record 5 again, and no record loses text.
void TestUntouchedChains::nothingElseIsCut()
{
    for (bool comment : { false, true }) {
        untouchedchains::Set s(comment);
        QCOMPARE(s.next(6), 5);
        untouchedchains::applyFlips(s, { 1, 10, 9, 0, 6, 11 });
        QCOMPARE(s.head(10), 512);
        QCOMPARE(s.next(6), 2053);
        DataFileCheck c(s.ref, s.ovf, nullptr);
        QCOMPARE(s.check(&c), (QVector<bool> { true, true, false, true }));
        QVERIFY(c.recordsCut().isEmpty());
        QCOMPARE(c.recordsRelinked(), QVector<int>({ 4 }));
        QVERIFY2(!c.notes().contains(QStringLiteral("continued in the same overflow records")),
            qPrintable(c.notes()));
        QCOMPARE(s.head(10), 0);
        QCOMPARE(s.next(6), 5);
        for (int k = 1; k <= untouchedchains::Records; ++k) {
            tagDataItems after;
            QVERIFY(s.read(k, &after));
            QVERIFY(untouchedchains::sameItems(after, s.before[k]));
        }
        DataFileCheck second(s.ref, s.ovf, nullptr);
        QCOMPARE(s.check(&second), QVector<bool>(4, true));
    }
}

// Rows as triples of flips: head (1) or next (0), number, bit. First the rows that cut
// untouched records before, reduced: the case as found, in both shapes; a stray head beside
// one or two of record 4's links; both of its links. Then two pointers of live chains, where
// holding another's text would take more changed bits than the damage shows: record 3's head
// onto record 4's last overflow record beside record 6's last link sent nowhere (record 2 was
// cut); record 3's next link onto record 6's last beside record 4's last link sent nowhere
// (record 2); record 3's head sent nowhere beside record 2's head onto record 3's chain
// (record 4, through a run joined from two that nothing points to); record 2's head onto
// record 3's chain beside record 6's link sent past the file (record 4); record 6's link onto
// record 4's last beside record 4's link sent past the file (record 2, against record 6's
// links after the one where the chains meet).
void TestUntouchedChains::damageInDeletedChainsCutsNoOtherRecord_data()
{
    QTest::addColumn<bool>("comment");
    QTest::addColumn<QList<int>>("flips");
    using untouchedchains::flipsName;
    const QList<QPair<bool, QList<int>>> rows = {
        { false, { 1, 10, 9, 0, 6, 11 } },
        { true, { 1, 10, 9, 0, 6, 11 } },
        { false, { 0, 5, 0, 0, 6, 0 } },
        { false, { 1, 4, 0, 1, 7, 7 } },
        { false, { 0, 6, 1, 1, 11, 7 } },
        { false, { 0, 6, 3, 0, 5, 3, 1, 11, 4 } },
        { false, { 0, 5, 3, 1, 1, 8, 0, 6, 4 } },
        { true, { 0, 6, 14, 0, 5, 10 } },
        { false, { 1, 3, 0, 0, 7, 9 } },
        { false, { 0, 4, 2, 0, 5, 1 } },
        { false, { 1, 3, 14, 1, 2, 1 } },
        { true, { 1, 4, 3, 0, 8, 1 } },
        { false, { 1, 2, 3, 0, 8, 5 } },
        { false, { 0, 8, 0, 0, 6, 0 } },
    };
    for (const auto& row : rows)
        QTest::newRow(flipsName(row.first, row.second).constData()) << row.first << row.second;
}

void TestUntouchedChains::damageInDeletedChainsCutsNoOtherRecord()
{
    QFETCH(bool, comment);
    QFETCH(QList<int>, flips);
    untouchedchains::Set s(comment);
    untouchedchains::applyFlips(s, flips);
    const QVector<bool> untouched = untouchedchains::untouchedBy(s, flips);
    const QVector<QVector<int>> walks = untouchedchains::walksOf(s);
    DataFileCheck c(s.ref, s.ovf, nullptr);
    s.check(&c);
    untouchedchains::verifyChecked(s, c, untouched, walks);
}

// A thousand cases of two flips and six hundred of three, drawn from fixed seeds so that
// every run checks the same ones: no record that no changed pointer reaches loses text or is
// named, and no record holds another's text.
void TestUntouchedChains::randomFlipsCutNoUntouchedRecord()
{
    int cases = 0;
    int untouchedCut = 0;
    int foreign = 0;
    int namedApart = 0;
    QStringList found;
    for (int count : { 2, 3 }) {
        untouchedchains::FlipDraw draw(count == 2 ? 126 : 127);
        const int wanted = count == 2 ? 1000 : 600;
        for (int n = 0; n < wanted;) {
            const QList<int> flips = draw.draw(count);
            if (flips.isEmpty())
                continue;
            const bool comment = n++ % 2;
            const untouchedchains::Outcome outcome = untouchedchains::checkOnce(comment, flips);
            ++cases;
            untouchedCut += outcome.untouchedCut.size();
            foreign += outcome.foreign.size();
            namedApart += outcome.namedApart.size() / 2;
            QStringList line;
            for (int k : outcome.untouchedCut)
                line << QStringLiteral("untouched %1 cut").arg(k);
            for (int k : outcome.foreign)
                line << QStringLiteral("%1 holds another's text").arg(k);
            for (int i = 0; i + 1 < outcome.namedApart.size(); i += 2)
                line << QStringLiteral("%1 and %2 named as meeting")
                            .arg(outcome.namedApart[i])
                            .arg(outcome.namedApart[i + 1]);
            if (!line.isEmpty())
                found << QString::fromLatin1(untouchedchains::flipsName(comment, flips))
                        + QStringLiteral(": ") + line.join(QStringLiteral(", "));
        }
    }
    qInfo("%d cases: %d untouched records cut, %d records with another's text, %d pairs "
          "named as meeting apart; %d cases with one of these",
        cases, untouchedCut, foreign, namedApart, int(found.size()));
    QCOMPARE(cases, 1600);
    QVERIFY2(untouchedCut == 0 && foreign == 0 && namedApart == 0,
        qPrintable(found.join(QLatin1Char('\n'))));
}

// An overflow record of a live chain written over one of another record's chain (a
// misdirected write): two chains then link to one overflow record, and the record written
// over reads another's text there. Its chain is cut before the copy; the chain the copy came
// from, and every other record, keep their text, and none is named; so where both records
// read whole afterwards, and the letters going on into the copy tell which of the two it is
// (where nothing tells, both are cut before the overflow record they share: a case of its own
// in the check's tests). Copies within one record's chain give no record another's text and
// are not rows here.
void TestUntouchedChains::misdirectedWriteCutsOnlyItsRecord_data()
{
    QTest::addColumn<bool>("comment");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    untouchedchains::Set clean(false);
    auto owner = [&](int v) {
        for (int k = 1; k <= untouchedchains::Records; ++k) {
            if (clean.chains[k].contains(v))
                return k;
        }
        return 0;
    };
    for (bool comment : { false, true }) {
        // Only a copy whose next link leads on into a chain in use makes two chains meet.
        for (int from : { 3, 4, 6, 8, 9 }) {
            for (int to = 1; to <= 9; ++to) {
                if (owner(to) == owner(from))
                    continue;
                QTest::addRow("%s: %d over %d", comment ? "comment" : "note", from, to)
                    << comment << from << to;
            }
        }
    }
}

void TestUntouchedChains::misdirectedWriteCutsOnlyItsRecord()
{
    QFETCH(bool, comment);
    QFETCH(int, from);
    QFETCH(int, to);
    untouchedchains::Set s(comment);
    int owner = 0;
    for (int k = 1; k <= untouchedchains::Records; ++k) {
        if (s.chains[k].contains(to))
            owner = k;
    }
    QVERIFY(owner > 0);
    s.copyOverflow(from, to);
    QVector<bool> untouched(untouchedchains::Records + 1, true);
    untouched[owner] = false;
    const QVector<QVector<int>> walks = untouchedchains::walksOf(s);
    DataFileCheck c(s.ref, s.ovf, nullptr);
    QCOMPARE(s.check(&c).at(2), false);
    QVERIFY2(c.recordsCut().contains(owner), qPrintable(c.notes()));
    untouchedchains::verifyChecked(s, c, untouched, walks);
}

void TestUntouchedChains::readOnlySetIsOnlyReported_data()
{
    QTest::addColumn<bool>("comment");
    QTest::addColumn<QList<int>>("flips");
    QTest::addColumn<int>("copiedOver");
    QTest::newRow("the case as found") << false << QList<int> { 1, 10, 9, 0, 6, 11 } << 0;
    QTest::newRow("a head that leads nowhere alone") << true << QList<int> { 1, 11, 5 } << 0;
    QTest::newRow("overflow 3 written over 1") << false << QList<int>() << 1;
    QTest::newRow("overflow 9 written over 5, a head beside it")
        << true << QList<int> { 1, 7, 6 } << 5;
}

// The same damage in files open read only: what is found is reported, and not a byte of
// either file changes.
void TestUntouchedChains::readOnlySetIsOnlyReported()
{
    QFETCH(bool, comment);
    QFETCH(QList<int>, flips);
    QFETCH(int, copiedOver);
    untouchedchains::Set s(comment);
    untouchedchains::applyFlips(s, flips);
    if (copiedOver == 1)
        s.copyOverflow(3, 1);
    else if (copiedOver > 0)
        s.copyOverflow(9, copiedOver);
    QCOMPARE(s.ref.openFile(QIODevice::ReadOnly), int(QIODevice::ReadOnly));
    QCOMPARE(s.ovf.openFile(QIODevice::ReadOnly), int(QIODevice::ReadOnly));
    const QByteArray refBefore = TestSupport::readAll(s.ref.fileName());
    const QByteArray ovfBefore = TestSupport::readAll(s.ovf.fileName());
    DataFileCheck c(s.ref, s.ovf, nullptr);
    QCOMPARE(s.check(&c).at(2), false);
    QCOMPARE(c.notRepaired().at(2), true);
    QVERIFY2(c.readOnlyReport().contains(QStringLiteral("broken overflow chains")),
        qPrintable(c.readOnlyReport()));
    QCOMPARE(TestSupport::readAll(s.ref.fileName()), refBefore);
    QCOMPARE(TestSupport::readAll(s.ovf.fileName()), ovfBefore);
}

Q_DECLARE_METATYPE(QList<untouchedchains::ShapeDamage>)

// Where two chains meet and both records read whole on through the overflow records there,
// the disk still tells whose they are: the letters that go on from a record's text into
// them, or a deleted record against a live one. The untouched record keeps its text to the
// letter and is named nowhere; the damaged one is cut before them or keeps its own text; no
// record holds another's. The rows: two bits of one next link send record 3's chain into
// record 9's second overflow record (and its head into record 10's first); record 10's second
// overflow record written over record 12's (and record 9's first over record 3's); one bit of
// deleted record 4's first next link sends it into record 2's only overflow record (and one
// of record 2's head into record 4's last). Where the damaged record's own overflow records
// are still in use and reached by nothing, it is linked to them again and keeps its text.
void TestUntouchedChains::meetingChainsKeepUntouchedRecord_data()
{
    using untouchedchains::ShapeDamage;
    QTest::addColumn<QList<ShapeDamage>>("damage");
    QTest::addColumn<QList<int>>("damaged");
    QTest::addColumn<bool>("mended");
    QTest::newRow("a: next link two bits onto another's second")
        << QList<ShapeDamage> { { ShapeDamage::Next, 4, 3 ^ 10 } } << QList<int> { 3 } << true;
    QTest::newRow("a: head two bits onto another's first")
        << QList<ShapeDamage> { { ShapeDamage::Head, 3, 4 ^ 14 } } << QList<int> { 3 } << true;
    QTest::newRow("b: second overflow written over another's second")
        << QList<ShapeDamage> { { ShapeDamage::Copy, 13, 16 } } << QList<int> { 12 } << false;
    QTest::newRow("b: first overflow written over another's first")
        << QList<ShapeDamage> { { ShapeDamage::Copy, 11, 4 } } << QList<int> { 3 } << false;
    QTest::newRow("c: deleted record's next link one bit onto a live record's")
        << QList<ShapeDamage> { { ShapeDamage::Next, 6, 5 ^ 1 } } << QList<int> { 4 } << true;
    QTest::newRow("c: live record's head one bit onto a deleted record's last")
        << QList<ShapeDamage> { { ShapeDamage::Head, 2, 1 ^ 5 } } << QList<int> { 2 } << true;
}

void TestUntouchedChains::meetingChainsKeepUntouchedRecord()
{
    using untouchedchains::ShapeDamage;
    QFETCH(QList<ShapeDamage>, damage);
    QFETCH(QList<int>, damaged);
    QFETCH(bool, mended);
    untouchedchains::ShapeSet s;
    const QVector<int> chains[untouchedchains::Records + 1] = { {}, {}, { 1 }, { 4, 3, 2 },
        { 6, 5 }, { 7 }, { 8 }, {}, {}, { 11, 10, 9 }, { 14, 13, 12 }, {}, { 17, 16, 15 } };
    for (int k = 1; k <= untouchedchains::Records; ++k)
        QCOMPARE(s.chains[k], chains[k]);
    for (const ShapeDamage& d : damage) {
        if (d.kind == ShapeDamage::Copy) {
            s.copyOverflow(d.n, d.value);
            continue;
        }
        for (int b = 0; b < 16; ++b) {
            if (d.value & (1 << b))
                s.flip(d.kind == ShapeDamage::Head ? s.ref : s.ovf,
                    d.kind == ShapeDamage::Head ? int(RefRecordLength) : int(OvfRecordLength), d.n,
                    d.kind == ShapeDamage::Head ? 2 * UnitFirstOverflow : 2, b);
        }
    }
    // Both records read whole on through the overflow records where their chains meet.
    for (int k = 1; k <= untouchedchains::Records; ++k)
        QCOMPARE(DataFileCheck::recordState(s.ref, s.ovf, k), DataFileCheck::RecordWhole);
    QVector<bool> untouched(untouchedchains::Records + 1, true);
    for (int k : damaged)
        untouched[k] = false;
    const QVector<QVector<int>> walks = untouchedchains::walksOf(s);
    DataFileCheck c(s.ref, s.ovf, nullptr);
    QCOMPARE(s.check(&c).at(2), false);
    untouchedchains::verifyChecked(s, c, untouched, walks, { 4 });
    // A damaged record whose own overflow records are still in use, reached by nothing, is
    // linked to them again; one whose overflow record was written over is cut.
    for (int k : damaged) {
        tagDataItems after;
        QVERIFY(s.read(k, &after));
        QCOMPARE(ChainSetFixture::sameItems(after, s.before[k]), mended);
        QCOMPARE(c.recordsRelinked().contains(k), mended);
    }
}

// Three hundred damaged sets of real-shaped records drawn from fixed seeds, a hundred of each
// damage: no untouched live record loses a letter or is cut, every record the check changed is
// named, and a second check finds the set sound.
void TestUntouchedChains::realRecordsKeepUntouchedText()
{
    int sets = 0;
    int lost = 0;
    QStringList found;
    for (int kind = 0; kind < 3; ++kind) {
        for (quint32 seed = 1; sets < 100 * (kind + 1); ++seed) {
            const untouchedchains::RealOutcome outcome
                = untouchedchains::checkReal(1000 * quint32(kind) + seed, kind);
            if (!outcome.placed)
                continue;
            ++sets;
            lost += outcome.untouchedLost;
            if (!outcome.wrong.isEmpty())
                found << QStringLiteral("%1, seed %2: %3")
                             .arg(QString::fromLatin1(untouchedchains::realDamageName(kind)))
                             .arg(1000 * kind + seed)
                             .arg(outcome.wrong.join(QStringLiteral("; ")));
        }
    }
    qInfo("%d sets: %d untouched live records lost text; %d sets with a fault", sets, lost,
        int(found.size()));
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

// The three shapes that cost an untouched record its text, with real-shaped records: garbage
// in the first sector of record 4's first overflow record, where its note runs on through
// record 5's only overflow record one bit from its head; two changed bits in the chain of
// deleted record 11, a tie with live record 12; a torn sector in record 1 beside two changed
// bits in each of the heads of records 6 and 12, where record 7 (record 1's twin) is reached
// by nothing. The untouched record reads as before, is not cut and is named as kept; every
// record the check changed is named; the files as found are kept in "checked", byte for byte;
// a second check finds the set sound.
void TestUntouchedChains::realShapesKeepUntouchedRecord_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("untouched");
    QTest::newRow("garbage in the first sector, a note that runs on")
        << int(untouchedchains::TornFirstSector) << quint32(0) << 5;
    QTest::newRow("two bits in a deleted record's chain")
        << int(untouchedchains::DeletedTwoBits) << quint32(1035) << 12;
    QTest::newRow("a torn sector and two heads with two bits each")
        << int(untouchedchains::SeveralPointers) << quint32(2070) << 7;
}

void TestUntouchedChains::realShapesKeepUntouchedRecord()
{
    QFETCH(int, kind);
    QFETCH(quint32, seed);
    QFETCH(int, untouched);
    std::unique_ptr<RealChains::RealSet> made;
    if (seed == 0) {
        auto* set = new untouchedchains::TornFirstSectorSet;
        made.reset(set);
        QCOMPARE(set->chains[4], QVector<int>({ 6, 5 }));
        QCOMPARE(set->chains[5], QVector<int>({ 7 }));
        QVERIFY(set->readsWholeFrom(4, 7));
        QVERIFY(set->readsWholeFrom(5, 5));
        set->tearFirstSector(6);
        QCOMPARE(set->head(4), 6);
    } else {
        made.reset(new RealChains::RealSet(seed, 18, 4));
        QVERIFY(untouchedchains::damageReal(*made, kind));
    }
    RealChains::RealSet& s = *made;
    QVERIFY(s.isUntouched(untouched));
    QVERIFY(!s.isDeleted(untouched));
    QVERIFY(!s.chains[untouched].isEmpty());
    QTemporaryDir settings;
    const QByteArray asFound[2]
        = { TestSupport::readAll(s.ref.fileName()), TestSupport::readAll(s.ovf.fileName()) };
    QVector<int> cut;
    QVector<int> kept;
    QVector<int> relinked;
    QString notes;
    const DataFileCheckRun run
        = untouchedchains::runCheck(s, settings.path(), [&](const DataFileCheck& c) {
              cut = c.recordsCut();
              kept = c.recordsKeptInDoubt();
              relinked = c.recordsRelinked();
              notes = c.notes();
          });
    QVERIFY(run.checked);
    QVERIFY2(run.notWritten.isEmpty(), qPrintable(run.notWritten));
    QCOMPARE(run.results.value(2), false);
    tagDataItems after;
    QVERIFY(s.read(untouched, &after));
    QVERIFY2(untouchedchains::sameItems(after, s.before[untouched]) && !cut.contains(untouched),
        qPrintable(notes));
    // Record 4 went on in its torn overflow record, which no changed bit explains: nothing
    // weighs on record 5, which is named nowhere, and record 4 is cut there.
    const bool torn = seed == 0;
    QVERIFY2(kept.contains(untouched) != torn, qPrintable(notes));
    QVERIFY2(untouchedchains::named(notes, untouched) != torn, qPrintable(notes));
    if (torn) {
        QVERIFY2(cut.contains(4) && !relinked.contains(4), qPrintable(notes));
        QVERIFY(s.read(4, &after));
        QVERIFY(RealChains::ownBeginning(s.before[4], after));
    }
    for (int k = 1; k <= s.records(); ++k) {
        QVERIFY(s.read(k, &after));
        if (!untouchedchains::sameItems(after, s.before[k]))
            QVERIFY2(cut.contains(k) || relinked.contains(k) || s.torn.contains(k),
                qPrintable(QStringLiteral("record %1 changed, not named\n%2").arg(k).arg(notes)));
        if (cut.contains(k))
            QVERIFY2(untouchedchains::named(notes, k), qPrintable(notes));
    }
    // What the check changed can be undone from the files as it found them.
    QVERIFY(!run.keptCopy.isEmpty());
    // Each file the check changed is kept as found; one it did not is as found.
    for (int i = 0; i < 2; ++i) {
        const QString file = i == 0 ? s.ref.fileName() : s.ovf.fileName();
        const QString copy = run.keptCopy + QLatin1Char('/') + QFileInfo(file).fileName();
        QCOMPARE(TestSupport::readAll(QFileInfo::exists(copy) ? copy : file), asFound[i]);
    }
    QVERIFY(TestSupport::readAll(s.ovf.fileName()) != asFound[1]
        || TestSupport::readAll(s.ref.fileName()) != asFound[0]);

    DataFileCheck second(s.ref, s.ovf, nullptr);
    QVERIFY2(s.check(&second) == QVector<bool>(4, true), qPrintable(second.notes()));
    QVERIFY2(second.notes().isEmpty(), qPrintable(second.notes()));
}

// Low bits of pointers flipped as a failing controller or memory leaves them, in sets of
// real-shaped records (long abstracts and notes that run on, twins and near-twins), a hundred
// seeds a row: every pointer, every head, half the heads, one head. Chains then pair off one
// to one, each looking whole. Every record that ends holding text other than its own is named
// in the check's lists, every record it changed is named, no untouched live record loses text,
// and a second check finds the set sound.
void TestUntouchedChains::lowBitFlipsNameEveryForeignRecord_data()
{
    QTest::addColumn<int>("shape");
    for (int shape = 0; shape < 4; ++shape)
        QTest::newRow(untouchedchains::lowBitName(shape)) << shape;
}

void TestUntouchedChains::lowBitFlipsNameEveryForeignRecord()
{
    QFETCH(int, shape);
    QStringList found;
    int foreign = 0;
    int kept = 0;
    for (quint32 seed = 1; seed <= 100; ++seed) {
        RealChains::RealSet s(seed, 18, 4);
        untouchedchains::flipLowBits(s, shape);
        DataFileCheck c(s.ref, s.ovf, nullptr);
        s.check(&c);
        kept += c.recordsKeptInDoubt().size();
        for (int k = 1; k <= s.records(); ++k) {
            tagDataItems after;
            if (s.read(k, &after) && !RealChains::ownBeginning(s.before[k], after))
                ++foreign;
        }
        untouchedchains::RealOutcome outcome;
        outcome.wrong = untouchedchains::foreignUnnamed(s, c);
        for (QString& w : outcome.wrong)
            w += QStringLiteral(" holds another's text, not named");
        untouchedchains::judgeReal(s, c, &outcome);
        if (!outcome.wrong.isEmpty())
            found << QStringLiteral("seed %1: %2").arg(seed).arg(outcome.wrong.join(QStringLiteral("; ")));
    }
    qInfo("%d records with another's text, %d kept in doubt; %d sets with a fault", foreign, kept,
        int(found.size()));
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

// Two heads one bit apart, each flipped in that bit, with no other damage: the two records
// read whole through each other's overflow record, every pointer reaches one overflow record
// in use and every walk ends as the store ends one. Nothing on the disk tells this set from
// one stored so (the overflow file keeps no owner of its records, and a last item takes any
// text up to a terminator), so the check finds it sound and names neither record.
void TestUntouchedChains::exchangedHeadsAloneAreNotSeen()
{
    for (quint32 seed = 1; seed <= 50; ++seed) {
        RealChains::RealSet s(seed, 18, 0);
        int a = 0;
        int b = 0;
        for (int k = 1; k <= s.records() && a == 0; ++k) {
            for (int j = 1; j <= s.records(); ++j) {
                if (s.chains[k].size() == 1 && s.chains[j].size() == 1
                    && s.chains[j].first() == (s.chains[k].first() ^ 1)
                    && !untouchedchains::sameItems(s.before[k], s.before[j])) {
                    a = k;
                    b = j;
                    break;
                }
            }
        }
        if (a == 0)
            continue;
        s.flip(true, a, 1);
        s.flip(true, b, 1);
        if (DataFileCheck::recordState(s.ref, s.ovf, a) != DataFileCheck::RecordWhole
            || DataFileCheck::recordState(s.ref, s.ovf, b) != DataFileCheck::RecordWhole)
            continue;
        tagDataItems after;
        QVERIFY(s.read(a, &after));
        QVERIFY(!RealChains::ownBeginning(s.before[a], after));
        DataFileCheck c(s.ref, s.ovf, nullptr);
        const QVector<bool> results = s.check(&c);
        QCOMPARE(results, QVector<bool>(4, true));
        QEXPECT_FAIL("", "two heads exchanged by one bit each, with no other damage, leave a set "
                         "no check can tell from one stored so",
            Abort);
        QVERIFY(c.recordsKeptInDoubt().contains(a) && c.recordsKeptInDoubt().contains(b));
    }
    QSKIP("no seed gave two records that read whole through each other's overflow record");
}

// Two shapes where a record still ends holding another's text without being named. One head
// flipped onto its neighbour's only overflow record (records 9 and 10 of seed 7073): both read
// whole through either, and the relinking gives record 9, whose pointer was intact, record
// 10's overflow record, naming 9 as mended; record 10 keeps 9's and is named nowhere. Every
// pointer flipped in bit 1 among 60 records (seed 7029): record 58 reads whole through record
// 57's first overflow record and its own last, one bit from a bit the damage shows in too few
// pointers to be weighed.
void TestUntouchedChains::lowBitFlipsOneByOne_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("bit");
    QTest::addColumn<int>("unnamed");
    QTest::addColumn<bool>("named");
    // Records 9 and 10 read whole through 9's overflow record and one bit from 10's: which
    // one's head changed cannot be told, so both are named.
    QTest::newRow("one head onto its neighbour's")
        << quint32(7073) << 18 << int(untouchedchains::OneHead) << 0 << 10 << true;
    QTest::newRow("every pointer, bit 1, sixty records")
        << quint32(7029) << 60 << int(untouchedchains::EveryPointer) << 1 << 58 << false;
}

void TestUntouchedChains::lowBitFlipsOneByOne()
{
    QFETCH(quint32, seed);
    QFETCH(int, records);
    QFETCH(int, shape);
    QFETCH(int, bit);
    QFETCH(int, unnamed);
    QFETCH(bool, named);
    RealChains::RealSet s(seed, records, records / 5);
    untouchedchains::flipLowBits(s, shape, bit);
    DataFileCheck c(s.ref, s.ovf, nullptr);
    s.check(&c);
    tagDataItems after;
    QVERIFY(s.read(unnamed, &after));
    QVERIFY(!RealChains::ownBeginning(s.before[unnamed], after));
    if (!named)
        QEXPECT_FAIL(
            "", "a record holding another's text that no rule of the check names yet", Abort);
    QVERIFY2(untouchedchains::foreignUnnamed(s, c).isEmpty(),
        qPrintable(untouchedchains::foreignUnnamed(s, c).join(QStringLiteral("; "))));
}

VORN_TEST_GUILESS_MAIN(TestUntouchedChains)
#include "tst_untouchedchains.moc"
