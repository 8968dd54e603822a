#ifndef FOLDERBROWSING_H
#define FOLDERBROWSING_H

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QFileInfoList>
#include <QPushButton>
#include <QString>
#include <QTreeWidget>

class QHBoxLayout;
class QLineEdit;
class QWidget;

// How the program's own choosers walk the file system: one folder at a time, listed
// flat, files before folders. The data-file chooser, the read and write choosers and
// the later folder lists all browse this way.
namespace FolderBrowsing
{
// The entries of folder to list: files and folders (hidden ones and folders whose name
// begins with "." left out), files first, each group by name in character-code order.
QFileInfoList entries(const QString& folder);

// The full path of an entry named name in folder.
QString entryPath(const QString& folder, const QString& name);

// The path that a list entry stands for: its own text after the texts of its ancestors
// and the current folder.
QString itemPath(const QString& folder, const QTreeWidgetItem* item);

// The folder above folder; empty at the root or when there is none.
QString parentFolder(const QString& folder);

// folder made absolute when it is an existing folder; else the user's documents folder
// (the home folder when there is none).
QString startFolder(const QString& folder);

// Asks for another folder with the system chooser (folders only, links kept as they
// are); empty when cancelled. Separators come back as "/".
QString askFolder(QWidget* parent, const QString& title, const QString& start);

// A folder entry of the list.
QTreeWidgetItem* addFolderItem(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& name);

// Whether a list entry stands for a file: column 1 holds something.
bool isFileItem(const QTreeWidgetItem* item);

// The extension of a file type "Description (*.ext)": the text after "(*." up to the
// next ")" ("htm *.html" for "(*.htm *.html)"); "*" stands for every file, also for
// "Description (*)".
QString typeExtension(const QString& fileType);

// Whether a file fits the extension: "*", or its suffix in lower case equals it (or one
// of several, separated by blanks).
bool fitsType(const QFileInfo& file, const QString& extension);

// A file entry of the read and write choosers: name, size as "%1 ", modification time.
QTreeWidgetItem* addFileItem(QTreeWidget* tree, QTreeWidgetItem* parent, const QFileInfo& file);

// An index into the character-code list: one outside it gives the first entry.
int validCharacterCode(int code);

// Makes item (may be null) the list's current and selected entry; null leaves none.
void makeCurrent(QTreeWidget* tree, QTreeWidgetItem* item);

// The read and write choosers' listing: the folders of folder and its files that fit the
// extension, below parent; returns the first file entry, or null.
QTreeWidgetItem* listFiles(
    QTreeWidget* tree, QTreeWidgetItem* parent, const QString& folder, const QString& extension);
// Shows folder in edit and lists it afresh with listFiles, its first file current; the
// wait cursor shows meanwhile when waitCursor is set.
void showFiles(QTreeWidget* tree, QLineEdit* edit, const QString& folder, const QString& extension,
    bool waitCursor);
// The read and write choosers' start: the caption as title, the start folder shown in edit
// (folder, or startFolder's place when it is empty), the file types with fileType current
// (the first when out of range), a one-entry list whose name column is nameWidth wide.
// Returns the start folder.
QString startChooser(QDialog* dialog, const QString& caption, const QString& folder,
    QLineEdit* edit, QComboBox* typeBox, const QStringList& fileTypes, int fileType,
    QTreeWidget* tree, int nameWidth);

// Connects the read or write chooser's buttons, list and type box to its slots.
template <class Chooser> void connectChooser(Chooser* chooser, void (Chooser::*typeChanged)(int))
{
    QObject::connect(
        chooser->okButton, &QPushButton::clicked, chooser, qOverload<>(&Chooser::activated));
    QObject::connect(
        chooser->directoryButton, &QAbstractButton::clicked, chooser, &Chooser::newDirectory);
    QObject::connect(chooser->goUpButton, &QPushButton::clicked, chooser, &Chooser::goUp);
    QObject::connect(chooser->cancelButton, &QPushButton::clicked, chooser, &QDialog::reject);
    QObject::connect(chooser->helpButton, &QPushButton::clicked, chooser, &Chooser::help);
    QObject::connect(chooser->treeWidget, &QTreeWidget::itemDoubleClicked, chooser,
        qOverload<QTreeWidgetItem*, int>(&Chooser::activated));
    QObject::connect(chooser->fileTypeBox, qOverload<int>(&QComboBox::currentIndexChanged), chooser,
        typeChanged);
}

// The folder above folder for the choosers' Go up; beeps and gives an empty text when
// there is none.
QString folderAbove(const QString& folder);
// The choosers' button row: Help and Go up on the left, Cancel and OK (the default) on
// the right. Creates the four buttons in the dialog.
QHBoxLayout* buttonRow(QDialog* dialog, QPushButton*& help, QPushButton*& goUp,
    QPushButton*& cancel, QPushButton*& ok);

} // namespace FolderBrowsing

// The header probe of a data file: the number of active records (0 or more), or -1
// when the file is no data file. comment receives the header's comment on success.
int probeDataFile(const QString& path, QString* comment);

#endif
