/*
 * Lists the partial files saved for a data file and applies the chosen one to the DataModel,
 * either replacing the displayed list with its records or selecting them in the present list.
 * preparePartialFile must run first, since it sets the model, folder and base name that the later
 * steps use; addOwnFolder can then add a second folder. setFiles builds the rows, while activated
 * reads the chosen file afresh, checks it and changes the model. The outcome is kept in variables
 * of this file, shared by all dialogs, and is read through the accessors.
 */
#include "openpartialfiledialog.h"

#include "datamodel.h"
#include "filestamp.h"
#include "folderbrowsing.h"
#include "helpbrowser.h"
#include "linkfolders.h"
#include "messages.h"
#include "partialfile.h"
#include "plaintext.h"
#include "settings.h"
#include "windowgeometry.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{
// These values outlive a dialog and are set at different steps. The constructor clears only the
// name, activated resets the count and the replaced flag, and the comment also changes with each
// file that passes validate.
QString currentFileName;
int recNumber = 0;
QString commentString;
bool replaced = false;
QByteArray bytesRead;

// Sub-folders bearing the base name nest; the listing stops at a depth no real folder
// tree of partial files reaches.
constexpr int MaxDepth = 16;

// Counts the item itself and its ancestors: null gives 0, a top-level row 1 and its child 2.
int depthOf(const QTreeWidgetItem* item)
{
    int depth = 0;
    for (; item != nullptr; item = item->parent())
        ++depth;
    return depth;
}
} // namespace

void Ui_OpenPartialFileDialog::setupUi(QDialog* dialog)
{
    label = plainLabel(dialog);
    folderEdit = new QLineEdit(dialog);
    folderEdit->setReadOnly(true);
    label->setBuddy(folderEdit);
    label_2 = plainLabel(dialog);
    baseFileEdit = new QLineEdit(dialog);
    baseFileEdit->setReadOnly(true);
    label_2->setBuddy(baseFileEdit);

    groupBox = new QGroupBox(dialog);
    // Both radio buttons have the group box as parent, which makes them exclude each other.
    openPartialButton = new QRadioButton(groupBox);
    selectPartialButton = new QRadioButton(groupBox);
    auto* functions = new QVBoxLayout(groupBox);
    functions->addWidget(openPartialButton);
    functions->addWidget(selectPartialButton);

    treeWidget = new QTreeWidget(dialog);
    treeWidget->setColumnCount(3);
    treeWidget->header()->setDefaultSectionSize(100);
    treeWidget->setSelectionMode(QAbstractItemView::SingleSelection);

    okButton = new QPushButton(dialog);
    okButton->setDefault(true);
    cancelButton = new QPushButton(dialog);
    helpButton = new QPushButton(dialog);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(helpButton);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(okButton);

    auto* grid = new QGridLayout;
    grid->addWidget(label, 0, 0);
    grid->addWidget(folderEdit, 0, 1);
    grid->addWidget(label_2, 1, 0);
    grid->addWidget(baseFileEdit, 1, 1);

    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(grid);
    layout->addWidget(groupBox);
    layout->addWidget(treeWidget, 1);
    layout->addLayout(buttons);
    retranslateUi(dialog);
}

void Ui_OpenPartialFileDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Open a partial file"));
    label->setText(QDialog::tr("&Folder of partial file"));
    label_2->setText(QDialog::tr("&Base data file"));
    groupBox->setTitle(QDialog::tr("Function"));
    openPartialButton->setText(QDialog::tr("&Open a partial file"));
    selectPartialButton->setText(QDialog::tr("&Select records in the partial file"));
    treeWidget->setHeaderLabels(
        { QDialog::tr("Partial files"), QDialog::tr("Records"), QDialog::tr("Comment") });
    okButton->setText(QDialog::tr("OK"));
    cancelButton->setText(QDialog::tr("Cancel"));
    helpButton->setText(QDialog::tr("&Help"));
}

OpenPartialFileDialog::OpenPartialFileDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    // The name is shared, so without this a cancelled dialog would still report the file an
    // earlier one opened.
    currentFileName.clear();
    openPartialButton->setChecked(true);
    selectPartialButton->setChecked(false);
    {
        Settings settings;
        const QString group = QStringLiteral("openPartialFile");
        // A size stored on a larger screen, or a damaged one, is held to this screen.
        resize(boundedSize(
            settings.read(group, QStringLiteral("dialogSize"), QSize(400, 450)).toSize(),
            QSize(400, 450), availableScreenArea(parentWidget())));
        const QStringList widths
            = settings.read(group, QStringLiteral("itemWidth"), QStringList()).toStringList();
        // A missing width keeps its default; one that is no number gives 0.
        treeWidget->setColumnWidth(0, widths.size() > 0 ? widths.at(0).toInt() : 170);
        treeWidget->setColumnWidth(1, widths.size() > 1 ? widths.at(1).toInt() : 50);
    }
    connect(treeWidget, &QTreeWidget::itemDoubleClicked, this,
        QOverload<QTreeWidgetItem*, int>::of(&OpenPartialFileDialog::activated));
    connect(
        okButton, &QPushButton::clicked, this, QOverload<>::of(&OpenPartialFileDialog::activated));
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &OpenPartialFileDialog::help);
}

// The base name comes without its suffix: "notes" is shown as "notes.ref" and is also the name a
// sub-folder must have to be listed. The result is that of setFiles, a count of folder entries and
// not of rows.
int OpenPartialFileDialog::preparePartialFile(
    DataModel* recordModel, QString& partialFolder, QString& base)
{
    model = recordModel;
    folder = partialFolder;
    baseName = base;
    folderEdit->setText(folder);
    baseFileEdit->setText(baseName + QStringLiteral(".ref"));
    return setFiles(nullptr, folder);
}

// Lists a second folder under one top-level row and returns the number of rows directly below it.
// An empty name, a missing folder and the folder already listed all give 0. Canonical paths are
// compared, so another spelling of the same folder is recognised.
int OpenPartialFileDialog::addOwnFolder(const QString& own)
{
    const QString listed = QFileInfo(own).absoluteFilePath();
    if (own.isEmpty() || !QFileInfo(listed).isDir()
        || QFileInfo(listed).canonicalFilePath() == QFileInfo(folder).canonicalFilePath())
        return 0;
    // Its whole path as its text: the entry stands for a folder apart from the set's.
    QTreeWidgetItem* item = FolderBrowsing::addFolderItem(treeWidget, nullptr, listed);
    // This mark tells pathOf and folderOf that the rows below belong to this folder and not to the
    // main one.
    item->setData(0, Qt::UserRole, listed);
    QString path = listed;
    setFiles(item, path);
    const int files = item->childCount();
    // Deleting the item also takes it out of the tree, so a folder with nothing to list leaves no
    // bare row.
    if (files == 0)
        delete item;
    else
        item->setExpanded(true);
    return files;
}

// Climbs to the top-level row to learn which folder the item belongs to. Under a marked row the
// top text is already a whole path, so nothing is put before it; otherwise the path starts from
// the main folder.
QString OpenPartialFileDialog::pathOf(const QTreeWidgetItem* item) const
{
    const QTreeWidgetItem* top = item;
    while (top->parent() != nullptr)
        top = top->parent();
    const QString own = top->data(0, Qt::UserRole).toString();
    return own.isEmpty() ? FolderBrowsing::itemPath(folder, item)
                         : FolderBrowsing::itemPath(QString(), item);
}

// Gives the folder the listing started from, not the sub-folder that holds the item.
QString OpenPartialFileDialog::folderOf(const QTreeWidgetItem* item) const
{
    const QTreeWidgetItem* top = item;
    while (top->parent() != nullptr)
        top = top->parent();
    const QString own = top->data(0, Qt::UserRole).toString();
    return own.isEmpty() ? folder : own;
}

// Fills one level and calls itself for sub-folders that bear the base name, with their row as the
// parent; a null parent means the top level. Returns the number of entries in the folder, whatever
// their kind, or 0 if the folder does not exist.
int OpenPartialFileDialog::setFiles(QTreeWidgetItem* parent, QString& listed)
{
    QDir dir(listed);
    if (!dir.exists())
        return 0;
    const QFileInfoList entries
        = dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::Drives, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        QString path = listed + QLatin1Char('/') + name;
        // A link is never followed: a base-named link to its own folder would recurse.
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            // Other folders are passed over, which also drops "." and "..". A row at depth 16 gets
            // no folder rows below it, so the recursion ends there.
            if (name != baseName || depthOf(parent) >= MaxDepth)
                continue;
            QTreeWidgetItem* item = FolderBrowsing::addFolderItem(treeWidget, parent, name);
            setFiles(item, path);
            continue;
        }
        if (entry.suffix() != QLatin1String("prt"))
            continue;
        // Taken before the file is read: what the list shows came from this file or a later.
        const FileStamp stamp = FileStamp::of(path);
        const int count = validate(path, baseName);
        // A list of 0 records is left out like a file that fails the probe, because activated
        // could open nothing from it.
        if (count <= 0)
            continue;
        auto* item
            = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(treeWidget);
        item->setText(0, name);
        item->setIcon(0, QIcon(QStringLiteral(":/images/prtfile.png")));
        item->setText(1, QString::number(count));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        // validate has just put this file's comment here; the next file that passes replaces it.
        item->setText(2, commentString);
        // The key must be spelled exactly as pathOf later builds the path, because
        // removeCurrentFile looks the stamp up by that string.
        listedStamps.insert(path, stamp);
    }
    return int(entries.size());
}

// Returns record positions from index 1, with a filler 0 at index 0. An empty vector means the
// file could not be read, and a vector of size 1 means it names no usable record. Stored positions
// 5, 5 and 900, where 900 is no valid record, give { 0, 5 }.
QVector<short> OpenPartialFileDialog::readFile(
    DataModel* recordModel, QString& path, QString& comment)
{
    const PartialFile::Contents contents = PartialFile::read(path);
    // Stored before the test, so lastBytesRead() belongs to this file even when the read fails.
    bytesRead = contents.bytes;
    if (!contents.readable)
        return QVector<short>();
    commentString = contents.comment;
    comment = contents.comment;
    QVector<short> result(1, 0);
    // A record named twice would stand in two rows of a list that can show it in one.
    QSet<short> taken;
    for (short p : contents.positions) {
        if (inside(recordModel, p) > 0 && !taken.contains(p)) {
            taken.insert(p);
            result << p;
        }
    }
    return result;
}

// Without a model the id is empty, so refusal turns down a list that carries an id.
QByteArray OpenPartialFileDialog::setIdOf(DataModel* recordModel)
{
    return recordModel != nullptr ? recordModel->setIdOnDisk() : QByteArray();
}

// Returns the reason a partial file must not be used, or an empty string if it may be. The order
// matters: the base name and set id are compared only once the layout and the mark have proved
// readable. Names are compared without case. A file without a set id is judged by its name alone;
// one with an id must match the model's even when the names agree.
QString OpenPartialFileDialog::refusal(const QString& path, const PartialFile::Contents& contents,
    const QString& baseName, DataModel* recordModel)
{
    QString text;
    if (!contents.readable) {
        text = tr("%1 could not be read as a partial file (it is missing, unreadable or longer "
                  "than any list of a data file).");
    } else if (!contents.header || !contents.signature) {
        text = tr("%1 is damaged or is no partial file: its bytes are not laid out as a partial "
                  "file's.");
    } else if (contents.tagDamaged) {
        text = tr("%1 is damaged: the mark of the data file it was saved for cannot be read, so "
                  "its record numbers may name other records here.");
    } else if (contents.baseName.compare(baseName, Qt::CaseInsensitive) != 0
        || (!contents.setId.isEmpty() && contents.setId != setIdOf(recordModel))) {
        // One pass: the name read from the file may hold "%1" itself.
        return tr("%1 was saved for another data file named %2: its record numbers do not "
                  "name the records of the data file open here.")
            .arg(path, contents.baseName + QStringLiteral(".ref"));
    } else {
        return QString();
    }
    return text.replace(QStringLiteral("%1"), path);
}

// Returns the probe's count, negative for a file that does not pass. In that case the shared
// comment keeps its earlier value, so use it only after a count of 0 or more.
int OpenPartialFileDialog::validate(QString& path, QString& base)
{
    QString text;
    const int count = PartialFile::probe(path, base, &text);
    if (count >= 0)
        commentString = text;
    return count;
}

// With no model each position counts as invalid, so readFile returns only the filler.
int OpenPartialFileDialog::inside(DataModel* recordModel, int position)
{
    return recordModel != nullptr ? recordModel->isValidRecord(position) : 0;
}

QString OpenPartialFileDialog::fileName()
{
    return currentFileName;
}

QByteArray OpenPartialFileDialog::lastBytesRead()
{
    return bytesRead;
}

QString OpenPartialFileDialog::comment()
{
    return commentString;
}

int OpenPartialFileDialog::recordNumber()
{
    return recNumber;
}

bool OpenPartialFileDialog::listReplaced()
{
    return replaced;
}

// Applies a file row to the model. Folder rows are ignored here, which leaves a double click on
// them to the tree. The model is not touched until the file has passed refusal and given at least
// one valid record.
void OpenPartialFileDialog::activated(QTreeWidgetItem* item, int)
{
    if (item == nullptr || !FolderBrowsing::isFileItem(item) || model == nullptr)
        return;
    QString path = pathOf(item);
    recNumber = 0;
    replaced = false;
    // Another set's numbers would open that many rows of other records here.
    const QString refused = refusal(path, PartialFile::read(path), baseName, model);
    // A refused file closes the dialog with an empty file name and a record count of 0.
    if (!refused.isEmpty()) {
        Messages::warning(this, tr("Open a partial file"),
            refused + QLatin1Char('\n') + tr("It has not been opened."));
        reject();
        return;
    }
    QString text;
    const QVector<short> positions = readFile(model, path, text);
    // Size 1 is the filler alone and size 0 a failed read; either way there is nothing to show.
    if (positions.size() < 2) {
        reject();
        return;
    }
    // The filler is not counted: { 0, 5, 9 } gives 2.
    recNumber = int(positions.size()) - 1;
    if (openPartialButton->isChecked()) {
        model->clearDatabase();
        model->setSelectionDisplay(false);
        model->setRecordNumber(recNumber);
        model->setSelectedNumber(0);
        // Rows and positions both start at 1, so { 0, 5, 9 } puts record 5 in row 1 and record 9
        // in row 2.
        for (int i = 1; i <= recNumber; ++i)
            model->setRecordLocation(i, positions.at(i));
        model->setRecordAlignment();
        // The list holds no more rows than the data file can.
        recNumber = model->recordNumber();
        replaced = true;
    } else {
        // The selection is made by row in the present list, so each position is first turned into
        // its row number. Index 0 is a filler here too. The list itself stays, and so replaced
        // remains false.
        QVector<short> rows(1, 0);
        for (int i = 1; i < positions.size(); ++i)
            rows << short(model->logicalNumber(positions.at(i)));
        model->multiSelect(rows);
    }
    // Set only after the model has been changed, so a non-empty name means that a file was
    // applied.
    currentFileName = path;
    {
        Settings settings;
        const QString group = QStringLiteral("openPartialFile");
        settings.write(group, QStringLiteral("dialogSize"), size());
        settings.write(group, QStringLiteral("itemWidth"),
            QStringList { QString::number(treeWidget->columnWidth(0)),
                QString::number(treeWidget->columnWidth(1)) });
    }
    accept();
}

void OpenPartialFileDialog::activated()
{
    activated(treeWidget->currentItem(), 0);
}

// Deletes the file of the current row after a question, a check for links on its path and a
// comparison with the stamp taken at listing. A failure at any step leaves both the file and its
// row in place.
void OpenPartialFileDialog::removeCurrentFile()
{
    QTreeWidgetItem* item = treeWidget->currentItem();
    // Folders are not deleted from here.
    if (item == nullptr || !FolderBrowsing::isFileItem(item))
        return;
    const QString path = pathOf(item);
    QString text = tr("Delete the partial file [%1]?");
    text.replace(QStringLiteral("%1"), path);
    if (Messages::question(this, tr("Partial files"), text) != QMessageBox::Ok)
        return;
    // The listing enters no link, but the folders may have been swapped for one since.
    const QString link
        = LinkFolders::symbolicLinkBelow(QFileInfo(folderOf(item)).absolutePath(), path, false);
    // The check starts from the parent of the listed folder, /a for /a/b, so that the listed
    // folder itself lies below the start.
    if (!link.isEmpty()) {
        Messages::warning(this, tr("Partial files"), LinkFolders::symbolicLinkRefusal(path, link));
        return;
    }
    // Only the file the list shows: one another window wrote since it was listed stays.
    QString why;
    if (!FileStamp::removeIfUnchanged(path, listedStamps.value(path), &why)) {
        QString failed = tr("The partial file %1 could not be deleted.");
        failed.replace(QStringLiteral("%1"), path);
        Messages::warning(this, tr("Partial files"), failed + QLatin1Char('\n') + why);
        return;
    }
    // The row goes only after the file has been removed, so the list does not hide a file that
    // still exists.
    delete item;
}

void OpenPartialFileDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("openpartialfiledialog.htm"));
}

// The command works on the current row, whatever the pointer is over. exec returns only when the
// menu has closed, so the menu can live on the stack.
void OpenPartialFileDialog::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* remove = menu.addAction(tr("Delete current partial file"));
    remove->setStatusTip(tr("Delete current partiel file"));
    connect(remove, &QAction::triggered, this, &OpenPartialFileDialog::removeCurrentFile);
    menu.exec(event->globalPos());
}

void OpenPartialFileDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        removeCurrentFile();
        return;
    }
    // Other keys must reach QDialog, which handles Escape and Enter.
    QDialog::keyPressEvent(event);
}
