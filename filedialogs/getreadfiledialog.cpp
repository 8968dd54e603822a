/*
 * Lets the user browse folders and choose one file to read, together with the character code to
 * read it in. Most work is done by the FolderBrowsing functions; the dialog keeps the current
 * folder and the chosen path. Changes of folder or file type go through refill, which stores the
 * folder and lists it anew with the filter taken from the type box. OK and a double click both end
 * in activated, which enters a folder or stores a file's path and accepts.
 */
#include "getreadfiledialog.h"

#include "characters.h"
#include "folderbrowsing.h"
#include "helpbrowser.h"
#include "plaintext.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{
// Compared with the type box's whole text, so a caller's file type must match it letter for letter
// to switch the character code off.
const char* const richText = "Rich text file (*.rtf)";
}

void Ui_GetReadFileDialog::setupUi(QDialog* dialog)
{
    label_7 = plainLabel(dialog);
    directoryEdit = new QLineEdit(dialog);
    directoryEdit->setReadOnly(true);
    directoryEdit->setMinimumHeight(24);
    label_7->setBuddy(directoryEdit);
    directoryButton = new QCommandLinkButton(dialog);
    directoryButton->setFixedSize(100, 32);
    // Keeps Enter for the OK button even while this button has the focus.
    directoryButton->setAutoDefault(false);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(label_7);
    folderRow->addWidget(directoryEdit, 1);
    folderRow->addWidget(directoryButton);

    treeWidget = new QTreeWidget(dialog);
    // The columns are name, size and time as addFileItem fills them; column 1 also tells files
    // from folders.
    treeWidget->setColumnCount(3);
    treeWidget->setRootIsDecorated(false);
    treeWidget->header()->setStretchLastSection(true);

    fileTypeLabel = plainLabel(dialog);
    fileTypeBox = new QComboBox(dialog);
    fileTypeLabel->setBuddy(fileTypeBox);
    codeLabel = plainLabel(dialog);
    codeBox = new QComboBox(dialog);
    codeLabel->setBuddy(codeBox);
    auto* grid = new QGridLayout;
    grid->addWidget(fileTypeLabel, 0, 0);
    grid->addWidget(fileTypeBox, 0, 1);
    grid->addWidget(codeLabel, 1, 0);
    grid->addWidget(codeBox, 1, 1);
    grid->setColumnStretch(1, 1);

    // Creates the four buttons and sets the member pointers, so it must precede retranslateUi,
    // which gives them their texts.
    auto* buttons
        = FolderBrowsing::buttonRow(dialog, helpButton, goUpButton, cancelButton, okButton);

    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(folderRow);
    layout->addWidget(treeWidget, 1);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    dialog->resize(500, 420);
    retranslateUi(dialog);
}

void Ui_GetReadFileDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Select file to read"));
    label_7->setText(QDialog::tr("&Current directory"));
    directoryButton->setText(QDialog::tr("Directory"));
    treeWidget->setHeaderLabels(
        { QDialog::tr("File name"), QDialog::tr("Size"), QDialog::tr("Last modifed") });
    fileTypeLabel->setText(QDialog::tr("&Type of the file"));
    codeLabel->setText(QDialog::tr("Character c&ode"));
    okButton->setText(QDialog::tr("OK"));
    goUpButton->setText(QDialog::tr("&Go up"));
    cancelButton->setText(QDialog::tr("Cancel"));
    helpButton->setText(QDialog::tr("Help"));
}

GetReadFileDialog::GetReadFileDialog(QString& folder, QString& caption, QStringList& fileTypes,
    int fileType, int characterCode, QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    // The callers hand an existing folder; an empty one still gives a real place.
    currentFolder = FolderBrowsing::startChooser(
        this, caption, folder, directoryEdit, fileTypeBox, fileTypes, fileType, treeWidget, 150);
    // Stays empty until getOpenFileName fills it just before the dialog is accepted.
    chosenPath.clear();

    codeBox->addItems(getCodecNames());
    codeBox->setCurrentIndex(FolderBrowsing::validCharacterCode(characterCode));
    // The type box was filled before its signal was connected, so fileTypeChanged has not run and
    // its rule is applied here.
    if (fileTypeBox->currentText() == QLatin1String(richText))
        codeBox->setEnabled(false);
    // Connected only after the boxes are filled; otherwise setting the start type could already
    // list the folder during construction.
    FolderBrowsing::connectChooser(this, &GetReadFileDialog::fileTypeChanged);

    treeWidget->setFocus();
    refill(currentFolder, true);
}

int GetReadFileDialog::characterCode() const
{
    // The box holds getCodecNames in its own order, so the index is the code itself.
    return codeBox->currentIndex();
}

bool GetReadFileDialog::validate(QFileInfo& file, QString& extension)
{
    return FolderBrowsing::fitsType(file, extension);
}

// Adds entries below parent and leaves both the existing items and currentFolder alone, unlike
// refill, which replaces the whole list.
QTreeWidgetItem* GetReadFileDialog::setFiles(QTreeWidgetItem* parent, QString& folder)
{
    return FolderBrowsing::listFiles(
        treeWidget, parent, folder, FolderBrowsing::typeExtension(fileTypeBox->currentText()));
}

void GetReadFileDialog::refill(const QString& folder, bool waitCursor)
{
    currentFolder = folder;
    FolderBrowsing::showFiles(treeWidget, directoryEdit, currentFolder,
        FolderBrowsing::typeExtension(fileTypeBox->currentText()), waitCursor);
}

void GetReadFileDialog::fileTypeChanged(int)
{
    codeBox->setEnabled(fileTypeBox->currentText() != QLatin1String(richText));
    // The same folder is listed again because the type decides which files appear; the current
    // entry moves to the first fitting file.
    refill(currentFolder, false);
}

void GetReadFileDialog::newDirectory()
{
    const QString folder
        = FolderBrowsing::askFolder(this, tr("Directory where the file is located"), currentFolder);
    // An empty answer means the user cancelled, and the present list stays.
    if (!folder.isEmpty())
        refill(folder, true);
}

void GetReadFileDialog::goUp()
{
    const QString parent = FolderBrowsing::folderAbove(currentFolder);
    // At the root folderAbove has already beeped and the list is left as it is.
    if (!parent.isEmpty())
        refill(parent, true);
}

void GetReadFileDialog::getOpenFileName(QTreeWidgetItem* item)
{
    chosenPath = FolderBrowsing::itemPath(currentFolder, item);
}

void GetReadFileDialog::expandDirectory(QTreeWidgetItem* item)
{
    // The path is built as a separate string before refill clears the tree, which deletes item.
    refill(FolderBrowsing::itemPath(currentFolder, item), true);
}

void GetReadFileDialog::activated(QTreeWidgetItem* item, int)
{
    // OK with nothing current (an empty folder) does nothing.
    if (item == nullptr)
        return;
    if (FolderBrowsing::isFileItem(item)) {
        getOpenFileName(item);
        accept();
        return;
    }
    expandDirectory(item);
}

// The OK button acts like a double click on the current entry, so with a folder current it opens
// that folder and the dialog stays.
void GetReadFileDialog::activated()
{
    activated(treeWidget->currentItem(), 0);
}

void GetReadFileDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("getreadfiledialog.htm"));
}
