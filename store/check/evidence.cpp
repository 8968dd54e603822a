// What the disk tells of whose overflow records they are: a record read along a chain, the
// letters at a boundary, copies written over another record, untouched records.
#include "checkparts.h"
#include "datafile.h"
#include "datafilecheck.h"
#include "recordimage.h"
#include "refheader.h"

#include <QHash>
#include <QVector>
#include <cstring>
#include <memory>

using namespace CheckParts;

// Overflow records in use that hold the same bytes as another one, both linking to the same
// record in use: a record written over with another (a misdirected write) gives two chains
// one link, and text that no bit of a pointer explains. Blank ones say nothing.
void DataFileCheck::findCopies()
{
    const int overflows = ovfInfo.size() - 1;
    copyOf.fill(0, overflows + 1);
    auto inUse = [&](int n) { return n >= 1 && n <= overflows && ovfInfo[n].link == 0; };
    QVector<int> links(overflows + 1, 0);
    for (int v = 1; v <= overflows; ++v) {
        if (inUse(v) && inUse(ovfInfo[v].next))
            ++links[ovfInfo[v].next];
    }
    QHash<int, QVector<int>> linking;
    for (int v = 1; v <= overflows; ++v) {
        if (inUse(v) && inUse(ovfInfo[v].next) && links[ovfInfo[v].next] > 1)
            linking[ovfInfo[v].next] << v;
    }
    static const char blank[OvfPieceBytes] = {};
    // Found by their bytes, so that a file whose every record links to one stays quick.
    QByteArray record(OvfRecordLength, '\0');
    for (const QVector<int>& group : std::as_const(linking)) {
        QHash<QByteArray, int> seen;
        for (int v : group) {
            if (ovfFile.getRec(record.data(), OvfRecordLength, v) < 0
                || std::memcmp(record.constData() + OvfTextOffset, blank, OvfPieceBytes) == 0)
                continue;
            const auto first = seen.constFind(record);
            if (first == seen.constEnd()) {
                seen.insert(record, v);
                continue;
            }
            copyOf[v] = *first;
            if (copyOf[*first] == 0)
                copyOf[*first] = v;
        }
    }
}

// Per walk: the first position whose overflow record has a copy that one other walk reaches,
// or -1; twinWalker receives that other walk's record.
QVector<int> DataFileCheck::copiesIn(
    const QVector<QVector<int>>& walked, QVector<int>* twinWalker) const
{
    QVector<int> walker(ovfInfo.size(), 0);
    for (int r = 1; r < walked.size(); ++r) {
        for (int n : walked[r])
            walker[n] = walker[n] == 0 ? r : -1;
    }
    QVector<int> at(walked.size(), -1);
    twinWalker->fill(0, walked.size());
    for (int r = 1; r < walked.size(); ++r) {
        for (int i = 0; i < walked[r].size(); ++i) {
            const int twin = copyOf.value(walked[r][i]);
            if (twin > 0 && walker[twin] > 0 && walker[twin] != r) {
                at[r] = i;
                (*twinWalker)[r] = walker[twin];
                break;
            }
        }
    }
    return at;
}

// Whether record r, read as the store reads it, continues in exactly chain, ends it with
// -1 and reads whole there (values the store does not write are cleaned later).
bool DataFileCheck::readsWholeThrough(int r, const QVector<int>& chain)
{
    std::unique_ptr<tagRefData> image(new tagRefData);
    image->clear();
    if (refFile.getRec(image->bytes, RefRecordLength, r) < 0)
        return false;
    QVector<int> read;
    int valid = 0;
    if (readOverflowChain(ovfFile, image.get(), &read, &valid) != ImageOk || read != chain)
        return false;
    const RecordState state = recordState(refFile, ovfFile, r);
    return state == RecordWhole || state == RecordStrayValues;
}

// A record at which nothing shows damage keeps its chain whole, whoever else reads whole
// through it: a record whose own walk breaks and reads whole through another's run only by
// running on past its damage (a last item that takes any text up to a terminator) never wins
// it. Letters that break off into its own overflow records show damage; so does another
// record that reads whole through its own walk into the same overflow records, which makes
// the two a tie that the letters, or a live record against a deleted one, may still decide.
bool DataFileCheck::untouchedRecord(int r)
{
    const int records = refInfo.size() - 1;
    const int overflows = ovfInfo.size() - 1;
    if (r < 1 || r > records)
        return false;
    if (untouchedState.size() != records + 1) {
        untouchedState.fill(-1, records + 1);
        untouchedWhole.fill(-1, records + 1);
        untouchedWalks.fill(QVector<int>(), records + 1);
        untouchedEnded.fill(false, records + 1);
        untouchedPointers.fill(0, overflows + 1);
        walkedByMany.clear();
        const auto inUse = [&](int n) { return n >= 1 && n <= overflows && ovfInfo[n].link == 0; };
        for (int v = 1; v <= overflows; ++v) {
            if (inUse(v) && inUse(ovfInfo[v].next))
                ++untouchedPointers[ovfInfo[v].next];
        }
        QVector<int> walker(overflows + 1, 0);
        for (int k = 1; k <= records; ++k) {
            if (textInRecord[k])
                continue;
            if (inUse(rawHead[k]))
                ++untouchedPointers[rawHead[k]];
            int end = 0;
            untouchedWalks[k] = walkFrom(rawHead[k], &end);
            // A last link that leads nowhere, while the record reads whole, lost only its
            // end mark.
            untouchedEnded[k] = !untouchedWalks[k].isEmpty() && (end == -1 || !inUse(end));
            for (int n : std::as_const(untouchedWalks[k])) {
                if (walker[n] == 0) {
                    walker[n] = k;
                    continue;
                }
                QVector<int>& many = walkedByMany[n];
                if (many.isEmpty())
                    many << walker[n];
                many << k;
            }
        }
    }
    if (untouchedState[r] >= 0)
        return untouchedState[r] == 1;
    const QVector<int>& walk = untouchedWalks[r];
    bool intact = untouchedEnded[r] && decodesWhole(r, walk);
    for (int i = 0; intact && i < walk.size(); ++i) {
        const int n = walk[i];
        // Every pointer into it but its own is that of a walk entering there that does not
        // read whole: one that does makes a tie, any other pointer is damage that may be
        // this record's.
        int foreign = untouchedPointers[n] - 1;
        for (int s : walkedByMany.value(n)) {
            const QVector<int>& other = untouchedWalks[s];
            const int j = int(other.indexOf(n));
            if (s == r || (i > 0 && j > 0 && other[j - 1] == walk[i - 1]))
                continue;
            // Read once, however many chains it meets.
            if (untouchedWhole[s] < 0)
                untouchedWhole[s] = decodesWhole(s, other) ? 1 : 0;
            if (untouchedWhole[s] == 1) {
                intact = false;
                break;
            }
            --foreign;
        }
        intact = intact && foreign == 0 && lettersGoOn({ r, walk.mid(0, i), n }) >= 0;
    }
    untouchedState[r] = intact ? 1 : 0;
    return intact;
}

// Record r with the overflow records of chain behind it, whatever their links say.
bool DataFileCheck::readAlong(int r, const QVector<int>& chain, tagRefData* image, int* valid)
{
    image->clear();
    if (refFile.getRec(image->bytes, RefRecordLength, r) < 0)
        return false;
    *valid = RefRecordLength;
    char record[OvfRecordLength];
    for (int v : chain) {
        if (*valid + OvfPieceBytes > int(ImageBytes)
            || ovfFile.getRec(record, OvfRecordLength, v) < 0)
            return false;
        std::memcpy(image->bytes + *valid, record + OvfTextOffset, OvfPieceBytes);
        *valid += OvfPieceBytes;
    }
    return true;
}

// Whether records a and b read the same items, each continued in its chain: twins (a record
// imported twice), whose overflow records hold the same text, so that either holding the
// other's gives it nothing but its own text.
bool DataFileCheck::sameText(int a, const QVector<int>& chainA, int b, const QVector<int>& chainB)
{
    std::unique_ptr<tagRefData> image(new tagRefData);
    int valid = 0;
    tagDataItems first;
    tagDataItems second;
    if (!readAlong(a, chainA, image.get(), &valid)
        || decodeImage(*image, valid, groupLetters, &first) != ImageOk
        || !readAlong(b, chainB, image.get(), &valid)
        || decodeImage(*image, valid, groupLetters, &second) != ImageOk)
        return false;
    for (int i = 0; i < StoredItemCount; ++i) {
        if (first.item[i] != second.item[i])
            return false;
    }
    return true;
}

// Whether record r, continued in chain, is a whole record as the store writes one: its
// items are where its offsets put them, it needs exactly these overflow records, and
// nothing follows its last item. A record that only ran into another one's text does not
// pass, even where that text happens to decode.
bool DataFileCheck::decodesWhole(int r, const QVector<int>& chain)
{
    std::unique_ptr<tagRefData> image(new tagRefData);
    int valid = 0;
    tagDataItems items;
    if (!readAlong(r, chain, image.get(), &valid))
        return false;
    // Values the store does not write are no sign of whose text it is.
    const RecordState state = imageState(*image, valid, chain.size(), &items);
    if (state != RecordWhole && state != RecordStrayValues)
        return false;
    std::unique_ptr<tagRefData> again(new tagRefData);
    quint16 head[4] = { 0, 0, 0, 0 };
    const int length
        = encodeImage(items, head, image->unit(UnitGroupWord), items.item[0], again.get());
    if (overflowPiecesFor(length) != chain.size())
        return false;
    for (int b = length; b < valid; ++b) {
        if (image->bytes[b] != 0)
            return false;
    }
    return true;
}

namespace
{
// The units of text on each side of a boundary between overflow records that are compared, and
// the fewest on each side that tell anything.
enum { JunctionUnits = 48, JunctionLeast = 8 };

// The part of the shorter text whose units the other holds as often: 1 when one's letters are
// all among the other's, 0 when they share none.
double junctionSharedLetters(const QVector<ushort>& a, const QVector<ushort>& b)
{
    QHash<ushort, int> counts;
    for (ushort c : a)
        ++counts[c];
    int shared = 0;
    for (ushort c : b) {
        const auto it = counts.find(c);
        if (it != counts.end() && *it > 0) {
            --*it;
            ++shared;
        }
    }
    return double(shared) / qMax(1, int(qMin(a.size(), b.size())));
}
} // namespace

// Whether the letters of the overflow record claim.piece go on from the text of its record
// before it (its records-file part and the overflow records of claim.before): 1 when they are
// the same letters, -1 when they share almost none, 0 when that cannot be told (an item ends at
// the boundary, too little text on a side, or letters in between).
int DataFileCheck::lettersGoOn(const Claim& claim)
{
    std::unique_ptr<tagRefData> image(new tagRefData);
    int valid = 0;
    if (!readAlong(claim.record, claim.before + QVector<int> { claim.piece }, image.get(), &valid))
        return 0;
    const int boundary = (valid - OvfPieceBytes) / 2;
    QVector<ushort> left;
    QVector<ushort> right;
    for (int u = boundary - 1; u >= UnitAuthors && left.size() < JunctionUnits; --u) {
        const ushort c = image->unit(u);
        if (c == 0)
            break;
        left << c;
    }
    for (int u = boundary; u < valid / 2 && right.size() < JunctionUnits; ++u) {
        const ushort c = image->unit(u);
        if (c == 0)
            break;
        right << c;
    }
    if (left.size() < JunctionLeast || right.size() < JunctionLeast)
        return 0;
    const double shared = junctionSharedLetters(left, right);
    return shared >= 0.5 ? 1 : shared <= 0.1 ? -1 : 0;
}

// Of records that each read whole on through the overflow records where their walks meet, the
// one the disk tells they belong to, or 0: the one whose text their letters go on while they
// break off every other's; else the one live record among deleted ones (only Restore reads a
// deleted record), unless its own text breaks off there.
int DataFileCheck::ownerByEvidence(const QVector<Claim>& claims)
{
    if (claims.size() < 2)
        return 0;
    QVector<int> letters;
    int goOn = 0;
    int breakOff = 0;
    int goesOn = 0;
    for (const Claim& claim : claims) {
        letters << lettersGoOn(claim);
        if (letters.last() > 0) {
            ++goOn;
            goesOn = claim.record;
        } else if (letters.last() < 0) {
            ++breakOff;
        }
    }
    if (goOn == 1 && breakOff == claims.size() - 1)
        return goesOn;
    int live = -1;
    for (int i = 0; i < claims.size(); ++i) {
        if (refInfo[claims[i].record].link != 0)
            continue;
        if (live >= 0)
            return 0;
        live = i;
    }
    return live >= 0 && letters[live] >= 0 ? claims[live].record : 0;
}

// Whether the overflow record at position at of record r's walk, which holds the same bytes as
// one of record twin's walk (one was written over with the other), is the copy in r's chain:
// r does not read whole and twin does, or both do and the disk tells the bytes are twin's.
bool DataFileCheck::holdsTheCopy(
    int r, int twin, const QVector<QVector<int>>& walked, int at, bool wholeR, bool wholeTwin)
{
    if (!wholeTwin || twin <= 0)
        return false;
    if (!wholeR)
        return true;
    const int v = walked[r][at];
    const int t = copyOf.value(v);
    const int i = int(walked[twin].indexOf(t));
    if (i < 0)
        return false;
    return ownerByEvidence({ { r, walked[r].mid(0, at), v }, { twin, walked[twin].mid(0, i), t } })
        == twin;
}

// Whether the letters tell that the chain record r reads whole through is its own from position
// at on, rather than the run from overflow other on, through which it reads whole too: they go
// on from its text into the chain's overflow record there and break off into the run's. Where
// they cannot tell, the two stay alike.
bool DataFileCheck::lettersTellOwn(int r, const QVector<int>& chain, int at, int other)
{
    const QVector<int> before = chain.mid(0, at);
    return lettersGoOn({ r, before, other }) < 0 && lettersGoOn({ r, before, chain[at] }) > 0;
}

// Whether record r reads now, as the store would read it.
bool DataFileCheck::recordReads(int r)
{
    std::unique_ptr<tagRefData> image(new tagRefData);
    image->clear();
    if (refFile.getRec(image->bytes, RefRecordLength, r) < 0)
        return false;
    QVector<int> chain;
    int valid = 0;
    tagDataItems items;
    return readOverflowChain(ovfFile, image.get(), &chain, &valid) == ImageOk
        && decodeImage(*image, valid, groupLetters, &items) == ImageOk;
}

// The overflow records in use from n on, following their next links, as far as they hold
// together; end receives the link the walk stopped at.
QVector<int> DataFileCheck::walkFrom(int n, int* end) const
{
    const int overflows = ovfInfo.size() - 1;
    QVector<int> chain;
    while (n >= 1 && n <= overflows && ovfInfo[n].link == 0 && !chain.contains(n)
        && chain.size() < chainLimit()) {
        chain.append(n);
        n = ovfInfo[n].next;
    }
    *end = n;
    return chain;
}
