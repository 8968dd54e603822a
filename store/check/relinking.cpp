// The relinking pass: a pointer one flipped bit sent elsewhere is written again where the
// bits and the text tell its value, and put back where more than one pointer changed.
#include "checkparts.h"
#include "datafile.h"
#include "datafilecheck.h"
#include "recordimage.h"
#include "refheader.h"

#include <QHash>
#include <QPair>
#include <QVector>
#include <vector>

using namespace CheckParts;

namespace
{
// How a pointer of a chain was found broken and what it is mended to.
struct Relink {
    int record = 0;
    int position = 0; // 0: the overflow head; p: the next link of the chain's p-th record
    int value = 0;
    QVector<int> chain; // the chain it then makes
};

// What the values one bit from a record's pointers offer it.
struct RelinkOptions {
    QVector<Relink> options;
    // Per option: the unreached records lead back to the very record the pointer reaches.
    QVector<bool> bridging;
    // An unreached run whose last link leads nowhere, one bit from another it reads whole
    // through too: two links may have changed.
    bool twoLinks = false;
    // Other records whose rests this one reads whole through, each with where, and those of
    // them at which nothing shows damage.
    QVector<QPair<int, int>> contestants;
    QVector<int> keptWhole;
};
} // namespace

// The relinking's view of the chains as found: every record's walk, what reaches each
// overflow record, and the candidates found.
struct DataFileCheck::RelinkSearch {
    explicit RelinkSearch(DataFileCheck& check)
        : c(check)
        , records(int(check.refInfo.size()) - 1)
        , overflows(int(check.ovfInfo.size()) - 1)
    {
    }

    bool readTables();
    QVector<int> walk(int n, QVector<int> chain, int* end) const;
    bool readsWholeNow(int r);
    int meeting(int r) const;
    bool alternativeAt(int o, int q);
    void findCopies();
    void considerRecord(int r);
    RelinkOptions optionsFor(int r, int breakAt);
    void weighRest(int r, int p, int value, RelinkOptions* found);
    void weighRun(int r, int p, int value, RelinkOptions* found);
    bool twoLinksFrom(int r, int p, const QVector<int>& mendedChain, int end);
    bool lettersBreakOff(const Relink& m);
    int relinkFound();

    DataFileCheck& c;
    const int records;
    const int overflows;
    QVector<QVector<int>> walked;
    QVector<int> ends;
    // Per overflow record: the walks that reach it, whether none does, the overflow records
    // in use that link to it, and the walks that reach it where more than one does.
    QVector<int> claims;
    QVector<bool> unreached;
    QVector<int> pointedAt;
    QVector<QVector<int>> reachers;
    // The one record whose walk reaches each overflow record only it reaches.
    QVector<int> ownerAt;
    // Whether a record reads whole through its walk as it is, asked once.
    QVector<int> wholeNow;
    // Per record and position: whether it has its own run one bit away; found once.
    QHash<qint64, bool> alternatives;
    // Records written over with another's overflow record, and the record whose bytes the
    // copy holds.
    QVector<bool> byCopy;
    QVector<Relink> found;
    QVector<int> taken;
    // Per overflow record where walks meet: how many of the records that reach it there
    // have a value to be linked to instead.
    QVector<int> mended;
};

// A pointer with one flipped bit leaves the rest of its chain in use and reached by no chain.
// A record has a broken pointer when it does not read whole as it is, or when its walk runs
// into overflow records another record reaches too and that one reads whole as well (either
// pointer may be the changed one); a record whose walk reads whole and is its own, deleted
// or not, keeps it. The pointer where its walk breaks (out of range, onto a free record,
// into a loop or another record's chain) is tried with each of its bits flipped back; a walk
// that holds together has every pointer tried. A value is a candidate when it starts a run
// of unreached overflow records that no overflow record in use links to (a pointer's own
// target had no other pointer), continued by unreached ones or this record's own further
// ones, that ends with -1 and through which the record reads whole. A record that reads
// whole as it is through its own chain is only named when a run leads back to the very
// record one of its pointers reaches (the pointer may have skipped it), never linked again:
// so is what an earlier repair leaves. A record with exactly one candidate, whose overflow
// records no other record's candidate takes and where no other record meeting it has a
// candidate too, is linked again where its letters break off at none of that chain's
// overflow records, and kept so only when the store then reads it whole; otherwise its
// pointer is put back and the chain is cut as any broken one (before an overflow record of
// its walk its letters break off at). So a check after a repair, when every record reads
// whole through its own chain, links nothing again. Returns how many were.
int DataFileCheck::relinkFlippedPointers()
{
    contestedAt.clear();
    contestedWith.clear();
    lettersOffAt.clear();
    RelinkSearch search(*this);
    if (!repairing || search.records == 0 || search.overflows == 0 || !search.readTables())
        return 0;
    contestedAt.fill(0, search.records + 1);
    contestedWith.fill(0, search.records + 1);
    search.findCopies();
    for (int r = 1; r <= search.records; ++r)
        search.considerRecord(r);
    return search.relinkFound();
}

// The overflow records in use from n on, after chain, as far as they hold together; end
// receives the link the walk stopped at.
QVector<int> DataFileCheck::RelinkSearch::walk(int n, QVector<int> chain, int* end) const
{
    while (n >= 1 && n <= overflows && c.ovfInfo[n].link == 0 && !chain.contains(n)
        && chain.size() < chainLimit()) {
        chain.append(n);
        n = c.ovfInfo[n].next;
    }
    *end = n;
    return chain;
}

// Walks every record and finds what reaches each overflow record; false when no overflow
// record in use is left unreached, and nothing can be linked.
bool DataFileCheck::RelinkSearch::readTables()
{
    walked.fill(QVector<int>(), records + 1);
    ends.fill(0, records + 1);
    claims.fill(0, overflows + 1);
    for (int r = 1; r <= records; ++r) {
        // A head that should be 0 claims nothing: it is cleared.
        walked[r] = c.textInRecord[r] ? QVector<int>() : walk(c.rawHead[r], {}, &ends[r]);
        for (int n : walked[r])
            ++claims[n];
    }
    unreached.fill(false, overflows + 1);
    bool any = false;
    for (int v = 1; v <= overflows; ++v) {
        unreached[v] = c.ovfInfo[v].link == 0 && claims[v] == 0;
        any = any || unreached[v];
    }
    if (!any)
        return false;
    pointedAt.fill(0, overflows + 1);
    for (int v = 1; v <= overflows; ++v) {
        const int n = c.ovfInfo[v].next;
        if (c.ovfInfo[v].link == 0 && n >= 1 && n <= overflows && n != v)
            ++pointedAt[n];
    }
    reachers.fill(QVector<int>(), overflows + 1);
    for (int r = 1; r <= records; ++r) {
        for (int n : walked[r]) {
            if (claims[n] > 1)
                reachers[n] << r;
        }
    }
    wholeNow.fill(-1, records + 1);
    ownerAt.fill(0, overflows + 1);
    for (int r = 1; r <= records; ++r) {
        for (int n : walked[r]) {
            if (claims[n] == 1)
                ownerAt[n] = r;
        }
    }
    taken.fill(0, overflows + 1);
    mended.fill(0, overflows + 1);
    return true;
}

bool DataFileCheck::RelinkSearch::readsWholeNow(int r)
{
    if (wholeNow[r] < 0) {
        const bool ended = walked[r].isEmpty() ? c.rawHead[r] == 0 : ends[r] == -1;
        wholeNow[r] = ended && c.decodesWhole(r, walked[r]) ? 1 : 0;
    }
    return wholeNow[r] == 1;
}

// Where a walk first meets another record's: from there on the two walks are one.
int DataFileCheck::RelinkSearch::meeting(int r) const
{
    for (int i = 0; i < walked[r].size(); ++i) {
        if (claims[walked[r][i]] > 1)
            return i;
    }
    return -1;
}

// Whether record o, at position q of its walk, has a pointer one bit away from a run of
// unreached records through which it reads whole too, and which its letters do not tell
// apart from its chain; found once for each.
bool DataFileCheck::RelinkSearch::alternativeAt(int o, int q)
{
    const qint64 key = qint64(o) * (MaxChainPieces + 1) + q;
    const auto known = alternatives.constFind(key);
    if (known != alternatives.constEnd())
        return *known;
    bool found = false;
    const QVector<int>& chain = walked[o];
    const quint16 value = quint16(q == 0 ? c.rawHead[o] : c.ovfInfo[chain[q - 1]].next);
    for (int b = 0; b < 16; ++b) {
        const int v = qint16(quint16(value ^ (1u << b)));
        if (v < 1 || v > overflows || !unreached[v] || pointedAt[v] > 0)
            continue;
        int end = 0;
        const QVector<int> other = walk(v, chain.mid(0, q), &end);
        bool alone = end == -1;
        for (int i = q; alone && i < other.size(); ++i)
            alone = unreached[other[i]];
        // A run that reads the same for it (a twin's) gives it nothing but its own text.
        if (alone && c.decodesWhole(o, other) && !c.lettersTellOwn(o, chain, q, v)
            && !c.sameText(o, chain, o, other)) {
            found = true;
            break;
        }
    }
    alternatives.insert(key, found);
    return found;
}

// A record written over with another's overflow record, and the record whose bytes the
// copy holds: neither has a changed bit to mend, and the copy's link tells nothing of
// another's chain. The other keeps its chain; the copy's is cut before it.
void DataFileCheck::RelinkSearch::findCopies()
{
    QVector<int> twinWalker;
    const QVector<int> copyAt = c.copiesIn(walked, &twinWalker);
    byCopy.fill(false, records + 1);
    for (int r = 1; r <= records; ++r) {
        if (copyAt[r] >= 0
            && c.holdsTheCopy(r, twinWalker[r], walked, copyAt[r], readsWholeNow(r),
                readsWholeNow(twinWalker[r]))) {
            byCopy[r] = true;
            byCopy[twinWalker[r]] = true;
        }
    }
}

void DataFileCheck::RelinkSearch::considerRecord(int r)
{
    if (c.textInRecord[r] || byCopy[r])
        return;
    const QVector<int>& chain = walked[r];
    // Where the walk breaks: at the first record another chain reaches too, or after
    // its last; -1 when it holds together.
    int breakAt = meeting(r);
    const bool ended = chain.isEmpty() ? c.rawHead[r] == 0 : ends[r] == -1;
    if (breakAt < 0 && !ended)
        breakAt = chain.size();
    // A chain that reads whole and that no other record reaching it reads whole with is
    // that record's own: it is never linked elsewhere, deleted record or not. Where two
    // records read whole through the same overflow records, either may be the one whose
    // pointer a bit sent there.
    if (breakAt >= 0 && breakAt < chain.size() && readsWholeNow(r)) {
        bool rival = false;
        for (int s : reachers[chain[breakAt]])
            rival = rival || (s != r && readsWholeNow(s));
        if (!rival)
            return;
    }
    const RelinkOptions o = optionsFor(r, breakAt);
    if (o.options.isEmpty() && o.contestants.isEmpty() && o.keptWhole.isEmpty())
        return;
    // A record that reads whole as it is, through overflow records no other chain
    // reaches, has no broken pointer that can be told: unreached records that would make
    // it read whole too, longer, may be left behind by an earlier repair that rewrote it,
    // even leading back into its chain, and are freed as unused. Where they lead back to
    // the very record its pointer reaches, a pointer may have skipped them: the record is
    // named, as it may have lost that text.
    if (breakAt < 0 && readsWholeNow(r)) {
        if (o.bridging.contains(true) && !c.skippedRecords.contains(r))
            c.nameSkipping(r);
        return;
    }
    for (int k : o.keptWhole) {
        if (o.options.isEmpty())
            c.keepInDoubt(k);
    }
    if (o.options.isEmpty() && !o.contestants.isEmpty()) {
        // Neither keeps the chain: the other is cut before it too, and both are named.
        for (const QPair<int, int>& k : o.contestants) {
            if (c.contestedAt[k.first] == 0) {
                c.contestedAt[k.first] = k.second;
                c.contestedWith[k.first] = r;
            }
        }
        c.contestedWith[r] = o.contestants.first().first;
    }
    // Blocked, it still could be linked elsewhere: a record meeting it is not linked
    // either.
    if (o.options.size() == 1 && o.twoLinks && breakAt >= 0 && breakAt < chain.size())
        ++mended[chain[breakAt]];
    if (o.options.size() != 1 || o.twoLinks)
        return;
    const Relink relink = o.options.first();
    found << relink;
    for (int v : relink.chain) {
        if (unreached[v])
            ++taken[v];
    }
    if (breakAt >= 0 && breakAt < chain.size())
        ++mended[chain[breakAt]];
}

// The values one bit from record r's pointer where its walk breaks (every pointer where it
// holds together), weighed.
RelinkOptions DataFileCheck::RelinkSearch::optionsFor(int r, int breakAt)
{
    const QVector<int>& chain = walked[r];
    RelinkOptions o;
    const int first = breakAt < 0 ? 0 : breakAt;
    const int last = breakAt < 0 ? int(chain.size()) : breakAt;
    for (int p = first; p <= last; ++p) {
        const quint16 value = quint16(p == 0 ? c.rawHead[r] : c.ovfInfo[chain[p - 1]].next);
        // The record went on where its pointer leads, in an overflow record the damage tore:
        // linking it past that one would splice its text from two places.
        if (c.tornAt(qint16(value)))
            continue;
        for (int b = 0; b < 16; ++b) {
            const int v = qint16(quint16(value ^ (1u << b)));
            weighRest(r, p, v, &o);
            weighRun(r, p, v, &o);
        }
    }
    return o;
}

// The rest of another record's chain at v, through which record r reads whole, while that
// one reads whole too through unreached records one bit from its pointer there: either may
// hold the other's text.
void DataFileCheck::RelinkSearch::weighRest(int r, int p, int v, RelinkOptions* o)
{
    if (v < 1 || v > overflows || ownerAt[v] <= 0 || ownerAt[v] == r)
        return;
    const QVector<int>& chain = walked[r];
    const int k = ownerAt[v];
    const int q = int(walked[k].indexOf(v));
    int end = 0;
    const QVector<int> across = walk(v, chain.mid(0, p), &end);
    // The other record's alternative first: it is rarely there, and asked once, where
    // reading this one along the other's rest costs reads.
    if (end == -1 && across.mid(p) == walked[k].mid(q) && readsWholeNow(k) && alternativeAt(k, q)
        && c.decodesWhole(r, across)) {
        // Nothing shows the other damaged: it keeps its chain, and is named where the
        // contest would have cut it.
        if (c.untouchedRecord(k))
            o->keptWhole << k;
        else
            o->contestants << qMakePair(k, v);
    }
}

// A run of unreached records from v that record r reads whole through with its pointer at
// position p linked there: a candidate.
void DataFileCheck::RelinkSearch::weighRun(int r, int p, int v, RelinkOptions* o)
{
    // A pointer's own target had no other pointer than the one the bit changed.
    if (v < 1 || v > overflows || !unreached[v] || pointedAt[v] > 0)
        return;
    const QVector<int>& chain = walked[r];
    int end = 0;
    const QVector<int> mendedChain = walk(v, chain.mid(0, p), &end);
    bool alone = end == -1;
    for (int i = p; alone && i < mendedChain.size(); ++i) {
        const int n = mendedChain[i];
        alone = unreached[n] || (claims[n] == 1 && chain.indexOf(n) >= p);
    }
    if (!o->twoLinks)
        o->twoLinks = twoLinksFrom(r, p, mendedChain, end);
    if (!alone || !c.decodesWhole(r, mendedChain))
        return;
    o->options << Relink { r, p, v, mendedChain };
    // The unreached records lead back to the very record the pointer reaches now: it
    // skipped them.
    o->bridging << (p < chain.size() && mendedChain.size() > chain.size()
        && mendedChain.mid(mendedChain.size() - (chain.size() - p)) == chain.mid(p));
}

// An unreached run whose own last link leads nowhere, one bit from another unreached run
// through which the record reads whole too: two links may have changed, and which value
// the pointer had cannot be told.
bool DataFileCheck::RelinkSearch::twoLinksFrom(
    int r, int p, const QVector<int>& mendedChain, int end)
{
    if (end == -1 || (end >= 1 && end <= overflows && c.ovfInfo[end].link == 0))
        return false;
    bool unreachedRun = true;
    for (int i = p; unreachedRun && i < mendedChain.size(); ++i)
        unreachedRun = unreached[mendedChain[i]];
    bool twoLinks = false;
    for (int b2 = 0; unreachedRun && !twoLinks && b2 < 16; ++b2) {
        const int e = qint16(quint16(end ^ (1u << b2)));
        if (e < 1 || e > overflows || !unreached[e] || mendedChain.contains(e))
            continue;
        int last = 0;
        const QVector<int> longer = walk(e, mendedChain, &last);
        twoLinks = last == -1 && c.decodesWhole(r, longer);
    }
    return twoLinks;
}

// Letters that break off at an overflow record of the chain a relink would make tell of
// text that is not the record's, however whole it reads: more than one pointer changed,
// and it is not linked. Where they break off at one its walk keeps, it is cut before it.
bool DataFileCheck::RelinkSearch::lettersBreakOff(const Relink& m)
{
    for (int i = 0; i < m.chain.size(); ++i) {
        if (c.lettersGoOn({ m.record, m.chain.mid(0, i), m.chain[i] }) < 0) {
            if (i < m.position)
                c.lettersOffAt[m.record] = m.chain[i];
            return true;
        }
    }
    return false;
}

// Links again each record found with one candidate that no other takes; returns how many.
int DataFileCheck::RelinkSearch::relinkFound()
{
    c.lettersOffAt.fill(0, records + 1);
    int count = 0;
    for (const Relink& m : std::as_const(found)) {
        bool alone = true;
        for (int v : m.chain)
            alone = alone && (!unreached[v] || taken[v] == 1);
        // Two records that meet and could each be linked elsewhere: which pointer the bit
        // changed cannot be told.
        const int at = meeting(m.record);
        if (at >= 0 && mended[walked[m.record][at]] > 1)
            alone = false;
        if (alone && !lettersBreakOff(m) && c.relink(m.record, m.position, m.chain, m.value))
            ++count;
    }
    return count;
}

// Writes the pointer at position of record r's chain with value, and the tables after it.
// The record is then read as the store reads it: unless it reads whole through exactly
// chain, the pointer is put back as it was, and the chain is cut as any broken one.
bool DataFileCheck::relink(int r, int position, const QVector<int>& chain, int value, bool oneBit)
{
    const int v = position == 0 ? 0 : chain[position - 1];
    const int old = position == 0 ? rawHead[r] : ovfInfo[v].next;
    auto writePointer = [&](int pointer) { return this->writePointer(r, v, pointer); };
    if (!writePointer(value))
        return false;
    if (!readsWholeThrough(r, chain)) {
        writePointer(old);
        return false;
    }
    QString line;
    if (!oneBit) {
        line = tr("Record [%1]: its chain ran into overflow records another record keeps, while "
                  "overflow [%2] and those after it, in use, reached by nothing and going on in "
                  "its letters, make it read whole; it is linked to [%2] again and keeps its "
                  "text.")
                   .arg(r)
                   .arg(value);
        if (position == 0) {
            refInfo[r].head = qint16(value);
            refInfo[r].cut = 0;
            rawHead[r] = qint16(value);
        } else {
            ovfInfo[v].next = qint16(value);
        }
    } else if (position == 0) {
        line = tr("Record [%1]: its overflow head read %2, one bit away from overflow [%3], "
                  "through which the record reads whole; it is linked to [%3] again and keeps "
                  "its text.")
                   .arg(r)
                   .arg(old)
                   .arg(value);
        refInfo[r].head = qint16(value);
        refInfo[r].cut = 0;
        rawHead[r] = qint16(value);
    } else {
        line = tr("Overflow [%1] of record [%2]: its next link read %3, one bit away from "
                  "overflow [%4], through which the record reads whole; it is linked to [%4] "
                  "again and the record keeps its text.")
                   .arg(v)
                   .arg(r)
                   .arg(old)
                   .arg(value);
        ovfInfo[v].next = qint16(value);
    }
    writeLog(line);
    relinkedRecords << r;
    mendedPointers << Mended { r, v, old };
    return true;
}

// Writes a copy of the overflow records of shared for record r, whose chain keeps the overflow
// records before, and links it there: new overflow records taken as the record rewrite takes
// them, linked in order and ended with -1. Kept only when the record then reads whole through
// exactly before and the copy; otherwise its pointer and the new records are put back. Returns
// the copy's overflow records, empty when none was kept.
QVector<int> DataFileCheck::writeCopy(int r, const QVector<int>& before, const QVector<int>& shared)
{
    if (shared.isEmpty() || before.size() + shared.size() > chainLimit())
        return {};
    const QVector<int> fresh = unpointedOverflow(int(shared.size()));
    if (fresh.size() != shared.size())
        return {};
    const auto release = [&]() {
        for (int v : fresh) {
            if (ovfFile.deleteRec(v) < 0)
                logFailure(-1, tr("Overflow [%1] could not be freed.").arg(v));
            else
                spareOverflow << v;
        }
        return QVector<int>();
    };
    std::vector<char> record(OvfRecordLength, '\0');
    for (int t = 0; t < shared.size(); ++t) {
        if (ovfFile.getRec(record.data(), OvfRecordLength, shared[t]) < 0)
            return release();
        putWord(record.data(), 0, 0);
        putWord(record.data(), OvfNextOffset, t + 1 < fresh.size() ? fresh[t + 1] : -1);
        const int result = ovfFile.putRec(record.data(), OvfRecordLength, fresh[t]);
        logFailure(result, tr("Overflow [%1] could not be written.").arg(fresh[t]));
        if (result < 0)
            return release();
    }
    const int v = before.isEmpty() ? 0 : before.last();
    const int old = v == 0 ? int(rawHead[r]) : int(ovfInfo[v].next);
    if (!writePointer(r, v, fresh.first()))
        return release();
    if (!readsWholeThrough(r, before + fresh)) {
        writePointer(r, v, old);
        return release();
    }
    if (v == 0) {
        rawHead[r] = qint16(fresh.first());
        refInfo[r].head = qint16(fresh.first());
    } else {
        ovfInfo[v].next = qint16(fresh.first());
    }
    int previous = v;
    for (int t = 0; t < fresh.size(); ++t) {
        const int f = fresh[t];
        if (f < ovfInfo.size()) {
            ovfInfo[f].link = 0;
            ovfInfo[f].uses = 1;
            ovfInfo[f].cut = 0;
            ovfInfo[f].previous = qint16(previous);
            ovfInfo[f].next = qint16(t + 1 < fresh.size() ? fresh[t + 1] : -1);
        }
        previous = f;
    }
    return fresh;
}

// Writes the overflow head of record r (v 0) or the next link of overflow v with pointer.
bool DataFileCheck::writePointer(int r, int v, int pointer)
{
    const bool head = v == 0;
    DataFile& file = head ? refFile : ovfFile;
    const int length = head ? RefRecordLength : OvfRecordLength;
    const int n = head ? r : v;
    std::vector<char> record(RefRecordLength, '\0');
    int result = file.getRec(record.data(), length, n);
    if (result >= 0) {
        putWord(record.data(), head ? RefHeadOffset : OvfNextOffset, pointer);
        result = file.putRec(record.data(), length, n);
    }
    logFailure(result,
        (head ? tr("Record [%1] could not be written.") : tr("Overflow [%1] could not be written."))
            .arg(n));
    return result >= 0;
}

// Puts back the pointers the relinking wrote, last first, and the tables with them.
void DataFileCheck::takeBackRelinks()
{
    for (int i = mendedPointers.size() - 1; i >= 0; --i) {
        const Mended& m = mendedPointers[i];
        if (!writePointer(m.record, m.overflow, m.old))
            continue;
        if (m.overflow == 0) {
            rawHead[m.record] = qint16(m.old);
            refInfo[m.record].head = m.old > ovfInfo.size() - 1 ? 0 : qint16(m.old);
            refInfo[m.record].cut = m.old > ovfInfo.size() - 1 ? -1 : 0;
        } else {
            ovfInfo[m.overflow].next = qint16(m.old);
        }
        relinkedRecords.removeAll(m.record);
        QString line = tr("Record [%1]: more than one pointer of the chains is damaged, so "
                          "which of them a bit changed cannot be told; its mended link is put "
                          "back as it was.")
                           .arg(m.record);
        writeLog(line);
    }
    mendedPointers.clear();
}

// Whether the pointers of the chains show more damage than one flipped bit leaves, or more
// than one record fails to read whole through its chain, while some record does fail. One
// changed pointer leaves at most one overflow record in use that nothing points to, and adds
// at most one pointer to a record already pointed to or one that leads nowhere. Beyond that,
// which pointer is wrong cannot be told by the bits, and text that reads whole may be
// another record's.
bool DataFileCheck::severalPointersChanged(int mended)
{
    const int records = refInfo.size() - 1;
    const int overflows = ovfInfo.size() - 1;
    if (!repairing || records == 0 || overflows == 0)
        return false;
    auto inUse = [&](int n) { return n >= 1 && n <= overflows && ovfInfo[n].link == 0; };
    QVector<int> pointers(overflows + 1, 0);
    int nowhere = 0;
    // Of these, the ones of chains records reach: unused records a check leaves behind keep
    // their links as they were.
    int reachedNowhere = 0;
    for (int r = 1; r <= records; ++r) {
        const int head = rawHead[r];
        // A head that should be 0 is one changed word, repaired on its own: it moved no text.
        if (textInRecord[r])
            continue;
        if (inUse(head))
            ++pointers[head];
        else if (head != 0) {
            ++nowhere;
            ++reachedNowhere;
        }
    }
    // Unreached records that lead back into the chain of a record just linked again are the
    // run its pointer skipped, which that record is named for: no further damage.
    QVector<int> walker(overflows + 1, 0);
    for (int r = 1; r <= records; ++r) {
        if (textInRecord[r])
            continue;
        int end = 0;
        for (int n : walkFrom(rawHead[r], &end))
            walker[n] = walker[n] == 0 ? r : -1;
    }
    for (int v = 1; v <= overflows; ++v) {
        if (!inUse(v))
            continue;
        const int n = ovfInfo[v].next;
        if (inUse(n)) {
            if (walker[v] == 0 && walker[n] > 0 && relinkedRecords.contains(walker[n]))
                continue;
            ++pointers[n];
        } else if (n != -1) {
            ++nowhere;
            if (walker[v] != 0)
                ++reachedNowhere;
        }
    }
    int unpointed = 0;
    int extra = nowhere;
    int meeting = reachedNowhere;
    for (int v = 1; v <= overflows; ++v) {
        if (!inUse(v))
            continue;
        if (pointers[v] == 0)
            ++unpointed;
        else
            extra += pointers[v] - 1;
        if (walker[v] != 0 && pointers[v] > 1)
            meeting += pointers[v] - 1;
    }
    int damaged = 0;
    int wholeChains = 0;
    for (int r = 1; r <= records && (damaged < 2 || wholeChains == 0); ++r) {
        if (textInRecord[r])
            continue;
        // A head that reads 0 while the text runs on may have lost its chain.
        if (rawHead[r] == 0) {
            if (!imageSound[r] && recordState(refFile, ovfFile, r) == RecordChainShort) {
                ++damaged;
                ++extra;
            }
            continue;
        }
        int end = 0;
        const QVector<int> chain = walkFrom(rawHead[r], &end);
        if (end != -1 || chain.isEmpty() || !decodesWhole(r, chain))
            ++damaged;
        else
            ++wholeChains;
    }
    // Where no record reads whole through a chain, no text can pass for another's.
    if (wholeChains == 0)
        return false;
    // Pointers of chains in use that meet or lead nowhere are never left by a check (it cuts
    // them), so two of them are damage whatever reads whole. Each mended pointer was one
    // changed bit: another beside it, or more damage, means more than one.
    return damaged >= 2 || meeting > 1 || mended > 1 || (mended == 1 && extra + damaged > 0)
        || (damaged == 1 && (unpointed > 1 || extra > 1));
}
