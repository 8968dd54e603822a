// The record store against itself: the index kept up to date store by store must equal one
// rebuilt from the records, and what is written must read back unchanged after a reopen.
#include "database.h"
#include "setjournal.h"
#include "indexentries.h"
#include "names.h"
#include "savefilecommit.h"
#include "storefixture.h"
#include "testsupport.h"
#include "today.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace
{

// Authors, keywords and duplicate-check keys indexed, the UID taking part in the latter.
const QVector<bool> allKeysInStoreoracle = { true, true, true, false, false, true };
const QStringList extensions
    = { QStringLiteral(".ref"), QStringLiteral(".ovf"), QStringLiteral(".idx") };

// Opens or creates the set at base + ".ref" and builds its order as the record model does.
std::unique_ptr<DataBase> openSetInStoreoracle(
    const QString& base, bool create, QIODevice::OpenMode mode = QIODevice::ReadWrite)
{
    return StoreFixture::openSet(base + QStringLiteral(".ref"), create, allKeysInStoreoracle,
        QStringLiteral("oracle"), mode);
}

// The order follows extensions, so position f in this list and extensions.at(f) name the same file
// when two snapshots are compared.
QList<QByteArray> fileBytesInStoreoracle(const QString& base)
{
    QList<QByteArray> files;
    for (const QString& ext : extensions)
        files << TestSupport::readAll(base + ext);
    return files;
}

// The whole key walk: one line per key, as the index compares keys (letter case folded),
// with its records in walk order.
QStringList keyWalk(DataBase* db)
{
    // Resetting the index position first makes the walk start at the first key whatever was looked
    // up before. Equal keys are gathered only while they follow one another: records 3 and 7 under
    // "Smith J" and "smith j" give one line ending " @ 3 7", but a key that turned up again after
    // a different one would get a second line and so show as a difference.
    QStringList lines;
    QString key;
    QStringList records;
    db->clearIndexKey(QString());
    int steps = 0;
    // The step limit ends the walk if a damaged index leads round in a circle, so the test fails
    // on a comparison instead of hanging.
    for (int r = db->nextKey(); r > 0 && ++steps < 200000; r = db->nextKey()) {
        const QString found = foldIndexKey(db->foundKey());
        // The test for collected records keeps the first key from writing out a line for the empty
        // starting key.
        if (found != key && !records.isEmpty()) {
            lines << key + QStringLiteral(" @ ") + records.join(QLatin1Char(' '));
            records.clear();
        }
        key = found;
        records << QString::number(r);
    }
    // A line is written when the next key appears, so the last key needs this extra step. An empty
    // index gives an empty list.
    if (!records.isEmpty())
        lines << key + QStringLiteral(" @ ") + records.join(QLatin1Char(' '));
    return lines;
}

// The walk of an index built afresh from the records of a copy of the set at base: the
// index renewed, then every record of the list read fully and its keys added, as the
// index-building tool does. Empty, with a failure recorded, when that cannot be done.
QStringList rebuiltWalk(const QString& base, const QString& folder, int count)
{
    // The copy has the same name on each call, so files from the previous comparison must go
    // first: QFile::copy does not overwrite an existing file.
    const QString copy = folder + QStringLiteral("/rebuilt");
    for (const QString& ext : extensions) {
        QFile::remove(copy + ext);
        if (!QFile::copy(base + ext, copy + ext)) {
            QTest::qFail("cannot copy the set", __FILE__, __LINE__);
            return {};
        }
    }
    // The set is open for writing: its journal goes with the copy, as with any copy of a
    // set that a writer has open.
    const QString journal = SetJournal::journalPaths(base + QStringLiteral(".ref")).first();
    const QString copiedJournal = SetJournal::journalPaths(copy + QStringLiteral(".ref")).first();
    // A journal left from an earlier copy must not stand beside newer files, even when the set has
    // no journal now.
    QFile::remove(copiedJournal);
    if (QFileInfo::exists(journal))
        QFile::copy(journal, copiedJournal);
    auto db = openSetInStoreoracle(copy, false);
    // The null test comes first because the later conditions use db. The copy must list as many
    // records as the open set, and the renewed index must hold no key at all; otherwise old
    // entries could hide keys that the loop below fails to add.
    if (!db || db->recordNumber() != count || db->renewIndexFile(db->indexSettings()) != 0
        || !db->indexReady() || !keyWalk(db.get()).isEmpty()) {
        QTest::qFail("cannot renew the index of the copy", __FILE__, __LINE__);
        return {};
    }
    // The loop runs over list positions, while the index holds physical numbers, so putIndex gets
    // the number that getData left in the buffer and not n. A failure here is recorded by qFail,
    // which does not leave the function, hence the explicit returns.
    for (int n = 1; n <= db->recordNumber(); ++n) {
        tagDataItems buffer;
        db->clearItems(&buffer, FullAccess);
        buffer.modifiedItems = 0;
        if (db->getData(n, &buffer) != 0) {
            QTest::qFail("cannot read a record of the copy", __FILE__, __LINE__);
            return {};
        }
        // Marks the stored items as changed, as restore() also does before it enters the keys of a
        // whole record.
        buffer.modifiedItems = StoredItemMask;
        if (db->putIndex(buffer.physicalNumber, &buffer, true) != 0) {
            QTest::qFail("cannot add the keys of a record", __FILE__, __LINE__);
            return {};
        }
    }
    return keyWalk(db.get());
}

// Random record contents. Latin and Japanese names, names that are also keywords (in
// another letter case too), names longer than a key, a key cut just before a surrogate
// pair, duplicate-check keys shared by several records and long items that need overflow.
class Contents
{
public:
    // A fixed seed repeats the same sequence on each run, so a failure can be reproduced. Adding,
    // removing or reordering draws changes all that is generated after them.
    explicit Contents(quint32 seed)
        : rng(seed)
    {
    }

    // Gives 0 to n - 1. For n of zero or less it gives 0 without drawing a number.
    int below(int n) { return n > 0 ? int(rng.bounded(n)) : 0; }
    bool chance(int percent) { return below(100) < percent; }
    QString one(const QStringList& list) { return list.at(below(int(list.size()))); }

    QString authors(bool japanese)
    {
        // This name contains a comma itself, while ", " also separates the names joined below.
        if (!japanese && chance(10))
            return QStringLiteral("Smith, J.");
        // One to three names, never none: compareWithRebuild() counts on an author key for each
        // record. The same name may be drawn twice, so one record can offer the same key more than
        // once.
        const int count = 1 + below(3);
        QStringList names;
        for (int i = 0; i < count; ++i)
            names << one(japanese ? japaneseNames : latinNames);
        QString text = names.join(chance(70) ? QStringLiteral(", ") : QStringLiteral("; "));
        if (chance(15))
            text += QStringLiteral(" (Ed) ") + one(japanese ? japaneseNames : latinNames);
        return text;
    }

    QString keywords()
    {
        // Zero to four words, repeats allowed, so "cells, Cells" can occur: two words that are one
        // key once letter case is folded.
        const int count = below(5);
        QStringList words;
        for (int i = 0; i < count; ++i)
            words << one(keywordPool);
        return words.join(QStringLiteral(", "));
    }

    QString comment()
    {
        // The long form has 2500 to 7499 units. That alone is more than the 2048 units a
        // records-file record takes, so it needs overflow whatever the other items hold. Otherwise
        // the item is empty or short, with equal chances.
        if (chance(30))
            return QString(2500 + below(5000), QChar(chance(50) ? 0x3042 : 'c'));
        return chance(50) ? QString() : QStringLiteral("Read for the review.");
    }

    void fill(tagDataItems* buffer, int item)
    {
        // The choice of names depends on the group already in the buffer, so item 8 must be filled
        // before item 1 in a new record. Changing item 8 later leaves the authors as they are
        // until item 1 is filled again. Item numbers without a case leave the buffer unchanged.
        const bool japanese = buffer->item[8].startsWith(QLatin1Char('K'));
        switch (item) {
        case 1:
            buffer->item[1] = authors(japanese);
            break;
        case 2:
            buffer->item[2] = one(titles);
            break;
        case 3:
            buffer->item[3] = one(sources);
            break;
        case 4:
            buffer->item[4] = one(years);
            break;
        case 5:
            buffer->item[5] = keywords();
            break;
        case 6:
            buffer->item[6] = comment();
            break;
        case 8:
            buffer->item[8] = one(groups);
            break;
        case 9:
            buffer->item[9] = chance(50) ? QString() : QStringLiteral("seen");
            break;
        case 12:
            buffer->item[12] = one(uids);
            break;
        }
    }

private:
    QRandomGenerator rng;
    const QStringList latinNames = { QStringLiteral("Smith J"), QStringLiteral("Brown K"),
        QStringLiteral("Green P"), QStringLiteral("smith j"), QString::fromUtf8("Müller H"),
        QString::fromUtf8("Ångström A"), QStringLiteral("Dubois A-M"), QStringLiteral("O'Brien P"),
        QString::fromUtf8("García-López M"), QStringLiteral("Featherstonehaugh-Cholmondeley R"),
        QStringLiteral("\"WHO Group\"") };
    // In the fifth name 24 units come before the surrogate pair, which takes units 25 and 26; a
    // cut after 25 units would split it. The Latin name at the end gives records of both kinds a
    // common author key.
    const QStringList japaneseNames = { QString::fromUtf8("山田太郎"),
        QString::fromUtf8("佐藤花子"), QString::fromUtf8("田中一郎"), QString::fromUtf8("𠮷田三郎"),
        QString(24, QChar(0x3042)) + QString::fromUtf8("𠮷田"), QStringLiteral("Smith J") };
    // Several words repeat author names, some in other letter case, so one record can reach the
    // same key both as author and as keyword.
    const QStringList keywordPool = { QStringLiteral("cells"), QStringLiteral("Cells"),
        QStringLiteral("growth factor"), QStringLiteral("Smith J"), QStringLiteral("SMITH J"),
        QStringLiteral("Brown K"), QString::fromUtf8("山田太郎"), QString::fromUtf8("細胞"),
        QString::fromUtf8("𠮷田三郎"), QStringLiteral("\"repair, tissue\""),
        QString(30, QLatin1Char('k')), QString::fromUtf8("Müller H") };
    const QStringList titles = { QStringLiteral("A title"), QStringLiteral("Another title"),
        QString::fromUtf8("細胞の増殖"), QString() };
    const QStringList sources = { QStringLiteral("Nature 405:12"),
        QStringLiteral("J Biol Chem 265(3):1234-40"), QStringLiteral("Cell 1:1"), QString(),
        QStringLiteral("Proceedings of the meeting"), QString::fromUtf8("日本医学雑誌 12:34-40") };
    const QStringList years
        = { QStringLiteral("1999"), QStringLiteral("2001"), QStringLiteral("2020"), QString() };
    // The empty text stands twice, so two records in five have no UID on average. The other three
    // values recur across many records.
    const QStringList uids = { QString(), QString(), QStringLiteral("PM123"),
        QStringLiteral("PM456"), QStringLiteral("doi:10.1000/xyz") };
    const QStringList groups = { QStringLiteral("EJ"), QStringLiteral("KJ"), QStringLiteral("EB") };
};

// What survives a reopen: every item, and for a full read the derived items and lists too.
QStringList contentsOf(const tagDataItems& b)
{
    // The physical number is part of the list, so a record that came back with the right text but
    // from another place would still count as changed.
    QStringList all;
    for (const QString& item : b.item)
        all << item;
    all << b.dataFileName << b.keySeparator << b.authorList << b.editorList << b.keywordList
        << b.verifyKey << QString::number(b.itemMask) << QString::number(b.logicalNumber)
        << QString::number(b.physicalNumber);
    return all;
}

} // namespace

class TestStoreOracle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setFieldSeparators({}); }
    void init()
    {
        Today::set(QDate(2026, 3, 4));
        // No power is cut here: the store's syncs need not wait for the disk.
        setSyncOverride([](int) { return true; });
    }
    void cleanup()
    {
        // Qt Test calls this after a failed test function too, so neither override outlasts the
        // test that set it.
        Today::set(QDate());
        setSyncOverride(nullptr);
    }

    void incrementalIndexMatchesRebuild();
    void recordsSurviveReopen();

private:
    // A failed QCOMPARE in these helpers returns only from the helper itself. The caller has to
    // ask QTest::currentTestFailed() afterwards, or it would go on working with a half-finished
    // operation.
    void storeNew(DataBase* db, Contents* gen);
    void edit(DataBase* db, Contents* gen);
    void remove(DataBase* db, Contents* gen);
    void restore(DataBase* db, Contents* gen);
    void compareWithRebuild(DataBase* db, const QString& base, const QString& folder);

    // The operations done so far, of which the last twelve are printed when the two indexes
    // differ.
    QStringList log;
};

void TestStoreOracle::storeNew(DataBase* db, Contents* gen)
{
    tagDataItems buffer;
    db->clearItems(&buffer, EditAccess);
    // One past the end of the list stands for a new record: getData prepares the buffer for that
    // position, and putData at the same position must then answer PutNew.
    const int n = db->recordNumber() + 1;
    QCOMPARE(db->getData(n, &buffer), 0);
    // The group comes first, since fill() reads it to choose between Latin and Japanese authors.
    gen->fill(&buffer, 8);
    for (int item : { 1, 2, 3, 4, 5, 6, 9, 12 })
        gen->fill(&buffer, item);
    buffer.modifiedItems = StoredItemMask;
    QCOMPARE(db->putData(n, &buffer), int(DataBase::PutNew));
    log << QStringLiteral("new %1 at %2").arg(buffer.physicalNumber).arg(n);
}

void TestStoreOracle::edit(DataBase* db, Contents* gen)
{
    // A list position from 1 to the record count. The caller edits only when the list has at least
    // four records.
    const int n = 1 + gen->below(db->recordNumber());
    tagDataItems buffer;
    db->clearItems(&buffer, EditAccess);
    QCOMPARE(db->getData(n, &buffer), 0);
    // Authors (1) and keywords (5) must stay in the first two places, because below(2) picks from
    // those.
    static const int items[] = { 1, 5, 2, 3, 4, 12, 6, 8, 9 };
    const int changes = 1 + gen->below(3);
    for (int i = 0; i < changes; ++i) {
        // Authors and keywords are changed most often.
        const int item = items[gen->chance(50) ? gen->below(2) : gen->below(9)];
        gen->fill(&buffer, item);
        // One bit for each item, so item 5 sets 32. The bit is set even when fill() happens to
        // draw the value that was there before, so the store also meets changes that change
        // nothing.
        buffer.modifiedItems |= 1 << item;
    }
    QCOMPARE(db->putData(n, &buffer), int(DataBase::PutExisting));
    log << QStringLiteral("edit %1 at %2").arg(buffer.physicalNumber).arg(n);
}

// As the record model deletes: the order first, then each record's keys and the record.
void TestStoreOracle::remove(DataBase* db, Contents* gen)
{
    const int count = db->recordNumber();
    QVector<short> positions;
    QVector<short> physical;
    // One to three tries, and a position drawn twice is skipped, so fewer records may go than were
    // tried, but at least one does.
    for (int k = 1 + gen->below(qMin(3, count)); k > 0; --k) {
        const short n = short(1 + gen->below(count));
        if (!positions.contains(n)) {
            positions << n;
            // The physical number must be taken while the list is still whole; after deleteRecords
            // the same position may belong to another record.
            physical << db->getloc(n);
        }
    }
    // The result is the number of records left in the list: 8 after taking 2 from 10.
    QCOMPARE(db->deleteRecords(positions, false), count - int(positions.size()));
    tagDataItems record;
    db->clearItems(&record, RawAccess);
    for (short p : physical) {
        // The record is out of the list by now, so it is read by physical number. Its contents are
        // needed to find the keys to take out, so the read and deleteIndex come before
        // deleteRecord.
        QCOMPARE(db->getRawData(p, &record), 0);
        QCOMPARE(db->deleteIndex(p, &record), 0);
        QCOMPARE(db->deleteRecord(p), 0);
        log << QStringLiteral("delete %1").arg(p);
    }
}

// As the main window restores: off the free chain, into the list, its keys entered again.
void TestStoreOracle::restore(DataBase* db, Contents* gen)
{
    // The chain must be as long as the count of deleted records. With nothing deleted the step
    // does nothing and leaves no line in the log.
    const QVector<short> chain = db->deletedChain();
    QCOMPARE(chain.size(), qsizetype(db->deletedNumber()));
    if (chain.isEmpty())
        return;
    int p = 0;
    // Both ways off the chain are tried: 0 asks for the record at its head, while a number asks
    // for that very record, which may lie in the middle or at the end.
    if (gen->chance(50)) {
        p = db->undeleteRecord(0);
        QCOMPARE(p, int(chain.first()));
    } else {
        p = chain.at(gen->below(int(chain.size())));
        QCOMPARE(db->undeleteRecord(p), p);
    }
    const int count = db->recordNumber();
    // The position runs from 1 to count + 1, the last one putting the record at the end of the
    // list.
    QCOMPARE(db->insertRecords(1 + gen->below(count + 1), { short(p) }), count + 1);
    tagDataItems record;
    db->clearItems(&record, PlainAccess);
    QCOMPARE(db->getRawData(p, &record), 0);
    record.modifiedItems = StoredItemMask;
    QCOMPARE(db->putIndex(p, &record, true), 0);
    log << QStringLiteral("restore %1").arg(p);
}

void TestStoreOracle::compareWithRebuild(DataBase* db, const QString& base, const QString& folder)
{
    const QStringList kept = keyWalk(db);
    const QStringList rebuilt = rebuiltWalk(base, folder, db->recordNumber());
    // A failure while rebuilding gives an empty walk; comparing it would only add a misleading
    // second message.
    if (QTest::currentTestFailed())
        return;
    // Every record of the list has at least one author key.
    int entries = 0;
    // Taking the part after the last " @ " keeps the count right even if a key contains that text.
    // Records are separated by single spaces, so "3 7 12" has two spaces and counts as three.
    for (const QString& line : rebuilt)
        entries += int(line.section(QStringLiteral(" @ "), -1).count(QLatin1Char(' '))) + 1;
    // Two empty walks would be equal too. This lower bound keeps the comparison from passing when
    // neither index has the keys it should.
    QVERIFY(entries >= db->recordNumber() && db->recordNumber() > 0);
    // Printed before the comparison, because QCOMPARE leaves the function when the walks differ.
    if (kept != rebuilt)
        qWarning().noquote() << "last operations:" << log.mid(qMax(0, int(log.size()) - 12));
    QCOMPARE(kept, rebuilt);
}

void TestStoreOracle::incrementalIndexMatchesRebuild()
{
    // Declared before the set, so it is destroyed after it: the files are closed by the time the
    // folder is removed.
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("oracle"));
    auto db = openSetInStoreoracle(base, true);
    QVERIFY(db && db->indexReady());
    Contents gen(20261214);
    log.clear();
    for (int i = 0; i < 12; ++i) {
        storeNew(db.get(), &gen);
        if (QTest::currentTestFailed())
            return;
    }
    for (int step = 1; step <= 360; ++step) {
        const int roll = gen.below(100);
        // Out of 100 steps about 30 store, 42 edit, 15 delete and 13 restore. Below four records a
        // step always stores; as remove() takes three at most, the list never becomes empty.
        if (roll < 30 || db->recordNumber() < 4)
            storeNew(db.get(), &gen);
        else if (roll < 72)
            edit(db.get(), &gen);
        else if (roll < 87)
            remove(db.get(), &gen);
        else
            restore(db.get(), &gen);
        if (QTest::currentTestFailed())
            return;
        // Rebuilding reads the whole set, so it is done only every 60 steps, six times in the 360.
        if (step % 60 == 0) {
            compareWithRebuild(db.get(), base, dir.path());
            if (QTest::currentTestFailed())
                return;
        }
    }
    // Deleted records must remain at the end, so that the reopened set has a free chain as well as
    // a list.
    QVERIFY(db->deletedNumber() > 0);

    // The index kept over the session is the one found after a reopen.
    const QStringList kept = keyWalk(db.get());
    // The writer has to be closed before the set is opened again; assigning the new set directly
    // would open it while the old one still existed.
    db.reset();
    db = openSetInStoreoracle(base, false);
    QVERIFY(db && db->indexReady());
    QCOMPARE(keyWalk(db.get()), kept);
    compareWithRebuild(db.get(), base, dir.path());
}

void TestStoreOracle::recordsSurviveReopen()
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("reopen"));
    auto db = openSetInStoreoracle(base, true);
    QVERIFY(db);

    // The comment, item 6, is one unit long here, and sized() replaces it to reach an exact total.
    // With that one unit the whole image comes to 165 units.
    auto record = [](QChar fillChar = QLatin1Char('c')) {
        tagDataItems b;
        b.item[0] = QStringLiteral("25/12/31");
        b.item[1] = QString::fromUtf8("Smith J, Müller H (Ed) Lee C");
        b.item[2] = QStringLiteral("A title");
        b.item[3] = QStringLiteral("J Biol Chem 265(3):1234-40");
        b.item[4] = QStringLiteral("2001");
        b.item[5] = QStringLiteral("cells, growth");
        b.item[6] = QString(1, fillChar);
        b.item[7] = QStringLiteral("file.pdf");
        b.item[8] = QStringLiteral("EJ");
        b.item[9] = QStringLiteral("remark");
        b.item[10] = QStringLiteral("abstract");
        b.item[11] = QStringLiteral("memo");
        b.item[12] = QStringLiteral("PM1");
        return b;
    };
    // An image holds 66 units of head and terminators besides the variable items; 2048
    // units fill the records-file record, each further 1022 units an overflow record.
    auto imageUnits = [](const tagDataItems& b) {
        // Items 0, 8, 9 and 12 are not counted, so changing them does not alter the overflow
        // expected for a record.
        int units = 66;
        for (int item : { 1, 2, 3, 4, 5, 6, 7, 10, 11 })
            units += int(b.item[item].size());
        return units;
    };
    auto sized = [&](int units, QChar fillChar = QLatin1Char('c')) {
        tagDataItems b = record(fillChar);
        // The 1 gives back the single unit of comment already counted. For 2048 units the comment
        // becomes 2048 - 165 + 1 = 1884 long.
        b.item[6] = QString(units - imageUnits(b) + 1, fillChar);
        return b;
    };
    QList<tagDataItems> records;
    // The sizes lie on both sides of each limit: 2048 units need no overflow record, 2049 and 3070
    // need one, 3071 needs two and 5100 needs three.
    records << record() << sized(2048) << sized(2049) << sized(2048 + 1022)
            << sized(2048 + 1022 + 1) << sized(5100, QChar(0x3042));
    // The names and title replaced below change the total, which is then 4984 and not 5000 units.
    // The expected overflow is worked out from the final items, so it still fits.
    tagDataItems japanese = sized(5000);
    japanese.item[1] = QString::fromUtf8("山田太郎, 𠮷田三郎");
    japanese.item[2] = QString::fromUtf8("細胞の増殖と𠮷");
    japanese.item[8] = QStringLiteral("KB");
    japanese.item[12] = QString();
    records << japanese;
    // Every item at its capacity less one unit.
    tagDataItems largest = record();
    const QList<int> capacities = maxItemLengths();
    // Each item gets a letter of its own, 'b' for item 1 and so on, so text that ended up in a
    // neighbouring item would be noticed.
    for (int item = 1; item < StoredItemCount; ++item) {
        if (item != 8)
            largest.item[item] = QString(capacities.at(item) - 1, QChar('a' + item));
    }
    largest.item[4] = QStringLiteral("2001") + QString(15, QLatin1Char('y'));
    records << largest;
    tagDataItems empty;
    empty.item[0] = QStringLiteral("26/03/04");
    empty.item[8] = QStringLiteral("EJ");
    records << empty;

    for (const tagDataItems& items : records) {
        tagDataItems buffer;
        db->clearItems(&buffer, EditAccess);
        const int n = db->recordNumber() + 1;
        QCOMPARE(db->getData(n, &buffer), 0);
        for (int i = 0; i < StoredItemCount; ++i)
            buffer.item[i] = items.item[i];
        buffer.modifiedItems = StoredItemMask;
        // A new QFileInfo is made for each reading because one object may keep the size it saw
        // first. The file must grow by exactly the pieces needed; this holds because nothing has
        // been deleted yet, so there is no freed space to use again. The image is counted in units
        // of two bytes, hence the doubling below.
        const qint64 before = QFileInfo(base + QStringLiteral(".ovf")).size();
        QCOMPARE(db->putData(n, &buffer), int(DataBase::PutNew));
        QCOMPARE(QFileInfo(base + QStringLiteral(".ovf")).size() - before,
            qint64(overflowPiecesFor(2 * imageUnits(items)) * OvfRecordLength));
    }
    // A deleted record and a record grown into overflow after it was first stored.
    QCOMPARE(db->deleteRecords({ 2 }, false), int(records.size()) - 1);
    QCOMPARE(db->deleteRecord(2), 0);
    // The list of expected records counts from 0, so its entry 1 is position 2 of the set.
    records.removeAt(1);
    {
        tagDataItems buffer;
        db->clearItems(&buffer, EditAccess);
        QCOMPARE(db->getData(1, &buffer), 0);
        // The first record grows from 165 to 3161 units and so goes from no overflow record to
        // two.
        buffer.item[11] = QString(3000, QLatin1Char('g'));
        buffer.modifiedItems = 1 << 11;
        QCOMPARE(db->putData(1, &buffer), 0);
        // The expected contents must follow the edit, or the comparison after reopening would look
        // for the old memo.
        records[0].item[11] = buffer.item[11];
    }
    const QByteArray ovf = TestSupport::readAll(base + QStringLiteral(".ovf"));
    QVERIFY(ovf.size() > 20 * OvfRecordLength);

    // Taken before closing, since the derived items and lists have no expected values of their own
    // here: the reopened set is compared with what the open one gave.
    QList<QStringList> fullReads;
    for (int n = 1; n <= db->recordNumber(); ++n) {
        tagDataItems buffer;
        db->clearItems(&buffer, FullAccess);
        QCOMPARE(db->getData(n, &buffer), 0);
        fullReads << contentsOf(buffer);
    }
    const QVector<short> order = { db->getloc(1), db->getloc(2), db->getloc(3) };
    db.reset();
    // Read only after the set is closed, so that anything written on closing is part of the
    // reference.
    const QList<QByteArray> closed = fileBytesInStoreoracle(base);

    // Both passes are compared with the same reference bytes, so a write in the first pass cannot
    // be taken for the normal state in the second.
    for (QIODevice::OpenMode mode : { QIODevice::ReadWrite, QIODevice::ReadOnly }) {
        db = openSetInStoreoracle(base, false, mode);
        QVERIFY(db);
        QCOMPARE(db->recordNumber(), int(records.size()));
        QCOMPARE(db->deletedNumber(), 1);
        QCOMPARE(QVector<short>({ db->getloc(1), db->getloc(2), db->getloc(3) }), order);
        for (int n = 1; n <= db->recordNumber(); ++n) {
            tagDataItems plain;
            db->clearItems(&plain, PlainAccess);
            QCOMPARE(db->getData(n, &plain), 0);
            for (int i = 0; i < StoredItemCount; ++i)
                QCOMPARE(plain.item[i], records.at(n - 1).item[i]);
            // A plain read must leave the items beyond the stored ones empty; those are checked
            // through the full read below.
            for (int i = StoredItemCount; i < ItemCount; ++i)
                QVERIFY(plain.item[i].isEmpty());
            tagDataItems full;
            db->clearItems(&full, FullAccess);
            QCOMPARE(db->getData(n, &full), 0);
            QCOMPARE(contentsOf(full), fullReads.at(n - 1));
        }
        tagDataItems deleted;
        db->clearItems(&deleted, RawAccess);
        // Deleting leaves the contents in place: the record at physical number 2 must still give
        // back its comment of 1884 units.
        QCOMPARE(db->getRawData(2, &deleted), 0);
        QCOMPARE(deleted.item[6], QString(2048 - imageUnits(record()) + 1, QLatin1Char('c')));
        // The set is closed before its files are read, so that a write made on closing would be
        // noticed too.
        db.reset();
        // Opening, building the order, reading and closing write nothing.
        const QList<QByteArray> after = fileBytesInStoreoracle(base);
        for (int f = 0; f < 3; ++f)
            QVERIFY2(after.at(f) == closed.at(f), qPrintable(extensions.at(f)));
    }
}

VORN_TEST_GUILESS_MAIN(TestStoreOracle)
#include "tst_storeoracle.moc"
