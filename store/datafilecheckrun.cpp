#include "datafilecheckrun.h"

#include "datafile.h"
#include "datafilecheck.h"
#include "refheader.h"
#include "savefilecommit.h"
#include "setidentity.h"
#include "setjournal.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// Copies from into a new file to, synced; false with why when it could not be made whole.
bool copySynced(const QString& from, const QString& to, QString* why)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(from), in.errorString());
        return false;
    }
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *why = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(to), out.errorString());
        return false;
    }
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) {
            *why = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(to), out.errorString());
            return false;
        }
    }
    if (in.error() != QFileDevice::NoError || !out.flush()) {
        *why = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(to), out.errorString());
        return false;
    }
    QString reason;
    if (!syncHandle(out.handle(), &reason)) {
        *why = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(to), reason);
        return false;
    }
    return true;
}

// Keeps the set's files as they are now in a new folder "checked/<set> <time>" of the
// settings folder, synced before the check writes anything; the folder, or empty with why.
QString keepAsFound(const QString& settingsFolder, const QStringList& files, QString* why)
{
    const QString parent = settingsFolder + QStringLiteral("/checked");
    if (!QDir().mkpath(parent)) {
        *why = QCoreApplication::translate("DataBase", "%1 could not be made")
                   .arg(QDir::toNativeSeparators(parent));
        return QString();
    }
    const QString base = QFileInfo(files.first()).completeBaseName() + QLatin1Char(' ')
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh.mm.ss"));
    QString folder;
    // Never into a folder an earlier check made: each name is taken once.
    for (int n = 1; n < 1000 && folder.isEmpty(); ++n) {
        const QString candidate
            = parent + QLatin1Char('/') + base + (n > 1 ? QStringLiteral(" (%1)").arg(n) : QString());
        if (QDir().mkdir(candidate))
            folder = candidate;
    }
    if (folder.isEmpty()) {
        *why = QCoreApplication::translate("DataBase", "no folder could be made in %1")
                   .arg(QDir::toNativeSeparators(parent));
        return QString();
    }
    for (const QString& file : files) {
        if (file.isEmpty() || !QFileInfo::exists(file))
            continue;
        if (!copySynced(file, folder + QLatin1Char('/') + QFileInfo(file).fileName(), why)) {
            QDir(folder).removeRecursively();
            return QString();
        }
    }
    syncFolder(folder);
    syncFolder(parent);
    return folder;
}
} // namespace

DataFileCheckRun runDataFileCheck(const QString& refPath, QIODevice::OpenMode mode, bool indexed,
    QIODevice::OpenMode indexMode, const QString& name, const QString& folder,
    const std::function<void(const DataFileCheck&)>& report,
    const std::function<bool(int done, int total)>& progress)
{
    DataFileCheckRun run;
    DataFile ref(RefRecordLength);
    DataFile ovf(OvfRecordLength);
    DataFile idx(IdxRecordLength);
    ref.setFileName(refPath);
    ovf.setFileName(makeFileName(refPath, QStringLiteral(".ovf")));
    idx.setFileName(makeFileName(refPath, QStringLiteral(".idx")));
    const bool writeIndex = indexMode == QIODevice::ReadWrite;
    if (mode == QIODevice::ReadWrite) {
        const QStringList files
            = { refPath, ovf.fileName(), writeIndex ? idx.fileName() : QString() };
        for (const QString& path : SetJournal::journalPaths(refPath)) {
            QString why;
            if (SetJournal::playBack(path, files, nullptr, &why) < 0)
                run.notPutBack << why;
        }
    }
    // Files a cut-off change left as they are, with its journal beside them, are only
    // examined: a repair would build on them, and its journal would take the other's place.
    bool writing = mode == QIODevice::ReadWrite && run.notPutBack.isEmpty();
    // What the check may change is kept first; where it cannot be, nothing is repaired.
    if (writing) {
        run.keptCopy = keepAsFound(
            folder, { refPath, ovf.fileName(), writeIndex ? idx.fileName() : QString() }, &run.notKept);
        writing = !run.keptCopy.isEmpty();
    }
    if (!writing) {
        mode = QIODevice::ReadOnly;
        indexMode = QIODevice::ReadOnly;
    }
    if (ref.openFile(mode) < 0 || ovf.openFile(mode) < 0)
        return run;
    const bool indexOpen = indexed && idx.openFile(indexMode) >= 0;
    // Declared after the files, it lets them go first.
    SetJournal journal;
    if (writing) {
        // The repairs are a change of the set like any other: its journal names the set,
        // which gets an identity first when it has none.
        SetIdentity identity;
        quint32 state = 0;
        if (!SetIdentity::read(ref.file().handle(), &identity, &state)) {
            identity = SetIdentity::fresh();
            QString why;
            if (!ref.writeUnjournaled(SetIdentity::blocks(identity, 0), SetIdentity::IdentityAt)
                || !syncHandle(ref.file().handle(), &why)) {
                run.notWritten = why.isEmpty() ? ref.fileName() : why;
                return run;
            }
        }
        journal.setIdentity(identity);
        journal.open(SetJournal::writerPaths(refPath));
        journal.attach(0, &ref);
        journal.attach(1, &ovf);
        if (indexOpen && indexMode == QIODevice::ReadWrite)
            journal.attach(2, &idx);
    }
    DataFileCheck check(ref, ovf, indexOpen ? &idx : nullptr);
    check.setProgress(progress);
    {
        JournalChange repairs(journal);
        run.results = check.checkDataFiles(name, folder);
        // A check stopped part-way changes nothing: what it repaired so far is put back.
        if (check.wasStopped()) {
            run.stopped = true;
            run.results = QVector<bool>(4, true);
            if (repairs.rollBack() != 0)
                run.notWritten = journal.failure().isEmpty()
                    ? QCoreApplication::translate("DataBase", "a write failed")
                    : journal.failure();
        } else if (repairs.commit(true, &run.notWritten) != 0 && run.notWritten.isEmpty())
            run.notWritten = journal.failure().isEmpty()
                ? QCoreApplication::translate("DataBase", "a write failed")
                : journal.failure();
    }
    run.checked = true;
    // An index that does not find the set's records is made again by the next opening for
    // writing, whoever opens the set, by whatever path.
    if (writing && !run.stopped && check.indexToRemake() && run.notWritten.isEmpty()) {
        SetIdentity identity;
        quint32 state = 0;
        QString why;
        if (SetIdentity::read(ref.file().handle(), &identity, &state)
            && (!ref.writeUnjournaled(
                    SetIdentity::stateBlock(identity.id, state | SetIdentity::IndexRemake),
                    SetIdentity::StateAt)
                || !syncHandle(ref.file().handle(), &why)))
            run.notWritten = why.isEmpty() ? ref.fileName() : why;
    }
    // A copy of files the check left as they were is no use: only one of repaired files
    // stays.
    const bool repaired = writing && !run.stopped && run.notWritten.isEmpty()
        && (run.results != QVector<bool>(4, true) || check.indexToRemake()
            || !check.notes().isEmpty());
    if (!run.keptCopy.isEmpty() && !repaired) {
        QDir(run.keptCopy).removeRecursively();
        run.keptCopy.clear();
    }
    // The note goes only once what it led to is on the disk: a repair that failed or was put
    // back leaves it for the next check to name the same records.
    if (writing && !run.stopped && run.notWritten.isEmpty() && !check.landedNoteNamed().isEmpty())
        QFile::remove(check.landedNoteNamed());
    journal.close();
    if (report && !run.stopped)
        report(check);
    return run;
}
