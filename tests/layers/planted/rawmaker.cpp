// A folder made with the maker's umask beside a set: the scan of makers names this line.
#include <QDir>

bool makeLinkFolder(const QString& folder)
{
    return QDir().mkpath(folder);
}
