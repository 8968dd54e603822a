// The text-export format kept in format files: Import, Copy and Export of the list format
// editor's file box.
#include "characters.h"
#include "filechooser.h"
#include "listformatdialog.h"
#include "messages.h"
#include "savefilecommit.h"
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryFile>

namespace
{
const QString outputGroup = QStringLiteral("outputFormat");

// True when path is a file the settings reader can take in whole.
bool readableFormatFile(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    file.close();
    QSettings probe(path, QSettings::IniFormat);
    return probe.status() == QSettings::NoError;
}
} // namespace

QString ListFormatDialog::chooserFolder() const
{
    return programDataBox->isChecked() ? settingsFolder : formatFolder;
}

void ListFormatDialog::storeFolderSettings()
{
    Settings settings;
    settings.write(outputGroup, QStringLiteral("formatFolder"), formatFolder);
    settings.write(outputGroup, QStringLiteral("useProgramData"), programDataBox->isChecked());
}

void ListFormatDialog::loadFormatFile(
    const QString& caption, const QString& filter, const QString& category)
{
    const QString file = FileChooser::getOpenFileName(this, caption, chooserFolder(), filter);
    if (file.isEmpty())
        return;
    if (!readableFormatFile(file)) {
        Messages::warning(this, caption, tr("The format file %1 cannot be read.").arg(file));
        return;
    }
    formatFolder = QFileInfo(file).absolutePath();
    storeFolderSettings();
    startOutputFormat(previewRecord, numbering, formatFolder, file, category);
}

void ListFormatDialog::importFormat()
{
    loadFormatFile(tr("Open format file for text export"),
        tr("Format files for text export (*.exp)"), QString());
}

void ListFormatDialog::copyFormat()
{
    loadFormatFile(tr("Copy format file for making references"),
        tr("Format files for making references (*.fmt)"), QStringLiteral("listFormat"));
}

void ListFormatDialog::exportFormat()
{
    const QString caption = tr("Save format file for text export");
    const QString chosen = FileChooser::getSaveFileName(
        this, caption, chooserFolder(), tr("Format files for text export (*.exp)"));
    if (chosen.isEmpty())
        return;
    const QFileInfo chosenInfo(chosen);
    const QString folder = chosenInfo.absolutePath();
    const QString target
        = makeFirstNodeFileName(chosenInfo.absoluteFilePath(), QStringLiteral(".exp"));
    // The chooser asked only about the name it showed; the derived name may be another file.
    if (target != chosenInfo.absoluteFilePath() && QFileInfo::exists(target)
        && Messages::question(this, caption,
               tr("The file %1 already exists.\nDo you want to replace it?").arg(target))
            != QMessageBox::Ok)
        return;

    readFormat();
    // The format goes into a new file first, so an old one is replaced only when whole.
    QTemporaryFile temporary(folder + QStringLiteral("/.exportformat-XXXXXX"));
    bool written = temporary.open();
    const QString temporaryPath = temporary.fileName();
    temporary.close();
    if (written) {
        writeSettings(temporaryPath, QString());
        QSettings check(temporaryPath, QSettings::IniFormat);
        written = check.status() == QSettings::NoError
            && check.contains(outputGroup + QStringLiteral("/standard/listTitle"));
    }
    if (written) {
        QFile source(temporaryPath);
        QSaveFile file(target);
        written = source.open(QIODevice::ReadOnly) && file.open(QIODevice::WriteOnly);
        if (written) {
            const QByteArray bytes = source.readAll();
            written = file.write(bytes) == bytes.size() && commitSaveFile(file);
        }
    }
    if (!written) {
        Messages::warning(
            this, caption, tr("The format file %1 could not be written.").arg(target));
        return;
    }
    formatFolder = folder;
    storeFolderSettings();
}
