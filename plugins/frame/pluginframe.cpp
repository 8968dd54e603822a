/*
 * Holds the small services the plug-ins share: the answer to the host's version check, the field
 * separators and the path of a help page. The functions keep no state and can be called in any
 * order.
 */
#include "pluginframe.h"

#include "plugininterfaces.h"
#include "pluginsettings.h"

#include <QCoreApplication>
#include <QDir>

namespace PluginFrame
{

int information(QString& name, QString& function, int qtVersion, const QString& reportedName,
    const QString& description, int answer)
{
    // Filled before the version is compared, so a host that gets -1 can still name the plug-in.
    name = reportedName;
    function = description;
    return qtVersion == PluginVersion ? answer : -1;
}

QStringList defaultFieldSeparators()
{
    return { QStringLiteral("(Ed)"), QStringLiteral("(In)"), QStringLiteral("(pp)"),
        QStringLiteral("||") };
}

QStringList readFieldSeparators(const QString& settingsFolder)
{
    if (settingsFolder.isEmpty())
        return defaultFieldSeparators();
    PluginSettings settings(settingsFolder);
    const QStringList stored = settings
                                   .read(QStringLiteral("setting"),
                                       QStringLiteral("fieldSeparator"), defaultFieldSeparators())
                                   .toStringList();
    // A stored list of three or five entries is dropped whole, neither padded nor cut, so stored
    // and default separators are never mixed.
    return stored.size() == 4 ? stored : defaultFieldSeparators();
}

QString helpPagePath(const QString& kind, const QString& reportedName)
{
    // cleanPath resolves the "..": a program in /A/Contents/MacOS gives /A/Contents.
    const QString bundle
        = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    return bundle + QStringLiteral("/PlugIns/") + kind + QStringLiteral("/doc/")
        + reportedName.toLower() + QStringLiteral(".htm");
}

} // namespace PluginFrame
