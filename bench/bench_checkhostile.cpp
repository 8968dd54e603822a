// Hostile damage on a full set: the check must end quickly and a second check be clean.
// Usage: bench_checkhostile [case|all] [records]. Pass 0 reads the damaged set before any
// check, passes 1 and 2 run the check; each pass counts the records whose title is not
// theirs or whose long text is longer than their own or of another letter (another's).
#include "datafile.h"
#include "datafilecheck.h"
#include "recordimage.h"
#include "refheader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace
{
// Replaced by the second argument before the set is built; the damage cases and the final scan
// loop up to it.
int Records = 30000;

// The contents follow from the number alone, so the scan in main can work out again what record k
// held before the damage.
tagDataItems itemsOf(int k)
{
    tagDataItems items;
    items.item[0] = QStringLiteral("24/05/10");
    items.item[1] = QStringLiteral("Author%1 A, Other B").arg(k);
    items.item[2] = QStringLiteral("A title of record %1").arg(k);
    items.item[3] = QStringLiteral("Journal");
    // Length and letter both vary with k, so that a foreign text shows. Record 3 has 2150 units of
    // 'd'. Record 81 also has 'd' but 2600 units, so its text in record 3 is told by the length
    // alone.
    if (k % 3 == 0)
        items.item[11] = QString(800 + (k % 7) * 450, QChar(u'a' + k % 26));
    return items;
}

// Writes the overflow chain before the record itself, since the record's image must already hold
// the number of the chain's first record when it is added.
void add(DataFile& ref, DataFile& ovf, const tagDataItems& items)
{
    tagRefData image;
    const quint16 head[4] = { 0, 0, 0, 0 };
    const int length = encodeImage(items, head, 2, items.item[0], &image);
    QVector<int> chain;
    const int first = writeOverflowChain(ovf, image, length, {}, &chain);
    // A negative result is stored as 0, which the damage cases take for a record without a chain.
    image.setUnit(UnitFirstOverflow, quint16(qMax(first, 0)));
    ref.addRec(image.bytes, RefRecordLength, false);
}

bool copySet(const QString& from, const QString& to)
{
    for (const char* suffix : { ".ref", ".ovf" }) {
        // QFile::copy does not overwrite an existing file, so an older copy has to go first.
        QFile::remove(to + QLatin1String(suffix));
        if (!QFile::copy(from + QLatin1String(suffix), to + QLatin1String(suffix)))
            return false;
    }
    return true;
}

// Reads the whole record, changes one 16-bit word and writes the record back, so the rest of it
// stays as it was. The offset is in bytes, hence the factor 2 where callers pass
// UnitFirstOverflow, which counts 16-bit units.
void setWord(DataFile& file, int length, int n, int offset, int value)
{
    QByteArray r(length, '\0');
    file.getRec(r.data(), length, n);
    putWord(r.data(), offset, qint16(value));
    file.putRec(r.constData(), length, n);
}
int word(DataFile& file, int length, int n, int offset)
{
    QByteArray r(length, '\0');
    file.getRec(r.data(), length, n);
    return getWord(r.constData(), offset);
}
} // namespace

// Builds one sound set, then gives each chosen case its own copy to damage. The three passes
// reopen that copy one after another, so pass 2 checks what pass 1 left behind.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Unbuffered, so the lines printed so far are visible even if a check hangs or crashes.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc > 2)
        Records = atoi(argv[2]);
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("base"));
    int overflowRecords = 0;
    {
        // The scope ends both file objects before copySet reads the files by name.
        DataFile ref;
        DataFile ovf;
        ref.setFileName(base + QStringLiteral(".ref"));
        ovf.setFileName(base + QStringLiteral(".ovf"));
        RefHeader h;
        ref.createFile(h, RefRecordLength);
        ovf.createFile(h, OvfRecordLength);
        for (int k = 1; k <= Records; ++k)
            add(ref, ovf, itemsOf(k));
        overflowRecords = ovf.recordCount();
    }
    std::printf("set: %d records, %d overflow records\n", Records, overflowRecords);
    // The fixed seed makes runs repeatable. The cases share the generator, so a later random case
    // run by itself draws other numbers than it does within "all".
    QRandomGenerator random(7);
    using Damage = std::function<void(DataFile&, DataFile&, const QString&)>;
    // Byte offset of the link to the next overflow record of a chain. The free-loop cases write
    // the word at offset 0 instead and leave this link alone.
    const int OvfNext = 2;
    // The name selects the case on the command line, names its copy of the set and labels the
    // output. The functions hold references to main's locals, such as the generator and the
    // overflow count.
    const QVector<QPair<const char*, Damage>> cases = {
        { "every-pointer-flipped",
            [&](DataFile& ref, DataFile& ovf, const QString&) {
                // Only the low five bits are flipped, so a head moves by at most 16 and mostly
                // lands on another chain: 100 with bit 2 flipped is 96. A head of 1 with bit 0
                // flipped becomes 0 and loses its chain.
                for (int r = 1; r <= Records; ++r) {
                    int h = word(ref, RefRecordLength, r, 2 * UnitFirstOverflow);
                    if (h > 0)
                        setWord(ref, RefRecordLength, r, 2 * UnitFirstOverflow,
                            h ^ (1 << random.bounded(5)));
                }
                // Links of 0 are flipped as well, so the end of a chain runs on to a record
                // between 1 and 16384. Bit 15, the sign, is left alone.
                for (int v = 1; v <= overflowRecords; ++v)
                    setWord(ovf, OvfRecordLength, v, OvfNext,
                        word(ovf, OvfRecordLength, v, OvfNext) ^ (1 << random.bounded(15)));
            } },
        { "every-pointer-flipped-lowbit",
            [&](DataFile& ref, DataFile& ovf, const QString&) {
                // Flipping bit 0 swaps neighbours: 6 becomes 7 and 7 becomes 6. A pointer of 1
                // becomes 0, an end; pointers that are 0 already are left alone.
                for (int r = 1; r <= Records; ++r) {
                    int h = word(ref, RefRecordLength, r, 2 * UnitFirstOverflow);
                    if (h > 0)
                        setWord(ref, RefRecordLength, r, 2 * UnitFirstOverflow, h ^ 1);
                }
                for (int v = 1; v <= overflowRecords; ++v) {
                    int n = word(ovf, OvfRecordLength, v, OvfNext);
                    if (n > 0)
                        setWord(ovf, OvfRecordLength, v, OvfNext, n ^ 1);
                }
            } },
        { "all-heads-1",
            [&](DataFile& ref, DataFile&, const QString&) {
                for (int r = 1; r <= Records; ++r)
                    if (word(ref, RefRecordLength, r, 2 * UnitFirstOverflow) > 0)
                        setWord(ref, RefRecordLength, r, 2 * UnitFirstOverflow, 1);
            } },
        { "all-heads-random",
            [&](DataFile& ref, DataFile&, const QString&) {
                // The 1 + keeps the draw within 1 to overflowRecords, so each head is a possible
                // record number, though several records may draw the same one.
                for (int r = 1; r <= Records; ++r)
                    if (word(ref, RefRecordLength, r, 2 * UnitFirstOverflow) > 0)
                        setWord(ref, RefRecordLength, r, 2 * UnitFirstOverflow,
                            1 + random.bounded(overflowRecords));
            } },
        { "all-next-1",
            [&](DataFile&, DataFile& ovf, const QString&) {
                // Record 1 links to itself too, so whatever chain is followed ends up circling
                // there.
                for (int v = 1; v <= overflowRecords; ++v)
                    setWord(ovf, OvfRecordLength, v, OvfNext, 1);
            } },
        { "all-next-self",
            [&](DataFile&, DataFile& ovf, const QString&) {
                for (int v = 1; v <= overflowRecords; ++v)
                    setWord(ovf, OvfRecordLength, v, OvfNext, v);
            } },
        { "all-next-zero",
            [&](DataFile&, DataFile& ovf, const QString&) {
                // Cuts each chain after its first record; the overflow records behind it are no
                // longer linked from anywhere.
                for (int v = 1; v <= overflowRecords; ++v)
                    setWord(ovf, OvfRecordLength, v, OvfNext, 0);
            } },
        { "ovf-free-loop",
            [&](DataFile&, DataFile& ovf, const QString&) {
                // The remainder closes the ring: with 5 records the links are 2, 3, 4, 5 and 1.
                // Setting the free head to 1 then leads into it.
                for (int v = 1; v <= overflowRecords; ++v)
                    setWord(ovf, OvfRecordLength, v, 0, v % overflowRecords + 1);
                ovf.header().freeHead = 1;
                ovf.writeHeader();
            } },
        { "ref-free-loop",
            [&](DataFile& ref, DataFile&, const QString&) {
                // The same ring in the records file, through records that are all in use.
                for (int r = 1; r <= Records; ++r)
                    setWord(ref, RefRecordLength, r, 0, r % Records + 1);
                ref.header().freeHead = 1;
                ref.writeHeader();
            } },
        { "ovf-zeros",
            [&](DataFile&, DataFile& ovf, const QString&) {
                QByteArray z(OvfRecordLength, '\0');
                for (int v = 1; v <= overflowRecords; ++v)
                    ovf.putRec(z.constData(), OvfRecordLength, v);
            } },
        { "ref-zeros",
            [&](DataFile& ref, DataFile&, const QString&) {
                // Only the records are blanked; the header still gives the full count.
                QByteArray z(RefRecordLength, '\0');
                for (int r = 1; r <= Records; ++r)
                    ref.putRec(z.constData(), RefRecordLength, r);
            } },
        { "ovf-32767",
            [&](DataFile&, DataFile& ovf, const QString&) {
                // Grows the file to one slot more than the 32767 records the header then claims,
                // the highest number a signed 16-bit link can hold.
                ovf.file().resize(qint64(32768) * OvfRecordLength);
                ovf.header().recordCount = 32767;
                ovf.writeHeader();
            } },
        { "ovf-loop-chains",
            [&](DataFile& ref, DataFile& ovf, const QString&) {
                // every chain's last record links to its own first
                for (int r = 1; r <= Records; ++r) {
                    int h = word(ref, RefRecordLength, r, 2 * UnitFirstOverflow);
                    if (h <= 0)
                        continue;
                    int v = h, last = h;
                    // last trails v by one step and so stops on the record whose link ended the
                    // chain. For 7, 8, 9 it is 9, which then links back to 7; a chain of one
                    // record links to itself. The limit of 40 steps keeps the walk finite should
                    // it meet a loop.
                    for (int i = 0; v > 0 && i < 40; ++i) {
                        last = v;
                        v = word(ovf, OvfRecordLength, v, OvfNext);
                    }
                    setWord(ovf, OvfRecordLength, last, OvfNext, h);
                }
            } },
        { "every-5th-head-to-next",
            [&](DataFile& ref, DataFile&, const QString&) {
                // each broken record points to the chain of the next record with overflow
                int prev = 0;
                for (int r = 1; r <= Records; ++r) {
                    int h = word(ref, RefRecordLength, r, 2 * UnitFirstOverflow);
                    if (h <= 0)
                        continue;
                    // Overflow belongs to multiples of 3, so r / 3 numbers those records 1, 2, 3
                    // and so on. At r = 15 record 12 is given 15's head: both now share one chain,
                    // and 12's own chain has no head pointing to it.
                    if (prev && (r / 3) % 5 == 0)
                        setWord(ref, RefRecordLength, prev, 2 * UnitFirstOverflow, h);
                    prev = r;
                }
            } },
        { "ovf-all-copies",
            [&](DataFile&, DataFile& ovf, const QString&) {
                // every overflow record written over with one that links on into a chain
                int source = 1;
                // Looks for the first record that has a successor. The bound keeps source a valid
                // number even if none has.
                while (source < overflowRecords && word(ovf, OvfRecordLength, source, OvfNext) <= 0)
                    ++source;
                QByteArray r(OvfRecordLength, '\0');
                ovf.getRec(r.data(), OvfRecordLength, source);
                // The source's successor is overwritten too, so its copy links to itself and
                // chains end in a loop there.
                for (int v = 1; v <= overflowRecords; ++v) {
                    if (v != source)
                        ovf.putRec(r.constData(), OvfRecordLength, v);
                }
            } },
        { "misdirected-writes",
            [&](DataFile&, DataFile& ovf, const QString&) {
                // one overflow record in a hundred written over another, both drawn at random
                QByteArray r(OvfRecordLength, '\0');
                // The copy brings its link along, so the overwritten record's chain continues into
                // the other's. Where both draws are equal nothing changes.
                for (int i = 0; i < overflowRecords / 100; ++i) {
                    const int from = 1 + int(random.bounded(overflowRecords));
                    const int to = 1 + int(random.bounded(overflowRecords));
                    ovf.getRec(r.data(), OvfRecordLength, from);
                    ovf.putRec(r.constData(), OvfRecordLength, to);
                }
            } },
    };
    // Without an argument, or with "all", each case runs; otherwise only the one whose name
    // matches exactly.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    for (const auto& c : cases) {
        if (!only.isEmpty() && only != QLatin1String("all") && only != QLatin1String(c.first))
            continue;
        const QString path = dir.filePath(QString::fromLatin1(c.first));
        if (!copySet(base, path))
            return 1;
        {
            // The damage is done through file objects of its own, closed before the passes, so
            // that these start from what is in the files.
            DataFile ref;
            DataFile ovf;
            ref.setFileName(path + QStringLiteral(".ref"));
            ovf.setFileName(path + QStringLiteral(".ovf"));
            ref.openFile(QIODevice::ReadWrite);
            ovf.openFile(QIODevice::ReadWrite);
            c.second(ref, ovf, path);
            ref.closeFile();
            ovf.closeFile();
        }
        for (int pass = 0; pass <= 2; ++pass) {
            DataFile ref;
            DataFile ovf;
            ref.setFileName(path + QStringLiteral(".ref"));
            ovf.setFileName(path + QStringLiteral(".ovf"));
            if (ref.openFile(QIODevice::ReadWrite) != int(QIODevice::ReadWrite)
                || ovf.openFile(QIODevice::ReadWrite) != int(QIODevice::ReadWrite))
                return 1;
            QElapsedTimer timer;
            timer.start();
            DataFileCheck check(ref, ovf, nullptr);
            // Pass 0 runs no check, so its four flags print as 1 whatever the damage, and its time
            // covers little more than setting up the check object.
            QVector<bool> sound(4, true);
            if (pass > 0)
                sound = check.checkDataFiles(QStringLiteral("run"), dir.path());
            const double seconds = timer.nsecsElapsed() / 1e9;
            std::printf("%-28s pass %d: %7.3f s sound %d%d%d%d cut %d relinked %d listed %d\n",
                c.first, pass, seconds, int(sound[0]), int(sound[1]), int(sound[2]), int(sound[3]),
                int(check.recordsCut().size()), int(check.recordsRelinked().size()),
                int(check.recordsListed().size()));
            // Pass 2 is judged by its check line alone; its records are not read back.
            if (pass == 1 || pass == 0) {
                int other = 0, unreadable = 0, lost = 0, same = 0, unnamed = 0;
                // Records the check names for the user to look at.
                const auto named = [&](int r) {
                    // A record counts as named if it is in at least one of these lists. They are
                    // consulted only after pass 1, as pass 0 has not run the check.
                    return check.recordsCut().contains(r) || check.recordsKeptInDoubt().contains(r)
                        || check.recordsRelinked().contains(r)
                        || check.recordsSkipping().contains(r)
                        || check.recordsGivenCopies().contains(r);
                };
                for (int r = 1; r <= Records; ++r) {
                    tagRefData image;
                    image.clear();
                    tagDataItems items;
                    QVector<int> chain;
                    int valid = 0;
                    // The order matters: the chain is found through the head in the image just
                    // read, and decoding needs the valid length the chain gave. The first step
                    // that fails makes the record unreadable.
                    if (ref.getRec(image.bytes, RefRecordLength, r) < 0
                        || readOverflowChain(ovf, &image, &chain, &valid) != ImageOk
                        || decodeImage(image, valid, QStringLiteral("JBCDEFGHIL"), &items)
                            != ImageOk) {
                        ++unreadable;
                        continue;
                    }
                    const tagDataItems want = itemsOf(r);
                    // A wrong title settles the record as another's, and its long text is not
                    // looked at.
                    if (items.item[2] != want.item[2]) {
                        ++other;
                        unnamed += pass == 1 && !named(r) ? 1 : 0;
                        if (other < 4)
                            std::printf("  record %d title %s\n", r, qPrintable(items.item[2]));
                        continue;
                    }
                    const QString& t = items.item[11];
                    // Two records in three have no long text; for them, an empty one counts as
                    // whole.
                    if (t == want.item[11])
                        ++same;
                    else if (!t.isEmpty()
                        && (t.size() > want.item[11].size()
                            || (want.item[11].isEmpty() || t.at(0) != want.item[11].at(0)))) {
                        ++other;
                        unnamed += pass == 1 && !named(r) ? 1 : 0;
                        // The counter is shared with wrong titles, so details stop after the first
                        // few of both kinds together.
                        if (other < 6)
                            std::printf(
                                "  record %d has other text: %d units of '%c' (own %d of '%c')\n",
                                r, int(t.size()), t.at(0).toLatin1(), int(want.item[11].size()),
                                want.item[11].isEmpty() ? '-' : want.item[11].at(0).toLatin1());
                    } else
                        ++lost;
                }
                // Each record falls into exactly one of these four groups, so they add up to
                // Records.
                std::printf("  whole %d, cut/lost %d, unreadable %d, OTHER'S TEXT %d", same, lost,
                    unreadable, other);
                // The notes then say that records not named may hold another's text.
                const bool told = check.notes().contains(QStringLiteral("damaged in too many places"));
                if (pass == 1)
                    std::printf(", not named %d%s", unnamed, told ? " (told: too many places)" : "");
                std::printf("\n");
            }
            ref.closeFile();
            ovf.closeFile();
        }
    }
    // The exit code does not reflect the counts; it is 1 only when a copy cannot be made or
    // opened. The results are to be read from the output.
    return 0;
}
