#include "storetally.h"

#include "characters.h"
#include "database.h"
#include "datafilecheck.h"
#include "dataitems.h"
#include "datamodel.h"
#include "texttags.h"

#include <QStringList>

namespace
{
// A few words that tell the user which record is meant: its first author and its title,
// each cut short.
QString recordWords(const tagDataItems& record)
{
    const auto cut = [](QString text, int length) {
        text.replace(QChar(QChar::LineSeparator), QLatin1Char(' '));
        text = text.simplified();
        if (text.size() > length)
            text = text.left(length - 1) + QStringLiteral("…");
        return text;
    };
    QStringList words;
    // As the user sees the items: a typed "<br>" is text, a real one ends the first author.
    const QString author
        = cut(shownItemText(record.item[1]).section(QChar(QChar::LineSeparator), 0, 0), 30);
    if (!author.isEmpty())
        words << author;
    const QString title = cut(shownItemText(record.item[2]), 40);
    if (!title.isEmpty())
        words << QLatin1Char('"') + title + QLatin1Char('"');
    return words.join(QStringLiteral(", "));
}
} // namespace

// Which file refused the write and the system's reason. A reason that names its file (the
// records file's state block at a session's first change, the journal) says which; else
// the file the store was writing (suffix) is named.
QString StoreTally::writeRefusal(DataBase* store, const QString& suffix)
{
    const QString reason = store ? store->lastWriteFailure() : QString();
    if (reason.startsWith(QLatin1Char('/')))
        return tr("the data file could not be written (%1)").arg(reason);
    // Nothing was written (a set only read): no file refused anything.
    if (reason.isEmpty())
        return suffix == QLatin1String(".ovf") ? tr("the overflow file could not be written")
                                               : tr("the data file could not be written");
    const QString file = store ? makeFileName(store->databaseFileName(), suffix) : QString();
    return (suffix == QLatin1String(".ovf")
                   ? tr("the overflow file %1 could not be written").arg(file)
                   : tr("the records file %1 could not be written").arg(file))
        + QStringLiteral(" (") + reason + QLatin1Char(')');
}

StoreTally::StoreTally(DataModel* recordModel)
    : model(recordModel)
{
}

void StoreTally::begin()
{
    DataBase* store = model ? model->database() : nullptr;
    if (!store || batching || !store->databaseWritable() || store->batching())
        return;
    store->beginBatch();
    batching = store->batching();
}

// What a batch holds goes to the file once it is this large, as an import's does.
void StoreTally::commitBatch() const
{
    DataBase* store = model->database();
    const int committed = store->commitBatch();
    if (committed != 0) {
        takenBack += uncommitted;
        if (committed == -2)
            notPutBack += uncommitted;
        if (syncFailure.isEmpty())
            syncFailure = store->lastWriteFailure().isEmpty() ? tr("the disk refused the write")
                                                              : store->lastWriteFailure();
    }
    uncommitted = 0;
}

void StoreTally::note(int result, int row, const tagDataItems& record)
{
    refusal.clear();
    DataBase* store = model ? model->database() : nullptr;
    if (DataBase::isStored(result)) {
        unsynced = true;
        if (batching) {
            constexpr int BatchRecords = 1000;
            constexpr qint64 BatchBytes = 32 * 1024 * 1024;
            if (++uncommitted >= BatchRecords || model->database()->batchBytes() >= BatchBytes)
                commitBatch();
        }
    }
    if (result == DataBase::PutIndexFailed) {
        if (store && store->indexFull()) {
            if (indexFullRecords++ == 0)
                firstIndexFull = row;
        } else {
            otherIndexFailure = true;
        }
        return;
    }
    if (DataBase::isStored(result))
        return;
    switch (result) {
    case DataBase::PutFull:
        recordsFull = true;
        refusal = tr("the data file is full (30000 records)");
        return;
    case DataBase::PutStale:
        refusal = tr("the record changed while it was being changed");
        return;
    case DataBase::PutOverflowFailed:
        if (store && store->overflowFull()) {
            if (overflowFullRow == 0) {
                overflowFullRow = row > 0 ? row : -1;
                overflowRecord = recordWords(record);
            }
            refusal = tr("the data file is full: its overflow file has no place left for the "
                         "record's long items");
            return;
        }
        refusal = writeRefusal(store, QStringLiteral(".ovf"));
        return;
    default:
        refusal = writeRefusal(store, QStringLiteral(".ref"));
        return;
    }
}

bool StoreTally::commitNow()
{
    DataBase* store = model ? model->database() : nullptr;
    if (store == nullptr)
        return false;
    if (batching) {
        if (uncommitted == 0)
            return true;
        const int before = takenBack;
        commitBatch();
        return takenBack == before;
    }
    // Stores into a batch that someone else commits are not on the disk yet.
    if (store->batching())
        return false;
    // Outside a batch every store went to the files at once: a sync puts them on the disk.
    if (!unsynced)
        return true;
    QString reason;
    if (store->syncDataBase(&reason) != 0) {
        syncFailure = reason;
        return false;
    }
    unsynced = false;
    return true;
}

void StoreTally::finish()
{
    if (!batching || !model)
        return;
    batching = false;
    unsynced = false;
    commitBatch();
    model->database()->endBatch();
}

QString StoreTally::report() const
{
    const_cast<StoreTally*>(this)->finish();
    // A command's stores reach the disk once, at its end, before it counts them written.
    if (unsynced && model) {
        unsynced = false;
        QString reason;
        if (model->database()->syncDataBase(&reason) != 0)
            syncFailure = reason;
    }
    QStringList lines;
    if (takenBack > notPutBack)
        lines << tr("%1 changed records could not be written to the disk (%2): they are as "
                    "they were before.")
                     .arg(QString::number(takenBack - notPutBack), syncFailure);
    // The disk took part of the batch and refused its put-back: the files are mixed until
    // the next opening plays the journal back.
    if (notPutBack > 0)
        lines << tr("%1 changed records could not be written to the disk, nor put back as they "
                    "were (%2): until the data file is opened again, which puts them back, they "
                    "may read with their new text or as damaged. Nothing more is written to "
                    "the data file until then.")
                     .arg(QString::number(notPutBack), syncFailure);
    else if (takenBack == 0 && !syncFailure.isEmpty())
        lines << tr("The changed records could not all be written to the disk: %1\nClose the "
                    "data file and open it again; its index is then made again.")
                     .arg(syncFailure);
    if (indexFullRecords > 0)
        lines << indexFullText(indexFullRecords, firstIndexFull);
    if (otherIndexFailure)
        lines << tr("The index could not be updated for every record: rebuild the index.");
    if (overflowFullRow != 0)
        lines << overflowText(overflowFullRow, overflowRecord);
    return lines.join(QLatin1Char('\n'));
}

QString StoreTally::indexFullText(int records, int firstRow)
{
    return tr("The index is full: %1 records were stored without all their index entries, "
              "from record %2 of the data file on.\n%3\nRebuilding the index does not make "
              "room; a rebuild with fewer kinds of key (Tools > Rebuild index) tells which "
              "kinds fit.")
        .arg(
            QString::number(records), QString::number(firstRow), DataModel::indexFullConsequence());
}

QString StoreTally::overflowFullText(int row, const tagDataItems& record)
{
    return overflowText(row, recordWords(record));
}

QString StoreTally::overflowText(int row, const QString& words)
{
    const QString which = row > 0 ? tr("record %1").arg(row) : tr("a new record");
    const QString named
        = words.isEmpty() ? which : which + QStringLiteral(" (") + words + QLatin1Char(')');
    return tr("The data file is full: its overflow file has no place left for the long items "
              "of %1.\nShorter long items (Memo, Note, Comment, Keywords) or a new data file "
              "for further records help.")
        .arg(named);
}

QString StoreTally::fullIndexNote(int lacking)
{
    if (lacking > 0)
        return tr("The index is full: %1 records lack some of their index entries, so %2.")
            .arg(QString::number(lacking), DataFileCheck::notFoundText());
    if (lacking == 0)
        return tr("The index is full: every record has its index entries now, but records "
                  "stored or changed from now on may lack some, and then %1.")
            .arg(DataFileCheck::notFoundText());
    return tr("The index is full: records stored or changed since it filled may lack some of "
              "their index entries, and then %1.")
        .arg(DataFileCheck::notFoundText());
}
