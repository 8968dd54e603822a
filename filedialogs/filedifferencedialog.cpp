/*
 * Compares the open data file with another one the user picks, by duplicate-check key, confirm
 * text and DOI. A file picked in the tree goes into the target edit, and OK starts getDifference,
 * which opens the target read-only, runs difference and closes the target again before the dialog
 * itself closes. The comparison first files the target's records in hash tables in one pass, then
 * looks up the open file's records there through verifyExistence, which also ticks off the target
 * records it meets. The counts and the list of unique records stay in the dialog for the caller to
 * read.
 */
#include "filedifferencedialog.h"

#include "characters.h"
#include "database.h"
#include "datamodel.h"
#include "folderbrowsing.h"
#include "helpbrowser.h"
#include "indexentries.h"
#include "messages.h"
#include "names.h"
#include "opennotes.h"
#include "plaintext.h"
#include "storetally.h"
#include "texttags.h"
#include "verify.h"

#include <QApplication>
#include <QCommandLinkButton>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{

enum { ReadOnlyAccess = 0 };

// A damaged index could lead its walk in circles; no sound one holds more entries
// before its duplicate-check keys end.
constexpr int MaxWalkSteps = 4 * 30000;

// Joins the two texts a target record is looked up by. The null character keeps different pairs
// from giving the same string: without it "AB" with "C" and "A" with "BC" would both become "ABC".
// Only the key is cut and folded; the confirm text must agree exactly.
QString lookupKey(const QString& key, const QString& confirm)
{
    return foldIndexKey(cutIndexKey(key)) + QChar(0) + confirm;
}

} // namespace

void Ui_FileDifferenceDialog::setupUi(QDialog* dialog)
{
    label_2 = plainLabel(dialog);
    directoryEdit = new QLineEdit(dialog);
    directoryEdit->setMinimumHeight(24);
    label_2->setBuddy(directoryEdit);
    directoryButton = new QCommandLinkButton(dialog);
    directoryButton->setFixedSize(100, 32);
    // Keeps Enter from pressing this button as the dialog's default one.
    directoryButton->setAutoDefault(false);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(label_2);
    folderRow->addWidget(directoryEdit, 1);
    folderRow->addWidget(directoryButton);

    treeWidget = new QTreeWidget(dialog);
    treeWidget->setColumnCount(3);
    treeWidget->setRootIsDecorated(false);
    treeWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    treeWidget->setColumnWidth(0, 140);
    treeWidget->setColumnWidth(1, 50);
    treeWidget->setColumnWidth(2, 260);
    treeWidget->header()->setStretchLastSection(true);
    treeWidget->setMinimumWidth(460);

    selectButton = new QToolButton(dialog);
    selectButton->setIcon(QIcon(QStringLiteral(":/images/downarrow.png")));
    label_3 = plainLabel(dialog);
    fileNameEdit = new QLineEdit(dialog);
    fileNameEdit->setMinimumHeight(24);
    label_3->setBuddy(fileNameEdit);
    auto* targetRow = new QHBoxLayout;
    targetRow->addWidget(selectButton);
    targetRow->addWidget(label_3);
    targetRow->addWidget(fileNameEdit, 1);

    progressBar = new QProgressBar(dialog);
    progressBar->setMaximumHeight(10);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);

    // buttonRow sets the four button pointers passed to it, so it must run before retranslateUi,
    // which writes their texts.
    auto* buttons
        = FolderBrowsing::buttonRow(dialog, helpButton, goUpButton, cancelButton, okButton);

    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(folderRow);
    layout->addWidget(treeWidget, 1);
    layout->addLayout(targetRow);
    layout->addWidget(progressBar);
    layout->addLayout(buttons);
    // The layout dictates the dialog's size, so the dialog grows by itself when difference shows
    // the hidden progress bar.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    retranslateUi(dialog);
}

void Ui_FileDifferenceDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Select a file to check the differences"));
    label_2->setText(QDialog::tr("&Current directory"));
    directoryButton->setText(QDialog::tr("Directory"));
    treeWidget->setHeaderLabels(
        { QDialog::tr("Data file"), QDialog::tr("Records"), QDialog::tr("Comment") });
    selectButton->setText(QStringLiteral("..."));
    label_3->setText(QDialog::tr("&Target file"));
    okButton->setText(QDialog::tr("OK"));
    goUpButton->setText(QDialog::tr("&Go up"));
    cancelButton->setText(QDialog::tr("Cancel"));
    helpButton->setText(QDialog::tr("&Help"));
}

// OK leads to getDifference and not straight to accept, so the comparison decides whether the
// dialog closes as accepted. refill comes last because it needs the widgets and also dataFilePath,
// which setFiles uses to leave the open file out of the list.
FileDifferenceDialog::FileDifferenceDialog(
    DataModel* recordModel, const QString& dataFile, QWidget* parent)
    : QDialog(parent)
    , model(recordModel)
    , parentWindow(parent)
    , dataFilePath(dataFile)
{
    setupUi(this);
    progressBar->hide();
    connect(okButton, &QPushButton::clicked, this, &FileDifferenceDialog::getDifference);
    connect(directoryButton, &QAbstractButton::clicked, this, &FileDifferenceDialog::newDirectory);
    connect(goUpButton, &QPushButton::clicked, this, &FileDifferenceDialog::goUp);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &FileDifferenceDialog::help);
    connect(selectButton, &QToolButton::clicked, this, &FileDifferenceDialog::select);
    connect(treeWidget, &QTreeWidget::itemClicked, this, &FileDifferenceDialog::selected);
    connect(treeWidget, &QTreeWidget::itemActivated, this, &FileDifferenceDialog::activated);
    treeWidget->setFocus();
    refill(strippedPath(dataFilePath));
}

FileDifferenceDialog::~FileDifferenceDialog() = default;

QVector<int> FileDifferenceDialog::result() const
{
    return { common, unique, missing };
}

QString FileDifferenceDialog::targetFile() const
{
    return fileNameEdit->text();
}

// Turns the stored physical numbers into list numbers at the time of the call. With
// uniquePositions { 0, 7, 12 }, and records 7 and 12 standing third and fifth in the list, the
// result is { 0, 3, 5 }.
QVector<short> FileDifferenceDialog::uniqueRecords() const
{
    QVector<short> rows { 0 };
    for (int i = 1; i < uniquePositions.size(); ++i)
        rows << short(model->logicalNumber(uniquePositions.at(i)));
    return rows;
}

// currentFolder is set first because select later builds the target path from it. Each data file
// is probed while the tree fills, which can take time, hence the wait cursor.
void FileDifferenceDialog::refill(const QString& folder)
{
    currentFolder = folder;
    directoryEdit->setText(currentFolder);
    treeWidget->clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FolderBrowsing::makeCurrent(treeWidget, setFiles(nullptr, currentFolder));
    QApplication::restoreOverrideCursor();
}

int FileDifferenceDialog::validate(QString& path, QString& comment)
{
    return probeDataFile(path, &comment);
}

// Adds the folders and data files of folder under parent, or at the top level when parent is null.
// Returns the first file item, not the first folder, for refill to make current; null when no file
// was added.
QTreeWidgetItem* FileDifferenceDialog::setFiles(QTreeWidgetItem* parent, QString& folder)
{
    QTreeWidgetItem* first = nullptr;
    for (const QFileInfo& info : FolderBrowsing::entries(folder)) {
        const QString name = info.fileName();
        if (info.isDir()) {
            FolderBrowsing::addFolderItem(treeWidget, parent, name);
            continue;
        }
        if (info.suffix() != QLatin1String("ref"))
            continue;
        QString path = FolderBrowsing::entryPath(folder, name);
        // The plain comparison comes first and spares most runs the file system lookup;
        // isOpenDataFile then catches the open file reached by another path, such as a link.
        if (path.compare(dataFilePath, Qt::CaseInsensitive) == 0 || isOpenDataFile(path))
            continue;
        QString comment;
        const int count = validate(path, comment);
        // A negative count means the probe did not accept the file, so it is not offered.
        if (count < 0)
            continue;
        auto* item
            = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(treeWidget);
        item->setText(0, name);
        item->setIcon(0, QIcon(QStringLiteral(":/images/reffile.png")));
        item->setText(1, QStringLiteral("%1 ").arg(count));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(2, comment);
        if (first == nullptr)
            first = item;
    }
    return first;
}

// Compares canonical paths, so links and ".." do not hide that both names mean one file. A file
// that does not exist has an empty canonical path and so never counts as the open one.
bool FileDifferenceDialog::isOpenDataFile(const QString& path) const
{
    if (path.trimmed().isEmpty())
        return false;
    const QString target
        = QFileInfo(makeFileName(path, QStringLiteral(".ref"))).canonicalFilePath();
    const QString open = QFileInfo(dataFilePath).canonicalFilePath();
    return !target.isEmpty() && target == open;
}

void FileDifferenceDialog::select()
{
    QTreeWidgetItem* item = treeWidget->currentItem();
    if (item == nullptr || !FolderBrowsing::isFileItem(item))
        return;
    QString path = currentFolder;
    // A root folder already ends with a slash, others do not: "/data" and "a.ref" give
    // "/data/a.ref", and "/" gives "/a.ref".
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    fileNameEdit->setText(path + item->text(0));
}

// A click opens a folder in place of the present list; a click on a file only makes it current,
// and select or an activation takes it as the target.
void FileDifferenceDialog::selected(QTreeWidgetItem* item, int)
{
    if (item == nullptr || FolderBrowsing::isFileItem(item))
        return;
    refill(FolderBrowsing::itemPath(currentFolder, item));
}

void FileDifferenceDialog::activated(QTreeWidgetItem* item, int)
{
    if (item == nullptr)
        return;
    if (FolderBrowsing::isFileItem(item))
        select();
    else
        treeWidget->expandItem(item);
}

void FileDifferenceDialog::newDirectory()
{
    const QString folder = FolderBrowsing::askFolder(
        this, tr("Directory to find differences in data files"), currentFolder);
    // An empty answer leaves the present list as it is.
    if (!folder.isEmpty())
        refill(folder);
}

void FileDifferenceDialog::goUp()
{
    const QString parent = FolderBrowsing::parentFolder(currentFolder);
    if (parent.isEmpty()) {
        QApplication::beep();
        return;
    }
    refill(parent);
}

void FileDifferenceDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("filedifferencedialog.htm"));
}

// Runs one comparison from the path in the target edit. Choosing the open file keeps the dialog up
// for another choice; a target that cannot be opened or compared ends it with reject, after the
// called method has shown its message.
void FileDifferenceDialog::getDifference()
{
    const QString path = fileNameEdit->text();
    // Comparing the open file with itself would only count every record as common.
    if (isOpenDataFile(path)) {
        Messages::information(parentWindow, tr("Checking differences between files."),
            tr("The target file is the data file open in this window.\n"
               "Choose another data file to compare with."));
        return;
    }
    DataModel* target = prepareModel(path);
    if (target == nullptr) {
        reject();
        return;
    }
    const int found = difference(target);
    indexNotes.clear();
    if (found >= 0) {
        // The counts are taken from different sides. If two records of the open file match the
        // same target record, common rises by two but matchedCount by one: with 10 open and 5
        // target records, that gives common 2, unique 8 and missing 4.
        common = found;
        unique = model->recordNumber() - common;
        missing = qMax(0, target->recordNumber() - matchedCount);
        // Records without their keys are not found through a full index.
        QStringList notes;
        const QString names[2]
            = { QFileInfo(model->databaseFileName()).fileName(), QFileInfo(path).fileName() };
        DataBase* stores[2] = { model->database(), target->database() };
        for (int i = 0; i < 2; ++i) {
            // This has to be asked while the target is still open, thus before closeDatabase
            // below.
            if (!stores[i]->indexHasRoom())
                notes << names[i] + QStringLiteral(": ")
                        + StoreTally::fullIndexNote(stores[i]->recordsLackingKeys());
        }
        if (!notes.isEmpty())
            indexNotes = notes.join(QLatin1Char('\n'))
                + tr("\nSuch records count as unique or missing even when the other file has "
                     "them.");
    }
    target->closeDatabase();
    delete target;
    // keysOf must not outlive the target: a later model could be created at the same address, and
    // verifyExistence would then take the old tables for its own.
    keysOf = nullptr;
    targetKeys.clear();
    matched.clear();
    if (found < 0)
        reject();
    else
        accept();
}

// The caller owns the returned model and has to close and delete it, as getDifference does. On
// failure the model is deleted here, so null leaves nothing to clean up.
DataModel* FileDifferenceDialog::prepareModel(const QString& path)
{
    auto* target = new DataModel(parentWindow);
    target->setDatabaseFileNames(path);
    // Only read: the other file is never written, and read-only media serve as well.
    const int opened = target->openDatabase(QIODevice::ReadOnly);
    if (opened < 0) {
        Messages::information(
            parentWindow, tr("Opening data files"), OpenNotes::openFailure(path, opened));
        delete target;
        return nullptr;
    }
    // What the opening found is told before any count; a set whose change is not over
    // would be counted half written.
    if (!OpenNotes::tellReader(parentWindow, tr("Opening data files"), *target->database(), path,
            tr("The comparison is not made: its counts would be wrong."))) {
        target->closeDatabase();
        delete target;
        return nullptr;
    }
    target->initializeDatabase();
    target->setRecordAlignment();
    return target;
}

// Counts the records of the open file that have a partner in target and lists the physical numbers
// of the others in uniquePositions, after the placeholder 0. Matched target records are counted
// separately in matchedCount, which getDifference needs for the missing count.
int FileDifferenceDialog::difference(DataModel* target)
{
    uniquePositions.clear();
    uniquePositions << 0;
    // Keys of both files are made with the same length and the same UID setting. If either
    // differed, equal records would get different keys and be counted as unique.
    const bool compatible = target->indexReady() && target->isIndexed(3)
        && target->isIndexed(12) == model->isIndexed(12)
        && target->indexKeylen() == model->indexKeylen();
    if (!compatible) {
        Messages::information(parentWindow, tr("Checking differences between files."),
            tr("Index of target file is not compatible with this function.\n"
               "Rebuild with [keys to check duplication]."));
        return -1;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    progressBar->show();
    collectTargetKeys(target);
    const int length = model->indexKeylen() - 1;
    const bool useUID = model->isIndexed(12);
    int count = 0;
    tagDataItems record;
    for (int i = 1; i <= model->recordNumber(); ++i) {
        // Updates the bar at every tenth record only; with 250 records, record 50 sets it to 20.
        if (i % 10 == 0)
            progressBar->setValue(100 * i / model->recordNumber());
        const int p = model->physicalNumber(i);
        model->clearItems(&record, ReadOnlyAccess);
        // A record that cannot be read is listed as unique, so the unique count and the
        // records it selects agree.
        if (model->getRecord(i, &record) != 0) {
            uniquePositions << short(p);
            continue;
        }
        if (verifyExistence(target, makeVerify(&record, length, useUID), makeConfirm(&record),
                recordDoi(&record)))
            ++count;
        else
            uniquePositions << short(p);
    }
    progressBar->setValue(100);
    QApplication::restoreOverrideCursor();
    return count;
}

// Rebuilds the lookup tables for target and resets the matches, so it has to run before the first
// lookup of a comparison. Records that are not reached through a duplicate-check key, or cannot be
// read, are not filed and therefore end up as missing.
void FileDifferenceDialog::collectTargetKeys(DataModel* target)
{
    keysOf = target;
    targetKeys.clear();
    targetDois.clear();
    // Physical numbers serve directly as indexes and start at 1, hence the extra element.
    targetDoiOf = QVector<QString>(target->totalPhysicalRecordNumber() + 1);
    matched = QVector<bool>(target->totalPhysicalRecordNumber() + 1, false);
    matchedCount = 0;
    // One pass over the target's duplicate-check keys, each record read once; the open
    // file's records are then looked up by key and confirm text.
    tagDataItems record;
    const int length = target->indexKeylen() - 1;
    const bool useUID = target->isIndexed(12);
    bool inKeys = false;
    target->clearIndexKey(QStringLiteral("!"));
    int steps = 0;
    // The walk ends at the end of the index, at the first key after the duplicate-check keys, or
    // at the step limit.
    for (int p = target->nextKey(); p > 0 && steps < MaxWalkSteps; p = target->nextKey(), ++steps) {
        const QString key = target->foundKey();
        // Duplicate-check keys begin with "!" and stand together in the index. Other keys before
        // them are passed over; the first one after them ends the walk.
        if (!key.startsWith(QLatin1Char('!'))) {
            if (inKeys)
                break;
            continue;
        }
        inKeys = true;
        // A number beyond the arrays would be written outside them below, so such an entry is
        // skipped.
        if (p >= matched.size())
            continue;
        target->clearItems(&record, ReadOnlyAccess);
        if (target->getRawRecord(p, &record) != 0)
            continue;
        // Filed under the key made now, not the one the index holds: an index an earlier
        // build wrote may hold another key for the same record.
        targetKeys[lookupKey(makeVerify(&record, length, useUID), makeConfirm(&record))] << p;
        const QString doi = recordDoi(&record);
        // The index may lead to a record more than once; the second test files it under its DOI
        // only the first time.
        if (!doi.isEmpty() && targetDoiOf.at(p).isEmpty()) {
            targetDoiOf[p] = doi;
            targetDois[doi] << p;
        }
    }
}

// Gathers partners by DOI and by key with confirm text, and marks them all as matched. An empty
// key leaves the DOI as the only way to match, and an empty doi leaves only the key.
bool FileDifferenceDialog::verifyExistence(
    DataModel* target, const QString& key, const QString& confirm, const QString& doi)
{
    // difference has already filled the tables; this serves a direct call with another target.
    if (keysOf != target)
        collectTargetKeys(target);
    QVector<int> partners;
    // The same DOI is the same work, whatever the key: an online-first and a print version.
    if (!doi.isEmpty())
        partners = targetDois.value(doi);
    if (!key.isEmpty()) {
        const auto found = targetKeys.constFind(lookupKey(key, confirm));
        if (found != targetKeys.constEnd()) {
            // Two records whose DOIs both exist and differ are two works.
            for (int p : found.value()) {
                // With doi "10.1/a", a target record having "10.1/b" is refused despite its equal
                // key and text, while one without a DOI is accepted.
                if (doi.isEmpty() || targetDoiOf.at(p).isEmpty() || targetDoiOf.at(p) == doi)
                    partners << p;
            }
        }
    }
    if (partners.isEmpty())
        return false;
    // Every target record with this key and text has a partner here.
    for (int p : partners) {
        // A record can be in partners twice, by DOI and by key, or be met again by a later record
        // of the open file. The flag makes it count once, so the missing count does not come out
        // too low.
        if (!matched.at(p)) {
            matched[p] = true;
            ++matchedCount;
        }
    }
    return true;
}

// Both sides of the comparison get their text from here, so a change affects the filed records and
// the lookups alike.
QString FileDifferenceDialog::makeConfirm(const tagDataItems* record)
{
    // Compared as the user sees the items, whatever their stored forms.
    const QString authors = shownItemText(record->item[1]);
    const QString& group = record->item[8];
    // The first character of item 8 picks the language mark that getDelimiter uses to find how the
    // authors are separated; an empty item falls back to the local one.
    const QChar mark = group.isEmpty() ? localLanguageCharacter(false) : group.at(0);
    const QChar quote = QLatin1Char('"');
    const QStringList names
        = splitText(authors, getDelimiter(authors, 1, mark), quote, quote, false);
    // Item 4 "2019", a first name "Sato, K." and a title "Soil water" give "2019Sato, K.Soil
    // water". Titles that differ only after 40 characters give the same text.
    return shownItemText(record->item[4]).left(4) + (names.isEmpty() ? QString() : names.first())
        + shownItemText(record->item[2]).left(40);
}
