#ifndef PROGRAMFOLDERS_H
#define PROGRAMFOLDERS_H

#include <QString>

// Fixes the program's folders once at start-up, before any settings are read: the
// settings folder (home + "/.vorn", created owner-only when missing), which holds
// "vorn.ini", and the default data folder (home + "/vorndata") where file choosers start.
// Returns the settings folder. The executable's path is not used.
QString setProgramData(const QString& programPath = QString());

#endif
