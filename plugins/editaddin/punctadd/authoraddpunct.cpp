/*
 * Adds periods to initials in author and editor names through AuthorNames, with the separators
 * from the last pluginSetting call.
 */
#include "authoraddpunct.h"

#include "authornames.h"
#include "pluginframe.h"

#include <QVariant>

AuthorAddPunct::AuthorAddPunct(QObject* parent)
    : QObject(parent)
    , separators(PluginFrame::defaultFieldSeparators())
{
}

int AuthorAddPunct::pluginInformation(QString& name, QString& function, int qtVersion)
{
    return PluginFrame::information(name, function, qtVersion, QStringLiteral("AuthorAddPunct"),
        QStringLiteral("Add punctuations in author names"), 2);
}

QString AuthorAddPunct::pluginSetting(QString&, QString& settingsFolder)
{
    separators = PluginFrame::readFieldSeparators(settingsFolder);
    return QStringLiteral("");
}

int AuthorAddPunct::pluginOption(bool, int, QWidget*)
{
    return 0;
}

QString AuthorAddPunct::edit(tagDataItems* record)
{
    // "Smith JA" becomes "Smith J.A." and "Smith J-P" becomes "Smith J.-P."; a record whose item 8
    // starts with K comes back unchanged, without a reason in kept.
    const EditOutcome outcome = AuthorNames(separators).edit(*record, AuthorNames::AddPunct);
    setProperty(EditKeptProperty, outcome.kept);
    return outcome.text;
}
