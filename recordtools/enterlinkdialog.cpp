#include "enterlinkdialog.h"

#include "buttonrow.h"
#include "database.h"
#include "datafileutilities.h"
#include "datamodel.h"
#include "fadingdialog.h"
#include "filechooser.h"
#include "filestamp.h"
#include "helpbrowser.h"
#include "linkfolders.h"
#include "linkoptiondialog.h"
#include "messages.h"
#include "plaintext.h"
#include "setmodes.h"
#include "settings.h"
#include "texttags.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
const QString registeringTitle()
{
    return EnterLinkDialog::tr("Registering linked directories/files");
}

// Present as an entry of its folder, a dangling symbolic link included.
bool linkPresent(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The path with trailing separators dropped, so that "scans/" names the folder "scans".
QString cleanSource(const QString& path)
{
    QString clean = path;
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    return clean;
}

void showProtected(QWidget* parent, const QString& path)
{
    QString text = EnterLinkDialog::tr(
        "Existing target [%1] is protected and impossible to be overwritten.");
    text.replace(QLatin1String("%1"), path);
    Messages::information(parent, EnterLinkDialog::tr("Entering links failed."), text);
}

// Registering writes only where no symbolic link stands on the way from the data file's
// folder down to folder; a refusal is told with the path.
bool refusedThroughLink(QWidget* parent, const QString& dataFile, const QString& folder)
{
    const QString link = LinkFolders::symbolicLinkBelow(QFileInfo(dataFile).absolutePath(), folder);
    if (link.isEmpty())
        return false;
    Messages::information(
        parent, registeringTitle(), LinkFolders::symbolicLinkRefusal(folder, link));
    return true;
}

// The entry a path names, for comparing: its folder's real path and its own name, so that
// a symbolic link counts as itself and a folder reached by two paths as one.
QString entryKey(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? QDir::cleanPath(info.absolutePath()) : folder) + QLatin1Char('/')
        + info.fileName();
}

} // namespace

QString EnterLinkDialog::memoNaming(
    DataModel* model, const QString& dataFile, const QString& path, int skipPhysical)
{
    DataBase* store = model->database();
    if (store == nullptr)
        return QString();
    const QString name = QFileInfo(path).fileName();
    const QString key = entryKey(path);
    QStringList folders { LinkFolders::linkFolder(dataFile),
        LinkFolders::associatedFolder(dataFile), QFileInfo(dataFile).absolutePath() };
    folders << LinkFolders::linkPathFolders(LinkOptionDialog::linkPath());
    const int total = store->totalPhysicalRecordNumber();
    // Deleted records name nothing.
    const std::vector<bool> deleted = store->deletedRecords();
    const auto which = [](const tagDataItems& record, int p) {
        return record.logicalNumber > 0 ? EnterLinkDialog::tr("record %1").arg(record.logicalNumber)
                                        : EnterLinkDialog::tr("the record with ID %1").arg(p);
    };
    QString unreadable;
    tagDataItems record;
    model->clearItems(&record, RawAccess);
    for (int p = 1; p <= total; ++p) {
        if (deleted[size_t(p)] || p == skipPhysical)
            continue;
        if (store->getRawData(p, &record, 1u << 10) != 0) {
            if (unreadable.isEmpty())
                unreadable = EnterLinkDialog::tr("the record with ID %1 cannot be read, so "
                                                 "whether its Memo names the file is not known")
                                 .arg(p);
            continue;
        }
        for (const QString& line : memoLines(record.item[10])) {
            if (!line.startsWith(QLatin1String("Link:"), Qt::CaseInsensitive))
                continue;
            const QString file = line.mid(5).trimmed().replace(QLatin1Char('\\'), QLatin1Char('/'));
            if (file.isEmpty() || LinkFolders::isWebAddress(file))
                continue;
            // Under another name a line can reach the file only through a symbolic link.
            const bool sameName = QFileInfo(file).fileName() == name;
            QStringList candidates;
            if (QDir::isAbsolutePath(file)) {
                candidates << file;
            } else {
                for (const QString& folder : folders)
                    candidates << folder + QLatin1Char('/') + file;
            }
            for (const QString& candidate : candidates) {
                // One file by any name: a second mount or a hard link names it too.
                const bool named = sameName
                    && (entryKey(candidate) == key || LinkFolders::sameEntry(candidate, path));
                const QFileInfo info(candidate);
                if (named
                    || (info.isSymLink() && LinkFolders::sameEntry(info.canonicalFilePath(), path)))
                    return EnterLinkDialog::tr("%1 names it in its Memo (%2)")
                        .arg(which(record, p), line.trimmed());
            }
        }
    }
    return unreadable;
}

namespace
{

// Why the original at path may not be removed once registered for the record with
// physical number physical: the refusal the link viewer and Link update give (a data
// file's own files, another record's folder, another set's folder, backups, settings), or
// a record's "Link:" line that names it and would then name nothing. Empty when it may.
QString originalRefusal(
    DataModel* model, const QString& dataFile, const QString& path, int physical)
{
    const QString why
        = LinkFolders::takeRefusal(path, dataFile, physical, Settings::programDataDir(),
            Settings()
                .read(QStringLiteral("backup"), QStringLiteral("backupDir"), QString())
                .toString());
    return why.isEmpty() ? EnterLinkDialog::memoNaming(model, dataFile, path) : why;
}

void showCopyFailure(
    QWidget* parent, const QString& source, const QString& stopped, const QString& reason)
{
    const QString text
        = EnterLinkDialog::tr("%1 could not be copied to %2.\n%3")
              .arg(source, stopped,
                  reason.isEmpty() ? EnterLinkDialog::tr("The path is protected.") : reason);
    Messages::warning(parent, EnterLinkDialog::tr("Entering links failed."), text);
}

// Replaces target by a copy of the file source, made whole, synced and read back under a
// short temporary name in the target's folder (a target's name may be as long as a name
// can be); a failure leaves an old target whole and is told with the path and the reason.
bool replaceFile(QWidget* parent, const QString& source, const QString& target)
{
    // A source that is a symbolic link is copied as the file it leads to, as before.
    const QFileInfo from(source);
    const QString file = from.isSymLink() ? from.canonicalFilePath() : source;
    QString reason;
    const QString stopped = copyWhole(file, target, &reason, SetModes::setBeside(target));
    if (stopped.isEmpty())
        return true;
    showCopyFailure(parent, source, stopped, reason);
    return false;
}
} // namespace

void Ui_EnterLinkDialog::setupUi(QDialog* dialog)
{
    auto* layout = new QVBoxLayout(dialog);
    label = plainLabel(dialog);
    layout->addWidget(label);
    auto* fileRow = new QHBoxLayout;
    fileEdit = new QLineEdit(dialog);
    fileEdit->setMinimumWidth(360);
    fileButton = new QToolButton(dialog);
    fileRow->addWidget(fileEdit);
    fileRow->addWidget(fileButton);
    layout->addLayout(fileRow);
    label->setBuddy(fileEdit);

    fileGroupBox = new QGroupBox(dialog);
    auto* file = new QHBoxLayout(fileGroupBox);
    preserveButton = new QRadioButton(fileGroupBox);
    deleteButton = new QRadioButton(fileGroupBox);
    confirmButton = new QRadioButton(fileGroupBox);
    file->addWidget(preserveButton);
    file->addWidget(deleteButton);
    file->addWidget(confirmButton);
    layout->addWidget(fileGroupBox);

    nameGroupBox = new QGroupBox(dialog);
    auto* name = new QHBoxLayout(nameGroupBox);
    uniqueNameButton = new QRadioButton(nameGroupBox);
    sameNameButton = new QRadioButton(nameGroupBox);
    name->addWidget(uniqueNameButton);
    name->addWidget(sameNameButton);
    layout->addWidget(nameGroupBox);

    auto* buttons = okCancelHelpRow(dialog, okButton, cancelButton, helpButton);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    retranslateUi(dialog);
}

void Ui_EnterLinkDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(
        EnterLinkDialog::tr("Enter file (folder) name or URL to link to the current record"));
    label->setText(EnterLinkDialog::tr("File (Folder)/URL to link to the current record"));
    fileButton->setText(QStringLiteral("..."));
    fileGroupBox->setTitle(EnterLinkDialog::tr("Original file"));
    preserveButton->setText(EnterLinkDialog::tr("P&reserve"));
    deleteButton->setText(EnterLinkDialog::tr("&Delete"));
    confirmButton->setText(EnterLinkDialog::tr("Confirm &every time"));
    nameGroupBox->setTitle(EnterLinkDialog::tr("Name of linked file"));
    uniqueNameButton->setText(EnterLinkDialog::tr("New &unique file name"));
    sameNameButton->setText(EnterLinkDialog::tr("Same as &original name"));
    okButton->setText(EnterLinkDialog::tr("OK"));
    cancelButton->setText(EnterLinkDialog::tr("Cancel"));
    helpButton->setText(EnterLinkDialog::tr("&Help"));
}

EnterLinkDialog::EnterLinkDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    Settings settings;
    const QString group = QStringLiteral("link");
    const bool standard
        = settings.read(group, QStringLiteral("defaultRegistration"), true).toBool();
    const int deleteFile = settings.read(group, QStringLiteral("deleteFile"), 0).toInt();
    const bool uniqueName = settings.read(group, QStringLiteral("uniqueName"), true).toBool();
    preserveButton->setChecked(deleteFile <= 0);
    deleteButton->setChecked(deleteFile == 1);
    confirmButton->setChecked(deleteFile >= 2);
    uniqueNameButton->setChecked(uniqueName);
    sameNameButton->setChecked(!uniqueName);
    nameGroupBox->setVisible(!standard);
    connect(fileButton, &QToolButton::clicked, this, &EnterLinkDialog::getFileName);
    connect(okButton, &QPushButton::clicked, this, &EnterLinkDialog::enterLink);
    connect(cancelButton, &QPushButton::clicked, this, &EnterLinkDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &EnterLinkDialog::help);
}

void EnterLinkDialog::startEnterLink(const QString& folder)
{
    startFolder = folder + QLatin1Char('/');
}

void EnterLinkDialog::getFileName()
{
    fileEdit->setText(FileChooser::getOpenFileName(this,
        tr("Select a file to link to the current record"), startFolder, tr("File to link (*.*)")));
}

void EnterLinkDialog::enterLink()
{
    linkText = fileEdit->text();
    Settings settings;
    const QString group = QStringLiteral("link");
    settings.write(group, QStringLiteral("deleteFile"),
        deleteButton->isChecked()        ? 1
            : confirmButton->isChecked() ? 2
                                         : 0);
    settings.write(group, QStringLiteral("uniqueName"), uniqueNameButton->isChecked());
    accept();
}

void EnterLinkDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("enterlinkdialog.htm"));
}

int EnterLinkDialog::memoRoom(const QString& memo, int capacity)
{
    const int joiner = memo.isEmpty() ? 0 : 4; // "<br>"
    return qMax(0, capacity - int(memo.size()) - joiner);
}

bool EnterLinkDialog::fitsMemo(QWidget* parent, const QString& line, int memoRoom)
{
    // The line as the Memo keeps it, a typed tag in a file name included.
    const QString text = memoLineText(line);
    if (memoRoom < 0 || text.size() <= memoRoom)
        return true;
    Messages::information(parent, registeringTitle(),
        tr("The link was not registered: its line in the Memo (\"%1\", %2 characters) goes in "
           "front of what the Memo holds, which leaves room for %3 more characters; the end of "
           "the Memo, links you registered among it, would be cut. Nothing was copied or "
           "changed: shorten the Memo and register the link again.")
            .arg(text, QString::number(text.size()), QString::number(memoRoom)));
    return false;
}

QString EnterLinkDialog::setLink(DataModel* model, QWidget* parent, const QString& dataFile,
    const QString& path, int logicalNumber, int memoRoom)
{
    if (LinkFolders::isWebAddress(path))
        return fitsMemo(parent, path, memoRoom) ? path : QString();
    // An empty text names no source: nothing to register, and no folder is made for it.
    // Nor does a window that only reads the set register anything: it makes nothing in the
    // set's folders.
    if (path.trimmed().isEmpty() || !model->databaseWritable())
        return QString();
    // The new-record row has no physical number, so no folder of its own yet.
    if (logicalNumber < 1 || logicalNumber > model->recordNumber()) {
        Messages::information(
            parent, registeringTitle(), tr("Save the new record before linking files to it."));
        return QString();
    }
    const int physical = model->physicalNumber(logicalNumber);
    const QString number = QString::number(physical);
    const QFileInfo source(path);
    const int stored = LinkOptionDialog::deleteLinkedFile();
    const int option = stored < 0 ? 0 : stored > 2 ? 1 : stored;
    // Whether the original may go is settled before anything is copied; a source folder
    // always stays, and so does a source that is not there to copy.
    bool mayRemove = option != 0 && !source.isDir() && source.exists();
    if (mayRemove) {
        const QString original = source.absoluteFilePath();
        // An original reached through a symbolic link in the data file's folders stays
        // where the link leads.
        const QString top = QFileInfo(dataFile).absolutePath();
        const QString link = LinkFolders::isBelow(top, original)
            ? LinkFolders::symbolicLinkBelow(top, original, false)
            : QString();
        QString refused;
        if (!link.isEmpty()) {
            refused = LinkFolders::symbolicLinkRefusal(original, link);
        } else {
            const QString why = originalRefusal(model, dataFile, original, physical);
            if (!why.isEmpty())
                refused = tr("The original file [%1] will not be deleted: %2.").arg(original, why);
        }
        if (!refused.isEmpty()) {
            mayRemove = false;
            if (Messages::question(parent, registeringTitle(),
                    refused + QLatin1Char('\n')
                        + tr("Register a copy of it and keep the original?"))
                != QMessageBox::Ok)
                return QString();
        }
    }
    // What is copied is what may go: an original that changes after this (a download
    // still under way) stays.
    const FileStamp seen = FileStamp::of(path);
    bool made = false;
    const QString text = LinkOptionDialog::compatibleMode()
        ? setCompatibleLink(parent, dataFile, path, number, &made, memoRoom, model)
        : setStandardLink(parent, dataFile, path, number, &made);
    // The original goes only once its copy was made whole.
    if (!made || !mayRemove)
        return text;
    bool remove = option == 1;
    if (option == 2)
        remove = Messages::question(
                     parent, registeringTitle(), tr("Delete the original file to link?"))
            == QMessageBox::Ok;
    QString why;
    if (remove && !FileStamp::removeIfUnchanged(path, seen, &why))
        Messages::warning(parent, registeringTitle(),
            tr("The original file %1 could not be deleted.\n%2").arg(path, why));
    return text;
}

QString EnterLinkDialog::setStandardLink(QWidget* parent, const QString& dataFile,
    const QString& path, const QString& number, bool* made)
{
    if (made)
        *made = false;
    const QString source = cleanSource(path);
    const QString name = QFileInfo(source).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    const QString linkFolder = LinkFolders::linkFolder(dataFile);
    const QString uniqueFolder = LinkFolders::recordFolder(dataFile, number.toInt());
    if (refusedThroughLink(parent, dataFile, uniqueFolder))
        return QString();
    if (!SetModes::makeFolder(uniqueFolder, dataFile))
        return QString();
    if (copyLinks(parent, source, uniqueFolder + QLatin1Char('/') + name)) {
        if (made)
            *made = true;
        FadingDialog::notify(tr("Link registration is done"), parent);
    }
    return QString();
}

QString EnterLinkDialog::setCompatibleLink(QWidget* parent, const QString& dataFile,
    const QString& path, const QString& number, bool* made, int memoRoom, DataModel* model)
{
    if (made)
        *made = false;
    const QFileInfo source(path);
    if (source.isDir()) {
        Messages::information(
            parent, registeringTitle(), tr("Directory is not accepted in the current mode!"));
        return QString();
    }
    const QString linkFolder = LinkFolders::linkFolder(dataFile);
    if (refusedThroughLink(parent, dataFile, linkFolder))
        return QString();
    QString name;
    if (LinkOptionDialog::setUniqueName()) {
        name = LinkFolders::recordFolderName(LinkFolders::setName(dataFile), number.toInt())
            + QLatin1Char('.') + source.suffix();
        while (linkPresent(linkFolder + QLatin1Char('/') + name))
            name = nextName(name);
    } else {
        name = source.fileName();
    }
    if (name.isEmpty() || !source.isFile())
        return QString();
    // The Memo must take the line whole before the file is copied.
    if (!fitsMemo(parent, QStringLiteral("Link:") + name, memoRoom))
        return QString();
    if (!SetModes::makeFolder(linkFolder, dataFile))
        return QString();
    const QString target = linkFolder + QLatin1Char('/') + name;
    // Nothing is overwritten in this mode, and a file not linked is said, with the record
    // whose link holds its name.
    if (linkPresent(target)) {
        const QString holder = model != nullptr ? memoNaming(model, dataFile, target) : QString();
        Messages::information(parent, registeringTitle(),
            tr("%1 was not linked: the link folder already holds a file named %2 (%3).\n"
               "Choose \"New unique file name\" to register it under a free name.")
                .arg(QDir::toNativeSeparators(path), name,
                    holder.isEmpty() ? tr("no record's Memo names it") : holder));
        return QString();
    }
    if (!replaceFile(parent, path, target))
        return QString();
    if (made)
        *made = true;
    return QStringLiteral("Link:") + name + QChar(0x2028);
}

bool EnterLinkDialog::copyLinks(QWidget* parent, const QString& source, const QString& target)
{
    const QFileInfo from(source);
    if (!from.exists())
        return false;
    // A source that already is the target (or holds it) is never copied onto itself.
    const QString canonicalSource = from.canonicalFilePath();
    const QString canonicalTarget = QFileInfo(target).canonicalFilePath();
    if (!canonicalTarget.isEmpty()
        && (canonicalTarget == canonicalSource
            || LinkFolders::sameEntry(canonicalTarget, canonicalSource)))
        return false;
    if (linkPresent(target)
        && Messages::question(
               parent, registeringTitle(), tr("The same directory/file exists.  Overwrite?"))
            != QMessageBox::Ok)
        return false;
    if (from.isDir()) {
        if (LinkFolders::isInside(QFileInfo(target).absolutePath(), source, true)
            || LinkFolders::pathWithin(QFileInfo(target).absolutePath(), source)
            || QFileInfo(target).isSymLink()) {
            showProtected(parent, target);
            return false;
        }
        QString reason;
        const QString stopped = backupDir(source, target, &reason, SetModes::setBeside(target));
        if (!stopped.isEmpty()) {
            if (reason.isEmpty())
                showProtected(parent, stopped);
            else
                showCopyFailure(parent, source, stopped, reason);
            return false;
        }
        return true;
    }
    const QFileInfo existing(target);
    if ((existing.isDir() && !existing.isSymLink())
        || (linkPresent(target) && !QFileInfo(existing.absolutePath()).isWritable())) {
        showProtected(parent, target);
        return false;
    }
    return replaceFile(parent, source, target);
}

QString EnterLinkDialog::nextName(const QString& name)
{
    const int firstPoint = name.indexOf(QLatin1Char('.'));
    const int lastPoint = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = firstPoint < 0 ? name : name.left(firstPoint);
    const QString suffix = lastPoint < 0 ? QString() : name.mid(lastPoint + 1);
    const int dash = stem.lastIndexOf(QLatin1Char('-'));
    if (dash >= 0) {
        bool ok = false;
        const qint64 counter = stem.mid(dash + 1).toInt(&ok);
        return stem.left(dash) + QLatin1Char('-') + QString::number((ok ? counter : 0) + 1)
            + QLatin1Char('.') + suffix;
    }
    return stem + QStringLiteral("-1.") + suffix;
}
