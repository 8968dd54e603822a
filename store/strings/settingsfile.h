#ifndef SETTINGSFILE_H
#define SETTINGSFILE_H

#include "initext.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <sys/types.h>
#include <vector>

// One ini file (the settings file or a format file) as this process has it: its content as
// last read and the changes not yet saved. Every object opened on one path in this process
// shares one, so that each sees the others' changes, as QSettings objects do.
//
// A window writes only what its user changed: the process remembers, key by key, the value
// it last read (or wrote) for each file. Writing that value again is no change and never
// lays it over what another program stored since; a changed value is laid on what the file
// holds at the save, a list place by place (or entry by entry, setEntries), and where the
// other program changed the same value too, the save names it (Outcome::overlaid).
//
// Each window of this process remembers for itself: a value read or written while a window
// is the reader (ReaderScope, or the reader finder the windows install) is that window's.
// What another window of this process saved since is then another program's change to it.
// Reads and writes made for no window are the process's own, as before.
class SettingsFile
{
public:
    // A window as a reader: its id, then the ids of the windows it belongs to, innermost
    // first. A write is compared with what the first of them that read the key read.
    using Readers = std::vector<quintptr>;
    // The readers of the reads and writes made now, when no ReaderScope is open; null: none.
    using ReaderFinder = Readers (*)();
    static void setReaderFinder(ReaderFinder finder);
    // Reads and writes made while it lives are those of readers.
    class ReaderScope
    {
    public:
        explicit ReaderScope(Readers readers);
        ~ReaderScope();
        ReaderScope(const ReaderScope&) = delete;
        ReaderScope& operator=(const ReaderScope&) = delete;
    };
    // A window that is gone: what it read is forgotten (another may take its id).
    static void forgetReader(quintptr reader);

    // The file at path, read again when it changed on the disk since this process read it.
    static std::shared_ptr<SettingsFile> open(const QString& path);
    ~SettingsFile();
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    QString path() const { return filePath; }
    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const;
    // The same, for a value that is carried elsewhere and not shown to a user: it is not
    // taken for the value this process read.
    QVariant peek(const QString& key, const QVariant& defaultValue = QVariant()) const;
    bool contains(const QString& key) const;
    QStringList allKeys() const;
    // A list is laid as listMerge(key) says.
    void setValue(const QString& key, const QVariant& value);
    // A list that programs add to and take from (the recent files): saved with the entries
    // either program added since this process read the list first (this process's, then the
    // other's), then this process's others in its order, without those either took away.
    void setEntries(const QString& key, const QStringList& entries);
    // A value the program set itself, not its user (a column widened to fit, a window
    // placed): stored where the file holds what this process read, else the file's value
    // stays; never told as a change both made.
    void setProgramValue(const QString& key, const QVariant& value);

    // How a list-valued key is laid on what another program stored: as one value (its order
    // is its meaning: a field sequence, a column arrangement), entry by entry (independent
    // entries both add to and take from), or place by place (each place a value of its own).
    enum class ListMerge { Whole, Entries, Places };
    struct ListKey {
        const char* key; // "*" stands for one part of the key
        ListMerge merge;
    };
    // Every list-valued key the program writes, with the way it merges.
    static const std::vector<ListKey>& listKeys();
    // The way of the list at key: as listKeys() names it, else whole.
    static ListMerge listMerge(const QString& key);
    // A value that says where this process's window stands (its place, its data file): as
    // setValue, but where another program changed it too, the last to save decides without
    // a message.
    void setOwnValue(const QString& key, const QVariant& value);
    // What the file holds now is the base of the changes made next, as if this process had
    // just saved it: a value written is laid on it (a key not written stays), and only a
    // change another program makes before the save is told. It does not count as read.
    void takeAsBase();
    // Removes key and every key below it; an empty key removes all.
    void remove(const QString& key);
    bool hasChanges() const { return !changes.empty(); }
    void dropChanges() { changes.clear(); }
    // As QSettings tells it: 0 no error, 1 the file could not be read, 2 it held lines that
    // do not read as settings.
    int status() const;
    // The lines whose values are not read as written (IniText::lostLines).
    QStringList lostLines() const { return content.lostLines(); }
    // The system's reason when the file could not be read.
    QString readFailure() const { return readReason; }
    // A file that is there but could not be read is moved aside under a name of its own
    // ("<name>.unreadable-<n>"), as it is, so that the changes made here go to a new file and
    // never replace it on a guess: that name, or empty with the reason it was not moved.
    QString setAside(QString* reason);

    struct Outcome {
        bool saved = true; // false: the file is as it was, and reason says why
        bool wrote = false; // a new file was put in place
        QString reason;
        // The old file's name now, when it held lines the new one does not (unreadLines).
        QString keptAside;
        QStringList unreadLines;
        // The values changed here and by another program since this process read them, one
        // line each: the key, the value kept (this process's) and the other program's.
        QStringList overlaid;
    };
    // Saves the changes: under a lock on the file's folder the file is read again, the
    // changes are laid on what it holds now (another program's changes stay), and the
    // result replaces it only when every write and the sync succeeded. A path that leads
    // to no regular file is refused untouched. privateFile: the new file is readable and
    // writable by its owner only.
    Outcome save(bool privateFile);

    // While held, objects on this file do not save when they end: the holder saves once.
    void hold() { ++holds; }
    void release() { --holds; }
    bool held() const { return holds > 0; }

    // Asks the user whether to remove a lock file whose maker this program cannot see (text
    // says whose it is): true removes it. Asked once for each lock file.
    using LockQuestion = std::function<bool(const QString& text)>;
    static void setLockQuestion(LockQuestion question);

    // True when this process has read a value of the file at path (not only saved one, and
    // the file was not removed since): a save of it is laid on what another program stored
    // there since.
    static bool readHere(const QString& path);

    // Tests: a count that grows with every value this process reads, and the keys of path
    // read (or written) since the count was mark, with the text of the value read.
    static quint64 readCount();
    static QMap<QString, QByteArray> readSince(const QString& path, quint64 mark);

private:
    explicit SettingsFile(const QString& path);
    void load();
    bool changedOnDisk() const;
    IniText current() const;

    // What this process last read or wrote for a key: the value it had (the default given
    // when the file held none) and its text in the file.
    struct Seen {
        bool present = false;
        QVariant value;
        QByteArray text;
        quint64 when = 0;
        bool read = true; // false: known from this process's own save
    };
    using SeenKeys = QHash<QString, Seen>;
    // Fill: the default read for a key the file did not hold, written where it still holds none.
    // Quiet: a value the program set itself (setProgramValue).
    enum class Kind { Removal, Whole, Places, Entries, Own, Fill, Quiet };
    struct Change {
        Kind kind = Kind::Whole;
        QString key;
        QVariant value;
        bool based = false; // base holds what this process had seen before the change
        Seen base;
        quintptr reader = 0; // the window it was made for; 0: none
    };
    void change(Kind kind, const QString& key, const QVariant& value);
    // The value to store for change where the file holds now; both: the other program
    // changed it too, and had stored other (invalid: nothing).
    QVariant laid(const Change& change, const IniText& now, bool* both, QVariant* other) const;
    void remember(
        const QString& key, bool present, const QVariant& value, bool read, quintptr reader) const;
    // pending: the value is a change not saved yet.
    QVariant lookUp(
        const QString& name, const QVariant& defaultValue, bool* present, bool* pending) const;
    // What the process (reader 0) or one window remembers of the file at path.
    static SeenKeys& seenIn(const QString& path, quintptr reader = 0);
    static QHash<quintptr, SeenKeys>& readersOf(const QString& path);
    static QHash<QString, QHash<quintptr, SeenKeys>>& allSeen();
    // The readers now, innermost first; empty for none.
    static Readers currentReaders();
    // What the readers (else the process) last read or wrote for key.
    static const Seen* seenFor(const QString& path, const QString& key, const Readers& readers);
    static quint64& readSequence();
    // The changes have reached the file.
    void settle();
    struct Stamp {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        qint64 modified = 0;
        qint64 changed = 0;
        bool operator==(const Stamp& other) const;
        QByteArray text() const;
    };
    static Stamp stampOf(const QString& path);

    QString filePath;
    IniText content;
    // The bytes content was read from (or written as).
    QByteArray parsedBytes;
    Stamp stamp;
    QString readReason;
    bool readFailed = false;
    std::vector<Change> changes;
    int holds = 0;
};

// Tests: every lock on a settings folder fails with error (0: as the system answers), as on
// a file system without locks; -1 grants every one, as a mount whose locks reach only
// itself.
void setSettingsFolderLockFailure(int error);
// Tests: called when a save has made its lock file's name and is about to write who holds
// it (a child ends there, as a save killed at that moment would).
void setSettingsLockMarkHook(void (*hook)());

// Reads the whole regular file at path without blocking on a pipe or device: false with
// the system's reason (or "is not a regular file") when it cannot; a missing file reads as
// empty with exists false.
bool readRegularFile(const QString& path, QByteArray* bytes, bool* exists, QString* reason);

// True when path names a regular file this process can read; otherwise reason says why.
bool isReadableRegularFile(const QString& path, QString* reason = nullptr);

// True when path is a format file (".fmt", ".exp", ".tag") that reads as the settings file
// reads: a byte-order mark and comment lines are passed over; otherwise reason says why,
// naming the first lines whose values would not be read as written.
bool isReadableFormatFile(const QString& path, QString* reason);

#endif
