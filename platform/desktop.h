#ifndef DESKTOP_H
#define DESKTOP_H

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

// Opening URLs and documents with the desktop, starting processes (always with an
// argument list, never a shell string) and putting files in the desktop's trash. Tests
// replace all three.
class Desktop
{
public:
    using UrlHandler = std::function<bool(const QUrl&)>;
    using ProcessHandler = std::function<bool(const QString&, const QStringList&)>;
    using TrashHandler = std::function<bool(const QString&, QString*)>;

    static bool openUrl(const QUrl& url);
    static bool startDetached(const QString& program, const QStringList& arguments);
    // Moves the file or folder at path (a symbolic link as a link) to the desktop's trash,
    // from which the user can restore it: false with the reason when there is no trash for
    // it or the move failed, and then path is as it was.
    static bool moveToTrash(const QString& path, QString* reason = nullptr);

    static void setUrlHandler(UrlHandler handler);
    static void setProcessHandler(ProcessHandler handler);
    static void setTrashHandler(TrashHandler handler);
};

#endif
