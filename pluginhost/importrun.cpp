#include "importrun.h"

#include "database.h"
#include "datamodel.h"
#include "importsource.h"
#include "storetally.h"
#include "verify.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace
{
// A batch goes to the file after so many records (batchRecords) or bytes, or this long
// after the last one: a program killed mid-run loses at most that much, none of it
// reported written. The bytes count the records' slots and the index pages they changed,
// so that what an import holds in memory stays within them however large the set grows.
constexpr qint64 BatchBytes = 24 << 20;
constexpr qint64 BatchMilliseconds = 250;
} // namespace

ImportRun::ImportRun(DataModel* model, ImportSource* source)
    : model(model)
    , source(source)
    , batchBytes(BatchBytes)
{
}

ImportRun::~ImportRun()
{
    finishWrites();
}

void ImportRun::clearPending()
{
    if (source)
        source->giveBack(record);
    if (model)
        model->clearItems(&record, 0);
    else
        record = tagDataItems();
    record.modifiedItems = 0;
}

int ImportRun::start(QString& input, QString& dataFile, QString& settingsFolder, int method,
    int codecIndex, int duplicateHandling)
{
    readMethod = method;
    duplicates = duplicateHandling;
    finishWrites();
    reads = 0;
    excluded = 0;
    neglected = 0;
    cutRecordLeft = false;
    writeFailure.clear();
    written = 0;
    unflushed = 0;
    settling = 0;
    settlingIndexFull = 0;
    indexFullRecords = 0;
    unflushedIndexFull = 0;
    firstIndexFull = Place();
    committedFirstIndexFull = Place();
    partlyWritten = false;
    endOfInput = false;
    end = Running;
    // Without duplicate-check keys in the index only the DOI can be compared.
    noDuplicateKeys
        = duplicates != JustImport && method != TestRead && model && !model->isIndexed(3);
    clearPending();
    if (!source)
        return -1;
    source->prepare(dataFile, settingsFolder);
    // The file as it is before the source checks it: every record read later is taken only
    // while the file is still that one.
    watchedFile.clear();
    watchedState = FileStamp();
    watch.reset();
    source->watchInput(nullptr);
    if (!input.isEmpty() && QFileInfo(input).isFile()) {
        watchedFile = input;
        watch = std::make_shared<InputWatch>();
        watch->name = QFile::encodeName(input);
        watch->seen = watchedState = FileStamp::ofEncoded(watch->name);
        // Bytes read after a change are known as such before any line of them is handed out.
        source->watchInput([shared = watch] { shared->look(); });
    }
    lookAtInput = true;
    const int answer = take(source->startImport(input, &record, codecIndex));
    if (answer >= 0 && (answer & ImportRecord) && method == Continuous && model) {
        model->beginBatch();
        batching = true;
        sinceCommit.start();
    }
    if (answer < 0)
        return -1;
    if (answer & ImportRecord)
        return 1;
    return answer == ImportEnd ? 2 : -1;
}

// Whether the file is still the one seen at the start; once it is not, it stays changed.
bool ImportRun::InputWatch::look()
{
    if (changed.load(std::memory_order_acquire))
        return false;
    if (FileStamp::ofEncoded(name) == seen)
        return true;
    changed.store(true, std::memory_order_release);
    return false;
}

bool ImportRun::inputChanged()
{
    if (!watch)
        return false;
    if (watch->changed.load(std::memory_order_acquire))
        return true;
    // Within a burst the look of its first take stands: what the reader read since was
    // looked at after each piece.
    if (inBurst && !lookAtInput)
        return false;
    lookAtInput = false;
    return !watch->look();
}

int ImportRun::take(int answer)
{
    if (answer < 0) {
        end = InputFailed;
        return answer;
    }
    // A record read from a file that changed meanwhile may hold pieces of two files: it is
    // left out, and the run stops with the records before it.
    if (inputChanged()) {
        clearPending();
        end = InputChanged;
        return -1;
    }
    // A file that ends inside a character was cut short. Where the cut line holds record
    // text, the record it ends in is cut too, whether the source left it out itself or
    // handed it over; a cut character alone on its line (after blank lines, or right after
    // a line end) cut no record, and the record before it is whole.
    if ((answer & ImportEnd) && source && source->inputCut() && !source->cutStandsAlone()) {
        if (answer & ImportRecord) {
            cutRecordLeft = true;
            clearPending();
            answer = ImportEnd;
        } else if (!source->leftOutAtEnd().isEmpty()) {
            cutRecordLeft = true;
        }
    }
    if (answer & ImportRecord)
        ++reads;
    if (answer & ImportEnd)
        endOfInput = true;
    return answer;
}

int ImportRun::readNext()
{
    if (end != Running)
        return -1;
    if (endOfInput)
        return ImportEnd;
    clearPending();
    return take(source->readFile(&record));
}

int ImportRun::findSimilar(tagDataItems* similar)
{
    if (duplicates == JustImport || readMethod == TestRead || !model)
        return 0;
    // The store's one twin look-up: the same DOI whatever the key, else the key as its
    // index files it (without case), today's and the keys an earlier build filed.
    const int p = model->verifyData(&record, 0);
    if (p <= 0)
        return 0;
    model->clearItems(similar, 0);
    const int row = model->logicalNumber(p);
    return model->getRawRecord(p, similar) == 0 && row > 0 ? row : 0;
}

ImportRun::Check ImportRun::checkPending(tagDataItems* similar, int* similarNumber)
{
    QElapsedTimer clock;
    clock.start();
    *similarNumber = findSimilar(similar);
    storeTime += clock.nsecsElapsed();
    if (*similarNumber <= 0)
        return writePending() ? Written : Failed;
    if (duplicates == Confirm) {
        // The user may take a while to answer: what is written so far goes to the file.
        if (!commitWrites())
            return Failed;
        return Similar;
    }
    dropPending();
    ++excluded;
    return Excluded;
}

bool ImportRun::writePending()
{
    if (readMethod == TestRead || !model) {
        clearPending();
        return true;
    }
    const int row = model->recordNumber() + 1;
    record.logicalNumber = row;
    QElapsedTimer clock;
    clock.start();
    const int result = model->putRecord(row, &record);
    storeTime += clock.nsecsElapsed();
    if (!DataBase::isStored(result)) {
        const bool full = result == DataBase::PutFull
            || (result == DataBase::PutOverflowFailed && model->database()
                && model->database()->overflowFull());
        end = full ? DataFileFull : WriteFailed;
        keepWriteFailure();
        if (full && result == DataBase::PutOverflowFailed)
            overflowFull = StoreTally::overflowFullText(row, record);
        return false;
    }
    if (result == DataBase::PutIndexFailed && model->database() && model->database()->indexFull()) {
        if (firstIndexFull.read == 0)
            firstIndexFull = { reads, row };
        if (batching)
            ++unflushedIndexFull;
        else
            ++indexFullRecords;
    } else if (result == DataBase::PutIndexFailed) {
        indexFailed = true;
    }
    if (batching)
        ++unflushed;
    else
        ++written;
    if (record.itemMask == -1) {
        // Received as deleted: stored, then deleted at once; it stays counted.
        record.itemMask = 0;
        model->deleteRecords(QVector<short> { short(row) }, false, false);
    }
    clearPending();
    if (batching
        && (unflushed >= batchRecords || model->batchBytes() >= batchBytes
            || sinceCommit.elapsed() >= BatchMilliseconds))
        return commitWrites(true);
    return true;
}

bool ImportRun::commitWrites(bool later)
{
    if (!batching)
        return true;
    QElapsedTimer clock;
    clock.start();
    // The batch before, whose sync ran meanwhile, counts once the disk has it, whatever
    // becomes of this one.
    int result = model->settleBatch();
    // Another caller's commit may have settled it, and heard that it was put back: what was
    // stored since, on top of it, goes too.
    if (result == 0 && settling > 0 && model->failedSettles() != failedSettlesBefore) {
        model->dropBatch();
        result = -1;
    }
    if (result == 0) {
        written += settling;
        indexFullRecords += settlingIndexFull;
        if (settling > 0 || settlingIndexFull > 0)
            committedFirstIndexFull = settlingFirstIndexFull;
        settling = 0;
        settlingIndexFull = 0;
        result = later ? model->commitBatchLater() : model->commitBatch();
    }
    const bool ok = result == 0;
    storeTime += clock.nsecsElapsed();
    sinceCommit.start();
    if (ok) {
        if (later && model->batchSettling()) {
            failedSettlesBefore = model->failedSettles();
            settling = unflushed;
            settlingIndexFull = unflushedIndexFull;
            settlingFirstIndexFull = firstIndexFull;
        } else {
            written += unflushed;
            indexFullRecords += unflushedIndexFull;
            committedFirstIndexFull = firstIndexFull;
        }
    } else {
        firstIndexFull = committedFirstIndexFull;
        if (end == Running || end == InputEnded)
            end = WriteFailed;
        keepWriteFailure();
        // Some of the batch may be in the file: none of it is counted written, nor the
        // batch before it when that one's sync failed.
        partlyWritten = result != -1;
        settling = 0;
        settlingIndexFull = 0;
    }
    unflushed = 0;
    unflushedIndexFull = 0;
    return ok;
}

void ImportRun::keepWriteFailure()
{
    if (writeFailure.isEmpty() && model && model->database())
        writeFailure = model->database()->lastWriteFailure();
}

QString ImportRun::changedInputReport() const
{
    if (end != InputChanged)
        return QString();
    return QCoreApplication::translate("ImportRun",
        "The import stopped: the file was changed while it was read (its size, time or "
        "identity is no longer what was checked at the start), so the record being read "
        "may hold parts of two files and was left out.\n%1\nRecords read from it before "
        "the change: %2. Import the file again once it is complete.")
        .arg(QDir::toNativeSeparators(watchedFile), QString::number(reads));
}

QString ImportRun::leftOutReport() const
{
    const QString number = QString::number(reads + 1);
    if (cutRecordLeft)
        return QCoreApplication::translate("ImportRun",
            "The file ends inside a character: it was cut short (a download that did not "
            "finish?). Its last record (record %1 of the file), cut with it, was not imported.")
            .arg(number);
    const QString reason = source && endOfInput ? source->leftOutAtEnd() : QString();
    if (reason.isEmpty())
        return QString();
    QString text = QCoreApplication::translate(
        "ImportRun", "The last record of the file (record %1) was not imported: %2.");
    // One replacement for both: the reason comes from a plug-in.
    const qsizetype at = text.indexOf(QLatin1String("%1"));
    text.replace(at, 2, number);
    return text.replace(text.indexOf(QLatin1String("%2")), 2, reason);
}

bool ImportRun::inputCut() const
{
    return source && source->inputCut();
}

QString ImportRun::tailReport() const
{
    if (!endOfInput || !source || cutRecordLeft)
        return QString();
    const qint64 bytes = source->tailBytes();
    if (bytes <= 0)
        return QString();
    const QString what = source->inputCut()
        ? QCoreApplication::translate("ImportRun",
            "a character cut short by the file's end (a download that did not finish?)")
        : QCoreApplication::translate("ImportRun", "zero bytes after its text");
    QString text = bytes == 1 ? QCoreApplication::translate(
                       "ImportRun", "The file ends with 1 byte that is no record: %1.")
                              : QCoreApplication::translate("ImportRun",
                                  "The file ends with %2 bytes that are no record: %1.")
                                    .replace(QLatin1String("%2"), QString::number(bytes));
    return text.replace(QLatin1String("%1"), what);
}

QString ImportRun::duplicatesReport() const
{
    QStringList parts;
    if (excluded == 1)
        parts << QCoreApplication::translate(
            "ImportRun", "1 record was left out as a duplicate of a record in the data file.");
    else if (excluded > 1)
        parts << QCoreApplication::translate(
            "ImportRun", "%1 records were left out as duplicates of records in the data file.")
                     .arg(excluded);
    if (neglected == 1)
        parts << QCoreApplication::translate(
            "ImportRun", "1 record was left out as a duplicate at your choice (Neglect).");
    else if (neglected > 1)
        parts << QCoreApplication::translate(
            "ImportRun", "%1 records were left out as duplicates at your choice (Neglect).")
                     .arg(neglected);
    return parts.join(QLatin1Char('\n'));
}

QString ImportRun::indexFullReport() const
{
    if (indexFullCount() == 0)
        return QString();
    return QCoreApplication::translate("ImportRun",
        "The index is full: %1 records were stored without all their index entries, "
        "from record %2 of this import (record %3 of the data file) on.\n%4")
        .arg(indexFullCount())
        .arg(firstIndexFullRead())
        .arg(firstIndexFullRow())
        .arg(DataModel::indexFullConsequence());
}

bool ImportRun::finishWrites()
{
    if (!batching)
        return true;
    const bool ok = commitWrites();
    batching = false;
    model->endBatch();
    return ok;
}

void ImportRun::dropPending()
{
    clearPending();
}

void ImportRun::neglectSimilar()
{
    if (hasPending())
        ++neglected;
    clearPending();
}

void ImportRun::abort()
{
    if (end == Running)
        end = Aborted;
}
