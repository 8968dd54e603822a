// A loader that goes around the plug-in checks; the scan must name it.
#include <QPluginLoader>

QObject* rawLoad(const QString& path)
{
    QPluginLoader loader(path);
    return loader.instance();
}
