// The main window's commands that delete, restore and send records, and the review of a
// find result.

#include "database.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "listdelegate.h"
#include "listupdialog.h"
#include "listupproxymodel.h"
#include "listview.h"
#include "longcommand.h"
#include "mainwindow.h"
#include "messages.h"
#include "recordview.h"
#include "restorerecorddialog.h"

#include <QFileInfo>
#include <QHeaderView>

namespace
{

// The Delete key reaches the command even where the menu entry is disabled.
bool refuseReadOnly(QWidget* window, DataModel* model)
{
    if (model->databaseWritable())
        return false;
    Messages::information(window, MainWindow::tr("Files are read only"),
        MainWindow::tr("The data file is open read-only. Records cannot be deleted or restored."));
    return true;
}

} // namespace

void MainWindow::deleteRecords(QVector<short> rows, bool clearFindResults)
{
    const int oldCount = model->recordNumber();
    int count = -1;
    {
        // No Cancel: the records are freed one by one and leave the list together at the
        // end; a record the store refuses stays listed, and the model says so.
        LongCommand command(this, tr("Deleting records..."), int(rows.size()), false);
        count = model->deleteRecords(rows, fileState == 2, clearFindResults, &command);
    }
    if (count < 0)
        return;
    // The records left only the shown partial list, which its file follows at once.
    if (fileState == 2)
        rewritePartialFile(partialFileComment);
    listView->setRowCountChanged(count + 1, count - oldCount);
    const QModelIndex current = listView->currentIndex();
    const int row = current.row();
    renewDisplay(model->index(row, qMax(current.column(), 0)));
    updateStatusBar();
    jump(row + 1);
    // With no record left the editor has none to show or store, until New record.
    if (recordView != nullptr && model->recordNumber() == 0)
        recordView->showNoRecord();
}

void MainWindow::restoreRecords(QVector<short> physicalNumbers, int oldCount)
{
    // The records never left the data file (a partial list), or they are back in it with
    // their index keys (restoreDeleted): only the list and the partial file change.
    finishRestore(putBackRecords(physicalNumbers, oldCount, nullptr));
}

// The records go into the list before the current row; a shown partial list's file follows.
MainWindow::RestoreOutcome MainWindow::putBackRecords(
    const QVector<short>& physicalNumbers, int oldCount, const RestoredRecords* restored)
{
    RestoreOutcome outcome;
    const QModelIndex current = listView->currentIndex();
    const int row = qMax(current.row(), 0);
    const int count = model->insertRecords(row + 1, physicalNumbers);
    if (count < 0)
        return outcome;
    outcome.inserted = true;
    outcome.row = row;
    outcome.column = qMax(current.column(), 0);
    listView->setRowCountChanged(count + 1, count - oldCount);
    if (fileState == 2) {
        // Back in the shown partial list only: the records never left the data file.
        rewritePartialFile(partialFileComment);
        return outcome;
    }
    if (restored != nullptr) {
        outcome.indexed = restored->unindexed == 0;
        outcome.full = restored->indexFull;
    }
    return outcome;
}

// Deleted records of the data file back: taken off the free chain with their index keys as
// one change of the store, then into the list. chosen { 0 } takes the chain's head.
RestoredRecords MainWindow::restoreFromChain(
    const QVector<short>& chosen, int oldCount, RestoreOutcome* outcome)
{
    // No Cancel: records taken off the chain must reach the list and the index.
    LongCommand command(this, tr("Restoring records..."), int(chosen.size()), false);
    const RestoredRecords restored
        = model->database()->restoreDeleted(chosen, [&command](int done) { command.step(done); });
    if (!restored.records.isEmpty())
        *outcome = putBackRecords(restored.records, oldCount, &restored);
    return restored;
}

// What a restore the data file refused left: nothing restored, and the disk's reason.
QString MainWindow::restoreRefusedText(const RestoredRecords& restored) const
{
    const QString why = model->database()->lastWriteFailure();
    if (restored.commit == -2)
        return tr("The deleted records could not be restored: the data file could not be "
                  "written, nor put back as it was (%1).\nUntil the data file is opened "
                  "again, which puts it back, these records may read as restored or as "
                  "damaged, and nothing more is written to it.")
            .arg(why.isEmpty() ? tr("the disk refused the write") : why);
    return why.isEmpty()
        ? tr("The deleted records could not be restored: the data file could not be "
             "written.\nThey stay deleted. Check the data file.")
        : tr("The deleted records could not be restored: the data file could not be written "
             "(%1).\nThey stay deleted.")
              .arg(why);
}

// After the long part: what could not be done is told, the list shows the first restored
// record.
void MainWindow::finishRestore(const RestoreOutcome& outcome)
{
    if (!outcome.inserted)
        return;
    if (outcome.full)
        Messages::warning(this, tr("Restoring a deleted record"),
            tr("The record has been restored, but the index is full: not all of its index "
               "entries could be added.\n%1")
                .arg(DataModel::indexFullConsequence()));
    else if (!outcome.indexed)
        Messages::warning(this, tr("Restoring a deleted record"),
            tr("The record has been restored, but its index entries could not be "
               "updated.\nThe index is made again when the data file is next opened; rebuild "
               "the index (Tools menu) to have it now."));
    renewDisplay(model->index(outcome.row, outcome.column));
    updateStatusBar();
    jump(outcome.row + 1);
    showRestoredRecord();
}

// After every record was deleted the editor showed none; the restored one may now stand
// in the row that was current all along.
void MainWindow::showRestoredRecord()
{
    if (recordView != nullptr && !recordView->showsRecord() && listView->currentIndex().isValid())
        updateRecord(listView->currentIndex());
}

void MainWindow::delrecord()
{
    // A command over many records is running; its events reach the window.
    if (LongCommand::running())
        return;
    const QModelIndex current = listView->currentIndex();
    const int n = current.row() + 1;
    // No current row, or the empty row for a new record: there is nothing to delete.
    if (!current.isValid() || n < 1 || n > model->recordNumber())
        return;
    if (refuseReadOnly(this, model))
        return;
    const QString number = QString::number(n);
    const QString id = QString::number(model->physicalNumber(n));
    QString text
        = tr("Do you want to delete the current record (Number=%1, ID=%2)?").arg(number, id);
    bool clear = false;
    if (model->findTurn() > 0 && model->isFound(n, 0)) {
        text = tr("Do you want to delete the crrent record (Number=%1, ID=%2)?\nWarning: "
                  "Find results are cleared by this procedure.")
                   .arg(number, id);
        clear = true;
    }
    if (Messages::question(this, tr("Deleting the current record"), text) != QMessageBox::Ok)
        return;
    model->clearBuffer();
    deleteRecords({ short(n) }, clear);
}

void MainWindow::delManyRec()
{
    if (LongCommand::running())
        return;
    const QString title = tr("Deleting selected records");
    if (model->selectedNumber() < 1) {
        Messages::information(this, title, tr("No records have been selected."));
        return;
    }
    if (refuseReadOnly(this, model))
        return;
    // Edits typed into a record that stays would be lost with the list's reset: edits the
    // store refused stop the deletion.
    if (!updateRecord())
        return;
    const QVector<short> rows = model->selectedRecords();
    QString text = tr("Do you want to delete all of the selected records (Selected records=%1)?")
                       .arg(QString::number(rows.size()));
    bool clear = false;
    if (model->findTurn() > 0) {
        for (short n : rows) {
            if (n >= 1 && model->isFound(n, 0)) {
                text += tr("\nWarning: Find results are cleared by this procedure.");
                clear = true;
                break;
            }
        }
    }
    if (Messages::question(this, title, text) != QMessageBox::Ok)
        return;
    model->clearBuffer();
    deleteRecords(rows, clear);
}

void MainWindow::restoreRec()
{
    if (LongCommand::running())
        return;
    if (!updateRecord())
        return;
    const int oldCount = model->recordNumber();
    const QString title = tr("Restoring a deleted record");
    if (deletedRecordCount() < 1) {
        Messages::information(
            this, title, tr("No records have been deleted. Record restore not possible."));
        return;
    }
    if (refuseReadOnly(this, model))
        return;
    if (fileState == 2) {
        QVector<short> chain = model->deletedPartialChain();
        const short p = chain.takeFirst();
        model->setDeletedPartialChain(chain);
        restoreRecords({ p }, oldCount);
        return;
    }
    RestoreOutcome outcome;
    const RestoredRecords restored = restoreFromChain({ 0 }, oldCount, &outcome);
    if (restored.taken < 1) {
        Messages::information(this, title,
            tr("The list of deleted records in the data file is damaged. Record restore not "
               "possible.\nCheck the data file."));
        return;
    }
    if (restored.commit != 0) {
        Messages::warning(this, title, restoreRefusedText(restored));
        return;
    }
    finishRestore(outcome);
}

void MainWindow::restoreManyRec()
{
    if (LongCommand::running())
        return;
    if (!updateRecord())
        return;
    const int oldCount = model->recordNumber();
    const QString title = tr("Restoring deleted records");
    const bool partial = fileState == 2;
    const int count = deletedRecordCount();
    if (count < 1) {
        Messages::information(
            this, title, tr("No records have been deleted. Record restore not possible."));
        return;
    }
    if (refuseReadOnly(this, model))
        return;
    QVector<short> chosen;
    {
        RestoreRecordDialog dialog(
            model, partial ? model->deletedPartialChain() : model->deletedChain(), this);
        if (DialogRunner::exec(dialog) != QDialog::Accepted)
            return;
        chosen = dialog.result();
    }
    if (partial) {
        QVector<short> restored;
        QVector<short> chain = model->deletedPartialChain();
        for (short p : chosen) {
            const int removed = int(chain.removeAll(p));
            for (int i = 0; i < removed; ++i)
                restored << p;
        }
        model->setDeletedPartialChain(chain);
        // Nothing chosen: the list and the find results stay as they are.
        if (!restored.isEmpty())
            restoreRecords(restored, oldCount);
        return;
    }
    if (chosen.isEmpty())
        return;
    RestoreOutcome outcome;
    // All chosen records leave the chain in one walk of it.
    const RestoredRecords restored = restoreFromChain(chosen, oldCount, &outcome);
    const int taken = qMax(restored.taken, 0);
    if (restored.commit != 0) {
        Messages::warning(this, title, restoreRefusedText(restored));
    } else if (taken < chosen.size()) {
        QString text = tr("The deleted record %1 could not be restored.\n%2 records "
                          "have been restored before it. Check the data file.");
        text.replace(QStringLiteral("%1"), QString::number(chosen.value(taken)))
            .replace(QStringLiteral("%2"), QString::number(taken));
        Messages::warning(this, title, text);
    }
    finishRestore(outcome);
}

void MainWindow::sendRecord()
{
    if (LongCommand::running())
        return;
    // Edits the store refused are not in the stored record: nothing is sent without them.
    if (!updateRecord())
        return;
    // Taken after the save, which may have added the record being edited.
    const int current = listView->currentIndex().row() + 1;
    const QString title = tr("Send selected records");
    const int selected = model->selectedNumber();
    if (selected < 1) {
        Messages::information(this, title, tr("No records have been selected."));
        return;
    }
    QString baseName = QFileInfo(dataFilePath).completeBaseName();
    bool sent = false;
    bool cancelled = false;
    {
        // Cancel leaves the clipboard as it was.
        LongCommand command(this, tr("Sending records..."), selected, true);
        sent = model->sendRecord(baseName, qMax(current, 0), &command);
        cancelled = command.cancelled();
    }
    const QString pending = model->pendingChangeRefusal();
    if (!sent && !cancelled && !pending.isEmpty())
        Messages::warning(this, title, pending + tr("\nNothing was put on the clipboard."));
    else if (!sent && !cancelled)
        Messages::information(this, title,
            tr("A selected record could not be read. Nothing was put on the clipboard."));
}

void MainWindow::showFindResult(int turn)
{
    if (turn == 0) {
        Messages::information(
            this, tr("Finding strings in the records"), tr("No search has been made."));
        return;
    }
    const int hits = model->findResult(turn);
    const QString command = model->findCommand(turn);
    model->setShowTurn(turn);
    if (viewState == 2 && recordView != nullptr) {
        QString pattern = model->highlighterPattern(turn);
        recordView->setPattern(pattern);
    }
    // The list shows the marks of the result now shown.
    renewDisplay(listView->currentIndex());

    ListupProxyModel proxy;
    proxy.setSourceModel(model);
    ListupDialog dialog(model, &proxy, QStringLiteral("showfounddialog.htm"), this);
    FindView* table = dialog.recordView;
    table->setModel(&proxy);
    table->setItemDelegate(new ListDelegate(table));
    table->setDisplayFont(commonFont);
    for (int column = 0; column < model->maxColumnNumber(); ++column) {
        if (model->getItemID(column) < 0)
            table->hideColumn(column);
    }
    dialog.findTurnEdit->setText(QString::number(model->findNumber()));
    dialog.recordNumberFound->setText(QString::number(hits));
    dialog.showUnsearched(model->findUnsearched(turn));
    dialog.findStringEdit->setPlainText(command);
    table->setShowGrid(listView->showGrid());
    connect(&dialog, &ListupDialog::currentChanged, this, qOverload<int>(&MainWindow::jump));
    connect(&dialog, &ListupDialog::selectionChanged, this, &MainWindow::renewDisplay);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    for (int column = 0; column <= 5; ++column)
        table->setColumnWidth(column, model->getColumnWidth(column));
    if (DialogRunner::exec(dialog) != QDialog::Accepted)
        return;
    if (dialog.result() > 0)
        jump(dialog.result());
    updateStatusBar();
}
