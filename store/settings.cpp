#include "settings.h"

#include "names.h"
#include "pluginsettings.h"
#include "secretstore.h"

#include <QDir>
#include <QFile>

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
// password stays with the process and the store is not asked again (each try may wait).
struct PasswordState {
    bool known = false;
    bool storeDown = false;
    QString password;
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

// Asks the secret store once what it holds.
void learnPassword()
{
    PasswordState& state = passwordState();
    if (state.known)
        return;
    state.known = true;
    QString secret;
    switch (SecretStore::current()->read(secretKey(), &secret)) {
    case SecretStore::Done:
        state.password = secret;
        break;
    case SecretStore::NotFound:
        state.password.clear();
        break;
    case SecretStore::Unavailable:
        state.storeDown = true;
        state.password.clear();
        break;
    }
}

void keepPassword(const QString& password)
{
    PasswordState& state = passwordState();
    state.known = true;
    state.password = password;
    if (state.storeDown)
        return;
    SecretStore* store = SecretStore::current();
    const SecretStore::Result result
        = password.isEmpty() ? store->remove(secretKey()) : store->write(secretKey(), password);
    if (result == SecretStore::Unavailable)
        state.storeDown = true;
}

QString prepareProgramFile()
{
    ensureSettingsFolder(Settings::programDataDir());
    const QString path = Settings::programFilePath();
    preparePrivateFile(path);
    return path;
}

QString programFileOr(const QString& path)
{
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

struct SaveFailure {
    Settings::SaveFailureHandler handler;
    QString waiting;
    bool told = false;
};

SaveFailure& saveFailure()
{
    static SaveFailure failure;
    return failure;
}

// One message is enough: every later write meets the same full disk.
void reportSaveFailure(const QString& path)
{
    SaveFailure& failure = saveFailure();
    if (failure.told)
        return;
    if (!failure.handler) {
        failure.waiting = path;
        return;
    }
    failure.told = true;
    failure.handler(path);
}

} // namespace

Settings::Settings()
    : QSettings(prepareProgramFile(), QSettings::IniFormat)
    , programFile(true)
{
}

Settings::Settings(const QString& path)
    : QSettings(programFileOr(path), QSettings::IniFormat)
    , programFile(path.isEmpty())
{
}

Settings::~Settings()
{
    save();
}

bool Settings::save()
{
    const bool saved = syncSettingsFile(*this);
    if (!programFile)
        return saved;
    if (QFile::exists(fileName()))
        preparePrivateFile(fileName());
    if (!saved)
        reportSaveFailure(fileName());
    return saved;
}

void Settings::setSaveFailureHandler(SaveFailureHandler handler)
{
    SaveFailure& failure = saveFailure();
    failure.handler = std::move(handler);
    failure.told = false;
    if (failure.handler && !failure.waiting.isEmpty()) {
        failure.told = true;
        failure.handler(failure.waiting);
    }
}

QVariant Settings::read(const QString& group, const QString& key, const QVariant& defaultValue)
{
    if (isPasswordKey(group, key))
        return proxyPassword(defaultValue);
    return convertSetting(value(group + QLatin1Char('/') + key, defaultValue), defaultValue);
}

void Settings::write(const QString& group, const QString& key, const QVariant& value)
{
    if (isPasswordKey(group, key)) {
        setProxyPassword(value.toString());
        return;
    }
    setValue(group + QLatin1Char('/') + key, value);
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

bool Settings::isPasswordKey(const QString& group, const QString& key) const
{
    return programFile && group == QLatin1String(passwordGroup)
        && key == QLatin1String(passwordKey);
}

QVariant Settings::proxyPassword(const QVariant& defaultValue)
{
    movePasswordOutOfFile();
    learnPassword();
    const QString& password = passwordState().password;
    return password.isEmpty() ? defaultValue : QVariant(password);
}

void Settings::setProxyPassword(const QString& password)
{
    remove(QLatin1String(passwordGroup) + QLatin1Char('/') + QLatin1String(passwordKey));
    keepPassword(password);
}

// A file of an earlier version may hold the password in plain text.
void Settings::movePasswordOutOfFile()
{
    if (!programFile)
        return;
    const QString fileKey
        = QLatin1String(passwordGroup) + QLatin1Char('/') + QLatin1String(passwordKey);
    if (!contains(fileKey))
        return;
    const QString password = value(fileKey).toString();
    remove(fileKey);
    save();
    if (!password.isEmpty())
        keepPassword(password);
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
