/*
 * Removes periods from the journal name of one Source text by way of SourceEdits, which is created
 * anew for each edit from the stored separators.
 */
#include "sourceremoveperiod.h"

#include "pluginframe.h"
#include "sourceedits.h"

#include <QVariant>

SourceRemovePeriod::SourceRemovePeriod(QObject* parent)
    : QObject(parent)
    , separators(PluginFrame::defaultFieldSeparators())
{
}

int SourceRemovePeriod::pluginInformation(QString& name, QString& function, int qtVersion)
{
    return PluginFrame::information(name, function, qtVersion, QStringLiteral("SourceRemovePeriod"),
        QStringLiteral("Remove perios from source string"), 8);
}

QString SourceRemovePeriod::pluginSetting(QString&, QString& settingsFolder)
{
    // Separators read here apply from the next edit on; text already returned is not touched.
    separators = PluginFrame::readFieldSeparators(settingsFolder);
    return QStringLiteral("");
}

int SourceRemovePeriod::pluginOption(bool, int, QWidget*)
{
    return 0;
}

QString SourceRemovePeriod::edit(tagDataItems* record)
{
    // The record pointer is used without a test, so callers must pass a real record.
    const EditOutcome outcome
        = SourceEdits(separators).removePeriod(record->item[3], groupLetter(record->item[8]));
    setProperty(EditKeptProperty, outcome.kept);
    return outcome.text;
}
