/*
 * Fills a three-column tree with one folder and everything below it, read in one go by recursion,
 * and turns picked entries back into paths. start empties the tree and hands the folder to
 * setFiles, which adds the matching files and calls itself for the sub-folders. The size column
 * doubles as a mark: folder rows leave it empty, and activated tells files from folders by that.
 * Paths are rebuilt from the names up the tree and from base, which start sets.
 */
#include "filewidget.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QRegularExpression>
#include <QStyle>

namespace
{
QIcon entryIcon(const QWidget* widget, bool folder)
{
    const QIcon icon(folder ? QStringLiteral(":/images/folder.png")
                            : QStringLiteral(":/images/file.png"));
    // A QIcon made from a missing resource need not be null, so the sizes it offers show whether
    // the image was loaded; without any, the style's own icon is used.
    if (!icon.availableSizes().isEmpty())
        return icon;
    return widget->style()->standardIcon(folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
}
} // namespace

FileWidget::FileWidget(QWidget* parent)
    : QTreeWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setColumnCount(3);
    setColumnWidth(0, 140);
    setColumnWidth(1, 70);
    setColumnWidth(2, 100);
    header()->setStretchLastSection(true);
    connect(this, &QTreeWidget::itemDoubleClicked, this, &FileWidget::activated);
}

// Returns the number of matching files in the whole tree, but selects only a file lying directly
// in folder: what the nested setFiles calls return is not used. With matches in sub-folders alone
// the count is above 0 and nothing is selected.
int FileWidget::start(const QString& folder, const QString& pattern)
{
    fileCount = 0;
    base = folder;
    clear();
    listing.clear();
    QTreeWidgetItem* first = setFiles(nullptr, folder, pattern);
    if (first) {
        setCurrentItem(first);
        first->setSelected(true);
    }
    return fileCount;
}

QTreeWidgetItem* FileWidget::setFiles(QTreeWidgetItem* parent, const QString& folder,
    const QString& pattern)
{
    const QFileInfo self(folder);
    // A folder reached through a symbolic link, or one already being listed, is not
    // listed: the tree never leaves the folder it shows and never loops.
    if (self.isSymLink() || !self.isDir())
        return nullptr;
    const QString canonical = self.canonicalFilePath();
    if (canonical.isEmpty() || listing.contains(canonical))
        return nullptr;
    // listing holds just the folders on the way down to this one, each taken out again when its
    // own listing ends.
    listing.insert(canonical);

    const QDir dir(folder);
    // QDir::System also brings in links whose target is missing; they are shown with size 0.
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    QList<QFileInfo> files;
    QList<QFileInfo> folders;
    for (const QFileInfo& info : entries) {
        if (info.isHidden() || info.fileName().startsWith(QLatin1Char('.')))
            continue;
        if (info.isDir() && !info.isSymLink())
            folders << info;
        else if (info.isFile() || info.isSymLink())
            files << info;
    }
    QTreeWidgetItem* first = nullptr;
    for (const QFileInfo& info : files) {
        if (!validate(info.fileName(), pattern))
            continue;
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
        item->setText(0, info.fileName());
        item->setIcon(0, entryIcon(this, false));
        const qint64 size = info.isSymLink() && !info.isFile() ? 0 : info.size();
        item->setText(1, QStringLiteral("%1 ").arg(size));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(2,
            info.lastModified().toLocalTime().toString(QStringLiteral("yyyy/MM/dd hh:mm")));
        ++fileCount;
        if (!first)
            first = item;
    }
    // Folders come after the files and are added even when nothing in them matches the pattern.
    for (const QFileInfo& info : folders) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
        item->setText(0, info.fileName());
        item->setIcon(0, entryIcon(this, true));
        setFiles(item, folder + QLatin1Char('/') + info.fileName(), pattern);
    }
    listing.remove(canonical);
    return first;
}

// The converted wildcard is anchored, so the whole name must match, with letter case respected:
// "*.txt" takes "a.txt" but not "a.txt.bak" or "A.TXT".
bool FileWidget::validate(const QString& name, const QString& pattern)
{
    const QRegularExpression expression(QRegularExpression::wildcardToRegularExpression(pattern));
    return expression.isValid() && expression.match(name).hasMatch();
}

// Puts the parents' names, then base, in front of the item's own name: base "/data", folder "sub"
// and file "a.png" give "/data/sub/a.png". A null item gives an empty string.
QString FileWidget::getFileName(QTreeWidgetItem* item) const
{
    if (!item)
        return QString();
    QString path = item->text(0);
    for (QTreeWidgetItem* up = item->parent(); up; up = up->parent()) {
        const QString text = up->text(0);
        if (text.isEmpty())
            continue;
        path = (text.endsWith(QLatin1Char('/')) ? text : text + QLatin1Char('/')) + path;
    }
    if (!base.isEmpty())
        path = (base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/')) + path;
    return path;
}

QStringList FileWidget::result() const
{
    QStringList paths;
    for (QTreeWidgetItem* item : selectedItems())
        paths << getFileName(item);
    return paths;
}

QString FileWidget::currentItemText() const
{
    return currentItem() ? currentItem()->text(0) : QString();
}

void FileWidget::removeCurrentItem()
{
    // Deleting an item takes it and its children out of the tree; with no current item this does
    // nothing.
    delete currentItem();
}

void FileWidget::activated(QTreeWidgetItem* item, int)
{
    if (!item)
        return;
    // A file's size text is never empty, not even for size 0, where it is "0 " with the closing
    // space.
    if (!item->text(1).isEmpty())
        emit accepted();
    else
        item->setExpanded(true);
}
