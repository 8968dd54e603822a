// The text-export format kept in format files: Import, Copy and Export of the list format
// editor's file box.
#include "characters.h"
#include "filechooser.h"
#include "listformatdialog.h"
#include "messages.h"
#include "settings.h"
#include "settingsfile.h"
#include "writetarget.h"

#include <QDir>
#include <QFileInfo>

namespace
{
const QString outputGroup = QStringLiteral("outputFormat");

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
    QString reason;
    if (!isReadableFormatFile(file, &reason)) {
        Messages::warning(this, caption,
            tr("The format file %1 cannot be read.").arg(file) + QLatin1Char('\n') + reason);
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
    // A format file is read again: a pipe or a device is refused, named, as every chooser
    // of a file that is replaced whole refuses it.
    if (!WriteTarget::mayWrite(this, caption, target, WriteTarget::RefusesSpecial))
        return;

    readFormat();
    // The format is written as one checked save: an old file is changed only when the new
    // one is whole. A file this program read is laid on: what another program stored there
    // since and this one did not change stays. One it never read is laid on as it is now:
    // each value of the format is written, others stay.
    QString reason;
    bool written = false;
    {
        SettingsBatch batch(target);
        batch.baseOnFileUnlessRead();
        const tagListFormat* f = activeFormat();
        if (f && f->loaded) {
            writeSettings(target, QString());
            written = batch.commit(&reason);
        }
    }
    if (!written) {
        Messages::warning(this, caption,
            tr("The format file %1 could not be written.").arg(target) + QLatin1Char('\n')
                + reason);
        return;
    }
    formatFolder = folder;
    storeFolderSettings();
}
