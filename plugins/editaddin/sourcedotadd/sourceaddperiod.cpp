/*
 * Passes the Source text to SourceEdits to have periods added to the journal name, and returns the
 * new text while the accompanying note goes into a property.
 */
#include "sourceaddperiod.h"

#include "pluginframe.h"
#include "sourceedits.h"

#include <QVariant>

SourceAddPeriod::SourceAddPeriod(QObject* parent)
    : QObject(parent)
    , separators(PluginFrame::defaultFieldSeparators())
{
}

int SourceAddPeriod::pluginInformation(QString& name, QString& function, int qtVersion)
{
    return PluginFrame::information(name, function, qtVersion, QStringLiteral("SourceAddPeriod"),
        QStringLiteral("Add periods in source string"), 8);
}

QString SourceAddPeriod::pluginSetting(QString&, QString& settingsFolder)
{
    separators = PluginFrame::readFieldSeparators(settingsFolder);
    return QStringLiteral("");
}

int SourceAddPeriod::pluginOption(bool, int, QWidget*)
{
    return 0;
}

QString SourceAddPeriod::edit(tagDataItems* record)
{
    const EditOutcome outcome
        = SourceEdits(separators).addPeriod(record->item[3], groupLetter(record->item[8]));
    // The return value has room for the text alone, so kept travels as a property of this object
    // and must be read before the next edit overwrites it.
    setProperty(EditKeptProperty, outcome.kept);
    return outcome.text;
}
