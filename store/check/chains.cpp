// The chains pass: every overflow record given to at most one chain, and the cuts written.
#include "checkparts.h"
#include "datafile.h"
#include "datafilecheck.h"
#include "recordimage.h"
#include "refheader.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <vector>

using namespace CheckParts;

// What resolveChains finds of the chains: every record's walk over the tables, and who
// reaches, reads whole through and keeps each overflow record.
struct DataFileCheck::ChainResolution {
    explicit ChainResolution(DataFileCheck& check)
        : c(check)
        , records(int(check.refInfo.size()) - 1)
        , overflows(int(check.ovfInfo.size()) - 1)
        , walked(records + 1)
        , damaged(records + 1, false)
        , endsNowhere(records + 1, false)
        , claims(overflows + 1, 0)
        , whole(records + 1, true)
        , wholeClaims(overflows + 1, 0)
        , wholeClaimant(overflows + 1, 0)
        , claimants(overflows + 1)
        , toldOwner(overflows + 1, 0)
    {
    }

    bool walk();
    void findShared();
    void tellFrom(int owner, int from, const QVector<int>& among);
    void findCopies();
    void tellOwners();
    void findDoubt();
    int keeper(int n) const;
    void countUnreached();
    void countPointers();
    QVector<int> ownRun(int r, int at);
    void leave(int r, int at);
    void startNaming();
    bool twinsShare(int r, int at, int owner);
    void keepRun(int r, const QVector<int>& run, int& previous);
    void cut(int r, int previous, const QString& line);
    void keepChain(int r);
    bool stopsAt(int r, int i, int& previous);
    bool keepOwnAfterCopy(int r, int i, int& previous);
    bool cutAtCopy(int r, int i, int previous);
    bool cutAtMark(int r, int i, int previous);
    bool takeOwnRest(int r, int i, int& previous);
    bool giveCopy(int r, int i, int owner);
    void cutShared(int r, int i, int previous);

    DataFileCheck& c;
    const int records;
    const int overflows;
    QVector<QVector<int>> walked;
    QVector<bool> damaged;
    // Per record: its walk stopped at a link that leads to no overflow record in use.
    QVector<bool> endsNowhere;
    QVector<int> claims;
    // Per record whose chain is shared: whether it reads whole through it; per overflow
    // record: how many such records reach it and one of them, and every record that does.
    QVector<bool> whole;
    QVector<int> wholeClaims;
    QVector<int> wholeClaimant;
    QVector<QVector<int>> claimants;
    // Per overflow record that records reading whole share: the one the disk tells it
    // belongs to, or 0.
    QVector<int> toldOwner;
    QVector<int> copyAt;
    QVector<int> twinWalker;
    QVector<int> doubtAt;
    QVector<int> doubtWith;
    // Unreached overflow records in use, those a relinked record took, and the trials left
    // for finding a record's own run among them.
    int unreachedLeft = 0;
    QVector<int> pointedAt;
    QVector<bool> runTaken;
    int runTrials = 0;
    int broken = 0;
    QStringList keptLines;
};

// Walks every record's chain over the tables, then gives each overflow record to at most
// one chain: where chains meet, the one record that reads whole with its chain keeps the
// overflow records from there on and the others are cut before them; where that cannot be
// told, all of them are cut there. Every step either ends a walk or adds an overflow
// record not yet walked, so a walk ends on any damage. Returns the number of cuts.
int DataFileCheck::resolveChains()
{
    ChainResolution chains(*this);
    if (!chains.walk())
        return 0;
    chains.findShared();
    chains.findCopies();
    chains.tellOwners();
    chains.findDoubt();
    chains.countUnreached();
    chains.startNaming();
    for (int r = 1; r <= chains.records; ++r)
        chains.keepChain(r);
    int broken = chains.broken;
    broken += cutForeignRests(chains.walked, chains.damaged, chains.claims, &chains.keptLines);
    for (int r = 1; r <= chains.records; ++r) {
        QStringList numbers;
        for (int n : keptChain[r])
            numbers << QString::number(n);
        QString line = (refInfo[r].link != 0 ? QStringLiteral("x") : QStringLiteral(" "))
            + QString::number(r) + QStringLiteral(": ") + numbers.join(QStringLiteral(" - "));
        writeLog(line);
    }
    for (QString& line : chains.keptLines)
        writeLog(line);
    // What could be read before any repair, for the records about to be cut.
    if (broken > 0) {
        for (int r = 1; r <= chains.records; ++r) {
            if (chainCut(r))
                readBefore[r] = recordReads(r);
        }
    }
    return broken;
}

// Every step either ends a walk or adds an overflow record not yet walked, so a walk ends
// on any damage. False when the check is stopped.
bool DataFileCheck::ChainResolution::walk()
{
    for (int r = 1; r <= records; ++r) {
        if (!c.goOn())
            return false;
        const tagRefInfo& info = c.refInfo[r];
        if (info.cut != 0 || info.head <= 0)
            continue;
        QVector<int>& list = walked[r];
        int n = info.head;
        while (n > 0) {
            // A chain longer than a record image can hold is damaged too: it is cut where
            // the image is full, so that the record reads again.
            if (n > overflows || list.contains(n) || c.ovfInfo[n].link != 0
                || list.size() >= chainLimit()) {
                damaged[r] = true;
                break;
            }
            list.append(n);
            ++claims[n];
            n = c.ovfInfo[n].next;
        }
        // A chain ends with -1; one that ends with 0 or another link is given its end mark.
        if (n != -1 && !list.isEmpty())
            damaged[r] = true;
        endsNowhere[r] = !list.isEmpty() && n != -1 && !list.contains(n)
            && !(n >= 1 && n <= overflows && c.ovfInfo[n].link == 0);
    }
    return true;
}

// Overflow records that more than one chain reaches belong to the one record that reads
// whole with its chain through them, deleted or not (a deleted record can be restored).
// When no such record, or more than one, can be told, every record that reaches them is
// cut before them: none is given text that may be another's. Only records whose chain
// is shared are read for it.
void DataFileCheck::ChainResolution::findShared()
{
    for (int r = 1; r <= records; ++r) {
        bool shared = false;
        for (int n : walked[r])
            shared = shared || claims[n] > 1;
        if (!shared)
            continue;
        whole[r] = c.decodesWhole(r, walked[r]);
        for (int n : walked[r]) {
            if (claims[n] < 2)
                continue;
            claimants[n] << r;
            if (whole[r]) {
                ++wholeClaims[n];
                wholeClaimant[n] = r;
            }
        }
    }
}

// Gives the overflow records of owner's walk from position from on, that only records among
// reach and whose owner is not told yet, to owner.
void DataFileCheck::ChainResolution::tellFrom(int owner, int from, const QVector<int>& among)
{
    for (int j = from; j < walked[owner].size(); ++j) {
        const int v = walked[owner][j];
        if (claims[v] < 2)
            continue;
        bool within = true;
        for (int s : claimants[v])
            within = within && among.contains(s);
        if (!within || toldOwner[v] != 0)
            break;
        toldOwner[v] = owner;
    }
}

// A record that does not read whole holding a copy of an overflow record of a record
// that reads whole through it: its chain was written over there.
void DataFileCheck::ChainResolution::findCopies()
{
    copyAt = c.copiesIn(walked, &twinWalker);
    for (int r = 1; r <= records; ++r) {
        if (copyAt[r] < 0)
            continue;
        const int twin = twinWalker[r];
        if (!c.holdsTheCopy(r, twin, walked, copyAt[r], whole[r], whole[twin])) {
            copyAt[r] = -1;
            continue;
        }
        // Where both read whole, the chain after the copy is the other record's.
        if (whole[r])
            tellFrom(twin, int(walked[twin].indexOf(c.copyOf[walked[r][copyAt[r]]])), { r, twin });
    }
}

// Where records that read whole first meet, the letters that go on into the overflow
// record there, or a live record against deleted ones, may tell whose the rest is.
void DataFileCheck::ChainResolution::tellOwners()
{
    for (int n = 1; n <= overflows; ++n) {
        if (wholeClaims[n] < 2 || toldOwner[n] != 0)
            continue;
        QVector<Claim> met;
        bool first = true;
        for (int r : claimants[n]) {
            const int i = int(walked[r].indexOf(n));
            first = first && (i == 0 || claims[walked[r][i - 1]] < 2);
            if (whole[r])
                met << Claim { r, walked[r].mid(0, i), n };
        }
        if (!first)
            continue;
        const int owner = c.ownerByEvidence(met);
        if (owner > 0)
            tellFrom(owner, int(walked[owner].indexOf(n)), claimants[n]);
    }
}

void DataFileCheck::ChainResolution::findDoubt()
{
    doubtAt.fill(-1, records + 1);
    doubtWith.fill(0, records + 1);
    if (!c.strictOwnership)
        return;
    // A chain whose last link leads nowhere while its record reads whole through it holds
    // all of that record's text: only its end mark was damaged.
    QVector<bool> ended(records + 1, false);
    for (int r = 1; r <= records; ++r) {
        ended[r] = !walked[r].isEmpty()
            && (!damaged[r] || (endsNowhere[r] && c.decodesWhole(r, walked[r])));
    }
    c.findDoubtfulChains(walked, ended, copyAt, &doubtAt, &doubtWith);
}

// A record whose chain is in doubt keeps nothing by its text.
int DataFileCheck::ChainResolution::keeper(int n) const
{
    const int r = wholeClaims[n] == 1 ? wholeClaimant[n] : toldOwner[n];
    return r > 0 && doubtAt[r] < 0 ? r : 0;
}

void DataFileCheck::ChainResolution::countUnreached()
{
    unreachedLeft = 0;
    for (int v = 1; v <= overflows; ++v)
        unreachedLeft += c.ovfInfo[v].link == 0 && claims[v] == 0 ? 1 : 0;
    runTaken.fill(false, overflows + 1);
    runTrials = trialLimit >= 0 ? trialLimit : 2000;
}

// Per overflow record in use, the pointers in use that reach it; counted once.
void DataFileCheck::ChainResolution::countPointers()
{
    if (!pointedAt.isEmpty())
        return;
    pointedAt.fill(0, overflows + 1);
    const auto inUse = [&](int n) { return n >= 1 && n <= overflows && c.ovfInfo[n].link == 0; };
    for (int k = 1; k <= records; ++k) {
        if (!c.textInRecord[k] && inUse(c.rawHead[k]))
            ++pointedAt[c.rawHead[k]];
    }
    for (int v = 1; v <= overflows; ++v) {
        if (inUse(v) && inUse(c.ovfInfo[v].next))
            ++pointedAt[c.ovfInfo[v].next];
    }
}

// A record cut before overflow records another keeps may still hold its own rest: a run
// of overflow records in use that no walk reaches and no pointer names, ending as the
// store ends a chain, through which it reads whole and whose letters go on from its
// text. Where that run is all the file holds unreached (one pointer explains the damage:
// text that reads whole through part of a record's own rest may have lost the rest), it is
// linked to that run again.
QVector<int> DataFileCheck::ChainResolution::ownRun(int r, int at)
{
    // More unreached than one chain holds is more damage than one pointer explains.
    if (c.strictOwnership || !c.repairing || unreachedLeft == 0 || unreachedLeft > chainLimit())
        return {};
    countPointers();
    const QVector<int> before = walked[r].mid(0, at);
    QVector<int> found;
    int runs = 0;
    for (int u = 1; u <= overflows && runs < 2 && runTrials > 0; ++u) {
        if (c.ovfInfo[u].link != 0 || claims[u] != 0 || pointedAt[u] != 0 || runTaken[u])
            continue;
        int end = 0;
        const QVector<int> run = c.walkFrom(u, &end);
        if (end != -1 || before.size() + run.size() > chainLimit())
            continue;
        bool alone = true;
        for (int v : run)
            alone = alone && claims[v] == 0 && !runTaken[v] && !before.contains(v);
        if (!alone)
            continue;
        --runTrials;
        if (c.decodesWhole(r, before + run) && c.lettersGoOn({ r, before, u }) > 0) {
            ++runs;
            found = run;
        }
    }
    if (runs != 1 || found.size() != unreachedLeft)
        return {};
    for (int v : found)
        runTaken[v] = true;
    unreachedLeft = 0;
    return found;
}

// Record r linked to its own run from position at on no longer reaches the rest of its
// walk: the records it met there are kept by those that still reach them.
void DataFileCheck::ChainResolution::leave(int r, int at)
{
    for (int v : walked[r].mid(at)) {
        --claims[v];
        claimants[v].removeAll(r);
        if (whole[r] && wholeClaims[v] > 0) {
            --wholeClaims[v];
            if (wholeClaimant[v] == r)
                wholeClaimant[v] = claimants[v].isEmpty() ? 0 : claimants[v].first();
        }
    }
}

void DataFileCheck::ChainResolution::startNaming()
{
    c.sharedWith.fill(0, records + 1);
    c.ambiguous.fill(false, records + 1);
    for (int r = 1; r < c.contestedWith.size() && r <= records; ++r) {
        if (c.contestedWith[r] > 0) {
            c.sharedWith[r] = c.contestedWith[r];
            c.ambiguous[r] = true;
        }
    }
}

// Whether record r, cut before the overflow record at position at of its walk, and every
// other record that reaches that one (owner alone, where one keeps it) are twins whose own
// rest is gone: each reads whole through the same overflow records from there on, ending as
// the store ends a chain, all read the same items, and no chain is in doubt. Whichever of
// them the overflow records were, a copy of them holds each one's own text.
bool DataFileCheck::ChainResolution::twinsShare(int r, int at, int owner)
{
    if (!c.repairing || doubtAt[r] >= 0 || !whole[r] || damaged[r])
        return false;
    const int n = walked[r][at];
    const QVector<int> rest = walked[r].mid(at);
    for (int v : walked[r].mid(0, at)) {
        if (claims[v] != 1)
            return false;
    }
    // The same records reach all of the rest, and none of it has a keeper yet.
    for (int v : rest) {
        if (claims[v] != claims[n] || (owner == 0 && toldOwner[v] != 0))
            return false;
    }
    const QVector<int> others = owner > 0 ? QVector<int> { owner } : claimants[n];
    bool twin = false;
    for (int s : others) {
        if (s == r)
            continue;
        const int j = int(walked[s].indexOf(n));
        if (j < 0 || !whole[s] || damaged[s] || doubtAt[s] >= 0 || walked[s].mid(j) != rest
            || !c.sameText(r, walked[r], s, walked[s]))
            return false;
        twin = true;
    }
    // Letters that break off there tell of text that is not the record's, twin or not.
    return twin && c.lettersGoOn({ r, walked[r].mid(0, at), n }) >= 0;
}

// A record relinked to a run of its own keeps that run as its chain from here on.
void DataFileCheck::ChainResolution::keepRun(int r, const QVector<int>& run, int& previous)
{
    for (int v : run) {
        c.ovfInfo[v].previous = qint16(previous);
        ++c.ovfInfo[v].uses;
        ++c.refInfo[r].chainLength;
        c.keptChain[r].append(v);
        previous = v;
    }
    damaged[r] = false;
    ++broken;
}

// Record r's chain cut after previous, the reason given in line.
void DataFileCheck::ChainResolution::cut(int r, int previous, const QString& line)
{
    keptLines << line;
    c.fixOverflow(r, previous);
    ++broken;
}

// Keeps record r's walk as its chain up to where another keeps it, it is in doubt or it is
// damaged, and cuts it there.
void DataFileCheck::ChainResolution::keepChain(int r)
{
    tagRefInfo& info = c.refInfo[r];
    if (info.cut != 0) {
        ++broken;
        return;
    }
    int previous = 0;
    for (int i = 0; i < walked[r].size(); ++i) {
        const int n = walked[r].at(i);
        if (stopsAt(r, i, previous))
            return;
        c.ovfInfo[n].previous = qint16(previous);
        ++c.ovfInfo[n].uses;
        ++info.chainLength;
        c.keptChain[r].append(n);
        previous = n;
    }
    if (damaged[r]) {
        c.fixOverflow(r, previous);
        ++broken;
    }
}

// Whether record r's chain ends before the overflow record at position i of its walk: cut
// there, or linked to a run of its own or a copy instead.
bool DataFileCheck::ChainResolution::stopsAt(int r, int i, int& previous)
{
    const int n = walked[r].at(i);
    if (copyAt[r] == i)
        return keepOwnAfterCopy(r, i, previous) || cutAtCopy(r, i, previous);
    if (cutAtMark(r, i, previous))
        return true;
    if (claims[n] > 1 && keeper(n) != r && takeOwnRest(r, i, previous))
        return true;
    if (claims[n] > 1 && keeper(n) != r) {
        cutShared(r, i, previous);
        return true;
    }
    return false;
}

// The copy may hold this record's own text (its twin's, written over its own): where it
// then goes on in a run of its own that nothing reaches, it keeps it.
bool DataFileCheck::ChainResolution::keepOwnAfterCopy(int r, int i, int& previous)
{
    const QVector<int> run = ownRun(r, i + 1);
    if (run.isEmpty() || !c.relink(r, i + 1, walked[r].mid(0, i + 1) + run, run.first(), false))
        return false;
    leave(r, i + 1);
    keepRun(r, walked[r].mid(i, 1) + run, previous);
    return true;
}

bool DataFileCheck::ChainResolution::cutAtCopy(int r, int i, int previous)
{
    const int n = walked[r].at(i);
    cut(r, previous,
        tr("Overflow [%1] of record [%2] holds the same bytes as overflow "
           "[%3] of record [%4], which reads whole through it: one was "
           "written over with the other, so the chain of record [%2] is "
           "cut before it.")
            .arg(n)
            .arg(r)
            .arg(c.copyOf[n])
            .arg(twinWalker[r]));
    return true;
}

// Where the chain is in doubt, its letters break off, or the relinking found it contested.
bool DataFileCheck::ChainResolution::cutAtMark(int r, int i, int previous)
{
    const int n = walked[r].at(i);
    if (doubtAt[r] == i) {
        c.sharedWith[r] = doubtWith[r];
        c.ambiguous[r] = true;
        cut(r, previous,
            tr("Overflow [%1] and what follows it in the chain of record [%2] "
               "may be another record's: more than one pointer of the chains "
               "is damaged. The chain is cut before it, so that the record is "
               "not given text that may be another's.")
                .arg(n)
                .arg(r));
        return true;
    }
    if (r < c.lettersOffAt.size() && c.lettersOffAt[r] == n) {
        c.ambiguous[r] = true;
        cut(r, previous,
            tr("Record [%1] would read whole with one link mended, but its "
               "letters break off into overflow [%2]: the text from there on "
               "may be another record's, so the chain of record [%1] is cut "
               "before it.")
                .arg(r)
                .arg(n));
        return true;
    }
    if (r < c.contestedAt.size() && c.contestedAt[r] == n) {
        cut(r, previous,
            tr("Records [%1] and [%2] both read whole through overflow [%3] "
               "with one changed bit; which of them it belongs to cannot be "
               "told, so the chain of record [%2] is cut before it and it is "
               "not given text that may be the other's.")
                .arg(c.contestedWith[r])
                .arg(r)
                .arg(n));
        return true;
    }
    return false;
}

// Tried before any cut, also where no owner is told: a record whose own rest is still
// there keeps it, and leaves the others the overflow records they meet in. Twins whose own
// rest is gone: the first keeps the shared overflow records and each other one gets a
// copy, which holds its own text as much as theirs.
bool DataFileCheck::ChainResolution::takeOwnRest(int r, int i, int& previous)
{
    const int n = walked[r].at(i);
    const int owner = keeper(n);
    const QVector<int> run = ownRun(r, i);
    if (!run.isEmpty() && c.relink(r, i, walked[r].mid(0, i) + run, run.first(), false)) {
        leave(r, i);
        keepRun(r, run, previous);
        // Unless one record alone reads whole through it, nothing told whose it is: a
        // pointer of any of them may be the one a bit changed, so those left with it are
        // named too.
        if (owner == 0 || wholeClaims[n] > 1) {
            for (int s : claimants[n]) {
                if (s != r)
                    c.keepInDoubt(s);
            }
        }
        return true;
    }
    if (owner == 0 && twinsShare(r, i, 0))
        tellFrom(r, i, claimants[n]);
    else if (owner != 0 && twinsShare(r, i, owner))
        return giveCopy(r, i, owner);
    return false;
}

// Twin r, cut before position i where owner keeps the rest, is given a copy of that rest.
bool DataFileCheck::ChainResolution::giveCopy(int r, int i, int owner)
{
    const int n = walked[r].at(i);
    const QVector<int> copy = c.writeCopy(r, walked[r].mid(0, i), walked[r].mid(i));
    if (copy.isEmpty())
        return false;
    keptLines << tr("Records [%1] and [%2] read the same items and both "
                    "continue in overflow [%3], their own overflow records "
                    "being lost: record [%1] keeps it, and record [%2] is "
                    "given a copy of it and of those after it, from "
                    "overflow [%4] on.")
                     .arg(owner)
                     .arg(r)
                     .arg(n)
                     .arg(copy.first());
    for (int t : { owner, r }) {
        if (!c.givenCopies.contains(t))
            c.givenCopies << t;
    }
    leave(r, i);
    for (int v : copy) {
        c.keptChain[r].append(v);
        ++c.refInfo[r].chainLength;
    }
    damaged[r] = false;
    ++broken;
    return true;
}

// Cut before overflow records another keeps, or that more than one record reaches and
// nothing tells whose they are.
void DataFileCheck::ChainResolution::cutShared(int r, int i, int previous)
{
    const int n = walked[r].at(i);
    const int owner = keeper(n);
    if (owner != 0) {
        cut(r, previous,
            tr("Overflow [%1] is kept by record [%2]; the chain of "
               "record [%3] is cut before it.")
                .arg(n)
                .arg(owner)
                .arg(r));
        return;
    }
    const int other = claimants[n].first() != r ? claimants[n].first() : claimants[n].last();
    c.sharedWith[r] = other;
    c.ambiguous[r] = true;
    cut(r, previous,
        tr("Records [%1] and [%2] both continue in overflow [%3]; "
           "which of them it belongs to cannot be told, so the chain "
           "of record [%2] is cut before it and it is not given text "
           "that may be the other's.")
            .arg(other)
            .arg(r)
            .arg(n));
}

// What cutForeignRests weighs: the records the damage shows at, the runs no kept chain
// holds, and the trial reads left.
struct DataFileCheck::ForeignRests {
    ForeignRests(DataFileCheck& check, const QVector<QVector<int>>& walks)
        : c(check)
        , walked(walks)
        , records(int(check.refInfo.size()) - 1)
        , overflows(int(check.ovfInfo.size()) - 1)
    {
    }

    void findSuspects(const QVector<bool>& damaged, const QVector<int>& claims);
    void findUnheld();
    bool readsOn(int s, int r, const QVector<int>& mine, const QVector<int>& rest, bool whole,
        QVector<int>* before);
    bool readsElsewhere(int r, const QVector<int>& mine, bool whole);
    int cutAt(int r, bool whole, int* with);
    bool cut(int r, int at, int with, bool whole, QStringList* lines);

    DataFileCheck& c;
    const QVector<QVector<int>>& walked;
    const int records;
    const int overflows;
    // Records the damage shows at: their chain was cut, met another or was not theirs whole.
    QVector<int> suspects;
    // Runs in use that no kept chain holds, as their links read.
    QVector<QVector<int>> unheld;
    int trials = trialLimit >= 0 ? trialLimit : 20000;
};

// A kept chain may still end in overflow records that another record reads whole through,
// its pointer having been sent away from them: text that may be that record's. A record
// that does not read whole has no text to tell them by: its chain is cut before them. One
// that reads whole is cut only where its letters break off into them and go on into a run
// that no kept chain holds, through which it reads whole too; otherwise it keeps them and is
// named. Twins hold the same text either way. Returns the number of new cuts.
int DataFileCheck::cutForeignRests(const QVector<QVector<int>>& walked,
    const QVector<bool>& damaged, const QVector<int>& claims, QStringList* lines)
{
    ForeignRests rests(*this, walked);
    rests.findSuspects(damaged, claims);
    if (rests.suspects.isEmpty())
        return 0;
    rests.findUnheld();
    int cuts = 0;
    for (int r = 1; r <= rests.records && rests.trials > 0; ++r) {
        const QVector<int>& kept = keptChain[r];
        if (kept.isEmpty() || givenCopies.contains(r) || kept.last() > rests.overflows)
            continue;
        // Whether it read whole through its chain as found, before any cut. One that does
        // has its text to tell it by: only unheld runs can make it doubt.
        const bool whole = !damaged[r] && decodesWhole(r, walked[r]);
        if (whole && rests.unheld.isEmpty())
            continue;
        int with = 0;
        const int at = rests.cutAt(r, whole, &with);
        if (at >= 0 && rests.cut(r, at, with, whole, lines))
            ++cuts;
    }
    // Records past the bound are left as the walk judged them: the notes say so.
    if (rests.trials <= 0)
        doubtSearchStopped = true;
    return cuts;
}

void DataFileCheck::ForeignRests::findSuspects(
    const QVector<bool>& damaged, const QVector<int>& claims)
{
    for (int s = 1; s <= records; ++s) {
        bool met = false;
        for (int n : walked[s])
            met = met || claims[n] > 1;
        if (met || damaged[s] || c.chainCut(s) || walked[s] != c.keptChain[s])
            suspects << s;
    }
}

void DataFileCheck::ForeignRests::findUnheld()
{
    QVector<bool> held(overflows + 1, false);
    for (int r = 1; r <= records; ++r) {
        for (int n : c.keptChain[r]) {
            if (n >= 1 && n <= overflows)
                held[n] = true;
        }
    }
    for (int u = 1; u <= overflows; ++u) {
        if (held[u] || c.ovfInfo[u].link != 0)
            continue;
        int end = 0;
        QVector<int> run;
        for (int n : c.walkFrom(u, &end)) {
            if (held[n])
                break;
            run << n;
        }
        unheld << run;
    }
}

// Whether record s reads whole on through rest after some first overflow records of its
// walk, while what r reads through them is not the same text (twins hold one text).
bool DataFileCheck::ForeignRests::readsOn(int s, int r, const QVector<int>& mine,
    const QVector<int>& rest, bool whole, QVector<int>* before)
{
    for (int p = 0; p <= walked[s].size() && trials > 0; ++p) {
        *before = walked[s].mid(0, p);
        bool repeated = before->size() + rest.size() > chainLimit();
        for (int n : rest)
            repeated = repeated || before->contains(n);
        if (repeated)
            continue;
        --trials;
        if (!c.decodesWhole(s, *before + rest))
            continue;
        std::unique_ptr<tagRefData> image(new tagRefData);
        int valid = 0;
        tagDataItems own;
        tagDataItems theirs;
        bool twin = c.readAlong(r, mine + rest, image.get(), &valid);
        if (twin) {
            salvageItems(*image, valid, &own);
            twin = c.readAlong(s, *before + rest, image.get(), &valid)
                && decodeImage(*image, valid, groupLetters, &theirs) == ImageOk;
            for (int i = 0; twin && i < StoredItemCount; ++i)
                twin = theirs.item[i].startsWith(own.item[i]);
        }
        if (twin)
            continue;
        // Letters that go on from its text into them and break off from the other's
        // tell a record that does not read whole they are its own.
        if (!whole
            && c.ownerByEvidence({ { r, mine, rest.first() }, { s, *before, rest.first() } }) == r)
            continue;
        return true;
    }
    return false;
}

// Whether record r, its first overflow records mine kept, reads whole on through an unheld
// run its letters go on into (always, for a record that does not read whole).
bool DataFileCheck::ForeignRests::readsElsewhere(int r, const QVector<int>& mine, bool whole)
{
    bool elsewhere = !whole;
    for (const QVector<int>& run : unheld) {
        if (elsewhere || trials <= 0)
            break;
        bool repeated = run.isEmpty() || mine.size() + run.size() > chainLimit();
        for (int n : run)
            repeated = repeated || mine.contains(n);
        if (repeated)
            continue;
        --trials;
        elsewhere = c.decodesWhole(r, mine + run) && c.lettersGoOn({ r, mine, run.first() }) > 0;
    }
    return elsewhere;
}

// The position of record r's kept chain from which another record reads whole through its
// rest, with that record; -1 for none.
int DataFileCheck::ForeignRests::cutAt(int r, bool whole, int* with)
{
    const QVector<int>& kept = c.keptChain[r];
    // The rest as the links read before any repair.
    QVector<int> chain = kept;
    int end = 0;
    for (int n : c.walkFrom(c.ovfInfo[kept.last()].next, &end)) {
        if (chain.contains(n) || chain.size() >= chainLimit())
            break;
        chain << n;
    }
    for (int q = 0; q < kept.size() && trials > 0; ++q) {
        const QVector<int> mine = kept.mid(0, q);
        // Reading whole, it keeps its chain unless its letters break off into it and go
        // on into an unheld run, through which it reads whole too.
        if (whole && c.lettersGoOn({ r, mine, kept[q] }) >= 0)
            continue;
        if (!readsElsewhere(r, mine, whole))
            continue;
        QVector<int> before;
        for (int s : suspects) {
            if (s != r && readsOn(s, r, mine, chain.mid(q), whole, &before)) {
                *with = s;
                return q;
            }
        }
    }
    return -1;
}

// Cuts record r's chain before position at: what it kept from there on is let go. True
// when it was not cut before.
bool DataFileCheck::ForeignRests::cut(int r, int at, int with, bool whole, QStringList* lines)
{
    const QVector<int> kept = c.keptChain[r];
    const bool wasCut = c.chainCut(r);
    const int last = kept.last();
    if (c.ovfInfo[last].cut != 0) {
        c.ovfInfo[last].cut = 0;
        --c.ovfInfo[last].uses;
    }
    for (int i = at; i < kept.size(); ++i) {
        --c.ovfInfo[kept[i]].uses;
        --c.refInfo[r].chainLength;
    }
    c.keptChain[r].resize(at);
    c.fixOverflow(r, at == 0 ? 0 : kept[at - 1]);
    // Named as cut, not as kept.
    c.ambiguous[r] = true;
    c.keptInDoubt.removeAll(r);
    *lines << (whole ? tr("Record [%1] reads whole through its chain, but its letters break "
                          "off into overflow [%3] and go on into overflow records no chain "
                          "keeps, and record [%2] reads whole through overflow [%3] and what "
                          "follows it: that text may be the other's, so the chain of record "
                          "[%1] is cut before it.")
                     : tr("Record [%1] does not read whole through its chain, and record "
                          "[%2] reads whole through overflow [%3] and what follows it: that "
                          "text may be the other's, so the chain of record [%1] is cut "
                          "before it."))
                  .arg(r)
                  .arg(with)
                  .arg(kept[at]);
    return !wasCut;
}

// Whether the chain of record r is to be cut, at its head or after its kept records.
bool DataFileCheck::chainCut(int r) const
{
    // A copy written for a twin may lie past the records the tables were read for: it is not cut.
    const int last = keptChain[r].isEmpty() ? 0 : keptChain[r].last();
    const bool tailCut = last > 0 && last < ovfInfo.size() && ovfInfo[last].cut != 0;
    return refInfo[r].cut != 0 || tailCut;
}

void DataFileCheck::fixOverflow(int record, int previous)
{
    if (previous != 0) {
        if (previous > 0 && previous < ovfInfo.size()) {
            ovfInfo[previous].cut = -1;
            ++ovfInfo[previous].uses;
        }
    } else if (record > 0 && record < refInfo.size()) {
        refInfo[record].cut = -1;
    }
}

// Cuts the chain of record r: at its head (at 0) or after overflow record at. A record
// that reads now and would not read once cut is written again first; when that cannot
// be done it stays as it was. False when the record was left uncut.
bool DataFileCheck::cutSafely(int r, int at)
{
    QVector<int> kept = keptChain[r];
    if (at == 0)
        kept.clear();
    std::unique_ptr<tagRefData> image(new tagRefData);
    int valid = 0;
    if (readBefore[r] && readAlong(r, kept, image.get(), &valid)) {
        tagDataItems items;
        if (decodeImage(*image, valid, groupLetters, &items) != ImageOk) {
            if (rewriteRecord(r, *image, valid, kept)) {
                QString line = tr("Repairing record [%1]").arg(r);
                writeLog(line);
                noteCut(r);
                return true;
            }
            logFailure(-1,
                tr("Record [%1] is left as it was: its shortened form cannot be "
                   "written, and cutting its chain would make it unreadable.")
                    .arg(r));
            return false;
        }
    }
    std::vector<char> record(RefRecordLength, '\0');
    if (at == 0) {
        if (refFile.getRec(record.data(), RefRecordLength, r) >= 0) {
            putWord(record.data(), RefHeadOffset, 0);
            logFailure(refFile.putRec(record.data(), RefRecordLength, r),
                tr("Record [%1] could not be written.").arg(r));
        }
    } else if (ovfFile.getRec(record.data(), OvfRecordLength, at) >= 0) {
        putWord(record.data(), OvfNextOffset, -1);
        logFailure(ovfFile.putRec(record.data(), OvfRecordLength, at),
            tr("Overflow [%1] could not be written.").arg(at));
    }
    return true;
}

void DataFileCheck::repairChains()
{
    QVector<int> ownerOf(ovfInfo.size(), 0);
    for (int r = 1; r < keptChain.size(); ++r) {
        if (!keptChain[r].isEmpty() && keptChain[r].last() < ownerOf.size())
            ownerOf[keptChain[r].last()] = r;
    }
    for (int r = 1; r < refInfo.size(); ++r) {
        if (refInfo[r].cut == 0)
            continue;
        QString line = tr("Terminating overflow in record [%1]").arg(r);
        writeLog(line);
        if (cutSafely(r, 0))
            noteAmbiguousCut(r);
    }
    for (int v = 1; v < ovfInfo.size(); ++v) {
        if (ovfInfo[v].cut == 0)
            continue;
        QString line = tr("Deleting overflow [%1]").arg(v);
        writeLog(line);
        if (ownerOf[v] > 0) {
            QString cut
                = tr("The chain of record [%1] ends at overflow [%2].").arg(ownerOf[v]).arg(v);
            writeLog(cut);
            if (cutSafely(ownerOf[v], v))
                noteAmbiguousCut(ownerOf[v]);
            continue;
        }
        std::vector<char> record(OvfRecordLength, '\0');
        if (ovfFile.getRec(record.data(), OvfRecordLength, v) >= 0) {
            putWord(record.data(), OvfNextOffset, -1);
            logFailure(ovfFile.putRec(record.data(), OvfRecordLength, v),
                tr("Overflow [%1] could not be written.").arg(v));
        }
    }
    // An overflow record that no chain keeps any more and that still links into a kept
    // chain would pass at the next check for text the chain's record skipped: its link is
    // ended, so the next check frees it as unused and leaves the record alone.
    QVector<int> keeperOf(ovfInfo.size(), 0);
    for (int r = 1; r < keptChain.size(); ++r) {
        for (int v : keptChain[r]) {
            if (v > 0 && v < keeperOf.size())
                keeperOf[v] = r;
        }
    }
    // So is one whose link leads nowhere: one bit from a kept record, it would pass for a
    // run a pointer skipped.
    for (int v = 1; v < ovfInfo.size(); ++v) {
        const int n = ovfInfo[v].next;
        if (ovfInfo[v].link != 0 || keeperOf[v] != 0 || ovfInfo[v].cut != 0 || n == -1)
            continue;
        // One linked to itself leads nowhere either, and would show a changed bit.
        const bool inUse = n >= 1 && n < ovfInfo.size() && ovfInfo[n].link == 0 && n != v;
        if (inUse && keeperOf[n] == 0)
            continue;
        std::vector<char> record(OvfRecordLength, '\0');
        if (ovfFile.getRec(record.data(), OvfRecordLength, v) < 0)
            continue;
        putWord(record.data(), OvfNextOffset, -1);
        const int result = ovfFile.putRec(record.data(), OvfRecordLength, v);
        logFailure(result, tr("Overflow [%1] could not be written.").arg(v));
        if (result < 0)
            continue;
        ovfInfo[v].next = -1;
        QString line = inUse
            ? tr("Overflow [%1] is in no chain but linked into the chain of record [%2]: "
                 "its link is ended.")
                  .arg(v)
                  .arg(keeperOf[n])
            : tr("Overflow [%1] is in no chain and its link leads nowhere: its link is ended.")
                  .arg(v);
        writeLog(line);
    }
}
