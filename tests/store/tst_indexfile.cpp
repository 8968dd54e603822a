/*
 * Tests a B-tree index file of 902-byte pages that maps text keys to record numbers. A typical
 * case builds a file in a shared temporary directory, changes it with addkey and deletekey, and
 * compares two readings with an expected list: TreeCheck parses the pages' bytes, while walkCursor
 * goes through nextkey or prevkey. Both yield EntryIndexfile values, folded so that vectors
 * compare directly. Other cases compare whole files byte for byte between ways of writing, or
 * compareKeys with a plain reference loop. The page budget and page limit are static settings of
 * IndexFile and must be put back after use.
 */
#include "indexfile.h"
#include "limitedwrites.h"
#include "testsupport.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <set>
#include <vector>

namespace
{

// A key buffer of at least IndexKeyLength units, NUL-terminated.
struct Key {
    std::vector<QChar> units;
    explicit Key(const QString& text = QString())
    {
        units.assign(text.begin(), text.end());
        // The size is the greater of IndexKeyLength and the text plus one NUL, so the index has
        // room to write a whole key back even when the text was empty. A longer text is kept in
        // full here; cutting it is left to the index.
        units.resize(qMax<size_t>(units.size() + 1, IndexKeyLength), QChar(0));
    }
    // The pointer lives as long as the Key. In addkey(Key("a").data(), 1) the temporary lasts to
    // the end of the full expression, which covers the call but not a pointer kept afterwards.
    QChar* data() { return units.data(); }
    // Reads up to the first NUL, so units left behind a key's end in the buffer are ignored.
    QString text() const { return QString(units.data()); }
};

// What the index should hold for a key: at most 25 units, no half surrogate pair, upper-cased.
QString cut(const QString& text)
{
    QString s = text.left(25);
    // With 24 plain units before a pair, unit 25 is the pair's high half and is dropped, leaving
    // 24. With 23 before it the pair ends exactly at unit 25 and stays whole.
    if (s.size() == 25 && s.at(24).isHighSurrogate())
        s.chop(1);
    return s;
}

// Folding unit by unit keeps the length. Comparing the vectors then gives the order expected of
// the index: the first differing unit decides, and a prefix sorts below the longer key.
std::vector<ushort> folded(const QString& text)
{
    std::vector<ushort> out;
    for (const QChar c : cut(text))
        out.push_back(c.toUpper().unicode());
    return out;
}

struct EntryIndexfile {
    std::vector<ushort> key;
    int record;
    // Equal keys are ordered by record number: SMITH 3, smith 5 and Smith 7 are three entries in
    // that order, while the same folded key with the same record is one entry.
    bool operator<(const EntryIndexfile& o) const { return key != o.key ? key < o.key : record < o.record; }
    bool operator==(const EntryIndexfile& o) const { return key == o.key && record == o.record; }
};

EntryIndexfile entry(const QString& text, int record)
{
    return EntryIndexfile { folded(text), record };
}

// child is the page whose entries lie after this item and before the next one; it is 0 in a leaf.
struct RawItem {
    int record;
    int child;
    QString key;
};

// link is 0 while the page is in use, and leftmost is the child below the first item, 0 in a leaf.
// A sound inner page with n items therefore has n + 1 children.
struct RawPage {
    int link = 0;
    int count = 0;
    int leftmost = 0;
    QList<RawItem> items;
};

// Pages are parsed from the file's own bytes, independently of the index code.
bool readPage(IndexFile& f, int page, RawPage* out)
{
    // 902 bytes are three words (link, count, leftmost child) and 16 items of 56 bytes: 6 + 16 *
    // 56.
    QByteArray b(902, '\0');
    if (f.getRec(b.data(), 902, page) != 0)
        return false;
    // The cast gives a word its sign, so stored FFFF reads as -1 and a negative count or page
    // number is seen as one.
    out->link = qint16(TestSupport::word(b, 0));
    out->count = qint16(TestSupport::word(b, 2));
    out->leftmost = qint16(TestSupport::word(b, 4));
    out->items.clear();
    // count keeps the raw value for the caller to judge, while the loop stops at 16 slots. The
    // last slot starts at 6 + 15 * 56 = 846 and ends with the buffer at 902, so a damaged count
    // cannot lead past it.
    for (int i = 0; i < out->count && i < 16; ++i) {
        const int at = 6 + i * 56;
        QString key;
        // The key field is 52 bytes, 26 units. The bound also ends a field that has no NUL in it.
        for (int k = 0; k < 26; ++k) {
            const ushort u = ushort(TestSupport::word(b, at + 4 + 2 * k));
            if (u == 0)
                break;
            key.append(QChar(u));
        }
        out->items.append(RawItem {
            qint16(TestSupport::word(b, at)), qint16(TestSupport::word(b, at + 2)), key });
    }
    return true;
}

// Checks page fill, key order, equal leaf depth and that every page is either in the tree
// once or on the free chain; collects the items in order.
struct TreeCheck {
    IndexFile& f;
    QString error;
    // Pages reached from the root. Besides being compared with the free chain later, the set stops
    // the recursion when a child points back up the tree.
    QSet<int> seen;
    int leafDepth = -1;
    std::vector<EntryIndexfile> entries;
    int pages = 0;

    // The whole check runs in the constructor. Callers look at error first, because after a
    // failure entries and pages may be incomplete.
    explicit TreeCheck(IndexFile& file)
        : f(file)
    {
        run();
    }

    void fail(const QString& why)
    {
        // Keeps the first reason. The recursion goes on unwinding after a failure, and what it
        // reports then may be a mere consequence.
        if (error.isEmpty())
            error = why;
    }

    // In-order walk: the leftmost child, then each item followed by its own child. In a sound tree
    // the entries are thus collected in ascending order without sorting.
    void walk(int page, int depth, bool isRoot)
    {
        if (!error.isEmpty())
            return;
        // Pages count from 1, since record 0 of the file is the header.
        if (page < 1 || page > f.header().recordCount || seen.contains(page))
            return fail(QString("page %1 out of range or seen twice").arg(page));
        seen.insert(page);
        RawPage p;
        if (!readPage(f, page, &p))
            return fail(QString("page %1 unreadable").arg(page));
        if (p.link != 0)
            return fail(QString("page %1 in use but linked").arg(page));
        // A page other than the root must be at least half full, 8 of 16 items. The root may go
        // down to 1 but not to 0, because an empty tree has no root page at all.
        if (p.count > 16 || p.count < (isRoot ? 1 : 8))
            return fail(QString("page %1 holds %2 items").arg(page).arg(p.count));
        const bool leaf = p.leftmost == 0;
        if (leaf) {
            // The first leaf met sets the depth that the later ones must match.
            if (leafDepth < 0)
                leafDepth = depth;
            else if (leafDepth != depth)
                return fail(
                    QString("leaf %1 at depth %2, not %3").arg(page).arg(depth).arg(leafDepth));
        } else {
            walk(p.leftmost, depth + 1, false);
        }
        for (const RawItem& item : p.items) {
            if ((item.child == 0) != leaf)
                return fail(QString("page %1 mixes leaf and inner items").arg(page));
            const EntryIndexfile e = entry(item.key, item.record);
            // The comparison is strict, so the same key and record met twice fails just as a wrong
            // order does. The entry at the back may come from another page, which checks the order
            // across page boundaries too.
            if (!entries.empty() && !(entries.back() < e))
                return fail(QString("order broken at \"%1\" %2").arg(item.key).arg(item.record));
            entries.push_back(e);
            if (!leaf)
                walk(item.child, depth + 1, false);
        }
    }

    void run()
    {
        const int root = f.header().rootPage;
        if (root != f.rootPage())
            return fail("header root differs from the working root");
        // Root 0 is the empty tree. Nothing is walked then, and the counts below require the
        // file's pages to be on the free chain.
        if (root != 0)
            walk(root, 0, true);
        // Every other page is on the free chain, and the chain is as long as its count.
        QSet<int> freed;
        int cur = f.header().freeHead;
        // A link of 0 or below ends the chain. The tests inside the loop stop a chain that runs in
        // a circle, leaves the file or enters a page the tree uses.
        while (error.isEmpty() && cur > 0) {
            if (cur > f.header().recordCount || freed.contains(cur) || seen.contains(cur))
                return fail(QString("free chain broken at %1").arg(cur));
            freed.insert(cur);
            cur = f.getLink(cur);
        }
        if (freed.size() != f.header().deletedCount)
            fail("deleted count differs from the chain");
        if (seen.size() + freed.size() != f.header().recordCount)
            fail("pages neither in the tree nor freed");
        // The header takes one record in front of the pages, hence the + 1. The size is that of
        // the file on disk, so growth still held in memory would count as a difference; held
        // writes go out before a TreeCheck.
        if (QFileInfo(f.fileName()).size() != qint64(f.header().recordCount + 1) * 902)
            fail("file size differs from the record count");
        pages = seen.size();
    }
};

// The whole index through the cursor, forwards or backwards.
std::vector<EntryIndexfile> walkCursor(IndexFile& f, bool forward)
{
    std::vector<EntryIndexfile> out;
    Key k;
    // From a cleared cursor nextkey starts at the first entry and prevkey at the last.
    f.clearkey();
    // The bound ends the loop should the cursor go round without reaching an end.
    for (int guard = 0; guard < 1000000; ++guard) {
        const int r = forward ? f.nextkey(k.data(), 0) : f.prevkey(k.data(), 0);
        if (r == 0)
            break;
        out.push_back(entry(k.text(), r));
    }
    // A backward walk is turned round so that either direction compares with the same ascending
    // list.
    if (!forward)
        std::reverse(out.begin(), out.end());
    return out;
}

QString word(int i)
{
    // Leading zeros make text order the same as number order up to 999: Key009 comes before
    // Key010.
    return QString("Key%1").arg(i, 3, 10, QLatin1Char('0'));
}

// A key buffer of exactly IndexKeyLength units holding text's units as they are (a NUL
// inside and units after it included), the rest zero.
std::vector<QChar> rawKey(const QString& text)
{
    std::vector<QChar> units(IndexKeyLength, QChar(0));
    // A text of IndexKeyLength units or more fills the buffer and leaves no NUL at the end, which
    // the comparison has to cope with.
    for (int i = 0; i < text.size() && i < IndexKeyLength; ++i)
        units[i] = text.at(i);
    return units;
}

// Key order unit by unit, folding with QChar::toUpper: what compareKeys must give.
int unitWalkCompare(const QChar* a, const QChar* b)
{
    for (int i = 0; i < IndexKeyLength; ++i) {
        // Units are compared unfolded first. A NUL common to both ends the keys here, so what lies
        // behind it has no say.
        if (a[i] == b[i]) {
            if (a[i].unicode() == 0)
                return 0;
            continue;
        }
        // Units that differ in case alone pass on to the next position. A NUL stays 0 when folded
        // and so puts the shorter key first.
        const ushort ca = a[i].toUpper().unicode();
        const ushort cb = b[i].toUpper().unicode();
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return 0;
}

// What an index file holds, its pages and header, and the free chain's pages as written.
QByteArray fileBytes(IndexFile& f)
{
    return TestSupport::readAll(f.fileName());
}

struct MixedOp {
    QString key;
    int record;
    bool add;
};

// Additions of keys in mixed case, then additions and deletions of live pairs mixed.
std::vector<MixedOp> mixedOps(quint32 seed, int count)
{
    QRandomGenerator rng(seed);
    std::vector<MixedOp> ops;
    std::vector<std::pair<QString, int>> live;
    for (int n = 0; n < count; ++n) {
        // The first half adds keys without exception. After that a draw of 0 out of three deletes
        // a live pair, roughly one operation in three, unless nothing is live.
        if (n < count / 2 || rng.bounded(3) != 0 || live.empty()) {
            QString key = QString("%1 %2").arg(QChar('A' + rng.bounded(6))).arg(rng.bounded(900));
            if (rng.bounded(2))
                key = key.toLower();
            const int record = 1 + n % 4000;
            ops.push_back(MixedOp { key, record, true });
            live.emplace_back(key, record);
        } else {
            const size_t at = rng.bounded(quint32(live.size()));
            ops.push_back(MixedOp { live[at].first, live[at].second, false });
            // The order within live does not matter, so the last pair fills the gap and nothing
            // has to be shifted.
            live[at] = live.back();
            live.pop_back();
        }
    }
    return ops;
}

int applyOp(IndexFile& f, const MixedOp& op)
{
    // Both calls answer a negative code on failure, so callers test for a result of at least 0.
    return op.add ? f.addkey(Key(op.key).data(), op.record)
                  : f.deletekey(Key(op.key).data(), op.record);
}

} // namespace

class TestIndexFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sixteenKeysFillOnePage();
    void seventeenthKeySplits();
    void equalKeysByRecord();
    void uniqueKeys();
    void badKeysRefused();
    void longKeysCut();
    void deletionRebalances_data();
    void deletionRebalances();
    void deletingInnerKeys();
    void deletingEverythingEmptiesTree();
    void cursorOnEmptyIndex();
    void cursorEnds();
    void searchPositions();
    void randomAgainstOracle();
    void orderedKeysFillPages_data();
    void orderedKeysFillPages();
    void reopenKeepsTree();
    void damagedPages_data();
    void damagedPages();
    void walkAtUnreadablePageFails();
    void refusedPageLeavesFileAsItWas_data();
    void refusedPageLeavesFileAsItWas();
    void compareKeysAgreesWithUnitWalk_data();
    void compareKeysAgreesWithUnitWalk();
    void compareKeysRandomAgainstUnitWalk();
    void deferredAndHeldWritesGiveTheSameFile();
    void smallPageBudgetGivesTheSameFile_data();
    void smallPageBudgetGivesTheSameFile();
    void waitingPagesCountAsHeld();
    void fullIndexRefusesAdditionsWhole_data();
    void fullIndexRefusesAdditionsWhole();

private:
    void create(const QString& name, bool equalKeys = true);
    // One directory serves the whole run, so each test and each data row needs a file name of its
    // own.
    QTemporaryDir dir;
    IndexFile idx;
};

void TestIndexFile::init()
{
    QVERIFY(dir.isValid());
}

// Qt Test calls this after each test function and data row, failed ones too, so a page limit set
// in one case does not reach the next.
void TestIndexFile::cleanup()
{
    idx.closeindex();
    IndexFile::setPageLimitForTest(0);
}

void TestIndexFile::create(const QString& name, bool equalKeys)
{
    idx.setFileName(dir.filePath(name));
    RefHeader h;
    QCOMPARE(idx.createFile(h, 902), 0);
    if (!equalKeys) {
        // With equalKeys at 0 the index takes just one record for a key. The header is changed and
        // written before setIndexParameters and before the first key.
        idx.header().equalKeys = 0;
        QCOMPARE(idx.writeHeader(), 0);
    }
    idx.setIndexParameters();
    QVERIFY(idx.indexready());
}

void TestIndexFile::sixteenKeysFillOnePage()
{
    create("sixteen.idx");
    // Inserted out of order; the page holds them sorted.
    for (int i = 0; i < 16; ++i) {
        // 7 and 16 have no common factor, so the sequence 0, 7, 14, 5 and so on meets each number
        // from 0 to 15 once.
        const int n = (i * 7) % 16;
        // The answer 1 tells that the root page changed, here from none to page 1; an addition
        // that leaves the root alone answers 0.
        QCOMPARE(idx.addkey(Key(word(n)).data(), n + 1), i == 0 ? 1 : 0);
    }
    // 1804 is 2 * 902: the header and one page.
    QCOMPARE(QFileInfo(idx.fileName()).size(), qint64(1804));
    QCOMPARE(idx.rootPage(), 1);
    const QByteArray b = TestSupport::readAll(idx.fileName());
    // The word at byte 30 of the header holds the number of the root page.
    QCOMPARE(TestSupport::word(b, 30), 1);
    QCOMPARE(TestSupport::word(b, 8), 1);
    const QByteArray page = b.mid(902);
    QCOMPARE(TestSupport::word(page, 0), 0);
    QCOMPARE(TestSupport::word(page, 2), 16);
    QCOMPARE(TestSupport::word(page, 4), 0);
    for (int i = 0; i < 16; ++i) {
        const QByteArray item = page.mid(6 + 56 * i, 56);
        QCOMPARE(TestSupport::word(item, 0), i + 1);
        QCOMPARE(TestSupport::word(item, 2), 0);
        // The six units of the key take 12 of the 52 bytes. The remaining 40 must be zero and not
        // left over from an item that was shifted.
        QCOMPARE(item.mid(4), TestSupport::utf16le(word(i)) + QByteArray(52 - 12, '\0'));
    }
}

void TestIndexFile::seventeenthKeySplits()
{
    create("split.idx");
    for (int i = 0; i < 16; ++i)
        QVERIFY(idx.addkey(Key(word(i)).data(), i + 1) >= 0);
    // Seventeen entries do not fit 16 slots. Eight stay in page 1, eight move to the new page 2,
    // and the middle one, Key008, goes up into a new root, page 3. With the header that makes 4 *
    // 902 = 3608 bytes, and the answer is 1 because the root changed.
    QCOMPARE(idx.addkey(Key(word(16)).data(), 17), 1);
    QCOMPARE(QFileInfo(idx.fileName()).size(), qint64(3608));
    QCOMPARE(idx.rootPage(), 3);
    QCOMPARE(idx.header().rootPage, qint16(3));
    RawPage root, left, right;
    QVERIFY(readPage(idx, 3, &root));
    QVERIFY(readPage(idx, 1, &left));
    QVERIFY(readPage(idx, 2, &right));
    QCOMPARE(root.count, 1);
    QCOMPARE(root.leftmost, 1);
    QCOMPARE(root.items[0].child, 2);
    QCOMPARE(root.items[0].key, word(8));
    QCOMPARE(left.count, 8);
    QCOMPARE(right.count, 8);
    QCOMPARE(left.items.last().key, word(7));
    QCOMPARE(right.items.first().key, word(9));
    TreeCheck check(idx);
    QVERIFY2(check.error.isEmpty(), qPrintable(check.error));
}

void TestIndexFile::equalKeysByRecord()
{
    create("equal.idx");
    QCOMPARE(idx.addkey(Key("Smith").data(), 7), 1);
    QCOMPARE(idx.addkey(Key("SMITH").data(), 3), 0);
    QCOMPARE(idx.addkey(Key("smith").data(), 5), 0);
    const QByteArray before = TestSupport::readAll(idx.fileName());
    // The same pair again, in any letter case, is already there.
    QCOMPARE(idx.addkey(Key("Smith").data(), 5), 0);
    QCOMPARE(idx.addkey(Key("sMITH").data(), 7), 0);
    // Unchanged bytes show that adding an existing pair does not replace the stored spelling
    // either: record 5 stays "smith".
    QCOMPARE(TestSupport::readAll(idx.fileName()), before);

    Key k;
    // The fresh cursor starts at the first entry. Records come in the order 3, 5, 7 although they
    // were added as 7, 3, 5, and each entry keeps its own spelling.
    QCOMPARE(idx.nextkey(k.data()), 3);
    QCOMPARE(k.text(), QString("SMITH"));
    QCOMPARE(idx.nextkey(k.data()), 5);
    QCOMPARE(idx.nextkey(k.data()), 7);
    QCOMPARE(k.text(), QString("Smith"));
    Key lower("smith");
    QCOMPARE(idx.findkey(lower.data()), 3);
    Key upper("SMITH");
    QCOMPARE(idx.findkey(upper.data()), 3);
    Key prefix("Smit");
    // Without an exact match findkey answers 0 but still leaves the next key at or above in the
    // buffer. Above "Smithson" there is no such key, so that buffer keeps its text.
    QCOMPARE(idx.findkey(prefix.data()), 0);
    QCOMPARE(prefix.text(), QString("SMITH"));
    Key beyond("Smithson");
    QCOMPARE(idx.findkey(beyond.data()), 0);
    QCOMPARE(beyond.text(), QString("Smithson"));
    // Key and record must both match: "smith" exists, but not with record 4.
    QCOMPARE(idx.deletekey(Key("smith").data(), 4), -1);
    QCOMPARE(idx.deletekey(Key("SMITH").data(), 5), 0);
    Key again("Smith");
    // searchkey leaves the cursor on record 3, so the next step goes straight to 7 once record 5
    // is gone.
    QCOMPARE(idx.searchkey(again.data()), 3);
    QCOMPARE(idx.nextkey(k.data()), 7);
}

void TestIndexFile::uniqueKeys()
{
    create("unique.idx", false);
    QCOMPARE(idx.addkey(Key("Jones").data(), 2), 1);
    // "Jones" and "JONES" are one key after folding, so a second record for it is refused with -1,
    // while repeating the pair already there counts as success.
    QCOMPARE(idx.addkey(Key("JONES").data(), 9), -1);
    QCOMPARE(idx.addkey(Key("Jones").data(), 2), 0);
    QCOMPARE(idx.addkey(Key("Jonas").data(), 9), 0);
    QCOMPARE(walkCursor(idx, true).size(), size_t(2));
}

void TestIndexFile::badKeysRefused()
{
    create("bad.idx");
    QCOMPARE(idx.addkey(Key().data(), 1), -1);
    QCOMPARE(idx.addkey(Key("a").data(), 0), -1);
    QCOMPARE(idx.addkey(Key("a").data(), -4), -1);
    QCOMPARE(idx.deletekey(Key().data(), 1), -1);
    QCOMPARE(idx.deletekey(Key("a").data(), 1), -1);
    // The refused additions must not have created a root page.
    QCOMPARE(idx.rootPage(), 0);
    // An object with no open file answers with codes: -1 for an addition, 0 for a step of the
    // cursor and for closing.
    IndexFile closed;
    QVERIFY(!closed.indexready());
    QCOMPARE(closed.addkey(Key("a").data(), 1), -1);
    QCOMPARE(closed.nextkey(Key().data()), 0);
    QCOMPARE(closed.closeindex(), 0);
}

void TestIndexFile::longKeysCut()
{
    create("long.idx");
    const QString longName = QString("Vandenberghe-Lindqvist-Abernathy");
    QCOMPARE(idx.addkey(Key(longName).data(), 4), 1);
    Key k;
    QCOMPARE(idx.nextkey(k.data()), 4);
    QCOMPARE(k.text(), longName.left(25));
    Key asked(longName);
    QCOMPARE(idx.findkey(asked.data()), 4);
    // The argument of deletekey is cut in the same way, so a different tail behind unit 25 still
    // names the stored key.
    QCOMPARE(idx.deletekey(Key(longName.left(25) + "xyz").data(), 4), 1); // the tree is empty

    // A surrogate pair at the cut is dropped whole.
    const QString pair = QString::fromUcs4(U"\U0001D11E");
    // The pair would take units 25 and 26, so its first half falls at the cut and the stored key
    // has 24 units.
    const QString music = QString(24, QLatin1Char('m')) + pair + "tail";
    QCOMPARE(idx.addkey(Key(music).data(), 6), 1);
    QCOMPARE(idx.nextkey(k.data()), 6);
    QCOMPARE(k.text(), QString(24, QLatin1Char('m')));
    // Here 23 + 2 = 25 units, so the pair just fits and the tail alone is cut.
    const QString fits = QString(23, QLatin1Char('n')) + pair + "tail";
    QCOMPARE(idx.addkey(Key(fits).data(), 8), 0);
    // The probe is a prefix of the stored key and sorts below it. searchkey lands on the longer
    // key and copies it back with its pair.
    Key probe(QString(23, QLatin1Char('n')));
    QCOMPARE(idx.searchkey(probe.data()), 8);
    QCOMPARE(probe.text(), QString(23, QLatin1Char('n')) + pair);
}

// Two leaves under one root item; one key is deleted from the leaf named, leaving it with 7.
void TestIndexFile::deletionRebalances_data()
{
    QTest::addColumn<int>("keys");
    QTest::addColumn<bool>("fromLeft");
    QTest::addColumn<int>("leftAfter");
    QTest::addColumn<int>("rightAfter");
    // Seventeen keys give leaves of 8 and 8 around Key008. Deleting Key003 leaves 7, and 7 + 1 + 8
    // = 16 fits one page, so both leaves and the separator end in page 1.
    QTest::newRow("merge, k = 0") << 17 << true << 16 << 0;
    // Eighteen keys give 8 and 9. The sibling can spare one entry, which moves through the root: 7
    // and 9 become 8 and 8.
    QTest::newRow("borrow one, k = 1") << 18 << true << 8 << 8;
    // Twenty keys give 8 and 11. After the deletion 7 and 11 are evened out to 9 and 9, with two
    // entries moving.
    QTest::newRow("borrow two, k = 2") << 20 << true << 9 << 9;
    // The short page is now the right one, yet the merged page is again page 1.
    QTest::newRow("left sibling merge") << 17 << false << 16 << 0;
}

void TestIndexFile::deletionRebalances()
{
    QFETCH(int, keys);
    QFETCH(bool, fromLeft);
    QFETCH(int, leftAfter);
    QFETCH(int, rightAfter);
    // Two rows have 17 keys, so the name needs the side as well.
    create(QString("rebalance%1%2.idx").arg(keys).arg(fromLeft));
    for (int i = 0; i < keys; ++i)
        QVERIFY(idx.addkey(Key(word(i)).data(), i + 1) >= 0);
    const int victim = fromLeft ? 3 : 12;
    const int result = idx.deletekey(Key(word(victim)).data(), victim + 1);
    TreeCheck check(idx);
    QVERIFY2(check.error.isEmpty(), qPrintable(check.error));
    RawPage left;
    QVERIFY(readPage(idx, 1, &left));
    if (rightAfter == 0) {
        QCOMPARE(result, 1); // the root went, the tree lost a level
        QCOMPARE(idx.rootPage(), 1);
        QCOMPARE(left.count, leftAfter);
        QCOMPARE(check.pages, 1);
        // The right leaf and the old root were both freed.
        QCOMPARE(idx.header().deletedCount, qint16(2));
    } else {
        QCOMPARE(result, 0);
        RawPage right, root;
        QVERIFY(readPage(idx, 2, &right));
        QVERIFY(readPage(idx, 3, &root));
        QCOMPARE(left.count, leftAfter);
        QCOMPARE(right.count, rightAfter);
        // The left leaf lost Key003, so its last key has the number leftAfter: 8 keys are 0 to 8
        // without 3, and the separator above them is Key009.
        QCOMPARE(root.items[0].key, word(leftAfter + 1)); // one key below it was deleted
    }
    std::vector<EntryIndexfile> expected;
    for (int i = 0; i < keys; ++i) {
        if (i != victim)
            expected.push_back(entry(word(i), i + 1));
    }
    QVERIFY(check.entries == expected);
    QVERIFY(walkCursor(idx, true) == expected);
}

void TestIndexFile::deletingInnerKeys()
{
    // Three levels; every separator of the root and the middle level is deleted in turn.
    create("inner.idx");
    // Two levels hold at most 16 + 17 * 16 = 288 entries, so 600 need a third.
    const int n = 600;
    for (int i = 0; i < n; ++i)
        QVERIFY(idx.addkey(Key(QString("K%1").arg(i, 4, 10, QLatin1Char('0'))).data(), i + 1) >= 0);
    std::set<EntryIndexfile> oracle;
    for (int i = 0; i < n; ++i)
        oracle.insert(entry(QString("K%1").arg(i, 4, 10, QLatin1Char('0')), i + 1));
    for (int round = 0; round < 60 && idx.rootPage() != 0; ++round) {
        RawPage root;
        QVERIFY(readPage(idx, idx.rootPage(), &root));
        // QList::first must not be called on an empty list, so an empty root yields a blank item
        // instead.
        const RawItem victim
            = root.items.isEmpty() ? RawItem { 0, 0, QString() } : root.items.first();
        if (root.leftmost == 0)
            break;
        // An inner item cannot simply be taken out, because a child page hangs on it; another
        // entry has to fill its place. Taking the root's first item in each round makes that
        // happen over and over, down to underfull pages and merges.
        QVERIFY(idx.deletekey(Key(victim.key).data(), victim.record) >= 0);
        oracle.erase(entry(victim.key, victim.record));
        TreeCheck check(idx);
        QVERIFY2(check.error.isEmpty(), qPrintable(check.error));
        QVERIFY(check.entries == std::vector<EntryIndexfile>(oracle.begin(), oracle.end()));
    }
}

void TestIndexFile::deletingEverythingEmptiesTree()
{
    create("empty.idx");
    // Fifty keys with four records each: Key000, for example, gets 1, 51, 101 and 151.
    for (int i = 0; i < 200; ++i)
        QVERIFY(idx.addkey(Key(word(i % 50)).data(), i + 1) >= 0);
    for (int i = 199; i >= 0; --i)
        QVERIFY(idx.deletekey(Key(word(i % 50)).data(), i + 1) >= 0);
    QCOMPARE(idx.rootPage(), 0);
    QCOMPARE(idx.header().rootPage, qint16(0));
    QCOMPARE(TestSupport::word(TestSupport::readAll(idx.fileName()), 30), 0);
    TreeCheck check(idx);
    QVERIFY2(check.error.isEmpty(), qPrintable(check.error));
    // Deleting does not shrink the file: its pages are now all on the free chain, so both counts
    // agree.
    QCOMPARE(int(idx.header().deletedCount), int(idx.header().recordCount));
    // Freed pages are used again.
    const int pages = idx.header().recordCount;
    for (int i = 0; i < 100; ++i)
        QVERIFY(idx.addkey(Key(word(i)).data(), 1) >= 0);
    // The freed pages are enough for 100 entries, so the file must not have grown.
    QCOMPARE(int(idx.header().recordCount), pages);
}

void TestIndexFile::cursorOnEmptyIndex()
{
    create("none.idx");
    Key k("abc");
    QCOMPARE(idx.searchkey(k.data()), 0);
    // With no key at or above the one asked for, the answer is 0 and the buffer keeps its text.
    QCOMPARE(k.text(), QString("abc"));
    QCOMPARE(idx.findkey(k.data()), 0);
    QCOMPARE(idx.nextkey(k.data()), 0);
    QCOMPARE(idx.prevkey(k.data()), 0);
    QCOMPARE(idx.getkey(k.data()), 0);
    QCOMPARE(idx.nextkey(k.data()), 0);
}

void TestIndexFile::cursorEnds()
{
    create("ends.idx");
    const int n = 100; // three levels of pages would need more; two are enough for the ends
    for (int i = 0; i < n; ++i)
        QVERIFY(idx.addkey(Key(word(i)).data(), i + 1) >= 0);
    Key k;
    QCOMPARE(idx.nextkey(k.data()), 1);
    // Stepping off an end leaves the cursor without a current entry. The prevkey after that starts
    // at the last entry, as the nextkey after the other end starts at the first.
    QCOMPARE(idx.prevkey(k.data()), 0); // before the first
    QCOMPARE(idx.prevkey(k.data()), n); // starts again at the last
    QCOMPARE(k.text(), word(n - 1));
    QCOMPARE(idx.nextkey(k.data()), 0); // after the last
    QCOMPARE(k.text(), word(n - 1)); // unchanged
    QCOMPARE(idx.nextkey(k.data()), 1); // starts again at the first
    // Forwards and backwards across page boundaries.
    for (int i = 2; i <= 40; ++i)
        QCOMPARE(idx.nextkey(k.data()), i);
    for (int i = 39; i >= 1; --i)
        QCOMPARE(idx.prevkey(k.data()), i);
    QCOMPARE(idx.prevkey(k.data()), 0);
    std::vector<EntryIndexfile> all;
    for (int i = 0; i < n; ++i)
        all.push_back(entry(word(i), i + 1));
    QVERIFY(walkCursor(idx, true) == all);
    QVERIFY(walkCursor(idx, false) == all);
}

void TestIndexFile::searchPositions()
{
    create("search.idx");
    // Key numbers are even and rise while records fall from 100, so a record cannot be mistaken
    // for a position: Key042 has i = 21 and record 79.
    for (int i = 0; i < 60; ++i)
        QVERIFY(idx.addkey(Key(word(2 * i)).data(), 100 - i) >= 0);
    Key k(word(41)); // between Key040 and Key042
    // Key041 is absent, so the search lands on the next key above it and writes that key into the
    // buffer.
    QCOMPARE(idx.searchkey(k.data()), 100 - 21);
    QCOMPARE(k.text(), word(42));
    Key exact(word(42).toLower());
    QCOMPARE(idx.findkey(exact.data()), 100 - 21);
    Key before("A");
    QCOMPARE(idx.searchkey(before.data()), 100);
    QCOMPARE(before.text(), word(0));
    Key after("Z");
    QCOMPARE(idx.searchkey(after.data()), 0);
    QCOMPARE(after.text(), QString("Z"));
    // getkey then prevkey gives the item just below the key.
    QCOMPARE(idx.getkey(Key(word(41)).data()), 0);
    // getkey answered 0 for the absent Key041 but left the cursor between Key040 (record 80) and
    // Key042 (record 79), so a step either way goes on from that gap.
    QCOMPARE(idx.prevkey(k.data()), 100 - 20);
    QCOMPARE(k.text(), word(40));
    QCOMPARE(idx.getkey(Key(word(41)).data()), 0);
    QCOMPARE(idx.nextkey(k.data()), 100 - 21);
    QCOMPARE(idx.nextkey(k.data()), 100 - 22);
    QCOMPARE(idx.prevkey(k.data()), 100 - 21);
    // Below every key there is nothing before; the walk then starts again at the end.
    QCOMPARE(idx.getkey(Key("A").data()), 0);
    QCOMPARE(idx.prevkey(k.data()), 0);
    // 100 - 59 = 41 is the record of the last key, Key118.
    QCOMPARE(idx.prevkey(k.data()), 100 - 59);
    QCOMPARE(idx.getkey(Key("Z").data()), 0);
    QCOMPARE(idx.prevkey(k.data()), 100 - 59);
    QCOMPARE(idx.nextkey(k.data()), 0);
}

void TestIndexFile::randomAgainstOracle()
{
    create("random.idx");
    // A fixed seed makes a failure repeat at the same operation number, which the messages report.
    QRandomGenerator rng(20240510);
    QStringList pool;
    const QString pair = QString::fromUcs4(U"\U00020000");
    for (int i = 0; i < 400; ++i) {
        QString s = QString("n%1x").arg(rng.bounded(100000));
        switch (i % 5) {
        case 0:
            s += QString(rng.bounded(20, 40), QChar('a' + i % 26)); // long
            break;
        case 1:
            // Taking off s.size() % 3 puts 22, 23 or 24 units before the pair. It then lies inside
            // the first 25 units, ends exactly at the cut, or is split by it and must go whole.
            s = QString(24 - s.size() % 3, QChar(0x00e9)) + pair + s; // pair near the cut
            break;
        default:
            break;
        }
        pool.append(s);
    }
    // Raises random units to upper case. The folded key stays the same, so a variant must find and
    // delete the entry added under another spelling.
    auto variant = [&](const QString& s) {
        QString v = s;
        for (int i = 0; i < v.size(); ++i) {
            if (rng.bounded(2))
                v[i] = v[i].toUpper();
        }
        return v;
    };

    std::set<EntryIndexfile> oracle;
    std::vector<std::pair<QString, int>> live; // for picking entries to delete
    int checks = 0;
    int maxPages = 0;
    for (int op = 1; op <= 30000; ++op) {
        // About 70 percent additions before operation 15000 and 40 percent from then on, so the
        // tree first grows and then loses pages again.
        const bool grow = op < 15000 ? rng.bounded(10) < 7 : rng.bounded(10) < 4;
        if (grow || live.empty()) {
            const QString key = variant(pool.at(rng.bounded(pool.size())));
            const int record = 1 + rng.bounded(3000);
            const EntryIndexfile e = entry(key, record);
            const int r = idx.addkey(Key(key).data(), record);
            QVERIFY2(r == 0 || r == 1, qPrintable(QString("addkey gave %1 at %2").arg(r).arg(op)));
            // A pair enters live just when it is new to the oracle. Both then hold the same
            // entries, and deleting a live pair has to succeed.
            if (oracle.insert(e).second)
                live.emplace_back(key, record);
        } else if (rng.bounded(8) == 0) {
            // Absent pairs are refused.
            const QString key = pool.at(rng.bounded(pool.size()));
            // Additions use records 1 to 3000, so a record from 3001 up is absent even if the key
            // exists.
            const int record = 3001 + rng.bounded(100);
            QCOMPARE(idx.deletekey(Key(key).data(), record), -1);
        } else {
            const size_t at = rng.bounded(quint32(live.size()));
            const auto [key, record] = live[at];
            const int r = idx.deletekey(Key(variant(key)).data(), record);
            QVERIFY2(
                r == 0 || r == 1, qPrintable(QString("deletekey gave %1 at %2").arg(r).arg(op)));
            oracle.erase(entry(key, record));
            live[at] = live.back();
            live.pop_back();
        }
        if (op % 500 == 0) {
            TreeCheck check(idx);
            QVERIFY2(
                check.error.isEmpty(), qPrintable(QString("%1 at %2").arg(check.error).arg(op)));
            const std::vector<EntryIndexfile> expected(oracle.begin(), oracle.end());
            QVERIFY(check.entries == expected);
            maxPages = qMax(maxPages, check.pages);
            if (op % 3000 == 0) {
                QVERIFY(walkCursor(idx, true) == expected);
                QVERIFY(walkCursor(idx, false) == expected);
            }
            // findkey gives the lowest record of an equal key, or 0.
            for (int i = 0; i < 20; ++i) {
                const QString probe = variant(pool.at(rng.bounded(pool.size())));
                // Record 0 sorts below each real record, so lower_bound lands on the first entry
                // of an equal key, the one findkey must report.
                const auto it = oracle.lower_bound(EntryIndexfile { folded(probe), 0 });
                const int want = it != oracle.end() && it->key == folded(probe) ? it->record : 0;
                Key k(probe);
                QCOMPARE(idx.findkey(k.data()), want);
            }
            ++checks;
        }
    }
    // 30000 operations with a check after each 500th make 60.
    QCOMPARE(checks, 60);
    QVERIFY2(maxPages > 128, "tree too small to span many pages");
}

// Keys that arrive in order (a data file's keys as its records are added) fill pages well
// enough that a full data file's index fits the file's page limit.
void TestIndexFile::orderedKeysFillPages_data()
{
    QTest::addColumn<int>("shape");
    QTest::newRow("ascending keys") << 0;
    QTest::newRow("descending keys") << 1;
    QTest::newRow("equal keys, ascending records") << 2;
    QTest::newRow("duplicate-check keys with shared prefixes") << 3;
}

void TestIndexFile::orderedKeysFillPages()
{
    QFETCH(int, shape);
    create(QString("ordered%1.idx").arg(shape));
    // With 12000 entries the limit of 13 entries a page tested below allows at most 923 pages.
    const int count = 12000;
    std::set<EntryIndexfile> oracle;
    std::vector<std::pair<QString, int>> added;
    for (int i = 0; i < count; ++i) {
        QString key;
        int record = 1 + i;
        switch (shape) {
        case 0:
            key = QString("K%1").arg(i, 6, 10, QChar('0'));
            break;
        case 1:
            key = QString("K%1").arg(count - i, 6, 10, QChar('0'));
            break;
        case 2:
            // Seven keys take turns, each gathering some 1714 records in ascending order, so
            // additions go to the end of seven separate runs.
            key = QString("Author %1").arg(i % 7);
            break;
        default:
            // Cut at 25 units, so many differ only beyond the cut.
            key = QString("!J95250_%1-%2 extra page text").arg(1000 + i).arg(1000 + i % 50);
            // Three keys in a row share a record. From i = 9000 the number has five digits, and
            // 10000-1000 sorts between 1000-1000 and 1001-1001, because '-' is below '0' and the
            // fourth digit is below that of 1001. The later keys therefore fall among the earlier
            // ones.
            record = 1 + i / 3;
            break;
        }
        const int r = idx.addkey(Key(key).data(), record);
        QVERIFY2(r == 0 || r == 1, qPrintable(QString("addkey gave %1 at %2").arg(r).arg(i)));
        oracle.insert(entry(key, record));
        added.emplace_back(key, record);
    }
    TreeCheck check(idx);
    QVERIFY2(check.error.isEmpty(), qPrintable(check.error));
    const std::vector<EntryIndexfile> expected(oracle.begin(), oracle.end());
    QVERIFY(check.entries == expected);
    QVERIFY(walkCursor(idx, true) == expected);
    // Half-full pages would need one page per 8 or 9 keys.
    QVERIFY2(check.pages * 13 <= int(expected.size()),
        qPrintable(QString("%1 pages for %2 keys").arg(check.pages).arg(expected.size())));
    for (const auto& [key, record] : added) {
        Key k(key);
        QVERIFY2(idx.findkey(k.data()) > 0, qPrintable(key));
    }
    // Deleting every other entry keeps the tree sound.
    for (size_t i = 0; i < added.size(); i += 2) {
        const int r = idx.deletekey(Key(added[i].first).data(), added[i].second);
        // A negative answer passes only for a pair the oracle does not hold.
        QVERIFY(r == 0 || r == 1 || oracle.count(entry(added[i].first, added[i].second)) == 0);
        oracle.erase(entry(added[i].first, added[i].second));
    }
    TreeCheck after(idx);
    QVERIFY2(after.error.isEmpty(), qPrintable(after.error));
    QVERIFY(after.entries == std::vector<EntryIndexfile>(oracle.begin(), oracle.end()));
}

void TestIndexFile::reopenKeepsTree()
{
    create("reopen.idx");
    std::vector<EntryIndexfile> expected;
    for (int i = 0; i < 1500; ++i) {
        // 7919 and 1500 have no common factor, so the keys are 1500 different ones in scattered
        // order. Without leading zeros w10 sorts before w2, which is why expected is sorted as
        // entries and not by number.
        const QString key = QString("w%1").arg((i * 7919) % 1500);
        QVERIFY(idx.addkey(Key(key).data(), 1 + i % 7) >= 0);
        expected.push_back(entry(key, 1 + i % 7));
    }
    std::sort(expected.begin(), expected.end());
    const int root = idx.rootPage();
    // Closing and opening again makes the root and the pages come from the file.
    QCOMPARE(idx.closeindex(), 0);
    QVERIFY(!idx.indexready());
    QCOMPARE(idx.openIndex(QIODevice::ReadWrite), 0);
    QCOMPARE(idx.rootPage(), root);
    QVERIFY(walkCursor(idx, true) == expected);
    QCOMPARE(idx.flushFile(), 0);
    QVERIFY(walkCursor(idx, false) == expected);
    idx.setFileName(dir.filePath("missing.idx"));
    // A failed open must also leave the object not ready, although an index was open before.
    QCOMPARE(idx.openIndex(QIODevice::ReadWrite), -1);
    QVERIFY(!idx.indexready());
}

// A two-level tree (root 3 over leaves 1 and 2) with one word of a page overwritten.
void TestIndexFile::damagedPages_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("value");
    // Offsets within a page: 0 is the link, 2 the item count, 4 the leftmost child, and 6 + 2 the
    // child of the first item.
    QTest::newRow("item count over 16") << 3 << 2 << 40;
    QTest::newRow("negative item count") << 1 << 2 << -3;
    QTest::newRow("child beyond the file") << 3 << 6 + 2 << 900;
    QTest::newRow("leftmost child negative") << 3 << 4 << -7;
    QTest::newRow("child is its own page") << 3 << 4 << 3;
    QTest::newRow("leaf points back to the root") << 1 << 4 << 3;
    QTest::newRow("freed page in the tree") << 2 << 0 << -1;
}

void TestIndexFile::damagedPages()
{
    QFETCH(int, page);
    QFETCH(int, offset);
    QFETCH(int, value);
    const QString path = dir.filePath(QString("damaged%1.idx").arg(QTest::currentDataTag()));
    create(QFileInfo(path).fileName());
    for (int i = 0; i < 20; ++i)
        QVERIFY(idx.addkey(Key(word(i)).data(), i + 1) >= 0);
    idx.closeindex();
    QByteArray bytes = TestSupport::readAll(path);
    // The header is record 0, so page n begins at n * 902.
    putWord(bytes.data(), page * 902 + offset, value);
    // A leftmost child alone would leave a page with a child below no item. With 3 in the items
    // too, page 1 looks like a proper inner page whose children are its own parent.
    if (page == 1 && offset == 4) {
        for (int i = 0; i < 10; ++i) // the leaf turned inner, every child the root: a cycle
            putWord(bytes.data(), page * 902 + 6 + 56 * i + 2, 3);
    }
    QVERIFY(TestSupport::writeAll(path, bytes));
    // The damage lies in a page and not in the header, so opening succeeds and the fault comes to
    // light when the page is read.
    QCOMPARE(idx.openIndex(QIODevice::ReadWrite), 0);

    // Nothing may hang or touch memory out of bounds; failures come back as codes.
    Key k;
    int walked = 0;
    // The bound of 1000 turns an endless walk into a failed check. Of the 20 entries at least one
    // must be out of reach, hence fewer than 20 steps.
    while (idx.nextkey(k.data()) > 0 && walked < 1000)
        ++walked;
    QVERIFY(walked < 20);
    walked = 0;
    while (idx.prevkey(k.data()) > 0 && walked < 1000)
        ++walked;
    QVERIFY(walked < 20);
    int failures = 0;
    for (int i = 0; i < 20; ++i) {
        Key probe(word(i));
        const int r = idx.findkey(probe.data());
        // A lookup may fail, but it must not answer with the record of another key.
        QVERIFY(r == i + 1 || r == 0 || r == -1);
        if (r != i + 1)
            ++failures;
    }
    QVERIFY(failures > 0);
    int refused = 0;
    for (int i = 20; i < 40; ++i) {
        const int r = idx.addkey(Key(word(i)).data(), i + 1);
        QVERIFY(r <= 1);
        // Counts just the codes below -1; a plain -1 is left out.
        refused += r < -1 ? 1 : 0;
    }
    for (int i = 0; i < 40; ++i)
        QVERIFY(idx.deletekey(Key(word(i)).data(), i + 1) <= 1);
    QVERIFY(refused > 0 || failures > 0);
    QVERIFY(idx.getkey(Key("Key").data()) <= 0);
}

// A walk that meets a page it cannot read answers -1, never the 0 of a complete walk.
void TestIndexFile::walkAtUnreadablePageFails()
{
    const QString path = dir.filePath(QStringLiteral("unreadable.idx"));
    create(QFileInfo(path).fileName());
    for (int i = 0; i < 20; ++i)
        QVERIFY(idx.addkey(Key(word(i)).data(), i + 1) >= 0);
    QCOMPARE(idx.header().recordCount, 3); // two leaves under a root
    const int root = idx.rootPage();
    RawPage top;
    QVERIFY(readPage(idx, root, &top));
    const int right = top.items.at(0).child;
    idx.closeindex();
    QByteArray bytes = TestSupport::readAll(path);
    putWord(bytes.data(), right * 902 + 2, 99); // an item count no page can have
    QVERIFY(TestSupport::writeAll(path, bytes));
    QCOMPARE(idx.openIndex(QIODevice::ReadWrite), 0);

    Key k;
    int walked = 0;
    int r = 0;
    // The loop ends on 0 as well as on -1, so the last answer is kept to tell the end of the index
    // from a failure.
    while ((r = idx.nextkey(k.data())) > 0 && walked < 100)
        ++walked;
    // Eight entries of the left leaf and the separator in the root make 9; the next step enters
    // the damaged leaf.
    QCOMPARE(walked, 9); // the left leaf and the root's item
    QCOMPARE(r, -1);
    // Going backwards the walk starts in the right leaf, so it fails at once.
    QCOMPARE(idx.prevkey(k.data()), -1);
    // The cursor starts again at the first item after a failure.
    QVERIFY(idx.nextkey(k.data()) > 0);
}

void TestIndexFile::refusedPageLeavesFileAsItWas_data()
{
    QTest::addColumn<int>("keys");
    // Without keys the file is just its header, and the first key needs page 1.
    QTest::newRow("first page") << 0;
    // A full page has to split, which takes two new pages: the right half and a new root.
    QTest::newRow("page split") << 16;
}

// On a full disk a key that needs a new page is refused; the file keeps its size, count,
// root and pages, the pages in memory stay as the file holds them, and the file takes the
// key once there is room.
void TestIndexFile::refusedPageLeavesFileAsItWas()
{
    QFETCH(int, keys);
    const QString path = dir.filePath(QStringLiteral("full%1.idx").arg(keys));
    create(QFileInfo(path).fileName());
    for (int i = 0; i < keys; ++i)
        QVERIFY(idx.addkey(Key(word(i)).data(), i + 1) >= 0);
    const QByteArray before = TestSupport::readAll(path);
    // The limit equals the present size, so writes within the file still work while growth does
    // not.
    const int child = runWithFileLimit(before.size(), [&]() {
        const int r = idx.addkey(Key(word(keys)).data(), keys + 1);
        // The refusal must be a code below -1, and recordCount must be back at the pages the file
        // has: for 16 keys 1804 / 902 - 1 = 1. The lambda answers 1 for a failure here and 2 if
        // the entries in memory no longer match.
        if (r >= -1 || idx.header().recordCount != before.size() / 902 - 1)
            return 1;
        // The pages kept in memory still agree with the file.
        return walkCursor(idx, true).size() == size_t(keys) ? 0 : 2;
    });
    QCOMPARE(child, 0);
    QCOMPARE(TestSupport::readAll(path), before);
    idx.closeindex();
    QCOMPARE(idx.openIndex(QIODevice::ReadWrite), 0);
    QVERIFY(idx.addkey(Key(word(keys)).data(), keys + 1) >= 0);
    TreeCheck check(idx);
    QVERIFY2(check.error.isEmpty(), qPrintable(check.error));
    QCOMPARE(int(check.entries.size()), keys + 1);
}

// compareKeys passes equal units several at a time: every place a difference or a NUL can
// fall within or across those groups orders as the unit-by-unit walk does.
void TestIndexFile::compareKeysAgreesWithUnitWalk_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");
    const QString x24(24, QChar('x'));
    const QString X24(24, QChar('X'));
    const QString pair = QString::fromUcs4(U"\U00020000");
    const QString otherPair = QString::fromUcs4(U"\U0001F600");
    QTest::newRow("both empty") << QString() << QString() << 0;
    QTest::newRow("empty below one unit") << QString() << "a" << -1;
    QTest::newRow("one unit, case only") << "a"
                                         << "A" << 0;
    QTest::newRow("one unit differs") << "a"
                                      << "b" << -1;
    QTest::newRow("equal ASCII") << "Smith J"
                                 << "Smith J" << 0;
    QTest::newRow("case only, long") << "smith john albert"
                                     << "SMITH JOHN ALBERT" << 0;
    QTest::newRow("differs at unit 3") << "abcd"
                                       << "abce" << -1;
    QTest::newRow("differs at unit 4") << "abcdE"
                                       << "abcdF" << -1;
    QTest::newRow("differs at unit 7") << "abcdefgh"
                                       << "abcdefgi" << -1;
    QTest::newRow("differs at unit 8") << "abcdefghz"
                                       << "abcdefgha" << 1;
    QTest::newRow("case then difference in one group") << "abcdEfgh1"
                                                       << "abcdefgh2" << -1;
    QTest::newRow("case then difference in a later group") << "aBcdefghijklmnop1"
                                                           << "abcdefghijklmnop0" << 1;
    // At unit 4 a NUL meets 'e'. It counts as 0, so the prefix sorts first without a length being
    // looked up.
    QTest::newRow("prefix shorter, NUL first in group") << "abcd"
                                                        << "abcde" << -1;
    QTest::newRow("prefix shorter, NUL mid group") << "abcdef"
                                                   << "abcdefg" << -1;
    QTest::newRow("prefix of a mixed-case key") << "ABCDEF"
                                                << "abcdefg" << -1;
    // 'a' folds to 'A', 41 hex, which is below '_' at 5F. Folding to lower case would give 61 and
    // the opposite order, so this row fixes the direction of folding.
    QTest::newRow("folded letter below underscore") << "abcda"
                                                    << "ABCD_" << -1;
    QTest::newRow("folded underscore and caret") << "a_"
                                                 << "a^" << 1;
    QTest::newRow("length 25, equal to the end") << x24 + "y" << x24 + "y" << 0;
    QTest::newRow("length 25, case only") << x24 + "y" << X24 + "Y" << 0;
    QTest::newRow("length 25, last unit differs") << x24 + "y" << x24 + "z" << -1;
    QTest::newRow("length 25 above length 24") << x24 + "y" << x24 << 1;
    // The keys end at the NUL, so xyz against qrs must not matter.
    QTest::newRow("garbage after a common NUL")
        << QString("ab") + QChar(0) + "xyz" << QString("ab") + QChar(0) + "qrs" << 0;
    QTest::newRow("garbage after a common NUL in a later group")
        << QString("abcdefg") + QChar(0) + "zzzz" << QString("abcdefg") + QChar(0) + "aaaa" << 0;
    QTest::newRow("NUL against garbage-free key") << QString("ab") + QChar(0) + "x"
                                                  << "abc" << -1;
    // Neither key has a NUL in its first 26 units, so the unit at index 25 is still compared and
    // decides.
    QTest::newRow("last unit beyond the key")
        << x24 + "y" + QChar('a') << x24 + "y" + QChar('b') << -1;
    QTest::newRow("e acute, case only")
        << QString::fromUtf16(u"caf\u00e9") << QString::fromUtf16(u"CAF\u00c9") << 0;
    QTest::newRow("e acute above Z") << QString::fromUtf16(u"abcdefg\u00e9") << "abcdefgZ" << 1;
    // U+00FF folds to U+0178, above U+00DE, the capital of U+00FE. A table for Latin-1 results
    // alone could not hold that capital.
    QTest::newRow("y diaeresis folds above the Latin-1 range")
        << QString::fromUtf16(u"\u00ff") << QString::fromUtf16(u"\u00fe") << 1;
    QTest::newRow("y diaeresis against its capital")
        << QString::fromUtf16(u"abcd\u00ff") << QString::fromUtf16(u"ABCD\u0178") << 0;
    QTest::newRow("dotless i folds to I") << QString::fromUtf16(u"\u0131") << "I" << 0;
    QTest::newRow("Greek, case only") << QString::fromUtf16(u"\u03b1\u03b2\u03b3\u03b4\u03b5")
                                      << QString::fromUtf16(u"\u0391\u0392\u0393\u0394\u0395") << 0;
    QTest::newRow("Cyrillic differs after four units")
        << QString::fromUtf16(u"\u0430\u0431\u0432\u0433\u0434")
        << QString::fromUtf16(u"\u0410\u0411\u0412\u0413\u0435") << -1;
    QTest::newRow("surrogate pair equal") << "abc" + pair << "ABC" + pair << 0;
    // U+20000 is D840 DC00 and U+1F600 is D83D DE00. The comparison works on single units, so D840
    // above D83D gives 1.
    QTest::newRow("surrogate pairs differ in the low unit")
        << "abcd" + pair << "abcd" + otherPair << 1;
    QTest::newRow("surrogate above a Latin letter") << "abcdefg" + pair << "abcdefgz" << 1;
    QTest::newRow("case in the last block, then a difference")
        << QString(17, QChar('x')) + "abcD" << QString(17, QChar('X')) + "ABCe" << -1;
    QTest::newRow("case at unit 16, NUL at unit 20 with garbage after")
        << QString(16, QChar('k')) + "aaaa" + QChar(0) + "zz"
        << QString(16, QChar('K')) + "AAAA" + QChar(0) + "bb" << 0;
    QTest::newRow("difference at unit 18, where the last blocks overlap")
        << QString(18, QChar('m')) + "b" << QString(18, QChar('m')) + "a" << 1;
    QTest::newRow("pair at the end of 25 units")
        << QString(23, QChar('q')) + pair << QString(23, QChar('Q')) + pair << 0;
}

void TestIndexFile::compareKeysAgreesWithUnitWalk()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    const std::vector<QChar> ka = rawKey(a);
    const std::vector<QChar> kb = rawKey(b);
    // The reference loop is held to the row's value first. compareKeys must then match it, change
    // sign when the sides are swapped, and find a key equal to itself.
    QCOMPARE(unitWalkCompare(ka.data(), kb.data()), expected);
    QCOMPARE(IndexFile::compareKeys(ka.data(), kb.data()), expected);
    QCOMPARE(IndexFile::compareKeys(kb.data(), ka.data()), -expected);
    QCOMPARE(IndexFile::compareKeys(ka.data(), ka.data()), 0);
}

// Pairs of keys that share a prefix of any length, then differ in case, in a letter, in
// length or after a NUL, from an alphabet of units whose upper case is or is not their own.
void TestIndexFile::compareKeysRandomAgainstUnitWalk()
{
    // Units with varied folding: 03C3 and 03C2 both become 03A3, 00FF leaves the Latin-1 range,
    // while 00DF, FB00 and lone surrogate halves have no single-unit capital. The NUL stands last
    // so that a draw from letters - 1 leaves it out.
    static const char16_t alphabet[] = { u'a', u'A', u'b', u'B', u'z', u'Z', u'0', u' ', u'_', u'^',
        0x00e9, 0x00c9, 0x00ff, 0x0178, 0x00df, 0x0131, u'I', 0x03c3, 0x03a3, 0x03c2, 0xd840,
        0xdc00, 0xd83d, 0xde00, 0xfb00, 0 };
    const int letters = int(sizeof alphabet / sizeof alphabet[0]);
    QRandomGenerator rng(77031);
    int orderedPairs = 0;
    int equalPairs = 0;
    for (int n = 0; n < 200000; ++n) {
        std::vector<QChar> a(IndexKeyLength, QChar(0));
        const int length = rng.bounded(IndexKeyLength);
        for (int i = 0; i < length; ++i)
            a[i] = QChar(alphabet[rng.bounded(letters - 1)]);
        if (rng.bounded(4) == 0) // what may follow a key's NUL in a page read from disk
            for (int i = length + 1; i < IndexKeyLength - 1; ++i)
                a[i] = QChar(alphabet[rng.bounded(letters)]);
        std::vector<QChar> b = a;
        const int changes = rng.bounded(4);
        for (int c = 0; c < changes; ++c) {
            const int at = rng.bounded(IndexKeyLength);
            const int what = rng.bounded(3);
            // One change in three flips the case, which keeps the pair equal if nothing else
            // differs. Changes may also fall behind the NUL, where they must have no effect.
            if (what == 0)
                b[at] = b[at].toUpper() == b[at] ? b[at].toLower() : b[at].toUpper();
            else
                b[at] = QChar(alphabet[rng.bounded(letters)]);
        }
        const int want = unitWalkCompare(a.data(), b.data());
        const int got = IndexFile::compareKeys(a.data(), b.data());
        if (got != want) {
            auto hex = [](const std::vector<QChar>& k) {
                QStringList units;
                for (const QChar c : k)
                    units << QString::number(c.unicode(), 16);
                return units.join(' ');
            };
            QFAIL(qPrintable(QString("pair %1: [%2] against [%3], got %4, want %5")
                                 .arg(n)
                                 .arg(hex(a), hex(b))
                                 .arg(got)
                                 .arg(want)));
        }
        QCOMPARE(IndexFile::compareKeys(b.data(), a.data()), -want);
        ++(want == 0 ? equalPairs : orderedPairs);
    }
    // Makes sure the sample held plenty of equal as well as of differing pairs, so neither outcome
    // went nearly untested.
    QVERIFY(equalPairs > 10000);
    QVERIFY(orderedPairs > 10000);
}

// Changes that wait for flushPages, or for the end of a batch of held writes, edit the kept
// pages in place: the file ends byte for byte as when every change is written at once, also
// when a batch is dropped after its keys changed pages.
void TestIndexFile::deferredAndHeldWritesGiveTheSameFile()
{
    struct Op {
        QString key;
        int record;
        bool add;
    };
    QRandomGenerator rng(9157);
    std::vector<Op> ops;
    std::vector<std::pair<QString, int>> live;
    for (int n = 0; n < 6000; ++n) {
        if (n < 3000 || rng.bounded(3) != 0 || live.empty()) {
            QString key = QString("%1 %2").arg(QChar('A' + rng.bounded(6))).arg(rng.bounded(900));
            if (rng.bounded(2))
                key = key.toLower();
            const int record = 1 + n % 4000;
            ops.push_back(Op { key, record, true });
            live.emplace_back(key, record);
        } else {
            const size_t at = rng.bounded(quint32(live.size()));
            ops.push_back(Op { live[at].first, live[at].second, false });
            live[at] = live.back();
            live.pop_back();
        }
    }
    auto apply = [](IndexFile& f, const Op& op) {
        return op.add ? f.addkey(Key(op.key).data(), op.record)
                      : f.deletekey(Key(op.key).data(), op.record);
    };

    create("atonce.idx");
    for (const Op& op : ops)
        QVERIFY(apply(idx, op) >= 0);
    const QByteArray atOnce = fileBytes(idx);
    TreeCheck check(idx);
    QVERIFY2(check.error.isEmpty(), qPrintable(check.error));
    QVERIFY(check.pages > 100);

    IndexFile deferred;
    deferred.setFileName(dir.filePath("deferred.idx"));
    RefHeader h;
    QCOMPARE(deferred.createFile(h, 902), 0);
    deferred.setIndexParameters();
    deferred.deferWrites();
    for (size_t n = 0; n < ops.size(); ++n) {
        QVERIFY(apply(deferred, ops[n]) >= 0);
        // Flushing after each 97 operations cuts the run at points unrelated to splits and merges;
        // deferWrites is called again for the next stretch.
        if (n % 97 == 96) {
            QCOMPARE(deferred.flushPages(), 0);
            deferred.deferWrites();
        }
    }
    QCOMPARE(deferred.flushPages(), 0);
    QCOMPARE(fileBytes(deferred), atOnce);
    deferred.closeindex();

    IndexFile held;
    held.setFileName(dir.filePath("held.idx"));
    RefHeader hh;
    QCOMPARE(held.createFile(hh, 902), 0);
    held.setIndexParameters();
    held.holdWrites();
    held.holdPages(true);
    // Writes a batch out in a fixed order, stopping at the first failure: pages, growth of the
    // file, changes within it, and the header last, after the pages it points to.
    auto commit = [&held]() {
        return held.writeHeldPages() == 0 && held.writeHeldGrowth() == 0
            && held.writeHeldChanges() == 0 && held.writeHeldHeader() == 0;
    };
    int dropped = 0;
    for (size_t n = 0; n < ops.size(); ++n) {
        QVERIFY(apply(held, ops[n]) >= 0);
        if (n % 113 == 112) {
            QVERIFY(commit());
            // n is 113 * k + 112, which 3 divides for k = 1, 4 and so on up to 52, so 18 of the 53
            // batches are followed by a dropped one. Dropping comes right after a commit, so
            // nothing but the 40 extra keys is lost.
            if (n % 3 == 0) {
                // A batch that fails: its keys changed pages in place, and are forgotten.
                for (int i = 0; i < 40; ++i) {
                    // No key in ops ends in "~", so these additions bring in new pairs and really
                    // change pages.
                    const Op& other = ops[rng.bounded(quint32(n))];
                    QVERIFY(held.addkey(Key(other.key + "~").data(), other.record) >= 0);
                }
                held.dropHeldPages();
                ++dropped;
            }
        }
    }
    QVERIFY(commit());
    held.holdPages(false);
    QCOMPARE(held.releaseWrites(), 0);
    QVERIFY(dropped > 10);
    QCOMPARE(fileBytes(held), atOnce);
    TreeCheck heldCheck(held);
    QVERIFY2(heldCheck.error.isEmpty(), qPrintable(heldCheck.error));
    QVERIFY(heldCheck.entries == check.entries);
    held.closeindex();
}

VORN_TEST_GUILESS_MAIN(TestIndexFile)
// Pages dropped from a budget of a few are read back from the file (or what it holds) when
// needed again: at once, deferred or held, the file is the one a budget of thousands writes.
void TestIndexFile::smallPageBudgetGivesTheSameFile_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("at once") << 0;
    QTest::newRow("deferred") << 1;
    QTest::newRow("held in batches") << 2;
    QTest::newRow("held, growth at once") << 3;
}

void TestIndexFile::smallPageBudgetGivesTheSameFile()
{
    QFETCH(int, mode);
    const std::vector<MixedOp> ops = mixedOps(4711, 5000);
    create(QString("whole%1.idx").arg(mode));
    for (const MixedOp& op : ops)
        QVERIFY(applyOp(idx, op) >= 0);
    const QByteArray expected = fileBytes(idx);
    TreeCheck check(idx);
    QVERIFY2(check.error.isEmpty(), qPrintable(check.error));
    QVERIFY(check.pages > 100);
    idx.closeindex();

    // The budget is static and holds for each IndexFile, so the reference file was built and
    // closed before. The guard puts it back to 0 even when a failed check returns early.
    IndexFile::setPageBudget(3);
    const auto restore = qScopeGuard([] { IndexFile::setPageBudget(0); });
    IndexFile small;
    small.setFileName(dir.filePath(QString("small%1.idx").arg(mode)));
    RefHeader h;
    QCOMPARE(small.createFile(h, 902), 0);
    small.setIndexParameters();
    if (mode == 1)
        small.deferWrites();
    if (mode >= 2) {
        small.holdWrites();
        small.holdPages(true);
    }
    // Ends a stretch in the way of its mode: a flush for deferred writes, the four held steps for
    // modes 2 and 3. In mode 0 there is nothing to report and the answer is true.
    auto commit = [&small, mode]() {
        if (mode == 1) {
            const bool ok = small.flushPages() == 0;
            small.deferWrites();
            return ok;
        }
        // As a batch's commit: the pages that grow the file first, the others with the
        // changes within it.
        small.writeGrowthAtOnce(mode == 3);
        // Growth at once is switched on around this call alone, and just for mode 3. The result
        // counts only in the held modes.
        const bool grown = small.writeHeldPages() == 0;
        small.writeGrowthAtOnce(false);
        return mode < 2
            || (grown && small.writeHeldGrowth() == 0 && small.writeHeldChanges() == 0
                && small.writeHeldHeader() == 0);
    };
    QRandomGenerator rng(77);
    for (size_t n = 0; n < ops.size(); ++n) {
        QVERIFY(applyOp(small, ops[n]) >= 0);
        if (n % 97 == 96) {
            // Lookups between changes read dropped pages back too.
            QChar key[IndexFile::KeyUnits];
            const MixedOp& some = ops[rng.bounded(quint32(n))];
            IndexFile::cutKey(key, Key(some.key).data());
            QVERIFY(small.searchkey(key) >= 0);
            QVERIFY(commit());
        }
    }
    // The last commit in the loop follows n = 4946, so 53 operations are still waiting here.
    QVERIFY(commit());
    if (mode == 1)
        QCOMPARE(small.flushPages(), 0);
    if (mode >= 2) {
        small.holdPages(false);
        QCOMPARE(small.releaseWrites(), 0);
    }
    QCOMPARE(fileBytes(small), expected);
    // The walk through every key, with pages dropped on the way, meets every entry in order.
    QChar first[IndexFile::KeyUnits] = {};
    // The empty key is in no index, hence the 0, but it sorts below the others, so the cursor now
    // stands before the first entry.
    QCOMPARE(small.getkey(first), 0);
    size_t walked = 0;
    QChar key[IndexFile::KeyUnits];
    for (int record = small.nextkey(key); record > 0; record = small.nextkey(key)) {
        QVERIFY(walked < check.entries.size());
        QCOMPARE(record, check.entries[walked].record);
        ++walked;
    }
    // The loop also ends on a negative answer; the count shows that the walk reached the end.
    QCOMPARE(walked, check.entries.size());
    small.closeindex();
}

// While pages are held, the changed ones waiting for the end of the batch count in what the
// file holds, so that a long run writes its batch out before they grow without bound.
void TestIndexFile::waitingPagesCountAsHeld()
{
    create("waiting.idx");
    idx.holdWrites();
    idx.holdPages(true);
    for (int i = 0; i < 300; ++i)
        QVERIFY(idx.addkey(Key(word(i)).data(), i + 1) >= 0);
    const int pages = idx.header().recordCount;
    QVERIFY(pages > 10);
    // None of the new pages has reached the file yet, so each must count with at least its own
    // size.
    QVERIFY(idx.heldBytes() >= qint64(pages) * IndexFile::PageBytes);
    QCOMPARE(idx.writeHeldPages(), 0);
    QCOMPARE(idx.writeHeldGrowth(), 0);
    QCOMPARE(idx.writeHeldChanges(), 0);
    QCOMPARE(idx.writeHeldHeader(), 0);
    QCOMPARE(idx.heldBytes(), qint64(0));

    // Pages within the file changed in a batch whose growth goes at once are not copied to
    // be held: they wait as they are until the changes within the file are written.
    const QByteArray before = fileBytes(idx);
    // Numbers 0, 7 and so on up to 294 are 43 deletions, which leaves the 257 entries checked at
    // the end.
    for (int i = 0; i < 300; i += 7)
        QVERIFY(idx.deletekey(Key(word(i)).data(), i + 1) >= 0);
    QCOMPARE(idx.header().recordCount, pages);
    const qint64 waiting = idx.heldBytes();
    QVERIFY(waiting >= qint64(IndexFile::PageBytes));
    idx.writeGrowthAtOnce(true);
    QCOMPARE(idx.writeHeldPages(), 0);
    idx.writeGrowthAtOnce(false);
    QCOMPARE(idx.writeHeldGrowth(), 0);
    // The index's figure is the held bytes of DataFile plus its own waiting pages. If that
    // difference still equals waiting, the changed pages were not copied into DataFile's share as
    // well.
    QCOMPARE(idx.DataFile::heldBytes(), idx.heldBytes() - waiting);
    QCOMPARE(fileBytes(idx), before);
    // Only from this step on may the file differ from before.
    QCOMPARE(idx.writeHeldChanges(), 0);
    QCOMPARE(idx.writeHeldHeader(), 0);
    QCOMPARE(idx.heldBytes(), qint64(0));
    QVERIFY(fileBytes(idx) != before);
    TreeCheck check(idx);
    QVERIFY2(check.error.isEmpty(), qPrintable(check.error));
    QCOMPARE(int(check.entries.size()), 300 - 43);
    idx.holdPages(false);
    QCOMPARE(idx.releaseWrites(), 0);
}

#include "tst_indexfile.moc"

// At its page limit the file refuses a new pair before anything changes, whatever level a
// split would have reached: the tree stays whole, every pair added before is found, a pair
// that is there already still counts as added, and pages freed by removals take keys again.
void TestIndexFile::fullIndexRefusesAdditionsWhole_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("ascending");
    QTest::newRow("one page") << 1 << true;
    QTest::newRow("two levels, ascending") << 5 << true;
    QTest::newRow("two levels, scattered") << 6 << false;
    QTest::newRow("three levels, scattered") << 40 << false;
}

void TestIndexFile::fullIndexRefusesAdditionsWhole()
{
    QFETCH(int, limit);
    QFETCH(bool, ascending);
    // Set before the file is made so that it holds from the first page; cleanup lifts it again.
    IndexFile::setPageLimitForTest(limit);
    // An object of its own: the fixture's has held writes of earlier cases behind it.
    IndexFile idx;
    idx.setFileName(dir.filePath(QString("full%1%2.idx").arg(limit).arg(ascending)));
    RefHeader h;
    QCOMPARE(idx.createFile(h, 902), 0);
    idx.setIndexParameters();
    std::vector<int> added; // key numbers; key i belongs to record i + 1
    // Captures added by reference, so each call gives the list as it stands at that moment.
    const auto entries = [&added]() {
        std::vector<EntryIndexfile> all;
        for (int i : added)
            all.push_back(entry(word(i), i + 1));
        std::sort(all.begin(), all.end());
        return all;
    };
    int refused = -1;
    // Forty pages hold at most 640 entries, so 5000 attempts are enough to meet the refusal in
    // each row.
    for (int n = 0; n < 5000 && refused < 0; ++n) {
        // 7919 and 5000 have no common factor, so the scattered order repeats no key.
        const int i = ascending ? n : int((n * 7919L) % 5000);
        const int r = idx.addkey(Key(word(i)).data(), i + 1);
        // A full file has its own answer. Other negative codes would mean the addition failed for
        // a different reason, and they end the test.
        if (r == IndexFile::AddFull)
            refused = i;
        else if (r >= 0)
            added.push_back(i);
        else
            QFAIL(qPrintable(QString("addkey answered %1").arg(r)));
    }
    QVERIFY(refused >= 0);
    QVERIFY(idx.header().recordCount <= limit);
    {
        TreeCheck check(idx);
        QVERIFY2(check.error.isEmpty(), qPrintable(check.error));
        QVERIFY(check.entries == entries());
    }
    const QByteArray full = fileBytes(idx);
    // Refused again without a change; a pair that is there is no failure.
    QCOMPARE(idx.addkey(Key(word(refused)).data(), refused + 1), int(IndexFile::AddFull));
    // Any pair would do; one from the middle of the list was added well before the limit was met.
    const int present = added.at(added.size() / 2);
    QCOMPARE(idx.addkey(Key(word(present)).data(), present + 1), 0);
    QCOMPARE(fileBytes(idx), full);
    QVERIFY(walkCursor(idx, true) == entries());
    // Removing keys frees pages: the refused key goes in then.
    for (int k = 0; k < 40 && !added.empty(); ++k) {
        QVERIFY(idx.deletekey(Key(word(added.back())).data(), added.back() + 1) >= 0);
        added.pop_back();
    }
    QVERIFY(idx.addkey(Key(word(refused)).data(), refused + 1) >= 0);
    added.push_back(refused);
    TreeCheck check(idx);
    QVERIFY2(check.error.isEmpty(), qPrintable(check.error));
    QVERIFY(check.entries == entries());
}
