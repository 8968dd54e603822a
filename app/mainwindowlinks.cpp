// The main window's link commands: registering a link for the current record, showing
// and deleting its links, and the link options.
#include "characters.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "enterlinkdialog.h"
#include "linkfolders.h"
#include "linkoptiondialog.h"
#include "listview.h"
#include "longcommand.h"
#include "mainwindow.h"
#include "messages.h"
#include "recordview.h"
#include "showlinkdialog.h"
#include "texttags.h"

#include <QFileInfo>

namespace
{
QString fillLinkText(const QString& text, const QString& value)
{
    QString filled = text;
    return filled.replace(QLatin1String("%1"), value);
}
} // namespace

void MainWindow::enterLink()
{
    if (!model->databaseWritable()) {
        refuseReadOnlyCommand(tr("Registering links failed (file writing is prohibited)."));
        return;
    }
    // Every record was deleted: the editor shows none to link to.
    if (viewState == 2 && recordView != nullptr && !recordView->showsRecord()) {
        Messages::information(this, tr("Registering linked directories/files"),
            tr("No record is shown: choose or create a record before linking files to it."));
        return;
    }
    if (!recordReadable())
        return;
    const int logical = listView->currentIndex().row() + 1;
    EnterLinkDialog dialog(this);
    dialog.startEnterLink(QFileInfo(dataFilePath).absolutePath());
    if (DialogRunner::exec(dialog) != QDialog::Accepted)
        return;
    registerLink(dialog.link(), logical, tr("Link has been established to %1."));
}

void MainWindow::enterLink(QString& path)
{
    if (!model->databaseWritable()) {
        refuseReadOnlyCommand(tr("Registering links failed (file writing is prohibited)."));
        return;
    }
    registerLink(
        path, listView->currentIndex().row() + 1, tr("Link has been registered as:\n\t[%1]."));
}

void MainWindow::registerLink(const QString& path, int logical, const QString& message)
{
    // Not under a running command over many records, and not into an editor that shows no
    // record (every record was deleted).
    if (LongCommand::running()
        || (viewState == 2 && recordView != nullptr && !recordView->showsRecord()))
        return;
    // The Memo the line goes in front of: the editor's, typing included, or the stored one.
    QString memo;
    if (viewState == 2 && recordView != nullptr) {
        memo = recordView->shownMemo();
    } else if (logical >= 1 && logical <= model->recordNumber()) {
        tagDataItems record;
        model->clearItems(&record, 3);
        if (model->getRecord(logical, &record) == 0)
            memo = record.item[10];
    }
    const QString line = EnterLinkDialog::setLink(model, this, dataFilePath, path, logical,
        EnterLinkDialog::memoRoom(memo, model->itemCapacity(10)));
    if (line.isEmpty()) {
        if (recordView != nullptr)
            recordView->updateRecordView(logical);
        return;
    }
    QStringList lines { line };
    if (viewState == 2 && recordView != nullptr) {
        recordView->setMemo(lines, true, 0);
        return;
    }
    if (!storeMemoLine(line, logical))
        return;
    Messages::information(this, tr("Link"), fillLinkText(message, line));
}

// The line goes at the top of the stored record's Memo, for a window without the editor.
bool MainWindow::storeMemoLine(const QString& line, int logical)
{
    if (logical < 1 || logical > model->recordNumber())
        return false;
    tagDataItems record;
    model->clearItems(&record, 3);
    if (model->getRecord(logical, &record) != 0)
        return false;
    record.item[10] = memoWithLineOnTop(record.item[10], line);
    record.modifiedItems |= 1 << 10;
    const int stored = model->putRecord(logical, &record);
    return stored == 0 || stored == 1;
}

void MainWindow::showLink()
{
    if (!recordReadable())
        return;
    const QString title = tr("Showing linked file to the data file");
    const QString none = tr("Link is not defined in this record.");
    const int row = listView->currentIndex().row();
    // The new-record row has no physical number and no stored Memo.
    if (row < 0 || row + 1 > model->recordNumber()) {
        Messages::information(this, title, none);
        return;
    }
    const HeldRow current = holdRow(model->index(row, 1));
    if (recordView != nullptr) {
        recordView->memoChanged();
        if (model->itemModified() != 0 && model->saveData() <= 0 && model->itemModified() != 0)
            return;
    }
    // A data file that sorts itself may have given the saved record another row.
    const int shown = heldRowNow(current).row();
    if (shown < 0 || shown + 1 > model->recordNumber())
        return;
    const QModelIndex memoIndex = model->index(shown, 10);
    QString associated = LinkFolders::associatedFolder(dataFilePath);
    QString base = LinkFolders::setName(dataFilePath);
    QString memo = model->data(memoIndex, Qt::EditRole).toString();
    ShowLinkDialog dialog(this);
    // A window that only reads the set deletes no linked file.
    dialog.setReadOnly(!model->databaseWritable());
    const int physical = model->physicalNumber(shown + 1);
    dialog.setOtherUsers([this, physical](const QString& path) {
        return EnterLinkDialog::memoNaming(model, dataFilePath, path, physical);
    });
    if (!dialog.start(associated, base, physical, memo)) {
        Messages::information(this, title, none);
        return;
    }
    DialogRunner::exec(dialog);
    QStringList deleted = dialog.getDeletedLinks();
    if (!deleted.isEmpty() && recordView != nullptr)
        recordView->setMemo(deleted, false, 0);
}

void MainWindow::linkOption()
{
    const QString folder
        = dataFilePath.isEmpty() ? QStringLiteral(".") : strippedPath(dataFilePath);
    LinkOptionDialog dialog(folder + QLatin1Char('/') + LinkFolders::setName(dataFilePath), this);
    DialogRunner::exec(dialog);
    if (viewState == 2 && recordView != nullptr)
        updateRecord(listView->currentIndex());
}
