#include "linkupdate.h"

#include "characters.h"
#include "linkfolders.h"
#include "linkmemo.h"
#include "pluginframe.h"
#include "pluginsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace
{
// Files a Memo line may never take away: the files of a data-file set (this one or
// another), and what a sub-folder of the link folder (another record's folder) holds.
bool linkFileTakeable(const QString& file, const QString& linkFolder, const QString& recordFolder)
{
    static const QStringList setSuffixes { QStringLiteral("ref"), QStringLiteral("ovf"),
        QStringLiteral("idx"), QStringLiteral("prt") };
    const QFileInfo info(file);
    if (setSuffixes.contains(info.suffix(), Qt::CaseInsensitive))
        return false;
    if (!LinkFolders::isInside(file, linkFolder) || LinkFolders::isInside(file, recordFolder))
        return true;
    return QFileInfo(info.canonicalPath()) == QFileInfo(QFileInfo(linkFolder).canonicalFilePath());
}
} // namespace

LinkUpdate::LinkUpdate(QObject* parent)
    : QObject(parent)
{
}

int LinkUpdate::pluginInformation(QString& name, QString& function, int qtVersion)
{
    return PluginFrame::information(name, function, qtVersion, QStringLiteral("LinkUpdate"),
        QStringLiteral("Update link registrations to the current standard (default) mode"),
        0x400);
}

QString LinkUpdate::pluginSetting(QString& dataFile, QString& settingsFolder)
{
    dataFolder = dataFile.isEmpty() ? QString() : strippedPath(dataFile);
    dataName = dataFile.isEmpty() ? QString() : LinkFolders::setName(dataFile);
    linkPath.clear();
    if (!settingsFolder.isEmpty()) {
        PluginSettings settings(settingsFolder);
        linkPath = settings.read(QStringLiteral("link"), QStringLiteral("linkPath"), QString())
                       .toString();
    }
    return QStringLiteral("");
}

int LinkUpdate::pluginOption(bool, int, QWidget*)
{
    return 0;
}

QString LinkUpdate::isLinkedFile(const QString& line) const
{
    return LinkMemo::linkedFile(line);
}

QString LinkUpdate::edit(tagDataItems* record)
{
    const QString memo = record->item[10];
    if (memo.isEmpty())
        return QString();
    const QStringList lines = LinkMemo::lines(memo);
    QStringList kept;
    const bool placeable = !dataName.isEmpty() && !dataFolder.isEmpty()
        && record->physicalNumber > 0;
    const QString linkFolder = dataFolder + QLatin1Char('/') + dataName + QStringLiteral("/link");
    const QString recordFolder = linkFolder + QLatin1Char('/')
        + LinkFolders::recordFolderName(dataName, record->physicalNumber);
    for (const QString& line : lines) {
        const QString path = isLinkedFile(line);
        if (path.isEmpty() || !placeable || !setEachLinkItem(path, linkFolder, recordFolder))
            kept << line;
    }
    return kept.join(QLatin1String("<br>"));
}

bool LinkUpdate::setEachLinkItem(
    const QString& path, const QString& linkFolder, const QString& recordFolder)
{
    const QString name = QFileInfo(path).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (!path.startsWith(QLatin1Char('/'))) {
        // A relative name is looked for only inside each folder: no "..", and no symbolic
        // link that leads out of the folder.
        struct Place {
            QString folder;
            bool move;
        };
        QList<Place> places { { linkFolder, true }, { parentDirectory(linkFolder), true } };
        if (!dataFolder.isEmpty())
            places.append({ dataFolder, true });
        for (const QString& folder : LinkFolders::linkPathFolders(linkPath))
            places.append({ folder, false });
        for (const Place& place : places) {
            const QString found = LinkFolders::confinedPath(place.folder, path);
            if (found.isEmpty())
                continue;
            if (!linkFileTakeable(found, linkFolder, recordFolder))
                return false;
            return copyLink(found, recordFolder, name, place.move,
                place.folder + QLatin1Char('/') + path);
        }
        return false;
    }
    // An absolute path is taken only from the data file's folder or a link-path folder.
    QStringList allowed { dataFolder };
    allowed << LinkFolders::linkPathFolders(linkPath);
    for (const QString& folder : allowed) {
        if (!folder.isEmpty() && LinkFolders::isInside(path, folder)) {
            if (!linkFileTakeable(path, linkFolder, recordFolder))
                return false;
            return copyLink(QFileInfo(path).canonicalFilePath(), recordFolder, name, false);
        }
    }
    return false;
}

// entry is the name the line gave (a symbolic link is removed as a link when moving);
// source is the regular file it stands for.
bool LinkUpdate::copyLink(const QString& source, const QString& folder, const QString& name,
    bool move, const QString& entry)
{
    const QFileInfo from(source);
    if (!from.isFile())
        return false;
    if (!makeDirectory(folder) || QFileInfo(folder).isSymLink())
        return false;
    const QString destination = folder + QLatin1Char('/') + name;
    // A link that already points at its place in the record folder is done as it is.
    const QString placed = QFileInfo(destination).canonicalFilePath();
    if (!placed.isEmpty() && placed == from.canonicalFilePath())
        return true;
    // The copy is made under a temporary name and then takes the destination's place, so
    // a failed copy leaves a file already there whole.
    const QString temporary = folder + QStringLiteral("/.") + name + QStringLiteral(".linkupdate");
    QFile::remove(temporary);
    if (!QFile::copy(source, temporary))
        return false;
    if (std::rename(QFile::encodeName(temporary).constData(),
            QFile::encodeName(destination).constData())
        != 0) {
        QFile::remove(temporary);
        return false;
    }
    if (move)
        QFile::remove(entry.isEmpty() ? source : entry);
    return true;
}

bool LinkUpdate::makeDirectory(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    if (info.exists() || info.isSymLink())
        return false;
    return QDir().mkpath(folder);
}

QString LinkUpdate::parentDirectory(const QString& path)
{
    return strippedPath(path);
}
