#include "indexfile.h"

#include "setjournal.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

namespace
{
// Failures below -1, so that -1 keeps its meaning of "refused" or "not found".
constexpr int ReadFailure = -2;
constexpr int WriteFailure = -3;
constexpr int Damaged = -4;
// The pair asked to be added is there already.
constexpr int PairExists = -5;
// A page write that failed before anything else was written (updatepage only).
constexpr int UnwrittenPage = -6;
constexpr int MaxKeyLength = IndexFile::KeyUnits - 1;
constexpr int MaxPages = 32767;
// Unchanged page copies kept: about 16 MB, the upper levels of a full index and its pages in
// use lately. Records of 40-50 keys each reach leaves all over the index: with fewer copies
// an import reads most pages back soon after dropping them, and its flushes write changed
// pages one by one, the unchanged pages between them being unknown.
constexpr int DefaultPageBudget = 16384;
int pageBudget = DefaultPageBudget;
int testPageLimit = 0;
// Dirty pages that flushPages packs into one write at most: its buffer stays small. Writes
// straight to the file, each of which looks at the set besides its own call, go by more.
constexpr int MaxRunPages = 64;
constexpr int MaxThroughRunPages = 256;
} // namespace

void IndexFile::setPageBudget(int pages)
{
    pageBudget = pages > 0 ? pages : DefaultPageBudget;
}

void IndexFile::setPageLimitForTest(int pages)
{
    testPageLimit = qMax(pages, 0);
}

int IndexFile::pageLimit() const
{
    return pageLimitOf(header());
}

int IndexFile::pageLimitOf(const RefHeader& h)
{
    const int limit
        = h.maxRecords > 0 && h.maxRecords < RefMaxRecords ? h.maxRecords : RefMaxRecords;
    return testPageLimit > 0 ? qMin(testPageLimit, limit) : limit;
}

// An addition splits at most one page on each level and may add a root: refused before
// anything changes when fewer pages are left, so that a full file never loses a split
// half way up the tree.
bool IndexFile::roomForAddition()
{
    const RefHeader& h = header();
    const bool freed = h.freeHead != 0 && h.freeHead != -1;
    const int room
        = qMax(pageLimit() - h.recordCount, 0) + (freed ? qMax<int>(h.deletedCount, 0) : 0);
    if (room > MaxLevels)
        return true;
    int levels = 0;
    for (int page = root; page != 0 && levels <= MaxLevels; ++levels) {
        const dbpage* pg = pageAt(page);
        // The addition reports a page that cannot be read.
        if (!pg)
            return true;
        page = pg->leftmost;
    }
    return room > levels;
}

// One descent as an addition makes it, without changing a page: walking the equal keys
// instead would cost a pass over every record of a common keyword for each refused key.
bool IndexFile::hasPair(const QChar* key, int record)
{
    const SearchMode mode = header().equalKeys ? InsertEqual : InsertUnique;
    int page = root;
    for (int level = 0; page != 0 && level < MaxLevels; ++level) {
        const dbpage* pg = pageAt(page);
        if (!pg)
            return false;
        bool found = false;
        const int e = pcompare(key, record, *pg, mode, &found);
        if (found)
            return pg->items[e].record == record;
        page = e == 0 ? pg->leftmost : pg->items[e - 1].child;
    }
    return false;
}

qint64 IndexFile::heldBytes() const
{
    const qint64 waiting = deferring || holdingPages ? qint64(dirtyPages.size()) * PageBytes : 0;
    return DataFile::heldBytes() + waiting;
}

IndexFile::IndexFile()
    : DataFile(IdxRecordLength)
{
}

IndexFile::~IndexFile() = default;

int IndexFile::openIndex(QIODevice::OpenMode mode)
{
    ready = false;
    if (openFile(mode) < 0)
        return -1;
    setIndexParameters();
    return 0;
}

void IndexFile::setIndexParameters()
{
    root = header().rootPage;
    depth = 0;
    dropCopies();
    const qint64 length = addressLength();
    wholePagesEnd = openedShort() && length > 0 ? file().size() / length * length : -1;
    ready = true;
}

int IndexFile::closeindex()
{
    if (!ready)
        return 0;
    return closeFile();
}

int IndexFile::closeFile()
{
    if (holdingPages) {
        writeHeldPages();
        holdingPages = false;
    }
    ready = false;
    depth = 0;
    dropCopies();
    return DataFile::closeFile();
}

int IndexFile::cutKey(QChar* dst, const QChar* src)
{
    int n = 0;
    while (src && n < MaxKeyLength && src[n].unicode() != 0) {
        dst[n] = src[n];
        ++n;
    }
    if (n == MaxKeyLength && dst[n - 1].isHighSurrogate())
        --n;
    for (int i = n; i < KeyUnits; ++i)
        dst[i] = QChar(0);
    return n;
}

int IndexFile::compareKeys(const QChar* a, const QChar* b)
{
    // Equal units go by four at a time while none of them is a NUL; the unit loop below
    // takes over at the first group holding a difference or a NUL, so the order is the
    // same as a unit-by-unit walk whatever follows a key's NUL.
    constexpr quint64 Ones = 0x0001000100010001ULL;
    constexpr quint64 Highs = 0x8000800080008000ULL;
    int i = 0;
    for (; i + 4 <= KeyUnits; i += 4) {
        quint64 wa;
        quint64 wb;
        std::memcpy(&wa, a + i, sizeof wa);
        std::memcpy(&wb, b + i, sizeof wb);
        if (wa != wb || ((wa - Ones) & ~wa & Highs) != 0)
            break;
    }
    for (; i < KeyUnits; ++i) {
        if (a[i] == b[i]) {
            if (a[i].unicode() == 0)
                return 0;
            continue;
        }
        const ushort ca = foldUnit(a[i]);
        const ushort cb = foldUnit(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return 0;
}

// ---- page cache ----

void IndexFile::dropCopy(int page)
{
    if (page > 0 && page < int(copied.size()))
        copied[page] = false;
    // A freed page keeps only the link its deletion wrote.
    if (page > 0 && page < int(dirty.size()))
        dirty[page] = false;
    if (page > 0 && page < int(written.size()))
        written[page] = false;
}

void IndexFile::deferWrites()
{
    deferring = true;
}

// Dirty pages close together go out in one write, with the pages between them, which are
// rewritten unchanged: only pages this object wrote itself, whose bytes it knows exactly.
int IndexFile::flushPages()
{
    if (holdingPages)
        return 0;
    deferring = false;
    return writePages(1, false);
}

// The changed pages from page from on, the others left waiting; through: straight to the
// file, past what it holds.
int IndexFile::writePages(int from, bool through)
{
    // Straight to the file, the unchanged pages between are not copied to be held, and the
    // journal kept them already with the changed pages around them: no budget for them, and
    // gaps as long as the journal joins.
    const int maxGap = through ? int(SetJournal::KeepGap / PageBytes) : 16;
    const int maxRun = through ? MaxThroughRunPages : MaxRunPages;
    constexpr int MaxReadGap = 4;
    // Pages freed since they changed are no longer written.
    dirtyPages.erase(std::remove_if(dirtyPages.begin(), dirtyPages.end(),
                         [this](int page) { return page >= int(dirty.size()) || !dirty[page]; }),
        dirtyPages.end());
    // A page freed and taken again while it waited is listed twice.
    std::sort(dirtyPages.begin(), dirtyPages.end());
    dirtyPages.erase(std::unique(dirtyPages.begin(), dirtyPages.end()), dirtyPages.end());
    const size_t start
        = size_t(std::lower_bound(dirtyPages.begin(), dirtyPages.end(), from) - dirtyPages.begin());
    bool failed = false;
    std::vector<char>& bytes = flushBytes;
    // Unchanged pages rewritten to join runs: while the file holds its writes each is
    // copied, so no more of them than there are changed pages.
    size_t gapPages = 0;
    size_t i = start;
    while (i < dirtyPages.size() && !failed) {
        const int first = dirtyPages[i];
        int last = first;
        size_t j = i + 1;
        bool unknown = false; // a page between is not one this object wrote and keeps
        while (j < dirtyPages.size() && dirtyPages[j] - last <= maxGap + 1
            && dirtyPages[j] - first < maxRun
            && (through
                || gapPages + size_t(dirtyPages[j] - last - 1) <= dirtyPages.size() - start)) {
            bool gapUnknown = false;
            for (int q = last + 1; q < dirtyPages[j] && !gapUnknown; ++q)
                gapUnknown = q >= int(written.size()) || !written[q] || !copied[q];
            // Pages read to be written back cost more than a write of their own beyond a few.
            if (gapUnknown && dirtyPages[j] - last - 1 > MaxReadGap)
                break;
            unknown = unknown || gapUnknown;
            gapPages += size_t(dirtyPages[j] - last - 1);
            last = dirtyPages[j++];
        }
        if (bytes.size() < size_t(last - first + 1) * PageBytes)
            bytes.resize(size_t(last - first + 1) * PageBytes);
        // The pages between go back as the file holds them, read in one go, unless each is
        // known; when they cannot be read, the first changed page goes alone.
        if (unknown && getRecs(bytes.data(), first, last - first + 1) != 0) {
            last = first;
            j = i + 1;
        }
        bool whole = true;
        size_t next = i;
        for (int q = first; q <= last && whole; ++q) {
            const bool changed = next < j && dirtyPages[next] == q;
            next += changed ? 1 : 0;
            if (!changed && unknown)
                continue;
            const dbpage* pg = (q < int(copied.size()) && copied[q]) ? copies[q] : nullptr;
            whole = pg != nullptr;
            if (pg)
                pack(*pg, bytes.data() + size_t(q - first) * PageBytes);
        }
        const int count = last - first + 1;
        failed = !whole
            || (through ? writeThrough(bytes.data(), first, count)
                        : putRecs(bytes.data(), PageBytes, first, count))
                != 0;
        for (size_t k = i; k < j; ++k) {
            const int q = dirtyPages[k];
            if (q < int(dirty.size()))
                dirty[q] = false;
            if (!failed)
                markWritten(q);
        }
        i = j;
        // Written pages are copied where the file holds its writes: the copies kept are
        // brought back within the budget as the writes are, not after.
        if (!failed)
            trimCopies(start + dirtyPages.size() - i);
    }
    dirtyPages.resize(start);
    if (failed) {
        // What the file holds is no longer known page by page.
        dropCopies();
        return WriteFailure;
    }
    return 0;
}

int IndexFile::writeHeldPages()
{
    // The first phase of a commit (growth written at once) writes only the pages that
    // lengthen the file; those within it wait for writeHeldChanges, which writes them
    // straight from the pages kept, so that they are never copied to be held.
    if (holdingPages && holdingWrites() && growthGoesAtOnce()) {
        const int firstNew = int((heldFileSize() + PageBytes - 1) / PageBytes);
        return writePages(qMax(1, firstNew), false);
    }
    const bool hold = holdingPages;
    holdingPages = false;
    const int result = flushPages();
    holdingPages = hold;
    if (hold)
        deferring = true;
    return result;
}

std::vector<std::pair<qint64, qint64>> IndexFile::heldOverwrites() const
{
    std::vector<std::pair<qint64, qint64>> ranges = DataFile::heldOverwrites();
    ranges.reserve(ranges.size() + dirtyPages.size());
    for (const int page : dirtyPages) {
        const qint64 start = qint64(page) * PageBytes;
        if (page > 0 && start < heldFileSize())
            ranges.emplace_back(start, qMin(start + PageBytes, heldFileSize()));
    }
    return ranges;
}

int IndexFile::writeHeldChanges()
{
    int result = DataFile::writeHeldChanges();
    if (holdingWrites() && !dirtyPages.empty() && writePages(1, true) != 0)
        result = -1;
    return result;
}

void IndexFile::journalPutBack()
{
    DataFile::journalPutBack();
    // Copies may be in use by the operation whose write failed: dropped before the next.
    putBack = true;
}

int IndexFile::reloadAfterPutBack()
{
    const int result = DataFile::reloadAfterPutBack();
    putBack = false;
    dropCopies();
    root = header().rootPage;
    depth = 0;
    between = false;
    return result;
}

void IndexFile::refreshAfterPutBack()
{
    if (!putBack || holdingWrites() || deferring)
        return;
    putBack = false;
    dropCopies();
    root = header().rootPage;
    depth = 0;
    between = false;
}

void IndexFile::dropHeldPages()
{
    dropHeld();
    dropCopies();
    root = header().rootPage;
    depth = 0;
    between = false;
}

void IndexFile::markWritten(int page)
{
    if (page >= int(written.size()))
        written.resize(page + 1, false);
    written[page] = true;
}

void IndexFile::dropCopies()
{
    copies.clear();
    copies.shrink_to_fit();
    freeCopies.clear();
    freeCopies.shrink_to_fit();
    pageArena.release();
    copied.clear();
    copied.shrink_to_fit();
    usedLately.clear();
    usedLately.shrink_to_fit();
    liveCopies = 0;
    clockHand = 1;
    dirty.clear();
    dirtyPages.clear();
    written.clear();
    flushBytes.clear();
    flushBytes.shrink_to_fit();
}

// Page as the file holds it: from the copy kept of every page read or written since the
// file was opened, else read from the file (and checked) once.
IndexFile::dbpage& IndexFile::copySlot(int page)
{
    if (page >= int(copied.size())) {
        copied.resize(page + 1, false);
        copies.resize(page + 1);
        usedLately.resize(page + 1, false);
    }
    if (!copies[page]) {
        copies[page] = takeCopy();
        ++liveCopies;
    }
    usedLately[page] = true;
    return *copies[page];
}

IndexFile::dbpage* IndexFile::takeCopy()
{
    if (freeCopies.empty())
        return new (pageArena.take()) dbpage();
    dbpage* page = freeCopies.back();
    freeCopies.pop_back();
    *page = dbpage();
    return page;
}

// Between operations, when more unchanged copies are kept than the budget allows besides
// the waiting changed ones: drops those not used since the clock hand last passed, then any
// unchanged ones, until a quarter of the budget is free. Changed pages stay until written.
void IndexFile::trimCopies(size_t waiting)
{
    const size_t budget = size_t(pageBudget);
    if (liveCopies <= budget + waiting || copies.size() < 2)
        return;
    const size_t target = budget - budget / 4 + waiting;
    const size_t pages = copies.size();
    for (size_t step = 0; step < 2 * pages && liveCopies > target; ++step) {
        const size_t page = clockHand;
        clockHand = clockHand + 1 < pages ? clockHand + 1 : 1;
        if (!copies[page] || (page < dirty.size() && dirty[page]))
            continue;
        if (usedLately[page] && copied[page]) {
            usedLately[page] = false;
            continue;
        }
        freeCopies.push_back(copies[page]);
        copies[page] = nullptr;
        copied[page] = false;
        usedLately[page] = false;
        --liveCopies;
    }
}

const IndexFile::dbpage* IndexFile::copyOf(int page)
{
    dbpage& copy = copySlot(page);
    if (!copied[page]) {
        char bytes[PageBytes];
        if (getRec(bytes, PageBytes, page) != 0 || !unpack(bytes, page, copy))
            return nullptr;
        copied[page] = true;
    }
    return &copy;
}

void IndexFile::keepCopy(int page, const dbpage& pg)
{
    dbpage& slot = copySlot(page);
    // A page edited in place (editable) is its own copy already.
    if (&slot != &pg)
        slot = pg;
    copied[page] = true;
}

// A kept page about to change. While writes wait for flushPages, updatepage cannot fail
// before it keeps the page, so the kept copy itself is changed; else the change is made on
// a copy in scratch, so that a write that fails leaves the kept copy as the file holds it.
IndexFile::dbpage* IndexFile::editable(int page, void* scratch)
{
    dbpage* kept = copies[page];
    if (deferring || holdingPages)
        return kept;
    return new (scratch) dbpage(*kept);
}

void IndexFile::pack(const dbpage& pg, char* bytes)
{
    putWord(bytes, 0, 0);
    putWord(bytes, 2, pg.count);
    putWord(bytes, 4, pg.leftmost);
    const int count = qBound(0, pg.count, int(PageItems));
    for (int i = 0; i < count; ++i) {
        char* at = bytes + 6 + i * ItemBytes;
        putWord(at, 0, pg.items[i].record);
        putWord(at, 2, pg.items[i].child);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        // Keys are stored as the little-endian units they are in memory here.
        static_assert(sizeof pg.items[i].key == 2 * KeyUnits, "keys are 16-bit units");
        std::memcpy(at + 4, pg.items[i].key, 2 * KeyUnits);
#else
        for (int k = 0; k < KeyUnits; ++k)
            qToLittleEndian<quint16>(pg.items[i].key[k].unicode(), at + 4 + 2 * k);
#endif
    }
    // Only the unused items need zeros: the rest is written above.
    std::memset(bytes + 6 + count * ItemBytes, 0, size_t(PageBytes - 6 - count * ItemBytes));
}

// A page from disk is taken only when every count and page number in it is usable.
bool IndexFile::unpack(const char* bytes, int page, dbpage& pg) const
{
    const int link = getWord(bytes, 0);
    const int count = getWord(bytes, 2);
    const int leftmost = getWord(bytes, 4);
    if (link != 0 || count < 0 || count > PageItems)
        return false;
    auto childOk = [&](int child) {
        return leftmost == 0 ? child == 0 : (validRecord(child) && child != page);
    };
    if (!childOk(leftmost))
        return false;
    pg.count = count;
    pg.leftmost = leftmost;
    for (int i = 0; i < count; ++i) {
        const char* at = bytes + 6 + i * ItemBytes;
        dbitem& item = pg.items[i];
        item.record = getWord(at, 0);
        item.child = getWord(at, 2);
        if (!childOk(item.child))
            return false;
        for (int k = 0; k < KeyUnits; ++k)
            item.key[k] = QChar(qFromLittleEndian<quint16>(at + 4 + 2 * k));
        item.key[KeyUnits - 1] = QChar(0);
    }
    return true;
}

bool IndexFile::loadPage(int page, dbpage& pg)
{
    const dbpage* copy = pageAt(page);
    if (!copy)
        return false;
    pg = *copy;
    return true;
}

// The kept copy of the page, valid until the page changes or is freed; nullptr when it
// cannot be read.
const IndexFile::dbpage* IndexFile::pageAt(int page)
{
    if (!validRecord(page)
        || (wholePagesEnd >= 0 && (qint64(page) + 1) * addressLength() > wholePagesEnd))
        return nullptr;
    // Nearly every page asked for is kept already.
    if (page < int(copied.size()) && copied[page]) {
        usedLately[page] = true;
        return copies[page];
    }
    return copyOf(page);
}

int IndexFile::newpage()
{
    const RefHeader& h = header();
    if ((h.freeHead == 0 || h.freeHead == -1) && h.recordCount >= pageLimit())
        return AddFull;
    const int page = newRec(true);
    if (page <= 0)
        return WriteFailure;
    dropCopy(page);
    return page;
}

int IndexFile::deletepage(int page)
{
    // Freeing reads and writes the page on disk: a change still held is written first.
    if (page > 0 && page < int(dirty.size()) && dirty[page] && copied[page]) {
        char bytes[PageBytes];
        pack(*copies[page], bytes);
        if (putRec(bytes, PageBytes, page) != 0)
            return WriteFailure;
        dirty[page] = false;
    }
    dropCopy(page);
    return deleteRec(page) == 0 ? 0 : WriteFailure;
}

int IndexFile::updatepage(int page, const dbpage& pg)
{
    if (deferring || holdingPages) {
        // Written by flushPages, once however often it changes until then.
        keepCopy(page, pg);
        if (page >= int(dirty.size()))
            dirty.resize(page + 1, false);
        if (!dirty[page]) {
            dirty[page] = true;
            dirtyPages.push_back(page);
        }
    } else {
        char bytes[PageBytes];
        pack(pg, bytes);
        if (putRec(bytes, PageBytes, page) != 0) {
            dropCopy(page);
            return UnwrittenPage;
        }
        keepCopy(page, pg);
        markWritten(page);
    }
    if (root != header().rootPage) {
        header().rootPage = qint16(root);
        if (writeHeader() != 0)
            return WriteFailure;
    }
    return page;
}

// ---- search within a page ----

int IndexFile::pcompare(
    const QChar* key, int record, const dbpage& pg, SearchMode mode, bool* found)
{
    int lo = 0;
    int hi = pg.count;
    *found = false;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const dbitem& item = pg.items[mid];
        const int c = compareKeys(key, item.key);
        if (c < 0) {
            hi = mid;
            continue;
        }
        if (c > 0) {
            lo = mid + 1;
            continue;
        }
        if (record == item.record && mode != Position) {
            *found = true;
            return mid;
        }
        if (mode == InsertUnique) {
            *found = true;
            return mid;
        }
        if (record <= item.record)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// ---- insertion ----

int IndexFile::addkey(const QChar* key, int record)
{
    refreshAfterPutBack();
    if (!ready || record <= 0 || record > 32767)
        return -1;
    QChar k[KeyUnits];
    if (cutKey(k, key) == 0)
        return -1;
    clearkey();
    trimCopies(dirtyPages.size());
    if (!roomForAddition())
        return hasPair(k, record) ? 0 : AddFull;
    dbitem item;
    const int r = bnsearch(k, record, item, root, 0);
    if (r == PairExists)
        return 0;
    if (r != 1)
        return r;
    const int page = newpage();
    if (page < 0)
        return page;
    dbpage pg;
    pg.count = 1;
    pg.leftmost = root;
    pg.items[0] = item;
    const int oldRoot = root;
    root = page;
    const int w = updatepage(page, pg);
    if (w == UnwrittenPage) {
        root = oldRoot;
        undoNewRec(page);
    }
    return w < 0 ? WriteFailure : 1;
}

static_assert(std::is_trivially_copyable_v<
                  IndexFile::dbpage> && std::is_trivially_destructible_v<IndexFile::dbpage>,
    "a page in raw storage needs no destructor");

int IndexFile::bnsearch(const QChar* key, int record, dbitem& item, int page, int level)
{
    if (page == 0) {
        item.record = record;
        item.child = 0;
        std::memcpy(item.key, key, sizeof item.key);
        return 1;
    }
    if (level >= MaxLevels)
        return Damaged;
    // The kept copy is searched in place; the page is made editable only when it is to
    // change, which on most levels it is not. Only this level writes this page.
    const dbpage* kept = pageAt(page);
    if (!kept)
        return ReadFailure;
    // Raw storage: a page zeroed on every level costs more than the search.
    alignas(dbpage) unsigned char storage[sizeof(dbpage)];
    dbpage* changed = nullptr;
    const dbpage* pg = kept;
    bool found = false;
    const SearchMode mode = header().equalKeys ? InsertEqual : InsertUnique;
    int e = pcompare(key, record, *pg, mode, &found);
    if (found)
        return pg->items[e].record == record ? PairExists : -1;
    int child = e == 0 ? pg->leftmost : pg->items[e - 1].child;
    if (child != 0) {
        const dbpage* below = pageAt(child);
        if (!below)
            return ReadFailure;
        // A full child first passes one item to a sibling with room, so that keys coming
        // in ascending order fill pages instead of leaving them half empty.
        if (below->count >= PageItems) {
            changed = editable(page, storage);
            pg = changed;
            const int moved = shiftFromFull(page, *changed, e);
            if (moved < 0)
                return moved;
            if (moved > 0) {
                e = pcompare(key, record, *pg, mode, &found);
                if (found)
                    return pg->items[e].record == record ? PairExists : -1;
                child = e == 0 ? pg->leftmost : pg->items[e - 1].child;
            }
        }
    }
    const int r = bnsearch(key, record, item, child, level + 1);
    if (r != 1)
        return r;
    if (!changed)
        changed = editable(page, storage);
    return insert(item, page, *changed, e);
}

// The child of pg at e (e = 0: the leftmost) when full gives its first item to the left
// sibling or its last item to the right one through the parent's separator. 1 when an item
// moved, 0 when the child has room or no sibling has, below -1 on a failure.
int IndexFile::shiftFromFull(int page, dbpage& pg, int e)
{
    const int c = e == 0 ? pg.leftmost : pg.items[e - 1].child;
    // Most children have room: they are only looked at, not copied.
    const dbpage* child = pageAt(c);
    if (!child)
        return ReadFailure;
    if (child->count < PageItems)
        return 0;
    // Siblings are changed only when they take an item; most are full too.
    if (e > 0) {
        const int l = e == 1 ? pg.leftmost : pg.items[e - 2].child;
        const dbpage* left = l == c || l == page ? nullptr : pageAt(l);
        if (!left)
            return l == c || l == page ? Damaged : ReadFailure;
        if (left->count < PageItems) {
            alignas(dbpage) unsigned char childStorage[sizeof(dbpage)];
            alignas(dbpage) unsigned char leftStorage[sizeof(dbpage)];
            dbpage& pc = *editable(c, childStorage);
            dbpage& pl = *editable(l, leftStorage);
            pl.items[pl.count] = pg.items[e - 1];
            pl.items[pl.count].child = pc.leftmost;
            ++pl.count;
            pg.items[e - 1] = pc.items[0];
            pg.items[e - 1].child = c;
            pc.leftmost = pc.items[0].child;
            --pc.count;
            for (int j = 0; j < pc.count; ++j)
                pc.items[j] = pc.items[j + 1];
            int w = updatepage(l, pl);
            if (w >= 0)
                w = updatepage(c, pc);
            if (w >= 0)
                w = updatepage(page, pg);
            return w < 0 ? WriteFailure : 1;
        }
    }
    if (e < pg.count) {
        const int r = pg.items[e].child;
        const dbpage* right = r == c || r == page ? nullptr : pageAt(r);
        if (!right)
            return r == c || r == page ? Damaged : ReadFailure;
        if (right->count < PageItems) {
            alignas(dbpage) unsigned char childStorage[sizeof(dbpage)];
            alignas(dbpage) unsigned char rightStorage[sizeof(dbpage)];
            dbpage& pc = *editable(c, childStorage);
            dbpage& pr = *editable(r, rightStorage);
            for (int j = pr.count; j > 0; --j)
                pr.items[j] = pr.items[j - 1];
            pr.items[0] = pg.items[e];
            pr.items[0].child = pr.leftmost;
            ++pr.count;
            --pc.count;
            pr.leftmost = pc.items[pc.count].child;
            pg.items[e] = pc.items[pc.count];
            pg.items[e].child = r;
            int w = updatepage(r, pr);
            if (w >= 0)
                w = updatepage(c, pc);
            if (w >= 0)
                w = updatepage(page, pg);
            return w < 0 ? WriteFailure : 1;
        }
    }
    return 0;
}

int IndexFile::insert(dbitem& item, int page, dbpage& pg, int e)
{
    if (pg.count < PageItems) {
        for (int i = pg.count; i > e; --i)
            pg.items[i] = pg.items[i - 1];
        pg.items[e] = item;
        ++pg.count;
        const int w = updatepage(page, pg);
        return w < 0 ? w : 0;
    }
    dbitem all[PageItems + 1];
    for (int i = 0, j = 0; i <= PageItems; ++i)
        all[i] = i == e ? item : pg.items[j++];
    const int fresh = newpage();
    if (fresh < 0)
        return fresh;
    dbpage right;
    right.count = Order;
    right.leftmost = all[Order].child;
    for (int i = 0; i < Order; ++i)
        right.items[i] = all[Order + 1 + i];
    pg.count = Order;
    for (int i = 0; i < Order; ++i)
        pg.items[i] = all[i];
    item = all[Order];
    item.child = fresh;
    int w = updatepage(fresh, right);
    if (w == UnwrittenPage)
        undoNewRec(fresh); // nothing refers to it yet
    else if (w >= 0)
        w = updatepage(page, pg);
    return w < 0 ? WriteFailure : 1;
}

// ---- deletion ----

int IndexFile::deletekey(const QChar* key, int record)
{
    refreshAfterPutBack();
    if (!ready || record <= 0)
        return -1;
    QChar k[KeyUnits];
    if (cutKey(k, key) == 0)
        return -1;
    clearkey();
    trimCopies(dirtyPages.size());
    bool h = false;
    const int r = del_leaf(k, record, root, h, 0);
    if (r < 0 || !h)
        return r;
    dbpage pg;
    if (!loadPage(root, pg))
        return ReadFailure;
    if (pg.count > 0)
        return 0;
    const int old = root;
    root = pg.leftmost;
    header().rootPage = qint16(root);
    if (writeHeader() != 0)
        return WriteFailure;
    return deletepage(old) < 0 ? WriteFailure : 1;
}

int IndexFile::del_leaf(const QChar* key, int record, int page, bool& h, int level)
{
    h = false;
    if (page == 0)
        return -1;
    if (level >= MaxLevels)
        return Damaged;
    dbpage pg;
    if (!loadPage(page, pg))
        return ReadFailure;
    bool found = false;
    const int i = pcompare(key, record, pg, Exact, &found);
    const int left = i == 0 ? pg.leftmost : pg.items[i - 1].child;
    if (!found) {
        const int r = del_leaf(key, record, left, h, level + 1);
        if (r < 0 || !h)
            return r;
        return underflow(page, pg, i - 1, left, h);
    }
    if (pg.leftmost == 0) {
        --pg.count;
        for (int j = i; j < pg.count; ++j)
            pg.items[j] = pg.items[j + 1];
        const int w = updatepage(page, pg);
        if (w < 0)
            return w;
        h = pg.count < Order;
        return 0;
    }
    const int r = del_stem(page, pg, i, left, h, level + 1);
    if (r < 0 || !h)
        return r;
    return underflow(page, pg, i - 1, left, h);
}

// Replaces item i of pg by the last item of the rightmost leaf under page p.
int IndexFile::del_stem(int page, dbpage& pg, int i, int p, bool& h, int level)
{
    h = false;
    if (level >= MaxLevels)
        return Damaged;
    dbpage pp;
    if (!loadPage(p, pp))
        return ReadFailure;
    if (pp.count == 0)
        return Damaged;
    const int q = pp.items[pp.count - 1].child;
    if (q != 0) {
        const int r = del_stem(page, pg, i, q, h, level + 1);
        if (r < 0 || !h)
            return r;
        return underflow(p, pp, pp.count - 1, q, h);
    }
    dbitem moved = pp.items[pp.count - 1];
    moved.child = pg.items[i].child;
    pg.items[i] = moved;
    --pp.count;
    int w = updatepage(page, pg);
    if (w >= 0)
        w = updatepage(p, pp);
    if (w < 0)
        return w;
    h = pp.count < Order;
    return 0;
}

// Page a, the child of c right of item s (s = -1: the leftmost child), has too few items:
// borrow from a sibling, or merge with it and take one item out of c.
int IndexFile::underflow(int parent, dbpage& c, int s, int a, bool& h)
{
    h = false;
    dbpage pa;
    if (!loadPage(a, pa))
        return ReadFailure;
    const int ma = pa.count;
    if (ma >= Order)
        return 0;
    int w = 0;
    if (s + 1 < c.count) {
        const int b = c.items[s + 1].child;
        dbpage pb;
        if (b == a || !loadPage(b, pb))
            return b == a ? Damaged : ReadFailure;
        const int mb = pb.count;
        const int k = (mb - ma) / 2;
        pa.items[ma] = c.items[s + 1];
        pa.items[ma].child = pb.leftmost;
        if (k > 0) {
            for (int j = 0; j < k - 1; ++j)
                pa.items[ma + 1 + j] = pb.items[j];
            c.items[s + 1] = pb.items[k - 1];
            c.items[s + 1].child = b;
            pb.leftmost = pb.items[k - 1].child;
            pb.count = mb - k;
            for (int j = 0; j < pb.count; ++j)
                pb.items[j] = pb.items[j + k];
            pa.count = ma + k;
            w = updatepage(b, pb);
            if (w >= 0)
                w = updatepage(a, pa);
            if (w >= 0)
                w = updatepage(parent, c);
            return w < 0 ? w : 0;
        }
        for (int j = 0; j < mb; ++j)
            pa.items[ma + 1 + j] = pb.items[j];
        pa.count = ma + 1 + mb;
        --c.count;
        for (int j = s + 1; j < c.count; ++j)
            c.items[j] = c.items[j + 1];
        w = updatepage(a, pa);
        if (w >= 0)
            w = updatepage(parent, c);
        if (w >= 0)
            w = deletepage(b);
        if (w < 0)
            return w;
        h = c.count < Order;
        return 0;
    }
    if (s < 0)
        return Damaged; // an only child: the parent has no items
    const int b = s == 0 ? c.leftmost : c.items[s - 1].child;
    dbpage pb;
    if (b == a || !loadPage(b, pb))
        return b == a ? Damaged : ReadFailure;
    int mb = pb.count;
    const int k = (mb - ma) / 2;
    if (k > 0) {
        for (int j = ma - 1; j >= 0; --j)
            pa.items[j + k] = pa.items[j];
        pa.items[k - 1] = c.items[s];
        pa.items[k - 1].child = pa.leftmost;
        mb -= k;
        for (int j = 0; j < k - 1; ++j)
            pa.items[j] = pb.items[mb + 1 + j];
        pa.leftmost = pb.items[mb].child;
        c.items[s] = pb.items[mb];
        c.items[s].child = a;
        pb.count = mb;
        pa.count = ma + k;
        w = updatepage(a, pa);
        if (w >= 0)
            w = updatepage(b, pb);
        if (w >= 0)
            w = updatepage(parent, c);
        return w < 0 ? w : 0;
    }
    pb.items[mb] = c.items[s];
    pb.items[mb].child = pa.leftmost;
    for (int j = 0; j < ma; ++j)
        pb.items[mb + 1 + j] = pa.items[j];
    pb.count = mb + 1 + ma;
    --c.count;
    for (int j = s; j < c.count; ++j)
        c.items[j] = c.items[j + 1];
    w = updatepage(b, pb);
    if (w >= 0)
        w = updatepage(parent, c);
    if (w >= 0)
        w = deletepage(a);
    if (w < 0)
        return w;
    h = c.count < Order;
    return 0;
}

// ---- cursor ----

bool IndexFile::push(int page, int index)
{
    if (depth >= MaxLevels)
        return false;
    // A page met twice on one path is a cycle in a damaged file.
    for (int i = 0; i < depth; ++i) {
        if (cursor[i].page == page)
            return false;
    }
    cursor[depth].page = page;
    cursor[depth].index = index;
    ++depth;
    return true;
}

// Pushes page and the leftmost pages below it, each before its first item.
int IndexFile::descendLeft(int page)
{
    while (page != 0) {
        const dbpage* pg = pageAt(page);
        if (!pg || !push(page, -1))
            return -1;
        page = pg->leftmost;
    }
    return 0;
}

// Pushes page and the rightmost pages below it, each at its last item.
int IndexFile::descendRight(int page)
{
    while (page != 0) {
        const dbpage* pg = pageAt(page);
        if (!pg || !push(page, pg->count - 1))
            return -1;
        page = pg->count > 0 ? pg->items[pg->count - 1].child : pg->leftmost;
    }
    return 0;
}

int IndexFile::copyOut(QChar* key)
{
    const Level& top = cursor[depth - 1];
    const dbpage* pg = pageAt(top.page);
    if (!pg || top.index < 0 || top.index >= pg->count) {
        depth = 0;
        return pg ? 0 : -1;
    }
    const dbitem& item = pg->items[top.index];
    if (key)
        std::memcpy(key, item.key, sizeof item.key);
    return item.record;
}

int IndexFile::nextkey(QChar* key, int wrap)
{
    refreshAfterPutBack();
    Q_UNUSED(wrap);
    between = false;
    if (!ready)
        return 0;
    trimCopies(dirtyPages.size());
    // A page that cannot be read ends the walk with -1, never with the 0 of a complete
    // one; the cursor is reset either way.
    int start = root;
    if (depth > 0) {
        const Level& top = cursor[depth - 1];
        const dbpage* pg = pageAt(top.page);
        if (!pg || top.index >= pg->count) {
            depth = 0;
            return pg ? 0 : -1;
        }
        start = top.index < 0 ? pg->leftmost : pg->items[top.index].child;
    }
    if (descendLeft(start) < 0) {
        depth = 0;
        return -1;
    }
    while (depth > 0) {
        Level& top = cursor[depth - 1];
        const dbpage* pg = pageAt(top.page);
        if (!pg) {
            depth = 0;
            return -1;
        }
        if (top.index < pg->count - 1) {
            ++top.index;
            return copyOut(key);
        }
        --depth;
    }
    return 0;
}

int IndexFile::prevkey(QChar* key, int wrap)
{
    refreshAfterPutBack();
    Q_UNUSED(wrap);
    if (!ready)
        return 0;
    trimCopies(dirtyPages.size());
    if (between) {
        // The item just below the key getkey looked for, or the beginning.
        between = false;
        return depth > 0 ? copyOut(key) : 0;
    }
    int start = root;
    if (depth > 0) {
        Level& top = cursor[depth - 1];
        const dbpage* pg = pageAt(top.page);
        if (!pg || top.index < 0 || top.index >= pg->count) {
            depth = 0;
            return pg ? 0 : -1;
        }
        start = top.index == 0 ? pg->leftmost : pg->items[top.index - 1].child;
        --top.index;
    }
    if (descendRight(start) < 0) {
        depth = 0;
        return -1;
    }
    while (depth > 0 && cursor[depth - 1].index < 0)
        --depth;
    return depth > 0 ? copyOut(key) : 0;
}

int IndexFile::getkey(const QChar* key)
{
    refreshAfterPutBack();
    clearkey();
    if (!ready)
        return 0;
    trimCopies(dirtyPages.size());
    QChar k[KeyUnits];
    cutKey(k, key);
    int page = root;
    while (page != 0) {
        bool found = false;
        const dbpage* pg = pageAt(page);
        if (!pg) {
            depth = 0;
            return -1;
        }
        const int pos = pcompare(k, 0, *pg, Position, &found);
        if (!push(page, pos - 1)) {
            depth = 0;
            return -1;
        }
        page = pos == 0 ? pg->leftmost : pg->items[pos - 1].child;
    }
    while (depth > 0 && cursor[depth - 1].index < 0)
        --depth;
    between = true;
    return 0;
}

int IndexFile::searchkey(QChar* key)
{
    if (getkey(key) < 0)
        return -1;
    QChar found[KeyUnits];
    const int record = nextkey(found, 0);
    if (record > 0)
        std::memcpy(key, found, sizeof found);
    return record;
}

int IndexFile::findkey(QChar* key)
{
    QChar asked[KeyUnits];
    cutKey(asked, key);
    const int record = searchkey(key);
    if (record <= 0)
        return record;
    return compareKeys(asked, key) == 0 ? record : 0;
}
