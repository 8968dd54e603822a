#ifndef DATAFILECHECKRUN_H
#define DATAFILECHECKRUN_H

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class DataFileCheck;

// What a run of the data-file check over a set's files came to.
struct DataFileCheckRun {
    // The records and overflow files opened: the check ran.
    bool checked = false;
    QVector<bool> results = QVector<bool>(4, false);
    // Why a change cut off earlier could not be put back before the check, one per journal.
    QStringList notPutBack;
    // Why the check's repairs could not be written to the disk (they were put back, the
    // files are as before the check); empty when they are on the disk.
    QString notWritten;
    // Stopped through progress before its end: what it had repaired was put back (unless
    // notWritten says why not), and the results say nothing.
    bool stopped = false;
    // Where the set's files as the check found them are kept, when it repaired anything: a
    // folder of their own that no later check writes into, so that every cut can be undone.
    QString keptCopy;
    // Why the files as found could not be kept: then nothing was repaired.
    QString notKept;
};

// The data-file check of the set whose records file is refPath, on files the caller's store
// has let go of. A change that a journal of the set still holds is put back first, so that
// the files are judged whole. The check's repairs are then one change of the set's journal,
// ended synced: a cut at any point leaves every record as before the check or as repaired,
// and what the check reports repaired is on the disk (files synced, journal emptied
// durably) when this returns. mode is the records and overflow files' (read only: nothing
// is written); the index is checked only when indexed, opened in indexMode. report is
// called with the check once its repairs are on the disk (or put back), before the files
// are closed. progress is told the work done of the whole between records; false stops the
// check, and the files are left as they were.
DataFileCheckRun runDataFileCheck(const QString& refPath, QIODevice::OpenMode mode, bool indexed,
    QIODevice::OpenMode indexMode, const QString& name, const QString& folder,
    const std::function<void(const DataFileCheck&)>& report = {},
    const std::function<bool(int done, int total)>& progress = {});

#endif
