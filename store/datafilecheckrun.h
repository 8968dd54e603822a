#ifndef DATAFILECHECKRUN_H
#define DATAFILECHECKRUN_H

#include "setfileopen.h"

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
    // Why the check's repairs could not be written to the disk; set only where the files
    // are byte for byte as the check found them (what was written was put back).
    QString notWritten;
    // Why the check could not finish once repairs had reached the set's files (a failed
    // sync, the journal's emptying, the mark that the index is to be made again): the files
    // hold the repairs, all of them when repairsWhole, else part of them. keptCopy then
    // holds the files as found.
    QString notFinished;
    bool repairsWhole = false;
    // A file of the set is no longer the file the set's opening found (a link, a pipe, a
    // device or another file in its place): nothing was played back or repaired, and the
    // file was not read.
    QString notTheSet;
    // Stopped through progress before its end: what it had repaired was put back (unless
    // notFinished says why not), and the results say nothing.
    bool stopped = false;
    // Where the set's files as the check found them are kept, when its repairs reached
    // them: a folder of their own that no later check writes into, holding each file the
    // repairs changed, so that every cut can be undone.
    QString keptCopy;
    // Why the files as found could not be kept: then nothing was repaired.
    QString notKept;
};

// The data-file check of the set whose records file is refPath, on files the caller's store
// has let go of. A change that a journal of the set still holds is put back first, so that
// the files are judged whole. The check then looks at the files, reading only; only where
// that look finds something to repair are the files opened for writing and checked again,
// repairing. Each file is copied as found just before the repairs first write to it (a sound
// set is copied nowhere). The repairs are one change of the set's journal, ended synced: a
// cut at any point leaves every record as before the check or as repaired, and what the
// check reports repaired is on the disk (files synced, journal emptied durably) when this
// returns. mode is the records and overflow files' (read only: nothing is written); the index
// is checked only when indexed, opened in indexMode. found names the files (records,
// overflow, index) the set's opening found: every opening of the check must find those very
// files (without them, those found at the check's start). report is called with the check
// once its repairs are on the disk (or put back), before the files are closed. progress is
// told the work done of the whole between records and while copying; false stops the check,
// and the files are left as they were.
DataFileCheckRun runDataFileCheck(const QString& refPath, QIODevice::OpenMode mode, bool indexed,
    QIODevice::OpenMode indexMode, const QString& name, const QString& folder,
    const std::function<void(const DataFileCheck&)>& report = {},
    const std::function<bool(int done, int total)>& progress = {},
    const QVector<FileIdentity>& found = {});

#endif
