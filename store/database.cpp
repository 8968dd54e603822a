#include "database.h"

#include "characters.h"
#include "datafilecheck.h"
#include "datafileutilities.h"
#include "deriveditems.h"
#include "filelinks.h"
#include "filelocks.h"
#include "indexentries.h"
#include "indexfile.h"
#include "names.h"
#include "savefilecommit.h"
#include "setjournal.h"
#include "setmodes.h"
#include "settings.h"
#include "setwriter.h"
#include "thiscomputer.h"
#include "today.h"
#include "verify.h"
#include "writeaccess.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QSysInfo>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace
{

const QString keySeparatorText = QStringLiteral("||");

QStringList splitNames(const QString& text, int item, QChar mark)
{
    return splitText(
        text, getDelimiter(text, item, mark), QLatin1Char('"'), QLatin1Char('"'), false);
}

QChar languageMarkOf(const tagDataItems& items)
{
    return items.item[8].isEmpty() ? QChar(0) : items.item[8].at(0);
}

// "<path>: <the system's reason>".
QString failureOf(const QString& path, int error)
{
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

// The open-for-writing marks (below).
QSet<QString>& marksHeldHere();
bool writeMark(const QString& path, const QString& refPath, QString* error);

// What an opener makes of the writer a set names (below).
enum WriterVerdict {
    WriterEnded, // surely no longer writing: a crash
    WriterWrites, // may still be writing and can be seen to: only read
    WriterUnseen, // may still be writing, cannot be seen: only read unless the user says
    WriterByLock // a writer that held a lock: the lock decides
};
WriterVerdict judgeWriter(const SetWriter& writer, bool lockless);
SetWriter writerOf(const QString& refPath, const SetIdentity& identity);
SetWriter claimForTakeOver(const QString& refPath, const SetIdentity& identity, bool lockless);
QSet<quint64>& sessionsHere();

} // namespace

DataBase::DataBase(QObject* parent)
    : RecordOrder(parent)
    , index(new IndexFile)
    , image(new tagRefData)
    , keyItems(new tagDataItems)
{
    image->clear();
    // Once a minute at most, and never for a window that writes nothing.
    renewTimer.setTimerType(Qt::VeryCoarseTimer);
    renewTimer.setInterval(SetWriter::RenewEvery * 1000);
    connect(&renewTimer, &QTimer::timeout, this, [this]() { renewWriter(); });
    setGroups(Settings::extraGroups());
    // The type letters stay those of construction, whatever names come later.
    for (const QString& name : groupNames)
        typeLetters += name.isEmpty() ? QChar(0) : name.at(0);
}

DataBase::~DataBase()
{
    closeDataBase();
}

// ---------------------------------------------------------------- item catalogue

QStringList DataBase::itemHeaders() const
{
    return actualItemHeaders() + derivedItemHeaders() + extraItemHeaders();
}

QString DataBase::itemHeaderAbbreviations() const
{
    return itemStringInSequence();
}

QStringList DataBase::fieldNameList() const
{
    return fieldNames();
}

QList<int> DataBase::headerWidths() const
{
    return itemHeaderWidths();
}

int DataBase::maxItemLen(int item) const
{
    const QList<int> lengths = maxItemLengths();
    return item >= 0 && item < lengths.size() ? lengths.at(item) : 0;
}

QChar DataBase::alphabetical()
{
    return localLanguageCharacter(false);
}

QChar DataBase::nonAlphabetical()
{
    return localLanguageCharacter(true);
}

bool DataBase::iskstring(QString text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x2fff)
            return true;
    }
    return false;
}

void DataBase::setGroups(QStringList extra)
{
    groupNames = getGroupStrings();
    for (int i = 0; i < 3; ++i) {
        // A user-defined name always begins with its number and a colon, so its type letter
        // stays the digit and no record changes group when the name changes.
        const QString number = QString::number(i + 1) + QLatin1Char(':');
        const QString name = extra.size() == 3 ? extra.at(i) : QString();
        groupNames << (name.startsWith(number) ? name : number + name);
    }
}

QString DataBase::getGroup(int type) const
{
    return type >= 0 && type < groupNames.size() ? groupNames.at(type) : QString();
}

QChar DataBase::getGroupTypeChar(int type) const
{
    return type >= 0 && type < typeLetters.size() ? typeLetters.at(type) : QChar(0);
}

int DataBase::groupNumber(QString code) const
{
    if (code.size() != 2)
        return -1;
    const int type = typeLetters.indexOf(code.at(1));
    if (type < 0)
        return -1;
    return code.at(0) == nonAlphabetical() ? type + 10 : type;
}

bool DataBase::isGroupCode(const QString& code) const
{
    return code.size() == 2 && (code.at(0) == alphabetical() || code.at(0) == nonAlphabetical())
        && groupNumber(code) >= 0;
}

QString DataBase::groupCode(const QString& name) const
{
    if (name.isEmpty())
        return QString();
    // Each item is named as the list names it, so the name and the item always agree.
    const int groupItem = 8;
    tagDataItems probe;
    for (const QChar mark : { alphabetical(), nonAlphabetical() }) {
        for (const QChar letter : typeLetters) {
            const QString code = QString(mark) + letter;
            probe.item[groupItem] = code;
            if (isGroupCode(code)
                && modifyString(&probe, groupItem, groupNames, typeLetters) == name)
                return code;
        }
    }
    return QString();
}

ushort DataBase::setGroupLabel(QChar* code) const
{
    QString item;
    if (code) {
        for (int i = 0; i < 2 && code[i].unicode() != 0; ++i)
            item += code[i];
    }
    return groupWordFromItem(item, typeLetters);
}

void DataBase::setGroupString(ushort word, QChar* out) const
{
    const QString item = groupItemFromWord(word, typeLetters);
    out[0] = item.at(0);
    out[1] = item.at(1);
    out[2] = QChar(0);
}

tagDataItems* DataBase::clearItems(tagDataItems* items, int kind)
{
    items->accessKind = kind;
    items->logicalNumber = 0;
    items->physicalNumber = 0;
    items->modifiedItems = 0;
    items->itemMask = 0;
    for (QString& s : items->item)
        s.clear();
    items->keySeparator.clear();
    items->authorList.clear();
    items->editorList.clear();
    items->keywordList.clear();
    items->verifyKey.clear();
    tagAccessData* slot = slotFor(kind);
    slot->clear();
    slot->buffer = items;
    return items;
}

// ---------------------------------------------------------------- data-file set

QString DataBase::setDatabaseFileNames(QString path)
{
    refFile.setFileName(makeFileName(path, QStringLiteral(".ref")));
    ovfFile.setFileName(makeFileName(path, QStringLiteral(".ovf")));
    index->setFileName(makeFileName(path, QStringLiteral(".idx")));
    return refFile.fileName();
}

RefHeader DataBase::setIndexHeader(QVector<bool> settings, QString comment)
{
    settings.resize(6);
    RefHeader h;
    h.indexFlags = qint16((settings[0] ? IndexAuthors : 0) | (settings[1] ? IndexKeywords : 0)
        | (settings[2] ? IndexVerifyKeys : 0) | (settings[5] ? IndexUidVerify : 0));
    h.fileOptions
        = qint16((settings[3] ? OptionAutoSort : 0) | (settings[4] ? OptionRenewDate : 0));
    RefHeader::setFieldText(h.comment, 36, comment);
    return h;
}

int DataBase::createDatabase(QVector<bool> settings, QString comment)
{
    endBatch();
    RefHeader h = setIndexHeader(settings, comment);
    int result = refFile.createFile(h, RefRecordLength);
    if (result != 0)
        return result;
    // A new set has its identity from the start; it is synced with the files below. Until
    // all three files are on the disk it says that its index is to be made: a set cut off
    // half made opens with an index made from what it holds.
    const SetIdentity made = SetIdentity::fresh();
    if (!SetIdentity::write(refFile.file().handle(), made, SetIdentity::IndexRemake)) {
        writeFailure = QString::fromLocal8Bit(std::strerror(errno));
        refFile.closeFile();
        QFile::remove(refFile.fileName());
        return -1;
    }
    // A new set has no change to put back: a journal of an earlier set of this name goes.
    // One that still holds a change may be the journal of that set renamed or moved away
    // without it, the only way to put its torn records back: it is kept aside, not deleted.
    // So is a note of landed writes, which names that set's records: a check of the new set
    // would name its records for them.
    const auto keepAside = [this](const QString& path) {
        const QString aside = path + QStringLiteral(".kept-")
            + QString::number(QRandomGenerator::system()->generate64(), 16);
        if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData())
            == 0)
            return true;
        writeFailure = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        refFile.closeFile();
        QFile::remove(refFile.fileName());
        return false;
    };
    for (const QString& journal : SetJournal::journalPaths(refFile.fileName())) {
        if (!SetJournal::pending({ journal }))
            QFile::remove(journal);
        else if (!keepAside(journal))
            return -1;
    }
    const QString landed = SetJournal::landedWritesPath(refFile.fileName());
    if ((QFileInfo::exists(landed) || QFileInfo(landed).isSymLink()) && !keepAside(landed))
        return -1;
    h = setIndexHeader(settings, comment);
    // A file that could not be made may be another program's, made since the caller
    // looked: only the files this creation made go.
    result = ovfFile.createFile(h, OvfRecordLength);
    if (result != 0) {
        refFile.closeFile();
        QFile::remove(refFile.fileName());
        return result;
    }
    h = setIndexHeader(settings, comment);
    result = index->createFile(h, IdxRecordLength);
    if (result != 0) {
        refFile.closeFile();
        ovfFile.closeFile();
        QFile::remove(refFile.fileName());
        QFile::remove(ovfFile.fileName());
        return result;
    }
    // A new set is on the disk before it is called made: its files and their names.
    for (DataFile* file :
        { static_cast<DataFile*>(&refFile), &ovfFile, static_cast<DataFile*>(index.get()) }) {
        if (!syncHandle(file->file().handle(), &writeFailure)) {
            refFile.closeFile();
            ovfFile.closeFile();
            index->closeFile();
            for (const QString& ext :
                { QStringLiteral(".ref"), QStringLiteral(".ovf"), QStringLiteral(".idx") })
                QFile::remove(makeFileName(refFile.fileName(), ext));
            return -1;
        }
    }
    syncFolder(QFileInfo(refFile.fileName()).absolutePath());
    index->setIndexParameters();
    notes = 0;
    lockForWriting();
    beginWriting();
    identityOnDisk = true;
    setState = SetIdentity::IndexRemake;
    journal.setIdentity(made);
    // Made whole: its index is sound.
    putState(0);
    stateWritten = false;
    sessionReady = false;
    journal.setIdentity(made);
    if (lockless)
        markWriting();
    startJournal();
    return 0;
}

bool DataBase::isDataFile(const QString& path)
{
    const int fd = FileLocks::openRegular(path);
    if (fd < 0)
        return true; // missing or unreadable: the opening tells that itself
    QByteArray bytes(RefHeaderLength, '\0');
    const qint64 got = DataFile::readFrom(fd, bytes.data(), RefHeaderLength, 0);
    ::close(fd);
    if (got < 0)
        return true;
    const RefHeader header = RefHeader::fromBytes(bytes.constData());
    return RefHeader::fieldText(header.signature, 12) == refDataFile();
}

// The note of landed writes at path opened for appending (made where create says so, with
// the set's group and modes, so that every writer of the set may add to it and remove it),
// never through a link and only as a regular file; null where it cannot be, with the
// reason in *error.
static std::unique_ptr<QFile> noteToAppend(
    const QString& path, const QString& refPath, bool create, int* error)
{
    const int fd = SetModes::openToAppend(path, refPath, create);
    *error = fd < 0 ? errno : EINVAL;
    auto note = std::make_unique<QFile>(path);
    struct stat st = {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
        && note->open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle))
        return note;
    if (fd >= 0)
        ::close(fd);
    return nullptr;
}

// The records or overflow file this user may not write (the system refuses him, not a
// read-only disk), or empty.
QString DataBase::fileRefusingUser() const
{
    for (const QString& path : { refFile.fileName(), ovfFile.fileName() }) {
        if (path.isEmpty())
            continue;
        if (::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) != 0
            && (errno == EACCES || errno == EPERM))
            return path;
    }
    return QString();
}

int DataBase::openDatabase(QIODevice::OpenMode mode)
{
    endBatch();
    // A set in a backup folder whose switch a kill or power cut left half done.
    const QString switchLeft = finishBackupSwitch(refFile.fileName());
    // Before anything is played back, marked or rebuilt: nothing is written to a file that
    // is no data file.
    if (!isDataFile(refFile.fileName()))
        return OpenNotDataFile;
    endWriting();
    notes = 0;
    forgetEarlierFiled(false);
    beside = BesideFile();
    markError.clear();
    holdingMark.clear();
    holders.clear();
    untrustedMark = BesideFile();
    markBeside.clear();
    lostMark.clear();
    lockless = false;
    const int kept = keptLockFd;
    keptLockFd = -1;
    const QString keptMark = std::exchange(keptMarkPath, QString());
    const bool keptRebuild = std::exchange(keptMarkRebuild, false);
    // A user who may not write the set's files only reads it, whoever else has it open:
    // no lock, writer or take-over is looked at for him, nor promised.
    refusingFile.clear();
    if (mode & QIODevice::WriteOnly) {
        refusingFile = fileRefusingUser();
        if (!refusingFile.isEmpty()) {
            mode = QIODevice::ReadOnly;
            notes |= OpenNotPermitted;
        }
    }
    struct stat keptFile = {};
    struct stat refStat = {};
    const bool keptHere = kept >= 0 && ::fstat(kept, &keptFile) == 0
        && ::stat(QFile::encodeName(refFile.fileName()).constData(), &refStat) == 0
        && keptFile.st_dev == refStat.st_dev && keptFile.st_ino == refStat.st_ino;
    // The mark this store kept over a closing stands for the lock it kept.
    const bool adopted = (mode & QIODevice::WriteOnly) && !keptMark.isEmpty()
        && keptMark == openMarkPath(refFile.fileName());
    if (!adopted && !keptMark.isEmpty())
        releaseKeptMark(keptMark, keptRebuild);
    // Until the mark is this opening's own, a failed opening lets it go.
    const auto endAdopted = [&]() {
        if (adopted && !marked)
            releaseKeptMark(keptMark, keptRebuild);
    };
    if ((mode & QIODevice::WriteOnly) && keptHere) {
        lockFd = kept;
    } else if (adopted) {
        if (kept >= 0)
            ::close(kept);
        lockless = true;
    } else {
        if (kept >= 0)
            ::close(kept);
        // Records or overflow that are another set's (or lie out of the set's folder) are
        // only read: writing them would damage what the link leads to.
        if ((mode & QIODevice::WriteOnly) && !refusedFileLink().isEmpty()) {
            mode = QIODevice::ReadOnly;
            notes |= OpenFileLinked;
        }
        // One writer per set: a set another window or program writes opens read-only.
        if ((mode & QIODevice::WriteOnly) && !lockForWriting()) {
            mode = QIODevice::ReadOnly;
            notes |= OpenLockedElsewhere;
        }
    }
    // What the set's own files say: who it is, whether a writer had it open when it ended
    // (its index then is made again) and whether its index is known not whole.
    SetIdentity found;
    quint32 foundState = 0;
    SetIdentity::readFile(refFile.fileName(), &found, &foundState);
    // Who the set says writes it: a writer that may still be writing keeps this opening
    // read-only, whoever and wherever it is; one that surely ended is a crash, as a mark of
    // a gone process is; one that cannot be seen is taken over only at the user's word.
    otherWriter = SetWriter();
    acceptedWriter = SetWriter();
    takenOverAt = 0;
    QString noteFailure;
    const bool takeOver = std::exchange(takeOverWriter, false);
    if ((mode & QIODevice::WriteOnly) && !adopted && !keptHere
        && (foundState & SetIdentity::WriterSession)) {
        const SetWriter named = writerOf(refFile.fileName(), found);
        const WriterVerdict verdict = judgeWriter(named, lockless);
        if (verdict == WriterWrites) {
            mode = QIODevice::ReadOnly;
            notes |= OpenLockedElsewhere;
            otherWriter = named;
        } else if (verdict == WriterUnseen && !takeOver) {
            mode = QIODevice::ReadOnly;
            notes |= OpenWriterUnseen;
            otherWriter = named;
        } else if (named.isValid()) {
            acceptedWriter = named;
        }
        // Taken over at the user's word, its writer may still be inside a change: this
        // opening names itself in the set before it plays that writer's journal, so that the
        // writer, looking after its change, learns that it may have been put back.
        // What that writer may still write is noted beside the set: a take-over whose note
        // cannot be made is not begun, and the set is only read.
        if (verdict == WriterUnseen && takeOver) {
            // Never through a link: it could lead to any file.
            const QString notePath = SetJournal::landedWritesPath(refFile.fileName());
            const QByteArray noteName = QFile::encodeName(notePath);
            struct stat noteStat = {};
            takeOverNoteMade = ::lstat(noteName.constData(), &noteStat) != 0;
            int noteError = 0;
            takeOverNote = noteToAppend(notePath, refFile.fileName(), true, &noteError);
            takeOverNotePath = notePath;
            // A first line, synced before the claim, takes the room the ranges need: a full
            // disk stops the take-over here, not after the claim, when the ranges could no
            // longer be kept. The check reads no range from it.
            const QByteArray taking = "taking "
                + QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toLatin1() + '\n';
            const bool opened = takeOverNote != nullptr;
            const bool reserved = opened && takeOverNote->write(taking) == taking.size()
                && takeOverNote->flush() && ::fsync(takeOverNote->handle()) == 0;
            if (!reserved) {
                const int error = opened ? (errno ? errno : EIO) : noteError;
                noteFailure = failureOf(notePath, error);
                // Another member's note that this user may not add to: its owner is named.
                if (!opened && (error == EACCES || error == EPERM) && !takeOverNoteMade)
                    beside = BesideFile::untrusted(notePath, QString());
                // A note this opening made holds no more than a cut line: it goes.
                if (opened && takeOverNoteMade)
                    ::unlink(noteName.constData());
                takeOverNote.reset();
                mode = QIODevice::ReadOnly;
                otherWriter = named;
            } else {
                takeOverNoteReserved = takeOverNote->size();
                // A note made here is on the disk by its name before the set is claimed.
                if (takeOverNoteMade)
                    syncFolder(QFileInfo(notePath).absolutePath());
                const SetWriter claim = claimForTakeOver(refFile.fileName(), found, lockless);
                if (claim.isValid()) {
                    acceptedWriter = claim;
                    takenOverAt = claim.since;
                }
            }
        }
    }
    journalNotFound.clear();
    journalElsewhere.clear();
    const bool accepted = std::exchange(acceptMissing, false);
    bool skipPastLostJournal = false;
    if (foundState & SetIdentity::WriterSession) {
        // A writer keeps its journal beside the set from before it says so until after it
        // says it is done: none there means the set came here without it. A window that
        // only reads is told too, so that no torn record passes for sound.
        const QString beside = SetJournal::journalPaths(refFile.fileName()).first();
        struct stat journalStat = {};
        if (::lstat(QFile::encodeName(beside).constData(), &journalStat) != 0 && errno == ENOENT) {
            if (accepted && (mode & QIODevice::WriteOnly)) {
                skipPastLostJournal = true;
            } else {
                journalNotFound = beside;
                journalElsewhere
                    = SetJournal::journalNaming(QFileInfo(beside).absolutePath(), found.id);
                notes |= OpenJournalMissing;
                mode = QIODevice::ReadOnly;
            }
        }
    }
    // A file in the mark's place that no writer of the set made tells of no crash: it is
    // named, with its owner, and left alone.
    if (!besideMarkTrusted(&untrustedMark) && !untrustedMark.isNone())
        notes |= OpenMarkUntrusted;
    // Whether the last session left the set open for writing, before this one marks it.
    const bool wasLeftOpen = (mode & QIODevice::WriteOnly)
        && (leftOpen() || (foundState & (SetIdentity::WriterSession | SetIdentity::IndexRemake)));
    // Without locks only the mark tells another window that the set is written here: a
    // set whose mark cannot be written is only read.
    if ((mode & QIODevice::WriteOnly) && lockless && !adopted) {
        QString error;
        const QString mark = openMarkPath(refFile.fileName());
        if (writeMark(mark, refFile.fileName(), &error)) {
            markPath = mark;
            marked = true;
            marksHeldHere().insert(mark);
            // Until the index is rebuilt, the crash the old mark told of stays told.
            keepMark = wasLeftOpen;
        } else {
            mode = QIODevice::ReadOnly;
            notes |= OpenMarkNotWritten;
            markError = mark + QStringLiteral(": ") + error;
        }
    }
    takenBack.clear();
    takenBackRemoved.clear();
    takenBackUnnamed = 0;
    takeBackError.clear();
    if (!noteFailure.isEmpty()) {
        notes |= OpenChangeNotTakenBack;
        takeBackError = noteFailure;
    }
    // A backup's switch that could not be carried out here leaves the set's files as they
    // may be mixed: they are only read, and the switch is named.
    if (!switchLeft.isEmpty()) {
        notes |= OpenSwitchLeft;
        takeBackError = switchLeft;
        const QString intent = backupSwitchPath(refFile.fileName());
        beside = BesideFile::untrusted(intent,
            switchLeft.startsWith(intent + QStringLiteral(": ")) ? switchLeft.mid(intent.size() + 2)
                                                                 : switchLeft);
        mode = QIODevice::ReadOnly;
    }
    // A change a kill cut off is put back before anything reads the files; only the
    // set's one writer may do so (another's journal belongs to a change still running).
    if (mode & QIODevice::WriteOnly)
        takeBackCutChange(&mode);
    finishTakeOverNote();
    if (mode & QIODevice::WriteOnly)
        refuseUnsharedJournal(&mode);
    else if (SetJournal::pending(SetJournal::journalPaths(refFile.fileName())))
        notes |= OpenChangePending;
    if (refFile.openFile(mode) < 0) {
        endWriting();
        endAdopted();
        return -1;
    }
    if (ovfFile.openFile(mode) < 0) {
        refFile.closeFile();
        endWriting();
        endAdopted();
        return OpenNoOverflow;
    }
    if (refFile.openedShort() || ovfFile.openedShort())
        notes |= OpenFileCutShort;
    adjustRecordNumber(0);
    // A set without a usable index still opens; it then keeps no index entries. An index
    // linked out of the data file's folder is only read: nothing is written through it.
    const bool indexLinked = !refusedIndexLink().isEmpty();
    if (indexLinked && (mode & QIODevice::WriteOnly) && QFileInfo::exists(index->fileName()))
        notes |= OpenIndexLinked;
    index->openIndex(indexLinked ? QIODevice::ReadOnly : mode);
    // A cut index would pass for a small one: it is made again where it may be, and told.
    const bool indexShort = index->isOpen() && index->openedShort();
    if (indexShort)
        notes |= OpenIndexCutShort;
    if (!indexHasRoom())
        notes |= OpenIndexHasNoRoom;
    if (!databaseWritable()) {
        // Files that refuse writing: nothing to guard.
        endWriting();
        endAdopted();
        if ((foundState & SetIdentity::IndexRemake)
            || (!(notes & OpenLockedElsewhere)
                && (leftOpen() || (foundState & SetIdentity::WriterSession)) && !lockedElsewhere()))
            notes |= OpenIndexMayBeStale;
        if (foundState & SetIdentity::CopiedOpen)
            notes |= OpenCopiedWhileOpen;
        return 0;
    }
    beginWriting();
    // Who this process is, looked up now: the first save names it in the set.
    SetWriter::thisProcess(lockless);
    // The identity the files hold now (a journal played above may have put back its count);
    // a set without one gets one at its first write.
    identityOnDisk = SetIdentity::read(refFile.file().handle(), &found, &setState);
    if (identityOnDisk && skipPastLostJournal) {
        // Written without the journal its writer left: that journal may turn up again
        // (renamed back, copied in) and names the count its change began from, or the one
        // before. Two counts on, it reads as stale rather than as this session's change;
        // the first write puts the count on the disk.
        found.changes += 2;
        identityOnDisk = false;
    }
    journal.setIdentity(identityOnDisk || skipPastLostJournal ? found : SetIdentity::fresh());
    // A set made before identities gets its own now, before anything that names it (a
    // partial file, the last session's selection, transfer text) is written. Without locks
    // nothing is written before the set names this opening as its writer: the first write
    // puts it there.
    if (!identityOnDisk && !skipPastLostJournal && !lockless)
        giveIdentity();
    stateWritten = false;
    sessionReady = false;
    stateFailure.clear();
    // An adopted mark is on the disk already: the index is made again after a crash.
    if (adopted)
        marked = true;
    startJournal();
    // Left open for writing by a program that ended without closing it: an update of the
    // index may have been cut off, so the index is made again from the records.
    // A session that ended without closing the set while its mark could not be written
    // left no mark: records it stored last without their keys tell of it instead.
    const bool behind = !(adopted ? keptRebuild : wasLeftOpen) && !indexLinked
        && index->isWritable() && (indexShort || lastRecordsUnindexed());
    if (behind && !indexShort)
        notes |= OpenIndexBehind;
    // Without locks another opening at the same moment may be writing the set already: this
    // one writes nothing (no mended header, no index) before the set names it as its writer.
    QString claimFailure;
    if (lockless && !adopted && (wasLeftOpen || behind) && !writeSessionState(&claimFailure)
        && !writerLost.isEmpty())
        return openReadOnlyAfterLostClaim();
    if ((adopted ? keptRebuild : wasLeftOpen) || behind) {
        // A commit cut off before the headers leaves whole records past the counts, which
        // the list takes in (the header is mended to the file's length): their overflow
        // records are counted too and the index is made with them.
        for (DataFile* file : { &refFile, &ovfFile }) {
            const qint64 length = file->addressLength();
            if (length > 0 && (file->file().size() + length - 1) / length - 1 > file->recordCount())
                file->fixLink(0);
        }
        notes |= OpenIndexRebuilt;
        if ((foundState & SetIdentity::CopiedOpen) && !adopted)
            notes |= OpenCopiedWhileOpen;
        // The mark stays until a rebuild succeeds, so that the index is made again later.
        // An index that fills is whole as far as it goes: another rebuild would fill it the
        // same way.
        const int rebuilt = buildIndex(indexSettings(), {}, BuildWhatFits);
        notes &= ~OpenIndexHasNoRoom;
        if (rebuilt != 0 && rebuilt != RebuildIndexFull) {
            notes |= OpenIndexRebuildFailed;
            keepMark = true;
        } else {
            // Whole again, or as far as it goes when it fills (another rebuild would fill it
            // the same way): what the set said of the session that left it goes (this
            // session's own, if it has written, stays).
            if (rebuilt == RebuildIndexFull)
                notes |= OpenIndexFull;
            keepMark = false;
            dropOtherMark();
            const quint32 whole = stateWritten
                ? setState & ~quint32(SetIdentity::IndexRemake | SetIdentity::CopiedOpen)
                : 0;
            if (whole != setState)
                putState(whole);
        }
    }
    return 0;
}

// Another opening took the set in the moment between this one's look and its claim: the set
// is opened again, only to be read, naming that writer where the set does.
int DataBase::openReadOnlyAfterLostClaim()
{
    closeDataBase();
    const int result = openDatabase(QIODevice::ReadOnly);
    notes |= OpenLockedElsewhere;
    SetIdentity found;
    quint32 state = 0;
    if (SetIdentity::readFile(refFile.fileName(), &found, &state)
        && (state & SetIdentity::WriterSession))
        otherWriter = writerOf(refFile.fileName(), found);
    return result;
}

void DataBase::closeDataBase()
{
    endBatch();
    closeError.clear();
    if (journal.isOpen()) {
        // What the disk reports only at the sync is an error like any other; a failed sync
        // or put-back has the index made again at the next opening.
        syncDataBase(&closeError);
        if (journal.stuck() || journal.remakePending(2))
            keepMark = true;
    }
    // The session's end is on the disk before its journal goes: a set saying that a writer
    // has it open always has its journal beside it. An index left to make again says so.
    bool keepJournalFile = false;
    // A batch whose sync still runs is done (or put back) first: until then its journal
    // holds it.
    settleBatch();
    if (journal.remakePending(2))
        keepMark = true;
    // Without locks the set may name another writer by now: its state is left to that one.
    QString lost;
    if (stateWritten)
        stillTheWriter(&lost);
    if (stateWritten && journal.isOpen() && !journal.stuck() && !journal.settling()
        && refFile.isOpen()) {
        const quint32 left = keepMark ? quint32(SetIdentity::IndexRemake) : 0;
        keepJournalFile = (left != setState || !sessionReady || ownWriter.isValid())
            && !putState(left, ownWriter.isValid());
        // The set still says that a writer has it: the next opening remakes its index. The
        // user hears of it now, with the file and the system's reason.
        if (keepJournalFile && closeError.isEmpty())
            closeError = stateFailure.isEmpty() ? refFile.fileName() : stateFailure;
    }
    stateWritten = false;
    sessionReady = false;
    renewTimer.stop();
    journal.close(keepJournalFile);
    refFile.closeFile();
    ovfFile.closeFile();
    index->closeindex();
    index->closeFile();
    for (tagAccessData* slot : { &displaySlot, &editSlot, &commonSlot, &scratchSlot })
        slot->clear();
    endWriting();
    if (keptLockFd >= 0) {
        ::close(keptLockFd);
        keptLockFd = -1;
    }
    if (!keptMarkPath.isEmpty())
        releaseKeptMark(std::exchange(keptMarkPath, QString()), keptMarkRebuild);
    keptMarkRebuild = false;
}

void DataBase::closeDataBaseKeepingLock()
{
    const int fd = lockFd;
    lockFd = -1;
    // Without locks the mark stands for the lock: it stays, as this process's, until the
    // set is opened again.
    QString mark;
    bool rebuild = false;
    if (lockless && marked) {
        mark = markPath;
        rebuild = keepMark;
        marked = false;
    }
    closeDataBase();
    keptLockFd = fd;
    keptMarkPath = mark;
    keptMarkRebuild = rebuild;
}

// ---------------------------------------------------------------- the set's own files

QString DataBase::resolvedFilePath(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink())
        return info.canonicalFilePath();
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + info.fileName();
}

QString DataBase::ownFilePath(const QString& suffix) const
{
    const QString records = QFileInfo(refFile.fileName()).canonicalFilePath();
    if (records.isEmpty())
        return QString();
    return makeFileName(records, suffix);
}

// ---------------------------------------------------------------- one writer per set

QString DataBase::openMarkPath(const QString& refPath)
{
    QFileInfo info(refPath);
    QString path = info.canonicalFilePath();
    if (path.isEmpty())
        path = info.absoluteFilePath();
    // Named by the records file itself where it exists, not by a path to it: every path to
    // the set (its folder mounted twice) finds the one mark, and without locks a second
    // writer by another path is kept out as by the same one. Its birth, where the file
    // system keeps one, tells it from a later file given the same number.
    QByteArray key = path.toUtf8();
    struct statx st = {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_INO | STATX_BTIME, &st)
        == 0) {
        const quint64 device = ::makedev(st.stx_dev_major, st.stx_dev_minor);
        key = "records " + QByteArray::number(device) + ':'
            + QByteArray::number(quint64(st.stx_ino));
        if (st.stx_mask & STATX_BTIME)
            key += ':' + QByteArray::number(qint64(st.stx_btime.tv_sec)) + '.'
                + QByteArray::number(quint64(st.stx_btime.tv_nsec));
    }
    const QByteArray name = QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex();
    return Settings::programDataDir() + QStringLiteral("/open/") + QString::fromLatin1(name)
        + QStringLiteral(".open");
}

namespace
{
// The marks that open stores of this process have written: a mark naming this process is
// a running writer's only while one of them holds it (a mark kept after a failed index
// update names a store that has closed).
QSet<QString>& marksHeldHere()
{
    static QSet<QString> marks;
    return marks;
}

QByteArray bootId()
{
    return SetWriter::bootId();
}

bool processStart(qlonglong pid, QByteArray* start, bool* ended)
{
    return SetWriter::processStart(pid, start, ended);
}

// What names this process in a mark: host, process id, boot, start, machine and process-id
// space.
QByteArray writerLines()
{
    // A mark of this boot: the boot is in this machine's log before the mark is written.
    SetWriter::logThisBoot();
    QByteArray start;
    bool ended = false;
    processStart(::getpid(), &start, &ended);
    return QSysInfo::machineHostName().toUtf8() + '\n' + QByteArray::number(::getpid()) + '\n'
        + bootId() + '\n' + start + '\n' + SetWriter::machineId() + '\n'
        + QByteArray::number(SetWriter::thisPidSpace()) + '\n';
}

// The mark names the writing process by host, process id, boot, start and machine. A mark without
// them (left by an earlier version) or whose process is gone tells of a program that ended
// without closing the set; so does one written before this boot or by an earlier process of
// that number. A process on another host cannot be looked at and counts as running.
bool markOfRunningWriter(const QString& markPath)
{
    // Only a regular file is read: a pipe in the mark's place would wait for a writer.
    const int fd = FileLocks::openRegular(markPath);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    // The first line is a path: up to the longest one the system opens, and more.
    const QList<QByteArray> lines = file.read(1 << 16).split('\n');
    if (lines.size() < 3)
        return false;
    bool numeric = false;
    const qlonglong pid = lines.at(2).trimmed().toLongLong(&numeric);
    if (!numeric || pid <= 0 || pid > 0x7fffffff)
        return false;
    const QByteArray markBoot = lines.size() > 3 ? lines.at(3).trimmed() : QByteArray();
    const QByteArray markStart = lines.size() > 4 ? lines.at(4).trimmed() : QByteArray();
    const QByteArray boot = bootId();
    // This boot's mark is this machine's whatever host name it holds (the machine may have
    // been renamed since): its process can be looked at.
    const bool thisBoot = ThisComputer::isThisBoot(markBoot);
    if (!thisBoot && QString::fromUtf8(lines.at(1).trimmed()) != QSysInfo::machineHostName())
        return true;
    // Two machines may share a host name: a mark that names its machine by id is judged by it.
    const QByteArray markMachine = lines.size() > 5 ? lines.at(5).trimmed() : QByteArray();
    if (!thisBoot && !markMachine.isEmpty() && markMachine != SetWriter::machineId())
        return true;
    // Another boot's mark is an earlier boot's only when it was written before this boot
    // began and this machine's log names that boot as its own: a machine made from this one's
    // disk boots on its own, and its clock may be behind.
    struct stat st = {};
    if (!thisBoot && !boot.isEmpty() && !markBoot.isEmpty()) {
        if (::fstat(file.handle(), &st) != 0
            || !ThisComputer::beganBeforeThisBoot(qint64(st.st_mtime))
            || !SetWriter::bootLogged(markBoot))
            return true;
    }
    // A process of another process-id space (a container) is not the one numbered alike here.
    bool spaceNumeric = false;
    const quint64 markSpace
        = lines.size() > 6 ? lines.at(6).trimmed().toULongLong(&spaceNumeric) : 0;
    const quint64 hereSpace = SetWriter::thisPidSpace();
    if (thisBoot && spaceNumeric && markSpace != 0 && hereSpace != 0 && markSpace != hereSpace)
        return true;
    if (pid == ::getpid())
        return marksHeldHere().contains(markPath);
    QByteArray start;
    bool ended = false;
    const bool known = processStart(pid, &start, &ended);
    if (known && ended)
        return false;
    if (!markBoot.isEmpty() && !markStart.isEmpty()) {
        if (!boot.isEmpty() && boot != markBoot)
            return false;
        if (known)
            return start == markStart;
    }
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// The sessions of this process that write a set and name themselves in it, until they end.
QSet<quint64>& sessionsHere()
{
    static QSet<quint64> sessions;
    return sessions;
}

// A writer of this machine that took a lock is judged by the lock where the opener has one;
// one without (or any, for an opener without) by what this machine can see of it. A lock
// reaches only as far as the file system's lock service: where another machine's lock does
// not reach this one (a share mounted with local locks only), both are granted at once, so a
// writer of another machine that may still write is never outranked by a lock granted here.
// A writer of another user whose process is gone from this machine is still not taken over
// without the user's word: its process may run where this one cannot look (another process
// namespace).
WriterVerdict judgeWriter(const SetWriter& writer, bool lockless)
{
    // Without locks a writer the set no longer names whole (its block damaged or cut off)
    // may still be writing anywhere: only the user's word takes it over.
    if (!writer.isValid())
        return lockless ? WriterUnseen : WriterByLock;
    const SetWriter::State state = writer.state();
    if (!lockless && !(writer.flags & SetWriter::Lockless) && state != SetWriter::Unseen)
        return WriterByLock;
    switch (state) {
    case SetWriter::ThisProcess:
        return sessionsHere().contains(writer.session) ? WriterWrites : WriterEnded;
    case SetWriter::Live:
        return WriterWrites;
    case SetWriter::Unseen:
        return WriterUnseen;
    case SetWriter::Gone:
        break;
    }
    return writer.uid == quint32(::geteuid()) ? WriterEnded : WriterUnseen;
}

// Names this process in the set at refPath (its writer's block only, synced), the state
// left as it is; none when that cannot be written.
SetWriter claimForTakeOver(const QString& refPath, const SetIdentity& identity, bool lockless)
{
    if (!identity.isValid())
        return SetWriter();
    const int fd = ::open(
        QFile::encodeName(refPath).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return SetWriter();
    const SetWriter claim = SetWriter::thisProcess(lockless);
    const QByteArray block = claim.block(identity.id);
    const bool written
        = ::pwrite(fd, block.constData(), size_t(block.size()), SetWriter::WriterAt) == block.size()
        && ::fsync(fd) == 0;
    ::close(fd);
    return written ? claim : SetWriter();
}

SetWriter writerOf(const QString& refPath, const SetIdentity& identity)
{
    if (!identity.isValid())
        return SetWriter();
    const int fd = ::open(
        QFile::encodeName(refPath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    const SetWriter writer = SetWriter::read(fd, identity.id);
    if (fd >= 0)
        ::close(fd);
    return writer;
}

// Whether the file open at fd begins as a mark does: a line naming a records file by its
// absolute path. A set's own files and journals, whatever their names, begin otherwise.
bool beginsAsMark(int fd)
{
    char bytes[4096];
    const qint64 got = DataFile::readFrom(fd, bytes, qint64(sizeof bytes), 0);
    const void* const end = got > 1 ? std::memchr(bytes, '\n', size_t(got)) : nullptr;
    return end && bytes[0] == '/'
        && !std::memchr(bytes, '\0', size_t(static_cast<const char*>(end) - bytes));
}

// Removes what a writer killed between making and renaming a mark's temporary file left
// beside it: only files of the temporaries' name and shape that begin as a mark, old
// enough that no writer can still be between making and locking one, and whose lock no one
// holds. Where the file system keeps no locks nothing is removed.
void removeStaleMarkTemporaries(const QString& path)
{
    const QFileInfo mark(path);
    const QString prefix = mark.fileName() + QLatin1Char('.');
    const QDir folder = mark.dir();
    const QStringList names = folder.entryList(
        { prefix + QLatin1Char('*') }, QDir::Files | QDir::Hidden | QDir::System);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const QString& name : names) {
        const QString tail = name.mid(prefix.size());
        const bool shaped = !tail.isEmpty() && tail.size() <= 13
            && std::all_of(tail.cbegin(), tail.cend(), [](QChar c) {
                   return (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                       || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
               });
        if (!shaped)
            continue;
        const QByteArray file = QFile::encodeName(folder.filePath(name));
        const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st = {};
        struct stat named = {};
        // Still the file of that name, small as a mark, untouched for a minute.
        const bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= 64 * 1024
            && now - qint64(st.st_mtime) > 60 && beginsAsMark(fd)
            && FileLocks::lockFile(fd, LOCK_EX | LOCK_NB) == 0
            && ::lstat(file.constData(), &named) == 0 && named.st_dev == st.st_dev
            && named.st_ino == st.st_ino;
        if (stale)
            ::unlink(file.constData());
        ::close(fd);
    }
}

// Writes the mark naming this process for the records file refPath at path; false with
// the reason when it cannot be written whole (a full or read-only settings folder).
bool writeMark(const QString& path, const QString& refPath, QString* error)
{
    const QString folder = QFileInfo(path).path();
    if (!QDir(folder).exists()) {
        if (!QDir().mkpath(folder)) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The folders made are on the disk before a mark or journal relies on them.
        for (QDir up(folder); up.cdUp() && !up.isRoot();) {
            FileLinks::syncFolder(up.absolutePath());
            if (up.absolutePath() == QDir::homePath())
                break;
        }
    }
    // A link under the mark's name is never written through (it could lead to any file,
    // another set's records included): the mark takes the link's place.
    const QFileInfo existing(path);
    if (existing.isSymLink() && !QFile::remove(path)) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Written whole under a name of its own beside it, synced and renamed over it: a kill
    // leaves the old mark or the new one. One sync of the file and one of the folder (a save
    // file's commit syncs the file again, and the folder before the rename too).
    // Made with the mode the user's umask gives, as any file of theirs: other users who
    // share the folder read the mark to learn that the set is held.
    removeStaleMarkTemporaries(path);
    QByteArray temporary;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 16; ++tries) {
        temporary = QFile::encodeName(path) + '.'
            + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        fd = ::open(
            temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // A mark beside the set is the set's, as every file there.
    if (path == DataBase::besideMarkPath(refPath))
        (void)SetModes::takeFrom(fd, refPath);
    // Held while it is written: a later writer tells a killed one's leftover by the free lock.
    (void)FileLocks::lockFile(fd, LOCK_EX | LOCK_NB);
    QString why;
    const QByteArray bytes = QFileInfo(refPath).absoluteFilePath().toUtf8() + '\n' + writerLines();
    const bool written = writeHandle(fd, bytes, &why) && syncHandle(fd, &why);
    // Renamed while still locked: a leftover is taken only once its lock is free.
    const bool renamed
        = written && ::rename(temporary.constData(), QFile::encodeName(path).constData()) == 0;
    const int renameError = errno;
    if (!renamed)
        ::unlink(temporary.constData());
    ::close(fd);
    if (!renamed) {
        *error = why.isEmpty() ? QString::fromLocal8Bit(std::strerror(renameError)) : why;
        return false;
    }
    syncFolder(QFileInfo(path).absolutePath());
    return true;
}

// Whether the mark could be written at path now, leaving nothing there.
bool markWritable(const QString& path, const QString& refPath, QString* error)
{
    const QString trial = path + QStringLiteral(".trial");
    const bool written = writeMark(trial, refPath, error);
    QFile::remove(trial);
    return written;
}

// 1 when another descriptor holds the lock, 0 when it is free, -1 when the file system
// keeps no locks (or the file cannot be opened).
int probeLock(const QString& refPath)
{
    const int fd = FileLocks::openRegular(refPath);
    if (fd < 0)
        return -1;
    const int result = FileLocks::lockFile(fd, LOCK_SH | LOCK_NB);
    const int error = errno;
    ::close(fd);
    if (result == 0)
        return 0;
    return error == EWOULDBLOCK ? 1 : -1;
}
} // namespace

bool DataBase::namedWriterMayWrite(const QString& refPath, bool locked)
{
    SetIdentity identity;
    quint32 flags = 0;
    if (!SetIdentity::readFile(refPath, &identity, &flags) || !(flags & SetIdentity::WriterSession))
        return false;
    const WriterVerdict verdict = judgeWriter(writerOf(refPath, identity), !locked);
    return verdict == WriterWrites || verdict == WriterUnseen;
}

SetWriter DataBase::unseenWriter(const QString& refPath)
{
    SetIdentity identity;
    quint32 flags = 0;
    if (!SetIdentity::readFile(refPath, &identity, &flags) || !(flags & SetIdentity::WriterSession))
        return SetWriter();
    const SetWriter named = writerOf(refPath, identity);
    return judgeWriter(named, probeLock(refPath) < 0) == WriterUnseen ? named : SetWriter();
}

bool DataBase::heldForWriting(const QString& refPath)
{
    const int lock = probeLock(refPath);
    // A writer the set names that may still be writing, and that took no lock (or the file
    // system keeps none here, or its machine's lock may not reach this one): the set is held
    // whatever the lock says.
    if (namedWriterMayWrite(refPath, lock >= 0))
        return true;
    if (lock >= 0)
        return lock == 1;
    return markOfRunningWriter(openMarkPath(refPath));
}

bool DataBase::holdByMark(const QString& refPath, QString* error)
{
    const QString mark = openMarkPath(refPath);
    QString reason;
    if (!writeMark(mark, refPath, &reason)) {
        *error = mark + QStringLiteral(": ") + reason;
        return false;
    }
    marksHeldHere().insert(mark);
    return true;
}

void DataBase::releaseHold(const QString& refPath)
{
    const QString mark = openMarkPath(refPath);
    marksHeldHere().remove(mark);
    QFile::remove(mark);
}

QString DataBase::unwritableMark(const QString& refPath)
{
    if (probeLock(refPath) >= 0)
        return QString();
    const QString mark = openMarkPath(refPath);
    QString error;
    return markWritable(mark, refPath, &error) ? QString() : mark + QStringLiteral(": ") + error;
}

// An advisory lock on a descriptor of the records file that only this object holds, so
// that two stores in one process exclude each other too. False when another holds it.
// Where the file system keeps no locks, the open-for-writing mark of a writer that still
// runs stands for the lock; the set then opens for writing only without one.
bool DataBase::lockForWriting()
{
    lockless = false;
    const int fd = FileLocks::openRegular(refFile.fileName());
    if (fd < 0)
        return true;
    int locked = FileLocks::lockFile(fd, LOCK_EX | LOCK_NB);
    int error = locked == 0 ? 0 : errno;
    // Another window's look at the lock holds it for reading a moment only: while only
    // readers hold it, a few tries tell that from a reader who keeps it.
    for (int tries = 0; locked != 0 && error == EWOULDBLOCK && tries < 5; ++tries) {
        // Whoever holds it (a reader's lock keeps a writer out too) is named where this
        // machine's lock table tells.
        holders = FileLocks::holders(refFile.fileName());
        const bool readersOnly = !holders.isEmpty()
            && std::none_of(holders.cbegin(), holders.cend(),
                [](const FileLocks::Holder& h) { return h.exclusive; });
        if (!readersOnly)
            break;
        ::usleep(20000);
        locked = FileLocks::lockFile(fd, LOCK_EX | LOCK_NB);
        error = locked == 0 ? 0 : errno;
    }
    if (locked == 0) {
        holders.clear();
        lockFd = fd;
        return true;
    }
    ::close(fd);
    if (error == EWOULDBLOCK)
        return false;
    lockless = true;
    const QString mark = openMarkPath(refFile.fileName());
    if (!markOfRunningWriter(mark))
        return true;
    holdingMark = mark;
    return false;
}

bool DataBase::lockedElsewhere()
{
    return heldForWriting(refFile.fileName());
}

// The mark is set by the first write after opening, so that a set only read leaves none.
void DataBase::beginWriting()
{
    // A mark this opening wrote before the files were opened stays its own.
    if (!marked) {
        markPath = openMarkPath(refFile.fileName());
        keepMark = false;
    }
    const auto hook = [this]() { markWriting(); };
    refFile.setFirstWrite(hook);
    ovfFile.setFirstWrite(hook);
    index->setFirstWrite(hook);
}

void DataBase::giveIdentity()
{
    const int fd = refFile.file().handle();
    const SetIdentity id = journal.identity();
    struct stat st;
    if (fd < 0 || !id.isValid() || ::fstat(fd, &st) != 0 || st.st_size < SetIdentity::BlocksEnd)
        return;
    QString why;
    // A write or sync that fails leaves the set as it was: it gets its identity at its first
    // change, as before.
    if (refFile.writeUnjournaled(id.identityBlock(), SetIdentity::IdentityAt)
        && syncHandle(fd, &why))
        identityOnDisk = true;
}

bool DataBase::putState(quint32 flags, bool sessionEnds)
{
    const int fd = refFile.file().handle();
    const SetIdentity id = journal.identity();
    if (!id.isValid() || fd < 0)
        return false;
    QString why;
    // A session that ends takes its writer's name out of the set with it: the same write.
    QByteArray bytes = SetIdentity::stateBlock(id.id, flags);
    if (sessionEnds)
        bytes.append(
            QByteArray(int(SetWriter::WriterEnd - SetIdentity::StateAt) - bytes.size(), '\0'));
    if (!refFile.writeUnjournaled(bytes, SetIdentity::StateAt)) {
        stateFailure = failureOf(refFile.fileName(), errno ? errno : EIO);
        return false;
    }
    if (!syncHandle(fd, &why)) {
        stateFailure = refFile.fileName() + QStringLiteral(": ") + why;
        return false;
    }
    setState = flags;
    return true;
}

bool DataBase::writeSessionState(QString* reason)
{
    if (sessionReady || !refFile.isOpen() || !refFile.isWritable())
        return true;
    const int fd = refFile.file().handle();
    // Another writer that began since this opening (no lock kept it out) keeps the set: its
    // journal is neither taken nor played, and nothing is written, now or later in this
    // session (what it holds of the set may be out of date).
    if (!noWriterBegan(fd, reason)) {
        loseTheSet(*reason);
        return false;
    }
    // The journal's name is the claim (a lock of this machine may not reach another): one
    // made since this opening is another writer's, who has not named itself in the set yet.
    if (!journal.makeFile()) {
        *reason = journal.failure();
        if (!journal.failure().isEmpty() && journal.claimedElsewhere())
            loseTheSet(*reason);
        return false;
    }
    // The journal's name is on the disk before the set says that it has one (above).
    const quint32 want = setState | SetIdentity::WriterSession;
    const SetIdentity id = journal.identity();
    if (!identityOnDisk || want != setState || !ownWriter.isValid()) {
        // From the write on the disk may say that a writer has the set: the close says
        // otherwise again, or keeps the journal's name. The writer's block, in the state
        // block's sector, goes with it: one write, one sync.
        stateWritten = true;
        const SetWriter writer = SetWriter::thisProcess(lockless);
        QByteArray bytes
            = identityOnDisk ? SetIdentity::stateBlock(id.id, want) : SetIdentity::blocks(id, want);
        const qint64 from = identityOnDisk ? SetIdentity::StateAt : SetIdentity::IdentityAt;
        bytes.append(QByteArray(int(SetWriter::WriterAt - from - bytes.size()), '\0'));
        bytes.append(writer.block(id.id));
        const bool written = id.isValid() && refFile.writeUnjournaled(bytes, from);
        const int writeError = errno ? errno : EIO;
        // Written, synced or not: the close takes the name out again.
        if (written)
            ownWriter = writer;
        claimSeen.clear();
        QString why;
        if (!written || !syncHandle(fd, &why)) {
            *reason = refFile.fileName() + QStringLiteral(": ")
                + (why.isEmpty() ? QString::fromLocal8Bit(std::strerror(writeError)) : why);
            sessionReady = false;
            return false;
        }
        identityOnDisk = true;
        setState = want;
        sessionsHere().insert(writer.session);
        renewedAt = writer.renewed;
        // A block without its space part keeps no renewed time.
        if (writer.pidSpace != 0)
            renewTimer.start();
        // Two openers whose locks do not reach each other may have come this far together:
        // the one whose block the set holds now writes it, the other writes nothing.
        const SetWriter named = SetWriter::read(fd, id.id);
        if (named.isValid() && !named.sameSession(writer)) {
            *reason = refFile.fileName()
                + QStringLiteral(": another program began writing it at the same moment: %1. "
                                 "Nothing was written; open the data file again.")
                      .arg(named.describe());
            // The state on the disk is the other writer's now: this session leaves it alone,
            // and writes nothing more (what it holds of the set may be out of date).
            loseTheSet(*reason);
            return false;
        }
    }
    stateWritten = true;
    sessionReady = true;
    return true;
}

// Two writers whose locks do not keep each other out (none kept, or another machine's lock
// service) may both have looked before the other wrote: the set names the one that wrote
// last, or one that took the set over at its user's word. Looked at before each change and
// after each one is on the disk (two reads of record 0, no sync): one that finds another
// named, or no writer at all, writes nothing more in this session (what it holds of the set
// may be out of date) and leaves the set's state to the other.
bool DataBase::stillTheWriter(QString* reason)
{
    if (!ownWriter.isValid() || !refFile.isOpen())
        return true;
    SetIdentity onDisk;
    SetWriter named;
    if (namesThisSession(&onDisk, &named))
        return true;
    loseTheSet(named.isValid() ? refFile.fileName()
                + QStringLiteral(": another program began writing it at the same moment: %1. "
                                 "Nothing more is written here; open the data file again.")
                      .arg(named.describe())
                               : refFile.fileName()
                + QStringLiteral(": another program changed who writes it while it was open "
                                 "here. Nothing more is written here; open the data file "
                                 "again."));
    *reason = writerLost;
    return false;
}

// Whether the set names this session as its writer: what it holds read into onDisk and named.
bool DataBase::namesThisSession(SetIdentity* onDisk, SetWriter* named)
{
    const int fd = refFile.file().handle();
    quint32 flags = 0;
    const bool read = SetIdentity::read(fd, onDisk, &flags);
    *named = read ? SetWriter::read(fd, onDisk->id) : SetWriter();
    return read && (flags & SetIdentity::WriterSession) && named->sameSession(ownWriter);
}

// The same judged from the bytes of record 0 from the identity block to the writer's end.
bool DataBase::namesThisSession(const char* blocks, SetIdentity* onDisk, SetWriter* named) const
{
    *onDisk = SetIdentity::fromIdentityBlock(blocks);
    *named = SetWriter();
    if (!onDisk->isValid())
        return false;
    const quint32 flags = SetIdentity::flagsFromStateBlock(
        blocks + (SetIdentity::StateAt - SetIdentity::IdentityAt), onDisk->id);
    *named = SetWriter::fromBlock(
        blocks + (SetWriter::WriterAt - SetIdentity::IdentityAt), onDisk->id);
    return (flags & SetIdentity::WriterSession) && named->sameSession(ownWriter);
}

// Before a change is counted and synced, and once it is on the disk and its journal emptied:
// the set still names this session and holds the count this session left. A writer taken
// over meanwhile at another user's word (who names himself before he plays this writer's
// journal) may have seen this change put back: it is not called stored, and nothing more is
// written here.
bool DataBase::changeStillOwn(QString* reason)
{
    if (!ownWriter.isValid() || !refFile.isOpen())
        return true;
    SetIdentity onDisk;
    SetWriter named;
    const SetIdentity own = journal.identity();
    if (namesThisSession(&onDisk, &named) && onDisk.id == own.id && onDisk.changes == own.changes
        && onDisk.stamp == own.stamp)
        return true;
    loseTheSet(takenOverText(named));
    *reason = writerLost;
    return false;
}

QString DataBase::takenOverText(const SetWriter& named) const
{
    const QString who = named.isValid() && !named.sameSession(ownWriter)
        ? QStringLiteral(" (%1)").arg(named.describe())
        : QString();
    // Put together, not replaced: the names come from the file.
    return refFile.fileName()
        + QStringLiteral(": another program took it over while this change was being stored") + who
        + QStringLiteral(", and may have put the change back. The change is not stored here, and "
                         "nothing more is written here; open the data file again to see what "
                         "it holds.");
}

// Right before each write of a change: the set still names this session (1). Another writer
// that took the set over meanwhile played this session's journal back and may have stored
// its own changes since: a write from here would land on them (0). A records file that cannot
// be read tells nothing: the change fails as on a failed write (-1).
int DataBase::claimStillOwn(QString* reason)
{
    if (!writerLost.isEmpty()) {
        *reason = writerLost;
        return 0;
    }
    if (!ownWriter.isValid() || !refFile.isOpen())
        return 1;
    // Looked at before and after every write: one read, and bytes the same as at the last
    // look that found this session named say the same again without being taken apart.
    constexpr qint64 span = SetWriter::WriterEnd - SetIdentity::IdentityAt;
    char blocks[span];
    SetIdentity onDisk;
    SetWriter named;
    if (DataFile::readFrom(refFile.file().handle(), blocks, span, SetIdentity::IdentityAt)
        == span) {
        const bool same
            = claimSeen.size() == span && std::memcmp(claimSeen.constData(), blocks, span) == 0;
        if (same || namesThisSession(blocks, &onDisk, &named)) {
            if (!same)
                claimSeen = QByteArray(blocks, span);
            // A renewal is a write of its own: the write it came before looks again, so that
            // a take-over landing before the renewal leaves that as the one late write.
            if (renewIfDue())
                return claimStillOwn(reason);
            return 1;
        }
    }
    claimSeen.clear();
    if (namesThisSession(&onDisk, &named))
        return 1;
    char probe[SetIdentity::IdBytes];
    if (DataFile::readFrom(refFile.file().handle(), probe, sizeof probe, SetIdentity::IdentityAt)
        != qint64(sizeof probe)) {
        *reason = failureOf(refFile.fileName(), errno ? errno : EIO);
        return -1;
    }
    loseTheSet(takenOverText(named));
    *reason = writerLost;
    return 0;
}

bool DataBase::renewWriter()
{
    if (!ownWriter.isValid() || !refFile.isOpen() || !refFile.isWritable()) {
        renewTimer.stop();
        return false;
    }
    if (SetWriter::now() - renewedAt < SetWriter::RenewEvery)
        return false;
    // Only into this session's own block: one read of record 0's blocks first.
    constexpr qint64 span = SetWriter::WriterEnd - SetIdentity::IdentityAt;
    char blocks[span];
    SetIdentity onDisk;
    SetWriter named;
    if (DataFile::readFrom(refFile.file().handle(), blocks, span, SetIdentity::IdentityAt) != span
        || !namesThisSession(blocks, &onDisk, &named)) {
        // The next change finds out who has the set, and says so.
        renewTimer.stop();
        return false;
    }
    claimSeen = QByteArray(blocks, span);
    return renewIfDue();
}

// One small write, not synced: a change syncs it with its own writes; while idle a renewal
// lost with a power cut only makes the writer's end look earlier, which it was.
bool DataBase::renewIfDue()
{
    const qint64 now = SetWriter::now();
    if (!ownWriter.isValid() || ownWriter.pidSpace == 0 || now - renewedAt < SetWriter::RenewEvery)
        return false;
    const QByteArray bytes = SetWriter::renewal(now);
    if (!refFile.writeUnjournaled(bytes, SetWriter::RenewedAt))
        return false;
    renewedAt = now;
    // The look before the next write finds the block as this one left it.
    constexpr qint64 at = SetWriter::RenewedAt - SetIdentity::IdentityAt;
    if (claimSeen.size() >= at + bytes.size())
        claimSeen.replace(int(at), bytes.size(), bytes);
    return true;
}

void DataBase::loseTheSet(const QString& reason)
{
    writerLost = reason;
    renewTimer.stop();
    sessionsHere().remove(ownWriter.session);
    ownWriter = SetWriter();
    claimSeen.clear();
    stateWritten = false;
    sessionReady = false;
}

// Whether no writer's session has begun in the set since this opening (other than one it
// found ended or was told to take over): false with who it is in reason.
bool DataBase::noWriterBegan(int fd, QString* reason)
{
    SetIdentity onDisk;
    quint32 flags = 0;
    if (!SetIdentity::read(fd, &onDisk, &flags))
        return true;
    // Another writer may have come and gone since this opening (without locks, or from a
    // machine whose lock does not reach this one): what this session holds of the set (its
    // counts, free records, index pages) is out of date.
    const SetIdentity opened = journal.identity();
    if (identityOnDisk && !ownWriter.isValid() && onDisk.id == opened.id
        && (onDisk.changes != opened.changes || onDisk.stamp != opened.stamp)) {
        *reason = refFile.fileName()
            + QStringLiteral(": another program wrote it since it was opened here. Nothing "
                             "was written; open the data file again.");
        return false;
    }
    if (!(flags & SetIdentity::WriterSession))
        return true;
    const SetWriter named = SetWriter::read(fd, onDisk.id);
    if (!named.isValid() || named.sameSession(ownWriter) || named.sameSession(acceptedWriter))
        return true;
    if (judgeWriter(named, lockless) == WriterByLock)
        return true;
    *reason = refFile.fileName()
        + QStringLiteral(": another program began writing it since it was opened here: %1. "
                         "Nothing was written; open the data file again.")
              .arg(named.describe());
    return false;
}

void DataBase::markWriting()
{
    if (!sessionReady) {
        QString why;
        if (!writeSessionState(&why))
            stateFailure = why;
    }
    if (marked || markPath.isEmpty())
        return;
    // With locks the set's own state tells a later opening of a crash, wherever the set
    // goes: no file beside it or in the settings folder is needed.
    if (!lockless && sessionReady) {
        marked = true;
        markPath.clear();
        journal.setDerived(2, true);
        return;
    }
    QString error;
    // With locks the mark only tells a later opening of a crash: where the settings folder
    // takes none, beside the set is as good. Without locks other writers look for it in the
    // settings folder only; a mark that is not there is lost, and the index is journaled.
    if (!writeMark(markPath, refFile.fileName(), &error)) {
        const QString failed = markPath + QStringLiteral(": ") + error;
        const QString beside = besideMarkPath(refFile.fileName());
        QString besideError;
        if (!lockless && writeMark(beside, refFile.fileName(), &besideError)) {
            markPath = beside;
        } else {
            // Neither place takes the mark now (the settings disk filled since the
            // opening): a crash from here on is found by the next opening's look at the
            // last records, and the user is told at once.
            lostMark = failed;
            marked = true;
            markPath.clear();
            emit markNotKept(lostMark);
            return;
        }
    }
    marked = true;
    marksHeldHere().insert(markPath);
    journal.setDerived(2, true);
}

// The last live records of the file, those a session stores last, each looked up in the
// index under its keys: one filed under none of them means the index missed the end of
// a session. A full index, which refuses keys by design, is not judged.
bool DataBase::lastRecordsUnindexed()
{
    constexpr int Looked = 8;
    constexpr int MostSteps = 4096;
    if (!index->indexready() || !indexHasRoom())
        return false;
    int looked = 0;
    tagDataItems stored;
    QChar key[IndexKeyLength] = {};
    QChar found[IndexKeyLength] = {};
    for (int p = refFile.recordCount(); p >= 1 && looked < Looked; --p) {
        if (refFile.getLink(p) != 0)
            continue;
        const int read = readImage(p, &scratchSlot, &stored);
        scratchSlot.clear();
        if (read != 0)
            continue;
        // A record an earlier build filed under other keys is filed all the same.
        const QStringList keys = foldedIndexKeys(index->header(), stored, true);
        if (keys.isEmpty())
            continue;
        ++looked;
        bool filed = false;
        bool absent = false;
        // The duplicate-check key, last, is the rarest: its walk is the shortest.
        for (auto k = keys.crbegin(); k != keys.crend() && !filed; ++k) {
            setKeyBuffer(key, *k);
            if (index->getkey(key) < 0)
                return false;
            for (int step = 0;; ++step) {
                const int r = index->nextkey(found, 0);
                // An unreadable page is no sure absence; a key of too many records is
                // left undecided.
                if (r < 0)
                    return false;
                if (step >= MostSteps)
                    break;
                if (r == 0 || foldIndexKey(keyBufferText(found)) != *k) {
                    absent = true;
                    break;
                }
                if (r == p) {
                    filed = true;
                    break;
                }
            }
        }
        index->clearkey();
        if (!filed && absent)
            return true;
    }
    return false;
}

bool DataBase::indexHasRoom()
{
    return !index->indexready() || index->roomForAddition();
}

int DataBase::recordsLackingKeys()
{
    if (!index->indexready() || inBatch || (index->isWritable() && index->flushPages() < 0))
        return -1;
    return DataFileCheck::recordsLackingKeys(refFile, ovfFile, index->fileName());
}

QString DataBase::besideMarkPath(const QString& refPath)
{
    const QFileInfo info(QFileInfo(refPath).canonicalFilePath().isEmpty()
            ? QFileInfo(refPath).absoluteFilePath()
            : QFileInfo(refPath).canonicalFilePath());
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".open");
}

// A mark left by a session that did not close the set, in either place. The one beside the
// set counts only where a writer of the set may have made it (besideMarkTrusted).
bool DataBase::leftOpen() const
{
    return QFileInfo::exists(openMarkPath(refFile.fileName())) || besideMarkTrusted(nullptr);
}

// Whether a mark lies beside the set that one of its writers may have made: a regular file
// of one name (or a link, which the next mark replaces) whose owner may write the records
// file. Anything else there (another user's file in a shared folder, a folder, a pipe) is no
// mark: it is named in untrusted.
bool DataBase::besideMarkTrusted(BesideFile* untrusted) const
{
    const QString path = besideMarkPath(refFile.fileName());
    const QByteArray name = QFile::encodeName(path);
    struct stat found = {};
    struct stat records = {};
    if (::lstat(name.constData(), &found) != 0
        || ::stat(QFile::encodeName(refFile.fileName()).constData(), &records) != 0)
        return false;
    QString why;
    if (!WriteAccess::userMayWrite(found.st_uid, records, refFile.fileName()))
        why = QStringLiteral("its owner, %1, may not write %2")
                  .arg(BesideFile::userName(found.st_uid), refFile.fileName());
    else if (S_ISLNK(found.st_mode))
        return QFileInfo::exists(path); // a writer's link: replaced by the next mark
    else if (S_ISDIR(found.st_mode))
        why = QStringLiteral("it is a folder, not a mark");
    else if (!S_ISREG(found.st_mode))
        why = QStringLiteral("it is no regular file, not a mark");
    else if (found.st_nlink != 1)
        why = QStringLiteral("it has other names (%1 links): no mark of this data file's writers")
                  .arg(quint64(found.st_nlink));
    if (why.isEmpty())
        return true;
    if (untrusted)
        *untrusted = BesideFile::untrusted(path, why);
    return false;
}

// Once the index is sound again, a mark of the session that left it goes from the place
// this opening does not use.
void DataBase::dropOtherMark()
{
    for (const QString& path :
        { openMarkPath(refFile.fileName()), besideMarkPath(refFile.fileName()) }) {
        const bool planted
            = path != openMarkPath(refFile.fileName()) && !besideMarkTrusted(nullptr);
        if (!(marked && path == markPath) && !planted)
            QFile::remove(path);
    }
}

// A kept mark that no opening took over: it goes as a clean close's does, or stays for the
// rebuild an index update that failed asks for.
void DataBase::releaseKeptMark(const QString& mark, bool rebuild)
{
    marksHeldHere().remove(mark);
    if (!rebuild)
        QFile::remove(mark);
}

void DataBase::endWriting()
{
    if (ownWriter.isValid())
        sessionsHere().remove(ownWriter.session);
    ownWriter = SetWriter();
    claimSeen.clear();
    if (marked)
        marksHeldHere().remove(markPath);
    if (marked && !keepMark && !markPath.isEmpty())
        QFile::remove(markPath);
    marked = false;
    keepMark = false;
    markPath.clear();
    refFile.setFirstWrite(nullptr);
    ovfFile.setFirstWrite(nullptr);
    index->setFirstWrite(nullptr);
    if (lockFd >= 0) {
        ::close(lockFd);
        lockFd = -1;
    }
}

void DataBase::startJournal()
{
    journal.open(SetJournal::writerPaths(refFile.fileName()));
    journal.attach(0, &refFile);
    journal.attach(1, &ovfFile);
    if (index->isOpen() && index->isWritable())
        journal.attach(2, index.get());
    // With this session's mark on the disk, a change cut off anywhere has the next opening
    // make the index again from the records: the index's old bytes need not be journaled.
    journal.setDerived(2, marked && !markPath.isEmpty());
    // A lock keeps out only the writers its lock service reaches: a journal made since the
    // opening is another writer's whatever this machine's lock says.
    journal.setClaimOnly(true);
    writerLost.clear();
    // Nothing is changed before the set's identity and session are on the disk, and, without
    // locks, while the set names another writer.
    journal.setConfirm([this](QString* reason) { return changeStillOwn(reason); });
    journal.setClaimCheck([this](QString* reason) { return claimStillOwn(reason); });
    journal.setPrepare([this](QString* reason) {
        if (!writerLost.isEmpty()) {
            *reason = writerLost;
            return false;
        }
        markWriting();
        if (!sessionReady && refFile.isWritable()) {
            *reason = stateFailure;
            return false;
        }
        return stillTheWriter(reason);
    });
}

DataBase::IndexAttachment::IndexAttachment(DataBase* store)
    : store(store)
{
    store->journal.attach(2, nullptr);
}

DataBase::IndexAttachment::~IndexAttachment()
{
    if (store->journal.isOpen() && store->index->isOpen() && store->index->isWritable())
        store->journal.attach(2, store->index.get());
}

void DataBase::takeBackCutChange(QIODevice::OpenMode* mode)
{
    const QStringList files = { refFile.fileName(),
        ovfFile.fileName().isEmpty() ? makeFileName(refFile.fileName(), QStringLiteral(".ovf"))
                                     : ovfFile.fileName(),
        refusedIndexLink().isEmpty() ? ownFilePath(QStringLiteral(".idx")) : QString() };
    for (const QString& path : SetJournal::journalPaths(refFile.fileName())) {
        if (SetJournal::pending({ path }) && writerBeganMeanwhile(mode))
            return;
        QList<int> records;
        QList<int> removed;
        QString error;
        // A writer taken over while it may still be writing may have one write under way,
        // past its look at the set: the journal read after this opening's claim names every
        // range it can reach, which the note beside the set keeps for the check. Without the
        // note nothing would name them: the change is not played, and the set only read.
        // A take-over that claimed the set and noted nothing (killed, or it only read) left
        // its first line last in the note: that writer's journal is noted now, as it would
        // have been then.
        if (takenOverAt == 0 && !takeOverNote && SetJournal::pending({ path })) {
            QString why;
            if (!resumeTakeOverNote(&why) && !why.isEmpty()) {
                notes |= OpenChangeNotTakenBack;
                takeBackError = why;
                *mode = QIODevice::ReadOnly;
                return;
            }
        }
        if (takenOverAt != 0 && takeOverNote) {
            const std::vector<SetJournal::Reach> reach = SetJournal::reachOf(path, files);
            if (!SetJournal::noteTakenOver(
                    takeOverNote.get(), takeOverNotePath, reach, takenOverAt, &error)) {
                notes |= OpenChangeNotTakenBack;
                takeBackError = error;
                *mode = QIODevice::ReadOnly;
                return;
            }
        }
        int unnamed = 0;
        const int result = SetJournal::playBack(path, files, &records, &error, &removed, &unnamed);
        if (result > 0) {
            notes |= OpenChangeTakenBack;
            takenBack += records;
            takenBackRemoved += removed;
            if (unnamed != 0)
                takenBackUnnamed
                    = unnamed < 0 || takenBackUnnamed < 0 ? -1 : takenBackUnnamed + unnamed;
        } else if (result == SetJournal::Refused) {
            notes |= OpenJournalRefused;
            takeBackError = error;
            beside = BesideFile::untrusted(path,
                error.startsWith(path + QStringLiteral(": ")) ? error.mid(path.size() + 2) : error);
            *mode = QIODevice::ReadOnly;
        } else if (result < 0) {
            // The files are as the cut-off change left them: only read, so that nothing
            // is built on them, until the journal can be played back.
            notes |= OpenChangeNotTakenBack;
            takeBackError = error;
            *mode = QIODevice::ReadOnly;
        }
    }
    // A record two journals named is told once.
    for (QList<int>* list : { &takenBack, &takenBackRemoved }) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
}

// The note opened for a take-over is closed; one this opening made that holds nothing goes,
// unless the set was claimed and the journal of the writer taken over is still unplayed:
// then its first line tells the opening that plays it to note it first.
void DataBase::finishTakeOverNote()
{
    if (!takeOverNote)
        return;
    // Nothing past its first line: the writer taken over had no change under way.
    const bool empty = takeOverNote->size() <= takeOverNoteReserved;
    // The name kept aside: a file opened by its descriptor knows none.
    const QString path = takeOverNotePath;
    takeOverNote->close();
    takeOverNote.reset();
    if (takeOverNoteMade && empty && !path.isEmpty()
        && !(takenOverAt != 0 && SetJournal::pending(SetJournal::journalPaths(refFile.fileName()))))
        ::unlink(QFile::encodeName(path).constData());
    takenOverAt = 0;
}

// Opens the note beside the set for the ranges of a take-over cut off after its claim: one
// whose last whole line is a take-over's first ("taking <time>"). False where there is none
// (why stays empty) or where it cannot be written (why says so).
bool DataBase::resumeTakeOverNote(QString* why)
{
    const QString notePath = SetJournal::landedWritesPath(refFile.fileName());
    const int readFd = FileLocks::openRegular(notePath);
    if (readFd < 0)
        return false;
    struct stat st = {};
    QByteArray tail;
    if (::fstat(readFd, &st) == 0) {
        const qint64 from = qMax<qint64>(0, qint64(st.st_size) - 4096);
        tail.resize(int(qint64(st.st_size) - from));
        const qint64 got = DataFile::readFrom(readFd, tail.data(), tail.size(), from);
        tail.truncate(int(qMax<qint64>(0, got)));
    }
    ::close(readFd);
    if (!tail.endsWith('\n'))
        return false;
    tail.chop(1);
    const QByteArray last = tail.mid(tail.lastIndexOf('\n') + 1).trimmed();
    if (!last.startsWith("taking "))
        return false;
    const QDateTime when
        = QDateTime::fromString(QString::fromLatin1(last.mid(7).trimmed()), Qt::ISODate);
    if (!when.isValid())
        return false;
    int error = 0;
    std::unique_ptr<QFile> note = noteToAppend(notePath, refFile.fileName(), false, &error);
    if (!note) {
        *why = failureOf(notePath, error);
        return false;
    }
    takeOverNote = std::move(note);
    takeOverNotePath = notePath;
    takeOverNoteMade = false;
    takeOverNoteReserved = takeOverNote->size();
    takenOverAt = when.toSecsSinceEpoch();
    return true;
}

// Looked at again once a journal is seen to hold a change, right before it is played: a writer
// names itself in the set before its journal holds any change, so one that began since the
// opening looked (no lock kept it out) is named now, and its change under way is not played.
bool DataBase::writerBeganMeanwhile(QIODevice::OpenMode* mode)
{
    SetIdentity found;
    quint32 state = 0;
    if (!SetIdentity::readFile(refFile.fileName(), &found, &state)
        || !(state & SetIdentity::WriterSession))
        return false;
    const SetWriter named = writerOf(refFile.fileName(), found);
    if (!named.isValid() || named.sameSession(acceptedWriter))
        return false;
    const WriterVerdict verdict = judgeWriter(named, lockless);
    if (verdict == WriterWrites)
        notes |= OpenLockedElsewhere;
    else if (verdict == WriterUnseen)
        notes |= OpenWriterUnseen;
    else
        return false;
    otherWriter = named;
    *mode = QIODevice::ReadOnly;
    return true;
}

// A set other users may write keeps its journal where they all look, or is only read: a
// change cut off here must be found and put back by whoever writes the set next.
void DataBase::refuseUnsharedJournal(QIODevice::OpenMode* mode)
{
    const BesideFile place = SetJournal::journalPlace(refFile.fileName());
    if (place.isNone())
        return;
    notes |= OpenJournalUnshared;
    if (takeBackError.isEmpty())
        takeBackError = place.path + QStringLiteral(": ") + place.why;
    if (beside.isNone())
        beside = place;
    *mode = QIODevice::ReadOnly;
}

void DataBase::reloadAfterPutBack()
{
    refFile.reloadAfterPutBack();
    ovfFile.reloadAfterPutBack();
    if (index->isOpen())
        index->reloadAfterPutBack();
    remakeIndexAfterPutBack();
}

// A change of more index pages than the journal keeps in memory was put back: the records
// are as they were, the index is not, and it is made again from them now (a batch in
// progress goes on into the new one). When that fails, or the put-back itself did (the
// next opening plays the journal back), the mark stays and the next opening makes it too.
void DataBase::remakeIndexAfterPutBack()
{
    if (!journal.takeRemake(2))
        return;
    if (journal.stuck())
        keepMark = true;
    // The index is made beside the set and copied over the old one in place, past the
    // journal: a reader of the set keeps its file open and reads the new pages from it (a
    // renamed file would leave it the half-changed old one); no batch need end for that,
    // and a stuck journal does not stop it.
    // Every opening sees that the index is being made again, a reader's too.
    putState(setState | SetIdentity::IndexRemake);
    const bool batch = std::exchange(inBatch, false);
    const int rebuilt = buildIndex(indexSettings(), {}, BuildWhatFits, true);
    inBatch = batch;
    if (rebuilt == 0 || rebuilt == RebuildIndexFull)
        putState(setState & ~quint32(SetIdentity::IndexRemake));
    if (rebuilt != 0 && rebuilt != RebuildIndexFull) {
        // Better no index for the rest of the session than one that answers wrongly: finds
        // find nothing and stores go without keys until the next opening makes it.
        keepMark = true;
        index->closeindex();
        return;
    }
    if (batch && index->indexready() && index->isWritable()) {
        index->holdWrites();
        index->holdPages(true);
    }
}

int DataBase::syncDataBase(QString* reason)
{
    if (inBatch && commitBatch() != 0) {
        if (reason)
            *reason = writeFailure;
        return -1;
    }
    for (DataFile* file :
        { static_cast<DataFile*>(&refFile), &ovfFile, static_cast<DataFile*>(index.get()) }) {
        QString why;
        if (file->isOpen() && file->isWritable() && !syncHandle(file->file().handle(), &why)) {
            writeFailure = file->fileName() + QStringLiteral(": ") + why;
            if (reason)
                *reason = writeFailure;
            // What the kernel could not write may be gone: the index is made again at the
            // next opening.
            keepMark = true;
            return -1;
        }
    }
    return 0;
}

int DataBase::flushDataBase()
{
    if (inBatch && commitBatch() != 0)
        return -1;
    const int ref = refFile.flushFile();
    const int ovf = ovfFile.flushFile();
    if (ref < 0 || ovf < 0)
        return -1;
    return index->indexready() ? index->flushFile() : 0;
}

// ---------------------------------------------------------------- batches

// Names record p to the journal of the change that writes it: in a batch, the change of the
// batch's commit, so that a store in a batch writes nothing to the journal.
void DataBase::noteChanged(int p)
{
    if (inBatch)
        batchNotes.push_back(p);
    else
        journal.noteRecord(p);
}

void DataBase::beginBatch()
{
    if (inBatch || !databaseWritable())
        return;
    inBatch = true;
    refFile.holdWrites();
    ovfFile.holdWrites();
    if (index->indexready() && index->isWritable()) {
        index->holdWrites();
        index->holdPages(true);
    }
    batchLogical = logicalCount;
    batchPhysical = physicalCount;
    batchLoc = loc;
    batchXloc = xloc;
}

qint64 DataBase::batchBytes() const
{
    return refFile.heldBytes() + ovfFile.heldBytes() + index->heldBytes();
}

// The files grow first, all three, so that a full disk stops the commit before anything
// already in them has changed; then the changes within them and the headers, the records
// file's last; then the overflow records the batch no longer uses are freed.
int DataBase::commitBatch()
{
    return commitBatchAs(false);
}

int DataBase::commitBatchLater()
{
    return commitBatchAs(true);
}

// A batch whose sync failed was put back by the journal; the batch stored since in memory
// was built on it and goes too.
int DataBase::settleBatch()
{
    if (!settlingBatch)
        return 0;
    settlingBatch = false;
    QString why;
    const int settled = journal.settle(&why);
    if (settled == 0) {
        if (!why.isEmpty())
            writeFailure = why;
        return 0;
    }
    writeFailure = why.isEmpty() ? journal.failure() : why;
    ++settleFailures;
    reloadAfterPutBack();
    if (index->holdingWrites())
        index->dropHeldPages();
    batchNotes.clear();
    batchLogical = settledLogical;
    batchPhysical = settledPhysical;
    batchLoc = settledLoc;
    batchXloc = settledXloc;
    backToLastCommit();
    if (settled == -1)
        return -1;
    keepMark = true;
    emit changesLeftUnsure(writeFailure);
    return -2;
}

void DataBase::dropBatch()
{
    if (!inBatch)
        return;
    settleBatch();
    ovfFile.dropHeld();
    refFile.dropHeld();
    if (index->holdingWrites())
        index->dropHeldPages();
    batchNotes.clear();
    backToLastCommit();
}

// The order, and the list's rows, as at the batch's last commit.
void DataBase::backToLastCommit()
{
    logicalCount = batchLogical;
    physicalCount = batchPhysical;
    loc = batchLoc;
    xloc = batchXloc;
    batchFrees.clear();
    emit recordRegistered(logicalCount > 1);
}

int DataBase::commitBatchAs(bool later)
{
    if (!inBatch)
        return 0;
    if (const int settled = settleBatch())
        return settled;
    const bool indexed = index->holdingWrites();
    // The whole commit is one change: a kill, a failed write or a failed sync leaves the
    // files as the last commit left them.
    JournalChange change(journal);
    for (int p : batchNotes)
        journal.noteRecord(p);
    batchNotes.clear();
    writeFailure.clear();
    // What the changes overwrite in the records and overflow goes to the journal first, in
    // few writes, so that one sync of the journal serves the whole commit.
    const bool kept = journal.keepAhead(1, ovfFile.heldOverwrites())
        && journal.keepAhead(0, refFile.heldOverwrites());
    // New index pages are growth: written from where they are packed, not held first.
    index->writeGrowthAtOnce(true);
    bool grown = kept && (!indexed || index->writeHeldPages() == 0);
    index->writeGrowthAtOnce(false);
    grown = grown && ovfFile.writeHeldGrowth() == 0 && refFile.writeHeldGrowth() == 0
        && (!indexed || index->writeHeldGrowth() == 0);
    if (!grown) {
        ovfFile.dropHeld();
        refFile.dropHeld();
        if (indexed)
            index->dropHeldPages();
        change.commit(false, &writeFailure);
        backToLastCommit();
        if (!journal.stuck())
            return -1;
        // The put-back failed too (its sync, say): as below, the next opening puts it back.
        keepMark = true;
        emit changesLeftUnsure(writeFailure);
        return -2;
    }
    bool ok = !indexed || journal.keepAhead(2, index->heldOverwrites());
    ok = ok && ovfFile.writeHeldChanges() == 0;
    ok = ok && refFile.writeHeldChanges() == 0;
    ok = ok && (!indexed || index->writeHeldChanges() == 0);
    ok = ok && ovfFile.writeHeldHeader() == 0;
    ok = ok && (!indexed || index->writeHeldHeader() == 0);
    ok = ok && refFile.writeHeldHeader() == 0;
    if (ok) {
        for (const auto& freed : batchFrees)
            freeOverflowRecords(ovfFile, freed.first, freed.second);
        ok = ovfFile.writeHeld() == 0;
    }
    // The batch counts as written only once the disk has it.
    const int committed = !ok ? change.rollBack()
        : later               ? change.commitLater(&writeFailure)
                              : change.commit(true, &writeFailure);
    if (!ok || committed != 0) {
        const bool putBack = !journal.stuck();
        if (writeFailure.isEmpty())
            writeFailure = journal.failure();
        reloadAfterPutBack();
        if (indexed)
            index->dropHeldPages();
        backToLastCommit();
        if (putBack)
            return -1;
        // Neither written nor put back: the next opening puts the files back.
        keepMark = true;
        emit changesLeftUnsure(writeFailure);
        return -2;
    }
    batchFrees.clear();
    if (journal.settling()) {
        settlingBatch = true;
        settledLogical = batchLogical;
        settledPhysical = batchPhysical;
        settledLoc = batchLoc;
        settledXloc = batchXloc;
    }
    batchLogical = logicalCount;
    batchPhysical = physicalCount;
    batchLoc = loc;
    batchXloc = xloc;
    return 0;
}

int DataBase::endBatch()
{
    if (!inBatch)
        return 0;
    const int result = commitBatch();
    inBatch = false;
    index->holdPages(false);
    refFile.releaseWrites();
    ovfFile.releaseWrites();
    index->releaseWrites();
    batchLoc.clear();
    batchXloc.clear();
    return result;
}

bool DataBase::databaseWritable()
{
    return refFile.isWritable() && ovfFile.isWritable();
}

QVector<bool> DataBase::indexSettings() const
{
    const RefHeader& h = refFile.header();
    return { bool(h.indexFlags & IndexAuthors), bool(h.indexFlags & IndexKeywords),
        bool(h.indexFlags & IndexVerifyKeys), bool(h.fileOptions & OptionAutoSort),
        bool(h.fileOptions & OptionRenewDate), bool(h.indexFlags & IndexUidVerify) };
}

const RefHeader* DataBase::indexFileHeader() const
{
    return index->indexready() ? &index->header() : nullptr;
}

// ---------------------------------------------------------------- records

tagAccessData* DataBase::slotFor(int kind)
{
    if (kind == DisplayAccess)
        return &displaySlot;
    if (kind == EditAccess)
        return &editSlot;
    return &commonSlot;
}

QString DataBase::today() const
{
    return Today::date().toString(QStringLiteral("yy/MM/dd"));
}

int DataBase::maximumRecords() const
{
    const int max = refFile.header().maxRecords;
    return max > 0 && max < RefMaxRecords ? max : int(RefMaxRecords);
}

// Reads record p (0: an empty new record) through slot into buffer, items 0-12.
int DataBase::readImage(int p, tagAccessData* slot, tagDataItems* buffer, quint32 items)
{
    int valid = RefRecordLength;
    QVector<int> chain;
    const char* bytes = image->bytes;
    if (p == 0) {
        clearImage(image.get(), today());
    } else {
        const char* record
            = p >= 1 && p <= refFile.recordCount() ? refFile.peekRec(RefRecordLength, p) : nullptr;
        if (!record) {
            slot->clear();
            return ReadFailed;
        }
        if (qint16(qFromLittleEndian<quint16>(record + 2 * UnitFirstOverflow)) > 0) {
            // A chain continues the record: the image is put together first. Decoding reads
            // only the bytes read here, so nothing needs clearing.
            std::memcpy(image->bytes, record, RefRecordLength);
            const int result = readOverflowChain(ovfFile, image.get(), &chain, &valid);
            if (result != ImageOk) {
                slot->clear();
                return result;
            }
        } else {
            // Most records end in the records file: decoded where they were read.
            bytes = record;
        }
    }
    if (decodeBytes(bytes, valid, typeLetters, buffer, items) != ImageOk) {
        slot->clear();
        return ReadDamaged;
    }
    for (int i = 0; i < 4; ++i)
        slot->head[i] = qFromLittleEndian<quint16>(bytes + 2 * i);
    slot->setChain(chain);
    slot->physicalNumber = p;
    buffer->modifiedItems = 0;
    buffer->itemMask = 0;
    return 0;
}

void DataBase::fullRead(tagAccessData* slot)
{
    tagDataItems* buffer = slot->buffer;
    buffer->dataFileName = strippedNode(refFile.fileName());
    for (int item = StoredItemCount; item < ItemCount; ++item)
        buffer->item[item] = setEachItem(buffer, item);
    const QChar mark = languageMarkOf(*buffer);
    buffer->keySeparator = keySeparatorText;
    // The lists are the old keys of the names: read as the stored index keys were made.
    buffer->authorList = connectStrings(
        splitNames(setDupFirst(buffer->item[1], 1, SeparatorReading::Plain), 1, mark),
        keySeparatorText);
    buffer->editorList = connectStrings(splitNames(buffer->item[14], 1, mark), keySeparatorText);
    buffer->keywordList = connectStrings(splitNames(buffer->item[5], 5, mark), keySeparatorText);
    const RefHeader* h = indexFileHeader();
    const int length = h && h->keyLength > 1 ? h->keyLength : int(IndexKeyLength);
    const int flags = h ? h->indexFlags : refFile.header().indexFlags;
    const bool uid = flags & IndexUidVerify;
    buffer->verifyKey = makeVerify(buffer, length - 1, uid);
    buffer->itemMask = FullItemMask;
}

int DataBase::getData(int n, tagDataItems* buffer)
{
    tagAccessData* slot = slotFor(buffer->accessKind);
    slot->buffer = buffer;
    if (n < 1) {
        buffer->logicalNumber = 0;
        buffer->physicalNumber = 0;
        return ReadFailed;
    }
    const int c = n <= logicalCount && n <= vectorLimit() ? loc.at(n) : 0;
    if (buffer->accessKind == DisplayAccess && n == buffer->logicalNumber
        && c == slot->physicalNumber)
        return 0;
    if (buffer->accessKind == EditAccess && buffer->modifiedItems > 0)
        return buffer->logicalNumber;
    if (n > logicalCount) {
        buffer->logicalNumber = logicalCount + 1;
        buffer->physicalNumber = physicalCount + 1;
        readImage(0, slot, buffer);
    } else {
        const int result = c > 0 ? readImage(c, slot, buffer) : int(ReadFailed);
        if (result < 0) {
            buffer->logicalNumber = 0;
            buffer->physicalNumber = 0;
            return result == ImageDamaged ? ReadDamaged : result;
        }
        buffer->logicalNumber = n;
        buffer->physicalNumber = c;
    }
    if (buffer->accessKind == EditAccess || buffer->accessKind == FullAccess)
        fullRead(slot);
    else
        buffer->itemMask = StoredItemMask;
    return 0;
}

int DataBase::getRawData(int p, tagDataItems* buffer)
{
    return getRawData(p, buffer, StoredItemMask);
}

int DataBase::getRawData(int p, tagDataItems* buffer, quint32 items)
{
    // A full read derives items from all the stored ones.
    if (buffer->accessKind == FullAccess)
        items = StoredItemMask;
    if (p < 1 || p > physicalCount || p > refFile.recordCount())
        return ReadFailed;
    const bool raw = buffer->accessKind == RawAccess;
    const int logical = p <= vectorLimit() ? xloc.at(p) : 0;
    if (!raw && logical <= 0)
        return ReadFailed;
    tagAccessData* slot = slotFor(buffer->accessKind);
    slot->buffer = buffer;
    const int result = readImage(p, slot, buffer, items);
    if (result < 0) {
        buffer->logicalNumber = 0;
        buffer->physicalNumber = 0;
        return result == ImageDamaged ? ReadDamaged : result;
    }
    buffer->logicalNumber = logical;
    buffer->physicalNumber = p;
    // A record read in part is no copy of the whole: a later read must not take it for one,
    // nor a store write its emptied items back.
    if ((items & StoredItemMask) != StoredItemMask)
        slot->physicalNumber = 0;
    if (buffer->accessKind == FullAccess)
        fullRead(slot);
    else
        buffer->itemMask = StoredItemMask;
    return 0;
}

int DataBase::getSelectedData(int r, tagDataItems* buffer)
{
    const int n = getsloc(r);
    if (n <= 0 || n == buffer->logicalNumber)
        return 0;
    return getData(n, buffer);
}

int DataBase::verifyData(tagDataItems* buffer, int skip)
{
    // The same DOI is the same work, whatever its key: a UID, another year or volume (an
    // online-first and a print version) give the twin another key.
    if (const QString doi = recordDoi(buffer); !doi.isEmpty()) {
        const int p = doiTwin(doi, skip);
        if (p > 0)
            return p;
    }
    // Without duplicate-check keys in the index only the DOI can be compared.
    if (!index->indexready() || !((index->header().indexFlags >> 3) & 1))
        return -1;
    const int keyLength = index->header().keyLength;
    const int length
        = keyLength > 1 && keyLength < IndexKeyLength ? keyLength : int(IndexKeyLength);
    const bool uid = index->header().indexFlags & IndexUidVerify;
    const QString today = cutIndexKey(makeVerify(buffer, length - 1, uid), length - 1);
    // An index an earlier build wrote may file a twin under the key that build made.
    QStringList keys { today };
    for (const QString& earlier : earlierVerifyKeys(buffer, length - 1, uid))
        keys << cutIndexKey(earlier, length - 1);
    for (const QString& key : std::as_const(keys)) {
        if (key.isEmpty())
            continue;
        const int found = verifyUnderKey(buffer, key, skip);
        if (found != -1)
            return found;
    }
    // Such an index files a record by its own source, which a twin without the identifier
    // does not make: the records it may have filed so are looked at by today's key too.
    if (today.isEmpty())
        return -1;
    if (!earlierFiledKnown)
        collectEarlierFiled(length - 1, uid);
    // A set whose index no earlier build wrote has none, and most records are no twin.
    if (earlierFiled.isEmpty())
        return -1;
    const auto range = earlierFiled.equal_range(foldIndexKey(today));
    if (range.first == range.second)
        return -1;
    tagDataItems stored;
    for (auto it = range.first; it != range.second; ++it) {
        const int p = it.value();
        if (p != skip && validPhysical(p) && xloc.at(p) > 0
            && readImage(p, &scratchSlot, &stored) == 0 && similarRecords(buffer, &stored))
            return p;
    }
    return -1;
}

// The records whose key an earlier build made differently (earlierVerifyKey), by today's
// key: an index that build wrote files them where today's look-up does not go. Records
// stored since are filed under today's key, so the table stays sound while the set is open;
// each candidate is read and compared when it is used.
void DataBase::collectEarlierFiled(int length, bool uid)
{
    earlierFiled.clear();
    earlierFiledKnown = true;
    // What makeVerify reads: authors, source, year, group and UID.
    constexpr quint32 keyItems = (1u << 1) | (1u << 3) | (1u << 4) | (1u << 8) | (1u << 12);
    tagDataItems stored;
    for (int p = 1; p <= physicalCount && p <= vectorLimit(); ++p) {
        if (xloc.at(p) <= 0 || readImage(p, &scratchSlot, &stored, keyItems) != 0)
            continue;
        if (earlierVerifyKeys(&stored, length, uid).isEmpty())
            continue;
        const QString today = cutIndexKey(makeVerify(&stored, length, uid), length);
        if (!today.isEmpty())
            earlierFiled.insert(foldIndexKey(today), p);
    }
}

int DataBase::doiTwin(const QString& doi, int skip)
{
    tagDataItems stored;
    if (!doiFiledKnown) {
        doiFiledKnown = true;
        doiFiled.clear();
        for (int p = 1; p <= physicalCount && p <= vectorLimit(); ++p) {
            if (xloc.at(p) > 0 && readImage(p, &scratchSlot, &stored, 1u << 3) == 0) {
                if (const QString known = recordDoi(&stored); !known.isEmpty())
                    doiFiled.insert(qHash(known), p);
            }
        }
    }
    const auto range = doiFiled.equal_range(qHash(doi));
    int found = -1;
    for (auto it = range.first; it != range.second; ++it) {
        const int p = it.value();
        // The first stored of them, as a walk of the file would meet it.
        if (p != skip && (found < 0 || p < found) && validPhysical(p) && xloc.at(p) > 0
            && readImage(p, &scratchSlot, &stored, 1u << 3) == 0 && recordDoi(&stored) == doi)
            found = p;
    }
    return found;
}

void DataBase::forgetEarlierFiled(bool rebuilt)
{
    doiFiled.clear();
    doiFiledKnown = false;
    earlierFiled.clear();
    // A rebuilt index files every record under today's key.
    earlierFiledKnown = rebuilt;
}

// The first record filed under key, other than skip, that is similar to buffer; -1 for
// none, VerifyIndexFailed when the index cannot be read.
int DataBase::verifyUnderKey(tagDataItems* buffer, const QString& key, int skip)
{
    QChar found[IndexKeyLength] = {};
    setKeyBuffer(found, key);
    int candidate = index->findkey(found);
    if (candidate < 0)
        return VerifyIndexFailed;
    if (candidate == 0)
        return -1;
    const QString folded = foldIndexKey(key);
    tagDataItems stored;
    // Candidates are records of the list, read through a slot no caller uses.
    auto readable = [&](int p) {
        return p != skip && validPhysical(p) && xloc.at(p) > 0
            && readImage(p, &scratchSlot, &stored) == 0;
    };
    bool ok = readable(candidate);
    // The walk ends at the first key that differs; the bound guards a damaged index.
    for (int steps = 0; steps < 2 * RefMaxRecords; ++steps) {
        if (ok && similarRecords(buffer, &stored))
            return candidate;
        candidate = index->nextkey(found, 0);
        if (candidate < 0)
            return VerifyIndexFailed;
        if (candidate == 0 || foldIndexKey(keyBufferText(found)) != folded)
            return -1;
        ok = readable(candidate);
    }
    return -1;
}

// The ranges a save of record p (0: a new record) overwrites in the files as they are now:
// its records-file record, or the header a new one is counted in; the old chain's records
// the new chain takes over, the free records it takes, the links of those it gives back and
// the overflow file's header.
bool DataBase::keepSaveAhead(const QVector<int>& oldChain, int pieces, int p)
{
    using Ranges = std::vector<std::pair<qint64, qint64>>;
    const qint64 ovfLength = ovfFile.addressLength();
    const int ovfCount = ovfFile.recordCount();
    const auto ovfRecord
        = [&](int n) { return std::make_pair(n * ovfLength, (n + 1) * ovfLength); };
    Ranges ovf;
    int reused = 0;
    for (int i = 0; i < oldChain.size(); ++i) {
        const int n = oldChain.at(i);
        if (n < 1 || n > ovfCount)
            continue;
        if (i < pieces) {
            ovf.push_back(ovfRecord(n));
            ++reused;
        } else {
            ovf.emplace_back(n * ovfLength, n * ovfLength + 2); // its free-chain link
        }
    }
    if (reused != oldChain.size() || pieces != oldChain.size()) {
        ovf.emplace_back(0, RefHeaderLength);
        // The free records the new pieces take, first to last; a chain that leads nowhere
        // fails the save at its write as before.
        int link = ovfFile.header().freeHead;
        for (int taken = reused; taken < pieces && link >= 1 && link <= ovfCount; ++taken) {
            ovf.push_back(ovfRecord(link));
            const int next = ovfFile.getLink(link);
            link = next == link ? 0 : next;
        }
    }
    const qint64 refLength = refFile.addressLength();
    Ranges ref;
    if (p > 0) {
        ref.emplace_back(p * refLength, (p + 1) * refLength);
    } else {
        ref.emplace_back(0, RefHeaderLength);
        // Past the file's end unless an earlier write left bytes there.
        const qint64 added = qint64(refFile.recordCount()) + 1;
        ref.emplace_back(added * refLength, (added + 1) * refLength);
    }
    // Ranges a record or less apart go as one; farther ones each alone, so that the journal
    // takes little more than the save overwrites (keepAhead joins what lies within 32 kB).
    const auto keep = [this](int id, Ranges ranges, qint64 length) {
        std::sort(ranges.begin(), ranges.end());
        for (size_t i = 0; i < ranges.size();) {
            std::pair<qint64, qint64> run = ranges[i];
            for (++i; i < ranges.size() && ranges[i].first <= run.second + length; ++i)
                run.second = qMax(run.second, ranges[i].second);
            if (!journal.keepAhead(id, { run }))
                return false;
        }
        return true;
    };
    return keep(1, std::move(ovf), ovfLength) && keep(0, std::move(ref), refLength);
}

int DataBase::putData(int n, tagDataItems* buffer)
{
    lastIndexFull = false;
    writeFailure.clear();
    tagAccessData* slot = slotFor(buffer->accessKind);
    slot->buffer = buffer;
    if (n < 1)
        return PutStale;
    const bool isNew = n > logicalCount;
    int p = 0;
    if (isNew) {
        const int limit = maximumRecords();
        if (physicalCount >= capacity || physicalCount + 1 > vectorLimit()) {
            if (expandVectors(physicalCount) < 0)
                capacity = limit;
        }
        if (physicalCount >= limit || physicalCount + 1 > vectorLimit())
            return PutFull;
    } else {
        p = n <= vectorLimit() ? loc.at(n) : 0;
        if (n != buffer->logicalNumber || p != slot->physicalNumber || p <= 0)
            return PutStale;
    }
    if (!databaseWritable())
        return PutWriteFailed;

    // The links and the overflow chain are taken from the record as it is on disk now, so
    // a slot read before another store of the same record never reuses records that are no
    // longer its own. Its keys as written are the old index keys.
    quint16 head[4] = { 0, 0, 0, 0 };
    QVector<int> oldChain;
    QStringList oldKeys;
    tagDataItems oldItems;
    bool oldKnown = false;
    if (!isNew) {
        if (readImage(p, &scratchSlot, &oldItems) == 0) {
            for (int i = 0; i < 4; ++i)
                head[i] = scratchSlot.head[i];
            oldChain = scratchSlot.chain();
            oldKnown = true;
        } else {
            // A damaged record keeps its sort links; its chain is left to the check.
            if (refFile.getRec(image->bytes, RefRecordLength, p) >= 0) {
                for (int i = UnitSortPrevious; i <= UnitReserved; ++i)
                    head[i] = image->unit(i);
            }
        }
        scratchSlot.clear();
        if (!oldKnown) {
            oldKeys = buffer->keywordList.split(keySeparatorText, Qt::SkipEmptyParts);
            if (!buffer->verifyKey.isEmpty())
                oldKeys << buffer->verifyKey;
            for (const QString& name :
                buffer->authorList.split(keySeparatorText, Qt::SkipEmptyParts))
                oldKeys << removeCommaPeriod(name).trimmed();
        }
    }

    // A write that stops part-way (a full disk) would leave the record torn, half new and
    // half old: its bytes as they are now go back then.
    QByteArray stored;
    if (!isNew) {
        if (const char* record = refFile.peekRec(RefRecordLength, p))
            stored = QByteArray(record, RefRecordLength);
    }
    const bool renew = refFile.header().fileOptions & OptionRenewDate;
    const int length = encodeImage(*buffer, head, groupWordFromItem(buffer->item[8], typeLetters),
        renew ? today() : buffer->item[0], image.get());
    // The new chain overwrites the old one in place, new records for its extra pieces: a
    // change refused part-way gets every overwritten record back, and the records it took
    // are given back, so the old record reads as it was.
    QVector<int> chain;
    // The chain, the record and the freed records are one change: after a kill or a failed
    // write the record reads as its old version or its new one, whole.
    JournalChange change(journal);
    // A save refused whose put-back failed too leaves the record as the disk has it, old,
    // new or torn, until the next opening plays the journal back: the window is told, as
    // for a batch, and the index is made again then.
    const bool stuckBefore = journal.stuck();
    const auto toldWhenStuck = qScopeGuard([&]() {
        if (!inBatch && !stuckBefore && journal.stuck()) {
            keepMark = true;
            emit changesLeftUnsure(writeFailure);
        }
    });
    // A new record takes the records file's next number (it reuses none): named before the
    // first write, so that a save cut off before the record is written names what it added.
    const int added = isNew ? refFile.recordCount() + 1 : 0;
    const size_t namedBefore = batchNotes.size();
    noteChanged(isNew ? added : p);
    // In a batch the names wait for its commit: a new record refused here added nothing, and
    // its number is the next store's (or none's).
    auto addedNothing = qScopeGuard([&]() {
        if (isNew && inBatch && batchNotes.size() > namedBefore)
            batchNotes.resize(namedBefore);
    });
    // Alone, the save keeps the old bytes of everything it overwrites before the first
    // overwrite: one sync of the journal serves the whole save.
    const int pieces = overflowPiecesFor(length);
    if (!inBatch && !keepSaveAhead(oldChain, pieces, isNew ? 0 : p)) {
        // Nothing is written (a full disk took no journal): the chain, when the record has
        // one, is the save's first write and is refused as before.
        writeFailure = journal.failure();
        overflowWasFull = false;
        change.rollBack();
        return pieces > 0 ? PutOverflowFailed : PutWriteFailed;
    }
    ovfFile.keepWrites();
    const int first = writeOverflowChain(ovfFile, *image, length, oldChain, &chain);
    overflowWasFull = first == 0 && ovfFile.isFull();
    if (first == 0) {
        // Why, when the disk or the journal said so rather than a full file.
        writeFailure = overflowWasFull ? QString() : journal.failure();
        ovfFile.takeBackKept();
        change.rollBack();
        return PutOverflowFailed;
    }
    if (first > 0)
        image->setUnit(UnitFirstOverflow, quint16(first));

    if (isNew) {
        p = refFile.addRec(image->bytes, RefRecordLength, false);
        if (p <= 0 || p > vectorLimit()) {
            if (p > 0)
                refFile.undoNewRec(p);
            writeFailure = journal.failure();
            ovfFile.takeBackKept();
            change.rollBack();
            return PutWriteFailed;
        }
        if (p != added)
            noteChanged(p);
    } else if (refFile.putRec(image->bytes, RefRecordLength, p) < 0) {
        writeFailure = journal.failure();
        if (!stored.isEmpty())
            refFile.putRec(stored.constData(), RefRecordLength, p);
        ovfFile.takeBackKept();
        change.rollBack();
        return PutWriteFailed;
    }
    ovfFile.forgetKept();
    // Freed only once the record no longer names them; a record that cannot be freed stays
    // an orphan for the data-file check. In a batch, once the record is in the file.
    if (!inBatch)
        freeOverflowRecords(ovfFile, oldChain, chain.size());
    else if (oldChain.size() > chain.size())
        batchFrees.emplace_back(oldChain, int(chain.size()));
    // The keys are part of the change: a write failing there puts the record back too.
    int keys = 0;
    if (index->indexready()) {
        // The keys of what was written, items cut as stored, decoded into the room the last
        // store's left.
        tagDataItems& written = *keyItems;
        keys = decodeImage(*image, ImageBytes, typeLetters, &written) != ImageOk ? -1
            : oldKnown ? updateKeys(written, oldItems, p)
                       : updateKeys(written, oldKeys, p);
    }
    // A record the user saves is on the disk before it counts as stored.
    writeFailure.clear();
    if (change.commit(syncEachStore && !inBatch, &writeFailure) != 0) {
        if (!inBatch)
            reloadAfterPutBack();
        return PutWriteFailed;
    }
    addedNothing.dismiss();
    if (isNew) {
        ++logicalCount;
        loc[logicalCount] = short(p);
        xloc[p] = short(logicalCount);
        physicalCount = refFile.recordCount();
    }
    slot->setChain(chain);
    for (int i = 0; i < 4; ++i)
        slot->head[i] = head[i];

    int result = isNew ? PutNew : PutExisting;
    if (keys < 0) {
        result = PutIndexFailed;
        // A full index holds every key that fitted and nothing torn: a rebuild at the
        // next opening would fill it the same way.
        lastIndexFull = keys == KeyIndexFull;
        if (!lastIndexFull)
            keepMark = true;
    }
    if (doiFiledKnown) {
        if (const QString doi = recordDoi(buffer); !doi.isEmpty())
            doiFiled.insert(qHash(doi), p);
    }
    buffer->modifiedItems = 0;
    emit recordRegistered(logicalCount > 1);
    return result;
}
