/*
 * Takes the periods out of given names and initials through AuthorNames, leaving the family name
 * as written.
 */
#include "authorremovepunct.h"

#include "authornames.h"
#include "pluginframe.h"

#include <QVariant>

AuthorRemovePunct::AuthorRemovePunct(QObject* parent)
    : QObject(parent)
    , separators(PluginFrame::defaultFieldSeparators())
{
}

int AuthorRemovePunct::pluginInformation(QString& name, QString& function, int qtVersion)
{
    return PluginFrame::information(name, function, qtVersion, QStringLiteral("AuthorRemovePunct"),
        QStringLiteral("Remove periods in initials"), 2);
}

QString AuthorRemovePunct::pluginSetting(QString&, QString& settingsFolder)
{
    separators = PluginFrame::readFieldSeparators(settingsFolder);
    return QStringLiteral("");
}

int AuthorRemovePunct::pluginOption(bool, int, QWidget*)
{
    return 0;
}

QString AuthorRemovePunct::edit(tagDataItems* record)
{
    // In a list separated by semicolons "St. John, J.-P." becomes "St. John, J-P": the part before
    // the comma keeps its period, and hyphens stay.
    const EditOutcome outcome = AuthorNames(separators).edit(*record, AuthorNames::RemovePunct);
    // Set on every call, so the reason from an earlier record does not linger.
    setProperty(EditKeptProperty, outcome.kept);
    return outcome.text;
}
