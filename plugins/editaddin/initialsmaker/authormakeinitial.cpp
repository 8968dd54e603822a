/*
 * Rewrites a record's author names into the Initials form of AuthorNames. The constructor sets
 * default field separators, which pluginSetting() replaces with those read for the settings
 * folder, so it has to run before edit() for these to count.
 */
#include "authormakeinitial.h"

#include "authornames.h"
#include "pluginframe.h"

#include <QVariant>

AuthorMakeInitial::AuthorMakeInitial(QObject* parent)
    : QObject(parent)
    , separators(PluginFrame::defaultFieldSeparators())
{
}

int AuthorMakeInitial::pluginInformation(QString& name, QString& function, int qtVersion)
{
    return PluginFrame::information(name, function, qtVersion, QStringLiteral("AuthorMakeInitial"),
        QStringLiteral("Change author names to \"Name + Initial\""), 2);
}

QString AuthorMakeInitial::pluginSetting(QString&, QString& settingsFolder)
{
    separators = PluginFrame::readFieldSeparators(settingsFolder);
    return QStringLiteral("");
}

int AuthorMakeInitial::pluginOption(bool, int, QWidget*)
{
    return 0;
}

QString AuthorMakeInitial::edit(tagDataItems* record)
{
    // Built anew for each record, so separators changed by pluginSetting() apply from the next
    // call on.
    const EditOutcome outcome = AuthorNames(separators).edit(*record, AuthorNames::Initials);
    // The return value carries only the text; the kept part goes out as a property, which the next
    // edit() overwrites.
    setProperty(EditKeptProperty, outcome.kept);
    return outcome.text;
}
