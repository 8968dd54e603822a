#ifndef FIXTURESYNCS_H
#define FIXTURESYNCS_H

#include "savefilecommit.h"

// While it lives, the store's syncs do not wait for the disk: a fixture is being made, no
// power is cut, and waiting proves nothing. An answer the test set itself (counting or
// failing syncs) stays in force. For tests that link the store.
class FixtureSyncs
{
public:
    FixtureSyncs()
        : earlier(syncOverride())
    {
        if (!earlier)
            setSyncOverride([](int) { return true; });
    }
    ~FixtureSyncs() { setSyncOverride(earlier); }
    FixtureSyncs(const FixtureSyncs&) = delete;
    FixtureSyncs& operator=(const FixtureSyncs&) = delete;

private:
    bool (*earlier)(int);
};

#endif
