#include "database.h"
#include "indexentries.h"
#include "names.h"
#include "savefilecommit.h"
#include "testsupport.h"
#include "texttags.h"
#include "today.h"
#include "verify.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace
{

typedef QPair<QString, int> Entry;

std::unique_ptr<DataBase> createSet(const QString& path, const QVector<bool>& settings)
{
    std::unique_ptr<DataBase> db(new DataBase);
    db->setDatabaseFileNames(path);
    if (db->createDatabase(settings, QString()) != 0)
        return nullptr;
    db->adjustRecordNumber(db->expandVectors(0));
    db->initializeloc();
    db->setxloc();
    return db;
}

// Every (key, record) pair of the index, in key order.
QList<Entry> entriesInIndexentries(DataBase* db)
{
    QList<Entry> all;
    db->clearIndexKey(QString());
    for (int r = db->nextKey(); r > 0 && all.size() < 100000; r = db->nextKey())
        all << Entry(db->foundKey(), r);
    return all;
}

QList<Entry> sorted(QList<Entry> list)
{
    for (Entry& e : list)
        e.first = foldIndexKey(e.first);
    std::sort(list.begin(), list.end());
    return list;
}

int storeNewInIndexentries(DataBase* db, const QString& authors, const QString& keywords,
    const QString& title = QStringLiteral("A title"))
{
    tagDataItems buffer;
    db->clearItems(&buffer, EditAccess);
    const int n = db->recordNumber() + 1;
    db->getData(n, &buffer);
    buffer.item[1] = authors;
    buffer.item[2] = title;
    buffer.item[3] = QStringLiteral("Nature 405:12");
    buffer.item[4] = QStringLiteral("1999");
    buffer.item[5] = keywords;
    buffer.item[8] = QStringLiteral("EJ");
    buffer.modifiedItems = StoredItemMask;
    return db->putData(n, &buffer);
}

int edit(DataBase* db, int n, int item, const QString& text)
{
    tagDataItems buffer;
    db->clearItems(&buffer, EditAccess);
    if (db->getData(n, &buffer) != 0)
        return -100;
    buffer.item[item] = text;
    buffer.modifiedItems = 1 << item;
    return db->putData(n, &buffer);
}

int removeRecord(DataBase* db, int n)
{
    tagDataItems buffer;
    db->clearItems(&buffer, FullAccess);
    if (db->getData(n, &buffer) != 0)
        return -100;
    const int p = buffer.physicalNumber;
    if (db->deleteIndex(p, &buffer) != 0)
        return -101;
    db->deleteRecords({ short(n) }, false);
    return db->deleteRecord(p);
}

const QVector<bool> authorsOnly = { true, false, false, false, false, false };
const QVector<bool> allKeys = { true, true, true, false, false, false };

} // namespace

class TestIndexEntries : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setFieldSeparators({}); }
    void init()
    {
        Today::set(QDate(2024, 5, 10));
        // No power is cut here: the store's syncs need not wait for the disk.
        setSyncOverride([](int) { return true; });
    }
    void cleanup()
    {
        Today::set(QDate());
        setSyncOverride(nullptr);
    }

    void keyForms_data();
    void keyForms();
    void authorKeysReplaced();
    void sharedTextIndexedOnce();
    void missingEntryDoesNotBlockEdits();
    void unchangedKeyWritesNothing();
    void noIndexNoEntries();
    void keyCursor();
    void duplicateSearch();
    void earlierDuplicateKeyLeaves_data();
    void earlierDuplicateKeyLeaves();
    void earlierTaggedKeysLeave_data();
    void earlierTaggedKeysLeave();
    void earlierTaggedKeysNeedNoRebuild();
    void earlierSourceKeysLeave_data();
    void earlierSourceKeysLeave();
    void storeRestoreDeleteMatchRenewal();
    void entriesOnDiskWhenStoreReturns();
};

void TestIndexEntries::keyForms_data()
{
    QTest::addColumn<QString>("authors");
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<QStringList>("authorKeys");
    QTest::addColumn<QStringList>("keywordKeys");
    QTest::newRow("two names") << "Smith J, Brown K"
                               << "" << QStringList { "Smith J", "Brown K" } << QStringList {};
    QTest::newRow("comma and period") << "Smith, J."
                                      << "" << QStringList { "Smith J" } << QStringList {};
    QTest::newRow("editors not indexed") << "Smith J (Ed) Jones T"
                                         << "" << QStringList { "Smith J" } << QStringList {};
    QTest::newRow("quoted name keeps quotes")
        << "\"WHO, Group\"; Doe K"
        << "a, \"b, c\"" << QStringList { "\"WHO Group\"", "Doe K" } << QStringList { "a", "b, c" };
    QTest::newRow("name after a quoted one")
        << "\"WHO Group\", smith j"
        << "" << QStringList { "\"WHO Group\"", "smith j" } << QStringList {};
    QTest::newRow("long name cut to 25")
        << QString(30, 'n') << QString(40, 'k') << QStringList { QString(25, 'n') }
        << QStringList { QString(25, 'k') };
    // Periods and commas go before the name is trimmed and cut.
    QTest::newRow("cut after removal")
        << QStringLiteral(" ., A.B.C.D.E.F.G.H.I.J.K.L.M.N.O.P ,.; x")
        << "" << QStringList { "ABCDEFGHIJKLMNOP", "x" } << QStringList {};
    QTest::newRow("long name with points cut")
        << QStringLiteral("Abcdefghij.klmnopqrst.uvwxyzABCD.EF") << ""
        << QStringList { "Abcdefghijklmnopqrstuvwxy" } << QStringList {};
    QTest::newRow("only points") << QStringLiteral("., .; Doe K") << QStringLiteral("\"\", x")
                                 << QStringList { "Doe K" } << QStringList { "x" };
    QTest::newRow("pair not split at 25")
        << QString(24, 'a') + QString::fromUtf8("\xF0\x9D\x90\x80") + QStringLiteral("b")
        << QString(24, 'k') + QString::fromUtf8("\xF0\x9D\x90\x80")
        << QStringList { QString(24, 'a') } << QStringList { QString(24, 'k') };
    // Keys are what the user sees: a real tag, in any case, is an effect; a typed one text.
    QTest::newRow("effects") << "<b>Smith</b> J, Kim<sup>1</sup> H"
                             << "<i>Drosophila</i>, <B>Zebra</B> fish"
                             << QStringList { "Smith J", "Kim1 H" }
                             << QStringList { "Drosophila", "Zebra fish" };
    QTest::newRow("typed tags") << "Lee <b<i></i>> B"
                                << "x </sup<i></i>>" << QStringList { "Lee <b> B" }
                                << QStringList { "x </sup>" };
    QTest::newRow("ideographic comma list")
        << QString::fromUtf8("\xE5\xB1\xB1\xE7\x94\xB0\xE3\x80\x81\xE7\x94\xB0\xE4\xB8\xAD, X")
        << "" << QStringList { QString::fromUtf8("\xE5\xB1\xB1\xE7\x94\xB0"), QString::fromUtf8("\xE7\x94\xB0\xE4\xB8\xAD X") }
        << QStringList {};
}

void TestIndexEntries::keyForms()
{
    QFETCH(QString, authors);
    QFETCH(QString, keywords);
    QFETCH(QStringList, authorKeys);
    QFETCH(QStringList, keywordKeys);
    tagDataItems items;
    items.item[1] = authors;
    items.item[5] = keywords;
    items.item[8] = QStringLiteral("EJ");
    QCOMPARE(authorIndexKeys(items), authorKeys);
    QCOMPARE(keywordIndexKeys(items), keywordKeys);
}

void TestIndexEntries::authorKeysReplaced()
{
    QTemporaryDir dir;
    auto db = createSet(dir.filePath(QStringLiteral("a.ref")), authorsOnly);
    QVERIFY(db);
    QCOMPARE(storeNewInIndexentries(db.get(), QStringLiteral("Smith J, Brown K"), QString()), 1);
    QCOMPARE(entriesInIndexentries(db.get()), QList<Entry>({ Entry("Brown K", 1), Entry("Smith J", 1) }));
    QCOMPARE(edit(db.get(), 1, 1, QStringLiteral("Smith J, Green P")), 0);
    QCOMPARE(entriesInIndexentries(db.get()), QList<Entry>({ Entry("Green P", 1), Entry("Smith J", 1) }));

    QCOMPARE(storeNewInIndexentries(db.get(), QStringLiteral("Smith, J."), QString()), 1);
    QCOMPARE(storeNewInIndexentries(db.get(), QString(30, QLatin1Char('n')), QString()), 1);
    const QList<Entry> before = entriesInIndexentries(db.get());
    QCOMPARE(before.size(), 4);
    QVERIFY(before.contains(Entry("Smith J", 2)));
    QVERIFY(before.contains(Entry(QString(25, QLatin1Char('n')), 3)));
    QCOMPARE(edit(db.get(), 2, 2, QStringLiteral("new title")), 0);
    QCOMPARE(edit(db.get(), 3, 1, QString(30, QLatin1Char('n'))), 0);
    QCOMPARE(entriesInIndexentries(db.get()), before);

    QCOMPARE(removeRecord(db.get(), 2), 0);
    QCOMPARE(entriesInIndexentries(db.get()),
        QList<Entry>(
            { Entry("Green P", 1), Entry(QString(25, QLatin1Char('n')), 3), Entry("Smith J", 1) }));
}

void TestIndexEntries::sharedTextIndexedOnce()
{
    QTemporaryDir dir;
    auto db = createSet(
        dir.filePath(QStringLiteral("s.ref")), { true, true, false, false, false, false });
    // An author that is also a keyword, and a keyword given twice in different case.
    QCOMPARE(
        storeNewInIndexentries(db.get(), QStringLiteral("Smith J"), QStringLiteral("smith j, Cells, cells")), 1);
    QCOMPARE(sorted(entriesInIndexentries(db.get())), sorted({ Entry("cells", 1), Entry("Smith J", 1) }));
    // Dropping the keyword keeps the author's entry.
    QCOMPARE(edit(db.get(), 1, 5, QStringLiteral("cells")), 0);
    QCOMPARE(sorted(entriesInIndexentries(db.get())), sorted({ Entry("cells", 1), Entry("Smith J", 1) }));
    // Dropping the author while the keyword stays keeps it too.
    QCOMPARE(edit(db.get(), 1, 5, QStringLiteral("SMITH J")), 0);
    QCOMPARE(edit(db.get(), 1, 1, QStringLiteral("Doe K")), 0);
    QCOMPARE(sorted(entriesInIndexentries(db.get())), sorted({ Entry("Doe K", 1), Entry("SMITH J", 1) }));
    // Deleting the record removes its entriesInIndexentries once each.
    QCOMPARE(removeRecord(db.get(), 1), 0);
    QVERIFY(entriesInIndexentries(db.get()).isEmpty());
}

void TestIndexEntries::missingEntryDoesNotBlockEdits()
{
    QTemporaryDir dir;
    auto db = createSet(dir.filePath(QStringLiteral("m.ref")), allKeys);
    QCOMPARE(storeNewInIndexentries(db.get(), QStringLiteral("Smith J, Brown K"), QStringLiteral("cells")), 1);
    // An index that lost entriesInIndexentries of the record.
    QCOMPARE(db->deleteKeywords({ QStringLiteral("Brown K"), QStringLiteral("cells") }, 1), 0);
    QCOMPARE(edit(db.get(), 1, 1, QStringLiteral("Smith J")), 0);
    QCOMPARE(edit(db.get(), 1, 5, QStringLiteral("growth")), 0);
    QCOMPARE(edit(db.get(), 1, 5, QStringLiteral("growth, size")), 0);
    const QList<Entry> now = entriesInIndexentries(db.get());
    QVERIFY(now.contains(Entry("Smith J", 1)));
    QVERIFY(now.contains(Entry("growth", 1)));
    QVERIFY(now.contains(Entry("size", 1)));
    QVERIFY(!now.contains(Entry("Brown K", 1)));
    QCOMPARE(removeRecord(db.get(), 1), 0);
    QVERIFY(entriesInIndexentries(db.get()).isEmpty());
}

void TestIndexEntries::unchangedKeyWritesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("u.ref"));
    auto db = createSet(path, allKeys);
    QCOMPARE(storeNewInIndexentries(db.get(), QStringLiteral("Smith J"), QStringLiteral("cells")), 1);
    const QString idx = dir.filePath(QStringLiteral("u.idx"));
    const QByteArray before = TestSupport::readAll(idx);
    QCOMPARE(edit(db.get(), 1, 9, QStringLiteral("remark")), 0);
    QCOMPARE(TestSupport::readAll(idx), before);
    // A changed year changes the duplicate-check key.
    QCOMPARE(edit(db.get(), 1, 4, QStringLiteral("2003")), 0);
    QVERIFY(entriesInIndexentries(db.get()).contains(Entry("!N03405_12", 1)));
    QVERIFY(!entriesInIndexentries(db.get()).contains(Entry("!N99405_12", 1)));
}

void TestIndexEntries::noIndexNoEntries()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("n.ref"));
    createSet(path, allKeys).reset();
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("n.idx"))));
    DataBase db;
    db.setDatabaseFileNames(path);
    QCOMPARE(db.openDatabase(QIODevice::ReadWrite), 0);
    db.adjustRecordNumber(db.expandVectors(0));
    db.initializeloc();
    QVERIFY(!db.indexReady());
    QCOMPARE(storeNewInIndexentries(&db, QStringLiteral("Smith J"), QStringLiteral("cells")), 1);
    tagDataItems buffer;
    db.clearItems(&buffer, FullAccess);
    QCOMPARE(db.getData(1, &buffer), 0);
    QCOMPARE(db.putIndex(1, &buffer, true), 0);
    QCOMPARE(db.deleteIndex(1, &buffer), 0);
    QCOMPARE(db.findKey(QStringLiteral("Smith J")), 0);
    QCOMPARE(db.nextKey(), 0);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("n.idx"))));

    // Renewing makes a new, empty index and copies its flags into the records file.
    QCOMPARE(db.renewIndexFile({ false, true, false, false, false, true }), 0);
    QVERIFY(db.indexReady());
    QCOMPARE(db.indexSettings(), QVector<bool>({ false, true, false, false, false, true }));
    QVERIFY(entriesInIndexentries(&db).isEmpty());
    QCOMPARE(db.putIndex(1, &buffer, true), 0);
    QCOMPARE(entriesInIndexentries(&db), QList<Entry>({ Entry("cells", 1) }));
}

void TestIndexEntries::keyCursor()
{
    QTemporaryDir dir;
    auto db = createSet(dir.filePath(QStringLiteral("c.ref")), authorsOnly);
    QCOMPARE(db->nextKey(), 0);
    QCOMPARE(db->findKey(QStringLiteral("x")), 0);
    QCOMPARE(storeNewInIndexentries(db.get(), QStringLiteral("Adams A"), QString()), 1);
    QCOMPARE(storeNewInIndexentries(db.get(), QStringLiteral("Baker B"), QString()), 1);
    QCOMPARE(storeNewInIndexentries(db.get(), QStringLiteral("Carter C"), QString()), 1);

    QCOMPARE(db->findKey(QStringLiteral("baker b")), 2);
    QCOMPARE(db->foundKey(), QStringLiteral("Baker B"));
    QCOMPARE(db->nextKey(), 3);
    QCOMPARE(db->nextKey(), 0);
    QCOMPARE(db->nextKey(), 1);
    QCOMPARE(db->foundKey(), QStringLiteral("Adams A"));
    // A prefix finds nothing but leaves the current key at the next key.
    QCOMPARE(db->findKey(QStringLiteral("Ba")), 0);
    QCOMPARE(db->foundKey(), QStringLiteral("Baker B"));
    QCOMPARE(db->searchKey(), 2);
    QCOMPARE(db->prevKey(), 1);
    QCOMPARE(db->findKey(QString()), 0);
    QCOMPARE(db->prevKey(), 0);
    QCOMPARE(db->searchKey(), 0);
    db->clearIndexKey(QString());
    QCOMPARE(db->nextKey(), 1);
    db->clearIndexKey(QStringLiteral("Carter C") + QString(30, 'x'));
    QCOMPARE(db->foundKey().size(), 25);
    // The current key is shared by every store of the process.
    DataBase other;
    QCOMPARE(other.foundKey(), db->foundKey());
}

void TestIndexEntries::duplicateSearch()
{
    QTemporaryDir dir;
    auto db = createSet(dir.filePath(QStringLiteral("d.ref")), allKeys);
    QCOMPARE(storeNewInIndexentries(db.get(), QStringLiteral("Smith J"), QString()), 1);
    QCOMPARE(storeNewInIndexentries(db.get(), QStringLiteral("Smith J"), QString(), QStringLiteral("Other")), 1);
    QCOMPARE(storeNewInIndexentries(db.get(), QStringLiteral("Smith, J."), QString()), 1);
    tagDataItems probe;
    probe.item[1] = QStringLiteral("Smith J");
    probe.item[2] = QStringLiteral("A title");
    probe.item[3] = QStringLiteral("Nature 405:12");
    probe.item[4] = QStringLiteral("1999");
    probe.item[8] = QStringLiteral("EJ");
    QCOMPARE(db->verifyData(&probe, 0), 1);
    QCOMPARE(db->verifyData(&probe, 1), 3);
    probe.item[2] = QStringLiteral("Other");
    QCOMPARE(db->verifyData(&probe, 0), 2);
    QCOMPARE(db->verifyData(&probe, 2), -1);
    probe.item[3] = QStringLiteral("Cell 1:1");
    QCOMPARE(db->verifyData(&probe, 0), -1);

    // The search reads through a slot of its own: a buffer read before stays storable.
    tagDataItems buffer;
    db->clearItems(&buffer, PlainAccess);
    QCOMPARE(db->getData(2, &buffer), 0);
    probe.item[3] = QStringLiteral("Nature 405:12");
    QCOMPARE(db->verifyData(&probe, 0), 2);
    buffer.item[9] = QStringLiteral("seen");
    QCOMPARE(db->putData(2, &buffer), 0);
}

namespace
{
const QString doiSource
    = QStringLiteral("PLOS NEGLECTED TROPICAL DISEASES [10.1371/journal.pntd.0006111] 12(1)");
// The key of the source above today, and the one earlier builds filed it under.
const QString todaysKey = QStringLiteral("!18PLOS NEGLECTED TROPICA");
const QString earlierKey = QStringLiteral("!P1812_");

QStringList duplicateKeysOf(DataBase* db)
{
    QStringList keys;
    for (const Entry& e : entriesInIndexentries(db)) {
        if (e.first.startsWith(QLatin1Char('!')))
            keys << QStringLiteral("%1 %2").arg(e.first).arg(e.second);
    }
    return keys;
}
} // namespace

void TestIndexEntries::earlierDuplicateKeyLeaves_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("rebuild");
    QTest::addColumn<QStringList>("changed");
    const QStringList today = { todaysKey + QStringLiteral(" 1") };
    QTest::newRow("title changed") << 2 << "Another title" << false << today;
    QTest::newRow("source changed") << 3 << "Cell 5:1-9" << false << QStringList { "!C185_1-9 1" };
    QTest::newRow("identifier taken out")
        << 3 << "PLOS NEGLECTED TROPICAL DISEASES 12(1)" << false << today;
    QTest::newRow("deleted unchanged")
        << 0 << "" << false << QStringList { earlierKey + QStringLiteral(" 1") };
    QTest::newRow("index rebuilt") << 0 << "" << true << today;
}

// A set an earlier build wrote holds a record's duplicate-check key as that build made it:
// a look-up finds the twin under it, changing the record replaces it, deleting the record
// removes it, and a rebuild files the record under today's key.
void TestIndexEntries::earlierDuplicateKeyLeaves()
{
    QFETCH(int, item);
    QFETCH(QString, text);
    QFETCH(bool, rebuild);
    QTemporaryDir dir;
    auto db = createSet(dir.filePath(QStringLiteral("e.ref")), allKeys);
    QVERIFY(db);
    tagDataItems buffer;
    db->clearItems(&buffer, EditAccess);
    QCOMPARE(db->getData(1, &buffer), 0);
    buffer.item[1] = QStringLiteral("Smith J");
    buffer.item[2] = QStringLiteral("A title");
    buffer.item[3] = doiSource;
    buffer.item[4] = QStringLiteral("2018");
    buffer.item[8] = QStringLiteral("EJ");
    buffer.modifiedItems = StoredItemMask;
    QCOMPARE(db->putData(1, &buffer), 1);
    QCOMPARE(duplicateKeysOf(db.get()), QStringList { todaysKey + QStringLiteral(" 1") });
    // The index as an earlier build left it.
    QCOMPARE(db->putKeywords({ earlierKey }, { todaysKey }, 1), 0);
    QCOMPARE(duplicateKeysOf(db.get()), QStringList { earlierKey + QStringLiteral(" 1") });

    // A twin of the record is found under the key the index holds.
    tagDataItems probe = buffer;
    probe.item[9] = QStringLiteral("typed again");
    QCOMPARE(db->verifyData(&probe, 0), 1);

    if (rebuild)
        QCOMPARE(db->rebuildIndex(db->indexSettings()), 0);
    if (item > 0)
        QCOMPARE(edit(db.get(), 1, item, text), 0);
    QTEST(duplicateKeysOf(db.get()), "changed");
    QCOMPARE(removeRecord(db.get(), 1), 0);
    QCOMPARE(duplicateKeysOf(db.get()), QStringList());
}

namespace
{
// A record whose authors, source and keywords hold tags.
tagDataItems taggedRecord()
{
    tagDataItems buffer;
    buffer.item[1] = QStringLiteral("<b>Smith</b> J");
    buffer.item[2] = QStringLiteral("A title");
    buffer.item[3] = QStringLiteral("<i>Nature</i> 405:12");
    buffer.item[4] = QStringLiteral("1999");
    buffer.item[5] = QStringLiteral("<i>Drosophila</i>");
    buffer.item[8] = QStringLiteral("EJ");
    return buffer;
}

// Every "key record" pair of the index, in key order without regard to case.
QStringList heldKeys(DataBase* db)
{
    QStringList all;
    for (const Entry& e : entriesInIndexentries(db))
        all << QStringLiteral("%1 %2").arg(e.first).arg(e.second);
    all.sort(Qt::CaseInsensitive);
    return all;
}

int storeTagged(DataBase* db, const tagDataItems& items)
{
    tagDataItems buffer;
    db->clearItems(&buffer, EditAccess);
    if (db->getData(db->recordNumber() + 1, &buffer) != 0)
        return -100;
    for (int item = 0; item < StoredItemCount; ++item)
        buffer.item[item] = items.item[item];
    buffer.modifiedItems = StoredItemMask;
    return db->putData(db->recordNumber() + 1, &buffer);
}
} // namespace

void TestIndexEntries::earlierTaggedKeysLeave_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("rebuild");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("title changed") << 2 << "Another title" << false
                                   << QStringList { "!N99405_12 1", "Drosophila 1", "Smith J 1" };
    QTest::newRow("keywords changed") << 5 << "cell" << false
                                      << QStringList { "!N99405_12 1", "cell 1", "Smith J 1" };
    QTest::newRow("index rebuilt") << 0 << "" << true
                                   << QStringList { "!N99405_12 1", "Drosophila 1", "Smith J 1" };
}

// A set an earlier build wrote holds the keys of tagged items as stored, tags and all: a
// look-up finds the record's twin, a change of the record leaves today's keys, deleting it
// removes them all.
void TestIndexEntries::earlierTaggedKeysLeave()
{
    QFETCH(int, item);
    QFETCH(QString, text);
    QFETCH(bool, rebuild);
    QTemporaryDir dir;
    auto db = createSet(dir.filePath(QStringLiteral("t.ref")), allKeys);
    QVERIFY(db);
    const tagDataItems buffer = taggedRecord();
    QCOMPARE(storeTagged(db.get(), buffer), 1);
    const auto keys = [&db] { return heldKeys(db.get()); };
    const QStringList today { "!N99405_12 1", "Drosophila 1", "Smith J 1" };
    QCOMPARE(keys(), today);
    // The index as an earlier build left it.
    const QStringList earlier = earlierVerifyKeys(&buffer, 25, false);
    QCOMPARE(earlier, QStringList { "!_99405_12" });
    QCOMPARE(db->putKeywords({ earlier.first(), "<i>Drosophila</i>", "<b>Smith</b> J" },
                 { "!N99405_12", "Drosophila", "Smith J" }, 1),
        0);
    QCOMPARE(keys(), QStringList({ "!_99405_12 1", "<b>Smith</b> J 1", "<i>Drosophila</i> 1" }));

    // A twin that shows the same is found under the key the index holds.
    tagDataItems probe = buffer;
    probe.item[1] = QStringLiteral("Smith J");
    probe.item[3] = QStringLiteral("Nature 405:12");
    QCOMPARE(db->verifyData(&probe, 0), 1);

    if (rebuild)
        QCOMPARE(db->rebuildIndex(db->indexSettings()), 0);
    if (item > 0)
        QCOMPARE(edit(db.get(), 1, item, text), 0);
    QTEST(keys(), "keys");
    QCOMPARE(removeRecord(db.get(), 1), 0);
    QCOMPARE(keys(), QStringList());
}

// A set whose last records an earlier build filed under their stored forms is no set whose
// index lags behind its records: it opens without a rebuild and keeps those keys.
void TestIndexEntries::earlierTaggedKeysNeedNoRebuild()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("o.ref"));
    auto db = createSet(path, allKeys);
    QVERIFY(db);
    const tagDataItems buffer = taggedRecord();
    QCOMPARE(storeTagged(db.get(), buffer), 1);
    // Every key of the record as an earlier build filed it.
    QCOMPARE(db->putKeywords({ "!_99405_12", "<i>Drosophila</i>", "<b>Smith</b> J" },
                 { "!N99405_12", "Drosophila", "Smith J" }, 1),
        0);
    const QList<Entry> held = entriesInIndexentries(db.get());
    QCOMPARE(held.size(), 3);
    db.reset(new DataBase);
    db->setDatabaseFileNames(path);
    QCOMPARE(db->openDatabase(QIODevice::ReadWrite), 0);
    QCOMPARE(db->openNotes() & (DataBase::OpenIndexBehind | DataBase::OpenIndexRebuilt), 0);
    QCOMPARE(entriesInIndexentries(db.get()), held);
}

void TestIndexEntries::earlierSourceKeysLeave_data()
{
    QTest::addColumn<QString>("source");
    // The key today, the key of the items as stored and the key the build before made of
    // the items as seen with the source stripped of its tags.
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("line break before the volume")
        << "<i>J Chem</i><br>12:3-9"
        << QStringList { "!J9912_3-9", "!_99Chem12_3-9", "!J99Chem12_3-9" };
    QTest::newRow("typed tag in the volume")
        << "<b>Cell</b> 4<b<i></i>>5:12"
        << QStringList { "!C994_b_5_12", "!_994b_5_12", "!C994b_5_12" };
    QTest::newRow("less than in the pages")
        << "<i>Cell</i> 4:<5" << QStringList { "!C994__5", "!_994_5", "!C994_5" };
}

// A set the build before wrote files a record whose source holds a tag, a typed tag or a
// "<" under a key made of the source stripped of them: it opens without a rebuild, a twin
// is found under that key, and a change or a removal of the record leaves no such key.
void TestIndexEntries::earlierSourceKeysLeave()
{
    QFETCH(QString, source);
    QFETCH(QStringList, keys);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.ref"));
    auto db = createSet(path, allKeys);
    QVERIFY(db);
    tagDataItems buffer;
    buffer.item[1] = QStringLiteral("Smith J");
    buffer.item[2] = QStringLiteral("A title");
    buffer.item[3] = source;
    buffer.item[4] = QStringLiteral("1999");
    buffer.item[5] = QStringLiteral("cell");
    buffer.item[8] = QStringLiteral("EJ");
    QCOMPARE(storeTagged(db.get(), buffer), 1);
    const auto held = [&db] { return heldKeys(db.get()); };
    const QString today = keys.at(0);
    QCOMPARE(makeVerify(&buffer, 25, false), today);
    QCOMPARE(held(), QStringList({ today + " 1", "cell 1", "Smith J 1" }));
    QCOMPARE(earlierVerifyKeys(&buffer, 25, false), keys.mid(1));
    // The index as the build before left it.
    const QString before = keys.at(2);
    QCOMPARE(db->putKeywords({ before, "cell", "Smith J" }, { today, "cell", "Smith J" }, 1), 0);
    QCOMPARE(held(), QStringList({ before + " 1", "cell 1", "Smith J 1" }));
    db.reset(new DataBase);
    db->setDatabaseFileNames(path);
    QCOMPARE(db->openDatabase(QIODevice::ReadWrite), 0);
    QCOMPARE(db->openNotes() & (DataBase::OpenIndexBehind | DataBase::OpenIndexRebuilt), 0);
    db->adjustRecordNumber(db->expandVectors(0));
    db->initializeloc();
    db->setxloc();
    QCOMPARE(held(), QStringList({ before + " 1", "cell 1", "Smith J 1" }));

    // A twin that shows the same, stored otherwise, is found under the key the index holds.
    tagDataItems probe = buffer;
    probe.item[3] = shownItemText(source).replace(QChar(QChar::LineSeparator), QLatin1Char(' '));
    probe.item[3] = typedItemText(probe.item[3]);
    QCOMPARE(db->verifyData(&probe, 0), 1);

    QCOMPARE(edit(db.get(), 1, 2, QStringLiteral("Another title")), 0);
    QCOMPARE(held(), QStringList({ today + " 1", "cell 1", "Smith J 1" }));
    QCOMPARE(db->putKeywords({ before }, { today }, 1), 0);
    QCOMPARE(removeRecord(db.get(), 1), 0);
    QCOMPARE(held(), QStringList());
}

// Each store hands its record and index pages to the system before it returns: a second
// store opened on the same files while the first stays open finds every entry, through
// page splits, merges and freed pages.
void TestIndexEntries::entriesOnDiskWhenStoreReturns()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("disk.ref"));
    auto db = createSet(path, allKeys);
    QVERIFY(db);
    const auto sameOnDisk = [&]() {
        DataBase other;
        other.setDatabaseFileNames(path);
        if (other.openDatabase(QIODevice::ReadOnly) != 0)
            return false;
        return entriesInIndexentries(&other) == entriesInIndexentries(db.get());
    };
    for (int i = 0; i < 400; ++i) {
        const QString authors = QStringLiteral("Author%1 A, Author%2 B, Shared C")
                                    .arg(i % 37, 3, 10, QChar('0'))
                                    .arg(i, 4, 10, QChar('0'));
        QCOMPARE(storeNewInIndexentries(db.get(), authors, QStringLiteral("k%1, common").arg(i % 11)), 1);
        if (i % 50 == 49)
            QVERIFY2(sameOnDisk(), qPrintable(QString::number(i)));
    }
    // Edits that drop most keys empty pages, which are freed and reused.
    for (int n = 1; n <= 400; n += 2) {
        QCOMPARE(edit(db.get(), n, 1, QStringLiteral("Only D")), 0);
        QCOMPARE(edit(db.get(), n, 5, QString()), 0);
        if (n % 100 == 99)
            QVERIFY2(sameOnDisk(), qPrintable(QString::number(n)));
    }
    for (int n = 1; n <= 400; n += 2)
        QCOMPARE(edit(db.get(), n, 5, QStringLiteral("again %1").arg(n)), 0);
    QVERIFY(sameOnDisk());
}

void TestIndexEntries::storeRestoreDeleteMatchRenewal()
{
    QTemporaryDir dir;
    auto db = createSet(dir.filePath(QStringLiteral("r.ref")), allKeys);
    QCOMPARE(
        storeNewInIndexentries(db.get(), QStringLiteral("Smith J, Brown K"), QStringLiteral("cells, growth")), 1);
    QCOMPARE(
        storeNewInIndexentries(db.get(), QStringLiteral("Brown K; \"WHO Group\""), QStringLiteral("brown k")), 1);
    QCOMPARE(storeNewInIndexentries(db.get(), QStringLiteral("Doe K"), QStringLiteral("Growth, size")), 1);
    QCOMPARE(storeNewInIndexentries(db.get(), QString(40, 'L'), QString(), QStringLiteral("Long")), 1);
    QCOMPARE(edit(db.get(), 1, 1, QStringLiteral("Smith J, Green P")), 0);
    QCOMPARE(edit(db.get(), 2, 5, QStringLiteral("size, cells")), 0);
    QCOMPARE(edit(db.get(), 3, 4, QStringLiteral("2005")), 0);
    QCOMPARE(edit(db.get(), 4, 12, QStringLiteral("P123")), 0);
    // Delete record 3, then restore it as the record model does.
    QCOMPARE(removeRecord(db.get(), 3), 0);
    QCOMPARE(db->undeleteRecord(3), 3);
    QCOMPARE(db->insertRecords(db->recordNumber() + 1, { short(3) }), 4);
    tagDataItems restored;
    db->clearItems(&restored, FullAccess);
    QCOMPARE(db->getRawData(3, &restored), 0);
    restored.modifiedItems = StoredItemMask;
    QCOMPARE(db->putIndex(3, &restored, true), 0);
    QCOMPARE(removeRecord(db.get(), 2), 0);
    QCOMPARE(edit(db.get(), 1, 5, QStringLiteral("cells, Green P")), 0);

    const QList<Entry> kept = sorted(entriesInIndexentries(db.get()));
    QVERIFY(!kept.isEmpty());
    QCOMPARE(db->renewIndexFile(db->indexSettings()), 0);
    QVERIFY(entriesInIndexentries(db.get()).isEmpty());
    for (int n = 1; n <= db->recordNumber(); ++n) {
        tagDataItems buffer;
        db->clearItems(&buffer, FullAccess);
        QCOMPARE(db->getData(n, &buffer), 0);
        buffer.modifiedItems = (1 << 1) | (1 << 5);
        QCOMPARE(db->putIndex(buffer.physicalNumber, &buffer, true), 0);
    }
    QCOMPARE(sorted(entriesInIndexentries(db.get())), kept);
}

VORN_TEST_GUILESS_MAIN(TestIndexEntries)
#include "tst_indexentries.moc"
