#include "datafile.h"
#include "datafilecheck.h"
#include "realchainfixture.h"
#include "recordimage.h"
#include "refheader.h"

#include <QtTest>

// Damage shapes an ordinary user meets, in sets of real-shaped records, against an oracle of
// what each record held as stored and as found that knows nothing of the check: a sector of
// garbage in the first, a middle or the last overflow record of a chain; a chain's end link
// changed in two bits beside a zeroed sector of another chain; a pointer changed in two bits
// into the middle of a chain no damage reached. Each record the damage did not reach reads
// as stored and is neither cut nor linked again; each damaged record keeps every unit of
// text that lies before the damage, each item the beginning of its own (never text spliced
// from two places), and is named as cut, never as keeping its text; a second check finds
// nothing.
namespace chaindamage
{

using RealChains::RealSet;

enum Shape {
    TornFirst,
    TornMiddle,
    TornLast,
    // Garbage in the first overflow record of a chain whose second lies one bit from it.
    TornFirstBitFromNext,
    // The same where a note starts in the records-file part and runs on into both.
    TornFirstOfNote,
    EndLinkAndZeroedSector,
    TwoBitsIntoChain,
    // The same where the record whose pointer changed reads whole through the other's rest.
    TwoBitsIntoChainBothWhole
};

// Per item: the unit where its text starts in the image the store writes for items (0 for
// the items of fixed place, which the records-file part holds whole).
QVector<int> itemStarts(const tagDataItems& items)
{
    tagRefData image;
    image.clear();
    const quint16 head[4] = { 0, 0, 0, 0 };
    encodeImage(items, head, 2, items.item[0], &image);
    QVector<int> starts(StoredItemCount, 0);
    starts[1] = UnitAuthors;
    const int variable[8] = { 2, 3, 4, 5, 6, 7, 10, 11 };
    for (int k = 0; k < 8; ++k)
        starts[variable[k]] = image.unit(UnitOffsets + k);
    return starts;
}

// What a record whose text is whole up to unit cut holds as found there: every item up to
// that unit, nothing of the overflow records at and after the damage.
tagDataItems heldBefore(const tagDataItems& stored, int cut)
{
    const QVector<int> starts = itemStarts(stored);
    tagDataItems held = stored;
    for (int i = 0; i < StoredItemCount; ++i) {
        if (starts[i] > 0)
            held.item[i] = stored.item[i].left(qMax(0, cut - starts[i]));
    }
    return held;
}

// The first unit of overflow piece p of a chain (0: the records-file part).
int pieceStart(int p)
{
    return (RefRecordLength + p * OvfPieceBytes) / 2;
}

// Whether every item of after holds at least the text of the same item of held.
bool holdsAll(const tagDataItems& after, const tagDataItems& held)
{
    for (int i = 0; i < StoredItemCount; ++i) {
        if (after.item[i].size() < held.item[i].size())
            return false;
    }
    return true;
}

bool sameItems(const tagDataItems& a, const tagDataItems& b)
{
    for (int i = 0; i < StoredItemCount; ++i) {
        if (a.item[i] != b.item[i])
            return false;
    }
    return true;
}

QString describe(const tagDataItems& a, const tagDataItems& b)
{
    for (int i = 0; i < StoredItemCount; ++i) {
        if (a.item[i] != b.item[i])
            return QStringLiteral("item %1: %2 units, expected %3 (\"%4\" / \"%5\")")
                .arg(i)
                .arg(a.item[i].size())
                .arg(b.item[i].size())
                .arg(a.item[i].right(20), b.item[i].right(20));
    }
    return QString();
}

// A set with its damage put in, and what the oracle expects.
struct Damaged {
    std::unique_ptr<RealSet> set;
    // Per damaged record: the unit from which its text is lost.
    QHash<int, int> cutAt;
};

void zeroFirstSector(RealSet& s, int v)
{
    QByteArray r(OvfRecordLength, '\0');
    s.ovf.getRec(r.data(), OvfRecordLength, v);
    r.replace(0, 512, QByteArray(512, '\0'));
    s.ovf.putRec(r.constData(), OvfRecordLength, v);
    s.touched << s.ownerOf(v);
}

// Garbage in the first sector of overflow record v, never reading as a record in use.
void tearFirstSector(RealSet& s, int v)
{
    s.tear(v);
    if (s.ovf.getLink(v) == 0)
        s.ovf.putLink(v, 12345);
}

int bitsApart(int a, int b)
{
    return int(qPopulationCount(quint16(a ^ b)));
}

// Places shape in a set of seed; false when the set has no place for it.
bool place(Damaged* d, Shape shape, quint32 seed)
{
    d->set.reset(new RealSet(seed, 18, 3));
    RealSet& s = *d->set;
    const auto live = [&](int least) {
        QVector<int> found;
        for (int k = 1; k <= s.records(); ++k) {
            if (!s.isDeleted(k) && s.chains[k].size() >= least)
                found << k;
        }
        return found;
    };
    const auto damage = [&](int k, int piece) { d->cutAt.insert(k, pieceStart(piece)); };
    if (shape <= TornLast) {
        const QVector<int> three = live(3);
        if (three.isEmpty())
            return false;
        const int k = three[int(seed % quint32(three.size()))];
        const int piece = shape == TornFirst ? 0
            : shape == TornMiddle            ? 1
                                             : int(s.chains[k].size()) - 1;
        tearFirstSector(s, s.chains[k][piece]);
        damage(k, piece);
        return true;
    }
    if (shape == TornFirstBitFromNext) {
        for (int k : live(2)) {
            if (bitsApart(s.chains[k][0], s.chains[k][1]) != 1)
                continue;
            tearFirstSector(s, s.chains[k][0]);
            damage(k, 0);
            return true;
        }
        return false;
    }
    if (shape == TornFirstOfNote) {
        // Records of a short abstract and a long note, until one's first two overflow records
        // lie one bit apart.
        for (int tries = 0; tries < 12; ++tries) {
            tagDataItems items = RealChains::paper(s.random, 100 + tries);
            items.item[6] = RealChains::prose(s.random, 300);
            // Two or three overflow records in turn, so that their numbers do not keep one
            // parity.
            items.item[11] = RealChains::prose(s.random, 3000 + (tries % 2) * 1100);
            s.add(items);
            const int k = s.ref.recordCount();
            s.before.resize(k + 1);
            s.chains.resize(k + 1);
            s.read(k, &s.before[k]);
            s.chains[k] = s.chainOf(k);
            if (s.chains[k].size() < 2 || bitsApart(s.chains[k][0], s.chains[k][1]) != 1)
                continue;
            tearFirstSector(s, s.chains[k][0]);
            damage(k, 0);
            return true;
        }
        return false;
    }
    if (shape == EndLinkAndZeroedSector) {
        const QVector<int> one = live(1);
        const QVector<int> two = live(2);
        if (one.isEmpty() || two.size() < 2)
            return false;
        const int a = one.last();
        int b = two.first() != a ? two.first() : two[1];
        // -1 becomes -258: two bits of the end link of a's chain.
        s.flip(false, s.chains[a].last(), 0x0101);
        zeroFirstSector(s, s.chains[b][1]);
        damage(b, 1);
        return true;
    }
    // A pointer of record x changed in two bits into the middle of record r's chain.
    const bool bothWhole = shape == TwoBitsIntoChainBothWhole;
    for (int x : live(1)) {
        for (int p = 0; p < s.chains[x].size(); ++p) {
            const int value = p == 0 ? s.head(x) : s.next(s.chains[x][p - 1]);
            for (int r : live(2)) {
                if (r == x)
                    continue;
                for (int q = 1; q < s.chains[r].size(); ++q) {
                    if (bitsApart(value, s.chains[r][q]) != 2)
                        continue;
                    const bool isHead = p == 0;
                    const int n = isHead ? x : s.chains[x][p - 1];
                    s.setWord(isHead, n, s.chains[r][q]);
                    const bool whole
                        = DataFileCheck::recordState(s.ref, s.ovf, x) == DataFileCheck::RecordWhole;
                    s.setWord(isHead, n, value);
                    if (whole != bothWhole)
                        continue;
                    s.flip(isHead, n, value ^ s.chains[r][q]);
                    damage(x, p);
                    return true;
                }
            }
        }
    }
    return false;
}

} // namespace chaindamage

class TestChainDamage : public QObject
{
    Q_OBJECT
private slots:
    void damageCutsOnlyWhereItIs_data();
    void damageCutsOnlyWhereItIs();
};

void TestChainDamage::damageCutsOnlyWhereItIs_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<quint32>("seed");
    const char* const names[] = { "garbage in the first overflow record",
        "garbage in a middle overflow record", "garbage in the last overflow record",
        "garbage in the first overflow record, one bit from the next",
        "garbage in the first overflow record of a long note",
        "end link two bits off and a zeroed sector", "two bits into an untouched chain",
        "two bits into an untouched chain, both reading whole" };
    for (int shape = 0; shape < 8; ++shape) {
        for (quint32 seed : { 3u, 17u, 41u, 97u, 123u, 256u, 1001u, 4242u }) {
            QTest::addRow("%s, seed %u", names[shape], seed) << shape << seed;
        }
    }
}

void TestChainDamage::damageCutsOnlyWhereItIs()
{
    using namespace chaindamage;
    QFETCH(int, shape);
    QFETCH(quint32, seed);
    Damaged d;
    QVERIFY2(place(&d, Shape(shape), seed), "no place for the damage in this set");
    RealSet& s = *d.set;
    DataFileCheck c(s.ref, s.ovf, nullptr);
    s.check(&c);
    const QString notes = c.notes();
    QVERIFY2(c.allRepaired(), qPrintable(notes));
    for (int k = 1; k <= s.records(); ++k) {
        tagDataItems after;
        QVERIFY2(s.read(k, &after), qPrintable(QStringLiteral("record %1 unreadable").arg(k)));
        const QString what = QStringLiteral("record %1: ").arg(k);
        // Never both cut and said to keep all its text.
        QVERIFY2(!c.recordsCut().contains(k)
                || (!c.recordsKeptInDoubt().contains(k) && !c.recordsRelinked().contains(k)),
            qPrintable(what + QStringLiteral("both cut and kept whole\n") + notes));
        if (!d.cutAt.contains(k)) {
            // Not damaged: as stored, never cut or linked again.
            QVERIFY2(sameItems(after, s.before[k]),
                qPrintable(what + describe(after, s.before[k]) + QLatin1Char('\n') + notes));
            QVERIFY2(!c.recordsCut().contains(k) && !c.recordsRelinked().contains(k),
                qPrintable(what + QStringLiteral("cut or linked again\n") + notes));
            continue;
        }
        // Damaged: given back whole where a link was mended; otherwise each item the
        // beginning of its own, holding every unit before the damage, and named as cut.
        if (sameItems(after, s.before[k])) {
            QVERIFY2(!c.recordsCut().contains(k),
                qPrintable(what + QStringLiteral("named cut, though whole\n") + notes));
            continue;
        }
        const tagDataItems held = heldBefore(s.before[k], d.cutAt.value(k));
        QVERIFY2(RealChains::ownBeginning(s.before[k], after) && holdsAll(after, held),
            qPrintable(what + describe(after, held) + QLatin1Char('\n') + notes));
        QVERIFY2(c.recordsCut().contains(k) && !c.recordsRelinked().contains(k),
            qPrintable(what + QStringLiteral("not named as cut\n") + notes));
        QVERIFY2(!c.recordsKeptInDoubt().contains(k),
            qPrintable(what + QStringLiteral("both cut and kept whole\n") + notes));
    }
    DataFileCheck second(s.ref, s.ovf, nullptr);
    QVERIFY2(s.check(&second) == QVector<bool>(4, true), qPrintable(second.notes()));
    QVERIFY2(second.notes().isEmpty(), qPrintable(second.notes()));
}

VORN_TEST_GUILESS_MAIN(TestChainDamage)
#include "tst_chaindamage.moc"
