#include "importrun.h"

#include "database.h"
#include "datamodel.h"
#include "importsource.h"
#include "verify.h"

#include <QElapsedTimer>

ImportRun::ImportRun(DataModel* model, ImportSource* source)
    : model(model)
    , source(source)
{
}

void ImportRun::clearPending()
{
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
    reads = 0;
    written = 0;
    endOfInput = false;
    end = Running;
    // Without duplicate-check keys in the index there is nothing to compare with.
    noDuplicateKeys
        = duplicates != JustImport && method != TestRead && model && !model->isIndexed(3);
    clearPending();
    if (!source)
        return -1;
    source->prepare(dataFile, settingsFolder);
    const int answer = take(source->startImport(input, &record, codecIndex));
    if (answer < 0)
        return -1;
    if (answer & ImportRecord)
        return 1;
    return answer == ImportEnd ? 2 : -1;
}

int ImportRun::take(int answer)
{
    if (answer < 0) {
        end = InputFailed;
        return answer;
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
    if (duplicates == JustImport || readMethod == TestRead || !model || noDuplicateKeys)
        return 0;
    const QString key = makeVerify(&record, model->indexKeylen() - 1, model->isIndexed(12));
    // A record without a key has nothing to be similar to.
    if (key.isEmpty())
        return 0;
    int number = model->findKey(key);
    if (number <= 0)
        return 0;
    const QString found = model->foundKey();
    for (;;) {
        model->clearItems(similar, 0);
        if (model->getRawRecord(number, similar) == 0 && verifyRecord(&record, similar)) {
            const int row = model->logicalNumber(number);
            if (row > 0)
                return row;
        }
        number = model->nextKey();
        if (number <= 0 || model->foundKey() != found)
            return 0;
    }
}

ImportRun::Check ImportRun::checkPending(tagDataItems* similar, int* similarNumber)
{
    QElapsedTimer clock;
    clock.start();
    *similarNumber = findSimilar(similar);
    storeTime += clock.nsecsElapsed();
    if (*similarNumber <= 0)
        return writePending() ? Written : Failed;
    if (duplicates == Confirm)
        return Similar;
    dropPending();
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
        end = result == DataBase::PutFull ? DataFileFull : WriteFailed;
        return false;
    }
    if (result == DataBase::PutIndexFailed)
        indexFailed = true;
    ++written;
    if (record.itemMask == -1) {
        // Received as deleted: stored, then deleted at once; it stays counted.
        record.itemMask = 0;
        model->deleteRecords(QVector<short> { short(row) }, false, false);
    }
    clearPending();
    return true;
}

void ImportRun::dropPending()
{
    clearPending();
}

void ImportRun::abort()
{
    if (end == Running)
        end = Aborted;
}
