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
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
QString onPath(const QString& path, const QString& reason)
{
    return QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason;
}

QString failureOf(const SetJournal& journal)
{
    return journal.failure().isEmpty() ? QCoreApplication::translate("DataBase", "a write failed")
                                       : journal.failure();
}

// Whether the file open at fd holds byte for byte what the file at copy holds.
bool sameBytes(int fd, const QString& copy)
{
    const int kept = ::open(QFile::encodeName(copy).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat a = {};
    struct stat b = {};
    bool same
        = kept >= 0 && ::fstat(fd, &a) == 0 && ::fstat(kept, &b) == 0 && a.st_size == b.st_size;
    std::vector<char> here(1 << 20);
    std::vector<char> there(1 << 20);
    for (qint64 at = 0; same && at < qint64(a.st_size); at += qint64(here.size())) {
        const qint64 want = qMin<qint64>(qint64(here.size()), qint64(a.st_size) - at);
        same = DataFile::readFrom(fd, here.data(), want, at) == want
            && DataFile::readFrom(kept, there.data(), want, at) == want
            && std::equal(here.begin(), here.begin() + want, there.begin());
    }
    if (kept >= 0)
        ::close(kept);
    return same;
}

// The set's files as the check found them, each copied into a folder of its own under the
// settings folder's "checked" just before the repairs first write to it: only the files
// the repairs change are copied, and a set that needs none is copied nowhere.
class AsFound
{
public:
    AsFound(const QString& settingsFolder, const QString& refPath)
        : parent(settingsFolder + QStringLiteral("/checked"))
        , base(QFileInfo(refPath).completeBaseName())
    {
    }

    // Copies file as it is now, unless it is kept already; goOn is asked between pieces
    // (false: the user stopped it). False where it is not kept whole.
    bool keep(DataFile& file, const std::function<bool()>& goOn)
    {
        for (const Kept& k : kept) {
            if (k.file == &file)
                return true;
        }
        if (!why.isEmpty() || stopped || !file.isOpen() || (made.isEmpty() && !makeFolder()))
            return false;
        const QString copy = made + QLatin1Char('/') + QFileInfo(file.fileName()).fileName();
        if (!copyHandle(file.file().handle(), file.fileName(), copy, goOn)) {
            QFile::remove(copy);
            return false;
        }
        kept.push_back({ &file, copy });
        // On the disk by its name before the first repair of the file is.
        syncFolder(made);
        return true;
    }
    QString folder() const { return kept.empty() ? QString() : made; }
    // Why a copy could not be made, the user's Stop aside.
    QString failure() const { return why; }
    bool stoppedCopying() const { return stopped; }
    // Whether each file kept holds on the disk what its copy holds.
    bool unchanged() const
    {
        for (const Kept& k : kept) {
            if (!k.file->isOpen() || !sameBytes(k.file->file().handle(), k.copy))
                return false;
        }
        return true;
    }
    void drop()
    {
        if (!made.isEmpty())
            QDir(made).removeRecursively();
        made.clear();
        kept.clear();
    }

private:
    struct Kept {
        DataFile* file;
        QString copy;
    };

    bool makeFolder()
    {
        if (!QDir().mkpath(parent)) {
            why = QCoreApplication::translate("DataBase", "%1 could not be made")
                      .arg(QDir::toNativeSeparators(parent));
            return false;
        }
        const QString name = base + QLatin1Char(' ')
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh.mm.ss"));
        // Never into a folder an earlier check made: each name is taken once.
        for (int n = 1; n < 1000 && made.isEmpty(); ++n) {
            const QString candidate = parent + QLatin1Char('/') + name
                + (n > 1 ? QStringLiteral(" (%1)").arg(n) : QString());
            if (QDir().mkdir(candidate))
                made = candidate;
        }
        if (made.isEmpty())
            why = QCoreApplication::translate("DataBase", "no folder could be made in %1")
                      .arg(QDir::toNativeSeparators(parent));
        else
            syncFolder(parent);
        return !made.isEmpty();
    }

    // Copies what the descriptor from holds (the set's file, as the check opened it) into a
    // new file to, synced.
    bool copyHandle(
        int from, const QString& fromName, const QString& to, const std::function<bool()>& goOn)
    {
        QFile out(to);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            why = onPath(to, out.errorString());
            return false;
        }
        constexpr qint64 Piece = 4 << 20;
        QByteArray bytes(int(Piece), Qt::Uninitialized);
        for (qint64 at = 0;; at += Piece) {
            const qint64 got = DataFile::readFrom(from, bytes.data(), Piece, at);
            if (got < 0) {
                why = onPath(fromName, QString::fromLocal8Bit(std::strerror(errno)));
                return false;
            }
            QString reason;
            if (got > 0
                && !writeWhole(
                    out, QByteArray::fromRawData(bytes.constData(), int(got)), &reason)) {
                why = onPath(to, reason);
                return false;
            }
            if (got < Piece)
                break;
            if (goOn && !goOn()) {
                stopped = true;
                return false;
            }
        }
        QString reason;
        if (!syncHandle(out.handle(), &reason)) {
            why = onPath(to, reason);
            return false;
        }
        return true;
    }

    QString parent;
    QString base;
    QString made;
    QString why;
    bool stopped = false;
    std::vector<Kept> kept;
};

// What the set's opening found of each file, else what is there now.
QVector<FileIdentity> identities(const QStringList& paths, QVector<FileIdentity> found)
{
    found.resize(paths.size());
    for (int i = 0; i < paths.size(); ++i) {
        if (found[i].valid || paths[i].isEmpty())
            continue;
        const int fd = openSetFile(paths[i], O_RDONLY);
        found[i] = FileIdentity::of(fd);
        if (fd >= 0)
            ::close(fd);
    }
    return found;
}

// Why a file of the set is no longer the one its opening found; empty when each is.
QString notTheSetFiles(const QStringList& paths, const QVector<FileIdentity>& found)
{
    for (int i = 0; i < paths.size(); ++i) {
        if (paths[i].isEmpty())
            continue;
        QString why;
        const int fd = openSetFile(paths[i], O_RDONLY, found[i], &why);
        if (fd >= 0)
            ::close(fd);
        else if (errno != ENOENT || found[i].valid)
            return why;
    }
    return QString();
}

bool landedNoteLeft(const QString& refPath)
{
    const QFileInfo note(SetJournal::landedWritesPath(refPath));
    return note.exists() || note.isSymLink();
}
} // namespace

DataFileCheckRun runDataFileCheck(const QString& refPath, QIODevice::OpenMode mode, bool indexed,
    QIODevice::OpenMode indexMode, const QString& name, const QString& folder,
    const std::function<void(const DataFileCheck&)>& report,
    const std::function<bool(int done, int total)>& progress, const QVector<FileIdentity>& found)
{
    DataFileCheckRun run;
    DataFile ref(RefRecordLength);
    DataFile ovf(OvfRecordLength);
    DataFile idx(IdxRecordLength);
    ref.setFileName(refPath);
    ovf.setFileName(makeFileName(refPath, QStringLiteral(".ovf")));
    idx.setFileName(makeFileName(refPath, QStringLiteral(".idx")));
    const QStringList paths = { refPath, ovf.fileName(), idx.fileName() };
    const QVector<FileIdentity> expected = identities(paths, found);
    ref.requireIdentity(expected[0]);
    ovf.requireIdentity(expected[1]);
    idx.requireIdentity(expected[2]);
    const bool writeIndex = indexMode == QIODevice::ReadWrite;
    // A file put in the place of one of the set's since its opening is neither written
    // nor read: the check says so and stops there.
    run.notTheSet = notTheSetFiles(
        { refPath, ovf.fileName(), indexed || writeIndex ? idx.fileName() : QString() }, expected);
    if (mode == QIODevice::ReadWrite && run.notTheSet.isEmpty()) {
        const QStringList files
            = { refPath, ovf.fileName(), writeIndex ? idx.fileName() : QString() };
        for (const QString& path : SetJournal::journalPaths(refPath)) {
            QString why;
            if (SetJournal::playBack(path, files, nullptr, &why, nullptr, nullptr, expected) < 0)
                run.notPutBack << why;
        }
    }
    if (!run.notTheSet.isEmpty())
        return run;
    // Files a cut-off change left as they are, with its journal beside them, are only
    // examined: a repair would build on them, and its journal would take the other's place.
    const bool writing = mode == QIODevice::ReadWrite && run.notPutBack.isEmpty();

    // First a look, reading only: a set with nothing to repair is neither written nor
    // copied. Where a repair may follow, the look is the first half of the whole told.
    if (ref.openFile(QIODevice::ReadOnly) < 0 || ovf.openFile(QIODevice::ReadOnly) < 0)
        return run;
    bool indexOpen = indexed && idx.openFile(QIODevice::ReadOnly) >= 0;
    QPair<int, int> told(0, 1);
    DataFileCheck look(ref, ovf, indexOpen ? &idx : nullptr);
    const int halves = writing ? 2 : 1;
    look.setLookOnly(writing);
    look.setProgress([&](int done, int total) {
        told = qMakePair(done, halves * total);
        return !progress || progress(told.first, told.second);
    });
    run.results = look.checkDataFiles(name, folder);
    run.checked = true;
    if (look.wasStopped()) {
        run.stopped = true;
        run.results = QVector<bool>(4, true);
        return run;
    }
    const QVector<bool> lookFound = run.results;
    const bool repair = writing
        && (run.results != QVector<bool>(4, true) || look.indexToRemake()
            || landedNoteLeft(refPath));
    if (repair) {
        ref.closeFile();
        ovf.closeFile();
        idx.closeFile();
    }
    if (!repair || ref.openFile(QIODevice::ReadWrite) != int(QIODevice::ReadWrite)
        || ovf.openFile(QIODevice::ReadWrite) != int(QIODevice::ReadWrite)) {
        if (!repair && writing && progress)
            progress(told.second, told.second);
        if (repair && (!ref.isOpen() || !ovf.isOpen()))
            run.checked = false;
        else if (report)
            report(look);
        return run;
    }
    indexOpen = indexed && idx.openFile(indexMode) >= 0;

    // Each file is copied as found just before the repairs first write to it, inside the
    // progress window: a copy stopped or failed stops the check, which puts back what it
    // wrote.
    AsFound asFound(folder, refPath);
    bool halt = false;
    const std::function<bool()> goOn
        = [&]() { return !halt && (!progress || progress(told.first, told.second)); };
    const auto keep = [&](DataFile& file) {
        if (!halt && !asFound.keep(file, goOn))
            halt = true;
        return !halt;
    };
    // Every change the journal ends counts itself in the records file: it goes with each.
    ref.setFirstWrite([&]() { keep(ref); });
    ovf.setFirstWrite([&]() { keep(ref) && keep(ovf); });
    idx.setFirstWrite([&]() { keep(ref) && keep(idx); });
    // Declared after the files, it lets them go first.
    SetJournal journal;
    // The repairs are a change of the set like any other: its journal names the set,
    // which gets an identity first when it has none.
    SetIdentity identity;
    quint32 state = 0;
    QString failure;
    if (!SetIdentity::read(ref.file().handle(), &identity, &state) && keep(ref)) {
        identity = SetIdentity::fresh();
        if (!ref.writeUnjournaled(SetIdentity::blocks(identity, 0), SetIdentity::IdentityAt)
            || !syncHandle(ref.file().handle(), &failure))
            failure = failure.isEmpty() ? ref.fileName() : failure;
    }
    DataFileCheck check(ref, ovf, indexOpen ? &idx : nullptr);
    bool committed = false;
    if (!halt && failure.isEmpty()) {
        journal.setIdentity(identity);
        journal.open(SetJournal::writerPaths(refPath));
        journal.attach(0, &ref);
        journal.attach(1, &ovf);
        if (indexOpen && writeIndex)
            journal.attach(2, &idx);
        check.setProgress([&](int done, int total) {
            told = qMakePair(total + done, 2 * total);
            return !halt && (!progress || progress(told.first, told.second));
        });
        JournalChange repairs(journal);
        run.results = check.checkDataFiles(name, folder);
        // A check stopped part-way, or one whose copy could not be made, changes nothing:
        // what it repaired so far is put back.
        if (check.wasStopped() || halt) {
            if (repairs.rollBack() != 0)
                failure = failureOf(journal);
        } else {
            committed = repairs.commit(true, &failure) == 0;
            if (!committed && failure.isEmpty())
                failure = failureOf(journal);
        }
    }
    const bool stopped = !asFound.failure().isEmpty() ? false : check.wasStopped() || halt;
    // An index that does not find the set's records is made again by the next opening for
    // writing, whoever opens the set, by whatever path.
    if (committed && check.indexToRemake() && keep(ref)
        && SetIdentity::read(ref.file().handle(), &identity, &state)) {
        QString why;
        if (!ref.writeUnjournaled(
                SetIdentity::stateBlock(identity.id, state | SetIdentity::IndexRemake),
                SetIdentity::StateAt)
            || !syncHandle(ref.file().handle(), &why)) {
            const QString mark = why.isEmpty() ? ref.fileName() : why;
            failure = failure.isEmpty() ? mark : failure + QStringLiteral("; ") + mark;
        }
    }
    // Without a copy nothing is repaired: what the look found is told.
    if (!asFound.failure().isEmpty()) {
        run.notKept = asFound.failure();
        run.results = lookFound;
    }
    // Whatever reached the disk keeps its copy; files byte for byte as found keep none.
    if (committed) {
        run.repairsWhole = true;
        run.notFinished = failure;
    } else if (asFound.unchanged()) {
        asFound.drop();
        if (!stopped && asFound.failure().isEmpty())
            run.notWritten = failure;
    } else {
        run.notFinished = failure.isEmpty()
            ? QCoreApplication::translate("DataBase", "a write failed")
            : failure;
    }
    run.keptCopy = asFound.folder();
    run.stopped = stopped;
    if (stopped)
        run.results = QVector<bool>(4, true);
    // The note goes only once what it led to is on the disk: a repair that failed or was put
    // back leaves it for the next check to name the same records.
    if (committed && run.notFinished.isEmpty() && !check.landedNoteNamed().isEmpty())
        QFile::remove(check.landedNoteNamed());
    journal.close();
    if (report && !stopped) {
        if (!run.notKept.isEmpty())
            report(look);
        else
            report(check);
    }
    return run;
}
