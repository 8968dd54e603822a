/*
 * Picks a file by name and age from a given folder, and supplies a fixed web address; neither
 * function keeps state.
 */
#include "mainwindowhelpers.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

QString personalMemoFile(const QString& settingsFolder)
{
    // QDir takes an empty path as the current directory, whose files would otherwise be searched.
    if (settingsFolder.isEmpty())
        return QString();
    const QDir folder(settingsFolder);
    const QStringList names
        = { QStringLiteral("vorn.pdf"), QStringLiteral("vorn.doc"), QStringLiteral("vorn.txt") };
    // QDir::Time sorts newest first and remove_if keeps that order, so the first entry left is the
    // newest.
    QFileInfoList memos = folder.entryInfoList(names, QDir::Files | QDir::Hidden, QDir::Time);
    // The name filter ignores case on some systems; the names are exact.
    memos.erase(std::remove_if(memos.begin(), memos.end(),
                    [&names](const QFileInfo& info) { return !names.contains(info.fileName()); }),
        memos.end());
    return memos.isEmpty() ? QString() : memos.first().absoluteFilePath();
}

QString homepageAddress()
{
    return QStringLiteral("https://vorn.example.org/");
}
