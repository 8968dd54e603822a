/*
 * Lets the user settle on the path of a file to write, either by typing a name or by activating an
 * entry of the folder list. The constructor sets up the boxes and fills the list; later changes of
 * folder or type go through refill, which takes the new folder into currentFolder and lists it.
 * Both activated methods end alike: mayWrite asks about what lies at the path, noteChosen records
 * it, chosenPath is set and the dialog is accepted. A refusal leaves the dialog open and
 * chosenPath as it was. The caller reads the choice through the accessors once the dialog is
 * accepted.
 */
#include "getwritefiledialog.h"

#include "characters.h"
#include "folderbrowsing.h"
#include "helpbrowser.h"
#include "messages.h"
#include "opensets.h"
#include "plaintext.h"
#include "targetfile.h"
#include "textinput.h"
#include "writetarget.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{
// Compared with the whole text of the type box, so a caller that offers this type must spell it
// exactly like this for the code box to be disabled.
const char* const richTextWriteFilter = "Rich text file (*.rtf)";
}

void Ui_GetWriteFileDialog::setupUi(QDialog* dialog)
{
    label_7 = plainLabel(dialog);
    directoryEdit = new QLineEdit(dialog);
    directoryEdit->setReadOnly(true);
    directoryEdit->setMinimumHeight(24);
    // The "&" that retranslateUi puts into a label's text makes a shortcut, and the buddy is the
    // widget that gets the focus from it.
    label_7->setBuddy(directoryEdit);
    directoryButton = new QCommandLinkButton(dialog);
    directoryButton->setFixedSize(100, 32);
    // A push button in a dialog is an auto-default button unless told otherwise, and Enter could
    // then press this one instead of OK.
    directoryButton->setAutoDefault(false);
    newFolderButton = new QToolButton(dialog);
    newFolderButton->setIcon(QIcon(QStringLiteral(":/images/newfolder.png")));
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(label_7);
    folderRow->addWidget(directoryEdit, 1);
    folderRow->addWidget(directoryButton);
    folderRow->addWidget(newFolderButton);

    treeWidget = new QTreeWidget(dialog);
    treeWidget->setColumnCount(3);
    treeWidget->setRootIsDecorated(false);
    treeWidget->header()->setStretchLastSection(true);

    label_2 = plainLabel(dialog);
    fileNameEdit = new QLineEdit(dialog);
    label_2->setBuddy(fileNameEdit);
    fileTypeLabel = plainLabel(dialog);
    fileTypeBox = new QComboBox(dialog);
    fileTypeLabel->setBuddy(fileTypeBox);
    codeLabel = plainLabel(dialog);
    codeBox = new QComboBox(dialog);
    codeLabel->setBuddy(codeBox);
    auto* grid = new QGridLayout;
    grid->addWidget(label_2, 0, 0);
    grid->addWidget(fileNameEdit, 0, 1);
    grid->addWidget(fileTypeLabel, 1, 0);
    grid->addWidget(fileTypeBox, 1, 1);
    grid->addWidget(codeLabel, 2, 0);
    grid->addWidget(codeBox, 2, 1);
    grid->setColumnStretch(1, 1);

    auto* buttons
        = FolderBrowsing::buttonRow(dialog, helpButton, goUpButton, cancelButton, okButton);

    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(folderRow);
    layout->addWidget(treeWidget, 1);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    dialog->resize(500, 450);
    // Must come last: it sets texts on widgets from the whole form, so each pointer has to be
    // valid by now.
    retranslateUi(dialog);
}

void Ui_GetWriteFileDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Select file to write"));
    newFolderButton->setToolTip(QDialog::tr("Create a new folder"));
    label_7->setText(QDialog::tr("&Current directory"));
    directoryButton->setText(QDialog::tr("Directory"));
    newFolderButton->setText(QDialog::tr("..."));
    treeWidget->setHeaderLabels(
        { QDialog::tr("File name"), QDialog::tr("Size"), QDialog::tr("Last modifed") });
    label_2->setText(QDialog::tr("&File name to write"));
    fileTypeLabel->setText(QDialog::tr("&Type of the file"));
    codeLabel->setText(QDialog::tr("Character c&ode"));
    okButton->setText(QDialog::tr("OK"));
    goUpButton->setText(QDialog::tr("&Go up"));
    cancelButton->setText(QDialog::tr("Cancel"));
    helpButton->setText(QDialog::tr("Help"));
}

GetWriteFileDialog::GetWriteFileDialog(QString& folder, QString& caption, QStringList& fileTypes,
    int fileType, int characterCode, QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    currentFolder = FolderBrowsing::startChooser(
        this, caption, folder, directoryEdit, fileTypeBox, fileTypes, fileType, treeWidget, 140);
    chosenPath.clear();

    if (fileTypeBox->currentText() == QLatin1String(richTextWriteFilter))
        codeBox->setEnabled(false);
    // The names go in before an index is set, because an empty combo box has no entry to select.
    // The index into this list is the character code itself, which characterCode() hands back.
    codeBox->addItems(getCodecNames());
    // RTF carries its own escapes; for it the box only shows code 1.
    if (FolderBrowsing::typeExtension(fileTypeBox->currentText()) == QLatin1String("rtf"))
        codeBox->setCurrentIndex(1);
    else
        codeBox->setCurrentIndex(FolderBrowsing::validCharacterCode(characterCode));
    // Connected only after both boxes have their first values, so that setting them does not run
    // filterChanged; the first listing is done once, by the refill at the end.
    FolderBrowsing::connectChooser(this, &GetWriteFileDialog::filterChanged);
    connect(newFolderButton, &QToolButton::clicked, this, &GetWriteFileDialog::makeNewFolder);
    connect(treeWidget, &QTreeWidget::itemClicked, this, &GetWriteFileDialog::select);

    treeWidget->setFocus();
    refill(currentFolder);
}

int GetWriteFileDialog::fileType() const
{
    // The position of the selected type in the box, which can differ from the one passed in; -1 if
    // the box is empty.
    return fileTypeBox->currentIndex();
}

int GetWriteFileDialog::characterCode() const
{
    return codeBox->currentIndex();
}

bool GetWriteFileDialog::validate(QFileInfo& file, QString& extension)
{
    return FolderBrowsing::fitsType(file, extension);
}

QTreeWidgetItem* GetWriteFileDialog::setFiles(QTreeWidgetItem* parent, QString& folder)
{
    return FolderBrowsing::listFiles(
        treeWidget, parent, folder, FolderBrowsing::typeExtension(fileTypeBox->currentText()));
}

void GetWriteFileDialog::refill(const QString& folder)
{
    // The argument may be currentFolder itself, as in filterChanged; assigning a QString to itself
    // does no harm. The member is set first because the listing below reads it.
    currentFolder = folder;
    FolderBrowsing::showFiles(treeWidget, directoryEdit, currentFolder,
        FolderBrowsing::typeExtension(fileTypeBox->currentText()), true);
}

QString GetWriteFileDialog::typedPath(
    const QString& folder, const QString& typed, const QString& extension)
{
    // Only the last path component counts, so a typed name never leaves the folder.
    QString name = QDir::fromNativeSeparators(typed).section(QLatin1Char('/'), -1);
    // For a type with a fixed extension the name is cut at its first dot, not its last:
    // "sub/report.v2.txt" with "rtf" becomes "report.v2.txt", then "report", then "report.rtf". A
    // name such as ".txt" has nothing before the dot and gives an empty result.
    if (extension != QLatin1String("*")) {
        name = name.section(QLatin1Char('.'), 0, 0);
        if (name.isEmpty())
            return QString();
        name += QLatin1Char('.') + extension;
    }
    // Matters for "*", where the name was not cut: "sub/" leaves an empty name, and "." and ".."
    // are folders. An empty result tells activated() to reject the input.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return FolderBrowsing::entryPath(folder, name);
}

// An existing file is replaced only when the user says so, and a file of a data-file set
// only when that set is not open and the user agrees to destroy it; a pipe or a device is
// written into when the user says so, or refused, naming it, as every chooser does.
bool GetWriteFileDialog::mayWrite(const QString& path)
{
    const WriteTarget::Special kind
        = writesIntoPipes ? WriteTarget::WritesInto : WriteTarget::RefusesSpecial;
    bool question = false;
    // Members of a data-file set and special files have their own questions or refusals, so the
    // decision is left wholly to WriteTarget. The flag is only there because specialText takes
    // one; its value is not used here.
    if (!OpenSets::setOf(path).isEmpty()
        || !WriteTarget::specialText(path, kind, &question).isEmpty())
        return WriteTarget::mayWrite(this, tr("Selecting a file"), path, kind);
    const QFileInfo info(path);
    // exists() follows links, so it is false for a symbolic link whose target is gone. The name is
    // taken all the same, and isSymLink() makes sure the user is still asked.
    if (!info.exists() && !info.isSymLink())
        return true;
    QString text = tr("%1 already exists.\nDo you want to replace it?");
    text.replace(QStringLiteral("%1"), info.fileName());
    return Messages::question(this, tr("Selecting a file"), text) == QMessageBox::Ok;
}

// What lies under the chosen name now is what the user chose to replace: a file that
// appears or changes there before the writer puts its file in place is asked about then.
void GetWriteFileDialog::noteChosen(const QString& path)
{
    // The callback may run after this dialog has closed, so it captures nothing and takes
    // whichever window is active then as the parent of its question.
    TargetFile::noteChosen(path, [](const QString&, const QString& what) {
        return Messages::question(QApplication::activeWindow(), tr("Selecting a file"),
                   what + tr("\nDo you want to replace it?"))
            == QMessageBox::Ok;
    });
}

void GetWriteFileDialog::filterChanged(int)
{
    // The index argument is ignored; the text of the box decides. The folder stays the same, but
    // the list must be rebuilt since it shows only files of the selected type.
    codeBox->setEnabled(fileTypeBox->currentText() != QLatin1String(richTextWriteFilter));
    refill(currentFolder);
}

void GetWriteFileDialog::select(QTreeWidgetItem* item, int)
{
    // A click on a folder leaves the name field alone, so a name already typed survives browsing.
    if (FolderBrowsing::isFileItem(item))
        fileNameEdit->setText(item->text(0));
}

void GetWriteFileDialog::makeNewFolder()
{
    bool ok = false;
    const QString name = TextInput::getText(this, tr("Input new directory name"),
        tr("Directory name:"), QLineEdit::Normal, QString(), &ok);
    if (!ok || name.isEmpty())
        return;
    // The new folder goes into the current folder and nowhere else.
    if (name.contains(QLatin1Char('/')) || name == QLatin1String(".")
        || name == QLatin1String("..")) {
        Messages::information(this, tr("Input new directory name"),
            tr("A directory name cannot contain \"/\" and cannot be \".\" or \"..\"."));
        return;
    }
    // mkdir also returns false when the folder already exists; the list is then left as it is.
    if (!QDir(currentFolder).mkdir(name))
        return;
    refill(currentFolder);
}

void GetWriteFileDialog::newDirectory()
{
    const QString folder
        = FolderBrowsing::askFolder(this, tr("Directory where the file is located"), currentFolder);
    // An empty answer means no folder was chosen, and the present one stays.
    if (!folder.isEmpty())
        refill(folder);
}

void GetWriteFileDialog::goUp()
{
    const QString parent = FolderBrowsing::folderAbove(currentFolder);
    // An empty result means there is nothing above, so the list stays where it is.
    if (!parent.isEmpty())
        refill(parent);
}

void GetWriteFileDialog::getOpenFileName(QTreeWidgetItem* item)
{
    // Only records the path. Asking the user and closing the dialog are up to activated.
    chosenPath = FolderBrowsing::itemPath(currentFolder, item);
}

void GetWriteFileDialog::expandDirectory(QTreeWidgetItem* item)
{
    // The path is built from the old currentFolder before refill replaces that member.
    refill(FolderBrowsing::itemPath(currentFolder, item));
}

void GetWriteFileDialog::activated(QTreeWidgetItem* item, int)
{
    if (item == nullptr)
        return;
    // A folder is opened in the list and the dialog goes on; only a file entry can end it.
    if (!FolderBrowsing::isFileItem(item)) {
        expandDirectory(item);
        return;
    }
    const QString path = FolderBrowsing::itemPath(currentFolder, item);
    if (!mayWrite(path))
        return;
    noteChosen(path);
    getOpenFileName(item);
    accept();
}

void GetWriteFileDialog::activated()
{
    const QString typed = fileNameEdit->text();
    const QString path = typedPath(
        currentFolder, typed, FolderBrowsing::typeExtension(fileTypeBox->currentText()));
    // The path is also empty when text was typed but no usable name came of it, for example ".."
    // or, with a fixed extension, ".txt".
    if (typed.isEmpty() || path.isEmpty()) {
        Messages::information(this, tr("Selecting a file"), tr("File name is empty."));
        return;
    }
    if (!mayWrite(path))
        return;
    // Comes after the user's consent and before accept(), so that what is recorded is what the
    // question was about.
    noteChosen(path);
    chosenPath = path;
    accept();
}

void GetWriteFileDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("getwritefiledialog.htm"));
}
