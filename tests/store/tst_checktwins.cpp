#include "chainsetfixture.h"
#include "datafile.h"
#include "datafilecheck.h"
#include "datafilecheckrun.h"
#include "recordimage.h"
#include "refheader.h"
#include "setjournal.h"
#include "testsupport.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

// Twins: record 7 holds record 3's items (a duplicate import), each in a chain of three
// overflow records of its own. Damage that reaches one twin's chain only (a copy of the other's
// overflow record written over it, a link sent into the other's chain) or other records
// altogether: the check keeps every record whole whose text damage did not reach, gives no
// record text that is not its own, and cuts nothing where the twins' own overflow records are
// still there to link to again.
namespace checktwins
{

enum { Records = 7 };

class TwinSet : public ChainSetFixture::ChainFiles
{
public:
    // records: Records, or one more, a third twin of record 3.
    explicit TwinSet(int records = Records)
        : ChainFiles(0, false)
        , records(records)
    {
        for (int k = 1; k <= records; ++k)
            add(itemsOf(k));
        for (int k = 1; k <= records; ++k) {
            read(k, &before[k]);
            chains[k] = chainOf(k);
        }
    }
    static tagDataItems itemsOf(int k) { return ChainSetFixture::itemsOf(k >= 7 ? 3 : k); }
    void setNext(int v, int value)
    {
        QByteArray r(OvfRecordLength, '\0');
        ovf.getRec(r.data(), OvfRecordLength, v);
        putWord(r.data(), 2, qint16(value));
        ovf.putRec(r.constData(), OvfRecordLength, v);
    }
    void setHead(int k, int value)
    {
        QByteArray r(RefRecordLength, '\0');
        ref.getRec(r.data(), RefRecordLength, k);
        putWord(r.data(), 2 * UnitFirstOverflow, qint16(value));
        ref.putRec(r.constData(), RefRecordLength, k);
    }
    // Overflow v written over with zeros: in use, holding nothing.
    void blank(int v)
    {
        const QByteArray r(OvfRecordLength, '\0');
        ovf.putRec(r.constData(), OvfRecordLength, v);
    }
    const int records;
    tagDataItems before[Records + 2];
    QVector<int> chains[Records + 2];
};

} // namespace checktwins

class TestCheckTwins : public QObject
{
    Q_OBJECT
private slots:
    void twinShapes_data();
    void twinShapes();
    void copyIsPutBackWhenStopped();
    void copyNeedsRoom();
    void seededDamage_data();
    void seededDamage();
    void landedWriteIsNamed_data();
    void landedWriteIsNamed();
    void hostileLandedNote_data();
    void hostileLandedNote();
};

void TestCheckTwins::twinShapes_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<QList<int>>("reached"); // records the damage reached
    QTest::addColumn<QList<int>>("copies"); // twins left one run, each given a copy of it
    QTest::newRow("a copy of twin 7's second overflow record written over twin 3's")
        << 0 << QList<int> { 3 } << QList<int> {};
    QTest::newRow("twin 3's first next link sent into twin 7's chain")
        << 1 << QList<int> { 3 } << QList<int> {};
    QTest::newRow("twin 3's head sent onto twin 7's first overflow record")
        << 2 << QList<int> { 3 } << QList<int> {};
    QTest::newRow("two next links of other records past the end")
        << 3 << QList<int> { 2, 6 } << QList<int> {};
    // Twin 3's run, which twin 7 reads whole through one bit from its head, loses its pointer
    // while another record's link breaks: twin 7 keeps its chain.
    QTest::newRow("twin 3's head one bit off, another link past the end")
        << 4 << QList<int> { 3, 4 } << QList<int> {};
    // Where the twins' own runs are gone, both end up on one run: neither is cut.
    QTest::newRow("twin 7's first overflow record written over with twin 3's, the others blanked")
        << 5 << QList<int> { 7 } << QList<int> { 3, 7 };
    QTest::newRow("twin 7's head sent onto twin 3's chain, its own overflow records freed")
        << 6 << QList<int> { 7 } << QList<int> { 3, 7 };
    QTest::newRow("three twins on twin 3's chain, the others' overflow records freed")
        << 7 << QList<int> { 7, 8 } << QList<int> { 3, 7, 8 };
    // A deleted twin is kept as whole as a live one (Restore reads it).
    QTest::newRow("deleted twin 7's head sent onto twin 3's chain, its own records freed")
        << 9 << QList<int> { 7 } << QList<int> { 3, 7 };
    // Twin 3's last link, two bits off, leads nowhere one bit from twin 7's last overflow record;
    // twin 7's link there is one bit from twin 3's unreached last one. What twin 7 would read
    // through that is its own text too: it keeps its chain.
    QTest::newRow("twin 3's last link two bits off, one bit from twin 7's last record")
        << 8 << QList<int> { 3 } << QList<int> {};
}

void TestCheckTwins::twinShapes()
{
    QFETCH(int, shape);
    QFETCH(QList<int>, reached);
    QFETCH(QList<int>, copies);
    checktwins::TwinSet s(shape == 7 ? checktwins::Records + 1 : checktwins::Records);
    const QVector<int> a = s.chains[3];
    const QVector<int> b = s.chains[7];
    QCOMPARE(a.size(), 3);
    QCOMPARE(b.size(), 3);
    switch (shape) {
    case 0:
        s.copyOverflow(b[1], a[1]);
        break;
    case 1:
        s.setNext(a[0], b[1]);
        break;
    case 2:
        s.setHead(3, b[0]);
        break;
    case 3:
        s.setNext(s.chains[2].last(), 0x3000);
        s.setNext(s.chains[6].last(), 0x3100);
        break;
    case 4:
        s.setHead(3, a[0] ^ 1);
        s.setNext(s.chains[4].first(), 0x2005);
        break;
    case 5:
        s.copyOverflow(a[0], b[0]);
        for (int v : b.mid(1))
            s.blank(v);
        break;
    case 9:
        QCOMPARE(s.ref.deleteRec(7), 0);
        s.setHead(7, a[0]);
        for (int v : b)
            s.ovf.deleteRec(v);
        break;
    case 7:
        s.setHead(8, a[0]);
        for (int v : s.chains[8])
            s.ovf.deleteRec(v);
        Q_FALLTHROUGH();
    case 6:
        s.setHead(7, a[0]);
        for (int v : b)
            s.ovf.deleteRec(v);
        break;
    case 8:
        QCOMPARE(qPopulationCount(quint16(b[2] ^ a[2])), 1);
        s.setNext(a[1], b[2] ^ 0x200);
        break;
    }
    DataFileCheck c(s.ref, s.ovf, nullptr);
    s.check(&c);
    if (qEnvironmentVariableIsSet("TWINS_LOG"))
        qWarning().noquote() << TestSupport::readAll(s.dir.path() + "/overflow.log");
    const QString notes = c.notes();
    for (int k = 1; k <= s.records; ++k) {
        tagDataItems after;
        QVERIFY2(s.read(k, &after), qPrintable(QString::number(k)));
        const bool same = ChainSetFixture::sameItems(after, s.before[k]);
        if (!reached.contains(k))
            QVERIFY2(same && !c.recordsCut().contains(k),
                qPrintable(QStringLiteral("untouched record %1 changed or cut\n%2").arg(k).arg(notes)));
        // No record holds text that is not its own: what is left of it begins its own items.
        for (int i = 0; i < StoredItemCount; ++i)
            QVERIFY2(s.before[k].item[i].startsWith(after.item[i]),
                qPrintable(QStringLiteral("record %1 holds text not its own\n%2").arg(k).arg(notes)));
    }
    // The twins' own overflow records are still there, or each is given a copy of the one run
    // left: none is cut, and each reads its whole text.
    if (shape != 4 && shape != 8) {
        for (int k = 3; k <= s.records; k += k == 3 ? 4 : 1) {
            tagDataItems after;
            QVERIFY(s.read(k, &after));
            QVERIFY2(!c.recordsCut().contains(k) && ChainSetFixture::sameItems(after, s.before[k]),
                qPrintable(QStringLiteral("twin %1 cut\n%2").arg(k).arg(notes)));
        }
    }
    QCOMPARE(QList<int>(c.recordsGivenCopies().cbegin(), c.recordsGivenCopies().cend()), copies);
    QCOMPARE(notes.contains(QStringLiteral("whole copy")), !copies.isEmpty());
    for (int k : copies)
        QVERIFY2(notes.contains(QStringLiteral("%1 (\"").arg(k)), qPrintable(notes));
    // Each twin has overflow records of its own.
    QSet<int> held;
    for (int k = 1; k <= s.records; ++k) {
        for (int v : s.chainOf(k)) {
            QVERIFY2(!held.contains(v), qPrintable(QString::number(v)));
            held << v;
        }
    }
    DataFileCheck second(s.ref, s.ovf, nullptr);
    QVERIFY2(s.check(&second) == QVector<bool>(4, true), qPrintable(second.notes()));
    QVERIFY(second.recordsGivenCopies().isEmpty());
    for (int k = 1; k <= s.records; ++k) {
        tagDataItems again;
        QVERIFY(s.read(k, &again));
        QVERIFY(reached.contains(k) || ChainSetFixture::sameItems(again, s.before[k]));
    }
}

// The copy a twin is given is a repair like any other: a check stopped at any point leaves
// the files as they were and no journal to play; one let run gives the copy, and a second one
// finds the set sound.
void TestCheckTwins::copyIsPutBackWhenStopped()
{
    checktwins::TwinSet s;
    s.setHead(7, s.chains[3].first());
    for (int v : s.chains[7])
        s.ovf.deleteRec(v);
    const QString path = s.ref.fileName();
    s.ref.closeFile();
    s.ovf.closeFile();
    const auto files = [&]() {
        return QByteArrayList { TestSupport::readAll(path), TestSupport::readAll(s.ovf.fileName()) };
    };
    // A first writing run gives the set its identity, which stays.
    QVERIFY(runDataFileCheck(path, QIODevice::ReadWrite, false, QIODevice::ReadOnly, path,
        s.dir.path(), {}, [](int, int) { return false; })
                .stopped);
    const QByteArrayList before = files();
    int steps = 0;
    runDataFileCheck(path, QIODevice::ReadOnly, false, QIODevice::ReadOnly, path, s.dir.path(), {},
        [&steps](int, int) {
            ++steps;
            return true;
        });
    QVERIFY(steps > 8);
    QCOMPARE(files(), before);
    for (int stopAt = 1; stopAt <= steps; ++stopAt) {
        int calls = 0;
        const DataFileCheckRun run = runDataFileCheck(path, QIODevice::ReadWrite, false,
            QIODevice::ReadOnly, path, s.dir.path(), {},
            [&calls, stopAt](int, int) { return ++calls < stopAt; });
        QVERIFY2(run.stopped, qPrintable(QString::number(stopAt)));
        QVERIFY(run.notWritten.isEmpty());
        QVERIFY2(files() == before, qPrintable(QString::number(stopAt)));
        QVERIFY(!SetJournal::pending(SetJournal::journalPaths(path)));
    }
    QVector<int> copies;
    const DataFileCheckRun run = runDataFileCheck(path, QIODevice::ReadWrite, false,
        QIODevice::ReadOnly, path, s.dir.path(),
        [&copies](const DataFileCheck& c) { copies = c.recordsGivenCopies(); });
    QVERIFY(!run.stopped);
    QVERIFY(run.notWritten.isEmpty());
    QCOMPARE(copies, QVector<int>({ 3, 7 }));
    const DataFileCheckRun again = runDataFileCheck(
        path, QIODevice::ReadWrite, false, QIODevice::ReadOnly, path, s.dir.path());
    QCOMPARE(again.results, QVector<bool>(4, true));
    QVERIFY(s.ref.openFile(QIODevice::ReadOnly) >= 0);
    QVERIFY(s.ovf.openFile(QIODevice::ReadOnly) >= 0);
    for (int k = 1; k <= s.records; ++k) {
        tagDataItems after;
        QVERIFY(s.read(k, &after));
        QVERIFY(k == 7 || ChainSetFixture::sameItems(after, s.before[k]));
        QVERIFY(ChainSetFixture::sameItems(after, s.before[k == 7 ? 3 : k]));
    }
}

// Where the overflow file has no room for the copy, nothing of it stays: the records are left
// as the check found them (cutting them would leave them unreadable), and the check says it
// could not repair them. With room, the copy is written.
void TestCheckTwins::copyNeedsRoom()
{
    checktwins::TwinSet s;
    s.setHead(7, s.chains[3].first());
    for (int v : s.chains[7])
        s.blank(v);
    const int count = s.ovf.recordCount();
    RefHeader h = s.ovf.header();
    h.maxRecords = qint16(count);
    QCOMPARE(s.ovf.writeHeader(h), 0);
    const int freeHead = h.freeHead;
    tagDataItems found[checktwins::Records + 1];
    for (int k = 1; k <= s.records; ++k)
        QVERIFY(s.read(k, &found[k]));
    DataFileCheck c(s.ref, s.ovf, nullptr);
    s.check(&c);
    QVERIFY(!c.allRepaired());
    QVERIFY(c.recordsGivenCopies().isEmpty());
    QCOMPARE(s.ovf.recordCount(), count);
    QCOMPARE(int(s.ovf.header().freeHead), freeHead);
    for (int k = 1; k <= s.records; ++k) {
        tagDataItems after;
        QVERIFY(s.read(k, &after));
        QVERIFY(ChainSetFixture::sameItems(after, found[k]));
    }
    QCOMPARE(s.chainOf(7), s.chains[3]);
    h = s.ovf.header();
    h.maxRecords = RefMaxRecords;
    QCOMPARE(s.ovf.writeHeader(h), 0);
    DataFileCheck roomy(s.ref, s.ovf, nullptr);
    s.check(&roomy);
    QVERIFY(roomy.allRepaired());
    QCOMPARE(roomy.recordsGivenCopies(), QVector<int>({ 3, 7 }));
    QVERIFY(roomy.recordsCut().isEmpty());
    for (int k = 1; k <= s.records; ++k) {
        tagDataItems after;
        QVERIFY(s.read(k, &after));
        QVERIFY(ChainSetFixture::sameItems(after, s.before[k]));
    }
    DataFileCheck second(s.ref, s.ovf, nullptr);
    QCOMPARE(s.check(&second), QVector<bool>(4, true));
}

// Seeded damage in the twin set: one to three pointers of chains with a flipped bit (low bits
// more often, as they keep a pointer inside the file) or one twin's overflow record written
// over the other's. An oracle knows the records the damage reached (a changed pointer of theirs, an
// overflow record of theirs written over, or a changed pointer's walk running into their
// chain): every other record keeps its text and is cut nowhere, and no record holds text that
// is not its own (a twin's is its own).
void TestCheckTwins::seededDamage_data()
{
    QTest::addColumn<quint32>("first");
    QTest::addColumn<quint32>("last");
    QTest::newRow("seeds 1 to 400") << 1u << 400u;
    // Seeds of a wider search where a record short of its chain, or one whose letters break off
    // into it, kept another record's overflow records as its own.
    for (quint32 seed : { 839u, 911u, 1036u, 1098u, 1984u, 4668u, 5201u })
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed << seed;
    // TWINS_SEEDS=first-last runs a wider search by hand.
    if (qEnvironmentVariableIsSet("TWINS_SEEDS")) {
        const QStringList r = qEnvironmentVariable("TWINS_SEEDS").split(QLatin1Char('-'));
        QTest::newRow("seeds from TWINS_SEEDS") << r.first().toUInt() << r.last().toUInt();
    }
}

void TestCheckTwins::seededDamage()
{
    QFETCH(quint32, first);
    QFETCH(quint32, last);
    int untouchedCut = 0;
    int foreign = 0;
    int named = 0;
    int cases = 0;
    QStringList failures;
    for (quint32 seed = first; seed <= last; ++seed) {
        checktwins::TwinSet s;
        QRandomGenerator random(seed);
        QVector<int> inUse;
        for (int k = 1; k <= checktwins::Records; ++k)
            inUse += s.chains[k];
        QVector<int> withChain;
        for (int k = 1; k <= checktwins::Records; ++k) {
            if (!s.chains[k].isEmpty())
                withChain << k;
        }
        const int count = 1 + int(random.bounded(3));
        QSet<int> reached;
        QSet<int> changedOverflow;
        QVector<int> newWalkStarts;
        QSet<QPair<int, int>> pointersSeen;
        bool swapped = false;
        QVector<QPair<int, int>> changed; // (pointer id, old value): id > 0 head of k, < 0 next of -v
        for (int d = 0; d < count; ++d) {
            // A misdirected write between the twins: one's overflow record over the other's.
            const bool copy = random.bounded(4) == 0;
            if (copy) {
                const int at = int(random.bounded(3));
                const bool seventh = random.bounded(2);
                const int from = (seventh ? s.chains[7] : s.chains[3])[at];
                const int to = (seventh ? s.chains[3] : s.chains[7])[at];
                s.copyOverflow(from, to);
                changedOverflow << to;
                newWalkStarts << s.next(to);
                continue;
            }
            const int bit = random.bounded(2) ? int(random.bounded(4)) : int(random.bounded(16));
            if (random.bounded(2)) {
                const int k = withChain[int(random.bounded(withChain.size()))];
                const int old = s.head(k);
                s.setHead(k, qint16(quint16(old ^ (1u << bit))));
                reached << k;
                changed << qMakePair(k, old);
                newWalkStarts << s.head(k);
            } else {
                const int v = inUse[int(random.bounded(inUse.size()))];
                const int old = s.next(v);
                s.setNext(v, qint16(quint16(old ^ (1u << bit))));
                changedOverflow << v;
                changed << qMakePair(-v, old);
                newWalkStarts << s.next(v);
            }
        }
        // Two pointers that took each other's values leave a sound set no check can tell.
        for (int i = 0; i < changed.size(); ++i) {
            for (int j = i + 1; j < changed.size(); ++j) {
                const auto value = [&s](int id) { return id > 0 ? s.head(id) : s.next(-id); };
                swapped = swapped
                    || (value(changed[i].first) == changed[j].second
                        && value(changed[j].first) == changed[i].second);
            }
        }
        if (swapped)
            continue;
        for (int k = 1; k <= checktwins::Records; ++k) {
            for (int v : s.chains[k]) {
                if (changedOverflow.contains(v))
                    reached << k;
            }
        }
        QSet<int> walkedTo;
        for (int start : newWalkStarts) {
            for (int v = start, steps = 0; v >= 1 && v <= s.ovf.recordCount() && steps < 20;
                 ++steps, v = s.next(v))
                walkedTo << v;
        }
        for (int k = 1; k <= checktwins::Records; ++k) {
            for (int v : s.chains[k]) {
                if (walkedTo.contains(v))
                    reached << k;
            }
        }
        ++cases;
        DataFileCheck c(s.ref, s.ovf, nullptr);
        s.check(&c);
        for (int k = 1; k <= checktwins::Records; ++k) {
            tagDataItems after;
            if (!s.read(k, &after)) {
                failures << QStringLiteral("seed %1: record %2 unreadable").arg(seed).arg(k);
                continue;
            }
            bool own = true;
            for (int i = 0; i < StoredItemCount; ++i)
                own = own && s.before[k].item[i].startsWith(after.item[i]);
            if (!own) {
                ++foreign;
                failures << QStringLiteral("seed %1: record %2 holds text not its own").arg(seed).arg(k);
            }
            if (!reached.contains(k)
                && (!ChainSetFixture::sameItems(after, s.before[k]) || c.recordsCut().contains(k))) {
                ++untouchedCut;
                failures << QStringLiteral("seed %1: untouched record %2 cut").arg(seed).arg(k);
            }
            // Where a story in which an untouched record holds a run nothing points to costs
            // as few changed bits, it keeps its text and is named.
            if (c.recordsKeptInDoubt().contains(k))
                ++named;
        }
        // What the first check kept, a second one keeps: it cuts nothing more.
        DataFileCheck second(s.ref, s.ovf, nullptr);
        s.check(&second);
        if (!second.recordsCut().isEmpty())
            failures << QStringLiteral("seed %1: a second check cut records").arg(seed);
    }
    qInfo("%d damaged sets: %d untouched records cut, %d records with text not their own, %d "
          "kept whole and named",
        cases, untouchedCut, foreign, named);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    QVERIFY(cases >= int(last - first + 1) * 3 / 4);
}

// Text of an overflow record begins after its two words.
static constexpr int PieceText = 4;

void TestCheckTwins::landedWriteIsNamed_data()
{
    QTest::addColumn<bool>("noted");
    QTest::addColumn<bool>("taken"); // noted by the taker, from the writer's journal
    QTest::newRow("the writer noted its last write") << true << false;
    QTest::newRow("the taker noted the writer's journal") << true << true;
    QTest::newRow("no note: the same-length bytes read whole") << false << false;
}

// A writer taken over while inside a write lands it on the taker's files: an overflow record
// of record 3 gets same-length text that reads whole. The writer's note beside the set makes
// the check name record 3 (and no other), and the note goes once named.
void TestCheckTwins::landedWriteIsNamed()
{
    QFETCH(bool, noted);
    QFETCH(bool, taken);
    checktwins::TwinSet s;
    const int v = s.chains[3][1];
    QByteArray piece(OvfRecordLength, '\0');
    QVERIFY(s.ovf.getRec(piece.data(), OvfRecordLength, v) >= 0);
    for (int b = PieceText; b < OvfRecordLength; ++b) {
        if (piece[b] == 'd')
            piece[b] = 'x';
    }
    QVERIFY(s.ovf.putRec(piece.constData(), OvfRecordLength, v) >= 0);
    const QString notePath = SetJournal::landedWritesPath(s.ref.fileName());
    if (noted) {
        const qint64 at = qint64(v) * s.ovf.addressLength() + PieceText;
        const QByteArray range = "1 " + QByteArray::number(at) + " "
            + QByteArray::number(OvfRecordLength - PieceText) + "\n";
        // The taker notes a whole journal: past the records file's end too, where nothing
        // lies, and the index, made again.
        const QByteArray when = "taken 2024-05-10T09:30:00Z ";
        QVERIFY(TestSupport::writeAll(notePath,
            taken ? when + range + when + "0 " + QByteArray::number(qint64(1) << 30) + " end\n"
                    + when + "2 0 end\n"
                  : range));
    }
    DataFileCheck c(s.ref, s.ovf, nullptr);
    QCOMPARE(s.check(&c), QVector<bool>(4, true));
    tagDataItems after;
    QVERIFY(s.read(3, &after));
    QVERIFY(!ChainSetFixture::sameItems(after, s.before[3]));
    QCOMPARE(c.recordsLanded(), noted ? QVector<int> { 3 } : QVector<int> {});
    QCOMPARE(c.recordsTakenOver(), taken ? QVector<int> { 3 } : QVector<int> {});
    QCOMPARE(c.notes().contains(QStringLiteral("went on writing")), noted && !taken);
    QCOMPARE(c.notes().contains(QStringLiteral("cannot be known beyond them")), taken);
    QCOMPARE(c.notes().contains(QStringLiteral("2024-05-10 09:30:00")), taken);
    // Named for removal once the repairs are on the disk (the check's run removes it then).
    QCOMPARE(c.landedNoteNamed(), noted ? notePath : QString());
    if (noted)
        QVERIFY(QFile::remove(c.landedNoteNamed()));
    DataFileCheck second(s.ref, s.ovf, nullptr);
    s.check(&second);
    QVERIFY(second.recordsLanded().isEmpty());
}

void TestCheckTwins::hostileLandedNote_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<QVector<int>>("taken"); // the records named as reached after a take-over
    QTest::newRow("a pipe in the note's place") << 0 << QVector<int> {};
    QTest::newRow("megabytes of lines, each over every record") << 1 << QVector<int> { 1, 2, 3, 4, 5, 6, 7 };
    QTest::newRow("a hundred thousand take-overs, each at its own time") << 2 << QVector<int> { 2 };
    QTest::newRow("megabytes of blanks and one line") << 3 << QVector<int> { 2 };
}

// A note beside the set that no program of this system wrote: a pipe is not waited on, many
// lines are read once each, and many times make no message of megabytes.
void TestCheckTwins::hostileLandedNote()
{
    QFETCH(int, shape);
    QFETCH(QVector<int>, taken);
    checktwins::TwinSet s;
    const QString notePath = SetJournal::landedWritesPath(s.ref.fileName());
    const qint64 step = s.ref.addressLength();
    if (shape == 0) {
        QCOMPARE(::mkfifo(QFile::encodeName(notePath).constData(), 0600), 0);
    } else if (shape == 1) {
        const QByteArray line = "taken 2024-05-10T09:30:00Z 0 0 end\n";
        QByteArray bytes;
        while (bytes.size() < (1 << 23) - line.size())
            bytes += line;
        QVERIFY(TestSupport::writeAll(notePath, bytes));
    } else if (shape == 3) {
        QByteArray bytes(1 << 22, ' ');
        for (int i = 0; i < bytes.size(); i += 2)
            bytes[i] = '7';
        bytes += "\ntaken 2024-05-10T09:30:00Z 0 " + QByteArray::number(2 * step) + " 1\n";
        QVERIFY(TestSupport::writeAll(notePath, bytes));
    } else {
        QByteArray bytes;
        const QDateTime from(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
        for (int i = 0; i < 100000; ++i)
            bytes += "taken " + from.addSecs(i).toString(Qt::ISODate).toLatin1() + " 0 "
                + QByteArray::number(2 * step) + " 1\n";
        QVERIFY(TestSupport::writeAll(notePath, bytes));
    }
    DataFileCheck c(s.ref, s.ovf, nullptr);
    s.check(&c);
    QCOMPARE(c.recordsTakenOver(), taken);
    QVERIFY2(c.notes().size() < 4000, qPrintable(QString::number(c.notes().size())));
    // A pipe is no note: it stays where it is, and no record is named for it.
    QVERIFY(QFileInfo(notePath).exists());
    QCOMPARE(c.landedNoteNamed().isEmpty(), shape == 0);
    QVERIFY(c.recordsLanded() == taken);
}

VORN_TEST_GUILESS_MAIN(TestCheckTwins)
#include "tst_checktwins.moc"
