#include "indexentries.h"

#include "characters.h"
#include "database.h"
#include "indexfile.h"
#include "names.h"
#include "savefilecommit.h"
#include "texttags.h"
#include "verify.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QVarLengthArray>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

QChar foundKeyword[IndexKeyLength] = {};

// A key cut to the index's length, its spelling and its folded form, in place: no string
// of its own.
struct FoldedKey {
    char16_t folded[IndexKeyLength];
    char16_t spelling[IndexKeyLength];
    int length = 0;
    QString text() const { return QString(reinterpret_cast<const QChar*>(spelling), length); }
};

namespace
{

// Ordered as the folded texts would be as strings: unit by unit, a prefix first.
bool foldedLess(const FoldedKey& a, const FoldedKey& b)
{
    return std::lexicographical_compare(
        a.folded, a.folded + a.length, b.folded, b.folded + b.length);
}

bool foldedEqual(const FoldedKey& a, const FoldedKey& b)
{
    return a.length == b.length && std::equal(a.folded, a.folded + a.length, b.folded);
}

// Folded keys, as they are gathered; distinctOf puts them in the order of the folded texts.
using DistinctKeys = std::vector<FoldedKey>;

QChar markOf(const tagDataItems& items)
{
    return items.item[8].isEmpty() ? QChar(0) : items.item[8].at(0);
}

// key as cutIndexKey(key) gives it, unless that is empty.
void addCutKey(DistinctKeys& all, QStringView key)
{
    qsizetype n = key.size();
    if (n > IndexKeyLength - 1) {
        n = IndexKeyLength - 1;
        if (key.at(n - 1).isHighSurrogate())
            --n;
    }
    if (n <= 0)
        return;
    FoldedKey& entry = all.emplace_back();
    entry.length = int(n);
    const QChar* in = key.data();
    for (qsizetype i = 0; i < n; ++i) {
        entry.spelling[i] = in[i].unicode();
        entry.folded[i] = IndexFile::foldUnit(in[i]);
    }
}

// Keys that are equal without regard to case count once; the last spelling stays.
DistinctKeys distinctOf(DistinctKeys all)
{
    // Positions are sorted, not the keys, which are large to move; equal keys keep their
    // order, as a stable sort would, without the buffer one takes.
    std::vector<int> order(all.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::sort(order.begin(), order.end(), [&all](int a, int b) {
        const FoldedKey& x = all[size_t(a)];
        const FoldedKey& y = all[size_t(b)];
        const int n = std::min(x.length, y.length);
        const auto differ = std::mismatch(x.folded, x.folded + n, y.folded);
        if (differ.first != x.folded + n)
            return *differ.first < *differ.second;
        return x.length != y.length ? x.length < y.length : a < b;
    });
    DistinctKeys distinct;
    distinct.reserve(all.size());
    for (size_t i = 0; i < order.size(); ++i) {
        if (i + 1 < order.size() && foldedEqual(all[size_t(order[i + 1])], all[size_t(order[i])]))
            continue;
        distinct.push_back(all[size_t(order[i])]);
    }
    return distinct;
}

// keys as distinctOf gives them.
bool hasKey(const DistinctKeys& keys, const FoldedKey& key)
{
    const auto it = std::lower_bound(keys.begin(), keys.end(), key, foldedLess);
    return it != keys.end() && foldedEqual(*it, key);
}

DistinctKeys distinctKeys(const QStringList& keys)
{
    DistinctKeys all;
    all.reserve(size_t(keys.size()));
    for (const QString& key : keys)
        addCutKey(all, key);
    return distinctOf(std::move(all));
}

// Keys are made of what the user sees of an item (a real tag is an effect, a typed one the
// characters typed); earlier builds made them of the item as stored.
enum class KeyForm { Shown, Stored };

QString keyText(const tagDataItems& items, int item, KeyForm form)
{
    return form == KeyForm::Stored ? items.item[item] : shownItemText(items.item[item]);
}

// The author keys: the parts are views of the authors, and each key is made where it is
// kept, so that a record of many authors makes no string for each.
void addAuthorKeys(const tagDataItems& items, DistinctKeys& all, KeyForm form = KeyForm::Shown)
{
    // The key's text is no item text (what the item shows, or the stored text as earlier
    // builds read it).
    const QString authors
        = setDupFirst(keyText(items, 1, form), 1, SeparatorReading::Plain);
    TextParts names;
    splitTextViews(authors, getDelimiter(authors, 1, markOf(items)), QLatin1Char('"'),
        QLatin1Char('"'), true, &names);
    all.reserve(all.size() + size_t(names.size()) + 1);
    QVarLengthArray<QChar, 128> kept;
    for (const QStringView name : names) {
        // As cutIndexKey(removeCommaPeriod(name).trimmed()); "\"WHO Group\", smith j"
        // leaves a blank where the comma was.
        kept.clear();
        for (const QChar c : name) {
            if (c != QLatin1Char('.') && c != QLatin1Char(','))
                kept.append(c);
        }
        addCutKey(all, QStringView(kept.data(), kept.size()).trimmed());
    }
}

void addKeywordKeys(const tagDataItems& items, DistinctKeys& all, KeyForm form = KeyForm::Shown)
{
    const QString keywords = keyText(items, 5, form);
    TextParts words;
    splitTextViews(keywords, getDelimiter(keywords, 5, markOf(items)), QLatin1Char('"'),
        QLatin1Char('"'), false, &words);
    all.reserve(all.size() + size_t(words.size()) + 1);
    for (const QStringView word : words)
        addCutKey(all, word);
}

int verifyKeyLength(const RefHeader& h)
{
    return h.keyLength > 1 ? qMin(int(h.keyLength), int(IndexKeyLength)) : int(IndexKeyLength);
}

void addVerifyKey(const RefHeader& h, const tagDataItems& items, DistinctKeys& all)
{
    if (h.indexFlags & IndexVerifyKeys) {
        const int length = verifyKeyLength(h);
        addCutKey(all,
            cutIndexKey(makeVerify(&items, length - 1, h.indexFlags & IndexUidVerify), length - 1));
    }
}

// The index keys of items, in the order DataBase::indexKeys lists them.
void addIndexKeys(const RefHeader& h, const tagDataItems& items, DistinctKeys& all)
{
    if (h.indexFlags & IndexAuthors)
        addAuthorKeys(items, all);
    if (h.indexFlags & IndexKeywords)
        addKeywordKeys(items, all);
    addVerifyKey(h, items, all);
}

// The keys an earlier build filed items under, where they differ from today's: an index
// written then holds them until it is rebuilt, so that whatever removes the record's keys
// removes these too. True when there is any.
bool addEarlierKeys(const RefHeader& h, const tagDataItems& items, DistinctKeys& all)
{
    DistinctKeys earlier;
    if (h.indexFlags & IndexVerifyKeys) {
        const int length = verifyKeyLength(h);
        for (const QString& key :
            earlierVerifyKeys(&items, length - 1, h.indexFlags & IndexUidVerify))
            addCutKey(earlier, cutIndexKey(key, length - 1));
    }
    // Author and keyword keys of tagged text: only where a key text reads otherwise.
    const auto addStoredForm = [&items, &earlier](int item,
                                   void (*add)(const tagDataItems&, DistinctKeys&, KeyForm)) {
        if (shownItemText(items.item[item]) == items.item[item])
            return;
        DistinctKeys shown;
        add(items, shown, KeyForm::Shown);
        shown = distinctOf(std::move(shown));
        DistinctKeys stored;
        add(items, stored, KeyForm::Stored);
        for (const FoldedKey& key : stored) {
            if (!hasKey(shown, key))
                earlier.push_back(key);
        }
    };
    if (h.indexFlags & IndexAuthors)
        addStoredForm(1, addAuthorKeys);
    if (h.indexFlags & IndexKeywords)
        addStoredForm(5, addKeywordKeys);
    if (earlier.empty())
        return false;
    all.insert(all.end(), earlier.begin(), earlier.end());
    return true;
}

// Every key the index may hold for items: today's and an earlier build's.
void addHeldKeys(const RefHeader& h, const tagDataItems& items, DistinctKeys& all)
{
    addIndexKeys(h, items, all);
    addEarlierKeys(h, items, all);
}

QStringList textsOf(const DistinctKeys& keys)
{
    QStringList texts;
    texts.reserve(qsizetype(keys.size()));
    for (const FoldedKey& key : keys)
        texts << key.text();
    return texts;
}

// A key buffer of IndexKeyLength units: the key and NULs after it.
void fillKeyBuffer(QChar* buffer, const FoldedKey& key)
{
    for (int i = 0; i < IndexKeyLength; ++i)
        buffer[i] = QChar(i < key.length ? key.spelling[i] : char16_t(0));
}

} // namespace

QString cutIndexKey(const QString& key, int length)
{
    if (key.size() <= length)
        return key;
    int n = qMax(length, 0);
    if (n > 0 && key.at(n - 1).isHighSurrogate())
        --n;
    return key.left(n);
}

QString foldIndexKey(const QString& key)
{
    QString folded(key.size(), Qt::Uninitialized);
    QChar* out = folded.data();
    const QChar* in = key.constData();
    for (qsizetype i = 0; i < key.size(); ++i)
        out[i] = QChar(IndexFile::foldUnit(in[i]));
    return folded;
}

void setKeyBuffer(QChar* buffer, const QString& key)
{
    const QString cut = cutIndexKey(key);
    for (int i = 0; i < IndexKeyLength; ++i)
        buffer[i] = i < cut.size() ? cut.at(i) : QChar(0);
}

QString keyBufferText(const QChar* buffer)
{
    int n = 0;
    while (n < IndexKeyLength && buffer[n].unicode() != 0)
        ++n;
    return QString(buffer, n);
}

QStringList authorIndexKeys(const tagDataItems& items)
{
    DistinctKeys keys;
    addAuthorKeys(items, keys);
    return textsOf(keys);
}

QStringList keywordIndexKeys(const tagDataItems& items)
{
    DistinctKeys keys;
    addKeywordKeys(items, keys);
    return textsOf(keys);
}

QStringList foldedIndexKeys(const RefHeader& h, const tagDataItems& items, bool heldToo)
{
    DistinctKeys all;
    if (heldToo)
        addHeldKeys(h, items, all);
    else
        addIndexKeys(h, items, all);
    QStringList folded;
    for (const FoldedKey& key : distinctOf(std::move(all)))
        folded << QString(reinterpret_cast<const QChar*>(key.folded), key.length);
    return folded;
}

// ---------------------------------------------------------------- DataBase members

QStringList DataBase::indexKeys(const tagDataItems& items) const
{
    if (!index->indexready())
        return {};
    DistinctKeys keys;
    addIndexKeys(index->header(), items, keys);
    return textsOf(keys);
}

bool DataBase::indexReady() const
{
    return index->indexready();
}

QString DataBase::foundKey() const
{
    return keyBufferText(foundKeyword);
}

// The index takes a pair that is already there as success: several keys of one record can
// share a text, and the record is indexed once for it.
int DataBase::addKey(const FoldedKey& key, int p)
{
    QChar buffer[IndexKeyLength];
    fillKeyBuffer(buffer, key);
    if (buffer[0].unicode() == 0)
        return 0;
    const int result = index->addkey(buffer, p);
    if (result >= 0)
        return 0;
    return result == IndexFile::AddFull ? KeyIndexFull : -1;
}

// A pair that is not there counts as removed, so an index that missed an entry does not
// make every later store of that record fail.
int DataBase::removeKey(const FoldedKey& key, int p)
{
    QChar buffer[IndexKeyLength];
    fillKeyBuffer(buffer, key);
    if (buffer[0].unicode() == 0)
        return 0;
    const int result = index->deletekey(buffer, p);
    return result >= 0 || result == -1 ? 0 : -1;
}

// Brings the entries of record p from oldKeys to newKeys: texts only in newKeys are added,
// texts only in oldKeys removed, compared without regard to case over all kinds of key
// together.
int DataBase::updateKeys(const QStringList& newKeys, const QStringList& oldKeys, int p)
{
    if (!index->indexready())
        return 0;
    return applyKeys(distinctKeys(newKeys), distinctKeys(oldKeys), p);
}

// As updateKeys(indexKeys(newItems), oldKeys, p), with no string made for each new key.
int DataBase::updateKeys(const tagDataItems& newItems, const QStringList& oldKeys, int p)
{
    if (!index->indexready())
        return 0;
    DistinctKeys all;
    addIndexKeys(index->header(), newItems, all);
    return applyKeys(distinctOf(std::move(all)), distinctKeys(oldKeys), p);
}

// As updateKeys(newItems, indexKeys(oldItems), p), with no string made for any key.
int DataBase::updateKeys(const tagDataItems& newItems, const tagDataItems& oldItems, int p)
{
    if (!index->indexready())
        return 0;
    DistinctKeys added;
    addIndexKeys(index->header(), newItems, added);
    DistinctKeys removed;
    addIndexKeys(index->header(), oldItems, removed);
    // Where an earlier build may have filed the record under other keys, today's keys may
    // be missing though the record keeps them: they are added all the same.
    DistinctKeys uncertain;
    if (addEarlierKeys(index->header(), oldItems, removed))
        addIndexKeys(index->header(), oldItems, uncertain);
    return applyKeys(distinctOf(std::move(added)), distinctOf(std::move(removed)), p,
        distinctOf(std::move(uncertain)));
}

int DataBase::applyKeys(
    const DistinctKeys& added, const DistinctKeys& removed, int p, const DistinctKeys& uncertain)
{
    bool changed = false;
    int result = 0;
    // Pages that several keys change are written once, before this store returns.
    index->deferWrites();
    // Removals first: they may free the pages a full index needs, and a record whose new
    // keys do not fit keeps none of the old ones it no longer has.
    for (auto it = removed.cbegin(); it != removed.cend() && result == 0; ++it) {
        if (!hasKey(added, *it)) {
            result = removeKey(*it, p);
            changed = true;
        }
    }
    // Once the index is full no later new pair fits (only removals make room, and they came
    // first); the pairs it already holds need nothing, so the walk ends there.
    for (auto it = added.cbegin(); it != added.cend() && result == 0; ++it) {
        if (!hasKey(removed, *it) || hasKey(uncertain, *it)) {
            const int answer = addKey(*it, p);
            if (answer != 0)
                result = answer;
            changed = true;
        }
    }
    if (index->flushPages() < 0)
        result = -1;
    if (changed && index->writeHeader() < 0)
        result = -1;
    return result;
}

// The keys of record p as it is stored now, with a key an earlier build filed it under.
int DataBase::storedKeys(int p, QStringList* keys)
{
    tagDataItems stored;
    const int result = p >= 1 && p <= refFile.recordCount() ? readImage(p, &scratchSlot, &stored)
                                                            : int(ReadFailed);
    scratchSlot.clear();
    if (result == 0 && index->indexready()) {
        DistinctKeys all;
        addHeldKeys(index->header(), stored, all);
        *keys = textsOf(all);
    }
    return result;
}

int DataBase::putIndex(int p, tagDataItems* buffer, bool isNew)
{
    lastIndexFull = false;
    if (!index->indexready())
        return 0;
    QStringList oldKeys;
    if (!isNew) {
        // The keys the record had when it was read, and those it has on disk.
        oldKeys = buffer->keywordList.split(QStringLiteral("||"), Qt::SkipEmptyParts);
        if (!buffer->verifyKey.isEmpty())
            oldKeys << buffer->verifyKey;
        for (const QString& name :
            buffer->authorList.split(QStringLiteral("||"), Qt::SkipEmptyParts))
            oldKeys << removeCommaPeriod(name).trimmed();
        QStringList stored;
        if (storedKeys(p, &stored) == 0)
            oldKeys += stored;
    }
    const int result = updateKeys(indexKeys(*buffer), oldKeys, p);
    lastIndexFull = result == KeyIndexFull;
    return result;
}

RestoredRecords DataBase::restoreDeleted(
    const QVector<short>& records, const std::function<void(int)>& progress)
{
    RestoredRecords done;
    writeFailure.clear();
    // The chain, the records that leave it and their keys are one change: its journal is
    // synced once and the files once, however many records come back.
    const bool mine = databaseWritable() && !inBatch;
    if (mine)
        beginBatch();
    if (records.size() == 1 && records.first() == 0) {
        const int head = undeleteRecord(0);
        done.taken = head > 0 ? 1 : -1;
        if (head > 0)
            done.records << short(head);
    } else {
        done.taken = undeleteRecords(records, [&progress] {
            if (progress)
                progress(0);
        });
        if (done.taken > 0)
            done.records = records.mid(0, done.taken);
    }
    int indexed = 0;
    tagDataItems record;
    for (short p : std::as_const(done.records)) {
        if (progress && (++indexed & 63) == 0)
            progress(indexed);
        // A record that cannot be read gets no keys: the user is told to rebuild the index.
        const int read = readImage(p, &scratchSlot, &record);
        scratchSlot.clear();
        if (read != 0) {
            ++done.unindexed;
            continue;
        }
        if (putIndex(p, &record, true) < 0) {
            ++done.unindexed;
            // A full index holds every key that fitted: a rebuild would fill it the same way.
            if (lastIndexFull)
                done.indexFull = true;
            else
                keepMark = true;
        }
    }
    lastIndexFull = done.indexFull;
    if (mine)
        done.commit = endBatch();
    if (done.commit != 0) {
        done.records.clear();
        done.unindexed = 0;
        done.indexFull = false;
    }
    return done;
}

bool DataBase::changesNotPutBack() const
{
    return journal.stuck();
}

int DataBase::deleteIndex(int p, tagDataItems* buffer)
{
    if (!index->indexready())
        return 0;
    DistinctKeys own;
    addHeldKeys(index->header(), *buffer, own);
    QStringList keys = textsOf(own);
    QStringList stored;
    if (storedKeys(p, &stored) == 0)
        keys += stored;
    return deleteKeywords(keys, p);
}

int DataBase::putKeywords(QStringList newKeys, QStringList oldKeys, int p)
{
    return updateKeys(newKeys, oldKeys, p);
}

int DataBase::deleteKeywords(QStringList keys, int p)
{
    if (!index->indexready())
        return 0;
    const DistinctKeys distinct = distinctKeys(keys);
    int result = 0;
    index->deferWrites();
    for (auto it = distinct.cbegin(); it != distinct.cend() && result == 0; ++it)
        result = removeKey(*it, p);
    if (index->flushPages() < 0)
        result = -1;
    if (!distinct.empty() && index->writeHeader() < 0)
        result = -1;
    return result;
}

namespace
{
// Gives the new file at fd the owner (where the process may set it), group and permission
// bits of the file it replaces, or of the records file when there is none: a set shared by
// a group stays writable by the group after a rebuild.
void keepOwnership(int fd, const QString& replaced, const QString& records)
{
    struct stat old = {};
    if (::stat(QFile::encodeName(replaced).constData(), &old) != 0
        && ::stat(QFile::encodeName(records).constData(), &old) != 0)
        return;
    const uid_t owner = ::geteuid() == 0 ? old.st_uid : uid_t(-1);
    if (::fchown(fd, owner, old.st_gid) != 0 && owner != uid_t(-1))
        (void)::fchown(fd, uid_t(-1), old.st_gid);
    (void)::fchmod(fd, old.st_mode & 0777);
}

// Writes the bytes of from over those of to, in place, cut to their length and synced:
// whoever has to open still reads it, and reads what from holds.
bool copyOver(const QString& from, const QString& to)
{
    QFile source(from);
    QFile target(to);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::ReadWrite))
        return false;
    std::vector<char> bytes(size_t(1) << 20);
    qint64 at = 0;
    for (;;) {
        const qint64 got = source.read(bytes.data(), qint64(bytes.size()));
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (!target.seek(at) || target.write(bytes.data(), got) != got)
            return false;
        at += got;
    }
    return target.flush() && target.resize(at) && syncHandle(target.handle());
}

// Why target could not be replaced by a rename: a folder with the sticky bit lets only the
// owner of the file (or of the folder) replace it.
QString replaceRefusal(const QString& target, int error)
{
    struct stat file = {};
    struct stat folder = {};
    const QString dir = QFileInfo(target).absolutePath();
    if ((error == EPERM || error == EACCES)
        && ::stat(QFile::encodeName(target).constData(), &file) == 0
        && ::stat(QFile::encodeName(dir).constData(), &folder) == 0 && (folder.st_mode & S_ISVTX)
        && file.st_uid != ::geteuid() && folder.st_uid != ::geteuid())
        return QCoreApplication::translate("DataBase",
            "%1 belongs to another user (user id %2), and its folder lets only a file's owner "
            "replace it (the folder's sticky bit): the owner of %1 can rebuild the index, or "
            "the sticky bit can be taken from %3.")
            .arg(target, QString::number(file.st_uid), dir);
    return target + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

int DataBase::renewIndexFile(QVector<bool> settings)
{
    // A new index file is written at once: a batch open now ends first.
    endBatch();
    const QString name = index->fileName().isEmpty()
        ? makeFileName(refFile.fileName(), QStringLiteral(".idx"))
        : index->fileName();
    IndexAttachment attachment(this);
    index->closeindex();
    index->closeFile();
    QFile::remove(name);
    index.reset(new IndexFile);
    index->setFileName(name);
    RefHeader h = setIndexHeader(settings, QString());
    if (index->createFile(h, IdxRecordLength) != 0) {
        index->closeFile();
        return -1;
    }
    keepOwnership(index->file().handle(), QString(), refFile.fileName());
    index->setIndexParameters();
    if (lockFd >= 0)
        index->setFirstWrite([this]() { markWriting(); });
    RefHeader ref = refFile.header();
    ref.indexFlags = index->header().indexFlags;
    if (refFile.writeHeader(ref) < 0)
        return -1;
    return 0;
}

QString DataBase::refusedIndexLink() const
{
    const QString name = index->fileName().isEmpty()
        ? makeFileName(refFile.fileName(), QStringLiteral(".idx"))
        : index->fileName();
    const QString own = ownFilePath(QStringLiteral(".idx"));
    return !own.isEmpty() && resolvedFilePath(name) == own ? QString() : name;
}

QVector<FileIdentity> DataBase::filesAsOpened() const
{
    return { refFile.openedIdentity(), ovfFile.openedIdentity(), index->openedIdentity() };
}

QString DataBase::refusedFileLink() const
{
    const QString ovf = ovfFile.fileName().isEmpty()
        ? makeFileName(refFile.fileName(), QStringLiteral(".ovf"))
        : ovfFile.fileName();
    const QString own = ownFilePath(QStringLiteral(".ovf"));
    const bool recordsLinked = QFileInfo(refFile.fileName()).isSymLink();
    // The link named is the one that leads astray: the overflow's, else the records'.
    if (own.isEmpty() || resolvedFilePath(ovf) != own)
        return QFileInfo(ovf).isSymLink() || !recordsLinked ? ovf : refFile.fileName();
    // Records reached through a link are another set's records: stores into them must
    // update that set's own index, not one that merely stands beside the link.
    if (recordsLinked && !refusedIndexLink().isEmpty())
        return refFile.fileName();
    return QString();
}

// The new index is written beside the old one and renamed over it only once every record
// is in it and it is on disk: a rebuild cut off at any point leaves the old index as it was.
int DataBase::rebuildIndex(
    QVector<bool> settings, const std::function<void(int, int)>& progress, bool trialOnly)
{
    return buildIndex(settings, progress, trialOnly ? BuildTrial : BuildWhole);
}

int DataBase::buildIndex(QVector<bool> settings, const std::function<void(int, int)>& progress,
    BuildMode mode, bool overOld)
{
    const bool trialOnly = mode == BuildTrial;
    bool filled = false;
    if (!trialOnly) {
        rebuildError.clear();
        rebuildLeft.clear();
    }
    // A new index file is written at once: a batch open now ends first.
    endBatch();
    if (!databaseWritable() || !refusedIndexLink().isEmpty())
        return -1;
    if (!trialOnly) {
        markWriting();
        forgetEarlierFiled(false);
    }
    const QString name = index->fileName().isEmpty()
        ? makeFileName(refFile.fileName(), QStringLiteral(".idx"))
        : index->fileName();
    // An index reached through a symbolic link (into the data file's own folder) is replaced
    // where the link leads, so that the link stays and the set opened by its own path has
    // the new index too.
    QString target = name;
    if (QFileInfo(name).isSymLink() && !QFileInfo(name).canonicalFilePath().isEmpty())
        target = QFileInfo(name).canonicalFilePath();
    const QString building = target + QStringLiteral(".rebuilding");
    QFile::remove(building);
    std::unique_ptr<IndexFile> fresh(new IndexFile);
    fresh->setFileName(building);
    RefHeader h = setIndexHeader(settings, QString());
    // A write of the new index that failed is named with the system's reason.
    const auto indexNotWritten = [&]() {
        if (trialOnly || !rebuildError.isEmpty())
            return;
        const int error = errno ? errno : EIO;
        rebuildError
            = QCoreApplication::translate("DataBase", "The new index %1 could not be written: %2")
                  .arg(building, QString::fromLocal8Bit(std::strerror(error)));
        rebuildLeft = QCoreApplication::translate(
            "DataBase", "The records and the old index are unchanged.");
    };
    errno = 0;
    if (fresh->createFile(h, IdxRecordLength) != 0) {
        indexNotWritten();
        fresh->closeFile();
        QFile::remove(building);
        return -1;
    }
    fresh->setIndexParameters();
    // The journal keeps to the index object of the set while the new one is built.
    IndexAttachment attachment(this);
    std::unique_ptr<IndexFile> old = std::move(index);
    index = std::move(fresh);
    const auto giveUp = [&](int result = -1) {
        if (result == -1)
            indexNotWritten();
        index->closeFile();
        QFile::remove(building);
        index = std::move(old);
        return result;
    };

    const int total = refFile.recordCount();
    // Deleted records are those of the free chain, as the list has them: a record whose
    // free-chain word a cut-off delete wrote, but that the header does not chain, stays in
    // the list and so keeps its keys. Only a damaged chain leaves the words to tell.
    const QVector<short> chain = deletedChain();
    const bool chainSound = !chain.isEmpty()
        || (refFile.header().deletedCount == 0 && refFile.header().freeHead == -1);
    std::vector<bool> deleted(size_t(total) + 1, false);
    for (short p : chain) {
        if (p >= 1 && p <= total)
            deleted[size_t(p)] = true;
    }
    tagDataItems stored;
    for (int p = 1; p <= total; ++p) {
        if (progress && p % 10 == 0)
            progress(p, total);
        // Deleted records and records that cannot be read have no keys.
        if (chainSound ? deleted[size_t(p)] : refFile.getLink(p) != 0)
            continue;
        if (filled)
            continue;
        const int read = readImage(p, &scratchSlot, &stored);
        scratchSlot.clear();
        if (read != 0)
            continue;
        index->deferWrites();
        for (const auto& key : distinctKeys(indexKeys(stored))) {
            const int added = addKey(key, p);
            if (added == KeyIndexFull && mode == BuildWhatFits) {
                // Nothing is removed while building: no later key fits either.
                filled = true;
                break;
            }
            if (added != 0)
                return giveUp(added == KeyIndexFull ? int(RebuildIndexFull) : -1);
        }
        // Pages stay in memory until the end; only a large index writes them earlier.
        if (index->recordCount() > 4096 && p % 1000 == 0 && index->flushPages() < 0)
            return giveUp();
    }
    if (trialOnly) {
        if (progress)
            progress(total, total);
        return giveUp(0);
    }
    const auto told
        = [](const char* text) { return QCoreApplication::translate("DataBase", text); };
    keepOwnership(index->file().handle(), target, refFile.fileName());
    errno = 0;
    if (index->flushPages() < 0 || index->writeHeader() < 0 || !syncHandle(index->file().handle()))
        return giveUp();
    // The records file names the new kinds before the new index takes the old one's place,
    // as one change of its own: a failure puts its header back (or leaves the journal that
    // does), and a kill after it leaves a set whose next opening makes the index again from
    // the records file. Either way records and index name the same kinds.
    const RefHeader oldRef = refFile.header();
    const qint16 newFlags = index->header().indexFlags;
    const bool kindsChange = oldRef.indexFlags != newFlags;
    // A write that went through but whose change was put back (the journal's own writes
    // failed) did not happen either.
    const auto headerWritten = [this](const RefHeader& h, const RefHeader& before) {
        if (refFile.writeHeader(h) == 0 && !journal.lastRolledBack())
            return true;
        refFile.header() = before;
        return false;
    };
    if (kindsChange) {
        RefHeader ref = oldRef;
        ref.indexFlags = newFlags;
        if (!headerWritten(ref, oldRef)) {
            rebuildError = told("The records file %1 could not be written: %2")
                               .arg(refFile.fileName(),
                                   journal.failure().isEmpty() ? told("Input/output error")
                                                               : journal.failure());
            rebuildLeft = told("The records and the old index are unchanged.");
            return giveUp();
        }
    }
    index->closeFile();
    old->closeindex();
    old->closeFile();
    int replaced = 0;
    errno = 0;
    if (overOld ? !copyOver(building, target)
                : ::rename(QFile::encodeName(building).constData(),
                      QFile::encodeName(target).constData())
                != 0)
        replaced = errno ? errno : EIO;
    // The index an opening makes again after a writer ended without closing the set, when it
    // is another writer's in a folder with the sticky bit (a shared set another member of its
    // group took over), cannot be replaced, but it can be written: it is copied over in place
    // while the set says that a writer has it, so that a copy cut off is made again by the
    // next opening. A rebuild the user asks for still says why it cannot replace it.
    if (replaced != 0 && !overOld && mode == BuildWhatFits
        && (replaced == EPERM || replaced == EACCES) && sessionReady
        && (setState & SetIdentity::WriterSession)
        && ::access(QFile::encodeName(target).constData(), W_OK) == 0) {
        if (copyOver(building, target)) {
            replaced = 0;
            overOld = true;
        }
    }
    if (replaced != 0) {
        rebuildError = overOld ? QString::fromLocal8Bit(std::strerror(replaced))
                               : replaceRefusal(target, replaced);
        QFile::remove(building);
        index = std::move(old);
        index->setFileName(name);
        index->openIndex(QIODevice::ReadWrite);
        // The records file names the old kinds again; where it cannot, the index is made
        // again with the new ones at the next opening and answers nothing till then.
        RefHeader named = oldRef;
        named.indexFlags = newFlags;
        if (kindsChange && !headerWritten(oldRef, named)) {
            keepMark = true;
            putState(setState | SetIdentity::IndexRemake);
            index->closeindex();
            rebuildLeft = told("The records file names the chosen kinds, but the old index "
                               "stays: the index is made again with the chosen kinds when the "
                               "data file is next opened for writing, and finds find nothing "
                               "till then.");
        }
        return -1;
    }
    if (overOld)
        QFile::remove(building);
    else
        syncFolder(QFileInfo(target).absolutePath()); // before a close drops the mark
    index->setFileName(name);
    if (index->openIndex(QIODevice::ReadWrite) != 0) {
        // In place and whole, but not open: the next opening uses it.
        keepMark = true;
        rebuildError = told("The new index %1 could not be opened again.").arg(target);
        rebuildLeft = told("The new index is in place with the chosen kinds, and the records "
                           "file names them; open the data file again to use it.");
        return -1;
    }
    if (progress)
        progress(total, total);
    forgetEarlierFiled(!trialOnly);
    return filled ? RebuildIndexFull : 0;
}

int DataBase::findKey(QString text)
{
    setKeyBuffer(foundKeyword, text);
    if (foundKeyword[0].unicode() == 0 || !index->indexready())
        return 0;
    const int result = index->findkey(foundKeyword);
    return result < 0 ? -1 : result;
}

int DataBase::searchKey()
{
    if (foundKeyword[0].unicode() == 0 || !index->indexready())
        return 0;
    // -1: a page of the index cannot be read, which is not "no such key".
    return qMax(index->searchkey(foundKeyword), -1);
}

int DataBase::nextKey()
{
    if (!index->indexready())
        return 0;
    // -1: a page of the index cannot be read; the walk is not complete.
    return index->nextkey(foundKeyword, 0);
}

int DataBase::prevKey()
{
    if (foundKeyword[0].unicode() == 0 || !index->indexready())
        return 0;
    return index->prevkey(foundKeyword, 0);
}

void DataBase::clearIndexKey(QString text)
{
    setKeyBuffer(foundKeyword, text);
    index->clearkey();
}

int DataBase::closeIndex()
{
    return index->closeindex();
}
