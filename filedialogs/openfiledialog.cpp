/*
 * Lists the data files and sub-folders of one folder and lets the user move between folders until
 * a data file is chosen. The constructor lists nothing; prepareOpenFile does the first fill. Each
 * move goes through refill, which changes currentFolder and the tree together, because the path of
 * a row is later built from currentFolder. OK and a double click both end in activated, which
 * shows a folder row's contents or stores a file row's path and read-only choice and accepts.
 */
#include "openfiledialog.h"

#include "folderbrowsing.h"
#include "helpbrowser.h"
#include "plaintext.h"
#include "settings.h"
#include "windowgeometry.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

void Ui_OpenFileDialog::setupUi(QDialog* dialog)
{
    label_2 = plainLabel(dialog);
    directoryEdit = new QLineEdit(dialog);
    directoryEdit->setReadOnly(true);
    directoryEdit->setMinimumHeight(24);
    label_2->setBuddy(directoryEdit);
    directoryButton = new QCommandLinkButton(dialog);
    directoryButton->setFixedSize(100, 32);
    // Without this, Enter could press the directory button while it has the focus.
    directoryButton->setAutoDefault(false);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(label_2);
    folderRow->addWidget(directoryEdit, 1);
    folderRow->addWidget(directoryButton);

    treeWidget = new QTreeWidget(dialog);
    treeWidget->setColumnCount(3);
    treeWidget->header()->setDefaultSectionSize(100);
    // Folders are not unfolded in place: opening one replaces the whole list, so the rows need no
    // expand marks.
    treeWidget->setRootIsDecorated(false);
    treeWidget->setSelectionMode(QAbstractItemView::SingleSelection);

    readOnlyBox = new QCheckBox(dialog);

    // This call sets the four button pointers, so it must come before retranslateUi and the
    // connections that use them.
    auto* buttons
        = FolderBrowsing::buttonRow(dialog, helpButton, goUpButton, cancelButton, okButton);

    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(folderRow);
    layout->addWidget(treeWidget, 1);
    layout->addWidget(readOnlyBox);
    layout->addLayout(buttons);
    retranslateUi(dialog);
}

void Ui_OpenFileDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Open a data file"));
    label_2->setText(QDialog::tr("&Current directory"));
    directoryButton->setText(QDialog::tr("Directory"));
    treeWidget->setHeaderLabels(
        { QDialog::tr("Data files"), QDialog::tr("Records"), QDialog::tr("Comment") });
    readOnlyBox->setText(QDialog::tr("Open as a &Read-only file"));
    okButton->setText(QDialog::tr("OK"));
    goUpButton->setText(QDialog::tr("&Go up"));
    cancelButton->setText(QDialog::tr("Cancel"));
    helpButton->setText(QDialog::tr("&Help"));
}

OpenFileDialog::OpenFileDialog(int openMode, QWidget* parent)
    : QDialog(parent)
    , mode(openMode)
{
    setupUi(this);
    {
        Settings settings;
        const QString group = QStringLiteral("openFile");
        // A size stored on a larger screen, or a damaged one, is held to this screen.
        resize(boundedSize(
            settings.read(group, QStringLiteral("dialogSize"), QSize(400, 450)).toSize(),
            QSize(400, 450), availableScreenArea(parentWidget())));
        // Only the first two widths are stored. A stored list of just "200" makes column 0 200
        // wide and leaves column 1 at 50.
        const QStringList widths
            = settings.read(group, QStringLiteral("itemWidth"), QStringList()).toStringList();
        // A missing width keeps its default; one that is no number gives 0.
        treeWidget->setColumnWidth(0, widths.size() > 0 ? widths.at(0).toInt() : 140);
        treeWidget->setColumnWidth(1, widths.size() > 1 ? widths.at(1).toInt() : 50);
    }
    readOnlyFlag = false;
    readOnlyBox->setChecked(false);

    connect(directoryButton, &QAbstractButton::clicked, this, &OpenFileDialog::newDirectory);
    connect(okButton, &QPushButton::clicked, this, qOverload<>(&OpenFileDialog::activated));
    connect(goUpButton, &QPushButton::clicked, this, &OpenFileDialog::goUp);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &OpenFileDialog::help);
    connect(treeWidget, &QTreeWidget::itemDoubleClicked, this,
        qOverload<QTreeWidgetItem*, int>(&OpenFileDialog::activated));
}

// Call setOpenFile before this, because the row chosen in advance is settled while the list is
// filled.
void OpenFileDialog::prepareOpenFile(DataModel*, QString& folder)
{
    treeWidget->setFocus();
    refill(FolderBrowsing::startFolder(folder));
}

// Shows another folder. Clearing the tree deletes its items, so no item pointer from before the
// call may be used after it.
void OpenFileDialog::refill(const QString& folder)
{
    currentFolder = folder;
    directoryEdit->setText(currentFolder);
    treeWidget->clear();
    treeWidget->reset();
    // Each data file in the folder is probed during the fill, which can take time. The override
    // cursor is stacked, so it needs exactly one restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FolderBrowsing::makeCurrent(treeWidget, setFiles(nullptr, currentFolder));
    QApplication::restoreOverrideCursor();
}

// The comment is stored in probeComment only on success, so setFiles must read it before it probes
// the next file.
int OpenFileDialog::validate(QString& path)
{
    QString comment;
    const int count = probeDataFile(path, &comment);
    if (count < 0)
        return -1;
    probeComment = comment;
    return count;
}

// Adds a row for each sub-folder and each data file that passes the probe. Returns the first file
// row that is not the open file, or null if there is none; a folder row is never returned.
QTreeWidgetItem* OpenFileDialog::setFiles(QTreeWidgetItem* parent, QString& folder)
{
    QTreeWidgetItem* first = nullptr;
    for (const QFileInfo& info : FolderBrowsing::entries(folder)) {
        const QString name = info.fileName();
        if (info.isDir()) {
            FolderBrowsing::addFolderItem(treeWidget, parent, name);
            continue;
        }
        // The suffix is what follows the last dot and is compared with case, so "a.b.ref" passes
        // and "a.REF" does not.
        if (info.suffix() != QLatin1String("ref"))
            continue;
        QString path = FolderBrowsing::entryPath(folder, name);
        const int count = validate(path);
        // Only a negative count drops the file; a data file with 0 records is still listed.
        if (count < 0)
            continue;
        auto* item
            = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(treeWidget);
        item->setText(0, name);
        item->setIcon(0, QIcon(QStringLiteral(":/images/reffile.png")));
        item->setText(1, QStringLiteral("%1 ").arg(count));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(2, probeComment);
        // QFileInfo compares the files and not just the spelling of their paths. With a.ref open
        // and b.ref listed after it, b.ref is returned; with a.ref alone, the result stays null.
        if (first == nullptr && (openPath.isEmpty() || QFileInfo(path) != QFileInfo(openPath)))
            first = item;
    }
    return first;
}

void OpenFileDialog::newDirectory()
{
    const QString folder = FolderBrowsing::askFolder(
        this, tr("Directory where the file to open is located"), currentFolder);
    // An empty answer means no folder was picked, and the present list stays.
    if (folder.isEmpty())
        return;
    refill(folder);
}

void OpenFileDialog::goUp()
{
    const QString parent = FolderBrowsing::parentFolder(currentFolder);
    // With no folder above this one, the list is left alone and a beep tells the user.
    if (parent.isEmpty()) {
        QApplication::beep();
        return;
    }
    refill(parent);
}

// Asks nothing: it stores the path of the given row and the state of the read-only box. The row
// must be a file row, which activated tests before the call.
void OpenFileDialog::getOpenFileName(QTreeWidgetItem* item)
{
    chosenPath = FolderBrowsing::itemPath(currentFolder, item);
    readOnlyFlag = readOnlyBox->isChecked();
    Settings settings;
    const QString group = QStringLiteral("openFile");
    settings.write(group, QStringLiteral("dialogSize"), size());
    settings.write(group, QStringLiteral("itemWidth"),
        QStringList { QString::number(treeWidget->columnWidth(0)),
            QString::number(treeWidget->columnWidth(1)) });
}

void OpenFileDialog::expandDirectory(QTreeWidgetItem* item)
{
    // The path is worked out before refill runs, because refill deletes this item.
    refill(FolderBrowsing::itemPath(currentFolder, item));
}

void OpenFileDialog::activated(QTreeWidgetItem* item, int)
{
    // OK with nothing current (an empty folder) does nothing.
    if (item == nullptr)
        return;
    // A file row ends the dialog, and its path is stored before accept so that fileName() is
    // ready. A folder row keeps the dialog open.
    if (FolderBrowsing::isFileItem(item)) {
        getOpenFileName(item);
        accept();
        return;
    }
    expandDirectory(item);
}

void OpenFileDialog::activated()
{
    activated(treeWidget->currentItem(), 0);
}

void OpenFileDialog::help()
{
    // Mode 2 shows the help on deleting a file; other modes show the help on opening one.
    HelpBrowser::showPage(
        mode == 2 ? QStringLiteral("deletefile.htm") : QStringLiteral("openfiledialog.htm"));
}
