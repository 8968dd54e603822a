/*
 * Supplies the building blocks of the file choosers: listing a folder, moving between folders,
 * filtering by file type and filling the tree, plus a probe that recognises data files by their
 * header. The functions keep no state; the caller holds the current folder and passes it in. A
 * chooser begins with startChooser, then calls showFiles for each folder, which runs listFiles
 * over entries and makes the first file current. File and folder items are told apart by column 1
 * alone, so addFileItem, addFolderItem and isFileItem must agree on it.
 */
#include "folderbrowsing.h"

#include "characters.h"
#include "dataitems.h"
#include "filechooser.h"
#include "refheader.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeWidget>
#include <algorithm>

namespace FolderBrowsing
{

QFileInfoList entries(const QString& folder)
{
    QFileInfoList found;
    // QDir takes an empty path as the current directory, which would list an unrelated folder.
    if (folder.isEmpty())
        return found;
    const QFileInfoList all = QDir(folder).entryInfoList(
        QDir::AllDirs | QDir::Files | QDir::Drives | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& info : all) {
        // Unix already hides such folders, but on Windows a leading dot does not hide anything, so
        // the name is tested as well.
        if (info.isDir() && info.fileName().startsWith(QLatin1Char('.')))
            continue;
        found.append(info);
    }
    // Plain code-unit order, so that "Zeta" comes before "alpha" whatever the locale.
    std::stable_sort(found.begin(), found.end(), [](const QFileInfo& a, const QFileInfo& b) {
        // When just one of the two is a folder, the file comes first: the result is true exactly
        // when b is the folder.
        if (a.isDir() != b.isDir())
            return b.isDir();
        return a.fileName() < b.fileName();
    });
    return found;
}

QString entryPath(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    // The root already ends in a slash: "/" and "a.ref" give "/a.ref", not "//a.ref".
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

// Walks from the item up to the top level, putting each ancestor in front. In a flat list there is
// no ancestor: folder "/data" and item "a.ref" give "/data/a.ref". Item "b" below "sub" gives
// "/data/sub/b".
QString itemPath(const QString& folder, const QTreeWidgetItem* item)
{
    QString path = item->text(0);
    for (const QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent()) {
        const QString text = up->text(0);
        if (text.isEmpty())
            continue;
        path = (text.endsWith(QLatin1Char('/')) ? text : text + QLatin1Char('/')) + path;
    }
    return entryPath(folder, path);
}

QString parentFolder(const QString& folder)
{
    QDir dir(folder);
    // The empty test matters because QDir would treat an empty path as the current directory and
    // go up from there. cdUp also fails when the parent does not exist.
    if (folder.isEmpty() || dir.isRoot() || !dir.cdUp())
        return QString();
    return dir.absolutePath();
}

QString startFolder(const QString& folder)
{
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return QDir::cleanPath(documents);
    return QDir::homePath();
}

QString askFolder(QWidget* parent, const QString& title, const QString& start)
{
    const QString answer = FileChooser::getExistingDirectory(
        parent, title, start, FileChooser::ShowDirsOnly | FileChooser::DontResolveSymlinks);
    return QDir::fromNativeSeparators(answer);
}

QTreeWidgetItem* addFolderItem(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& name)
{
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, name);
    item->setIcon(0, QIcon(QStringLiteral(":/images/folder.png")));
    return item;
}

bool isFileItem(const QTreeWidgetItem* item)
{
    return item != nullptr && !item->text(1).isEmpty();
}

// "Rich text file (*.rtf)" gives "rtf", and "(*.*)" gives "*". A text without either marker gives
// an empty extension, which fitsType matches with no file.
QString typeExtension(const QString& fileType)
{
    const QString marker = QStringLiteral("(*.");
    const int start = fileType.indexOf(marker);
    if (start < 0)
        return fileType.contains(QLatin1String("(*)")) ? QStringLiteral("*") : QString();
    const QString rest = fileType.mid(start + marker.size());
    const int end = rest.indexOf(QLatin1Char(')'));
    return end < 0 ? rest : rest.left(end);
}

bool fitsType(const QFileInfo& file, const QString& extension)
{
    // "htm *.html": a type of several extensions.
    const QString suffix = file.suffix().toLower();
    // "htm *.html" is split into "htm" and "*.html"; the second loses its "*." and both are then
    // compared alike.
    for (QString one : extension.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (one.startsWith(QLatin1String("*.")))
            one = one.mid(2);
        if (one == QLatin1String("*") || one == suffix)
            return true;
    }
    return false;
}

QTreeWidgetItem* addFileItem(QTreeWidget* tree, QTreeWidgetItem* parent, const QFileInfo& file)
{
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, file.fileName());
    // Even an empty file gets the text "0 ", so column 1 is never blank and isFileItem recognises
    // the entry.
    item->setText(1, QStringLiteral("%1 ").arg(file.size()));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(2, file.lastModified().toString(QStringLiteral("yy/MM/dd hh:mm")));
    return item;
}

int validCharacterCode(int code)
{
    return code >= 0 && code < getCodecNames().size() ? code : 0;
}

void makeCurrent(QTreeWidget* tree, QTreeWidgetItem* item)
{
    if (item == nullptr)
        return;
    tree->setCurrentItem(item);
    item->setSelected(true);
}

// Adds to the tree without clearing it. Folders are listed whatever the extension, so that the
// user can still enter them, but they are never returned as the first entry.
QTreeWidgetItem* listFiles(
    QTreeWidget* tree, QTreeWidgetItem* parent, const QString& folder, const QString& extension)
{
    QTreeWidgetItem* first = nullptr;
    for (const QFileInfo& info : entries(folder)) {
        if (info.isDir()) {
            addFolderItem(tree, parent, info.fileName());
            continue;
        }
        if (!fitsType(info, extension))
            continue;
        QTreeWidgetItem* item = addFileItem(tree, parent, info);
        if (first == nullptr)
            first = item;
    }
    return first;
}

void showFiles(QTreeWidget* tree, QLineEdit* edit, const QString& folder, const QString& extension,
    bool waitCursor)
{
    edit->setText(folder);
    // Deletes all items, so callers must not use an item pointer taken before this call.
    tree->clear();
    tree->reset();
    // Override cursors are stacked, so each one set here needs its restore below.
    if (waitCursor)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    makeCurrent(tree, listFiles(tree, nullptr, folder, extension));
    if (waitCursor)
        QApplication::restoreOverrideCursor();
}

// Meant to run before the chooser's signals are connected, since filling the type box changes its
// current index.
QString startChooser(QDialog* dialog, const QString& caption, const QString& folder,
    QLineEdit* edit, QComboBox* typeBox, const QStringList& fileTypes, int fileType,
    QTreeWidget* tree, int nameWidth)
{
    dialog->setWindowTitle(caption);
    // A folder that is given is used unchanged, without a check that it exists; startFolder only
    // steps in for an empty one.
    const QString start = folder.isEmpty() ? startFolder(folder) : folder;
    edit->setText(start);
    typeBox->addItems(fileTypes);
    typeBox->setCurrentIndex(fileType >= 0 && fileType < fileTypes.size() ? fileType : 0);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setColumnWidth(0, nameWidth);
    tree->setColumnWidth(1, 60);
    tree->setColumnWidth(2, 250);
    return start;
}

QString folderAbove(const QString& folder)
{
    const QString parent = parentFolder(folder);
    if (parent.isEmpty())
        QApplication::beep();
    return parent;
}

// The buttons are handed back through the reference parameters, without texts, which the caller
// sets. The returned row has no parent until the caller adds it to a layout.
QHBoxLayout* buttonRow(
    QDialog* dialog, QPushButton*& help, QPushButton*& goUp, QPushButton*& cancel, QPushButton*& ok)
{
    ok = new QPushButton(dialog);
    ok->setDefault(true);
    goUp = new QPushButton(dialog);
    goUp->setIcon(QIcon(QStringLiteral(":/images/upfolder.png")));
    goUp->setAutoDefault(false);
    cancel = new QPushButton(dialog);
    help = new QPushButton(dialog);
    auto* row = new QHBoxLayout;
    row->addWidget(help);
    row->addWidget(goUp);
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(ok);
    return row;
}

} // namespace FolderBrowsing

// On failure comment is left untouched, so a caller must look at the result first.
int probeDataFile(const QString& path, QString* comment)
{
    // Only regular files: opening a pipe or a device could block or never end.
    if (!QFileInfo(path).isFile())
        return -1;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // A short file is read as far as it goes; what is missing counts as zero.
    QByteArray bytes = file.read(RefHeaderLength);
    if (bytes.isEmpty())
        return -1;
    // Pads the header to its full length, so that fromBytes does not read past the end of a short
    // file.
    bytes.append(QByteArray(RefHeaderLength - bytes.size(), '\0'));
    const RefHeader header = RefHeader::fromBytes(bytes.constData());
    if (RefHeader::fieldText(header.signature, 12) != refDataFile())
        return -1;
    if (comment != nullptr)
        *comment = RefHeader::fieldText(header.comment, 36);
    // Deleted records are included in the header's record count: 120 with 20 deleted gives 100
    // active ones.
    return int(header.recordCount) - int(header.deletedCount);
}
