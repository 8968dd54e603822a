#ifndef SETFOLLOWER_H
#define SETFOLLOWER_H

#include "filestamp.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

// Watches the files of a data-file set that this window only reads, so that the window
// learns when another window or program changes them. The files are compared with the
// state they had when the list was last read from them: their identity, size, times and
// the records file's header. A change whose journal is still beside the set is not over
// yet and is reported as pending.
class SetFollower : public QObject
{
    Q_OBJECT

public:
    explicit SetFollower(QObject* parent = nullptr);

    // Starts following the set of the records file refPath; what the files hold now is
    // taken as what the list shows.
    void follow(const QString& refPath);
    void stop();
    bool following() const { return !refPath.isEmpty(); }
    // What the files hold now is what the list shows.
    void markLoaded();
    // Compared now, not when the watcher reports: the files differ from the loaded state.
    bool changedOnDisk() const;
    // A change of the set is under way (or was cut off): its journal holds it.
    bool changePending() const;

signals:
    // The files differ from the loaded state; told once the writes have paused briefly.
    void setChanged();

private:
    struct SetState {
        QVector<FileStamp> files;
        QByteArray header;
        // What lies beside the set and changes what an opening finds: its journal (gone
        // while the set says a writer had it) and a backup's switch.
        QVector<bool> beside;
        // The records file's identity, state and writer blocks, the writer's renewed time
        // apart: a writer renews that time while it holds the set, which is no change.
        QByteArray blocks;
        QByteArray renewal;
        bool operator==(const SetState& o) const
        {
            return files == o.files && header == o.header && beside == o.beside
                && blocks == o.blocks && renewal == o.renewal;
        }
        // Whether o differs from this by a renewal of the writer's time alone.
        bool sameButRenewal(const SetState& o) const;
    };
    SetState readState() const;
    void watchPaths();
    void noticed();
    void settled();

    QString refPath;
    QStringList filePaths;
    QStringList besidePaths;
    SetState loaded;
    QFileSystemWatcher* watcher = nullptr;
    QTimer settleTimer;
    QElapsedTimer firstNotice;
};

#endif
