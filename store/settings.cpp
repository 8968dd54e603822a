#include "settings.h"

#include "names.h"
#include "pluginsettings.h"
#include "secretstore.h"
#include "settingsfile.h"
#include "settingsnotesink.h"
#include "setwriter.h"
#include "thiscomputer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

QString Settings::programData;
QString Settings::initialDirectory;
QStringList Settings::extraGroupStrings;
QColor Settings::colorForNumber;
QString Settings::stringForRgb;
QColor Settings::colorForID;
QColor Settings::colorForSelection;
QColor Settings::colorForBackground;
bool Settings::alternativeLinePainting = false;

namespace
{

const char* const passwordGroup = "network";
const char* const passwordKey = "password";

// What this process knows of the proxy password. Once no secret store has answered, the
// store is not asked again by this process (each try may wait), and the password stays in
// the settings file. While a store answers, it is asked each time the password is needed:
// another program may have changed it there.
struct PasswordState {
    bool storeDown = false;
    // The password was read from the file while no store answered: once it has left the
    // file, another program has handed it to a store, which is asked again.
    bool seenInFile = false;
    QString password;
    // The password this process last read or wrote: writing it again is no change.
    bool seenKnown = false;
    QString seen;
};

PasswordState& passwordState()
{
    static PasswordState state;
    return state;
}

QString secretKey()
{
    // One password per settings file, so separate settings folders keep separate secrets.
    return QStringLiteral("proxy password ") + Settings::programFilePath();
}

// Asks the secret store what it holds now: false when no store answers.
bool learnPassword()
{
    PasswordState& state = passwordState();
    if (state.storeDown)
        return false;
    QString secret;
    switch (SecretStore::current()->read(secretKey(), &secret)) {
    case SecretStore::Done:
        state.password = secret;
        return true;
    case SecretStore::NotFound:
        state.password.clear();
        return true;
    case SecretStore::Unavailable:
        state.storeDown = true;
        break;
    }
    return false;
}

// Hands the password to the secret store: true when the store has taken it.
bool keepPassword(const QString& password)
{
    PasswordState& state = passwordState();
    if (state.storeDown)
        return false;
    SecretStore* store = SecretStore::current();
    const SecretStore::Result result
        = password.isEmpty() ? store->remove(secretKey()) : store->write(secretKey(), password);
    if (result == SecretStore::Unavailable) {
        state.storeDown = true;
        return false;
    }
    state.password = password;
    return true;
}

// The settings lock judges an earlier boot by the boots the set writer logs.
void useBootLog()
{
    static const bool installed = [] {
        ThisComputer::setBootLog(&SetWriter::bootLogged);
        return true;
    }();
    Q_UNUSED(installed);
}

QString prepareProgramFile()
{
    useBootLog();
    ensureSettingsFolder(Settings::programDataDir());
    const QString path = Settings::programFilePath();
    preparePrivateFile(path);
    return path;
}

QString programFileOr(const QString& path)
{
    useBootLog();
    if (!path.isEmpty())
        return path;
    ensureSettingsFolder(Settings::programDataDir());
    return Settings::programFilePath();
}

// Group names keep their number and colon in front, so that the group letters "1", "2"
// and "3" stay and no record changes group when a name changes.
QStringList numberedGroups(const QStringList& names)
{
    QStringList result;
    for (int i = 0; i < 3; ++i) {
        const QString prefix = QString::number(i + 1) + QLatin1Char(':');
        const QString name = i < names.size() ? names.at(i) : QString();
        result.append(name.startsWith(prefix) ? name : prefix + name);
    }
    return result;
}

struct SaveNotes {
    Settings::SaveNoteHandler handler;
    QList<Settings::SaveNote> waiting;
    // The failure told last, while no good save has followed it.
    bool failing = false;
    QString failedPath;
    QString failedReason;
};

SaveNotes& saveNotes()
{
    static SaveNotes notes;
    return notes;
}

void tell(const Settings::SaveNote& note)
{
    SaveNotes& notes = saveNotes();
    if (!notes.handler) {
        // A failure that keeps failing waits once.
        if (notes.waiting.size() < 20)
            notes.waiting.append(note);
        return;
    }
    notes.handler(note);
}

void noteFailure(const QString& path, const QString& reason)
{
    SaveNotes& notes = saveNotes();
    // A save that fails as the one before it did, with no good save between, adds nothing
    // the user has not been told: the same disk refuses the same file.
    if (notes.failing && notes.failedPath == path && notes.failedReason == reason)
        return;
    notes.failing = true;
    notes.failedPath = path;
    notes.failedReason = reason;
    Settings::SaveNote note;
    note.kind = Settings::SaveNote::Failed;
    note.path = path;
    note.reason = reason;
    tell(note);
}

void noteSaved()
{
    saveNotes().failing = false;
}

// Tells what a save did beside saving: a file kept aside, values both programs changed.
void noteOutcome(const QString& path, const SettingsFile::Outcome& outcome)
{
    if (!outcome.keptAside.isEmpty()) {
        Settings::SaveNote note;
        note.kind = Settings::SaveNote::KeptAside;
        note.path = path;
        note.keptAside = outcome.keptAside;
        note.unreadLines = outcome.unreadLines;
        tell(note);
    }
    if (outcome.saved && !outcome.overlaid.isEmpty()) {
        Settings::SaveNote note;
        note.kind = Settings::SaveNote::Overlaid;
        note.path = path;
        note.overlaid = outcome.overlaid;
        tell(note);
    }
}

} // namespace

Settings::Settings()
    : file(SettingsFile::open(prepareProgramFile()))
    , programFile(true)
{
}

Settings::Settings(const QString& path)
    : file(SettingsFile::open(programFileOr(path)))
    , programFile(path.isEmpty())
{
}

Settings::~Settings()
{
    if (!file->held())
        save();
}

bool Settings::save()
{
    if (file->held())
        return true;
    const SettingsFile::Outcome outcome = file->save(programFile);
    // An existing file is kept private; a missing one is not made by a save of nothing.
    if (programFile && QFileInfo::exists(file->path()))
        preparePrivateFile(file->path());
    noteOutcome(file->path(), outcome);
    // What a failed save was to write is not written by a later one unseen: its caller (or,
    // for the program's file, the user) is told it was not saved.
    if (!outcome.saved)
        file->dropChanges();
    if (!programFile)
        return outcome.saved;
    if (!outcome.saved)
        noteFailure(file->path(), outcome.reason);
    else if (outcome.wrote)
        noteSaved();
    return outcome.saved;
}

void SettingsNoteSink::install()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || !app->property(settingsNoteSinkProperty).isNull())
        return;
    auto* sink = new SettingsNoteSink;
    sink->moveToThread(app->thread());
    sink->setParent(app);
    app->setProperty(settingsNoteSinkProperty, QVariant::fromValue<QObject*>(sink));
}

void SettingsNoteSink::tellOverlaid(const QString& path, const QStringList& lines)
{
    Settings::SaveNote note;
    note.kind = Settings::SaveNote::Overlaid;
    note.path = path;
    note.overlaid = lines;
    tell(note);
}

void SettingsNoteSink::tellFailed(const QString& path, const QString& reason)
{
    noteFailure(path, reason);
}

void Settings::setSaveNoteHandler(SaveNoteHandler handler)
{
    // A plug-in's saves are told through the same handler.
    SettingsNoteSink::install();
    SaveNotes& notes = saveNotes();
    notes.handler = std::move(handler);
    notes.failing = false;
    if (!notes.handler)
        return;
    const QList<SaveNote> waiting = notes.waiting;
    notes.waiting.clear();
    for (const SaveNote& note : waiting)
        notes.handler(note);
}

void Settings::setSaveFailureHandler(SaveFailureHandler handler)
{
    if (!handler) {
        setSaveNoteHandler(nullptr);
        return;
    }
    setSaveNoteHandler([handler](const SaveNote& note) {
        if (note.kind == SaveNote::Failed)
            handler(note.path);
    });
}

QString Settings::noteText(const SaveNote& note)
{
    const QString path = QDir::toNativeSeparators(note.path);
    if (note.kind == SaveNote::PasswordInFile)
        return QCoreApplication::translate("Settings",
            "No secret store answers, so the proxy password is kept in %1, which only you can "
            "read. It moves to a secret store when one answers.")
            .arg(path);
    if (note.kind == SaveNote::Overlaid) {
        const QStringList shown = note.overlaid.mid(0, 20);
        QString text = QCoreApplication::translate("Settings",
            "Another program changed %1 after this program read it. Where both changed a "
            "value, the value set here was kept:")
                           .arg(path);
        text += QLatin1Char('\n') + shown.join(QLatin1Char('\n'));
        if (note.overlaid.size() > shown.size())
            text += QStringLiteral("\n...");
        return text;
    }
    if (note.kind == SaveNote::Unreadable) {
        if (note.keptAside.isEmpty())
            return QCoreApplication::translate("Settings",
                "%1 could not be read:\n%2\nIt could not be set aside either (%3). This "
                "session runs on the default settings, and its changes are not saved.")
                .arg(path, note.reason, note.unreadLines.value(0));
        return QCoreApplication::translate("Settings",
            "%1 could not be read:\n%2\nIt was set aside as it was, as %3. This session "
            "runs on the default settings, and its changes are saved to a new %1.")
            .arg(path, note.reason, QDir::toNativeSeparators(note.keptAside));
    }
    if (note.kind == SaveNote::KeptAside) {
        QString text = QCoreApplication::translate("Settings",
            "%1 held lines that could not be read as settings. The file as it was is kept as "
            "%2, and the settings were saved to a new %1.")
                           .arg(path, QDir::toNativeSeparators(note.keptAside));
        if (!note.unreadLines.isEmpty()) {
            const QStringList shown = note.unreadLines.mid(0, 5);
            text += QLatin1Char('\n') + QCoreApplication::translate("Settings", "Lines not read:")
                + QLatin1Char('\n') + shown.join(QLatin1Char('\n'));
            if (note.unreadLines.size() > shown.size())
                text += QStringLiteral("\n...");
        }
        return text;
    }
    return QCoreApplication::translate("Settings",
        "The settings could not be saved to %1:\n%2\nThe settings saved before are kept.")
        .arg(path, note.reason);
}

QVariant Settings::value(const QString& key, const QVariant& defaultValue) const
{
    return file->value(key, defaultValue);
}

void Settings::setValue(const QString& key, const QVariant& value)
{
    file->setValue(key, value);
}

bool Settings::contains(const QString& key) const
{
    return file->contains(key);
}

void Settings::remove(const QString& key)
{
    file->remove(key);
}

QStringList Settings::allKeys() const
{
    return file->allKeys();
}

QString Settings::fileName() const
{
    return file->path();
}

QSettings::Status Settings::status() const
{
    switch (file->status()) {
    case 1:
        return QSettings::AccessError;
    case 2:
        return QSettings::FormatError;
    default:
        return QSettings::NoError;
    }
}

QStringList Settings::lostLines() const
{
    return file->lostLines();
}

SettingsBatch::SettingsBatch(const QString& path)
    : file(SettingsFile::open(path.isEmpty() ? Settings::programFilePath() : path))
{
    file->hold();
}

SettingsBatch::~SettingsBatch()
{
    file->release();
    if (!done)
        file->dropChanges();
}

void SettingsBatch::baseOnFileUnlessRead()
{
    if (!SettingsFile::readHere(file->path()))
        file->takeAsBase();
}

bool SettingsBatch::commit(QString* reason)
{
    done = true;
    const SettingsFile::Outcome outcome = file->save(false);
    noteOutcome(file->path(), outcome);
    if (!outcome.saved)
        file->dropChanges();
    if (!outcome.saved && reason)
        *reason = outcome.reason;
    return outcome.saved;
}

QVariant Settings::read(const QString& group, const QString& key, const QVariant& defaultValue)
{
    if (isPasswordKey(group, key))
        return proxyPassword(defaultValue);
    return convertSetting(file->value(group + QLatin1Char('/') + key, defaultValue), defaultValue);
}

void Settings::write(const QString& group, const QString& key, const QVariant& value)
{
    if (isPasswordKey(group, key)) {
        setProxyPassword(value.toString());
        return;
    }
    file->setValue(group + QLatin1Char('/') + key, value);
}

QVariant Settings::peek(const QString& group, const QString& key, const QVariant& defaultValue)
{
    return convertSetting(file->peek(group + QLatin1Char('/') + key, defaultValue), defaultValue);
}

void Settings::writeEntries(const QString& group, const QString& key, const QStringList& entries)
{
    file->setEntries(group + QLatin1Char('/') + key, entries);
}

void Settings::writeSetByProgram(const QString& group, const QString& key, const QVariant& value)
{
    file->setProgramValue(group + QLatin1Char('/') + key, value);
}

QVariant Settings::receive(
    const QString& category, const QString& group, const QString& key, const QVariant& defaultValue)
{
    return read(category + QLatin1Char('/') + group, key, defaultValue);
}

void Settings::send(
    const QString& category, const QString& group, const QString& key, const QVariant& value)
{
    write(category + QLatin1Char('/') + group, key, value);
}

void Settings::initialize()
{
    if (programFile && file->status() == 1)
        setAsideUnreadable();
    // A settings lock this run leaves behind (a save killed) is known later for one of this
    // computer's boots, as a set's writer is.
    if (programFile)
        SetWriter::logThisBoot();
    const QString nonwin = QStringLiteral("nonwin");
    const QString platform = read("system", "platform", QString()).toString();
    if (platform.isEmpty()) {
        write("system", "platform", nonwin);
    } else if (platform != nonwin) {
        // Paths written on another platform do not apply here.
        write("system", "platform", nonwin);
        static const char* const paths[][2]
            = { { "files", "recentFiles" }, { "files", "currentFile" }, { "files", "startupFile" },
                  { "backup", "backupDir" }, { "link", "currentLinkFolder" },
                  { "link", "linkPath" }, { "import", "directory" }, { "export", "directory" },
                  { "makeRef", "directory" }, { "addinImport", "downloadFile" } };
        for (const auto& path : paths)
            write(QLatin1String(path[0]), QLatin1String(path[1]), QString());
    }
    movePasswordOutOfFile();

    extraGroupStrings
        = numberedGroups(read("setting", "group", QStringList { "1:", "2:", "3:" }).toStringList());
    setFieldSeparators(
        read("setting", "fieldSeparator", QStringList { "(Ed)", "(In)", "(pp)", "||" })
            .toStringList());
}

// A settings file that could not be read is told now, not at the first save: it is moved
// aside as it is, and this session's changes go to a new file.
void Settings::setAsideUnreadable()
{
    SaveNote note;
    note.kind = SaveNote::Unreadable;
    note.path = file->path();
    note.reason = file->readFailure();
    QString reason;
    note.keptAside = file->setAside(&reason);
    if (note.keptAside.isEmpty()) {
        note.unreadLines << reason;
        // The user now knows the changes are not saved: a save failing alike adds nothing.
        SaveNotes& notes = saveNotes();
        notes.failing = true;
        notes.failedPath = file->path();
        notes.failedReason = note.reason;
    } else {
        preparePrivateFile(file->path());
    }
    tell(note);
}

bool Settings::isPasswordKey(const QString& group, const QString& key) const
{
    return programFile && group == QLatin1String(passwordGroup)
        && key == QLatin1String(passwordKey);
}

QVariant Settings::proxyPassword(const QVariant& defaultValue)
{
    const QString password = storedPassword();
    PasswordState& state = passwordState();
    state.seenKnown = true;
    state.seen = password;
    return password.isEmpty() ? defaultValue : QVariant(password);
}

QString Settings::storedPassword()
{
    movePasswordOutOfFile();
    const QString fileKey
        = QLatin1String(passwordGroup) + QLatin1Char('/') + QLatin1String(passwordKey);
    // Where no store has taken it, the password stays in the file.
    PasswordState& state = passwordState();
    if (contains(fileKey)) {
        state.seenInFile = state.storeDown;
        return value(fileKey).toString();
    }
    if (state.seenInFile) {
        state.seenInFile = false;
        state.storeDown = false;
    }
    return learnPassword() ? passwordState().password : QString();
}

void Settings::setProxyPassword(const QString& password)
{
    // As every value: one this process read last is no change, and one another program
    // changed too is told (never shown).
    PasswordState& state = passwordState();
    if (state.seenKnown && state.seen == password)
        return;
    const QString now = storedPassword();
    if (state.seenKnown && now != state.seen && now != password) {
        SaveNote note;
        note.kind = SaveNote::Overlaid;
        note.path = file->path();
        note.overlaid << QCoreApplication::translate("Settings",
            "network/password: kept the password set here (another program had stored "
            "another)");
        tell(note);
    }
    state.seenKnown = true;
    state.seen = password;
    const QString fileKey
        = QLatin1String(passwordGroup) + QLatin1Char('/') + QLatin1String(passwordKey);
    if (keepPassword(password)) {
        remove(fileKey);
        remove(QLatin1String(passwordGroup) + QStringLiteral("/passwordInFileTold"));
        return;
    }
    // No secret store answers: the file (readable by its owner only) keeps it.
    if (password.isEmpty()) {
        remove(fileKey);
        return;
    }
    setValue(fileKey, password);
    notePasswordInFile();
}

// Tells once (the file remembers it) that the password is kept in the file.
void Settings::notePasswordInFile()
{
    const QString toldKey = QLatin1String(passwordGroup) + QStringLiteral("/passwordInFileTold");
    if (value(toldKey, false).toBool())
        return;
    setValue(toldKey, true);
    SaveNote note;
    note.kind = SaveNote::PasswordInFile;
    note.path = file->path();
    tell(note);
}

// A file of an earlier version, or one written where no secret store answered, may hold
// the password in plain text: it leaves the file only once a store has taken it.
void Settings::movePasswordOutOfFile()
{
    if (!programFile)
        return;
    const QString fileKey
        = QLatin1String(passwordGroup) + QLatin1Char('/') + QLatin1String(passwordKey);
    if (!contains(fileKey))
        return;
    const QString password = value(fileKey).toString();
    if (!password.isEmpty() && !keepPassword(password)) {
        notePasswordInFile();
        return;
    }
    remove(fileKey);
    remove(QLatin1String(passwordGroup) + QStringLiteral("/passwordInFileTold"));
    save();
}

bool Settings::passwordIsSessionOnly()
{
    {
        Settings settings;
        settings.movePasswordOutOfFile();
    }
    learnPassword();
    return passwordState().storeDown;
}

void Settings::setInitialDir(const QString& settingsFolder, const QString& dataFolder)
{
    programData = settingsFolder;
    initialDirectory = dataFolder;
    // The secret belongs to the settings file, which may have changed.
    passwordState() = PasswordState();
}

QString Settings::initialDir()
{
    return initialDirectory;
}

QString Settings::programDataDir()
{
    return programData.isEmpty() ? QDir::homePath() + QStringLiteral("/.vorn") : programData;
}

QString Settings::programFilePath()
{
    return programDataDir() + QLatin1Char('/') + settingsFileName();
}

QStringList Settings::extraGroups()
{
    return extraGroupStrings;
}

void Settings::setExtraGroups(const QStringList& names)
{
    extraGroupStrings = numberedGroups(names);
}

QColor Settings::numberColor()
{
    return colorForNumber;
}

QColor Settings::idColor()
{
    return colorForID;
}

QColor Settings::selectionColor()
{
    return colorForSelection;
}

QColor Settings::backgroundColor()
{
    return colorForBackground;
}

void Settings::setNumberColor(const QColor& color)
{
    colorForNumber = color;
    stringForRgb.clear();
    for (int part : { color.red(), color.green(), color.blue() })
        stringForRgb += (QLatin1Char('0') + QString::number(part, 16)).right(2);
}

void Settings::setIDColor(const QColor& color)
{
    colorForID = color;
}

void Settings::setSelectionColor(const QColor& color)
{
    colorForSelection = color;
}

void Settings::setBackgroundColor(const QColor& color)
{
    colorForBackground = color;
}

QString Settings::rgbString()
{
    return stringForRgb;
}

bool Settings::paintLine()
{
    return alternativeLinePainting;
}

void Settings::setPaintLine(bool paint)
{
    alternativeLinePainting = paint;
}
