/*
 * Supplies the addresses, email and timeout for PubMed requests, starting from built-in values
 * that the user's settings may replace one by one. Loading does not judge the addresses, so a
 * refused one is still stored. The check comes when an address is about to be used, as
 * Query::start does before it builds its request.
 */
#include "eutilsconfig.h"

#include "pluginsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

EutilsConfig EutilsConfig::defaults()
{
    EutilsConfig config;
    config.searchAddress
        = QStringLiteral("https://eutils.ncbi.nlm.nih.gov/entrez/eutils/esearch.fcgi");
    config.fetchAddress
        = QStringLiteral("https://eutils.ncbi.nlm.nih.gov/entrez/eutils/efetch.fcgi");
    config.showAddress = QStringLiteral("https://www.ncbi.nlm.nih.gov/sites/entrez");
    return config;
}

EutilsConfig EutilsConfig::load(const QString& settingsFolder)
{
    const QString folder
        = settingsFolder.isEmpty() ? QDir::homePath() + QStringLiteral("/.vorn") : settingsFolder;
    EutilsConfig config = defaults();
    // Without a settings file the built-in values stand, and the settings object is not even
    // created.
    if (!QFileInfo::exists(folder + QLatin1Char('/') + settingsFileName()))
        return config;
    PluginSettings settings(folder);
    const QString group = QStringLiteral("pubmed");
    // A value that is missing or only blanks gives the fallback, so an emptied entry cannot wipe
    // out a built-in address.
    auto text = [&](const char* key, const QString& fallback) {
        const QString value
            = settings.read(group, QLatin1String(key), fallback).toString().trimmed();
        return value.isEmpty() ? fallback : value;
    };
    config.searchAddress = text("searchAddress", config.searchAddress);
    config.fetchAddress = text("fetchAddress", config.fetchAddress);
    config.showAddress = text("showAddress", config.showAddress);
    config.email = text("email", QString());
    bool ok = false;
    // Read as text so that a malformed number is noticed through ok: "7200" becomes 3600, while
    // "45s" or "-5" gives 30.
    const int seconds = settings.read(group, QStringLiteral("timeout"), 30).toString().toInt(&ok);
    // A timeout of zero or less would mean no limit at all; an hour is the most.
    config.timeoutSeconds = ok && seconds > 0 ? qMin(seconds, 3600) : 30;
    return config;
}

QUrl EutilsConfig::checkedAddress(const QString& address, QString* why)
{
    // Strict parsing makes a malformed address invalid instead of repairing it.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const QString host = url.host().toLower();
    // The host is compared whole, so "localhost.example.org" over http is refused.
    if (url.isValid() && !host.isEmpty()
        && (scheme == QLatin1String("https")
            || (scheme == QLatin1String("http")
                && (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost"))))) {
        return url;
    }
    if (why) {
        *why = QCoreApplication::translate("EutilsConfig",
            "The address \"%1\" is refused: only https addresses may be used (plain "
            "http only to 127.0.0.1 or localhost).\nCorrect it in the settings group "
            "\"pubmed\".")
                   .arg(address);
    }
    return QUrl();
}
