#ifndef PLUGINFRAME_H
#define PLUGINFRAME_H

#include <QString>
#include <QStringList>
#include <functional>

// What every plug-in library shares, QtCore only.
namespace PluginFrame
{

// pluginInformation: fills the name and description whatever the version; the answer is
// -1 for any version but the host's, else the plug-in's own answer.
int information(QString& name, QString& function, int qtVersion, const QString& reportedName,
    const QString& description, int answer);

// The four shared field separators.
QStringList defaultFieldSeparators();
// The field-separator form of pluginSetting: the separators read from the settings file
// in the folder, the defaults when the folder is empty or the stored list does not hold
// exactly four entries.
QStringList readFieldSeparators(const QString& settingsFolder);

// The plug-in's help page as a local file: <bundle>/PlugIns/<kind>/doc/<name lower>.htm.
QString helpPagePath(const QString& kind, const QString& reportedName);

// A message box a plug-in shows: title, text. Readers that are tested without widgets
// take one of these; the library's plug-in class supplies the real box.
using MessageHandler = std::function<void(const QString& title, const QString& text)>;

} // namespace PluginFrame

#endif
