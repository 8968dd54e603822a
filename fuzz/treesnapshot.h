#ifndef TREESNAPSHOT_H
#define TREESNAPSHOT_H

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

// Every entry below folder (hidden ones too) but skip, by relative path: a file's bytes, a
// link's text or "<folder>", so that two looks tell whether anything changed.
inline QMap<QString, QByteArray> treeSnapshot(const QString& folder, const QString& skip = QString())
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path == skip)
            continue;
        const QFileInfo info(path);
        QFile file(path);
        entries.insert(QDir(folder).relativeFilePath(path),
            info.isSymLink()                     ? "-> " + info.symLinkTarget().toUtf8()
                : info.isDir()                   ? QByteArray("<folder>")
                : file.open(QIODevice::ReadOnly) ? file.readAll()
                                                 : QByteArray("<unreadable>"));
    }
    return entries;
}

#endif
