#ifndef SECRETSTORE_H
#define SECRETSTORE_H

#include <QString>

// Where secrets such as the proxy password are kept instead of the settings file: the
// desktop's secret store. Tests install their own store.
class SecretStore
{
public:
    enum Result {
        Done, // the store answered and did what was asked
        NotFound, // the store answered: no secret under that key
        Unavailable // no store answered (none running, refused, or too slow)
    };

    virtual ~SecretStore() = default;
    virtual Result read(const QString& key, QString* secret) = 0;
    virtual Result write(const QString& key, const QString& secret) = 0;
    virtual Result remove(const QString& key) = 0;

    // The store in use: the one installed, else the desktop's.
    static SecretStore* current();
    // Installs a store (not owned); null returns to the desktop's.
    static void setCurrent(SecretStore* store);
    // How long a call waits for the desktop's store before it counts as unavailable.
    static void setTimeout(int milliseconds);
};

#endif
