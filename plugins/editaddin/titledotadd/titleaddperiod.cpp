/*
 * Has TitleEdits end the title text with a period, using the separators read by pluginSetting or
 * the defaults until then.
 */
#include "titleaddperiod.h"

#include "pluginframe.h"
#include "titleedits.h"

#include <QVariant>

TitleAddPeriod::TitleAddPeriod(QObject* parent)
    : QObject(parent)
    , separators(PluginFrame::defaultFieldSeparators())
{
}

int TitleAddPeriod::pluginInformation(QString& name, QString& function, int qtVersion)
{
    return PluginFrame::information(name, function, qtVersion, QStringLiteral("TitleAddPeriod"),
        QStringLiteral("Add period at the end of title string"), 4);
}

QString TitleAddPeriod::pluginSetting(QString&, QString& settingsFolder)
{
    separators = PluginFrame::readFieldSeparators(settingsFolder);
    return QStringLiteral("");
}

int TitleAddPeriod::pluginOption(bool, int, QWidget*)
{
    return 0;
}

QString TitleAddPeriod::edit(tagDataItems* record)
{
    // Only item 2 is handed over, so the result cannot depend on the record's other items.
    const EditOutcome outcome = TitleEdits(separators).addPeriod(record->item[2]);
    // Written even when kept is empty, which clears the previous record's note.
    setProperty(EditKeptProperty, outcome.kept);
    return outcome.text;
}
