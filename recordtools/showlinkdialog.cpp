/*
 * Shows what one record links to in two lists, a tree of the record's own folder and the links
 * read from its Memo text, and opens or deletes the chosen entries. start has to run first,
 * because it sets the folders and the record number that the path checks rely on. Memo texts are
 * resolved by locate and tree entries are checked in fileTreeSelected, and both end in showLink.
 * Deleting begins in removeItem, and discard does the work on disk. The focused field, 0 for the
 * tree and 1 for the Memo list, tells the OK button and the Delete key which list is meant.
 */
#include "showlinkdialog.h"

#include "buttonrow.h"
#include "datafileutilities.h"
#include "desktop.h"
#include "filestamp.h"
#include "filewidget.h"
#include "helpbrowser.h"
#include "linkfolders.h"
#include "linkoptiondialog.h"
#include "messages.h"
#include "settings.h"
#include "texttags.h"
#include "windowgeometry.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace
{
// showLink saves the dialog size and column widths under this group, and the constructor reads
// them back.
const QString showLinkGroup = QStringLiteral("showLink");

// Puts value in for each %1 in a single pass, so a file name that itself contains %1 is not
// expanded again.
QString fillIn(const QString& text, const QString& value)
{
    QString filled = text;
    return filled.replace(QLatin1String("%1"), value);
}

QString showingTitle()
{
    return ShowLinkDialog::tr("Showing linked file");
}

// The entry at path may be removed: it lies directly or deeper inside folder, judged by
// the real folder that holds it, so a symbolic link is removed as a link.
bool removableInside(const QString& path, const QString& folder)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    // These names stand for a folder or its parent, not for an entry in it. A path that ends in a
    // slash has an empty file name and is turned down here too.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // absolutePath leaves out the last name: for /d/lib/link/7/a.pdf it is /d/lib/link/7 that gets
    // checked.
    return LinkFolders::isInside(info.absolutePath(), folder, true);
}
} // namespace

void Ui_ShowLinkDialog::setupUi(QDialog* dialog)
{
    auto* layout = new QVBoxLayout(dialog);
    fileTreeWidgetTitle = new QLabel(dialog);
    fileTreeWidgetTitle->setTextFormat(Qt::RichText);
    fileTreeWidget = new FileWidget(dialog);
    fileTreeWidgetTitle->setBuddy(fileTreeWidget);
    linkedFileWidgetTitle = new QLabel(dialog);
    linkedFileWidgetTitle->setTextFormat(Qt::RichText);
    linkedFileWidget = new QListWidget(dialog);
    linkedFileWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    linkedFileWidgetTitle->setBuddy(linkedFileWidget);
    layout->addWidget(fileTreeWidgetTitle);
    layout->addWidget(fileTreeWidget);
    layout->addWidget(linkedFileWidgetTitle);
    layout->addWidget(linkedFileWidget);
    auto* buttons = okCancelHelpRow(dialog, okButton, cancelButton, helpButton);
    layout->addLayout(buttons);
    // The Tab key goes from the tree to the Memo list, then to OK, Cancel and Help. The order can
    // be set only after okCancelHelpRow has filled in the button pointers.
    QWidget::setTabOrder(fileTreeWidget, linkedFileWidget);
    QWidget::setTabOrder(linkedFileWidget, okButton);
    QWidget::setTabOrder(okButton, cancelButton);
    QWidget::setTabOrder(cancelButton, helpButton);
    retranslateUi(dialog);
}

void Ui_ShowLinkDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(ShowLinkDialog::tr("Show linked files / URLs"));
    fileTreeWidgetTitle->setText(
        ShowLinkDialog::tr("Linked files registered in the <b>unique folder</b>"));
    fileTreeWidget->setHeaderLabels({ ShowLinkDialog::tr("File name"), ShowLinkDialog::tr("Size"),
        ShowLinkDialog::tr("Last updated") });
    linkedFileWidgetTitle->setText(
        ShowLinkDialog::tr("Linked files/URLs registered in <b>Memo</b> field"));
    okButton->setText(ShowLinkDialog::tr("&Show"));
    cancelButton->setText(ShowLinkDialog::tr("&Close"));
    helpButton->setText(ShowLinkDialog::tr("&Help"));
}

ShowLinkDialog::ShowLinkDialog(QWidget* parent)
    : QDialog(parent)
    , fileManager(QStringLiteral("open"))
{
    setupUi(this);
    Settings settings;
    // A size stored on a larger screen, or a damaged one, is held to this screen.
    resize(boundedSize(
        settings.read(showLinkGroup, QStringLiteral("dialogSize"), QSize(400, 270)).toSize(),
        QSize(400, 270), availableScreenArea(parentWidget())));
    const QStringList widths = settings
                                   .read(showLinkGroup, QStringLiteral("itemWidth"),
                                       QStringList { QStringLiteral("200"), QStringLiteral("100") })
                                   .toStringList();
    const int defaults[2] = { 200, 100 };
    // A missing width takes its default, text that is no number counts as 0, and the result is
    // held between 0 and 10000. A stored list with just "150" gives 150 and 100.
    for (int column = 0; column < 2; ++column) {
        const int width
            = column < widths.size() ? qMax(0, widths.at(column).toInt()) : defaults[column];
        fileTreeWidget->setColumnWidth(column, qMin(width, 10000));
    }
    // Both lists report their focus changes to eventFilter, which keeps the focused field up to
    // date.
    fileTreeWidget->installEventFilter(this);
    linkedFileWidget->installEventFilter(this);
    connect(fileTreeWidget, &FileWidget::accepted, this, &ShowLinkDialog::fileTreeSelected);
    connect(linkedFileWidget, &QListWidget::itemActivated, this, &ShowLinkDialog::fileListSelected);
    connect(okButton, &QPushButton::clicked, this, &ShowLinkDialog::linkSelected);
    connect(cancelButton, &QPushButton::clicked, this, &ShowLinkDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &ShowLinkDialog::help);
}

// Built from two fields that start sets, so the result means something only after start.
QString ShowLinkDialog::uniqueFolder() const
{
    return linkFolder + QLatin1Char('/') + uniqueFolderName;
}

// Fills both lists for one record and returns whether there is anything to show. The caller's memo
// string is changed in place: its backslashes become slashes and its line ends become HTML breaks.
bool ShowLinkDialog::start(
    QString& associatedFolder, QString& baseName, int physicalNumber, QString& memo)
{
    associated = associatedFolder;
    deletedLinks.clear();
    fileCount = 0;
    linkedFileWidget->clear();
    if (!memo.isEmpty()) {
        // Each list entry keeps its Memo line as the user sees it, so that deleting it
        // removes exactly the lines that show it.
        const QStringList lines = memoLines(memo);
        for (const QString& line : lines) {
            // The backslashes are turned in a copy. A Memo line Link:sub\a.pdf is listed as
            // sub/a.pdf, while the item's user data keeps the line with its backslash.
            const QString text
                = toFileOrUrl(QString(line).replace(QLatin1Char('\\'), QLatin1Char('/')));
            if (text.isEmpty())
                continue;
            auto* item = new QListWidgetItem(text, linkedFileWidget);
            item->setData(Qt::UserRole, line);
        }
        memo.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // The pair has to go before the single characters; otherwise each CR LF would turn into
        // two breaks.
        memo.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
        memo.replace(QLatin1Char('\r'), QLatin1String("<br>"));
        memo.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    }
    if (linkedFileWidget->count() == 0) {
        linkedFileWidgetTitle->hide();
        linkedFileWidget->hide();
    } else {
        // Opening works on the selected items and deleting on the current one, so the first entry
        // is made both.
        linkedFileWidget->setCurrentRow(0);
        linkedFileWidget->item(0)->setSelected(true);
    }
    // The unique folder's name, the link folder and the associated folder all have to be set
    // before uniqueFolder and linkOnWay are called below.
    uniqueFolderName = LinkFolders::recordFolderName(baseName, physicalNumber);
    recordNumber = physicalNumber;
    linkFolder = associated + QStringLiteral("/link");
    // A unique folder reached through a symbolic link, or leading out of the link folder,
    // is not shown.
    int files = 0;
    const QString unique = uniqueFolder();
    const QString link = linkOnWay(unique);
    if (link.isEmpty() && LinkFolders::isInside(unique, linkFolder))
        files = fileTreeWidget->start(unique, QStringLiteral("*.*"));
    else
        fileTreeWidget->clear();
    // The refusal is shown only if a folder really stands at that path, so a record without a
    // folder of its own raises no message.
    if (!link.isEmpty() && QFileInfo(unique).isDir())
        refuseLinked(unique, link);
    // A tree with files takes precedence even when the Memo has links as well: OK and Delete act
    // on it until the focus moves to the other list.
    if (files == 0) {
        focused = 1;
        fileTreeWidgetTitle->hide();
        fileTreeWidget->hide();
    } else {
        focused = 0;
    }
    fileCount = files;
    return linkedFileWidget->count() > 0 || files > 0;
}

// Returns a web address as it is, the trimmed text after "Link:" in any letter case, and an empty
// string for a line that holds no usable link. "link: a/b.pdf" gives "a/b.pdf". "Link:c:/x.pdf"
// gives nothing, because a colon as second character marks a path with a drive letter.
QString ShowLinkDialog::toFileOrUrl(QString line)
{
    if (LinkFolders::isWebAddress(line))
        return line;
    if (!line.startsWith(QLatin1String("Link:"), Qt::CaseInsensitive))
        return QString();
    const QString text = line.mid(5).trimmed();
    if (text.size() > 2 && text.at(1) == QLatin1Char(':'))
        return QString();
    return text;
}

// The order is one of precedence, since locate stops at the first folder that fits: the link
// folder, then the associated folder, then the folders of the user's link path.
QStringList ShowLinkDialog::searchFolders() const
{
    QStringList folders { linkFolder };
    if (!associated.isEmpty())
        folders << associated;
    folders << LinkFolders::linkPathFolders(LinkOptionDialog::linkPath());
    return folders;
}

// The symbolic link on the way to path within the associated folder (the set's own
// folders, judged from the data file's folder down); empty for a clear way and for paths
// elsewhere.
QString ShowLinkDialog::linkOnWay(const QString& path, bool withLast) const
{
    if (associated.isEmpty() || !LinkFolders::isBelow(associated, path))
        return QString();
    // The search starts from the parent, so that the associated folder itself is looked at too:
    // for /d/lib the base is /d.
    return LinkFolders::symbolicLinkBelow(QFileInfo(associated).absolutePath(), path, withLast);
}

void ShowLinkDialog::refuseLinked(const QString& path, const QString& link)
{
    Messages::information(this, showingTitle(), LinkFolders::symbolicLinkRefusal(path, link));
}

// Finds out where a link text leads without opening anything or showing a message. An empty path
// means that no search folder took the text. A filled path may be used only if outside is false
// and throughLink is empty; callers have to look at both.
ShowLinkDialog::Located ShowLinkDialog::locate(const QString& text) const
{
    Located found;
    const QStringList folders = searchFolders();
    // An absolute text is matched against the folders without asking here whether the file exists.
    // For a missing file, canonicalFilePath in locateLinkedItem then returns an empty string.
    if (QDir::isAbsolutePath(text)) {
        for (const QString& folder : folders) {
            if (LinkFolders::isInside(text, folder)) {
                found.path = text;
                found.folder = folder;
                found.throughLink = linkOnWay(folder);
                if (found.throughLink.isEmpty())
                    found.throughLink = linkOnWay(text, false);
                return found;
            }
        }
        // The path stays empty, and outside only records that the file exists elsewhere.
        // showLinkedItems uses this to tell a file that lies outside from one that cannot be
        // found.
        found.outside = QFileInfo::exists(text);
        return found;
    }
    if (!LinkFolders::isPlainRelative(text))
        return found;
    for (const QString& folder : folders) {
        const QString path = folder + QLatin1Char('/') + text;
        const QFileInfo info(path);
        // exists follows a symbolic link and is false when its target is missing. The second test
        // keeps such a link from being passed over in favour of a later folder.
        if (!info.exists() && !info.isSymLink())
            continue;
        // The first folder that holds the name decides; a name there that leads out of
        // it is refused, not looked for further.
        found.path = path;
        found.folder = folder;
        found.outside = !LinkFolders::isInside(path, folder);
        found.throughLink = linkOnWay(path, false);
        return found;
    }
    return found;
}

// Returns the real path with its links resolved, or an empty string when the text may not be
// opened. The reason is lost in the empty string, so showLinkedItems calls locate again to choose
// its message.
QString ShowLinkDialog::locateLinkedItem(const QString& text) const
{
    const Located found = locate(text);
    if (found.path.isEmpty() || found.outside || !found.throughLink.isEmpty())
        return QString();
    return QFileInfo(found.path).canonicalFilePath();
}

// Accepts http and https addresses and local files that isOpenableFile lets through; other
// addresses get a message and false. True means that the address was handed to the desktop, not
// that a program has shown it.
bool ShowLinkDialog::showLink(const QUrl& url)
{
    const QString scheme = url.scheme();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (!web && !(url.isLocalFile() && LinkFolders::isOpenableFile(url.toLocalFile()))) {
        Messages::information(this, showingTitle(),
            fillIn(tr("[%1] is not a document and has not been opened."),
                url.isLocalFile() ? url.toLocalFile() : url.toString()));
        return false;
    }
    Desktop::openUrl(url);
    // The layout is saved here and not on closing, so a session in which nothing was opened leaves
    // the stored size and widths alone.
    Settings settings;
    settings.write(showLinkGroup, QStringLiteral("dialogSize"), size());
    settings.write(showLinkGroup, QStringLiteral("itemWidth"),
        QStringList { QString::number(fileTreeWidget->columnWidth(0)),
            QString::number(fileTreeWidget->columnWidth(1)) });
    return true;
}

// Goes through all the texts even if some fail, and each one that cannot be located or is refused
// gets its own message. The dialog closes once, after the loop, if at least one was opened. The
// return value is the number opened.
int ShowLinkDialog::showLinkedItems(const QStringList& texts)
{
    int opened = 0;
    for (const QString& text : texts) {
        QUrl url;
        if (LinkFolders::isWebAddress(text)) {
            url = QUrl(text);
        } else {
            const QString path = locateLinkedItem(text);
            if (path.isEmpty()) {
                const Located found = locate(text);
                if (!found.throughLink.isEmpty()) {
                    refuseLinked(found.path, found.throughLink);
                    continue;
                }
                const bool outside = found.outside;
                Messages::information(this, showingTitle(),
                    fillIn(outside ? tr("The linked file [%1] lies outside the data file's "
                                        "link folders and has not been opened.")
                                   : tr("Cannot locate defined link file [%1]"),
                        text));
                continue;
            }
            url = QUrl::fromLocalFile(path);
        }
        if (url.isValid() && showLink(url))
            ++opened;
    }
    if (opened > 0)
        accept();
    return opened;
}

void ShowLinkDialog::fileTreeSelected()
{
    int opened = 0;
    const QString unique = uniqueFolder();
    for (const QString& path : fileTreeWidget->result()) {
        const QFileInfo info(path);
        // A symbolic link to a folder is not stopped here but goes on to the checks below.
        if (info.isDir() && !info.isSymLink()) {
            Messages::information(this, showingTitle(), fillIn(tr("[%1] is a directory"), path));
            continue;
        }
        const QString link = linkOnWay(path, false);
        if (!link.isEmpty()) {
            refuseLinked(path, link);
            continue;
        }
        // A symbolic link in the unique folder opens only what lies inside it.
        if (!LinkFolders::isInside(path, unique)) {
            Messages::information(this, showingTitle(),
                fillIn(tr("The linked file [%1] lies outside the data file's link folders and "
                          "has not been opened."),
                    path));
            continue;
        }
        // The resolved path is passed on, so showLink judges the target and not the link's name: a
        // link notes.txt that leads to run.sh is judged as run.sh.
        if (showLink(QUrl::fromLocalFile(info.canonicalFilePath())))
            ++opened;
    }
    if (opened > 0)
        accept();
}

// The item passed in is ignored, as the whole selection is opened. That is why linkSelected can
// call this with a null pointer.
void ShowLinkDialog::fileListSelected(QListWidgetItem*)
{
    QStringList texts;
    for (QListWidgetItem* item : linkedFileWidget->selectedItems())
        texts << item->text();
    showLinkedItems(texts);
}

// OK acts on the list that had the focus last, and does nothing when that list is empty.
void ShowLinkDialog::linkSelected()
{
    if (focused == 1 && linkedFileWidget->count() > 0)
        fileListSelected(nullptr);
    else if (focused == 0 && fileTreeWidget->topLevelItemCount() > 0)
        fileTreeSelected();
}

// Affects deleting only; links can still be opened.
void ShowLinkDialog::setReadOnly(bool on)
{
    onlyReading = on;
}

// The check receives a file path and returns a text about another record that uses it, or an empty
// string if there is none. Without a check, no path counts as used by others.
void ShowLinkDialog::setOtherUsers(std::function<QString(const QString&)> check)
{
    otherUsers = std::move(check);
}

void ShowLinkDialog::removeItem()
{
    // The context menu disables its entry for read-only data, but the Delete key comes straight
    // here, so the test has to be repeated.
    if (onlyReading) {
        Messages::information(this, tr("Data file is read only"),
            tr("Deleting links failed (file writing is prohibited)."));
        return;
    }
    if (focused == 1)
        removeMemoLink();
    else
        removeTreeEntry();
}

void ShowLinkDialog::dropMemoItem(QListWidgetItem* item)
{
    // The original Memo line is noted before the item that holds it is destroyed. Deleting the
    // item also takes it out of the list widget, so callers must not use the pointer afterwards.
    deletedLinks << item->data(Qt::UserRole).toString();
    delete item;
}

// Tries the trash first and deletes for good only after the user agrees. The return value says
// whether the entry is gone; callers remove their list item only on true.
bool ShowLinkDialog::discard(const QString& path)
{
    QString reason;
    // What the user chose to delete, as it is now: one that changes before it goes stays.
    const FileStamp seen = FileStamp::of(path, false);
    // Both stamps are taken before the trash is tried and before the question, which may stay open
    // for a long time while files change.
    const TreeStamps seenBelow = stampTree(path);
    if (Desktop::moveToTrash(path, &reason))
        return true;
    // Both values go in with one arg call, so a path that contains %2 is not mistaken for the
    // place of the reason.
    const QString question = tr("[%1] cannot be moved to the trash (%2).\nDelete it for good? "
                                "It cannot be restored.")
                                 .arg(path, reason);
    if (Messages::question(this, tr("Vorn data file"), question) != QMessageBox::Ok)
        return false;
    const QFileInfo info(path);
    bool gone = false;
    // A symbolic link to a folder takes the other branch and is removed as a single entry;
    // eraseDir is meant for real folders.
    if (info.isDir() && !info.isSymLink()) {
        QStringList left;
        eraseDir(path, &left, &seenBelow);
        // Success is judged by whether the folder still exists. If it does, the message names at
        // most five of the entries left in it.
        gone = !QFileInfo::exists(path);
        reason = left.mid(0, 5).join(QLatin1Char('\n'));
    } else {
        gone = FileStamp::removeIfUnchanged(path, seen, &reason, false);
    }
    if (!gone)
        Messages::warning(this, showingTitle(),
            tr("[%1] could not be deleted (%2); the link stays.").arg(path, reason));
    return gone;
}

// Deletes the Memo line and, where allowed, the file behind it. The line stays if the user says no
// or if discard fails; in the cases where the file is not to be touched, the line goes alone.
void ShowLinkDialog::removeMemoLink()
{
    QListWidgetItem* item = linkedFileWidget->currentItem();
    if (!item)
        return;
    const QString text = item->text();
    if (Messages::question(this, tr("Vorn data file"), fillIn(tr("Delete the link [%1]?"), text))
        != QMessageBox::Ok)
        return;
    if (LinkFolders::isWebAddress(text)) {
        dropMemoItem(item);
        return;
    }
    const Located found = locate(text);
    // Nothing was found in the search folders, so there is only the line to remove.
    if (found.path.isEmpty()) {
        dropMemoItem(item);
        return;
    }
    if (!found.throughLink.isEmpty()) {
        dropMemoItem(item);
        refuseLinked(found.path, found.throughLink);
        return;
    }
    const QFileInfo info(found.path);
    // Only a file (or a link, as a link) inside the link folder is deleted, and never one
    // of another record's folder.
    QString refused = LinkFolders::takeRefusal(found.path, associated + QStringLiteral(".ref"),
        recordNumber, Settings::programDataDir(),
        Settings()
            .read(QStringLiteral("backup"), QStringLiteral("backupDir"), QString())
            .toString());
    // A file another record's Memo also names stays for that record.
    if (refused.isEmpty() && otherUsers)
        refused = otherUsers(found.path);
    // A reason from either check separates the two: the line goes, the file stays, and the message
    // says why.
    if (!refused.isEmpty()) {
        dropMemoItem(item);
        Messages::information(this, showingTitle(),
            tr("The link has been deleted from the Memo field; the file [%1] has not been "
               "deleted: %2.")
                .arg(found.path, refused));
        return;
    }
    // A real folder named in the Memo is never deleted from here. Files found in the associated
    // folder or on the link path, but not inside the link folder, stay as well; for these only the
    // line is dropped below.
    if (!(info.isDir() && !info.isSymLink()) && removableInside(found.path, linkFolder)) {
        // Line and file go together: a file that stays keeps its line.
        if (discard(found.path))
            dropMemoItem(item);
        return;
    }
    dropMemoItem(item);
    Messages::information(this, showingTitle(),
        fillIn(tr("The link has been deleted from the Memo field; the file [%1] is not in the "
                  "link folder and has not been deleted."),
            found.path));
}

// Returns the first non-empty answer from the check, or an empty string if there is no check or no
// other record is concerned. A file or a symbolic link is asked about once, a real folder together
// with its contents.
QString ShowLinkDialog::otherRecordsNaming(const QString& path) const
{
    if (!otherUsers)
        return QString();
    const QFileInfo info(path);
    const QString itself = otherUsers(path);
    if (!itself.isEmpty() || !info.isDir() || info.isSymLink())
        return itself;
    // Whatever a folder holds goes with it: each file and folder in it (a linked folder) is
    // asked about.
    QDirIterator it(path,
        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    // The iterator does not follow symbolic links, so a linked folder is asked about itself but
    // not searched. For a folder with a.pdf and sub/b.pdf, the check gets a.pdf, sub and
    // sub/b.pdf.
    while (it.hasNext()) {
        const QString named = otherUsers(it.next());
        if (!named.isEmpty())
            return named;
    }
    return QString();
}

// Deletes one tree entry, file or folder, after a question. Use by another record does not prevent
// this, unlike in removeMemoLink; it only changes the question.
void ShowLinkDialog::removeTreeEntry()
{
    const QList<QTreeWidgetItem*> selected = fileTreeWidget->selectedItems();
    if (selected.size() > 1) {
        Messages::information(
            this, tr("Removing multiple links"), tr("Deletion of single link is accepted."));
        return;
    }
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* item = selected.first();
    const QString path = fileTreeWidget->getFileName(item);
    // A file another record's Memo names is that record's too: the question names it.
    const QString others = otherRecordsNaming(path);
    QString question = fillIn(tr("Delete the link [%1]?"), item->text(0));
    if (!others.isEmpty()) {
        question = tr("[%1] is linked by another record too: %2.\nDelete it all the same? "
                      "That record's link will then lead nowhere.");
        question.replace(QStringLiteral("%1"), path);
        question.replace(QStringLiteral("%2"), others);
    }
    if (Messages::question(this, tr("Vorn data file"), question) != QMessageBox::Ok)
        return;
    const QString link = linkOnWay(path, false);
    if (!link.isEmpty()) {
        refuseLinked(path, link);
        return;
    }
    // Both tests have to pass: the entry must lie in this record's own folder and also within the
    // link folder.
    if (!removableInside(path, uniqueFolder()) || !removableInside(path, linkFolder))
        return;
    // The item goes only when the entry is gone from disk, so the tree keeps showing what is still
    // there. Deleting a folder's item removes its child items with it.
    if (discard(path))
        delete item;
}

// Repeats the checks made in start, because the folder may have changed while the dialog was open.
// The desktop is called directly: showLink would put the folder through its test for documents.
void ShowLinkDialog::showUniqueFolder()
{
    const QString unique = uniqueFolder();
    const QString link = linkOnWay(unique);
    if (!link.isEmpty()) {
        refuseLinked(unique, link);
        return;
    }
    if (!LinkFolders::isInside(unique, linkFolder))
        return;
    Desktop::openUrl(QUrl::fromLocalFile(unique));
}

void ShowLinkDialog::finish(int, QProcess::ExitStatus) { }

void ShowLinkDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("showlinkdialog.htm"));
}

bool ShowLinkDialog::eventFilter(QObject* object, QEvent* event)
{
    // Only the two lists are watched. When the focus moves on to a button, focused keeps its
    // value, so OK still knows which list was used last. The event is then passed on, so the lists
    // handle it as usual.
    if (event->type() == QEvent::FocusIn) {
        if (object == fileTreeWidget)
            focused = 0;
        else if (object == linkedFileWidget)
            focused = 1;
    }
    return QDialog::eventFilter(object, event);
}

void ShowLinkDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        removeItem();
        return;
    }
    // The other keys go to QDialog, which handles Escape and Enter.
    QDialog::keyPressEvent(event);
}

void ShowLinkDialog::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* remove = menu.addAction(tr("Delete current link"));
    remove->setStatusTip(tr("Delete current link"));
    remove->setEnabled(!onlyReading);
    connect(remove, &QAction::triggered, this, &ShowLinkDialog::removeItem);
    // fileCount is the number start received from the tree; deleting entries does not lower it.
    if (fileCount > 0) {
        QAction* show = menu.addAction(tr("Show the unique folder"));
        show->setStatusTip(tr("Show folder unique to the current record"));
        connect(show, &QAction::triggered, this, &ShowLinkDialog::showUniqueFolder);
    }
    // exec returns only once the menu has closed, so the menu can be a local object.
    menu.exec(event->globalPos());
}
