#ifndef SETTINGS_H
#define SETTINGS_H

#include <QColor>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

// The program's settings file "vorn.ini" in the settings folder, and format files of the
// same ini form. Created on the stack where a value is needed and dropped at the end of
// that scope, which writes its changes to the file. Also holds process-wide values that
// are not kept in the file: the list colours, the alternate-line flag and the folders.
//
// The proxy password ("network"/"password") never goes into the file: it is kept in the
// desktop's secret store, or only for the running process when no store answers.
class Settings : public QSettings
{
public:
    // The program's settings file; created empty (owner-only) when missing, in a settings
    // folder that is created (owner-only) when missing.
    Settings();
    // The ini file at path, or the program's settings file when path is empty. A missing
    // file is created only when something is written.
    explicit Settings(const QString& path);
    ~Settings() override;

    QVariant read(
        const QString& group, const QString& key, const QVariant& defaultValue = QVariant());
    void write(const QString& group, const QString& key, const QVariant& value);
    // The value at category/group/key.
    QVariant receive(const QString& category, const QString& group, const QString& key,
        const QVariant& defaultValue = QVariant());
    void send(
        const QString& category, const QString& group, const QString& key, const QVariant& value);

    // Writes the changes now, through the checked save that keeps the old file whole when
    // the new one cannot be written; a failure of the program's settings file is told as
    // at destruction. False when the changes could not be saved.
    bool save();

    // Prepares the file at start-up: the platform marker (clearing the paths of a file
    // written on another platform), the user-defined group names, the field separators.
    void initialize();

    // True when no secret store answers, so the proxy password lives only as long as this
    // process; the proxy dialog says so.
    static bool passwordIsSessionOnly();

    // Told the path of the settings file the first time changes to it could not be saved
    // (the old file then stays whole), once for each handler set; the window shows it.
    // Until a handler is set, the failure waits and is handed to the next handler set.
    using SaveFailureHandler = std::function<void(const QString& path)>;
    static void setSaveFailureHandler(SaveFailureHandler handler);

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
    void setProxyPassword(const QString& password);
    void movePasswordOutOfFile();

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

#endif
