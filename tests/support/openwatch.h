#ifndef OPENWATCH_H
#define OPENWATCH_H

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

// A named pipe and a plain file that text from outside names, and a watch that notes any
// opening of either: a widget that read that text as HTML would load what an <img src=...>
// names (the pipe would block the test until its time limit).
class OpenWatch
{
public:
    OpenWatch()
    {
        pipe = folder.filePath(QStringLiteral("pipe"));
        file = folder.filePath(QStringLiteral("file.png"));
        QFile plain(file);
        if (!plain.open(QIODevice::WriteOnly) || plain.write("not an image") < 0)
            return;
        plain.close();
        if (mkfifo(QFile::encodeName(pipe).constData(), 0600) != 0)
            return;
        watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch < 0)
            return;
        if (inotify_add_watch(watch, QFile::encodeName(pipe).constData(), IN_OPEN) < 0
            || inotify_add_watch(watch, QFile::encodeName(file).constData(), IN_OPEN) < 0) {
            close(watch);
            watch = -1;
        }
    }
    ~OpenWatch()
    {
        if (watch >= 0)
            close(watch);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool ready() const { return watch >= 0; }
    // Whether the pipe or the file was opened since the last call.
    bool opened() const
    {
        inotify_event events[8];
        return read(watch, events, sizeof events) > 0;
    }
    // The markup with PIPE and FILE standing for the two paths; slashed: each "/" of the
    // paths as "&#47;", as a file name that cannot hold one spells it.
    QString markup(QString text, bool slashed = false) const
    {
        QString p = pipe;
        QString f = file;
        if (slashed) {
            p.replace(QLatin1Char('/'), QLatin1String("&#47;"));
            f.replace(QLatin1Char('/'), QLatin1String("&#47;"));
        }
        return text.replace(QStringLiteral("PIPE"), p).replace(QStringLiteral("FILE"), f);
    }

    QTemporaryDir folder;
    QString pipe;
    QString file;

private:
    int watch = -1;
};

#endif
