#include "desktop.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

static Desktop::UrlHandler& urlHandler()
{
    static Desktop::UrlHandler handler;
    return handler;
}

static Desktop::ProcessHandler& processHandler()
{
    static Desktop::ProcessHandler handler;
    return handler;
}

static Desktop::TrashHandler& trashHandler()
{
    static Desktop::TrashHandler handler;
    return handler;
}

bool Desktop::openUrl(const QUrl& url)
{
    if (urlHandler())
        return urlHandler()(url);
    return QDesktopServices::openUrl(url);
}

bool Desktop::startDetached(const QString& program, const QStringList& arguments)
{
    if (processHandler())
        return processHandler()(program, arguments);
    return QProcess::startDetached(program, arguments);
}

bool Desktop::moveToTrash(const QString& path, QString* reason)
{
    if (trashHandler())
        return trashHandler()(path, reason);
    // The home trash lives in the user's data folder, which a new account may not have
    // yet; the trash itself is made as it is needed.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QFile file(path);
    if (file.moveToTrash())
        return true;
    if (reason)
        *reason = file.errorString();
    return false;
}

void Desktop::setUrlHandler(UrlHandler handler)
{
    urlHandler() = std::move(handler);
}

void Desktop::setProcessHandler(ProcessHandler handler)
{
    processHandler() = std::move(handler);
}

void Desktop::setTrashHandler(TrashHandler handler)
{
    trashHandler() = std::move(handler);
}
