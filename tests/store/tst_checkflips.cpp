#include "chainsetfixture.h"
#include "datafile.h"
#include "datafilecheck.h"
#include "recordimage.h"
#include "refheader.h"
#include "testsupport.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

// One flipped bit in any pointer of the overflow chains (a record's overflow head or an
// overflow record's next link) of a small set where a deleted record's chain lies beside live
// ones: after the check every record, deleted ones included, holds its own text or is cut
// and named; none holds another's, and a second check finds the set sound.
namespace checkflips
{

enum { Records = 6, Deleted = 4, InUse = 9 };

using ChainSetFixture::foreignText;
using ChainSetFixture::itemsOf;
using ChainSetFixture::ownLetter;
using ChainSetFixture::sameItems;

class FlipSet : public ChainSetFixture::ChainFiles
{
public:
    // commentInDeleted: record 4's comment runs into its last overflow record, its note
    // after it, so that it reads whole along no other record's overflow records.
    explicit FlipSet(bool commentInDeleted = false)
        : ChainFiles(Records, commentInDeleted)
    {
        ref.deleteRec(Deleted);
        for (int k = 1; k <= Records; ++k)
            read(k, &before[k]);
    }

    // Adds record 7, stored with a note across two overflow records (free 10 and a new 11),
    // then saved short: those two go back to the free chain still holding its old text and
    // their links, as the store leaves freed records.
    void addShrunkRecord()
    {
        tagDataItems items = itemsOf(Records + 1);
        items.item[11] = QString(3000, ownLetter(Records + 1, true));
        add(items);
        const int record = ref.recordCount();
        QVector<int> chain;
        for (int v = word(ref, RefRecordLength, record, 2 * UnitFirstOverflow);
             v > 0 && chain.size() < 4; v = word(ovf, OvfRecordLength, v, 2))
            chain << v;
        items.item[11].clear();
        tagRefData image;
        const quint16 head[4] = { 0, 0, 0, 0 };
        encodeImage(items, head, 2, items.item[0], &image);
        image.setUnit(UnitFirstOverflow, 0);
        ref.putRec(image.bytes, RefRecordLength, record);
        for (int v : chain)
            ovf.deleteRec(v);
        read(record, &before[record]);
    }

    // What each record reads as before any damage.
    tagDataItems before[Records + 2];
};

// Flips listed as triples: head (1) or next (0), number, bit.
void applyFlips(FlipSet& s, const QList<int>& flips)
{
    for (int i = 0; i + 2 < flips.size(); i += 3) {
        if (flips[i])
            s.flip(s.ref, RefRecordLength, flips[i + 1], 2 * UnitFirstOverflow, flips[i + 2]);
        else
            s.flip(s.ovf, OvfRecordLength, flips[i + 1], 2, flips[i + 2]);
    }
}

// After the check c of s: everything repaired, no record (1 to records) holding another's
// text, each changed record named (by number in the notes too, where numbered) and each item
// what it was or its beginning, the deleted record still deleted, and a second check clean.
void verifyRepaired(FlipSet& s, DataFileCheck& c, int records, bool numbered)
{
    QVERIFY2(c.allRepaired(), qPrintable(c.notes()));
    const QString notes = c.notes();
    tagDataItems after[Records + 2];
    for (int k = 1; k <= records; ++k) {
        const bool readable = s.read(k, &after[k]);
        const int other = readable ? foreignText(k, after[k]) : 0;
        QVERIFY2(other == 0,
            qPrintable(QStringLiteral("record %1 holds text of record %2\n%3")
                           .arg(k)
                           .arg(other)
                           .arg(notes)));
        if (readable && sameItems(after[k], s.before[k]))
            continue;
        QVERIFY2(c.recordsCut().contains(k) || c.recordsSkipping().contains(k),
            qPrintable(QStringLiteral("record %1 changed, not named\n%2").arg(k).arg(notes)));
        if (numbered)
            QVERIFY2(notes.contains(QString::number(k)), qPrintable(notes));
        QVERIFY2(readable, qPrintable(QStringLiteral("record %1 unreadable").arg(k)));
        const tagDataItems& own = s.before[k];
        for (int i = 0; i < StoredItemCount; ++i)
            QVERIFY(own.item[i].startsWith(after[k].item[i]));
    }
    QVERIFY(s.ref.getLink(Deleted) != 0);

    DataFileCheck second(s.ref, s.ovf, nullptr);
    const QVector<bool> secondResults = s.check(&second);
    if (qEnvironmentVariableIsSet("FLIPS_LOG"))
        qWarning().noquote() << TestSupport::readAll(s.dir.path() + "/overflow.log");
    QVERIFY2(secondResults == QVector<bool>(4, true), qPrintable(second.notes()));
    QVERIFY2(second.notes().isEmpty(), qPrintable(second.notes()));
    for (int k = 1; k <= records; ++k) {
        tagDataItems again;
        QVERIFY(s.read(k, &again));
        QVERIFY(sameItems(again, after[k]));
    }
}
} // namespace checkflips

class TestCheckFlips : public QObject
{
    Q_OBJECT
private slots:
    void setIsAsMeant();
    void ownRunIsFoundWhereTextTells();
    void noRecordGetsAnothersText_data();
    void noRecordGetsAnothersText();
    void skippedTextIsNamed_data();
    void skippedTextIsNamed();
    void contestedChainIsCutFromBoth_data();
    void contestedChainIsCutFromBoth();
    void lettersKeepTheUntouchedChain_data();
    void lettersKeepTheUntouchedChain();
    void skipInsideCommentIsNamed_data();
    void skipInsideCommentIsNamed();
    void severalFlipsGiveNoRecordAnothersText_data();
    void severalFlipsGiveNoRecordAnothersText();
    void boundedSearchSaysSo();
};

// The chains the table flips, with either shape of record 4: record 2 in overflow 1, record
// 3 in 4 - 3 - 2, deleted record 4 in 6 - 5, record 6 in 9 - 8 - 7, and 10 free.
void TestCheckFlips::setIsAsMeant()
{
    for (bool comment : { false, true }) {
        checkflips::FlipSet s(comment);
        QCOMPARE(s.ref.recordCount(), int(checkflips::Records));
        QCOMPARE(s.ovf.recordCount(), 10);
        const int heads[checkflips::Records + 1] = { 0, 0, 1, 4, 6, 0, 9 };
        for (int k = 1; k <= checkflips::Records; ++k) {
            QCOMPARE(s.word(s.ref, RefRecordLength, k, 2 * UnitFirstOverflow), heads[k]);
            tagDataItems items;
            QVERIFY(s.read(k, &items));
            const tagDataItems meant = checkflips::itemsOf(k, comment);
            for (int i = 0; i < StoredItemCount; ++i)
                QVERIFY(i == 8 || items.item[i] == meant.item[i]);
            QVERIFY(checkflips::sameItems(items, s.before[k]));
        }
        const int next[checkflips::InUse + 1] = { 0, -1, -1, 2, 3, -1, 5, -1, 7, 8 };
        for (int v = 1; v <= checkflips::InUse; ++v)
            QCOMPARE(s.word(s.ovf, OvfRecordLength, v, 2), next[v]);
        QCOMPARE(s.ovf.header().freeHead, 10);
        QVERIFY(s.ref.getLink(checkflips::Deleted) != 0);
        DataFileCheck c(s.ref, s.ovf, nullptr);
        QCOMPARE(s.check(&c), QVector<bool>(4, true));
    }
}

// Record 2's overflow head with bit 2 flipped points at the last overflow record of deleted
// record 4's chain, through which record 2 reads whole too. Record 4 reads whole only
// through its own chain, so that chain is its own and stays so: record 2 is linked again to
// its own unreached overflow record 1, and no record loses or gains text.
void TestCheckFlips::ownRunIsFoundWhereTextTells()
{
    checkflips::FlipSet s(true);
    QCOMPARE(s.word(s.ref, RefRecordLength, 2, 2 * UnitFirstOverflow), 1);
    QCOMPARE(s.word(s.ref, RefRecordLength, 4, 2 * UnitFirstOverflow), 6);
    QCOMPARE(s.word(s.ovf, OvfRecordLength, 6, 2), 5);
    s.flip(s.ref, RefRecordLength, 2, 2 * UnitFirstOverflow, 2);
    QCOMPARE(s.word(s.ref, RefRecordLength, 2, 2 * UnitFirstOverflow), 5);

    DataFileCheck c(s.ref, s.ovf, nullptr);
    QCOMPARE(s.check(&c), (QVector<bool> { true, true, false, true }));
    QVERIFY(c.allRepaired());
    QCOMPARE(c.recordsRelinked(), QVector<int>({ 2 }));
    QVERIFY(c.recordsCut().isEmpty());
    QCOMPARE(s.word(s.ref, RefRecordLength, 2, 2 * UnitFirstOverflow), 1);
    QCOMPARE(s.word(s.ref, RefRecordLength, 4, 2 * UnitFirstOverflow), 6);
    QCOMPARE(s.word(s.ovf, OvfRecordLength, 6, 2), 5);
    for (int k = 1; k <= checkflips::Records; ++k) {
        tagDataItems after;
        QVERIFY(s.read(k, &after));
        QVERIFY(checkflips::sameItems(after, s.before[k]));
    }
    DataFileCheck second(s.ref, s.ovf, nullptr);
    QCOMPARE(s.check(&second), QVector<bool>(4, true));
}

void TestCheckFlips::noRecordGetsAnothersText_data()
{
    QTest::addColumn<bool>("commentInDeleted"); // the shape of record 4
    QTest::addColumn<bool>("head"); // else an overflow record's next link
    QTest::addColumn<int>("number"); // of the record or overflow record
    QTest::addColumn<int>("bit");
    for (bool comment : { false, true }) {
        const char* shape = comment ? "comment" : "note";
        for (int k = 1; k <= checkflips::Records; ++k) {
            for (int b = 0; b < 16; ++b)
                QTest::addRow("%s: head of record %d, bit %d", shape, k, b)
                    << comment << true << k << b;
        }
        for (int v = 1; v <= checkflips::InUse; ++v) {
            for (int b = 0; b < 16; ++b)
                QTest::addRow("%s: next of overflow %d, bit %d", shape, v, b)
                    << comment << false << v << b;
        }
    }
}

void TestCheckFlips::noRecordGetsAnothersText()
{
    QFETCH(bool, commentInDeleted);
    QFETCH(bool, head);
    QFETCH(int, number);
    QFETCH(int, bit);
    checkflips::FlipSet s(commentInDeleted);
    if (head)
        s.flip(s.ref, RefRecordLength, number, 2 * UnitFirstOverflow, bit);
    else
        s.flip(s.ovf, OvfRecordLength, number, 2, bit);

    DataFileCheck c(s.ref, s.ovf, nullptr);
    s.check(&c);
    checkflips::verifyRepaired(s, c, checkflips::Records, false);
}

// A pointer with several bits changed may skip overflow records of its own chain, whose text
// then reads whole, only shorter (the skipped pieces lay inside its last item). The skipped
// records are unused and freed, so the record is named; so it is when the skip shows only
// once another record's pointer is linked again.
void TestCheckFlips::skippedTextIsNamed_data()
{
    QTest::addColumn<QList<int>>("flips"); // triples: head (1) or next (0), number, bit
    QTest::addColumn<int>("record"); // the record that loses text
    QTest::newRow("head 9 to 7") << QList<int> { 1, 6, 1, 1, 6, 2, 1, 6, 3 } << 6;
    QTest::newRow("head 9 to 8 beside a relinked head") << QList<int> { 1, 6, 0, 1, 4, 0 } << 6;
    QTest::newRow("next 9 to 8 beside a relinked next") << QList<int> { 1, 6, 0, 0, 8, 1 } << 6;
}

void TestCheckFlips::skippedTextIsNamed()
{
    QFETCH(QList<int>, flips);
    QFETCH(int, record);
    checkflips::FlipSet s(true);
    checkflips::applyFlips(s, flips);
    DataFileCheck c(s.ref, s.ovf, nullptr);
    s.check(&c);
    QVERIFY(c.allRepaired());
    tagDataItems after;
    QVERIFY(s.read(record, &after));
    QVERIFY(!checkflips::sameItems(after, s.before[record]));
    QVERIFY2(c.recordsSkipping().contains(record), qPrintable(c.notes()));
    QVERIFY(c.notes().contains(QStringLiteral("Look at them: %1").arg(record)));
    for (int k = 1; k <= checkflips::Records; ++k) {
        tagDataItems items;
        QVERIFY(s.read(k, &items));
        QCOMPARE(checkflips::foreignText(k, items), 0);
        QVERIFY(
            k == record || c.recordsCut().contains(k) || checkflips::sameItems(items, s.before[k]));
    }
    DataFileCheck second(s.ref, s.ovf, nullptr);
    QVERIFY2(s.check(&second) == QVector<bool>(4, true), qPrintable(second.notes()));
    QVERIFY(second.notes().isEmpty());
}

// Two flipped heads: record 2's (1 to 9) sends it onto record 6's whole chain, through which
// it reads whole, and record 6's (9 to 13 or 11) sends it past the end of the overflow file.
// Record 6 reads whole with one bit of its head changed back, record 2 through its own
// unreached overflow record one bit away: whose chain it is cannot be told, so neither keeps
// it and both are named, and record 2 holds none of record 6's text.
void TestCheckFlips::contestedChainIsCutFromBoth_data()
{
    QTest::addColumn<int>("bit6");
    QTest::newRow("out of range") << 2;
    QTest::newRow("just past the end") << 1;
}

void TestCheckFlips::contestedChainIsCutFromBoth()
{
    QFETCH(int, bit6);
    checkflips::FlipSet s(true);
    s.flip(s.ref, RefRecordLength, 2, 2 * UnitFirstOverflow, 3);
    s.flip(s.ref, RefRecordLength, 6, 2 * UnitFirstOverflow, bit6);
    DataFileCheck c(s.ref, s.ovf, nullptr);
    s.check(&c);
    QVERIFY(c.allRepaired());
    for (int k = 1; k <= checkflips::Records; ++k) {
        tagDataItems items;
        QVERIFY(s.read(k, &items));
        QVERIFY2(checkflips::foreignText(k, items) == 0, qPrintable(c.notes()));
        if (!checkflips::sameItems(items, s.before[k]))
            QVERIFY2(c.recordsCut().contains(k), qPrintable(c.notes()));
    }
    QVERIFY(c.recordsCut().contains(2));
    QVERIFY(c.recordsCut().contains(6));
    QVERIFY2(c.notes().contains(QStringLiteral("Records 2 (")), qPrintable(c.notes()));
    DataFileCheck second(s.ref, s.ovf, nullptr);
    QVERIFY2(s.check(&second) == QVector<bool>(4, true), qPrintable(second.notes()));
    QVERIFY(second.notes().isEmpty());
}

// The same shape the other way round: record 6's head with two bits changed (9 to 129) leads
// nowhere, one bit from record 2's untouched chain, through which record 6 reads whole; record
// 2's head is one bit from record 6's unreached run, through which record 2 reads whole too.
// The bits tell nothing (either story changed two), but the letters do: record 2's text goes on
// into its chain and breaks off into the run. Record 2 keeps its chain, never cut; beside a
// second damage (record 3's next link past the end), where more than one pointer changed, it is
// named with both choices.
void TestCheckFlips::lettersKeepTheUntouchedChain_data()
{
    QTest::addColumn<QList<int>>("flips");
    QTest::addColumn<bool>("named"); // more damage: record 2 is named as in doubt
    QTest::newRow("record 6's head alone") << QList<int> { 1, 6, 3, 1, 6, 7 } << false;
    QTest::newRow("and record 3's last next link")
        << QList<int> { 1, 6, 3, 1, 6, 7, 0, 2, 13 } << true;
}

void TestCheckFlips::lettersKeepTheUntouchedChain()
{
    QFETCH(QList<int>, flips);
    QFETCH(bool, named);
    checkflips::FlipSet s(true);
    checkflips::applyFlips(s, flips);
    QCOMPARE(s.word(s.ref, RefRecordLength, 6, 2 * UnitFirstOverflow), 129);
    DataFileCheck c(s.ref, s.ovf, nullptr);
    s.check(&c);
    QVERIFY(c.allRepaired());
    tagDataItems after;
    QVERIFY(s.read(2, &after));
    QVERIFY2(checkflips::sameItems(after, s.before[2]) && !c.recordsCut().contains(2),
        qPrintable(c.notes()));
    QCOMPARE(c.recordsKeptInDoubt().contains(2), named);
    // Named, with both choices.
    const QString log = QString::fromLocal8Bit(TestSupport::readAll(s.dir.path() + "/overflow.log"));
    QCOMPARE(log.contains(QStringLiteral("Record [2] would read whole from overflow [9] on as well")),
        named);
    for (int k = 1; k <= checkflips::Records; ++k) {
        QVERIFY(s.read(k, &after));
        QCOMPARE(checkflips::foreignText(k, after), 0);
    }
    DataFileCheck second(s.ref, s.ovf, nullptr);
    QVERIFY2(s.check(&second) == QVector<bool>(4, true), qPrintable(second.notes()));
}

// A record whose comment and note fill eight overflow records, its head with several bits
// changed onto a later record of its own chain: the skipped text leaves its note where its
// offset does not put it, so it is written again from its items without what the skipped
// records held, and is named.
void TestCheckFlips::skipInsideCommentIsNamed_data()
{
    QTest::addColumn<int>("skipped");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("five, deleted") << 5 << true;
    QTest::newRow("five") << 5 << false;
    QTest::newRow("three, deleted") << 3 << true;
}

void TestCheckFlips::skipInsideCommentIsNamed()
{
    QFETCH(int, skipped);
    QFETCH(bool, deleted);
    checkflips::FlipSet s(true);
    tagDataItems items;
    items.item[0] = QStringLiteral("24/05/10");
    items.item[1] = QString(7, QLatin1Char('g'));
    items.item[2] = QString(12, QLatin1Char('G'));
    items.item[6] = QString(7000, QLatin1Char('g'));
    items.item[11] = QString(6500, QLatin1Char('G'));
    s.add(items);
    constexpr int Record = checkflips::Records + 1;
    tagDataItems before;
    QVERIFY(s.read(Record, &before));
    if (deleted)
        s.ref.deleteRec(Record);
    QList<int> chain;
    for (int v = s.word(s.ref, RefRecordLength, Record, 2 * UnitFirstOverflow);
         v > 0 && chain.size() < 20; v = s.word(s.ovf, OvfRecordLength, v, 2))
        chain << v;
    QCOMPARE(chain.size(), 8);
    QByteArray r(RefRecordLength, '\0');
    s.ref.getRec(r.data(), RefRecordLength, Record);
    putWord(r.data(), 2 * UnitFirstOverflow, chain.at(skipped));
    s.ref.putRec(r.constData(), RefRecordLength, Record);

    DataFileCheck c(s.ref, s.ovf, nullptr);
    s.check(&c);
    QVERIFY(c.allRepaired());
    tagDataItems after;
    QVERIFY(s.read(Record, &after));
    QVERIFY(!checkflips::sameItems(after, before));
    QVERIFY2(c.recordsCut().contains(Record) || c.recordsSkipping().contains(Record),
        qPrintable(c.notes()));
    for (int k = 1; k <= checkflips::Records; ++k) {
        tagDataItems other;
        QVERIFY(s.read(k, &other));
        QVERIFY(checkflips::sameItems(other, s.before[k]));
    }
    DataFileCheck second(s.ref, s.ovf, nullptr);
    QVERIFY2(s.check(&second) == QVector<bool>(4, true), qPrintable(second.notes()));
    QVERIFY(second.notes().isEmpty());
}

namespace checkflips
{
// The sets of the several-flips table: record 4's note or comment shape, and the comment
// shape with record 7's freed overflow records still holding its old text.
enum Shape { NoteShape, CommentShape, StaleShape };

QByteArray flipsName(int shape, const QList<int>& flips)
{
    static const char* shapes[3] = { "note", "comment", "stale" };
    QByteArray name = shapes[shape];
    for (int i = 0; i + 2 < flips.size(); i += 3)
        name += QByteArray(flips[i] ? " head " : " next ") + QByteArray::number(flips[i + 1]) + '/'
            + QByteArray::number(flips[i + 2]);
    return name;
}
} // namespace checkflips

// Two or three bits flipped in different pointers (records' overflow heads, overflow
// records' next links, free ones included) of a set with live records, a deleted record's
// chain and free overflow records, some still holding a record's old text. The table is drawn
// from a fixed seed, so every run checks the same cases; low bits are drawn more often, as
// they keep a pointer inside the file. After the check no record holds text of another,
// every record whose text changed is named, and a second check finds the set sound.
void TestCheckFlips::severalFlipsGiveNoRecordAnothersText_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<QList<int>>("flips");
    using checkflips::flipsName;
    // Cases the random table found, reduced. Two next links that exchange the rests of
    // records 3 and 6; deleted record 4's head sent onto record 6's last overflow record
    // while record 6's head leads nowhere; record 2's head sent onto record 6's whole chain
    // while record 6's head leads nowhere and record 2's own record links nowhere; a next link
    // one bit from record 2's own record beside record 3's damaged links (the relink is put
    // back); record 2's head turned to 0 while record 6's head points at record 2's chain;
    // record 3's head sent onto deleted record 4's last overflow record and record 4's onto
    // record 6's, record 3's own records cut off. Then what a second check named: an
    // unused record left linking into record 2's kept chain; a record written again into an
    // overflow record an unused one links to. Then records that lost text unnamed: record 6's
    // head skipping its first overflow record, whose own link leads nowhere; deleted record
    // 4's head one bit from its last overflow record, its first one's link leading nowhere.
    // Then more than one bit behind mended pointers: deleted record 4's head onto record 6's
    // last overflow record and record 6's onto record 2's; two next links one bit from
    // others' records; record 6's head leading nowhere beside deleted record 4's rest sent
    // onto record 6's; record 3's head onto record 4's chain that runs back into record 3's.
    // Then record 3's rest sent onto record 2's record while its own two records are linked
    // apart; and unused records a cut leaves meeting, which a second check took for damage.
    // Then record 6's rest sent onto record 3's with a bit from record 2's record and from
    // deleted record 4's last, which record 4's next link reaches instead.
    const QList<QPair<int, QList<int>>> found = {
        { checkflips::CommentShape, { 0, 8, 2, 0, 4, 2 } },
        { checkflips::NoteShape, { 1, 4, 0, 1, 6, 13, 1, 1, 3 } },
        { checkflips::NoteShape, { 1, 2, 3, 1, 6, 13, 0, 1, 3 } },
        { checkflips::NoteShape, { 0, 3, 1, 0, 4, 8, 1, 2, 1 } },
        { checkflips::CommentShape, { 1, 6, 3, 1, 2, 0, 0, 7, 12 } },
        { checkflips::NoteShape, { 1, 3, 0, 1, 4, 0, 0, 3, 3 } },
        { checkflips::StaleShape, { 1, 4, 1, 0, 4, 1, 0, 5, 3 } },
        { checkflips::NoteShape, { 0, 9, 1, 1, 6, 2 } },
        { checkflips::NoteShape, { 0, 9, 5, 1, 6, 0 } },
        { checkflips::NoteShape, { 0, 6, 3, 1, 4, 1 } },
        { checkflips::NoteShape, { 1, 4, 0, 1, 6, 3 } },
        { checkflips::NoteShape, { 0, 8, 0, 0, 6, 2 } },
        { checkflips::NoteShape, { 0, 6, 1, 1, 6, 2 } },
        { checkflips::NoteShape, { 0, 6, 0, 1, 3, 1, 0, 4, 0 } },
        { checkflips::CommentShape, { 0, 4, 1, 1, 2, 3, 0, 3, 3 } },
        { checkflips::NoteShape, { 1, 3, 14, 0, 4, 0, 0, 6, 1 } },
        { checkflips::NoteShape, { 0, 8, 2, 0, 6, 1 } },
    };
    for (const auto& f : found)
        QTest::newRow(flipsName(f.first, f.second).constData()) << f.first << f.second;
    // The pointers as the sets hold them before damage, to leave out exchanges.
    checkflips::FlipSet sets[2] = { checkflips::FlipSet(false), checkflips::FlipSet(true) };
    sets[1].addShrunkRecord();
    auto value = [&](int shape, bool head, int number) {
        checkflips::FlipSet& s = sets[shape == checkflips::NoteShape ? 0 : 1];
        return head ? s.word(s.ref, RefRecordLength, number, 2 * UnitFirstOverflow)
                    : s.word(s.ovf, OvfRecordLength, number, 2);
    };

    QRandomGenerator random(20261216);
    constexpr int Cases = 1500;
    for (int n = 0; n < Cases; ++n) {
        const int shape = n % 3;
        const int records = checkflips::Records + (shape == checkflips::StaleShape ? 1 : 0);
        const int overflows = shape == checkflips::StaleShape ? 11 : 10;
        const int count = 2 + int(random.bounded(2));
        QList<int> flips;
        QList<int> words;
        while (flips.size() < 3 * count) {
            const int w = int(random.bounded(records + overflows));
            if (words.contains(w))
                continue;
            words << w;
            const bool head = w < records;
            const int bit = random.bounded(2) ? int(random.bounded(4)) : int(random.bounded(16));
            flips << (head ? 1 : 0) << (head ? w + 1 : w - records + 1) << bit;
        }
        // Two pointers that exchanged their values leave a sound set of other texts: no
        // check can tell it from one stored so.
        bool exchanged = false;
        for (int i = 0; i + 2 < flips.size(); i += 3) {
            for (int j = i + 3; j + 2 < flips.size(); j += 3) {
                const int a = value(shape, flips[i], flips[i + 1]);
                const int b = value(shape, flips[j], flips[j + 1]);
                exchanged = exchanged
                    || (qint16(quint16(a ^ (1 << flips[i + 2]))) == b
                        && qint16(quint16(b ^ (1 << flips[j + 2]))) == a);
            }
        }
        if (!exchanged)
            QTest::addRow("%d: %s", n, flipsName(shape, flips).constData()) << shape << flips;
    }
}

void TestCheckFlips::severalFlipsGiveNoRecordAnothersText()
{
    QFETCH(int, shape);
    QFETCH(QList<int>, flips);
    checkflips::FlipSet s(shape != checkflips::NoteShape);
    int records = checkflips::Records;
    if (shape == checkflips::StaleShape) {
        s.addShrunkRecord();
        ++records;
    }
    checkflips::applyFlips(s, flips);

    DataFileCheck c(s.ref, s.ovf, nullptr);
    s.check(&c);
    if (qEnvironmentVariableIsSet("FLIPS_LOG"))
        qWarning().noquote() << TestSupport::readAll(s.dir.path() + "/overflow.log");
    checkflips::verifyRepaired(s, c, records, true);
}

// Where the search for chains in doubt reaches its bound, the notes say that records not
// named may still hold text that is not theirs; below it they do not.
void TestCheckFlips::boundedSearchSaysSo()
{
    const QString told = QStringLiteral("damaged in too many places");
    for (const int limit : { -1, 0 }) {
        checkflips::FlipSet s(false);
        checkflips::applyFlips(s, { 1, 4, 0, 1, 6, 13, 1, 1, 3 });
        DataFileCheck::setTrialLimit(limit);
        DataFileCheck c(s.ref, s.ovf, nullptr);
        s.check(&c);
        DataFileCheck::setTrialLimit(-1);
        QCOMPARE(c.notes().contains(told), limit == 0);
    }
}

VORN_TEST_GUILESS_MAIN(TestCheckFlips)
#include "tst_checkflips.moc"
