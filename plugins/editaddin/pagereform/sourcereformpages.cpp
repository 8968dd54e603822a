/*
 * Rewrites the page range of one Source text through SourceEdits, using the separators that
 * pluginSetting stored, and hands back the text with a note in a property.
 */
#include "sourcereformpages.h"

#include "pluginframe.h"
#include "sourceedits.h"

#include <QVariant>

SourceReformPages::SourceReformPages(QObject* parent)
    : QObject(parent)
    , separators(PluginFrame::defaultFieldSeparators())
{
}

int SourceReformPages::pluginInformation(QString& name, QString& function, int qtVersion)
{
    return PluginFrame::information(name, function, qtVersion, QStringLiteral("SourceReformPages"),
        QStringLiteral("Reform pages to the style like 123-134"), 8);
}

QString SourceReformPages::pluginSetting(QString&, QString& settingsFolder)
{
    // Replaces the defaults set at construction, so a call to edit before this one works with
    // those defaults.
    separators = PluginFrame::readFieldSeparators(settingsFolder);
    return QStringLiteral("");
}

int SourceReformPages::pluginOption(bool, int, QWidget*)
{
    return 0;
}

QString SourceReformPages::edit(tagDataItems* record)
{
    // Item 3 is the text to rewrite; of item 8 only its group letter is passed on.
    const EditOutcome outcome
        = SourceEdits(separators).reformPages(record->item[3], groupLetter(record->item[8]));
    setProperty(EditKeptProperty, outcome.kept);
    return outcome.text;
}
