// Naming: the records the check changed, kept in doubt or found reached by a late write,
// in the log and in the notes for the user.
#include "checkparts.h"
#include "datafile.h"
#include "datafilecheck.h"
#include "filelocks.h"
#include "indexentries.h"
#include "recordimage.h"
#include "refheader.h"
#include "setjournal.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <unistd.h>

using namespace CheckParts;

// After the relinking: a record that reads whole through a chain of its own, into which an
// overflow record in use that no chain reaches links, may have lost the text a pointer
// skipped, however many of its bits changed. It is named, never linked again: which of the
// two pointers is wrong cannot be told.
void DataFileCheck::nameSkippingRecords()
{
    const int records = refInfo.size() - 1;
    const int overflows = ovfInfo.size() - 1;
    if (!repairing || records == 0 || overflows == 0)
        return;
    // The record whose walk reaches each overflow record; -1 where more than one does.
    QVector<int> owner(overflows + 1, 0);
    QVector<QVector<int>> walked(records + 1);
    QVector<bool> ended(records + 1, false);
    for (int r = 1; r <= records; ++r) {
        QVector<int>& chain = walked[r];
        int n = textInRecord[r] ? 0 : int(rawHead[r]);
        while (n >= 1 && n <= overflows && ovfInfo[n].link == 0 && owner[n] != r
            && chain.size() < chainLimit()) {
            chain.append(n);
            owner[n] = owner[n] == 0 ? r : -1;
            n = ovfInfo[n].next;
        }
        ended[r] = chain.isEmpty() ? rawHead[r] == 0 : n == -1;
    }
    // Per overflow record: the one in use that no walk reaches and that links to it (-1 where
    // more than one does), so that a run of them is followed back to its start.
    QVector<int> before(overflows + 1, 0);
    for (int v = 1; v <= overflows; ++v) {
        const int n = ovfInfo[v].next;
        if (ovfInfo[v].link != 0 || owner[v] != 0 || n < 1 || n > overflows || n == v)
            continue;
        before[n] = before[n] == 0 ? v : -1;
    }
    for (int r = 1; r <= records; ++r) {
        const QVector<int>& chain = walked[r];
        if (skippedRecords.contains(r) || !ended[r])
            continue;
        bool skipped = false;
        for (int p = 0; !skipped && p < chain.size(); ++p) {
            // The run of unreached records ending in the record the pointer at p reaches: the
            // record is named only when it reads whole with the run put back in too, as it
            // did before a pointer skipped it.
            QVector<int> run;
            for (int u = before[chain[p]]; u > 0 && owner[u] == 0 && !run.contains(u)
                 && chain.size() + run.size() < chainLimit();
                 u = before[u]) {
                run.prepend(u);
                skipped = decodesWhole(r, chain.mid(0, p) + run + chain.mid(p));
                if (skipped)
                    break;
            }
        }
        // A pointer one bit from an unreached run whose own last link was damaged too, one bit
        // from the record the pointer reaches now.
        for (int p = 0; !skipped && p < chain.size(); ++p) {
            for (int b = 0; !skipped && b < 16; ++b) {
                const int u = chain[p] ^ (1 << b);
                if (u < 1 || u > overflows || ovfInfo[u].link != 0 || owner[u] != 0)
                    continue;
                QVector<int> run;
                int n = u;
                while (n >= 1 && n <= overflows && ovfInfo[n].link == 0 && owner[n] == 0
                    && !run.contains(n) && chain.size() + run.size() < chainLimit()) {
                    run << n;
                    n = ovfInfo[n].next;
                }
                const bool inUse = n >= 1 && n <= overflows && ovfInfo[n].link == 0;
                const int apart = quint16(n) ^ quint16(chain[p]);
                if (inUse || n == -1 || apart == 0 || (apart & (apart - 1)) != 0)
                    continue;
                skipped = decodesWhole(r, chain.mid(0, p) + run + chain.mid(p));
            }
        }
        if (!skipped)
            continue;
        // One that does not read whole as it is gets written again from its items, which
        // leaves out what the skipped records held: it is cut.
        if (!decodesWhole(r, chain)) {
            noteCut(r);
            QString line = tr("Record [%1]: overflow records no record uses lead from a link "
                              "of its chain back into it; what they held is not in the "
                              "record, which is cut.")
                               .arg(r);
            writeLog(line);
            continue;
        }
        nameSkipping(r);
    }
}

namespace
{
// What a note of landed writes says, line by line: per kind (0: a write that landed, 1: one
// that may have, after a take-over) and file (0: records, 1: overflow), the ranges as counts
// of ranges beginning and ending at each record, so that however many lines there are, each
// record is looked at once; whether the index was reached; and the times of the take-overs,
// a few of them shown (a note may hold any number).
struct LandedNote {
    LandedNote(int records, int overflows, const int steps[2])
        : counts { records, overflows }
        , step { steps[0], steps[1] }
    {
        for (auto& kind : spans) {
            kind[0].fill(0, qMax(0, records) + 2);
            kind[1].fill(0, qMax(0, overflows) + 2);
        }
    }
    void readLine(const QByteArray& line);
    bool readTime(const QByteArray& time);
    QVector<int> spans[2][2];
    bool index[2] = { false, false };
    QStringList takenAt;
    QSet<QByteArray> timesSeen;
    bool moreTimes = false;
    const int counts[2];
    const int step[2];
};

constexpr int ShownTimes = 3;

// False when time is no time.
bool LandedNote::readTime(const QByteArray& time)
{
    if (timesSeen.contains(time))
        return true;
    const QDateTime when = QDateTime::fromString(QString::fromLatin1(time), Qt::ISODate);
    if (!when.isValid())
        return false;
    timesSeen.insert(time);
    if (takenAt.size() < ShownTimes)
        takenAt
            << when.toLocalTime().toString(Qt::ISODate).replace(QLatin1Char('T'), QLatin1Char(' '));
    else
        moreTimes = true;
    return true;
}

void LandedNote::readLine(const QByteArray& line)
{
    QList<QByteArray> parts = line.simplified().split(' ');
    const int kind = parts.size() == 5 && parts[0] == "taken" ? 1 : 0;
    if (kind == 1) {
        if (!readTime(parts[1]))
            return;
        parts = parts.mid(2);
    }
    bool ok[3] = { false, false, false };
    if (parts.size() != 3)
        return;
    const int id = parts[0].toInt(&ok[0]);
    const qint64 at = parts[1].toLongLong(&ok[1]);
    const bool toEnd = kind == 1 && parts[2] == "end";
    const qint64 length = toEnd ? (qint64(1) << 40) : parts[2].toLongLong(&ok[2]);
    if (!ok[0] || !ok[1] || !(ok[2] || toEnd) || at < 0 || length <= 0 || length > (qint64(1) << 40)
        || at > (qint64(1) << 40))
        return;
    if (id == 2) {
        index[kind] = true;
        return;
    }
    if (id != 0 && id != 1)
        return;
    if (step[id] <= 0)
        return;
    const qint64 first = qMax<qint64>(1, at / step[id]);
    const qint64 last = qMin<qint64>(counts[id], (at + length - 1) / step[id]);
    if (first > last)
        return;
    ++spans[kind][id][int(first)];
    --spans[kind][id][int(last) + 1];
}
} // namespace

// A writer that went on after another took the set over noted beside it where its last
// write went: the taker's text there may be torn with same-length bytes that read whole. A
// taker of a writer that may still have been writing noted ("taken <time> ...") every range
// that writer's journal said its last write could reach ("end": to the file's end). The
// records reached (for the overflow file, the records whose chain holds what was reached) are
// named; the note goes once a check that could write has named them.
void DataFileCheck::nameLandedWrites()
{
    // Only a regular file is read, never waiting: a pipe in its place is no note.
    const QString notePath = SetJournal::landedWritesPath(refFile.fileName());
    const int fd = FileLocks::openRegular(notePath);
    if (fd < 0)
        return;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return;
    }
    // At most this many bytes are read: a writer notes one write, a taker a journal's ranges
    // (a few hundred at most: the journal keeps runs of old bytes as one).
    const QByteArray bytes = file.read(1 << 23);
    file.close();
    const int records = refFile.recordCount();
    const int overflows = ovfFile.recordCount();
    const int steps[2] = { refFile.addressLength(), ovfFile.addressLength() };
    LandedNote note(records, overflows, steps);
    for (qsizetype from = 0; from < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', from);
        if (end < 0)
            end = bytes.size();
        // A line of this system's is short: a longer one is none, and is not taken apart.
        const qsizetype size = end - from;
        note.readLine(size <= 256 ? bytes.mid(from, size) : QByteArray());
        from = end + 1;
    }
    QVector<int> named[2];
    QVector<bool> isNamed[2];
    for (int kind = 0; kind < 2; ++kind)
        named[kind] = recordsReached(note.spans[kind], &isNamed[kind]);
    landedRecords = named[0];
    takenOverRecords = named[1];
    for (int r : takenOverRecords) {
        if (!isNamed[0][r])
            landedRecords << r;
    }
    std::sort(landedRecords.begin(), landedRecords.end());
    takenOverTimes = note.takenAt.join(QStringLiteral(", "));
    if (note.moreTimes)
        takenOverTimes += tr(" and other times");
    if (note.index[0] || note.index[1])
        remakeIndex = true;
    logLandedWrites(named, note.index, !note.takenAt.isEmpty());
    if (writable && repairing)
        landedNoteDone = notePath;
}

// The records one kind of write reached, in order, from its ranges in each file (a record
// whose chain holds an overflow record reached among them), each marked in isNamed.
QVector<int> DataFileCheck::recordsReached(const QVector<int> spans[2], QVector<bool>* isNamed)
{
    const int records = refFile.recordCount();
    const int overflows = ovfFile.recordCount();
    QVector<bool> reachedOverflow(qMax(0, overflows) + 1, false);
    QVector<int> named;
    isNamed->fill(false, qMax(0, records) + 1);
    int open = 0;
    for (int n = 1; n <= records; ++n) {
        open += spans[0][n];
        if (open > 0) {
            (*isNamed)[n] = true;
            named << n;
        }
    }
    open = 0;
    for (int n = 1; n <= overflows; ++n) {
        open += spans[1][n];
        if (open > 0)
            reachedOverflow[n] = true;
    }
    if (reachedOverflow.contains(true))
        nameChainsReaching(reachedOverflow, isNamed, &named);
    std::sort(named.begin(), named.end());
    return named;
}

// The log's lines for the records late writes reached (named[0]) and those a writer taken
// over may have reached (named[1]), and whether each reached the index.
void DataFileCheck::logLandedWrites(
    const QVector<int> named[2], const bool index[2], bool takenOver)
{
    if (!named[0].isEmpty() || index[0] || !takenOver) {
        QString line = tr("A program went on writing the set after another took it over; its "
                          "last write reached %1 record(s) and %2.")
                           .arg(named[0].size())
                           .arg(index[0] ? tr("the index") : tr("not the index"));
        writeLog(line);
        for (int r : named[0]) {
            QString one = tr("Record [%1] may be torn by that write.").arg(r);
            writeLog(one);
        }
    }
    if (takenOver) {
        // Put together, not replaced: the time comes from the file.
        QString line = tr("The set was taken over from a writer that may still have been "
                          "writing (at ")
            + takenOverTimes
            + tr("); a write of that writer may have landed in %1 record(s) and %2, and "
                 "where its last write went cannot be known beyond them.")
                  .arg(named[1].size())
                  .arg(index[1] ? tr("the index, which is made again") : tr("not the index"));
        writeLog(line);
        for (int r : named[1]) {
            QString one
                = tr("Record [%1]: a write of the writer taken over may have landed here.").arg(r);
            writeLog(one);
        }
    }
}

// Adds to names the records whose overflow chain holds an overflow record marked in reached,
// marking them in marked (one place for each record).
void DataFileCheck::nameChainsReaching(
    const QVector<bool>& reached, QVector<bool>* marked, QVector<int>* names)
{
    const int records = refFile.recordCount();
    const int overflows = ovfFile.recordCount();
    QByteArray record(RefRecordLength, '\0');
    QByteArray piece(OvfRecordLength, '\0');
    for (int r = 1; r <= records; ++r) {
        if (refFile.getRec(record.data(), RefRecordLength, r) < 0)
            continue;
        int v = getWord(record.constData(), 2 * UnitFirstOverflow);
        for (int steps = 0; v >= 1 && v <= overflows && v < reached.size() && steps <= chainLimit();
             ++steps) {
            if (reached[v]) {
                if (r < marked->size() && !(*marked)[r]) {
                    (*marked)[r] = true;
                    *names << r;
                }
                break;
            }
            if (ovfFile.getRec(piece.data(), OvfRecordLength, v) < 0)
                break;
            v = getWord(piece.constData(), 2);
        }
    }
}

void DataFileCheck::keepInDoubt(int r)
{
    if (keptInDoubt.contains(r))
        return;
    keptInDoubt << r;
    QString line = tr("Record [%1] reads whole through a chain only its own pointers reach, but "
                      "other damage could also have given it another record's text: it keeps "
                      "its text and is named.")
                       .arg(r);
    writeLog(line);
    const int other = toldApart.value(r);
    if (other > 0) {
        QString choice = tr("Record [%1] would read whole from overflow [%2] on as well, one "
                            "bit from its pointer, but its letters go on into its own chain and "
                            "break off there: it keeps its chain, and overflow [%2] is left to "
                            "the record it belongs to.")
                             .arg(r)
                             .arg(other);
        writeLog(choice);
    }
}

void DataFileCheck::nameSkipping(int r)
{
    skippedRecords << r;
    QString line = tr("Record [%1] reads whole, but overflow records no record uses lead from a "
                      "link of its chain back into it: a changed bit may have left part of its "
                      "text out.")
                       .arg(r);
    writeLog(line);
}

// Which bits of pointers the damage shows changed, as found: a pointer that leads nowhere or
// into an overflow record another pointer reaches too, while the value one bit away is an
// overflow record in use that no pointer reaches, had that bit changed. Each such record is
// counted once for its bit, however many pointers lead one bit from it; an overflow record
// linked to itself counts for every bit that leads from it to another in use.
void DataFileCheck::findShownBits()
{
    shownRuns.fill(QSet<int>(), 16);
    const int overflows = ovfInfo.size() - 1;
    const auto inUse = [&](int n) { return n >= 1 && n <= overflows && ovfInfo[n].link == 0; };
    QVector<int> pointers;
    for (int r = 1; r < rawHead.size(); ++r) {
        if (!textInRecord[r] && rawHead[r] != 0)
            pointers << rawHead[r];
    }
    for (int v = 1; v <= overflows; ++v) {
        if (inUse(v) && ovfInfo[v].next != -1)
            pointers << ovfInfo[v].next;
    }
    QVector<int> reached(overflows + 1, 0);
    for (int p : std::as_const(pointers)) {
        if (inUse(p))
            ++reached[p];
    }
    for (int p : std::as_const(pointers)) {
        if (inUse(p) && reached[p] < 2)
            continue;
        for (int b = 0; b < 16; ++b) {
            const int c = qint16(quint16(p) ^ quint16(1u << b));
            if (inUse(c) && reached[c] == 0)
                shownRuns[b].insert(c);
        }
    }
    // An overflow record linked to itself had its link changed in a bit that leaves
    // another in use, which one cannot be told.
    for (int v = 1; v <= overflows; ++v) {
        if (!inUse(v) || ovfInfo[v].next != v)
            continue;
        for (int b = 0; b < 16; ++b) {
            if (inUse(v ^ (1 << b)))
                shownRuns[b].insert(v);
        }
    }
}

// Two pointers whose values lie one bit apart, each with that bit changed, exchange the rests
// of two chains: both walks then hold together, end, and no other pointer reaches them, and
// where the records' last items run on into any text up to a terminator both read whole.
// Nothing on the disk tells such a pair from a sound one. Where the damage shows a bit changed
// in pointers (findShownBits) often enough for two such changes to meet, the same bit may have
// changed in pointers that left no trace. A record keeps its chain and is named when, one such
// bit from a pointer of the chain it keeps, lies an overflow record in use that no kept chain
// holds (its pointer may have been sent from there, into text that may be another's), or one
// of another record's kept chain, where both would read whole, with other text, through each
// other's rest. With more pairs than can be read, the notes say that records not named may
// hold another's text.
void DataFileCheck::nameExchangedRests()
{
    // Chains that all hold together show no bit changed, whatever leftovers lie unused.
    if (!chainsDamaged)
        return;
    const int overflows = ovfInfo.size() - 1;
    // The record whose kept chain holds each overflow record, and where.
    QVector<int> heldBy(overflows + 1, 0);
    QVector<int> heldAt(overflows + 1, 0);
    int pointers = 0;
    for (int r = 1; r < keptChain.size(); ++r) {
        for (int i = 0; i < keptChain[r].size(); ++i) {
            const int v = keptChain[r][i];
            if (v >= 1 && v <= overflows) {
                heldBy[v] = r;
                heldAt[v] = i;
                ++pointers;
            }
        }
    }
    // An exchange takes two more changes of one bit, each landing on the other: a bit is
    // weighed where the damage shows it changed in at least three pointers, and in so many
    // that two changed ones meet by chance (of n among all, about n * n / pointers) more
    // than a few hundredths of the time.
    QVector<int> bits;
    for (int b = 0; b < shownRuns.size(); ++b) {
        const qint64 n = shownRuns[b].size();
        if (n >= 3 && 32 * n * n >= pointers)
            bits << b;
    }
    // The bits shown most are read first, while the trials last.
    std::stable_sort(bits.begin(), bits.end(),
        [&](int a, int b) { return shownRuns[a].size() > shownRuns[b].size(); });
    if (bits.isEmpty() || doubtSearchStopped)
        return;
    const auto inDoubt = [&](int r) {
        if (!cutRecords.contains(r) && !relinkedRecords.contains(r))
            keepInDoubt(r);
    };
    int trials = trialLimit >= 0 ? trialLimit : 4000;
    for (int b : std::as_const(bits)) {
        for (int v = 1; v <= overflows; ++v) {
            const int r = heldBy[v];
            if (r == 0)
                continue;
            const int w = v ^ (1 << b);
            if (w < 1 || w > overflows || ovfInfo[w].link != 0 || heldBy[w] == r)
                continue;
            const int s = heldBy[w];
            if (s == 0) {
                QString line = tr("Record [%1]: overflow [%2] of its chain lies one bit from "
                                  "overflow [%3], which no chain keeps, a bit the damage shows "
                                  "changed in other pointers: its text may be another's.")
                                   .arg(r)
                                   .arg(v)
                                   .arg(w);
                writeLog(line);
                inDoubt(r);
                continue;
            }
            if (w < v)
                continue;
            const QVector<int>& ownR = keptChain[r];
            const QVector<int>& ownS = keptChain[s];
            const QVector<int> asR = ownR.mid(0, heldAt[v]) + ownS.mid(heldAt[w]);
            const QVector<int> asS = ownS.mid(0, heldAt[w]) + ownR.mid(heldAt[v]);
            if (asR.size() > chainLimit() || asS.size() > chainLimit())
                continue;
            if (trials <= 0) {
                doubtSearchStopped = true;
                return;
            }
            --trials;
            if (!decodesWhole(r, asR) || !decodesWhole(s, asS))
                continue;
            // A twin's rest gives it nothing but its own text either way.
            const bool otherR = !sameText(r, ownR, r, asR);
            const bool otherS = !sameText(s, ownS, s, asS);
            if (!otherR && !otherS)
                continue;
            QString line = tr("Records [%1] and [%2] would read whole with the rests of their "
                              "chains from overflow [%3] and [%4] exchanged, one bit apart, a "
                              "bit the damage shows changed in other pointers: either may hold "
                              "the other's text.")
                               .arg(r)
                               .arg(s)
                               .arg(v)
                               .arg(w);
            writeLog(line);
            if (otherR)
                inDoubt(r);
            if (otherS)
                inDoubt(s);
        }
    }
}

// A record cut before overflow records that another record reaches too, where which of
// them they belong to cannot be told: it is named, with the other one.
void DataFileCheck::noteAmbiguousCut(int r)
{
    if (r >= ambiguous.size() || !ambiguous[r])
        return;
    noteCut(r);
    const int other = sharedWith[r];
    if (other <= 0)
        return;
    const QPair<int, int> pair(qMin(r, other), qMax(r, other));
    if (notedPairs.contains(pair))
        return;
    notedPairs << pair;
    userNotes << tr("Records %1 and %2 continued in the same overflow records, and which of "
                    "them these belong to cannot be told. Each is cut before them, so that "
                    "neither holds text of the other; what followed in them cannot be found. "
                    "Look at both.")
                     .arg(recordName(pair.first), recordName(pair.second));
}

// Record r, as the user can find it: its number and the beginning of its title (or of its
// authors when it has no title).
QString DataFileCheck::recordName(int r)
{
    std::unique_ptr<tagRefData> image(new tagRefData);
    image->clear();
    QString text;
    if (refFile.getRec(image->bytes, RefRecordLength, r) >= 0) {
        QVector<int> chain;
        int valid = RefRecordLength;
        readOverflowChain(ovfFile, image.get(), &chain, &valid);
        tagDataItems items;
        salvageItems(*image, valid, &items);
        text = items.item[2].trimmed().isEmpty() ? items.item[1] : items.item[2];
        text = text.simplified();
        if (text.size() > 60)
            text = cutIndexKey(text, 59) + QChar(0x2026);
    }
    return text.isEmpty() ? QString::number(r) : tr("%1 (\"%2\")").arg(r).arg(text);
}

void DataFileCheck::noteCut(int r)
{
    if (!cutRecords.contains(r))
        cutRecords << r;
}

// Records for the user: the first ten by number and title, then how many more; the log
// names them all.
QString DataFileCheck::recordList(const QVector<int>& records)
{
    constexpr int Shown = 10;
    QStringList names;
    for (int i = 0; i < records.size() && i < Shown; ++i)
        names << recordName(records.at(i));
    QString text = names.join(QStringLiteral("; "));
    if (records.size() > Shown)
        text = tr("%1; and %2 more, named in %3")
                   .arg(text, QString::number(records.size() - Shown),
                       QDir::toNativeSeparators(logFile.fileName()));
    return text;
}

// What the check did to records the user knows, at the head of the notes.
void DataFileCheck::nameRecords()
{
    std::sort(cutRecords.begin(), cutRecords.end());
    // A record cut is never also said to keep all its text.
    for (int r : std::as_const(cutRecords)) {
        keptInDoubt.removeAll(r);
        relinkedRecords.removeAll(r);
    }
    QStringList notes;
    if (!movedToDeleted.isEmpty())
        notes << tr("These records were marked deleted in the data file, but the list of "
                    "deleted records did not hold them (a deletion was cut off). They are now "
                    "among the deleted records, and Restore deleted records brings them "
                    "back: %1.")
                     .arg(recordList(movedToDeleted));
    if (!takenOffDeleted.isEmpty())
        notes << tr("These records are in use in the data file, but were not listed. They "
                    "are listed again: %1.")
                     .arg(recordList(takenOffDeleted));
    if (!relinkedRecords.isEmpty())
        notes << tr("The link to the rest of the text of these records was damaged; it is "
                    "mended and they keep all their text: %1.")
                     .arg(recordList(relinkedRecords));
    if (!skippedRecords.isEmpty())
        notes << tr("These records read whole, but overflow records that no record uses lead "
                    "from a link of their chain back into it: a changed bit may have left part "
                    "of their text out, which cannot be told from what an earlier repair leaves "
                    "behind. Those overflow records are freed as unused. Look at them: %1.")
                     .arg(recordList(skippedRecords));
    QVector<int> lateOnly;
    for (int r : landedRecords) {
        // Both lists are sorted.
        if (!std::binary_search(takenOverRecords.cbegin(), takenOverRecords.cend(), r))
            lateOnly << r;
    }
    if (!lateOnly.isEmpty())
        notes << tr("A program went on writing after another took the data file over: its "
                    "last write reached these records, whose text may be torn though it reads "
                    "whole. Look at them: %1.")
                     .arg(recordList(lateOnly));
    if (!takenOverRecords.isEmpty())
        // Put together, not replaced: the time comes from the file.
        notes << tr("The data file was taken over from a program that may still have been "
                    "writing it (at ")
                + takenOverTimes
                + tr("): a write of the program taken over may have landed in these records, "
                     "whose text may be torn though it reads whole; where its last write went "
                     "cannot be known beyond them. Look at them: %1.")
                      .arg(recordList(takenOverRecords));
    if (!givenCopies.isEmpty()) {
        std::sort(givenCopies.begin(), givenCopies.end());
        notes << tr("These records read the same items (a record stored twice) and continued "
                    "in the same overflow records, while their own were lost. Each now holds a "
                    "whole copy of them, so that none is cut. Look at them: %1.")
                     .arg(recordList(givenCopies));
    }
    if (!keptInDoubt.isEmpty())
        notes << tr("These records read whole and keep all their text, but damage to other "
                    "records' chains leaves open whether their text is their own or another "
                    "record's that reads the same way. Look at them: %1.")
                     .arg(recordList(keptInDoubt));
    if (!cutRecords.isEmpty())
        notes << tr("These records were damaged and are cut to the text that could still be "
                    "read; what followed cannot be found. Look at them: %1.")
                     .arg(recordList(cutRecords));
    if (doubtSearchStopped)
        notes << tr("The overflow chains are damaged in too many places to tell every "
                    "record's text from another's: records not named here may still hold text "
                    "that is not their own. Look at them, or restore the data file from a "
                    "backup.");
    userNotes = notes + userNotes;
}
