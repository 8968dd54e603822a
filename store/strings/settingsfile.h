#ifndef SETTINGSFILE_H
#define SETTINGSFILE_H

#include "initext.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <sys/types.h>
#include <vector>

// One ini file (the settings file or a format file) as this process has it: its content as
// last read and the changes not yet saved. Every object opened on one path in this process
// shares one, so that each sees the others' changes, as QSettings objects do.
class SettingsFile
{
public:
    // The file at path, read again when it changed on the disk since this process read it.
    static std::shared_ptr<SettingsFile> open(const QString& path);
    ~SettingsFile();
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    QString path() const { return filePath; }
    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const;
    bool contains(const QString& key) const;
    QStringList allKeys() const;
    void setValue(const QString& key, const QVariant& value);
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

    struct Outcome {
        bool saved = true; // false: the file is as it was, and reason says why
        bool wrote = false; // a new file was put in place
        QString reason;
        // The old file's name now, when it held lines the new one does not (unreadLines).
        QString keptAside;
        QStringList unreadLines;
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

private:
    explicit SettingsFile(const QString& path);
    void load();
    bool changedOnDisk() const;
    IniText current() const;

    struct Change {
        bool removal = false;
        QString key;
        QVariant value;
    };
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
