/*
 * Has TitleEdits take the closing period off the title text, and returns the result with its note
 * set as a property.
 */
#include "titleremoveperiod.h"

#include "pluginframe.h"
#include "titleedits.h"

#include <QVariant>

TitleRemovePeriod::TitleRemovePeriod(QObject* parent)
    : QObject(parent)
    , separators(PluginFrame::defaultFieldSeparators())
{
}

int TitleRemovePeriod::pluginInformation(QString& name, QString& function, int qtVersion)
{
    return PluginFrame::information(name, function, qtVersion, QStringLiteral("TitleRemovePeriod"),
        QStringLiteral("Remove perios at the end of title string"), 4);
}

QString TitleRemovePeriod::pluginSetting(QString&, QString& settingsFolder)
{
    // Reads the separators again on each call, so changed settings take effect without a new
    // object.
    separators = PluginFrame::readFieldSeparators(settingsFolder);
    return QStringLiteral("");
}

int TitleRemovePeriod::pluginOption(bool, int, QWidget*)
{
    return 0;
}

QString TitleRemovePeriod::edit(tagDataItems* record)
{
    // The record must not be null; its item 2 is read directly.
    const EditOutcome outcome = TitleEdits(separators).removePeriod(record->item[2]);
    setProperty(EditKeptProperty, outcome.kept);
    return outcome.text;
}
