#include "desktop.h"

#include <QDesktopServices>
#include <QProcess>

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

void Desktop::setUrlHandler(UrlHandler handler)
{
    urlHandler() = std::move(handler);
}

void Desktop::setProcessHandler(ProcessHandler handler)
{
    processHandler() = std::move(handler);
}
