/*
 * Gathers a set of data files to be searched: a tree lists the data files and sub-folders of one
 * folder, and a table holds the files chosen so far, starting with the current one. The table is
 * the only record of the choice. Adding or removing a row is followed by refill, which lists the
 * folder again through setFiles and leaves out files already in the table. OK copies the table's
 * texts into files and accepts the dialog.
 */
#include "multifiledialog.h"

#include "characters.h"
#include "datamodel.h"
#include "folderbrowsing.h"
#include "helpbrowser.h"
#include "plaintext.h"

#include <QApplication>
#include <QCommandLinkButton>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <sys/stat.h>

namespace
{
// The cells are read back as paths and results by rowPath and select, so the user must not be able
// to edit them.
QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

QString joined(const QString& folder, const QString& name)
{
    // "/data" and "s1.ref" give "/data/s1.ref", while "/" gives "/s1.ref" without a doubled slash.
    // With no folder the name stands alone.
    if (folder.isEmpty())
        return name;
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}
} // namespace

void Ui_MultifileDialog::setupUi(QDialog* dialog)
{
    label_2 = plainLabel(dialog);
    directoryEdit = new QLineEdit(dialog);
    directoryEdit->setReadOnly(true);
    directoryEdit->setMinimumHeight(24);
    label_2->setBuddy(directoryEdit);
    directoryButton = new QCommandLinkButton(dialog);
    directoryButton->setFixedSize(100, 32);
    directoryButton->setAutoDefault(false);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(label_2);
    folderRow->addWidget(directoryEdit, 1);
    folderRow->addWidget(directoryButton);

    treeWidget = new QTreeWidget(dialog);
    treeWidget->setColumnCount(3);
    treeWidget->setRootIsDecorated(false);
    // Several files can be marked at once; add takes them over together.
    treeWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    treeWidget->setMinimumSize(460, 180);

    label_4 = plainLabel(dialog);
    addButton = new QToolButton(dialog);
    addButton->setIcon(QIcon(QStringLiteral(":/images/downarrow.png")));
    removeButton = new QToolButton(dialog);
    removeButton->setIcon(QIcon(QStringLiteral(":/images/uparrow.png")));
    auto* targetRow = new QHBoxLayout;
    targetRow->addWidget(label_4);
    targetRow->addWidget(addButton);
    targetRow->addWidget(removeButton);
    targetRow->addStretch(1);

    tableWidget = new QTableWidget(dialog);
    tableWidget->setMinimumSize(460, 140);
    label_3 = new QLabel(dialog);
    label_3->setTextFormat(Qt::RichText); // the program's own text, bold

    okButton = new QPushButton(dialog);
    okButton->setDefault(true);
    goUpButton = new QPushButton(dialog);
    goUpButton->setIcon(QIcon(QStringLiteral(":/images/upfolder.png")));
    cancelButton = new QPushButton(dialog);
    helpButton = new QPushButton(dialog);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(helpButton);
    buttons->addWidget(goUpButton);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(okButton);

    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(folderRow);
    layout->addWidget(treeWidget);
    layout->addLayout(targetRow);
    layout->addWidget(tableWidget);
    layout->addWidget(label_3);
    layout->addLayout(buttons);
    // The dialog keeps the size of its contents, which is why the tree and the table are given
    // minimum sizes above.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    retranslateUi(dialog);
}

void Ui_MultifileDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Select data files to perform search"));
    label_2->setText(QDialog::tr("&Current directory"));
    directoryButton->setText(QDialog::tr("Directory"));
    treeWidget->setHeaderLabels(
        { QDialog::tr("Data file"), QDialog::tr("Records"), QDialog::tr("Comment") });
    label_4->setText(QDialog::tr("Target files "));
    addButton->setText(QStringLiteral("..."));
    removeButton->setText(QStringLiteral("..."));
    label_3->setText(QDialog::tr("Removal of <b>current data file</b> is not possible"));
    okButton->setText(QDialog::tr("OK"));
    goUpButton->setText(QDialog::tr("&Go up"));
    cancelButton->setText(QDialog::tr("Cancel"));
    helpButton->setText(QDialog::tr("&Help"));
}

MultifileDialog::MultifileDialog(DataModel* recordModel, QString& path, QWidget* parent)
    : QDialog(parent)
    , model(recordModel)
    , currentPath(path)
{
    setupUi(this);
    treeWidget->setColumnWidth(0, 140);
    treeWidget->setColumnWidth(1, 50);
    treeWidget->setColumnWidth(2, 260);
    treeWidget->header()->setStretchLastSection(true);
    tableWidget->setColumnCount(4);
    tableWidget->setHorizontalHeaderLabels({ QStringLiteral("Directory"),
        QStringLiteral("Data file"), QStringLiteral("Records"), QStringLiteral("Comment") });
    const int widths[] = { 120, 100, 70, 140 };
    for (int column = 0; column < 4; ++column)
        tableWidget->setColumnWidth(column, widths[column]);
    tableWidget->horizontalHeader()->setStretchLastSection(true);
    tableWidget->horizontalHeader()->setHighlightSections(false);
    // With sorting on, a row could move as soon as one of its cells is set, and the cells that
    // follow would land in another row. add does its own sorting instead.
    tableWidget->setSortingEnabled(false);
    // remove acts on the current row alone, so only one row can be marked.
    tableWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget->setShowGrid(false);
    tableWidget->verticalHeader()->hide();
    tableWidget->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tableWidget->verticalHeader()->setDefaultSectionSize(tableWidget->fontMetrics().height() + 2);

    connect(okButton, &QPushButton::clicked, this, &MultifileDialog::select);
    connect(directoryButton, &QAbstractButton::clicked, this, &MultifileDialog::newDirectory);
    connect(goUpButton, &QPushButton::clicked, this, &MultifileDialog::goUp);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(addButton, &QToolButton::clicked, this, &MultifileDialog::add);
    connect(removeButton, &QToolButton::clicked, this, &MultifileDialog::remove);
    connect(helpButton, &QPushButton::clicked, this, &MultifileDialog::help);
    connect(treeWidget, &QTreeWidget::itemClicked, this, &MultifileDialog::selected);
    connect(treeWidget, &QTreeWidget::itemActivated, this, &MultifileDialog::activated);

    // The current file's row has to be in the table before the refill below, because setFiles
    // skips what the table holds; otherwise the current file would be offered again.
    currentFolder = strippedPath(currentPath);
    treeWidget->setFocus();
    tableWidget->setRowCount(1);
    const QColor green(128, 255, 128);
    // Without a model the record count is shown as 0.
    const QStringList texts { currentFolder, strippedName(currentPath),
        QString::number(model != nullptr ? model->recordNumber() : 0), tr("Current data file") };
    for (int column = 0; column < 4; ++column) {
        QTableWidgetItem* item = cell(texts.at(column));
        item->setBackground(green);
        if (column == 2)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tableWidget->setItem(0, column, item);
    }
    refill(currentFolder, true);
}

void MultifileDialog::setPartialList(const QString& partialFile)
{
    // Works on row 0, which holds the current data file only until add has inserted and sorted
    // other rows. It therefore has to be called before the user can add files.
    if (partialFile.isEmpty() || tableWidget->rowCount() < 1 || !tableWidget->item(0, 3))
        return;
    tableWidget->item(0, 3)->setText(
        tr("Partial list %1 shown in the window").arg(QFileInfo(partialFile).fileName()));
}

void MultifileDialog::refill(const QString& folder, bool makeCurrent)
{
    currentFolder = folder;
    directoryEdit->setText(currentFolder);
    // Deletes the items of the tree, so a caller must not use an item pointer after refill;
    // callers take the path or texts they need first.
    treeWidget->clear();
    // setFiles probes each data file it considers, which may take a while in a large folder.
    // Override cursors stack, so this call needs its one matching restore below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QTreeWidgetItem* first = setFiles(nullptr, currentFolder);
    FolderBrowsing::makeCurrent(treeWidget, makeCurrent ? first : nullptr);
    QApplication::restoreOverrideCursor();
}

int MultifileDialog::validate(QString& path, QString& comment)
{
    QString read;
    // A negative count means the file is not usable as a data file; comment is then left as the
    // caller had it.
    const int count = probeDataFile(path, &read);
    if (count >= 0)
        comment = read;
    return count;
}

QString MultifileDialog::rowPath(int row) const
{
    // A cell may be absent, in which case its part of the path is empty.
    const QTableWidgetItem* folder = tableWidget->item(row, 0);
    const QTableWidgetItem* name = tableWidget->item(row, 1);
    return joined(
        folder != nullptr ? folder->text() : QString(), name != nullptr ? name->text() : QString());
}

namespace
{
// One file by device and inode, whatever names lead to it (a symbolic link, a second
// mount): its letters do not tell, "S12.ref" and "s12.ref" are two files here. A name
// that leads nowhere is only its own name.
bool sameDataFile(const QString& one, const QString& other)
{
    // Equal names settle it without asking the file system, and this is also the one way in which
    // two names that lead nowhere can match.
    if (one == other)
        return true;
    struct stat a = {};
    struct stat b = {};
    // Inode numbers are unique only within one device, so both values must agree. If either stat
    // fails the files count as different.
    return ::stat(QFile::encodeName(one).constData(), &a) == 0
        && ::stat(QFile::encodeName(other).constData(), &b) == 0 && a.st_dev == b.st_dev
        && a.st_ino == b.st_ino;
}
} // namespace

bool MultifileDialog::isSelected(QString& folder, QString& name)
{
    const QString path = joined(folder, name);
    // Compares files and not texts, so a file reached through a linked folder is recognised as
    // already chosen.
    for (int row = 0; row < tableWidget->rowCount(); ++row) {
        if (sameDataFile(rowPath(row), path))
            return true;
    }
    return false;
}

QTreeWidgetItem* MultifileDialog::setFiles(QTreeWidgetItem* parent, QString& folder)
{
    QTreeWidgetItem* first = nullptr;
    // Only the first data file tried can become the returned item. If "a.ref" fails the probe and
    // "b.ref" passes, "b.ref" is listed but the result is null, and refill then makes no item
    // current.
    bool firstConsidered = false;
    for (const QFileInfo& info : FolderBrowsing::entries(folder)) {
        QString name = info.fileName();
        if (info.isDir()) {
            FolderBrowsing::addFolderItem(treeWidget, parent, name);
            continue;
        }
        // The suffix is what follows the last dot and its case counts: "x.old.ref" passes, "x.REF"
        // does not. The costlier look through the table is made only for names that pass.
        if (info.suffix() != QLatin1String("ref") || isSelected(folder, name))
            continue;
        QString path = FolderBrowsing::entryPath(folder, name);
        QString comment;
        const int count = validate(path, comment);
        const bool isFirst = !firstConsidered;
        firstConsidered = true;
        if (count < 0)
            continue;
        // With a null parent, as refill passes, the item goes to the top level of the tree.
        auto* item
            = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(treeWidget);
        item->setText(0, name);
        item->setIcon(0, QIcon(QStringLiteral(":/images/reffile.png")));
        item->setText(1, QString::number(count));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(2, comment);
        if (isFirst)
            first = item;
    }
    return first;
}

void MultifileDialog::select()
{
    // Cleared first so that the list holds this choice alone. Each row gives four texts in column
    // order, so row r starts at index 4 * r: the file name of the second row is at index 5. A
    // missing cell still adds an empty text, which keeps this spacing.
    files.clear();
    for (int row = 0; row < tableWidget->rowCount(); ++row) {
        for (int column = 0; column < 4; ++column) {
            const QTableWidgetItem* item = tableWidget->item(row, column);
            files << (item != nullptr ? item->text() : QString());
        }
    }
    accept();
}

void MultifileDialog::add()
{
    // The pointers stay good until the refill at the end clears the tree; by then their texts have
    // been copied into the table.
    const QList<QTreeWidgetItem*> chosen = treeWidget->selectedItems();
    for (const QTreeWidgetItem* entry : chosen) {
        if (!FolderBrowsing::isFileItem(entry))
            continue;
        // Each file goes in at the top, so of several files added together the last one handled
        // ends up highest within its folder.
        tableWidget->insertRow(0);
        tableWidget->setItem(0, 0, cell(directoryEdit->text()));
        tableWidget->setItem(0, 1, cell(entry->text(0)));
        QTableWidgetItem* count = cell(entry->text(1));
        count->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tableWidget->setItem(0, 2, count);
        tableWidget->setItem(0, 3, cell(entry->text(2)));
    }
    // By folder, in the locale's order; rows of one folder keep their order.
    QVector<QList<QTableWidgetItem*>> rows;
    // takeItem hands the cell over without deleting it. The whole table is emptied this way before
    // anything is put back, since setItem deletes a cell that still stands in its place. Rows keep
    // their four cells throughout, so the comparison below finds a folder cell in each.
    for (int row = 0; row < tableWidget->rowCount(); ++row) {
        QList<QTableWidgetItem*> items;
        for (int column = 0; column < 4; ++column)
            items << tableWidget->takeItem(row, column);
        rows << items;
    }
    // Stability matters: only the folder is compared, so with a plain sort the rows of one folder
    // could change places.
    std::stable_sort(rows.begin(), rows.end(),
        [](const QList<QTableWidgetItem*>& a, const QList<QTableWidgetItem*>& b) {
            return QString::localeAwareCompare(a.at(0)->text(), b.at(0)->text()) < 0;
        });
    for (int row = 0; row < rows.size(); ++row) {
        for (int column = 0; column < 4; ++column)
            tableWidget->setItem(row, column, rows.at(row).at(column));
    }
    // Lists the folder again so that the files just added vanish from the tree; no item is made
    // current.
    refill(directoryEdit->text(), false);
}

void MultifileDialog::remove()
{
    // -1 when no row is current.
    const int row = tableWidget->currentRow();
    if (row < 0 || row >= tableWidget->rowCount())
        return;
    // The current data file is found by its path and not by a row number, because the sorting in
    // add can move its row.
    const QString current = joined(strippedPath(currentPath), strippedName(currentPath));
    if (sameDataFile(rowPath(row), current))
        return;
    tableWidget->removeRow(row);
    // The removed file shows up in the tree again if it belongs to the folder on view.
    refill(directoryEdit->text(), false);
}

void MultifileDialog::selected(QTreeWidgetItem* item, int)
{
    // A single click opens a folder, whereas a click on a file only marks it for add.
    if (item == nullptr || FolderBrowsing::isFileItem(item))
        return;
    refill(FolderBrowsing::itemPath(currentFolder, item), true);
}

void MultifileDialog::activated(QTreeWidgetItem* item, int)
{
    // add works from the tree's selection and not from item, so activating one of several marked
    // files takes them all over.
    if (FolderBrowsing::isFileItem(item))
        add();
}

void MultifileDialog::goUp()
{
    const QString parent = FolderBrowsing::parentFolder(currentFolder);
    // An empty result means there is no parent to go to; the beep tells the user and the list
    // stays.
    if (parent.isEmpty()) {
        QApplication::beep();
        return;
    }
    refill(parent, true);
}

void MultifileDialog::newDirectory()
{
    const QString folder
        = FolderBrowsing::askFolder(this, tr("Directory where files are located"), currentFolder);
    // No folder was chosen, so the tree and the present folder are kept.
    if (folder.isEmpty())
        return;
    refill(folder, true);
}

void MultifileDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("multifiledialog.htm"));
}
