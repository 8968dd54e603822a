// The main window's duplicate check and its comparison with another data file.

#include "datamodel.h"
#include "dialogrunner.h"
#include "filedifferencedialog.h"
#include "listview.h"
#include "mainwindow.h"
#include "messages.h"
#include "showdifferencedialog.h"

#include <QSet>

int MainWindow::deleteDuplicates(const QVector<int>& physicalNumbers, QVector<int>* notInList)
{
    // A record chosen in two pairs is deleted once; one the list does not hold (outside a
    // partial list) is left as it is, and named.
    QVector<short> rows;
    QSet<int> seen;
    for (int p : physicalNumbers) {
        const int n = model->logicalNumber(p);
        if (n < 1) {
            if (notInList != nullptr && !notInList->contains(p))
                *notInList << p;
            continue;
        }
        if (seen.contains(n))
            continue;
        seen.insert(n);
        rows << short(n);
    }
    if (rows.isEmpty())
        return 0;
    // As with deleting selected records: the find results go when a deleted record is
    // marked in the one shown.
    bool clear = false;
    if (model->findTurn() > 0) {
        for (short n : rows) {
            if (model->isFound(n, 0)) {
                clear = true;
                break;
            }
        }
    }
    model->clearBuffer();
    const int before = model->recordNumber();
    deleteRecords(rows, clear);
    return before - model->recordNumber();
}

void MainWindow::compareDataFiles()
{
    if (!model->isIndexed(3)) {
        Messages::information(this, tr("Checking differences between files."),
            tr("Current index is not compatible with this function.\n"
               "Rebuild with [keys to check duplication]."));
        return;
    }
    QString target;
    QVector<int> counts;
    QVector<short> unique;
    QString notes;
    {
        FileDifferenceDialog dialog(model, dataFilePath, this);
        if (DialogRunner::exec(dialog) != QDialog::Accepted)
            return;
        target = dialog.targetFile();
        counts = dialog.result();
        unique = dialog.uniqueRecords();
        notes = dialog.fullIndexNotes();
    }
    if (!notes.isEmpty())
        Messages::warning(this, tr("Checking differences between files."), notes);
    ShowDifferenceDialog show(target, counts, this);
    DialogRunner::exec(show);
    if (!show.selectUniqueRecords())
        return;
    if (model->selectedNumber() > 0) {
        Messages::information(this, tr("Selecting records that are unique to this data file."),
            tr("Records have been selected before this procedure.\n"
               "Repeat again after selection is cleared."));
        return;
    }
    const QModelIndex current = listView->currentIndex();
    model->multiSelect(unique);
    renewDisplay(current);
}
