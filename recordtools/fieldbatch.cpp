/*
 * Applies one change function to a list of records in two passes. The first pass, plan, tries the
 * change on copies and notes which records cannot be read and which results would not fit; the
 * second, write, reads each record again, changes it and stores it. Between them run asks whether
 * to go on without the misfits, and at the end it shows what went wrong. Both passes share the
 * lists of unread and misfit records, so plan has to come before write.
 */
#include "fieldbatch.h"

#include "database.h"
#include "dataitems.h"
#include "datamodel.h"
#include "longcommand.h"
#include "messages.h"

#include <QStringList>

FieldBatch::FieldBatch(
    DataModel* recordModel, const QVector<short>& numbers, int itemMask, Change itemChange)
    : model(recordModel)
    , records(numbers)
    , items(itemMask)
    , change(std::move(itemChange))
    , tally(recordModel)
{
}

// One less than the length in the table: a length of 21 lets 20 characters through.
int FieldBatch::storedMaximum(int item)
{
    return maxItemLengths().value(item) - 1;
}

bool FieldBatch::isGroupCode(DataModel* model, const QString& text)
{
    return model->database()->isGroupCode(text);
}

// Lists at most ten numbers: twelve give the first ten and an ellipsis, exactly ten give no
// ellipsis.
QString FieldBatch::numberList(const QList<int>& numbers)
{
    QStringList shown;
    for (int i = 0; i < numbers.size() && i < 10; ++i)
        shown << QString::number(numbers.at(i));
    if (numbers.size() > 10)
        shown << QStringLiteral("…");
    return shown.join(QStringLiteral(", "));
}

// Returns one bit per differing item, bit n for item n: changes in items 1 and 3 give 2 + 8 = 10.
// Item 0 is not compared, and 0 means nothing changed.
int FieldBatch::changedItems(const tagDataItems& before, const tagDataItems& after)
{
    int mask = 0;
    for (int item = 1; item < StoredItemCount; ++item) {
        if (before.item[item] != after.item[item])
            mask |= 1 << item;
    }
    return mask;
}

// Keeps one entry per item and kind of misfit, so question can write one line for each. A record
// with two bad items appears in two entries but only once in misfitRecords.
void FieldBatch::noteMisfit(int item, bool group, int record)
{
    misfitRecords.insert(record);
    for (Misfit& misfit : misfits) {
        if (misfit.item == item && misfit.group == group) {
            if (misfit.records.isEmpty() || misfit.records.last() != record)
                misfit.records << record;
            return;
        }
    }
    misfits << Misfit { item, group, { record } };
}

// Tests only the items whose bit is set in differing, so an old value that breaks a rule does not
// block a change elsewhere in the record.
bool FieldBatch::fits(const tagDataItems& after, int differing, int record, bool note)
{
    bool all = true;
    for (int item = 1; item < StoredItemCount; ++item) {
        if (!(differing & (1 << item)))
            continue;
        // The store would turn anything else into the first group silently.
        const bool group = item == 8;
        // The store ends an item at a NUL, so a text holding one would be cut there.
        const bool ok = group ? isGroupCode(model, after.item[item])
                              : after.item[item].size() <= storedMaximum(item)
                && !after.item[item].contains(QChar(0));
        if (!ok && note)
            noteMisfit(item, group, record);
        // The loop goes on after a misfit so that every bad item of the record gets noted.
        all = all && ok;
    }
    return all;
}

// Stores nothing. A cancelled pass leaves the lists incomplete, so the caller must check for that
// before using them.
void FieldBatch::plan(LongCommand* command)
{
    misfits.clear();
    misfitRecords.clear();
    unread.clear();
    int done = 0;
    for (const short number : records) {
        if (command != nullptr && !command->step(done++))
            return;
        const int n = number;
        tagDataItems buffer;
        model->clearItems(&buffer, PlainAccess);
        // The tests run in this order so that a number below 1 never reaches getRecord. A record
        // that comes back with another logical number counts as unread.
        if (n < 1 || model->getRecord(n, &buffer) != 0 || buffer.logicalNumber != n) {
            unread << n;
            continue;
        }
        // The change works on a copy, as the untouched buffer is needed to see what differs.
        tagDataItems after = buffer;
        change(after);
        const int differing = changedItems(buffer, after);
        if (differing != 0)
            fits(after, differing, n, true);
    }
}

// Gives the misfits in the order of the selection, each once: 5, 3, 5 with both unfit gives 5, 3.
QList<int> FieldBatch::leftOut() const
{
    QList<int> numbers;
    for (const short n : records) {
        if (misfitRecords.contains(n) && !numbers.contains(n))
            numbers << n;
    }
    return numbers;
}

// An empty result means there is nothing to ask, and run then goes straight on to writing.
QString FieldBatch::question() const
{
    if (misfits.isEmpty())
        return QString();
    const QString total = QString::number(records.size());
    QStringList lines;
    for (const Misfit& misfit : misfits) {
        const QString count = QString::number(misfit.records.size());
        const QString header = model->itemHeader(misfit.item);
        const QString numbers = numberList(misfit.records);
        if (misfit.group)
            lines << tr("%1 of the %2 selected records would not have a group code in %3 (a "
                        "language mark and a type letter, such as EJ): %4.")
                         .arg(count, total, header, numbers);
        else
            lines << tr("%1 of the %2 selected records would not fit into %3 (at most %4 "
                        "characters): %5.")
                         .arg(count, total, header, QString::number(storedMaximum(misfit.item)),
                             numbers);
    }
    lines << tr("Change the other records and leave these unchanged?");
    return lines.join(QLatin1Char('\n'));
}

void FieldBatch::write(LongCommand* command)
{
    refused.clear();
    refusedWhy.clear();
    // A fresh tally, together with the cleared lists, keeps results of an earlier write out of
    // this report.
    tally = StoreTally(model);
    tally.begin();
    stopped = false;
    changed = 0;
    // Taken before the loop, which may add further numbers to unread when a record can no longer
    // be read.
    const QSet<int> skipped(unread.cbegin(), unread.cend());
    int done = 0;
    for (const short number : records) {
        // Between two records: each record is written whole or not at all.
        if (command != nullptr && !command->step(done++)) {
            stopped = true;
            break;
        }
        const int n = number;
        if (skipped.contains(n) || misfitRecords.contains(n))
            continue;
        tagDataItems buffer;
        model->clearItems(&buffer, PlainAccess);
        if (model->getRecord(n, &buffer) != 0 || buffer.logicalNumber != n) {
            unread << n;
            continue;
        }
        tagDataItems after = buffer;
        change(after);
        const int differing = changedItems(buffer, after);
        // Unchanged records are not written, so their date stays as it is.
        if (differing == 0 || !fits(after, differing, n, false))
            continue;
        // Marks the items given to the constructor as well as those that differ: items 2 and
        // differing 8 give 10.
        after.modifiedItems = items | differing;
        const int result = model->putRecord(n, &after);
        tally.note(result, n, after);
        if (!DataBase::isStored(result)) {
            // Only the first refusal's reason is kept, and report gives it once for the whole
            // list.
            if (refused.isEmpty())
                refusedWhy = tally.lastRefusal();
            refused << n;
            continue;
        }
        ++changed;
    }
    tally.finish();
    // Needs finish to have run first. With five records counted and two taken back, three remain
    // as changed.
    changed -= tally.takenBackCount();
}

QString FieldBatch::report() const
{
    QStringList lines;
    if (stopped)
        lines << tr("The run was stopped: %1 records were changed; the other selected records "
                    "are unchanged.")
                     .arg(QString::number(changed));
    if (!unread.isEmpty())
        lines << tr("%1 of the selected records could not be read and were left unchanged: %2.")
                     .arg(QString::number(unread.size()), numberList(unread));
    if (!refused.isEmpty())
        lines << tr("%1 of the selected records could not be stored and were left unchanged "
                    "(%2): %3.")
                     .arg(QString::number(refused.size()), refusedWhy, numberList(refused));
    const QString trouble = tally.report();
    if (!trouble.isEmpty())
        lines << trouble;
    return lines.join(QLatin1Char('\n'));
}

// Returns false only while nothing has been written: on a cancelled first pass or a declined
// question. A stop during writing still returns true, since records may have changed by then.
bool FieldBatch::run(QWidget* parent, const QString& title)
{
    {
        // The inner block ends this command before the question is shown.
        LongCommand reading(parent, tr("Reading the selected records..."), records.size(), true);
        plan(&reading);
        // Nothing has been written yet.
        if (reading.cancelled())
            return false;
    }
    const QString asked = question();
    if (!asked.isEmpty() && Messages::question(parent, title, asked) != QMessageBox::Ok)
        return false;
    {
        LongCommand writing(parent, tr("Changing the selected records..."), records.size(), true);
        write(&writing);
    }
    const QString told = report();
    if (!told.isEmpty())
        Messages::warning(parent, title, told);
    return true;
}
