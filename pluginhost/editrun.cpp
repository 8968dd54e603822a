#include "editrun.h"

#include "database.h"
#include "dataitems.h"
#include "datamodel.h"
#include "linkfolders.h"
#include "longcommand.h"
#include "names.h"
#include "pluginaccess.h"
#include "plugininterfaces.h"
#include "sourceparser.h"
#include "storetally.h"
#include "texttags.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace
{
// "3, 17, 42" with ten numbers at most.
QString numberList(const QList<int>& numbers)
{
    QStringList shown;
    for (int i = 0; i < numbers.size() && i < 10; ++i)
        shown << QString::number(numbers.at(i));
    QString text = shown.join(QStringLiteral(", "));
    if (numbers.size() > 10)
        text += QStringLiteral(", …");
    return text;
}

// The "Link:" lines of every live record's Memo (see EditSetLinksProperty), so that a
// plug-in moving linked files knows who else names a file.
QStringList editRunMemoLinks(DataModel* model)
{
    QStringList lines;
    DataBase* store = model->database();
    if (store == nullptr)
        return lines;
    const int total = store->totalPhysicalRecordNumber();
    // Deleted records name nothing.
    const std::vector<bool> deleted = store->deletedRecords();
    tagDataItems record;
    model->clearItems(&record, RawAccess);
    for (int p = 1; p <= total; ++p) {
        if (deleted[size_t(p)])
            continue;
        const QString who = QString::number(p) + QLatin1Char('\t');
        if (store->getRawData(p, &record, 1u << 10) != 0) {
            lines << who + QStringLiteral("0\t");
            continue;
        }
        for (const QString& line : memoLines(record.item[10])) {
            if (line.startsWith(QLatin1String("Link:"), Qt::CaseInsensitive))
                lines << who + QString::number(record.logicalNumber) + QLatin1Char('\t') + line;
        }
    }
    return lines;
}

// The "Link:" lines of the other sets beside dataFile (see EditFolderLinksProperty), each
// opened only to be read.
QStringList editRunFolderLinks(const QString& dataFile)
{
    QStringList lines;
    const QFileInfo own(dataFile);
    const QDir folder(own.absolutePath());
    for (const QString& name :
        folder.entryList({ QStringLiteral("*.ref") }, QDir::Files, QDir::Name)) {
        // The set itself under a second name (a symbolic or hard link) is no other set.
        const QString real = QFileInfo(folder.filePath(name)).canonicalFilePath();
        if (name == own.fileName()
            || (!real.isEmpty() && LinkFolders::sameEntry(real, own.canonicalFilePath())))
            continue;
        DataModel other;
        other.setDatabaseFileNames(folder.filePath(name));
        if (other.openDatabase(QIODevice::ReadOnly) < 0) {
            lines << name + QLatin1Char('\t');
            continue;
        }
        for (const QString& entry : editRunMemoLinks(&other))
            lines << name + QLatin1Char('\t') + entry.section(QLatin1Char('\t'), 2);
        other.closeDatabase();
    }
    return lines;
}

// What the new text of item would change in what the program reads there: the number of
// authors and editors of item 1, the volume, issue and pages of item 3. A rewrite changes
// how they are written, never who or what the record names.
QString readingChange(int item, const tagDataItems& record, const QString& text)
{
    QString change;
    if (item == 1)
        change = nameReadingChange(
            record.item[1], text, record.item[8].isEmpty() ? QChar() : record.item[8].at(0));
    else if (item == 3)
        change = sourceReadingChange(
            record.item[3], text, record.item[8].size() > 1 ? record.item[8].at(1) : QChar());
    return change.isEmpty()
        ? change
        : EditRun::tr("in the plug-in's text the program would read %1; the record is left as "
                      "it was")
              .arg(change);
}

QString reasonList(const QList<QPair<int, QString>>& entries)
{
    QString text;
    for (int i = 0; i < entries.size() && i < 10; ++i)
        text += QStringLiteral("\n  %1: ").arg(entries.at(i).first) + entries.at(i).second;
    if (entries.size() > 10)
        text += QStringLiteral("\n  …");
    return text;
}
} // namespace

EditRunReport EditRun::run(DataModel* model, const tagPlugin& plugin, QString dataFile,
    QString settingsFolder, const QVector<short>& records, LongCommand* command)
{
    EditRunReport report;
    const int item = plugin.function;
    if (item < 0 || item >= StoredItemCount)
        return report;
    PluginLoader loader;
    int answer = 0;
    QString problem;
    PluginInterface* base = PluginAccess::open(
        loader, QStringLiteral("edit"), plugin.path, &answer, nullptr, nullptr, &problem);
    if (base == nullptr) {
        report.refusal = PluginAccess::refusal(plugin.path, problem);
        return report;
    }
    auto* editor = static_cast<EditInterface*>(
        PluginAccess::kindInterface(loader.instance(), QStringLiteral("edit")));
    // The library must still name the item the chooser saw.
    if (answer != (1 << item)) {
        loader.unload();
        report.refusal = PluginAccess::refusal(
            plugin.path, tr("it now edits another item than the one it was chosen for"));
        return report;
    }
    report.loaded = true;
    QObject* root = loader.instance();
    // A plug-in that moves files is told when each record is on the disk.
    root->setProperty(EditTellsWrittenProperty, true);
    if (item == 10) {
        root->setProperty(EditSetLinksProperty, editRunMemoLinks(model));
        root->setProperty(EditFolderLinksProperty, editRunFolderLinks(dataFile));
    }
    editor->pluginSetting(dataFile, settingsFolder);
    const int limit = maxItemLengths().value(item) - 1;
    StoreTally tally(model);
    tally.begin();

    int done = 0;
    for (const short number : records) {
        // Between two records: each is written whole or not at all.
        if (command != nullptr && !command->step(done)) {
            report.stopped = true;
            report.notReached = int(records.size()) - done;
            break;
        }
        ++done;
        const int n = number;
        tagDataItems buffer;
        model->clearItems(&buffer, FullAccess);
        if (model->getRecord(n, &buffer) != 0 || buffer.logicalNumber != n) {
            report.unread << n;
            continue;
        }
        const tagDataItems asRead = buffer;
        root->setProperty(EditKeptProperty, QString());
        root->setProperty(EditNotPlacedProperty, QStringList());
        root->setProperty(EditWaitsProperty, false);
        const QString text = editor->edit(&buffer);
        const QString kept = root->property(EditKeptProperty).toString();
        const QStringList notPlaced = root->property(EditNotPlacedProperty).toStringList();
        for (const QString& file : notPlaced)
            report.notPlaced << qMakePair(n, file);
        // What the plug-in began for this record (files copied whose originals go once the
        // record no longer names them) is finished or taken back as the store went.
        const bool waits = root->property(EditWaitsProperty).toBool();
        const auto settle = [&](int outcome) {
            if (!waits)
                return;
            QStringList where;
            if (!QMetaObject::invokeMethod(root, EditWrittenMethod, Qt::DirectConnection,
                    Q_RETURN_ARG(QStringList, where), Q_ARG(int, outcome)))
                return;
            for (const QString& line : where)
                report.filesWhere << qMakePair(n, line);
        };
        if (!kept.isEmpty()) {
            report.kept << qMakePair(n, kept);
            settle(0);
            continue;
        }
        if (text == asRead.item[item]) {
            // A record whose files could not be placed did need a change.
            if (notPlaced.isEmpty())
                ++report.unchanged;
            settle(0);
            continue;
        }
        const QString change = readingChange(item, asRead, text);
        if (!change.isEmpty()) {
            report.kept << qMakePair(n, change);
            settle(0);
            continue;
        }
        if (text.size() > limit) {
            report.kept << qMakePair(
                n, tr("the new text would not fit (at most %1 characters)").arg(limit));
            settle(0);
            continue;
        }
        // Written from the record as read: whatever else the plug-in touched in its
        // buffer is not stored, and the index entries removed are those of the record.
        tagDataItems changed = asRead;
        changed.item[item] = text;
        changed.modifiedItems |= 1 << item;
        const int takenBefore = tally.takenBackCount();
        const int unsureBefore = tally.notPutBackCount();
        const int result = model->putRecord(n, &changed);
        tally.note(result, n, changed);
        if (!DataBase::isStored(result)) {
            report.refused << qMakePair(n, tally.lastRefusal());
            settle(0);
            continue;
        }
        ++report.changed;
        if (waits) {
            // The record goes to the disk now, on its own, before its files are moved.
            const bool onDisk = tally.commitNow();
            settle(tally.notPutBackCount() > unsureBefore  ? -1
                    : tally.takenBackCount() > takenBefore ? 0
                    : onDisk                               ? 1
                                                           : -1);
        }
    }
    report.indexFailed = tally.indexFailed();
    report.indexFull = tally.indexFullCount();
    report.storeTrouble = tally.report();
    report.changed -= tally.takenBackCount();
    loader.unload();
    return report;
}

QString EditRun::reportText(const EditRunReport& report, const QString& pluginPath)
{
    if (!report.loaded && !report.refusal.isEmpty())
        return report.refusal + QLatin1Char('\n') + tr("No record has been changed.");
    if (!report.loaded)
        return tr("The plugin %1 could not be loaded. No record has been changed.")
            .arg(QFileInfo(pluginPath).fileName());
    QString text = tr("Records changed: %1\nRecords needing no change: %2")
                       .arg(report.changed)
                       .arg(report.unchanged);
    if (report.stopped)
        text = tr("The run was stopped: %1 records were not reached and are unchanged.\n")
                   .arg(report.notReached)
            + text;
    if (!report.kept.isEmpty())
        text
            += tr("\nRecords left unchanged: %1").arg(report.kept.size()) + reasonList(report.kept);
    if (!report.unread.isEmpty()) {
        QList<int> numbers = report.unread;
        text += tr("\nRecords that could not be read: %1 (%2)")
                    .arg(numbers.size())
                    .arg(numberList(numbers));
    }
    if (!report.refused.isEmpty())
        text += tr("\nRecords that could not be written (left as they were): %1")
                    .arg(report.refused.size())
            + reasonList(report.refused);
    if (!report.notPlaced.isEmpty())
        text += tr("\nFiles not placed (their lines stay in the records): %1")
                    .arg(report.notPlaced.size())
            + reasonList(report.notPlaced);
    if (!report.storeTrouble.isEmpty())
        text += QLatin1Char('\n') + report.storeTrouble;
    if (!report.filesWhere.isEmpty())
        text += tr("\nFiles not moved as their records say: %1").arg(report.filesWhere.size())
            + reasonList(report.filesWhere);
    return text;
}
