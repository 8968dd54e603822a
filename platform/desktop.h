#ifndef DESKTOP_H
#define DESKTOP_H

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

// Opening URLs and documents with the desktop, and starting processes (always with an
// argument list, never a shell string). Tests replace both.
class Desktop {
public:
    using UrlHandler = std::function<bool(const QUrl&)>;
    using ProcessHandler = std::function<bool(const QString&, const QStringList&)>;

    static bool openUrl(const QUrl& url);
    static bool startDetached(const QString& program, const QStringList& arguments);

    static void setUrlHandler(UrlHandler handler);
    static void setProcessHandler(ProcessHandler handler);
};

#endif
