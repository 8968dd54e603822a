#ifndef SETTINGSNOTESINK_H
#define SETTINGSNOTESINK_H

#include <QObject>
#include <QString>
#include <QStringList>

// Receives what a plug-in's settings save has to tell (pluginsettings.h names it to the
// plug-ins through the application object) and tells it as the program's own saves do.
class SettingsNoteSink : public QObject
{
    Q_OBJECT
public:
    // Made once, in the thread of the application object, and named there.
    static void install();
    Q_INVOKABLE void tellOverlaid(const QString& path, const QStringList& lines);
    Q_INVOKABLE void tellFailed(const QString& path, const QString& reason);
};

#endif
