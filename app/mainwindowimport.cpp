// The Import command: the import dialog, the plug-in chooser, the file, and the run.
#include "addin.h"
#include "addinimportdialog.h"
#include "characters.h"
#include "codechecktext.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "filechooser.h"
#include "filestamp.h"
#include "getreadfiledialog.h"
#include "importdialog.h"
#include "importrun.h"
#include "importsource.h"
#include "mainwindow.h"
#include "messages.h"
#include "plugin.h"
#include "pluginaccess.h"
#include "pluginimport.h"
#include "settings.h"
#include "textimportdialog.h"
#include "transferformatdialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace
{
// How the last run ended, for the report after it (and the restart question).
struct ImportReport {
    int ending = ImportRun::Running;
    int method = ImportRun::TestRead;
    bool duplicatesUnchecked = false;
    bool indexNeedsRebuild = false;
    QString indexFull; // what a full index left out, empty when nothing
    QString leftOut; // which record the end of the input left out and why; empty none
    QString tail; // bytes at the input's end that hold no record; empty none
    QString duplicates; // records left out as duplicates; empty none
    FileStamp input; // the input file as the run read it
};

ImportReport& lastImport()
{
    static ImportReport report;
    return report;
}

// The file to import, its type and its character code, from the read-file chooser with
// its code box. Where a handler answers the file choosers (tests), it picks the file and
// the type and code stay as they were.
QString chooseImportFile(QWidget* parent, const QString& folder, const QStringList& filters,
    int* filterIndex, int* characterCode)
{
    QString caption = QObject::tr("Enter the file name to import");
    if (FileChooser::hasHandler())
        return FileChooser::getOpenFileName(
            parent, caption, folder, filters.join(QStringLiteral(";;")));
    QString start = folder;
    QStringList types = filters;
    GetReadFileDialog dialog(start, caption, types, *filterIndex, *characterCode, parent);
    if (dialog.exec() != QDialog::Accepted || dialog.fileName().isEmpty())
        return QString();
    *filterIndex = dialog.fileTypeBox->currentIndex();
    *characterCode = dialog.characterCode();
    return dialog.fileName();
}

QString duplicatesUncheckedText()
{
    return QObject::tr("Duplicated records were checked by their DOI only: the index holds no "
                       "duplicate-check keys.");
}

QString rebuildText()
{
    return QObject::tr("The index could not be updated for every record: rebuild the index.");
}

// What a run that reached the end of its input did not do as asked: the records the index
// could not take, records the end of the input left out, bytes at its end that are no
// record, duplicates compared by their DOI only. Any of them withholds "successfully".
bool cleanEnd(const ImportReport& report)
{
    return report.indexFull.isEmpty() && !report.indexNeedsRebuild && !report.duplicatesUnchecked
        && report.leftOut.isEmpty() && report.tail.isEmpty();
}

// Every note of a run, each with its figures, in one order for every import path: the
// index, the duplicates, and how the input ended.
QStringList importNotes(const ImportReport& report)
{
    QStringList notes;
    if (!report.indexFull.isEmpty())
        notes << report.indexFull;
    if (report.indexNeedsRebuild)
        notes << rebuildText();
    if (!report.duplicates.isEmpty())
        notes << report.duplicates;
    if (report.duplicatesUnchecked)
        notes << duplicatesUncheckedText();
    if (!report.leftOut.isEmpty())
        notes << report.leftOut;
    if (!report.tail.isEmpty())
        notes << report.tail;
    return notes;
}

QString withNotes(QString text, const ImportReport& report)
{
    for (const QString& note : importNotes(report))
        text += QLatin1Char('\n') + note;
    return text;
}

QString stopReason(int ending)
{
    switch (ending) {
    case ImportRun::InputFailed:
        return QObject::tr("The import stopped: the input could not be read in the expected "
                           "format.");
    case ImportRun::DataFileFull:
        return QObject::tr("The import stopped: the data file is full.");
    case ImportRun::WriteFailed:
        return QObject::tr("The import stopped: a record could not be written to the data "
                           "file.");
    case ImportRun::Aborted:
        return QObject::tr("The import was aborted.");
    default:
        return QObject::tr("The import stopped before the end of the input.");
    }
}

} // namespace

void MainWindow::importData()
{
    // A key or a stale state may reach the command: nothing is asked for a set that takes
    // no records.
    if (!model->databaseWritable()) {
        refuseReadOnlyCommand(tr("Importing data failed (file writing is prohibited)."));
        return;
    }
    if (!updateRecord())
        return;
    const int before = model->recordNumber();
    const QVector<int> choices = importSetting();
    if (choices.size() < 5)
        return;
    const int fileType = choices.at(0);
    const int method = choices.at(1);
    const int interval = choices.at(2);
    const bool clipboard = choices.at(3) != 0;
    int duplicates = choices.at(4);
    const QString title = tr("Import");
    if (fileType == TextImportDialog::TransferText && duplicates != 0 && model->recordNumber() == 0
        && Messages::question(this, title,
               tr("All records should be imported unconditionally in this mode to align "
                  "IDs.\nStop excluding duplicated records?"))
            == QMessageBox::Ok)
        duplicates = 0;

    tagPlugin plugin;
    if (fileType == TextImportDialog::PluginFile || fileType == TextImportDialog::DirectDownload) {
        plugin = selectPlugin(fileType == TextImportDialog::PluginFile ? QStringLiteral("import")
                                                                       : QStringLiteral("download"),
            0);
        if (plugin.path.isEmpty())
            return;
    }

    QString file;
    int characterCode = 0;
    if (!clipboard && fileType != TextImportDialog::DirectDownload) {
        const QString group = QStringLiteral("import");
        QString folder;
        int filterIndex = 0;
        {
            Settings settings;
            folder = settings.read(group, QStringLiteral("directory"), QString()).toString();
            filterIndex = settings.read(group, QStringLiteral("selectedFilter"), 0).toInt();
            characterCode = settings.read(group, QStringLiteral("characterCode"), 1).toInt();
        }
        QStringList filters
            = { QStringLiteral("Text file (*.txt)"), QStringLiteral("All files (*.*)") };
        if (fileType == TextImportDialog::TransferText
            && TransferFormatDialog::format(model)->itemSeparator == 3)
            filters.prepend(QStringLiteral("CSV file (*.csv)"));
        const QString ownKinds = fileType == TextImportDialog::PluginFile
            ? importFileFilter(plugin.path)
            : QString();
        if (!ownKinds.isEmpty())
            filters.prepend(ownKinds);
        if (filterIndex >= filters.size() || filterIndex < 0)
            filterIndex = 0;
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = QFileInfo(dataFilePath).absolutePath();
        file = chooseImportFile(this, folder, filters, &filterIndex, &characterCode);
        if (file.isEmpty())
            return;
        Settings settings;
        settings.write(group, QStringLiteral("directory"), QFileInfo(file).absolutePath());
        const QString suffix = QFileInfo(file).suffix().toLower();
        int chosenFilter = suffix == QLatin1String("txt") ? 0 : 1;
        // With the plug-in's kinds first, its own files keep that entry and others get all files.
        if (!ownKinds.isEmpty())
            chosenFilter = importFilterSuffixes(ownKinds).contains(suffix) ? 0 : int(filters.size()) - 1;
        settings.write(group, QStringLiteral("selectedFilter"), chosenFilter);
        settings.write(group, QStringLiteral("characterCode"), characterCode);
    }

    int result
        = startImport(file, &plugin, fileType, method, interval, characterCode, duplicates, false);
    if (method == ImportRun::TestRead && result == 0
        && lastImport().ending == ImportRun::InputEnded) {
        if (Messages::question(this, title, tr("Do you want to restart import?"))
            == QMessageBox::Ok) {
            plugin.showOption = false;
            result = startImport(file, &plugin, fileType, ImportRun::Continuous, interval,
                characterCode, duplicates, true);
        } else {
            result = 0;
        }
    }
    if (result > 0)
        model->adjustData(result, before, before, 1);
    // A test read that was not run again writes nothing and tells nothing.
    const bool readOnly = lastImport().method == ImportRun::TestRead;
    if (lastImport().ending != ImportRun::InputEnded || result < 0 || readOnly)
        return;
    // A run that wrote nothing is no success, but what it left out is told.
    if (result == 0 && importNotes(lastImport()).isEmpty())
        return;
    // A run whose records did not all get their index entries, or that left a record out,
    // is no success; every note it has is told together.
    const QString head = cleanEnd(lastImport()) && result > 0
        ? tr("Records have been imported successfully.\nImported record number = %1").arg(result)
        : tr("The import reached the end of the input.\nImported record number = %1").arg(result);
    Messages::information(this, tr("Data import"), withNotes(head, lastImport()));
}

int MainWindow::startImport(QString& file, tagPlugin* plugin, int fileType, int method,
    int interval, int characterCode, int duplicates, bool restart)
{
    lastImport() = ImportReport();
    lastImport().method = method;
    TextImportDialog dialog(model, file, plugin, fileType, restart, this);
    const int prepared = dialog.prepareTextImport(
        dataFilePath, settingsFolder, method, interval, characterCode, duplicates);
    const QString importTitle = tr("Data import");
    if (prepared == TextImportDialog::KindNotAvailable) {
        Messages::information(this, importTitle,
            tr("The import kind %1 is not known: nothing was imported.").arg(fileType));
        return -1;
    }
    if (prepared == 2) {
        ImportReport report;
        report.leftOut = dialog.run().leftOutReport();
        report.tail = dialog.run().tailReport();
        Messages::information(
            this, importTitle, withNotes(tr("No effective record data found."), report));
        return -1;
    }
    if (prepared != 1 && dialog.run().ending() == ImportRun::InputChanged) {
        Messages::information(this, importTitle,
            dialog.run().changedInputReport() + QLatin1Char('\n')
                + tr("Records written before it stopped: %1").arg(0));
        return -1;
    }
    if (prepared != 1) {
        const int failure = dialog.sourceFailure();
        // A cancelled options dialog ends quietly, like every other cancel.
        if (failure == ImportSource::OptionsCancelled || failure == ImportSource::CodeDeclined)
            return -1;
        if (failure == ImportSource::BadPattern) {
            Messages::information(this, importTitle,
                tr("The separator between tag and data of the tagged-text reading method is "
                   "not a usable regular expression:\n%1\nNo record was read.")
                    .arg(dialog.sourceFailureDetail()));
            return -1;
        }
        if (failure == ImportSource::Undecodable) {
            Messages::information(
                this, importTitle, CodeCheckText::refusal(file, dialog.sourceCodeCheck()));
            return -1;
        }
        // A plug-in refused at its use is named with the reason, as the chooser names it.
        if (failure == ImportSource::LoadFailed && !dialog.sourceFailureDetail().isEmpty()) {
            Messages::information(this, importTitle,
                dialog.sourceFailureDetail() + QLatin1Char('\n') + tr("No record was read."));
            return -1;
        }
        if (failure == ImportSource::LoadFailed || failure == ImportSource::OptionsRefused) {
            Messages::information(this, importTitle,
                tr("The plugin cannot be used: it does not load, or it is not a valid plugin "
                   "of this kind.\n%1")
                    .arg(plugin ? plugin->path : QString()));
            return -1;
        }
        if (fileType == TextImportDialog::DirectDownload)
            Messages::information(
                this, tr("Data download from outside database"), tr("Data download failed."));
        else if (failure == ImportSource::OpenFailed)
            Messages::information(this, importTitle, tr("File open failure."));
        else if (file.isEmpty())
            Messages::information(this, importTitle, tr("No effective clipboard data found."));
        else
            // The reader refused the file at its start and has said why.
            Messages::information(this, importTitle,
                stopReason(ImportRun::InputFailed) + QLatin1Char('\n')
                    + tr("Records written before it stopped: %1").arg(0));
        return -1;
    }
    const int accepted = dialog.execute();
    const ImportRun& run = dialog.run();
    lastImport().ending = run.ending() == ImportRun::Running && accepted == QDialog::Accepted
        ? ImportRun::InputEnded
        : run.ending();
    lastImport().duplicatesUnchecked = run.duplicatesUnchecked();
    lastImport().indexNeedsRebuild = run.indexNeedsRebuild();
    lastImport().indexFull = run.indexFullReport();
    lastImport().leftOut = run.leftOutReport();
    lastImport().tail = run.tailReport();
    lastImport().duplicates = run.duplicatesReport();
    lastImport().input = run.inputStamp();
    const int written = dialog.finalResult();
    if (lastImport().ending != ImportRun::InputEnded) {
        if (lastImport().ending == ImportRun::Aborted && written == 0)
            return -1;
        // Every stop says why and how many records are in the data file; a full overflow
        // file in the words receiving and the editor use.
        const QString overflowFull = run.overflowFullReport();
        QString text = overflowFull.isEmpty() ? stopReason(lastImport().ending)
                                              : tr("The import stopped.\n") + overflowFull;
        if (lastImport().ending == ImportRun::InputChanged)
            text = run.changedInputReport();
        // The disk's own words: no space, a quota, an I/O error.
        const QString why = run.writeFailureReason();
        if (!why.isEmpty())
            text += QLatin1Char('\n') + tr("The system's reason: %1").arg(why);
        text += QLatin1Char('\n') + tr("Records written before it stopped: %1").arg(written);
        // The notes of the records read before the stop; the input's end was not reached.
        ImportReport notes = lastImport();
        notes.leftOut.clear();
        notes.tail.clear();
        text = withNotes(text, notes);
        // Neither written nor put back: the next opening plays the journal back.
        if (run.checkNeeded())
            text += tr("\nThe last records could not be written, nor put back as they were: "
                       "until the data file is opened again, which puts them back, they may "
                       "read as imported or as damaged, and nothing more is written to it.");
        Messages::information(this, importTitle, text);
        return written > 0 ? written : -1;
    }
    return written;
}

void MainWindow::addinImport()
{
    if (!model->databaseWritable()) {
        refuseReadOnlyCommand(tr("Importing data failed (file writing is prohibited)."));
        return;
    }
    if (!updateRecord())
        return;
    const tagAddin addin = Addin::addinRecord(QStringLiteral("import"));
    AddinImportDialog dialog(this);
    if (DialogRunner::exec(dialog) != QDialog::Accepted)
        return;
    QString file = dialog.importFile();
    const QVector<bool> options = dialog.result();
    const bool clipboard = options.value(0);
    const bool avoidTestRead = options.value(1);
    const bool deleteFile = options.value(3);
    const int duplicates = dialog.autoExclude();
    const int characterCode = dialog.characterCode();
    const QString addinTitle = tr("Addin import");
    if (!clipboard && file.isEmpty()) {
        Messages::information(this, addinTitle, tr("File name to import is empty."));
        return;
    }
    const int before = model->recordNumber();
    const int method = avoidTestRead ? ImportRun::Continuous : ImportRun::TestRead;

    tagPlugin plugin;
    // The reader stays inside PlugIns/import, whatever the add-in's setting says.
    QString refused;
    plugin.path = PluginAccess::readerPath(addin.setting, QFileInfo(addin.path).suffix(), &refused);
    plugin.showOption = options.value(2);
    if (plugin.path.isEmpty()) {
        Messages::information(this, addinTitle,
            tr("The add-in names no usable import plugin inside the plugin folder:\n%1")
                    .arg(addin.setting)
                + QLatin1Char('\n') + refused);
        return;
    }

    int result = startImport(
        file, &plugin, TextImportDialog::PluginFile, method, 0, characterCode, duplicates, false);
    if (method == ImportRun::TestRead && result == 0
        && lastImport().ending == ImportRun::InputEnded) {
        if (Messages::question(this, tr("Import"), tr("Do you want to restart import?"))
            == QMessageBox::Ok) {
            plugin.showOption = false;
            result = startImport(file, &plugin, TextImportDialog::PluginFile, ImportRun::Continuous,
                0, characterCode, duplicates, true);
        } else {
            result = 0;
        }
    }
    if (result > 0)
        model->adjustData(result, before, before, 1);
    // A run that stopped has said why; its file stays for another try. A test read that was
    // not run again tells nothing; a run that wrote nothing tells what it left out.
    const bool readOnly = lastImport().method == ImportRun::TestRead;
    if (result < 0 || lastImport().ending != ImportRun::InputEnded || readOnly
        || (result == 0 && importNotes(lastImport()).isEmpty()))
        return;
    // A run that is no clean success (duplicates not all checked, a full index, a record
    // left out, a cut end) keeps its file for another try, and says so.
    const bool clean = cleanEnd(lastImport());
    QString text = withNotes(clean && result > 0
            ? tr("%1 records have been imported successfully.").arg(result)
            : tr("%1 records have been imported.").arg(result),
        lastImport());
    if (!clean && deleteFile && !clipboard)
        text += QLatin1Char('\n') + tr("The downloaded file was kept:\n%1").arg(file);
    Messages::information(this, tr("Data import"), text);
    if (!clean || !deleteFile || clipboard || !QFileInfo::exists(file))
        return;
    // Only the file the run read goes: a download that went on or was saved again under
    // its name while the message was shown holds records nobody imported.
    QString why;
    if (!FileStamp::removeIfUnchanged(file, lastImport().input, &why))
        Messages::information(this, addinTitle,
            tr("The downloaded file was not deleted:\n%1").replace(QStringLiteral("%1"), why));
}
