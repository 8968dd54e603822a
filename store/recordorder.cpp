/*
 * Keeps the order in which a data file's records are listed, along with the selection and find
 * marks laid over it. loc maps a list position to a record number and xloc maps it back; both
 * start at 1, and 0 means no entry. vselect and vfind are indexed by record number, so marks stay
 * with a record when it moves. The order is built from the file's free chain, then edited in loc,
 * after which xloc has to be brought into line. Deleting in the records file and removing from the
 * list are separate operations. Size the vectors from the header and call initializeloc before
 * relying on positions.
 */
#include "recordorder.h"

#include "waitcursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <algorithm>

namespace
{
// The vectors grow in steps of this many slots, from the first step on.
const int FirstCapacity = 2000;
const int CapacityStep = 4000;

// Only grows. New elements are zero, which every vector here reads as no record, not selected or
// not found.
template <typename T> void growTo(QVector<T>& v, int size)
{
    if (v.size() < size)
        v.resize(size);
}

} // namespace

RecordOrder::RecordOrder(QObject* parent)
    : QObject(parent)
    , memory(new SelectionMemory)
{
}

RecordOrder::~RecordOrder()
{
    memory->initialize();
    delete memory;
}

// ---------------------------------------------------------------------------------------
// Counts and vectors

int RecordOrder::expandVectors(int n)
{
    // Zero asks for the size the header's record count needs; a negative n is treated as zero and
    // gives the first step.
    if (n == 0)
        n = refFile.header().recordCount;
    n = qMax(0, n);
    // Never drop order entries that are in use.
    const int used = qMin(int(RefMaxRecords), qMax(qMax(physicalCount, logicalCount), 0));
    // Two slots beyond the count: slot 0 is no list position (vselect keeps the head of its chain
    // there), and one slot stays spare behind the last position.
    auto sizeAll = [this, used](int c) {
        const int size = qMax(c, used) + 2;
        loc.resize(size);
        xloc.resize(size);
        vselect.resize(size);
        vfind.resize(size);
    };
    if (n >= RefMaxRecords) {
        // A full data file still opens with every record in the order.
        if (loc.size() < RefMaxRecords + 2)
            sizeAll(RefMaxRecords);
        // Here -1 means that no further growth is possible, not that the vectors are unusable.
        // capacity keeps its earlier value.
        return -1;
    }
    int c = FirstCapacity;
    // The capacity must exceed n, not just equal it: before the cap, 1999 stays at 2000, while
    // 2000 goes to 6000 and 6000 to 10000.
    while (c <= n)
        c += CapacityStep;
    c = qMin(c, int(RefMaxRecords));
    sizeAll(c);
    capacity = c;
    return capacity;
}

// Takes both counts from the header. A positive c sets the capacity and the logical count is
// returned; otherwise the capacity comes from the header, or is the maximum when the header's
// value is out of range, and the capacity itself is returned.
int RecordOrder::adjustRecordNumber(int c)
{
    // Counts from a damaged header stay within what a data file can hold.
    const RefHeader& h = refFile.header();
    physicalCount = qBound(0, int(h.recordCount), int(RefMaxRecords));
    // Bounding by physicalCount keeps the result from going negative: 100 records with 130 marked
    // deleted give 0, not -30.
    logicalCount = physicalCount - qBound(0, int(h.deletedCount), physicalCount);
    if (c > 0) {
        capacity = qMin(c, int(RefMaxRecords));
    } else {
        capacity
            = h.maxRecords >= 1 && h.maxRecords <= RefMaxRecords ? h.maxRecords : RefMaxRecords;
    }
    // The vectors always hold at least capacity + 2 elements, so a store that trusts
    // capacity never writes past them.
    ensureRoom(qMax(capacity, physicalCount));
    return c > 0 ? logicalCount : capacity;
}

// Changes the count only. loc is not touched, so entries up to a raised count have to be filled in
// by the caller.
void RecordOrder::setRecordNumber(int n)
{
    logicalCount = qBound(0, n, vectorLimit());
}

// The vectors grow along with the count because record numbers index xloc, vselect and vfind
// directly.
void RecordOrder::setTotalPhysicalRecordNumber(int n)
{
    physicalCount = qBound(0, n, int(RefMaxRecords));
    ensureRoom(physicalCount);
}

void RecordOrder::ensureRoom(int n)
{
    growTo(loc, n + 2);
    growTo(xloc, n + 2);
    growTo(vselect, n + 2);
    growTo(vfind, n + 2);
}

int RecordOrder::deletedNumber() const
{
    return refFile.header().deletedCount;
}

short RecordOrder::getloc(int i) const
{
    return i >= 0 && i < loc.size() ? loc.at(i) : short(0);
}

// xloc is not updated here; call setxloc once a series of changes is done, or lookups by record
// number give old positions.
int RecordOrder::setloc(int i, short p)
{
    if (i < 0 || i >= loc.size())
        return -1;
    loc[i] = p;
    return i;
}

short RecordOrder::getxloc(int p) const
{
    return p >= 0 && p < xloc.size() ? xloc.at(p) : short(0);
}

// Rebuilds the reverse map from scratch, so records that left the order read 0 again. With loc[1]
// = 3 and loc[2] = 1 it sets xloc[3] = 1 and xloc[1] = 2.
void RecordOrder::setxloc()
{
    xloc.fill(0);
    const int last = qMin(logicalCount, vectorLimit());
    for (int i = 1; i <= last; ++i) {
        const int p = loc.at(i);
        if (p >= 1 && p < xloc.size())
            xloc[p] = short(i);
    }
}

// Tries the quick way first, trusting the free chain if it passes its checks, and falls back to
// reading every record's own words when it does not.
void RecordOrder::initializeloc()
{
    if (physicalCount > vectorLimit())
        expandVectors(physicalCount);
    loc.fill(0);
    if (setDeletedRecords() < 0)
        fixupLoc();
}

// Builds the order as every record not on the free chain. With five records and a chain 4, 2, -1
// the order becomes 1, 3, 5. xloc serves as scratch space during the walk, so after a -1 it holds
// marks instead of positions until the order is rebuilt.
int RecordOrder::setDeletedRecords()
{
    const int total = qMin(physicalCount, vectorLimit());
    xloc.fill(0);
    const RefHeader& h = refFile.header();
    int deleted = 0;
    int p = h.freeHead;
    while (p != -1) {
        // xloc marks the records walked; a second visit means the chain loops.
        if (p < 1 || p > total || xloc.at(p) != 0)
            return -1;
        xloc[p] = 1;
        ++deleted;
        const int next = refFile.getLink(p);
        if (next == p)
            return -1;
        p = next;
    }
    // A chain that ends properly but disagrees with the header's count is rejected too, since
    // deleted records could otherwise show up as rows.
    if (deleted != h.deletedCount)
        return -1;
    // A count that the file's length does not bear out would give rows without records.
    const int inFile = fileRecordCount();
    if (inFile >= 0 && inFile != h.recordCount)
        return -1;

    int i = 0;
    for (p = 1; p <= total; ++p) {
        if (xloc.at(p) == 0)
            loc[++i] = short(p);
    }
    // Positions behind the last live record must read 0, not entries of a longer order.
    std::fill(loc.begin() + i + 1, loc.end(), short(0));
    logicalCount = i;
    setxloc();
    emitRegistered();
    return 0;
}

void RecordOrder::fixupLoc()
{
    WaitCursor wait;
    refFile.fixLink(RefRecordLength);
    // The order is rebuilt from the records' own free-chain words whether or not the
    // header needed a repair, so the list never keeps a row for a deleted slot.
    physicalCount = qBound(0, int(refFile.header().recordCount), int(RefMaxRecords));
    if (physicalCount > vectorLimit())
        expandVectors(physicalCount);
    // The header's count alone is not enough: the vectors and the actual file length limit the
    // scan as well.
    int total = qMin(physicalCount, vectorLimit());
    const int inFile = fileRecordCount();
    if (inFile >= 0)
        total = qMin(total, inFile);
    loc.fill(0);
    int i = 0;
    for (int p = 1; p <= total; ++p) {
        short words[3] = { 0, 0, 0 };
        // Link word 0 marks a live record. One on the free chain holds the next record number, or
        // -1 at the end, so it is never 0.
        if (refFile.getSortLink(p, words) >= 0 && words[0] == 0)
            loc[++i] = short(p);
    }
    logicalCount = i;
    setxloc();
    emitRegistered();
}

int RecordOrder::fileRecordCount()
{
    // -1 means there is no open file to measure; callers then skip the comparison with the header.
    if (!refFile.isOpen())
        return -1;
    // A last record cut off at its end is still one the file holds.
    return int(
        qMax<qint64>(0, (refFile.file().size() + RefRecordLength - 1) / RefRecordLength - 1));
}

// Returns the record's list position, so a live record that is not in the order gives 0 just like
// a deleted one.
int RecordOrder::isValidRecord(int p)
{
    if (!validPhysical(p) || refFile.getLink(p) != 0)
        return 0;
    return xloc.at(p);
}

// ---------------------------------------------------------------------------------------
// Changing the order

bool RecordOrder::moveRecord(int from, int to)
{
    if (from < 1 || from > logicalCount || to < 1)
        return false;
    // A target past the end means the last position. Moving 1 to 3 in 10, 20, 30, 40 gives 20, 30,
    // 10, 40.
    to = qMin(to, logicalCount);
    if (from == to)
        return false;
    const short moved = loc.at(from);
    if (from < to) {
        for (int i = from; i < to; ++i)
            loc[i] = loc.at(i + 1);
    } else {
        for (int i = from; i > to; --i)
            loc[i] = loc.at(i - 1);
    }
    loc[to] = moved;
    // Only positions between the two ends changed their record, so xloc is corrected for that
    // range instead of being rebuilt.
    for (int i = qMin(from, to); i <= qMax(from, to); ++i) {
        const int p = loc.at(i);
        if (p >= 1 && p < xloc.size())
            xloc[p] = short(i);
    }
    return true;
}

// Inserts record numbers before the given position: 9 at position 2 of 5, 6, 7 gives 5, 9, 6, 7.
// Unsuitable records, and those beyond the free room, are left out without an error; -1 means
// nothing was inserted. Every insertion drops all finds.
int RecordOrder::insertRecords(int position, QVector<short> physicals)
{
    if (physicals.isEmpty())
        return -1;
    position = qBound(1, position, logicalCount + 1);
    // Only records of the file that are not in the order yet, each once, keep the order
    // free of duplicates and of slots outside the file.
    QVector<short> adding;
    QVector<bool> taken(xloc.size(), false);
    const int room = vectorLimit() - logicalCount;
    for (short p : physicals) {
        if (adding.size() >= room)
            break;
        if (!validPhysical(p) || xloc.at(p) != 0 || taken.at(p))
            continue;
        taken[p] = true;
        adding.append(p);
    }
    if (adding.isEmpty())
        return -1;
    const int n = int(adding.size());
    // The tail is copied out first because the inserted records are written over the places it
    // occupied.
    const QVector<short> tail = loc.mid(position, logicalCount - position + 1);
    std::copy(adding.cbegin(), adding.cend(), loc.begin() + position);
    std::copy(tail.cbegin(), tail.cend(), loc.begin() + position + n);
    logicalCount += n;
    emitRegistered();
    setxloc();
    clearFind();
    return logicalCount;
}

// Takes list positions, not record numbers, and leaves the records file alone.
int RecordOrder::deleteRecords(QVector<short> positions, bool clearFinds)
{
    if (positions.isEmpty())
        return -1;
    // A position named twice is removed once (and deselected once).
    QVector<bool> drop(logicalCount + 1, false);
    for (short i : positions) {
        if (i >= 1 && i <= logicalCount)
            drop[i] = true;
    }
    // Deselecting has to come before the list is closed up, while positions still lead to the
    // right records. execSelect toggles, so without the test for a nonzero entry it would select
    // records that were not selected.
    for (int i = 1; i <= logicalCount; ++i) {
        const int p = loc.at(i);
        if (drop.at(i) && p >= 1 && p < vselect.size() && vselect.at(p) != 0)
            execSelect(p);
    }
    if (clearFinds)
        clearFind();
    // Closes the gaps in place. kept never runs ahead of i, so no entry is overwritten before it
    // has been read.
    int kept = 0;
    for (int i = 1; i <= logicalCount; ++i) {
        if (!drop.at(i))
            loc[++kept] = loc.at(i);
    }
    std::fill(loc.begin() + kept + 1, loc.begin() + logicalCount + 1, short(0));
    logicalCount = kept;
    setxloc();
    emitRegistered();
    return logicalCount;
}

// The record counts stay as they are, so the order has to be built again before positions mean
// anything.
void RecordOrder::allclear()
{
    loc.fill(0);
    xloc.fill(0);
    vselect.fill(0);
    vfind.fill(0);
    // With the chain gone no record is selected any more.
    selectedCount = 0;
    clearFind();
}

// ---------------------------------------------------------------------------------------
// Deletion in the records file

int RecordOrder::oneChange(int p, const std::function<bool()>& write, int done)
{
    // Wraps one write to the records file in a journal change. The record is noted before write
    // runs, a failed write is rolled back, and a failed commit also gives -1; done is returned
    // only when everything succeeded.
    JournalChange change(journal);
    noteChanged(p);
    if (!write()) {
        change.rollBack();
        return -1;
    }
    return change.commit() == 0 ? done : -1;
}

// Works on a record number and does not change loc; taking the row out of the list is the job of
// deleteRecords.
int RecordOrder::deleteRecord(int p)
{
    if (p < 1 || p > physicalCount)
        return -1;
    // A record already on the free chain would be linked to itself and loop the chain.
    if (refFile.getLink(p) != 0)
        return -1;
    // The link word and the header go together.
    return oneChange(
        p, [this, p]() { return refFile.deleteRec(p) >= 0; }, 0);
}

// With p = 0 the head of the free chain is brought back, otherwise record p. Returns the record
// number, or -1. The order does not change; insertRecords puts the record back into the list.
int RecordOrder::undeleteRecord(int p)
{
    if (p == 0) {
        const int head = refFile.header().freeHead;
        if (head < 1 || head > physicalCount)
            return -1;
        // The head's link becomes the new head, so it must be the end mark or another record of
        // the file.
        const int next = refFile.getLink(head);
        if (next != -1 && (next < 1 || next > physicalCount || next == head))
            return -1;
        // Comparing the result with head makes sure that the record noted in the journal is the
        // one that was actually freed.
        return oneChange(
            head, [this, head]() { return refFile.undeleteRec() == head; }, head);
    }
    if (p < 1 || p > physicalCount)
        return -1;
    // Walk the chain here, where the walk is bounded, before the file unlinks p.
    if (!deletedChain().contains(short(p)))
        return -1;
    return oneChange(
        p, [this, p]() { return refFile.undeleteRec(p) == p; }, p);
}

// Brings back the leading run of records that are on the free chain, stopping at the first that is
// not, and returns its length. With chain 7, 4, 9, 2, taking 4 and 9 sets their links to 0 and
// makes 7 link to 2; the head stays 7 and 2 keeps its -1.
int RecordOrder::undeleteRecords(const QVector<short>& records, const std::function<void()>& tick)
{
    if (records.isEmpty())
        return 0;
    const auto ticked = [&tick](int i) {
        if (tick && (i & 1023) == 1023)
            tick();
    };
    const QVector<short> chain = deletedChain(tick);
    QVector<bool> onChain(physicalCount + 1, false);
    for (short p : chain)
        onChain[p] = true;
    int taken = 0;
    for (short p : records) {
        if (p < 1 || p > physicalCount || !onChain.at(p))
            break;
        // Clearing the mark makes a repeated record end the run, and leaves onChain describing
        // just the records that stay deleted.
        onChain[p] = false;
        ++taken;
    }
    if (taken == 0)
        return 0;
    // The chain and the records that leave it change as one: a failure or a kill leaves
    // all of them deleted.
    JournalChange change(journal);
    for (int i = 0; i < taken; ++i)
        noteChanged(records.at(i));
    const auto failed = [&change]() {
        change.rollBack();
        return -1;
    };
    for (int i = 0; i < taken; ++i) {
        ticked(i);
        if (refFile.putLink(records.at(i), 0) != 0)
            return failed();
    }
    // Each record left on the chain links to the next one left, -1 after the last; only
    // links that change are written.
    RefHeader h = refFile.header();
    int previous = 0;
    for (int i = 0; i < chain.size(); ++i) {
        ticked(i);
        const int p = chain.at(i);
        if (!onChain.at(p))
            continue;
        // The first record left becomes the head. For later ones a write is needed only if the
        // record just before on the old chain was taken out.
        if (previous == 0)
            h.freeHead = qint16(p);
        else if (chain.at(i - 1) != previous && refFile.putLink(previous, short(p)) != 0)
            return failed();
        previous = p;
    }
    // Nothing left means an empty chain, whose head is -1, not 0.
    if (previous == 0)
        h.freeHead = -1;
    else if (chain.last() != previous && refFile.putLink(previous, -1) != 0)
        return failed();
    h.deletedCount = qint16(qMax(0, int(h.deletedCount) - taken));
    if (refFile.writeHeader(h) != 0)
        return failed();
    return change.commit() == 0 ? taken : -1;
}

// Element p tells whether record p is deleted; element 0 is unused. A damaged chain gives all
// false, the same as a file without deletions.
std::vector<bool> RecordOrder::deletedRecords()
{
    const int total = totalPhysicalRecordNumber();
    const QVector<short> chain = deletedChain();
    std::vector<bool> deleted(size_t(qMax(0, total)) + 1, false);
    if (chain.isEmpty() && deletedNumber() != 0)
        return deleted;
    for (short p : chain) {
        if (p >= 1 && p <= total)
            deleted[size_t(p)] = true;
    }
    return deleted;
}

// Lists the free chain from its head. An empty result means either no deletions or a damaged
// chain; comparing with deletedNumber tells the two apart.
QVector<short> RecordOrder::deletedChain(const std::function<void()>& tick)
{
    const RefHeader& h = refFile.header();
    const int deleted = h.deletedCount;
    int p = h.freeHead;
    QVector<short> chain;
    while (p != -1) {
        if (p < 1 || p > physicalCount)
            return {};
        chain.append(short(p));
        if (tick && (chain.size() & 1023) == 0)
            tick();
        // A loop shows as a chain longer than its count or than the file.
        if (chain.size() > deleted || chain.size() > physicalCount)
            return {};
        const int next = refFile.getLink(p);
        if (next == p)
            return {};
        p = next;
    }
    if (chain.size() != deleted)
        return {};
    return chain;
}

// ---------------------------------------------------------------------------------------
// Stored sort chain

int RecordOrder::putSortLink(int p, short* links)
{
    // Record 0 is the header: its words 1 and 2 are the file flags and the chain head.
    if (!links || p < 1 || p > physicalCount)
        return -1;
    noteChanged(p);
    return refFile.putSortLink(p, links) < 0 ? -1 : 0;
}

int RecordOrder::getSortLink(int p, short* links)
{
    // Unlike putSortLink, reading accepts record 0, the header.
    if (!links || p < 0 || p > physicalCount)
        return -1;
    return refFile.getSortLink(p, links) < 0 ? -1 : 0;
}

// Stores the sort keys and flags, with bits 0 to 2 for reversed keys and bit 3 for case: keys 0
// and 2 reversed with case sensitivity give 1 + 4 + 8 = 13. Null options keep the stored keys and
// flags and renew only the chain head.
int RecordOrder::setSortOptions(tagSortOption* options)
{
    RefHeader h = refFile.header();
    if (options) {
        int flags = 0;
        for (int k = 0; k < 3; ++k) {
            h.sortKeys[k] = qint16(qBound(-32768, options->targets[k], 32767));
            if (options->reversed[k])
                flags |= 1 << k;
        }
        if (options->caseSensitive == 1)
            flags |= 0x0008;
        h.sortFlags = qint16(flags);
    }
    // The head is whatever record stands first now, so the order must be final before this call.
    h.sortHead = logicalCount >= 1 ? getloc(1) : 0;
    return refFile.writeHeader(h) < 0 ? -1 : 0;
}

tagSortOption RecordOrder::sortOptions() const
{
    const RefHeader& h = refFile.header();
    tagSortOption options;
    options.loaded = false;
    for (int k = 0; k < 3; ++k) {
        options.targets[k] = h.sortKeys[k];
        options.reversed[k] = (h.sortFlags & (1 << k)) != 0;
    }
    options.caseSensitive = (h.sortFlags & 0x0008) ? 1 : 0;
    return options;
}

bool RecordOrder::sortStored() const
{
    return refFile.header().sortHead > 0;
}

// Does nothing, and reports success, unless drop is set and the file has automatic sorting on.
int RecordOrder::clearSort(bool drop)
{
    if (!drop || !(refFile.header().fileOptions & OptionAutoSort))
        return 0;
    RefHeader h = refFile.header();
    h.fileOptions = qint16(h.fileOptions & ~OptionAutoSort);
    h.sortHead = 0;
    return refFile.writeHeader(h) < 0 ? -1 : 0;
}

// Follows the third word of each record from the header's sort head until -1. An empty result
// means there is no stored order or that it is unusable.
QVector<short> RecordOrder::storedSortChain()
{
    int p = refFile.header().sortHead;
    if (p <= 0)
        return {};
    QVector<bool> seen(vectorLimit() + 1, false);
    QVector<short> chain;
    while (p != -1) {
        // Each link must name a live record of the file not met before: a loop or a link
        // into nowhere makes the whole chain unusable.
        if (!validPhysical(p) || seen.at(p))
            return {};
        short words[3] = { 0, 0, 0 };
        if (refFile.getSortLink(p, words) < 0 || words[0] != 0)
            return {};
        seen[p] = true;
        chain.append(short(p));
        p = words[2];
    }
    return chain;
}

// Records on the stored chain come first, the others follow in their present order. With the list
// 1, 2, 3, 4 and the chain 3, 1, 8, where 8 is not listed, the result is 3, 1, 2, 4. xloc must
// agree with loc on entry, as it decides which records are listed.
int RecordOrder::restoreSortOrder()
{
    const QVector<short> chain = storedSortChain();
    if (chain.isEmpty())
        return -1;
    // The stored order rearranges the records now in the list; it neither adds records
    // nor loses the ones that came after it was stored.
    QVector<short> order;
    order.reserve(logicalCount);
    QVector<bool> placed(xloc.size(), false);
    for (short p : chain) {
        if (xloc.at(p) > 0 && !placed.at(p)) {
            placed[p] = true;
            order.append(p);
        }
    }
    for (int i = 1; i <= logicalCount; ++i) {
        const short p = loc.at(i);
        if (p >= 1 && p < placed.size() && !placed.at(p))
            order.append(p);
    }
    std::copy(order.cbegin(), order.cend(), loc.begin() + 1);
    setxloc();
    emitRegistered();
    return logicalCount;
}

// ---------------------------------------------------------------------------------------
// Find results

void RecordOrder::prepareFind()
{
    // Makes room for a new find by dropping the oldest once all slots are taken. Find k lives in
    // finds[k] and in bit k - 1 of each mask, so both move down together: a mask of binary 101
    // becomes 10, and find 3 is now find 2. Call it before setvfind(0), since it changes the slot
    // the new find will use.
    if (findTurnValue < MaxFinds)
        return;
    for (int k = 1; k < MaxFinds; ++k)
        finds[k] = finds[k + 1];
    for (quint16& mask : vfind)
        mask = quint16(mask >> 1);
    findTurnValue = MaxFinds - 1;
    // The shown find keeps its marks under its new number; the dropped one is shown no more.
    showTurnValue = qMax(0, showTurnValue - 1);
}

// Has three uses: 0 starts a find, -1 closes it without storing an entry, and a record number
// marks that record. findTurnValue counts the closed finds, so it is also the bit of the one in
// progress. The hit count rises on every mark, so a record should be marked once per find.
int RecordOrder::setvfind(int p)
{
    if (p == 0) {
        // A find starts clean: marks an earlier find left in the slot it did not store
        // would otherwise count in this one.
        findCountValue = 0;
        if (findTurnValue < MaxFinds) {
            const quint16 keep = quint16(~(1u << findTurnValue));
            for (quint16& mask : vfind)
                mask = quint16(mask & keep);
        }
        return 0;
    }
    if (p == -1)
        return checkvfind();
    if (!validPhysical(p))
        return 0;
    // With sixteen finds held and none dropped there is no bit left for this one.
    const int bit = findTurnValue < MaxFinds ? 1 << findTurnValue : 0;
    vfind[p] = quint16(vfind.at(p) | bit);
    ++findCountValue;
    return bit;
}

int RecordOrder::setFindResult(
    int hits, QString const& command, QString const& pattern, int unsearched)
{
    // The entry is filled before checkvfind moves the turn on; afterwards findTurnValue is the
    // number of this find and can become the shown one.
    FindEntry& entry = finds[findTurnValue + 1];
    entry.hits = hits;
    entry.serial = findNumberValue;
    entry.command = command;
    entry.pattern = pattern;
    entry.unsearched = qMax(0, unsearched);
    checkvfind();
    showTurnValue = findTurnValue;
    return findTurnValue;
}

int RecordOrder::checkvfind()
{
    ++findNumberValue;
    // The turn stops at the last slot, while findNumberValue goes on counting finds since the last
    // clearFind.
    findTurnValue = qMin(findTurnValue + 1, int(MaxFinds));
    emit findTurnChanged(true);
    return findTurnValue;
}

void RecordOrder::clearFind()
{
    for (FindEntry& entry : finds)
        entry = FindEntry();
    vfind.fill(0);
    findTurnValue = 0;
    findNumberValue = 0;
    showTurnValue = 0;
    findCountValue = 0;
    emit findTurnChanged(false);
}

int RecordOrder::findBit(int p, int k) const
{
    if (k < 1 || k > MaxFinds || p < 0 || p >= vfind.size())
        return 0;
    return (vfind.at(p) >> (k - 1)) & 1;
}

// Marks listed records in both finds for mode 0, in either for mode 1, and in a but not b
// otherwise. The result is a find still in progress, which setFindResult has to close. a and b
// must be valid after any prepareFind call, because that may renumber them.
int RecordOrder::combineFind(int a, int b, int mode)
{
    setvfind(0);
    for (int i = 1; i <= logicalCount; ++i) {
        const int p = loc.at(i);
        const bool inA = findBit(p, a) != 0;
        const bool inB = findBit(p, b) != 0;
        const bool marked = mode == 0 ? inA && inB : mode == 1 ? inA || inB : inA && !inB;
        if (marked)
            setvfind(p);
    }
    return findCountValue;
}

// Hit counts go down before the mask is cleared, since the mask tells which finds counted the
// record. A record named twice is skipped the second time.
void RecordOrder::forgetFinds(const QVector<short>& records)
{
    for (short p : records) {
        if (p < 0 || p >= vfind.size() || vfind.at(p) == 0)
            continue;
        for (int k = 1; k <= findTurnValue; ++k) {
            if (findBit(p, k) != 0 && finds[k].hits > 0)
                --finds[k].hits;
        }
        vfind[p] = 0;
    }
}

// i is a list position. A k of 0 or less means the shown find; if none is shown, the answer is 0.
int RecordOrder::getvfind(int i, int k) const
{
    if (i < 1 || i > logicalCount)
        return 0;
    return findBit(loc.at(i), k > 0 ? k : showTurnValue);
}

void RecordOrder::setShowTurn(int k)
{
    if (k >= 1 && k <= findTurnValue)
        showTurnValue = k;
}

// Finds are numbered from 1 to the current turn; this and the following getters answer 0 or an
// empty string for other numbers, even if the slot holds old data.
int RecordOrder::getFindResult(int k) const
{
    return k >= 1 && k <= findTurnValue ? finds[k].hits : 0;
}

int RecordOrder::getFindResultNumber(int k) const
{
    return k >= 1 && k <= findTurnValue ? finds[k].serial : 0;
}

QString RecordOrder::getFindCommand(int k) const
{
    return k >= 1 && k <= findTurnValue ? finds[k].command : QString();
}

QString RecordOrder::getHighlighterPattern(int k) const
{
    return k >= 1 && k <= findTurnValue ? finds[k].pattern : QString();
}

int RecordOrder::getFindUnsearched(int k) const
{
    return k >= 1 && k <= findTurnValue ? finds[k].unsearched : 0;
}

// ---------------------------------------------------------------------------------------
// Selections

int RecordOrder::lastSelected() const
{
    // Selected records form a chain: vselect[0] holds the first, each entry the next, -1 follows
    // the last, and 0 means not selected. Selecting 5 and then 3 gives vselect[0] = 5, vselect[5]
    // = 3 and vselect[3] = -1. For an empty chain the result is 0, the head slot, so appending
    // needs no special case. The step limit ends the walk on a looped chain.
    int q = 0;
    for (int steps = 0; steps < vselect.size(); ++steps) {
        const int next = vselect.at(q);
        if (next <= 0 || next >= vselect.size())
            break;
        q = next;
    }
    return q;
}

// Returns record numbers, not list positions, in chain order.
QVector<short> RecordOrder::getSelectedPos() const
{
    QVector<short> chain;
    if (vselect.isEmpty())
        return chain;
    int p = vselect.at(0);
    while (p > 0 && p < vselect.size() && chain.size() < vselect.size()) {
        chain.append(short(p));
        p = vselect.at(p);
    }
    return chain;
}

// Toggles one record: a selected one leaves the chain, another is added at its end.
void RecordOrder::execSelect(int p)
{
    if (!validPhysical(p))
        return;
    if (vselect.at(p) != 0) {
        int q = 0;
        for (int steps = 0; steps < vselect.size(); ++steps) {
            const int next = vselect.at(q);
            if (next == p) {
                // The predecessor takes over the link of p. In the chain 5, 3, 8, removing 3 makes
                // vselect[5] = 8. Removing the only record leaves -1 in slot 0, so an empty chain
                // may start with either 0 or -1.
                vselect[q] = vselect.at(p);
                break;
            }
            if (next <= 0 || next >= vselect.size())
                break;
            q = next;
        }
        vselect[p] = 0;
        selectedCount = qMax(0, selectedCount - 1);
    } else {
        vselect[lastSelected()] = short(p);
        vselect[p] = -1;
        ++selectedCount;
    }
    emit recordSelected(selectedCount > 0);
}

// Reading starts at element 1, so element 0 of records is ignored. Keeping the tail in last avoids
// walking the chain for each record, and the signal is sent once at the end.
void RecordOrder::serialSelect(QVector<short> records)
{
    int last = lastSelected();
    for (int k = 1; k < records.size(); ++k) {
        const int p = records.at(k);
        if (!validPhysical(p) || vselect.at(p) != 0)
            continue;
        vselect[last] = short(p);
        vselect[p] = -1;
        last = p;
        ++selectedCount;
    }
    emit recordSelected(selectedCount > 0);
}

// drop is indexed by record number and must be as long as vselect. The remaining records are
// linked again in their old sequence and counted afresh.
void RecordOrder::unlinkSelected(const QVector<bool>& drop)
{
    const QVector<short> chain = getSelectedPos();
    int previous = 0;
    int kept = 0;
    for (short p : chain) {
        if (drop.at(p)) {
            vselect[p] = 0;
            continue;
        }
        vselect[previous] = p;
        previous = p;
        ++kept;
    }
    vselect[previous] = previous == 0 ? 0 : -1;
    selectedCount = kept;
}

// As in serialSelect, element 0 of records is ignored.
void RecordOrder::serialDeselect(QVector<short> records)
{
    // One pass over the chain, however many records leave it.
    QVector<bool> drop(vselect.size(), false);
    bool any = false;
    for (int k = 1; k < records.size(); ++k) {
        const int p = records.at(k);
        if (validPhysical(p) && vselect.at(p) != 0) {
            drop[p] = true;
            any = true;
        }
    }
    if (any)
        unlinkSelected(drop);
    emit recordSelected(selectedCount > 0);
}

// No signal is sent here, unlike in the other methods that change the selection.
void RecordOrder::clearSelect()
{
    vselect.fill(0);
    selectedCount = 0;
}

// Nonzero means the record at position i is selected: the value is the next record on the chain,
// or -1 for the last one.
int RecordOrder::getvselect(int i) const
{
    if (i < 0 || i > logicalCount)
        return 0;
    return nextSelected(i);
}

int RecordOrder::nextSelected(int i) const
{
    const int p = getloc(i);
    return p >= 0 && p < vselect.size() ? vselect.at(p) : 0;
}

// Sets only the count and sends the signal; the chain itself is not changed.
void RecordOrder::setSelectedNumber(int n)
{
    if (n < 0 || n > logicalCount)
        return;
    selectedCount = n;
    emit recordSelected(n > 0);
}

// Builds a second view of the list with selected records first, in chain order, then the rest in
// list order. With the list 1, 2, 3, 4 and 4 then 2 selected, the rows are 4, 2, 1, 3. Without a
// selection the view stays as it was.
void RecordOrder::setsloc(bool on)
{
    if (!on) {
        sloc.clear();
        return;
    }
    const QVector<short> selected = getSelectedPos();
    if (selected.isEmpty())
        return;
    growTo(sloc, logicalCount + 2);
    sloc.fill(0);
    int r = 0;
    // Selected records outside the list would give rows that show nothing.
    for (short p : selected) {
        if (getxloc(p) > 0 && r + 1 < sloc.size())
            sloc[++r] = p;
    }
    for (int i = 1; i <= logicalCount && r + 1 < sloc.size(); ++i) {
        const int p = loc.at(i);
        if (p >= 1 && p < vselect.size() && vselect.at(p) == 0)
            sloc[++r] = short(p);
    }
}

// Turns a row of the selected-first view into a position in the normal order.
int RecordOrder::getsloc(int r) const
{
    if (r < 0 || r >= sloc.size())
        return 0;
    return getxloc(sloc.at(r));
}

int RecordOrder::getsselect(int r) const
{
    if (r < 0 || r >= sloc.size())
        return 0;
    const int p = sloc.at(r);
    return p >= 1 && p < vselect.size() ? vselect.at(p) : 0;
}

// ---------------------------------------------------------------------------------------
// Data-file options and description

int RecordOrder::fileAutoSort() const
{
    return (refFile.header().fileOptions & OptionAutoSort) ? 1 : 0;
}

int RecordOrder::fileAutoDate() const
{
    return (refFile.header().fileOptions & OptionRenewDate) ? 1 : 0;
}

int RecordOrder::fileAutoSelect() const
{
    return (refFile.header().fileOptions & OptionAutoSelect) ? 1 : 0;
}

// bit is a mask such as OptionAutoSort, not a bit number.
int RecordOrder::setFileOption(int bit, bool on, bool keepOrder)
{
    // Changing how the file sorts or selects at start-up drops a stored order.
    RefHeader h = refFile.header();
    h.fileOptions = qint16(on ? (h.fileOptions | bit) : (h.fileOptions & ~bit));
    if (!keepOrder)
        h.sortHead = 0;
    return refFile.writeHeader(h) < 0 ? -1 : 0;
}

int RecordOrder::setFileAutoSort(bool on)
{
    return setFileOption(OptionAutoSort, on);
}

int RecordOrder::setFileAutoSelect(bool on, bool keepOrder)
{
    return setFileOption(OptionAutoSelect, on, keepOrder);
}

// Leaves the stored sort order in place, which setFileOption would drop unless told to keep it.
int RecordOrder::setFileAutoDate(bool on)
{
    RefHeader& h = refFile.header();
    h.fileOptions
        = qint16(on ? (h.fileOptions | OptionRenewDate) : (h.fileOptions & ~OptionRenewDate));
    return refFile.writeHeader() < 0 ? -1 : 0;
}

int RecordOrder::useUID() const
{
    return (refFile.header().indexFlags & IndexUidVerify) ? 1 : 0;
}

int RecordOrder::isIndexed(int n) const
{
    // The flags come from the index file's header, whereas useUID reads those of the records file.
    // Without an index header nothing counts as indexed.
    const RefHeader* h = indexFileHeader();
    if (!h || n < 0 || n > 15)
        return 0;
    return (h->indexFlags >> n) & 1;
}

int RecordOrder::indexKeylen() const
{
    const RefHeader* h = indexFileHeader();
    return h ? h->keyLength : 0;
}

int RecordOrder::indexSectors() const
{
    const RefHeader* h = indexFileHeader();
    return h ? h->recordCount : 0;
}

QString RecordOrder::databaseDate() const
{
    return RefHeader::fieldText(refFile.header().date, 9);
}

// Changes the header in memory only; nothing is written here.
void RecordOrder::setDatabaseDate(QString date)
{
    RefHeader::setFieldText(refFile.header().date, 9, date);
}

QString RecordOrder::databaseComment() const
{
    return RefHeader::fieldText(refFile.header().comment, 36);
}

int RecordOrder::setDatabaseComment(QString comment)
{
    RefHeader h = refFile.header();
    RefHeader::setFieldText(h.comment, 36, comment);
    const int result = refFile.writeHeader(h) < 0 ? -1 : 0;
    // The header in memory takes the new comment whether or not the write succeeded; only the
    // result reports a failure.
    std::copy(h.comment, h.comment + 36, refFile.header().comment);
    return result;
}

QString RecordOrder::databaseFileName() const
{
    return refFile.fileName();
}
