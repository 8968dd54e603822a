// The chains in doubt: with more than one pointer changed, which overflow records may be
// another record's.
#include "checkparts.h"
#include "datafile.h"
#include "datafilecheck.h"
#include "recordimage.h"
#include "refheader.h"

#include <QPair>
#include <QVector>

using namespace CheckParts;

int CheckParts::trialLimit = -1;

void DataFileCheck::setTrialLimit(int limit)
{
    trialLimit = limit;
}

namespace
{
// A run of overflow records that may have lost its pointer, for telling an intact record's
// story, with the links of its own that must have changed too (one bit each): a link that
// leads nowhere or into another's chain, where one bit away another run nothing points to
// goes on.
struct LooseRun {
    QVector<int> run;
    int mended;
    // The records of its own: up to one that another pointer reaches too.
    int own;
};

int bitsApart(int a, int b)
{
    return int(qPopulationCount(quint16(a ^ b)));
}
} // namespace

// The search for chains in doubt over the walks of one check: what it found of each record,
// and the runs of overflow records that nothing points to.
struct DataFileCheck::DoubtSearch {
    DoubtSearch(DataFileCheck& check, const QVector<QVector<int>>& walks,
        const QVector<bool>& walkEnded, const QVector<int>& copies, QVector<int>* at,
        QVector<int>* with)
        : c(check)
        , walked(walks)
        , ended(walkEnded)
        , copyAt(copies)
        , doubtAt(at)
        , doubtWith(with)
        , records(int(check.refInfo.size()) - 1)
        , overflows(int(check.ovfInfo.size()) - 1)
    {
    }

    void run();

    bool inUse(int n) const { return n >= 1 && n <= overflows && c.ovfInfo[n].link == 0; }
    bool doubt(int r, int at, int with);
    void countPointers();
    void findWhole();
    void findIntact();
    void findSuspects();
    bool afford();
    void doubtBrokenMeetings();
    void findLooseRuns();
    void addFurtherRuns(const QVector<int>& run, int end, int own, bool meets);
    bool readsThrough(int r, const QVector<int>& before, const QVector<int>& run);
    int pointerAt(int r, int p) const
    {
        return p == 0 ? int(c.rawHead[r]) : int(c.ovfInfo[walked[r][p - 1]].next);
    }
    int sentAwayFrom(int t, const QVector<int>& run);
    int claimedAt(int r, const QVector<int>& run);
    bool mayBeAnothers(int r, int q, const LooseRun& run, bool isLoose);
    bool mayBeAnothersAt(int r, int q);
    bool ownRunNear(int r, int q);
    bool keeps(int r, int q);
    bool looseRunAt(int r, int q);
    void doubtLooseRuns();
    bool walksMeet(int a, int b) const;
    void doubtRestsOfBroken();
    void doubtRestOf(int s, int r, int p, int q);

    DataFileCheck& c;
    const QVector<QVector<int>>& walked;
    const QVector<bool>& ended;
    const QVector<int>& copyAt;
    QVector<int>* doubtAt;
    QVector<int>* doubtWith;
    const int records;
    const int overflows;
    // Per overflow record: the pointers in use that reach it.
    QVector<int> pointers;
    QVector<bool> whole;
    QVector<bool> intact;
    // Records a changed pointer may belong to, how far each one's walk is its own, and the
    // pointer that shows the change (-1: none).
    QVector<int> suspects;
    int broken = 0;
    QVector<int> ownPart;
    QVector<int> shownAt;
    int trials = 0;
    // Runs that may have lost their pointer: those nothing points to, then the doubted rests.
    QVector<QVector<int>> loose;
    QVector<LooseRun> looseRuns;
    int looseStarts = 0;
    // Bits tell which pointer changed only while few did (each leaves at most one record
    // broken and one run that nothing points to): where many did, some run reads whole for
    // nearly any record and lies one bit from nearly any value, and records may have taken
    // each other's chains all round.
    bool fewChanged = false;
};

// With more than one pointer changed, a record keeps no overflow record that may be
// another's. The chain of one that does not read whole is in doubt from the first overflow
// record that more than one pointer reaches (any of them may be the changed one); a chain is
// in doubt from where its record reads whole through a run that
// nothing points to, or the doubted rest of another chain, instead (its pointer may have
// been sent from its own run onto another record's); and from where a record that does not
// read whole reads whole through its rest. A record at which no damage shows (its chain
// reads whole and only its own pointers reach it) is in doubt only where holding another's
// text takes no more changed bits than its chain being its own, while few pointers changed.
// A chain written over with a copy (copyAt, per record) is cut there and tells nothing of
// others. doubtAt receives the first position in doubt per record (-1 for none) and
// doubtWith the other record where one is known.
void DataFileCheck::findDoubtfulChains(const QVector<QVector<int>>& walked,
    const QVector<bool>& ended, const QVector<int>& copyAt, QVector<int>* doubtAt,
    QVector<int>* doubtWith)
{
    DoubtSearch search(*this, walked, ended, copyAt, doubtAt, doubtWith);
    search.run();
}

void DataFileCheck::DoubtSearch::run()
{
    countPointers();
    findWhole();
    findIntact();
    findSuspects();
    // Matching chains against runs and rests grows with their product: on a badly damaged
    // full set it would never end. Past this many trial reads the search stops; what it
    // found stays in doubt, and the rest is judged as single damage is.
    trials = trialLimit >= 0 ? trialLimit : 20000;
    doubtBrokenMeetings();
    findLooseRuns();
    fewChanged = broken <= 3 && looseStarts <= 3;
    doubtLooseRuns();
    doubtRestsOfBroken();
}

bool DataFileCheck::DoubtSearch::doubt(int r, int at, int with)
{
    if ((*doubtAt)[r] >= 0 && (*doubtAt)[r] <= at)
        return false;
    (*doubtAt)[r] = at;
    if (with > 0)
        (*doubtWith)[r] = with;
    return true;
}

void DataFileCheck::DoubtSearch::countPointers()
{
    pointers.fill(0, overflows + 1);
    for (int r = 1; r <= records; ++r) {
        if (inUse(c.rawHead[r]) && !c.textInRecord[r])
            ++pointers[c.rawHead[r]];
    }
    for (int v = 1; v <= overflows; ++v) {
        if (inUse(v) && inUse(c.ovfInfo[v].next))
            ++pointers[c.ovfInfo[v].next];
    }
}

void DataFileCheck::DoubtSearch::findWhole()
{
    whole.fill(true, records + 1);
    for (int r = 1; r <= records; ++r) {
        if (!walked[r].isEmpty() || c.rawHead[r] != 0)
            whole[r] = ended[r] && !walked[r].isEmpty() && c.decodesWhole(r, walked[r]);
    }
}

// Records at which no damage shows: their chain reads whole, ends as the store ends one,
// and no pointer but their own reaches it; or only pointers of walks that do not read
// whole do (they show their own damage, not this record's), while its letters go on into
// each of its overflow records (untouchedRecord).
void DataFileCheck::DoubtSearch::findIntact()
{
    QVector<int> wholeReach(overflows + 1, 0);
    for (int r = 1; r <= records; ++r) {
        for (int n : walked[r])
            wholeReach[n] += whole[r] ? 1 : 0;
    }
    intact.fill(false, records + 1);
    for (int r = 1; r <= records; ++r) {
        if (!whole[r] || !ended[r] || walked[r].isEmpty())
            continue;
        bool own = true;
        bool reachedByBroken = true;
        for (int n : walked[r]) {
            own = own && pointers[n] == 1;
            reachedByBroken = reachedByBroken && wholeReach[n] == 1;
        }
        intact[r] = own || (reachedByBroken && c.untouchedRecord(r));
    }
}

// Records a changed pointer may belong to: those that do not read whole (a head that
// reads 0 while the text runs on among them), and those whose chain another pointer
// reaches too. Each with how far its walk is its own (up to the first overflow record
// that another pointer reaches too), and the pointer that shows the change, where one
// does: the one into that overflow record, or the one that leads nowhere (-1: none).
void DataFileCheck::DoubtSearch::findSuspects()
{
    ownPart.fill(0, records + 1);
    shownAt.fill(-1, records + 1);
    for (int r = 1; r <= records; ++r) {
        // A chain written over with a copy is broken by that, not by a changed pointer.
        if (c.textInRecord[r] || copyAt[r] >= 0 || intact[r])
            continue;
        if (c.rawHead[r] == 0 && walked[r].isEmpty()) {
            if (!c.imageSound[r] && recordState(c.refFile, c.ovfFile, r) == RecordChainShort) {
                suspects << r;
                shownAt[r] = 0;
                ++broken;
            }
            continue;
        }
        suspects << r;
        broken += whole[r] ? 0 : 1;
        ownPart[r] = int(walked[r].size());
        for (int i = 0; i < walked[r].size(); ++i) {
            if (pointers[walked[r][i]] > 1) {
                ownPart[r] = i;
                break;
            }
        }
        if (ownPart[r] < walked[r].size() || !ended[r])
            shownAt[r] = ownPart[r];
    }
}

bool DataFileCheck::DoubtSearch::afford()
{
    if (trials-- > 0)
        return true;
    c.doubtSearchStopped = true;
    return false;
}

// A record that does not read whole has no text to tell its overflow records by: from
// one that another pointer reaches too, they may be the other's.
void DataFileCheck::DoubtSearch::doubtBrokenMeetings()
{
    for (int r = 1; r <= records; ++r) {
        for (int i = 0; !whole[r] && i < walked[r].size(); ++i) {
            if (pointers[walked[r][i]] > 1) {
                doubt(r, i, 0);
                break;
            }
        }
    }
}

void DataFileCheck::DoubtSearch::findLooseRuns()
{
    for (int v = 1; v <= overflows; ++v) {
        if (!inUse(v) || pointers[v] != 0)
            continue;
        int end = 0;
        const QVector<int> run = c.walkFrom(v, &end);
        // Blank overflow records hold no text: any record whose last item reaches into
        // overflow reads whole through one, cut short.
        bool blank = true;
        char record[OvfRecordLength];
        for (int n : run) {
            if (!blank)
                break;
            if (c.ovfFile.getRec(record, OvfRecordLength, n) < 0)
                blank = false;
            for (int b = OvfTextOffset; blank && b < OvfRecordLength; ++b)
                blank = record[b] == 0;
        }
        if (blank)
            continue;
        loose << run;
        ++looseStarts;
        // A run whose own last link leads nowhere may go on in another such run one bit away;
        // so may one whose link runs into another chain, where that tells a record's story.
        // As it is, such a link is one more changed pointer.
        int own = 0;
        while (own < run.size() && pointers[run[own]] <= 1)
            ++own;
        const bool meets = own > 0 && own < run.size();
        looseRuns << LooseRun { run, meets ? 1 : 0, own };
        addFurtherRuns(run, end, own, meets);
    }
}

// The runs one bit from the link that ends run (end) or from the one where it meets another
// chain (at own), that nothing points to either.
void DataFileCheck::DoubtSearch::addFurtherRuns(
    const QVector<int>& run, int end, int own, bool meets)
{
    for (int from : { 0, 1 }) {
        if (from == 0 ? end == -1 || inUse(end) : !meets)
            continue;
        const QVector<int> part = from == 0 ? run : run.mid(0, own);
        const int link = from == 0 ? end : run[own];
        for (int b = 0; b < 16; ++b) {
            const int e = qint16(quint16(link ^ (1u << b)));
            if (!inUse(e) || pointers[e] != 0 || part.contains(e))
                continue;
            int last = 0;
            const QVector<int> further = c.walkFrom(e, &last);
            bool repeated = false;
            for (int n : further)
                repeated = repeated || part.contains(n);
            if (repeated || part.size() + further.size() > chainLimit())
                continue;
            if (from == 0)
                loose << part + further;
            looseRuns << LooseRun { part + further, 1, int(part.size() + further.size()) };
        }
    }
}

// Whether record r reads whole through its first overflow records before, then run.
bool DataFileCheck::DoubtSearch::readsThrough(
    int r, const QVector<int>& before, const QVector<int>& run)
{
    if (run.isEmpty() || before.size() + run.size() > chainLimit())
        return false;
    for (int n : run) {
        if (before.contains(n))
            return false;
    }
    return afford() && c.decodesWhole(r, before + run);
}

// What it takes for record t's pointer that shows its change (or a later link of its walk,
// which the records before it share) to have been sent away from run, or from a run
// holding it (any run nothing points to when run is empty): its changed bits and the
// run's mended links; -1 when it does not read whole through one. A last link that leads
// nowhere of a chain that reads whole was sent away from -1.
int DataFileCheck::DoubtSearch::sentAwayFrom(int t, const QVector<int>& run)
{
    if (shownAt[t] < 0)
        return -1;
    const int p = shownAt[t];
    int cost = -1;
    bool inWalk = true;
    for (int n : run)
        inWalk = inWalk && walked[t].contains(n);
    if (p == walked[t].size() && p > 0 && inWalk && readsThrough(t, {}, walked[t]))
        cost = bitsApart(pointerAt(t, p), -1);
    for (const LooseRun& other : looseRuns) {
        bool within = true;
        for (int n : run)
            within = within && other.run.contains(n);
        if (!within)
            continue;
        // From where the walk is no longer its own on, any link of the shared part may be
        // the one sent away.
        for (int i = p; i <= walked[t].size(); ++i) {
            if (walked[t].mid(0, i).contains(other.run.first())
                || !readsThrough(t, walked[t].mid(0, i), other.run))
                continue;
            const int bits = bitsApart(pointerAt(t, i), other.run.first()) + other.mended;
            cost = cost < 0 ? bits : qMin(cost, bits);
        }
    }
    return cost;
}

// The least cost at which a pointer that shows its change, not r's, was sent away from
// run; -1 when none was.
int DataFileCheck::DoubtSearch::claimedAt(int r, const QVector<int>& run)
{
    int best = -1;
    for (int t : suspects) {
        const int cost = t == r ? -1 : sentAwayFrom(t, run);
        if (cost >= 0)
            best = best < 0 ? cost : qMin(best, cost);
    }
    return best;
}

// Whether intact record r may hold another's text from position q on, its pointer there
// having been sent onto it from run (through which it reads whole, mended links of its
// own taken as changed; empty: from a run not seen, one bit at least). That needs
// another record that reads whole through the rest of r's chain, its pointer having
// been sent away from there. The chain is r's own only where that story takes more
// changed bits than the other one, in which a pointer that shows its change, not r's,
// was sent away from run when nothing points to run (each run nothing points to that run
// is joined from, where it is), and otherwise that other record's pointer that shows its
// change was sent away from a run of its own (or its last link from -1), none when it
// reads whole through its walk. Where the other story cannot be told, the chain stays in
// doubt.
bool DataFileCheck::DoubtSearch::mayBeAnothers(int r, int q, const LooseRun& run, bool isLoose)
{
    const QVector<int> rest = walked[r].mid(q);
    const int here = walked[r][q];
    const int sent
        = run.run.isEmpty() ? 1 : bitsApart(pointerAt(r, q), run.run.first()) + run.mended;
    int claimed = isLoose ? claimedAt(r, run.run.mid(0, run.own)) : -1;
    // A run joined from runs that nothing points to needs each of them sent away from
    // in the other story: their costs add up.
    if (isLoose) {
        int each = 0;
        for (int n : run.run.mid(0, run.own)) {
            if (pointers[n] != 0 || each < 0)
                continue;
            const int cost = claimedAt(r, { n });
            each = cost < 0 ? -1 : each + cost;
        }
        if (each >= 0 && (claimed < 0 || each < claimed))
            claimed = each;
    }
    for (int s : suspects) {
        int own = -2;
        for (int p = 0; s != r && p <= ownPart[s] && !c.doubtSearchStopped; ++p) {
            if (!readsThrough(s, walked[s].mid(0, p), rest))
                continue;
            // A record that reads whole through its walk needs no changed pointer of its
            // own: where it meets another, the other's pointer tells the change.
            if (own == -2)
                own = isLoose ? claimed : whole[s] ? 0 : sentAwayFrom(s, {});
            if (own < 0 || bitsApart(pointerAt(s, p), here) + sent <= own)
                return true;
        }
    }
    return c.doubtSearchStopped;
}

// The other runs intact record r reads whole through from position q on: those nothing
// points to and the rests of broken records' chains; where there is none, its own may
// have been damaged too.
bool DataFileCheck::DoubtSearch::mayBeAnothersAt(int r, int q)
{
    QVector<QPair<LooseRun, bool>> runs;
    for (const LooseRun& run : looseRuns)
        runs << qMakePair(run, true);
    for (int u : suspects) {
        // A rest that leads nowhere stays damage in the other story too: its last link
        // counts as changed there as well.
        const int end = ended[u] || walked[u].isEmpty()
            ? 0
            : bitsApart(pointerAt(u, int(walked[u].size())), -1);
        for (int j = 0; u != r && !whole[u] && j < ownPart[u]; ++j)
            runs << qMakePair(LooseRun { walked[u].mid(j), end, 0 }, false);
    }
    bool seen = false;
    for (const auto& run : runs) {
        if (run.first.run.contains(walked[r][q])
            || !readsThrough(r, walked[r].mid(0, q), run.first.run))
            continue;
        seen = true;
        if (mayBeAnothers(r, q, run.first, run.second))
            return true;
    }
    return c.doubtSearchStopped || (!seen && mayBeAnothers(r, q, LooseRun { {}, 0, 0 }, false));
}

// Whether intact record r reads whole from position q on through a run nothing points to
// one bit from its pointer there: its pointer may have been sent away from its own text,
// and keeping the chain may give it another's. Without one, the other story needs its own
// text gone as well: it keeps its chain and is named. A run that reads the same for it (a
// twin's) gives it nothing but its own text either way.
bool DataFileCheck::DoubtSearch::ownRunNear(int r, int q)
{
    for (const LooseRun& run : looseRuns) {
        if (!run.run.isEmpty() && bitsApart(pointerAt(r, q), run.run.first()) <= 1
            && !run.run.contains(walked[r][q]) && readsThrough(r, walked[r].mid(0, q), run.run)
            && !(afford() && c.sameText(r, walked[r], r, walked[r].mid(0, q) + run.run))) {
            if (!c.lettersTellOwn(r, walked[r], q, run.run.first()))
                return true;
            if (!c.toldApart.contains(r))
                c.toldApart.insert(r, run.run.first());
        }
    }
    return c.doubtSearchStopped;
}

// An intact record keeps its chain, named; one whose letters break off into it keeps it
// only where no run nothing points to, one bit from its pointer, reads as well.
bool DataFileCheck::DoubtSearch::keeps(int r, int q)
{
    // Asked first all the same: where letters tell the run from its chain, the log says so.
    return intact[r] && (!ownRunNear(r, q) || c.untouchedRecord(r));
}

// Whether record r reads whole from position q of its walk on through a loose run, and so
// may hold another's text from there; false when the trials ran out.
bool DataFileCheck::DoubtSearch::looseRunAt(int r, int q)
{
    const QVector<int>& chain = walked[r];
    for (const QVector<int>& run : loose) {
        if (q + run.size() > chainLimit() || run.contains(chain[q]))
            continue;
        bool repeated = false;
        for (int n : run)
            repeated = repeated || chain.mid(0, q).contains(n);
        if (!afford())
            return false;
        if (!repeated && c.decodesWhole(r, chain.mid(0, q) + run)) {
            // An intact record keeps its chain; where the other story is as likely (weighed
            // over every run it reads whole through at once), it is named, never cut on a
            // guess.
            return !intact[r] || !fewChanged || mayBeAnothersAt(r, q);
        }
    }
    return false;
}

// A chain is in doubt from where its record reads whole through a loose run instead; its
// rest is then loose in the next round.
void DataFileCheck::DoubtSearch::doubtLooseRuns()
{
    for (int round = 0; round <= records && !loose.isEmpty() && !c.doubtSearchStopped; ++round) {
        QVector<QVector<int>> more;
        for (int r = 1; r <= records; ++r) {
            const QVector<int>& chain = walked[r];
            for (int q = 0; q < chain.size(); ++q) {
                if (!looseRunAt(r, q))
                    continue;
                if (keeps(r, q)) {
                    c.keepInDoubt(r);
                    break;
                }
                if (doubt(r, q, 0))
                    more << chain.mid(q);
                break;
            }
        }
        loose = more;
    }
}

bool DataFileCheck::DoubtSearch::walksMeet(int a, int b) const
{
    for (int n : walked[a]) {
        if (walked[b].contains(n))
            return true;
    }
    return false;
}

// A record that does not read whole may be the one whose rest another holds.
void DataFileCheck::DoubtSearch::doubtRestsOfBroken()
{
    for (int s = 1; s <= records && !c.doubtSearchStopped; ++s) {
        if (whole[s] || copyAt[s] >= 0)
            continue;
        for (int r = 1; r <= records && !c.doubtSearchStopped; ++r) {
            if (r == s || walked[r].isEmpty())
                continue;
            for (int p = 0; p <= walked[s].size(); ++p) {
                for (int q = 0; q < walked[r].size(); ++q)
                    doubtRestOf(s, r, p, q);
            }
        }
    }
}

// Broken record s, read through its first p overflow records and then the rest of record
// r's walk from q on: where it reads whole there, either may hold the other's text.
void DataFileCheck::DoubtSearch::doubtRestOf(int s, int r, int p, int q)
{
    const QVector<int> rest = walked[r].mid(q);
    if (p + rest.size() > chainLimit())
        return;
    bool repeated = false;
    for (int n : rest)
        repeated = repeated || walked[s].mid(0, p).contains(n);
    if (repeated || !afford() || !c.decodesWhole(s, walked[s].mid(0, p) + rest))
        return;
    // Twins: an intact record's rest holds the same text for the other, so whichever of
    // them it was gives neither another's text.
    if (intact[r] && afford() && c.sameText(r, walked[r], s, walked[s].mid(0, p) + rest))
        return;
    // An intact record keeps its chain unless the other story is as likely; the broken one
    // is then not named with it. Two records are named together only where their walks
    // meet.
    const bool either = !intact[r] || !fewChanged || mayBeAnothersAt(r, q);
    const bool meet = either && walksMeet(r, s);
    if (either && keeps(r, q))
        c.keepInDoubt(r);
    else if (either)
        doubt(r, q, meet ? s : 0);
    // Overflow records only the broken record's own pointers reach are its own: it keeps
    // them, and is cut where its damage is.
    if (p < walked[s].size() && p >= ownPart[s])
        doubt(s, p, meet ? r : 0);
}
