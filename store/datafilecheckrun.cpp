#include "datafilecheckrun.h"

#include "datafile.h"
#include "datafilecheck.h"
#include "refheader.h"
#include "savefilecommit.h"
#include "setidentity.h"
#include "setjournal.h"

#include <QCoreApplication>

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
    const bool writing = mode == QIODevice::ReadWrite && run.notPutBack.isEmpty();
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
    // The note goes only once what it led to is on the disk: a repair that failed or was put
    // back leaves it for the next check to name the same records.
    if (writing && !run.stopped && run.notWritten.isEmpty() && !check.landedNoteNamed().isEmpty())
        QFile::remove(check.landedNoteNamed());
    journal.close();
    if (report && !run.stopped)
        report(check);
    return run;
}
