// The index: whether it has room, whether it is this set's, and the records it lacks keys of.
#include "checkparts.h"
#include "datafile.h"
#include "datafilecheck.h"
#include "indexentries.h"
#include "indexfile.h"
#include "recordimage.h"
#include "refheader.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace CheckParts;

// Says when the index has no room for another key: keys of records stored or changed
// since cannot be added, and the look-ups that go through the index do not find those
// records. Full is what the index itself refuses by. An index with room is looked at for
// whether it is this set's at all.
void DataFileCheck::checkFullIndex()
{
    if (!idxFile || !idxFile->isOpen())
        return;
    {
        IndexFile tree;
        tree.setFileName(idxFile->fileName());
        if (tree.openIndex(QIODevice::ReadOnly) != 0)
            return;
        fullIndex = !tree.roomForAddition();
        tree.closeFile();
    }
    if (!fullIndex) {
        checkIndexOwner();
        if (foreignIndex) {
            remakeIndex = true;
            return;
        }
        // An index with room finds every live record under each of its keys, or it is
        // not sound: a change of it was cut off, or it is behind the records.
        lackingKeys = recordsLackingKeys(
            refFile, ovfFile, idxFile->fileName(), [this]() { return goOn(); });
        if (lackingKeys > 0) {
            remakeIndex = true;
            QString note = tr("%1 records are not found under all their index keys, so "
                              "%2. The index is made again when the data file is "
                              "opened for writing.")
                               .arg(QLocale().toString(lackingKeys), notFoundText());
            writeLog(note);
            userNotes << note;
        }
        return;
    }
    lackingKeys
        = recordsLackingKeys(refFile, ovfFile, idxFile->fileName(), [this]() { return goOn(); });
    const QString pages = QLocale().toString(idxFile->recordCount());
    QString note
        = tr("The index is full: it holds %1 pages and has no room for another key.").arg(pages)
        + QLatin1Char(' ');
    if (lackingKeys > 0)
        note += tr("%1 records lack some of their index entries, so %2.")
                    .arg(QLocale().toString(lackingKeys), notFoundText());
    else if (lackingKeys == 0)
        note += tr("Every record has its index entries now, but records stored or changed from "
                   "now on may lack some, and then %1.")
                    .arg(notFoundText());
    else
        note
            += tr("Records may lack some of their index entries, and then %1.").arg(notFoundText());
    writeLog(note);
    userNotes << note.trimmed();
}

QString DataFileCheck::notFoundText()
{
    return tr("the author and keyword look-ups, Check duplication, File difference, UID "
              "citations and the import's duplicate check do not find them");
}

namespace
{
// Reads live record r whole into items; false for a deleted or unreadable record.
bool readLiveRecord(DataFile& refs, DataFile& ovf, int r, const QString& letters, tagRefData* image,
    QVector<int>* chain, tagDataItems* items)
{
    // What lies beyond the bytes read is never looked at: no clearing is needed.
    int valid = 0;
    return refs.getRec(image->bytes, RefRecordLength, r) >= 0 && getWord(image->bytes, 0) == 0
        && readOverflowChain(ovf, image, chain, &valid) == ImageOk
        && decodeImage(*image, valid, letters, items) == ImageOk;
}

QString typeLetters()
{
    QString letters;
    for (const QString& name : getGroupStrings())
        letters += name.isEmpty() ? QChar(0) : name.at(0);
    return letters + QStringLiteral("123");
}

// Whether one of the folded keys is filed for record r. A key of too many records is left
// undecided, and a record none of whose keys could be decided counts as filed: only a sure
// absence is told. The duplicate-check key, last, is the rarest: it is looked up first.
bool filedUnderAKey(IndexFile& tree, const QStringList& keys, int r)
{
    constexpr int MostSteps = 4096;
    QChar key[IndexKeyLength] = {};
    bool absent = false;
    for (auto k = keys.crbegin(); k != keys.crend(); ++k) {
        setKeyBuffer(key, *k);
        if (tree.getkey(key) < 0)
            return true;
        for (int step = 0; step < MostSteps; ++step) {
            QChar found[IndexKeyLength] = {};
            const int p = tree.nextkey(found, 0);
            if (p < 0)
                return true;
            if (p == 0 || foldIndexKey(keyBufferText(found)) != *k) {
                absent = true;
                break;
            }
            if (p == r)
                return true;
        }
    }
    return !absent;
}
} // namespace

// An index made for another set (a copied ".idx") files its keys under that set's record
// numbers: a fixed number of records spread over the file are looked up under their own keys
// (each look bounded in steps, so the verdict never hangs on the machine's speed), and when
// nearly none is found the index is told to be another's.
void DataFileCheck::checkIndexOwner()
{
    constexpr int Wanted = 400;
    IndexFile tree;
    tree.setFileName(idxFile->fileName());
    if (tree.openIndex(QIODevice::ReadOnly) != 0)
        return;
    const RefHeader h = tree.header();
    const QString letters = typeLetters();
    std::unique_ptr<tagRefData> image(new tagRefData);
    image->clear();
    tagDataItems items;
    QVector<int> chain;
    const int total = refFile.recordCount();
    const int step = qMax(1, total / Wanted);
    int looked = 0;
    int missing = 0;
    for (int r = 1; r <= total; r += step) {
        if (!readLiveRecord(refFile, ovfFile, r, letters, image.get(), &chain, &items))
            continue;
        const QStringList keys = foldedIndexKeys(h, items, true);
        if (keys.isEmpty())
            continue;
        ++looked;
        if (!filedUnderAKey(tree, keys, r))
            ++missing;
    }
    tree.closeFile();
    foreignIndex = looked >= 3 && missing * 10 >= looked * 9;
    if (!foreignIndex)
        return;
    QString note
        = tr("The index is not this data file's: of %1 records looked up, %2 are "
             "not found under any of their keys (an index copied from another data "
             "file?), so %3. Rebuild the index (Tools > Rebuild index).")
              .arg(QLocale().toString(looked), QLocale().toString(missing), notFoundText());
    writeLog(note);
    userNotes << note;
}

// Live records that lack an index entry they should have: every (key, record) pair of the
// index is walked once, then each record's keys are looked for among them: two linear passes,
// so the count is always made. -1 only when the index cannot be walked.
int DataFileCheck::recordsLackingKeys(
    DataFile& refs, DataFile& ovf, const QString& indexPath, const std::function<bool()>& goOn)
{
    IndexFile tree;
    tree.setFileName(indexPath);
    if (tree.openIndex(QIODevice::ReadOnly) != 0)
        return -1;
    const RefHeader h = tree.header();
    std::vector<size_t> pairs;
    pairs.reserve(size_t(qMax(0, tree.recordCount())) * IndexFile::PageItems);
    QChar key[IndexKeyLength] = {};
    char16_t folded[IndexKeyLength];
    tree.clearkey();
    const qint64 limit = qint64(qMax(0, tree.recordCount()) + 1) * IndexFile::PageItems;
    for (qint64 step = 0;; ++step) {
        if (step > limit)
            return -1;
        const int r = tree.nextkey(key, 0);
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        int n = 0;
        for (; n < IndexKeyLength && key[n].unicode() != 0; ++n)
            folded[n] = IndexFile::foldUnit(key[n]);
        pairs.push_back(qHashBits(folded, size_t(n) * 2, size_t(r)));
    }
    tree.closeFile();
    std::sort(pairs.begin(), pairs.end());

    const QString letters = typeLetters();
    std::unique_ptr<tagRefData> image(new tagRefData);
    image->clear();
    tagDataItems items;
    QVector<int> chain;
    int lacking = 0;
    for (int r = 1; r <= refs.recordCount(); ++r) {
        if (goOn && !goOn())
            return -1;
        if (!readLiveRecord(refs, ovf, r, letters, image.get(), &chain, &items))
            continue;
        for (const QString& k : foldedIndexKeys(h, items)) {
            const size_t pair = qHashBits(k.constData(), size_t(k.size()) * 2, size_t(r));
            if (!std::binary_search(pairs.begin(), pairs.end(), pair)) {
                ++lacking;
                break;
            }
        }
    }
    return lacking;
}
