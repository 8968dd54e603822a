#include "backupdialog.h"

#include "besidefile.h"
#include "characters.h"
#include "database.h"
#include "datafileutilities.h"
#include "datamodel.h"
#include "dialogbuttons.h"
#include "folderbrowsing.h"
#include "helpbrowser.h"
#include "messages.h"
#include "plaintext.h"
#include "setmodes.h"
#include "settings.h"

#include <QCommandLinkButton>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace
{
// The path with the links of its existing part resolved, so two spellings of one place
// compare equal.
QString resolved(const QString& path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QFileInfo info(clean);
    if (info.exists())
        return info.canonicalFilePath();
    const QString parent = info.path();
    if (parent == clean)
        return clean;
    return resolved(parent) + QLatin1Char('/') + info.fileName();
}

bool sameOrInside(const QString& path, const QString& folder)
{
    const QString p = resolved(path);
    const QString f = resolved(folder);
    return p == f || p.startsWith(f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/'));
}

// A target that must not be replaced: a folder, or a file marked read-only.
bool isProtected(const QFileInfo& target)
{
    if (target.isSymLink())
        return false;
    if (!target.exists())
        return false;
    return target.isDir() || !target.isWritable()
        || !(target.permissions() & QFileDevice::WriteOwner);
}

const QStringList memoFiles = { QStringLiteral("vorn.pdf"), QStringLiteral("vorn.html"),
    QStringLiteral("vorn.htm"), QStringLiteral("vorn.doc"), QStringLiteral("vorn.txt") };
const QStringList formatFiles = { QStringLiteral("*.fmt"), QStringLiteral("*.exp"),
    QStringLiteral("*.tag"), QStringLiteral("*.log") };
const QStringList translationFiles = { QStringLiteral("vorn_??.qm") };
} // namespace

void Ui_BackupDialog::setupUi(QDialog* dialog)
{
    groupBox = new QGroupBox(dialog);
    dataBackupButton = new QRadioButton(groupBox);
    backupSettingButton = new QRadioButton(groupBox);
    restoreSettingButton = new QRadioButton(groupBox);
    auto* choices = new QVBoxLayout(groupBox);
    choices->addWidget(dataBackupButton);
    choices->addWidget(backupSettingButton);
    choices->addWidget(restoreSettingButton);

    label_2 = plainLabel(dialog);
    iniEdit = new QLineEdit(dialog);
    iniEdit->setReadOnly(true);
    iniEdit->setAcceptDrops(false);
    label_2->setBuddy(iniEdit);
    label = plainLabel(dialog);
    directoryEdit = new QLineEdit(dialog);
    directoryEdit->setReadOnly(true);
    directoryEdit->setMinimumWidth(200);
    label->setBuddy(directoryEdit);
    directoryLinkButton = new QCommandLinkButton(dialog);
    directoryLinkButton->setFixedSize(100, 32);
    directoryLinkButton->setAutoDefault(false);
    auto* folders = new QGridLayout;
    folders->addWidget(label_2, 0, 0, 1, 2);
    folders->addWidget(iniEdit, 1, 0, 1, 2);
    folders->addWidget(label, 2, 0, 1, 2);
    folders->addWidget(directoryEdit, 3, 0);
    folders->addWidget(directoryLinkButton, 3, 1);

    okButton = new QPushButton(dialog);
    okButton->setDefault(true);
    cancelButton = new QPushButton(dialog);
    helpButton = new QPushButton(dialog);

    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(groupBox);
    layout->addLayout(folders);
    layout->addLayout(helpCancelOkRow(helpButton, cancelButton, okButton));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    retranslateUi(dialog);
}

void Ui_BackupDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QDialog::tr("Backup related files"));
    groupBox->setTitle(QDialog::tr("Files to backup"));
    dataBackupButton->setText(
        QDialog::tr("&Backup current data file and all of its associated files"));
    backupSettingButton->setText(
        QDialog::tr("&Copy current program settings and related files to the backup directory"));
    restoreSettingButton->setText(
        QDialog::tr("&Restore program settings from the backup directory"));
    label_2->setText(QDialog::tr("Location of the directory for current program settings"));
    label->setText(QDialog::tr("&Directory for backup "));
    directoryLinkButton->setText(QDialog::tr("Directory"));
    okButton->setText(QDialog::tr("OK"));
    cancelButton->setText(QDialog::tr("Cancel"));
    helpButton->setText(QDialog::tr("&Help"));
}

BackupDialog::BackupDialog(
    DataModel* recordModel, QString settings, QString dataFile, QWidget* parent)
    : QDialog(parent)
    , model(recordModel)
    , settingsFolder(settings)
    , dataFilePath(dataFile)
{
    setupUi(this);
    if (!dataFilePath.isEmpty())
        dataFileFolder = QFileInfo(dataFilePath).absolutePath();
    iniEdit->setText(settingsFolder);
    mode = 0;
    if (dataFilePath.isEmpty()) {
        mode = 1;
        dataBackupButton->setEnabled(false);
    }
    backupFolder = Settings()
                       .read(QStringLiteral("backup"), QStringLiteral("backupDir"), QString())
                       .toString();
    // The data file's own folder cannot take its backup: a folder beside the set is
    // proposed instead, or none, with the Directory button ready.
    if (mode == 0 && !refusal(0, backupFolder).isEmpty())
        backupFolder = proposedFolder();
    directoryEdit->setText(backupFolder);
    if (backupFolder.isEmpty())
        directoryLinkButton->setFocus();
    (mode == 0 ? dataBackupButton : backupSettingButton)->setChecked(true);

    connect(directoryLinkButton, &QAbstractButton::clicked, this, &BackupDialog::getDir);
    connect(okButton, &QPushButton::clicked, this, &BackupDialog::executeBackup);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &BackupDialog::help);
}

QString BackupDialog::proposedFolder() const
{
    if (dataFileFolder.isEmpty())
        return QString();
    const QString folder = dataFileFolder + QStringLiteral("/backup");
    // Something else of that name, a link that may lead anywhere, or the associated folder
    // of a set named so is not proposed.
    const QFileInfo info(folder);
    if (info.isSymLink() || (info.exists() && !info.isDir())
        || QFileInfo::exists(folder + QStringLiteral(".ref")))
        return QString();
    return refusal(0, folder).isEmpty() ? folder : QString();
}

void BackupDialog::getDir()
{
    const QString folder
        = FolderBrowsing::askFolder(this, tr("Directory to backup related files"), backupFolder);
    if (folder.isEmpty())
        return;
    backupFolder = folder;
    directoryEdit->setText(backupFolder);
}

QString BackupDialog::refusal(int backupMode, const QString& folder) const
{
    if (folder.trimmed().isEmpty())
        return tr("No directory for backup has been chosen.");
    const auto fill
        = [&folder](QString text) { return text.replace(QStringLiteral("%1"), folder); };
    if (backupMode == 0) {
        if (resolved(folder) == resolved(dataFileFolder))
            return fill(tr("The directory [%1] holds the data file itself.\n"
                           "Choose another directory for backup."));
        const QString own = dataFileFolder + QLatin1Char('/') + strippedNode(dataFilePath);
        if (sameOrInside(folder, own))
            return fill(tr("The directory [%1] lies inside the data file's own folder.\n"
                           "Choose another directory for backup."));
    } else if (resolved(folder) == resolved(settingsFolder)) {
        return fill(tr("The directory [%1] is the directory of the program settings.\n"
                       "Choose another directory for backup."));
    }
    return QString();
}

void BackupDialog::executeBackup()
{
    const int chosen
        = dataBackupButton->isChecked() ? 0 : (backupSettingButton->isChecked() ? 1 : 2);
    const QString folder = directoryEdit->text();
    // A folder that would make the backup overwrite its own source is refused before
    // anything is written; the dialog stays open for another choice.
    const QString why = refusal(chosen, folder);
    if (!why.isEmpty()) {
        Messages::information(this, tr("Backup failed."), why);
        return;
    }
    // A set that another window or program writes is copied half-written: not now.
    if (chosen == 0 && !model->databaseWritable() && DataBase::heldForWriting(dataFilePath)) {
        QString text = tr("%1 is open in another window.");
        text.replace(QStringLiteral("%1"), dataFilePath);
        Messages::information(this, tr("Backup failed."), text);
        return;
    }
    // The folder proposed beside the set is made on first use, as the folder's that holds
    // the sets: it keeps copies of every set there, whoever backs up first.
    if (chosen != 2 && folder == proposedFolder() && !QFileInfo::exists(folder))
        SetModes::makeSharedFolder(folder);
    // The folder beside the sets is every member's: one another member may not write (an
    // earlier version made it with its maker's umask) is named with its owner and a way out.
    if (chosen != 2 && !dataFileFolder.isEmpty()
        && folder == dataFileFolder + QStringLiteral("/backup") && QFileInfo(folder).isDir()) {
        const QString closed = BesideFile::sharedFolderRefusal(folder);
        if (!closed.isEmpty()) {
            Messages::information(this, tr("Backup failed."), closed);
            return;
        }
    }
    Settings().write(QStringLiteral("backup"), QStringLiteral("backupDir"), folder);
    mode = chosen;
    backupFolder = folder;
    failed.clear();
    reasons.clear();

    QString result;
    QString reason;
    if (mode == 0) {
        model->flushDatabase();
        // Files of another set of the same name in the folder go only when the user says so.
        const ReplaceQuestion mayReplace = [this](const QString& target, const QString& what) {
            // Another Backup of this very set that is still copying leaves what cannot be
            // told from another set's files: the question says both.
            QString text = tr("%1 is not known for a copy of this data file: it holds files of "
                              "another data file of the same name, of a backup that is still "
                              "being made or was cut off, or of one that cannot be told apart "
                              "from it.\nReplace them with the copies of this data file?");
            text.replace(QStringLiteral("%1"), target);
            // A copy of this set changed since it was made: what says which is newer.
            if (!what.isEmpty())
                text = what + tr("\nReplace it with a copy of this data file as it is now?");
            return Messages::question(this, tr("Backup related files"), text) == QMessageBox::Ok;
        };
        // A large set on a slow disk takes a while: how far the copies have come is shown.
        QProgressDialog progress(this);
        makePlain(&progress);
        progress.setLabelText(tr("Copying the data file and its associated files..."));
        progress.setCancelButton(nullptr);
        progress.setMinimumDuration(500);
        progress.setRange(0, 100);
        progress.setValue(0);
        QElapsedTimer shown;
        shown.start();
        const CopyProgress copying = [&progress, &shown](qint64 copied, qint64 total) {
            if (shown.elapsed() < 100)
                return;
            shown.restart();
            progress.setValue(total > 0 ? int(qMin<qint64>(99, copied * 100 / total)) : 0);
            // Shown, with no timer run meanwhile: this window's renewal of its hold on the
            // set is a write, which would make the copies be made again. What the user does
            // waits until the copies are done.
            QCoreApplication::processEvents(
                QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers);
        };
        result = backup(dataFilePath, backupFolder, mayReplace, &reason, copying);
        progress.setValue(100);
    } else {
        result = systemBackup(settingsFolder, backupFolder);
    }
    if (!result.isEmpty() && reason.startsWith(result)) {
        // Another set's files, or one open for writing: the reason says it all.
        Messages::information(
            this, tr("Backup failed."), reason + tr("\nNothing has been copied."));
    } else if (!result.isEmpty() && !reason.isEmpty()) {
        // A copy that failed on the disk: its path and the system's reason, never "protected".
        Messages::information(this, tr("Backup failed."),
            tr("The copy %1 could not be made: %2\n"
               "Files of an earlier backup are replaced only by whole copies.")
                .arg(result, reason));
    } else if (!result.isEmpty()) {
        QString text = tr("Existing target [%1] is protected and impossible to be overwritten.");
        text.replace(QStringLiteral("%1"), result);
        Messages::information(this, tr("Backup failed."), text);
    } else if (!failed.isEmpty()) {
        QStringList lines;
        for (int i = 0; i < failed.size(); ++i)
            lines << (reasons.value(i).isEmpty()
                    ? failed.at(i)
                    : failed.at(i) + QStringLiteral(": ") + reasons.at(i));
        Messages::information(this, tr("Backup failed."),
            tr("These files could not be copied:\n") + lines.join(QLatin1Char('\n')));
    }
    accept();
}

// Replaces target by a copy of source; the old target stays whole until the new copy is
// complete. Empty on success or when nothing was to be done, else the protected target.
QString BackupDialog::copyOne(const QString& source, const QString& target)
{
    const QFileInfo targetInfo(target);
    if (isProtected(targetInfo))
        return target;
    // Never copy a file onto itself.
    if (targetInfo.exists() && resolved(source) == resolved(target))
        return QString();
    // Only a regular file is copied: a linked device or pipe could be read for ever.
    if (!QFileInfo(source).isFile()) {
        failed << target;
        reasons << QString();
        return QString();
    }
    // The copy replaces the old target only when it is whole, synced and reads back.
    QString why;
    const QString stopped = copyWhole(QFileInfo(source).canonicalFilePath(), target, &why);
    if (!stopped.isEmpty()) {
        failed << target;
        reasons << why;
        return QString();
    }
    // The settings file stays the owner's alone; other files keep their own permissions.
    if (QFileInfo(target).fileName() == QLatin1String("vorn.ini"))
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    else
        QFile::setPermissions(target, QFileInfo(source).permissions());
    return QString();
}

QString BackupDialog::systemBackup(QString& settings, QString& backupDir)
{
    QString source = mode == 2 ? backupDir : settings;
    QString target = mode == 2 ? settings : backupDir;
    const QString ini = QStringLiteral("/vorn.ini");
    if (QFileInfo(source + ini).isFile()) {
        const QString result = copyOne(source + ini, target + ini);
        if (!result.isEmpty())
            return result;
    }
    QString result = copyOtherFiles(source, target, memoFiles);
    if (result.isEmpty())
        result = copyOtherFiles(source, target, formatFiles);
    if (!result.isEmpty())
        return result;
    // Translations go to and come from the "language" folder of the backup, when it exists.
    QString language = backupDir + QStringLiteral("/language");
    if (!QFileInfo(language).isDir())
        return QString();
    return mode == 2 ? copyOtherFiles(language, settings, translationFiles)
                     : copyOtherFiles(settings, language, translationFiles);
}

QString BackupDialog::copyOtherFiles(QString& source, QString& target, QStringList patterns)
{
    const QFileInfoList files
        = QDir(source).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        if (name.startsWith(QLatin1Char('.')) || !QDir::match(patterns, name))
            continue;
        const QString result = copyOne(file.absoluteFilePath(), target + QLatin1Char('/') + name);
        if (!result.isEmpty())
            return result;
    }
    return QString();
}

void BackupDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("backupdialog.htm"));
}
