#ifndef SETTINGS_H
#define SETTINGS_H

#include <QColor>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class SettingsFile;

// The program's settings file "vorn.ini" in the settings folder, and format files of the
// same ini form (the form QSettings reads and writes). Created on the stack where a value
// is needed and dropped at the end of that scope, which saves its changes to the file.
// Every save goes through one checked commit: the file is read again and the changes laid
// on what it holds, the new file is written beside it, synced, and put in place only when
// every write and the sync succeeded; otherwise the old file stays whole. Also holds
// process-wide values that are not kept in the file: the list colours, the alternate-line
// flag and the folders.
//
// The proxy password ("network"/"password") is kept in the desktop's secret store and read
// from it again each time it is needed. Where no store answers it stays in the file (which
// only its owner may read) until a store has taken it.
class Settings
{
public:
    // The program's settings file; created empty (owner-only) when missing, in a settings
    // folder that is created (owner-only) when missing.
    Settings();
    // The ini file at path, or the program's settings file when path is empty. A missing
    // file is created only when something is written.
    explicit Settings(const QString& path);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    QVariant read(
        const QString& group, const QString& key, const QVariant& defaultValue = QVariant());
    void write(const QString& group, const QString& key, const QVariant& value);
    // A value carried to another key, not shown to a user: it is not taken for the value
    // this process read (a write of the key later is laid on the value read before).
    QVariant peek(
        const QString& group, const QString& key, const QVariant& defaultValue = QVariant());
    // A list that this and other programs add to and take from (the recent files, the
    // remark strings): what either program took away or added since this one read it stays
    // so (SettingsFile::setEntries).
    void writeEntries(const QString& group, const QString& key, const QStringList& entries);
    // A value the program set itself, not its user (a column widened to fit, a window
    // placed): stored quietly, giving way to another program's user (SettingsFile::
    // setProgramValue).
    void writeSetByProgram(const QString& group, const QString& key, const QVariant& value);
    // The value at category/group/key.
    QVariant receive(const QString& category, const QString& group, const QString& key,
        const QVariant& defaultValue = QVariant());
    void send(
        const QString& category, const QString& group, const QString& key, const QVariant& value);

    // The value stored under a whole key, as stored, or defaultValue.
    QVariant value(const QString& key, const QVariant& defaultValue = QVariant()) const;
    void setValue(const QString& key, const QVariant& value);
    bool contains(const QString& key) const;
    // Removes key and every key below it.
    void remove(const QString& key);
    QStringList allKeys() const;
    QString fileName() const;
    // NoError; AccessError when the file could not be read; FormatError when it held lines
    // that do not read as settings (they are kept aside at the next save).
    QSettings::Status status() const;
    // The lines of the file (numbered, with their text) whose values are not read as
    // written; a byte-order mark and comment lines are not among them.
    QStringList lostLines() const;

    // Saves the changes now, as at destruction; a failure of the program's settings file is
    // told to the save-note handler. False when the changes could not be saved: the old file
    // then stays whole and the changes are dropped, so that no later save makes them unseen.
    bool save();
    bool sync() { return save(); }

    // Prepares the file at start-up: the platform marker (clearing the paths of a file
    // written on another platform), the user-defined group names, the field separators.
    void initialize();

    // True when no secret store answers, so the proxy password is kept in the settings file;
    // the proxy dialog says so.
    static bool passwordIsSessionOnly();

    // What a save tells the user: a save that failed (the old file stays whole), with the
    // file and the system's reason; or a file that held lines the new one could not keep,
    // which was kept aside under another name.
    // Told once, too: no secret store answered, so the proxy password is kept in the file
    // (readable by its owner only) until one does.
    // And values that this program and another changed both since this one read them: the
    // lines name each, the value kept (this program's) and the other's (overlaid).
    // And, at start-up, a settings file that could not be read (reason): set aside as
    // keptAside, the changes going to a new file; or, keptAside empty, left where it is.
    struct SaveNote {
        enum Kind { Failed, KeptAside, PasswordInFile, Overlaid, Unreadable };
        Kind kind = Failed;
        QString path;
        QString reason;
        QString keptAside;
        QStringList unreadLines;
        QStringList overlaid;
    };
    // The window's handler; notes made before one is set wait for it. A failed save of the
    // program's settings file is told unless the save before it failed alike (the same file
    // and reason, with no good save between): a failure after a good save is told again.
    // A file kept aside is told every time, whichever file it was.
    using SaveNoteHandler = std::function<void(const SaveNote& note)>;
    static void setSaveNoteHandler(SaveNoteHandler handler);
    // The same, told only the path of a failed save.
    using SaveFailureHandler = std::function<void(const QString& path)>;
    static void setSaveFailureHandler(SaveFailureHandler handler);
    // The message for a note, with the file's name and the reason.
    static QString noteText(const SaveNote& note);

    // The settings folder and the default data folder; set once at start-up.
    static void setInitialDir(const QString& settingsFolder, const QString& dataFolder);
    static QString initialDir();
    // The settings folder: the one set at start-up, else the home folder + "/.vorn".
    static QString programDataDir();
    // programDataDir() + "/vorn.ini".
    static QString programFilePath();

    // The three user-defined group names, each beginning with its number and a colon.
    static QStringList extraGroups();
    static void setExtraGroups(const QStringList& names);

    static QColor numberColor();
    static QColor idColor();
    static QColor selectionColor();
    static QColor backgroundColor();
    static void setNumberColor(const QColor& color);
    static void setIDColor(const QColor& color);
    static void setSelectionColor(const QColor& color);
    static void setBackgroundColor(const QColor& color);
    // The number colour as six lower-case hexadecimal digits, red, green, blue ("ff0080").
    static QString rgbString();
    static bool paintLine();
    static void setPaintLine(bool paint);

private:
    bool isPasswordKey(const QString& group, const QString& key) const;
    QVariant proxyPassword(const QVariant& defaultValue);
    // The password the file or the secret store holds now.
    QString storedPassword();
    void setProxyPassword(const QString& password);
    void movePasswordOutOfFile();
    void notePasswordInFile();
    void setAsideUnreadable();

    std::shared_ptr<SettingsFile> file;
    bool programFile;

    static QString programData;
    static QString initialDirectory;
    static QStringList extraGroupStrings;
    static QColor colorForNumber;
    static QString stringForRgb;
    static QColor colorForID;
    static QColor colorForSelection;
    static QColor colorForBackground;
    static bool alternativeLinePainting;
};

// Gathers into one save the writes that every Settings object opened on path makes while
// it lives (they do not save when they end): commit() writes them all, checked, or none.
// Dropped without commit(), it drops them.
class SettingsBatch
{
public:
    explicit SettingsBatch(const QString& path);
    ~SettingsBatch();
    SettingsBatch(const SettingsBatch&) = delete;
    SettingsBatch& operator=(const SettingsBatch&) = delete;
    // A file this program never read (it may have saved there): the writes are laid on what
    // it holds now (SettingsFile::takeAsBase), each value written replacing its own, the
    // others staying; a file it read is laid on what it read.
    void baseOnFileUnlessRead();
    // False with the system's reason when the file could not be saved; it is then as before.
    bool commit(QString* reason = nullptr);

private:
    std::shared_ptr<SettingsFile> file;
    bool done = false;
};

#endif
