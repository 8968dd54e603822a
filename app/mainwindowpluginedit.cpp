#include "datamodel.h"
#include "editrun.h"
#include "listview.h"
#include "longcommand.h"
#include "mainwindow.h"
#include "messages.h"
#include "recordview.h"

#include <QApplication>

// Runs an edit plug-in over the selected records and tells what it did.
void MainWindow::pluginEdit(tagPlugin plugin)
{
    if (LongCommand::running())
        return;
    // Nothing is written, and no linked file moved, for a set this window only reads.
    if (!model->databaseWritable()) {
        refuseReadOnlyCommand(
            tr("Editing records by plug-in failed (file writing is prohibited)."));
        return;
    }
    const QString title = tr("Plugin edit");
    if (Messages::question(
            this, title, tr("This procedure makes irreversible changes.\nDo you want to continue?"))
        != QMessageBox::Ok)
        return;
    const QModelIndex index = listView->currentIndex();
    const QVector<short> records = model->selectedRecords();
    EditRunReport report;
    {
        LongCommand command(this, tr("Editing the selected records..."), int(records.size()), true);
        report = EditRun::run(model, plugin, dataFilePath, settingsFolder, records, &command);
    }
    renewDisplay(index);
    // The editor shows the record again as stored, so that a later save does not write
    // its old text over the plug-in's.
    if (recordView != nullptr && listView->currentIndex().isValid())
        updateRecord(listView->currentIndex());
    if (report.loaded && !report.stopped)
        Messages::information(this, title, EditRun::reportText(report, plugin.path));
    else
        Messages::warning(this, title, EditRun::reportText(report, plugin.path));
}
