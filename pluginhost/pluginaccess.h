#ifndef PLUGINACCESS_H
#define PLUGINACCESS_H

#include <QLibrary>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class PluginInterface;
class QObject;

// A plug-in library that PluginAccess::open loaded, in place of QPluginLoader: the library is
// loaded from the descriptor its checks read (a name under /proc/self/fd), which
// QPluginLoader would resolve back to the file's path. As with QPluginLoader, holders of one
// library share it, it stays loaded when a holder is dropped, and its root object goes when
// the last holder unloads it.
class PluginLoader
{
public:
    PluginLoader() = default;
    PluginLoader(const PluginLoader&) = delete;
    PluginLoader& operator=(const PluginLoader&) = delete;
    // The root object; null when nothing is loaded.
    QObject* instance() const;
    bool isLoaded() const;
    bool unload();
    QString errorString() const;
    // The name the library was loaded under.
    QString fileName() const;

private:
    friend class PluginAccess;
    bool load(const QString& name);

    QLibrary library;
    QPointer<QObject> root;
    QString error;
};

// Finding, checking and loading plug-in libraries. A library is used only when it is a
// regular file "lib*" that the loader takes for a library, lying directly in its kind
// folder (no link leading out of it), whose root object answers the interface
// identifier and its kind's interface name, answers the version check with a value that
// is not negative, and whose reported name in lower case after "lib" is its base name.
// Before any code is loaded, the file and its kind folder must be owned by the user or
// root and writable by nobody else, and the file's metadata must name the interface
// identifier, its kind folder and its file name. Every use checks this again, not only
// the listing.
class PluginAccess
{
public:
    // "ImportInterface", "ExportInterface", "EditInterface", "AddinInterface",
    // "DownloadInterface"; empty for an unknown kind.
    static QString interfaceName(const QString& kind);
    // The absolute, canonical path of PlugIns/<kind>; empty when it does not exist.
    static QString kindFolder(const QString& kind);
    // The canonical path of the plug-in folder; empty when it does not exist.
    static QString pluginsFolder();
    // True when path may be loaded as a plug-in of the kind folder (checks that load no code).
    static bool acceptableFile(const QString& kind, const QString& path);
    // Why path may not be loaded as a plug-in of the kind folder; empty when it may.
    static QString fileProblem(const QString& kind, const QString& path);
    // Whether a file is named as a plug-in library ("lib<name>.so").
    static bool looksLikePlugin(const QString& path);
    // The path of the import plug-in that a setting such as "import/libpubmed" names,
    // with the suffix of the plug-in that gave the setting; empty when the setting
    // would lead outside PlugIns/import.
    // problem, when given, says in a sentence why no path is answered.
    static QString readerPath(
        const QString& setting, const QString& suffix, QString* problem = nullptr);

    // Loads path into loader and checks it as a plug-in of kind. On success the library
    // stays loaded and the answer, name and description are filled; on failure the
    // loader is unloaded, null returned and problem says why. What is loaded is the very
    // file the checks read, through their descriptor; a file this user could rewrite in
    // place is loaded from a sealed copy in memory, so its code never changes while it
    // runs. A newer build is loaded at the next use.
    static PluginInterface* open(PluginLoader& loader, const QString& kind, const QString& path,
        int* answer = nullptr, QString* name = nullptr, QString* description = nullptr,
        QString* problem = nullptr);
    // Removes the private-copy folders of this user's programs that have surely ended (of
    // this boot, or of an earlier boot of this computer); the count removed. The first use
    // of a plug-in in a program calls it, before that program makes any folder of its own
    // (one only where the system gives no copy in memory).
    static int removeEndedCopies();
    // The root object's part for its kind's interface, or null.
    static void* kindInterface(QObject* root, const QString& kind);

    // Loads each acceptable plug-in of the kind folder in the order of their names, hands it
    // to visit and unloads it; every plug-in file refused is named in passedOver with why.
    // -1 when the folder is missing, else the count visited.
    using Visitor = std::function<void(const QString& path, PluginInterface* plugin, int answer,
        const QString& name, const QString& description)>;
    static int scan(const QString& kind, const Visitor& visit, QStringList* passedOver = nullptr);
    // "libname.so: why" as the passed-over lists show it.
    static QString passedOverLine(const QString& fileName, const QString& problem);
    // "The plugin libname.so cannot be used: why." as a use that refuses a plug-in says it.
    static QString refusal(const QString& path, const QString& problem);
};

#endif
