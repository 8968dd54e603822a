#ifndef EUTILSCONFIG_H
#define EUTILSCONFIG_H

#include <QString>
#include <QUrl>

// Where the PubMed add-ins send their requests: settings group "pubmed" of the settings
// file in the user's settings folder.
struct EutilsConfig {
    QString searchAddress;
    QString fetchAddress;
    QString showAddress;
    QString email;
    int timeoutSeconds = 30;

    static EutilsConfig defaults();
    // Reads the group from vorn.ini in the folder; an empty folder means ~/.vorn.
    static EutilsConfig load(const QString& settingsFolder = QString());

    // The address as a URL when it may be used: https, or http only to this machine
    // (127.0.0.1 or localhost). Otherwise an invalid URL and the reason in *why.
    static QUrl checkedAddress(const QString& address, QString* why);
};

#endif
