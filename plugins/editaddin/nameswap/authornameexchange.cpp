/*
 * Turns author and editor names round, given names before the family name, by passing the record
 * to AuthorNames with the separators pluginSetting read last, or the defaults before that.
 */
#include "authornameexchange.h"

#include "authornames.h"
#include "pluginframe.h"

#include <QVariant>

AuthorNameExchange::AuthorNameExchange(QObject* parent)
    : QObject(parent)
    , separators(PluginFrame::defaultFieldSeparators())
{
}

int AuthorNameExchange::pluginInformation(QString& name, QString& function, int qtVersion)
{
    return PluginFrame::information(name, function, qtVersion, QStringLiteral("AuthorNameExchange"),
        QStringLiteral("Exchange the first and the last aurthor names"), 2);
}

QString AuthorNameExchange::pluginSetting(QString&, QString& settingsFolder)
{
    separators = PluginFrame::readFieldSeparators(settingsFolder);
    return QStringLiteral("");
}

int AuthorNameExchange::pluginOption(bool, int, QWidget*)
{
    return 0;
}

QString AuthorNameExchange::edit(tagDataItems* record)
{
    // "Smith JA" becomes "JA Smith"; if one name cannot be turned, the whole item comes back as it
    // was, with the reason in kept.
    const EditOutcome outcome = AuthorNames(separators).edit(*record, AuthorNames::Exchange);
    setProperty(EditKeptProperty, outcome.kept);
    return outcome.text;
}
