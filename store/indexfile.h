#ifndef INDEXFILE_H
#define INDEXFILE_H

#include "datafile.h"
#include "piecearena.h"

#include <QChar>
#include <memory>
#include <vector>

// The ".idx" file: a B-tree of short keys, each pointing to one record number. Pages of
// 8 to 16 items (the root may hold fewer) are the file's records; equal keys are ordered
// by record number. Keys compare by 16-bit value after upper-casing each character.
// Every changed page is written at once. Copies of the pages read or written lately are
// kept within a fixed budget, so that the pages near the root are read from the file once
// and memory does not grow with the file.
//
// Key buffers are NUL-terminated; at most the first 25 units are used (a surrogate pair
// is never split). Functions that copy a key back need a buffer of IndexKeyLength units.
class IndexFile : public DataFile
{
public:
    static constexpr int Order = 8; // half the page capacity
    static constexpr int PageItems = 2 * Order;
    static constexpr int KeyUnits = IndexKeyLength;
    static constexpr int ItemBytes = 4 + 2 * KeyUnits; // 56
    static constexpr int PageBytes = 6 + PageItems * ItemBytes; // 902
    static constexpr int MaxLevels = 6;

    struct dbitem {
        int record = 0;
        int child = 0;
        QChar key[KeyUnits] = {};
    };
    struct dbpage {
        int count = 0;
        int leftmost = 0;
        dbitem items[PageItems];
    };

    IndexFile();
    ~IndexFile() override;

    // openFile(mode) and, when that succeeds, setIndexParameters(): 0, or -1.
    int openIndex(QIODevice::OpenMode mode);
    void setIndexParameters();
    bool indexready() const { return ready; }
    int closeindex();
    int closeFile() override;
    void journalPutBack() override;
    // DataFile's, and the pages kept in memory are read again.
    int reloadAfterPutBack();

    // addkey's answer when the file has too few pages left for the splits an addition may
    // need: nothing was changed, and no key is added until removals free pages.
    static constexpr int AddFull = -7;
    // 0 added (or the pair was there already), 1 when the tree grew a level, -1 for an
    // empty key, a bad record number or (unique keys) a key that exists; AddFull; below -1
    // when a page cannot be read or written or is damaged.
    int addkey(const QChar* key, int record);
    // 0 or 1 (the tree lost a level) when removed, -1 when the pair is not there, below -1
    // on a read or write failure or a damaged page.
    int deletekey(const QChar* key, int record);
    // Places the cursor before the first item not below key; -1 when a page cannot be read.
    int getkey(const QChar* key);
    // The record of the next (previous) item with its key copied to key, or 0 at the end
    // (beginning), after which the walk starts again from the other end; -1 when a page
    // cannot be read or is damaged (the walk then starts again too).
    int nextkey(QChar* key, int wrap = 0);
    int prevkey(QChar* key, int wrap = 0);
    // The first item not below key: its record, its key copied back; 0 when none, -1 when
    // a page cannot be read.
    int searchkey(QChar* key);
    // As searchkey, but 0 unless the found key equals the asked one.
    int findkey(QChar* key);
    void clearkey()
    {
        depth = 0;
        between = false;
    }

    // Until flushPages, changed pages stay in memory and each is written once then (the
    // header still at once). flushPages: 0, or below -1 when a page cannot be written.
    void deferWrites();
    int flushPages();
    // While pages are held, flushPages leaves changed pages in memory; writeHeldPages hands
    // them to the file (itself holding writes) at the end of a batch.
    void holdPages(bool hold) { holdingPages = hold; }
    int writeHeldPages();
    // The file's held changes, then the changed pages still waiting within it.
    int writeHeldChanges() override;
    // After the file's held writes were dropped: forgets the pages changed since.
    void dropHeldPages();

    // DataFile's, and the changed pages waiting within the file.
    std::vector<std::pair<qint64, qint64>> heldOverwrites() const override;
    // Held bytes of the file and the changed pages waiting for writeHeldPages: what a batch
    // holds of this file.
    qint64 heldBytes() const override;

    // The most unchanged page copies kept (a test seam: a test sets a tiny budget to walk the
    // reading back of dropped pages); 0 for the default.
    static void setPageBudget(int pages);
    // The most pages an index file may hold (a test seam: a test fills an index with a few
    // records); 0 for the file format's 30,000.
    static void setPageLimitForTest(int pages);
    // The most pages the index with this header may hold, the seam's limit included.
    static int pageLimitOf(const RefHeader& h);

    int rootPage() const { return root; }
    // Whether an addition may go ahead: false when fewer pages are left than the splits it
    // may need (addkey then answers AddFull). The one test of a full index: the index
    // refuses by it, and whoever reports a full index asks it.
    bool roomForAddition();
    // Copies at most 25 units of src and a NUL into dst (KeyUnits long); returns the length.
    static int cutKey(QChar* dst, const QChar* src);
    // Key order: -1, 0 or 1.
    static int compareKeys(const QChar* a, const QChar* b);
    // A key unit as keys compare it: QChar::toUpper, without the table lookup for the ASCII
    // range that most keys are made of.
    static ushort foldUnit(QChar c)
    {
        const ushort u = c.unicode();
        if (u < 0x80)
            return u >= 'a' && u <= 'z' ? ushort(u - ('a' - 'A')) : u;
        return c.toUpper().unicode();
    }

private:
    enum SearchMode { InsertEqual, InsertUnique, Exact, Position };
    struct Level {
        int page = 0;
        int index = -1;
    };

    void refreshAfterPutBack();
    int newpage();
    bool hasPair(const QChar* key, int record);
    int pageLimit() const;
    int deletepage(int page);
    int updatepage(int page, const dbpage& pg);
    void dropCopy(int page);
    static void pack(const dbpage& pg, char* bytes);
    bool unpack(const char* bytes, int page, dbpage& pg) const;
    bool loadPage(int page, dbpage& pg);
    const dbpage* pageAt(int page);
    const dbpage* copyOf(int page);
    void keepCopy(int page, const dbpage& pg);
    dbpage* editable(int page, void* scratch);
    dbpage& copySlot(int page);
    void dropCopies();
    void trimCopies(size_t waiting);
    int writePages(int from, bool through);
    void markWritten(int page);
    static int pcompare(
        const QChar* key, int record, const dbpage& pg, SearchMode mode, bool* found);
    int bnsearch(const QChar* key, int record, dbitem& item, int page, int level);
    int shiftFromFull(int page, dbpage& pg, int e);
    int insert(dbitem& item, int page, dbpage& pg, int e);
    int del_leaf(const QChar* key, int record, int page, bool& h, int level);
    int del_stem(int page, dbpage& pg, int i, int p, bool& h, int level);
    int underflow(int parent, dbpage& c, int s, int a, bool& h);
    bool push(int page, int index);
    int descendLeft(int page);
    int descendRight(int page);
    int copyOut(QChar* key);

    // By page number, each made when its page is read: a page handed out stays where it is
    // while others are added. Unchanged copies are dropped only between operations
    // (trimCopies), least lately used first, when more than the budget are kept.
    std::vector<dbpage*> copies;
    // The copies' storage, taken from an arena and handed back to a free list: a full
    // import makes tens of thousands of copies, and one allocation each cost more than the
    // rest.
    PieceArena pageArena { sizeof(dbpage) };
    std::vector<dbpage*> freeCopies;
    dbpage* takeCopy();
    std::vector<bool> copied;
    std::vector<bool> usedLately;
    size_t liveCopies = 0;
    size_t clockHand = 1;
    bool deferring = false;
    bool holdingPages = false;
    std::vector<bool> dirty;
    std::vector<int> dirtyPages;
    std::vector<bool> written; // pages whose bytes on disk this object wrote
    std::vector<char> flushBytes; // flushPages' buffer

    Level cursor[MaxLevels];
    int depth = 0;
    bool between = false; // after getkey: the cursor lies after its top item, not on it
    int root = 0;
    bool ready = false;
    // Where the whole pages of a file cut short end (its last page is not read as a page
    // of zeros, an empty one); -1 for a file as long as its header says.
    qint64 wholePagesEnd = -1;
    bool putBack = false; // the journal put pages back: the copies are stale
};

#endif
