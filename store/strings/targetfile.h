#ifndef TARGETFILE_H
#define TARGETFILE_H

#include <QBuffer>
#include <QSaveFile>
#include <QString>
#include <functional>
#include <memory>

// The file a list, an export or transfer text is written to, under the name the user chose.
// A regular file (or a new name) goes through QSaveFile: the old file stays whole until the
// new one is complete. A named pipe or a character device (a terminal, /dev/null) is never
// replaced by a rename: it is opened as it is and written into directly. Its bytes are
// gathered and sent only at commit, so that a run that stops sends nothing; two writers
// into one pipe send one after the other. A folder, a socket, a block device or a pipe no
// program reads is refused, and the reason names it; so is a file of a data-file set that
// is open (whatever name or link leads there), as the refusal set below says.
//
// A name the user chose is noted with what lay there then (noteChosen): a file that appears
// under it, or changes, before the new file is put in place (another window exporting to
// the same new name) is asked about, and kept unless the user lets it go.
struct TargetChoice;

class TargetFile
{
public:
    explicit TargetFile(const QString& path);
    ~TargetFile();
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;

    // Opens the target for writing: false, with errorString(), when it cannot be.
    bool open();
    // What the writer writes into; nothing reaches the target before commit().
    QIODevice& device();
    // True when the target is written into directly (a pipe, a device), not replaced.
    bool isDirect() const { return fd >= 0; }
    QString errorString() const;
    // Drops what was written: an old file stays as it was, a pipe gets nothing.
    void cancelWriting();
    // Puts the new file in place, or sends the bytes into the pipe or device: true only
    // when every byte went there; else false with the system's reason.
    bool commit(QString* reason = nullptr);

    // What the path names when it is no regular file and no new name: "a named pipe",
    // "a character device", "a block device", "a socket", "a folder"; else empty. Links
    // are followed.
    static QString specialKind(const QString& path);
    // Why path cannot be written as a file that is replaced whole ("%1 is a named pipe,
    // which cannot be written as a file"): for a writer of files read again later (partial
    // files, format files), which takes no pipe or device; empty for a regular file or a
    // new name.
    static QString notAFile(const QString& path);
    // Whether an existing path is a pipe or device that is written into, not replaced.
    static bool isWrittenInto(const QString& path);
    // How long a pipe or device may take nothing before the write fails (30 s); tests
    // shorten it.
    static void setStallLimit(int milliseconds);
    // Why a path may not be written at all (a file of an open data-file set), or empty. The
    // store sets it, as only the store knows its open sets; open() asks it first.
    using Refusal = QString (*)(const QString& path);
    static void setRefusal(Refusal refusal);

    // Asked with the path and what happened to it since its name was chosen; true lets the
    // new file replace it.
    using ChangedQuestion = std::function<bool(const QString& path, const QString& what)>;
    // The user chose path to be written: what lies there now (nothing, for a new name) is
    // what he chose to replace. The next TargetFile of that path to open takes the note
    // over, and at its commit asks ask (or, without one, keeps the file) when that is no
    // longer so. A later choice replaces an earlier one that no TargetFile took.
    static void noteChosen(const QString& path, const ChangedQuestion& ask = ChangedQuestion());
    // What happened to path since its name was noted as chosen, in the user's words; empty
    // when it is as it was, or was not noted.
    static QString changedSinceChosen(const QString& path);
    // For a writer that puts its own file in place at path (a partial file): takes the note
    // of path's choice, and tells whether what lies there now may be replaced: true when it
    // is as it was chosen, or was not noted, or its question lets it go; else false, with
    // why naming what happened to it.
    static bool mayReplaceChosen(const QString& path, QString* why);
    // For a file whose name follows another choice (a run's log, named after its
    // manuscript), once opened: what lies at the path now is what commit replaces; a file
    // that appears or changes there before commit is kept, and commit says so.
    void replaceOnlyAsNow();
    // What happened to the path since its name was noted (replaceOnlyAsNow, or the choice
    // open() took over), in the user's words; empty when it is as it was.
    QString changedSinceNoted() const;

private:
    QString path;
    QSaveFile file;
    QBuffer buffer;
    int fd = -1;
    QString failure;
    std::shared_ptr<TargetChoice> choice;
};

#endif
