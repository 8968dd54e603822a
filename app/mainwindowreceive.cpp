// Receiving records sent by another window, from the clipboard or in a drop, moving a
// record dragged within the own list, and files dropped on the window.

#include "characters.h"
#include "database.h"
#include "datamodel.h"
#include "dialogrunner.h"
#include "folderbrowsing.h"
#include "listview.h"
#include "longcommand.h"
#include "mainwindow.h"
#include "messages.h"
#include "opennotes.h"
#include "receiverecorddialog.h"
#include "transfertext.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMimeData>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <unistd.h>

// Says why the data file takes no records: what its opening found (another window writes
// it, a change not over, ...), else the file that refuses writing and the system's reason,
// else the user's choice to open it read only.
void MainWindow::refuseReadOnlyReceive()
{
    refuseReadOnlyCommand(tr("Receiving data failed (file writing is prohibited)."));
}

// The same for any command that would write: failed names the command.
void MainWindow::refuseReadOnlyCommand(const QString& failed)
{
    Messages::information(this, tr("Data file is read only"),
        failed + QStringLiteral("\n\n")
            + OpenNotes::readOnlyReason(*model->database(), dataFilePath));
}

// Whether the records sent are this set's own. The sender's identity travels beside the
// text: another id is another set (one of the same name, too). A copy of the set shares its
// id, and the text beside an id may have been put there by another program, so with this
// set's id, and without an identity, every record must read as this set's record of the
// same number: what is not this set's is received as another set's, never dropped.
bool MainWindow::sentFromThisSet(const QMimeData* data, const QString& text)
{
    const QByteArray sent = TransferText::setIdentityOf(data);
    if (!sent.isEmpty()) {
        const QByteArray own = model->setIdentity();
        if (own.isEmpty() || TransferText::idOfIdentity(sent) != TransferText::idOfIdentity(own))
            return false;
    }
    TransferHeader header;
    QList<tagDataItems> records;
    if (TransferText::read(text, &header, &records) != TransferText::ReadOk || records.isEmpty())
        return false;
    DataBase* store = model->database();
    const int total = model->totalPhysicalRecordNumber();
    const std::vector<bool> deleted = store->deletedRecords();
    for (const tagDataItems& received : records) {
        const int p = received.physicalNumber;
        // Raw: a record of the set that the shown partial list does not hold is read too;
        // a deleted one is no record of the set.
        tagDataItems own;
        store->clearItems(&own, RawAccess);
        if (p < 1 || p > total || (size_t(p) < deleted.size() && deleted[size_t(p)])
            || store->getRawData(p, &own) != 0)
            return false;
        for (int i = 0; i < StoredItemCount; ++i) {
            if (TransferText::readItem(TransferText::writeItem(own.item[i])) != received.item[i])
                return false;
        }
    }
    return true;
}

// examineText's answer with the sender judged by its set, not by its base name: a text of
// another set of this set's name is read as another set's records (its numbers name other
// records here), and one of this set under another name (opened through a link, a copy
// renamed) as this set's own.
int MainWindow::examineReceived(
    ReceiveRecordDialog& dialog, QString& text, const QMimeData* data, bool single)
{
    QString base = strippedNode(dataFilePath);
    const int answer = dialog.examineText(base, text, single);
    if (answer == ReceiveRecordDialog::OwnFile && !sentFromThisSet(data, text)) {
        QString none;
        return dialog.examineText(none, text, single);
    }
    if (answer == ReceiveRecordDialog::Accepted && !TransferText::setIdentityOf(data).isEmpty()
        && sentFromThisSet(data, text)) {
        QString sender = dialog.senderName();
        return dialog.examineText(sender, text, single);
    }
    return answer;
}

// The list takes the order given, and the shown partial file follows it at once.
int MainWindow::applyReceivedOrder(const QVector<short>& order)
{
    const int oldCount = model->recordNumber();
    model->setRecordNumber(int(order.size()));
    for (int i = 0; i < order.size(); ++i)
        model->setRecordLocation(i + 1, order.at(i));
    model->setRecordAlignment();
    rewritePartialFile(partialFileComment);
    return int(order.size()) - oldCount;
}

void MainWindow::receiveRecord()
{
    if (LongCommand::running())
        return;
    if (!model->databaseWritable()) {
        refuseReadOnlyReceive();
        return;
    }
    if (!updateRecord())
        return;
    const int oldCount = model->recordNumber();
    int added = 0;
    {
        // The dialog reads the text as it goes: it lives as long as the dialog.
        QString text;
        ReceiveRecordDialog dialog(model, this);
        int answer = ReceiveRecordDialog::Refused;
        {
            // Many records on the clipboard take a while to read before the dialog shows.
            LongCommand reading(this, tr("Reading the received records..."), 1, false);
            text = QApplication::clipboard()->text();
            answer = examineReceived(dialog, text, QApplication::clipboard()->mimeData(), false);
        }
        if (answer == ReceiveRecordDialog::OwnFile && fileState == 2) {
            added = applyReceivedOrder(dialog.recPos(oldCount + 1));
        } else if (answer == ReceiveRecordDialog::OwnFile) {
            Messages::information(this, tr("Data received are from the same data file"),
                tr("Data from the identical file or from files with the same file name are "
                   "not accepted."));
        } else if (answer == ReceiveRecordDialog::Accepted) {
            DialogRunner::exec(dialog);
            // Records stored before an abort or a failed store stay, and so do their rows.
            added = dialog.finalResult();
        }
    }
    if (added > 0) {
        model->adjustData(added, oldCount, oldCount + 1, 0);
        model->invalidate();
        jump(oldCount + 1);
    }
    updateStatusBar();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    receiveDrop(event, event->source());
}

// source is the widget where the drag started, when it started in this program.
void MainWindow::receiveDrop(QDropEvent* event, QObject* source)
{
    // The window's events are handled between the records of a running command, which
    // works on rows: a drop now would move them under it.
    if (LongCommand::running()) {
        event->ignore();
        return;
    }
    // Through the screen: before a data file is shown the list is not inside the window.
    const QPoint at = listView->viewport()->mapFromGlobal(mapToGlobal(event->position().toPoint()));
    const int oldCount = model->recordNumber();
    const int row = listView->rowAt(at.y());
    const bool onRow = row >= 0 && row < oldCount;
    int target = onRow ? row + 1 : oldCount;
    bool accepted = false;
    const QMimeData* data = event->mimeData();

    QString text = data->hasText() ? data->text() : QString();
    auto* sourceWidget = qobject_cast<QWidget*>(source);
    const bool ownList = sourceWidget != nullptr
        && (sourceWidget == listView || listView->isAncestorOf(sourceWidget));
    // File managers spell dropped files out as text too: such a drop is taken as files.
    if (data->hasText()
        && (ownList || text.startsWith(transferFile(), Qt::CaseSensitive) || !data->hasUrls())) {
        if (ownList) {
            accepted = moveDroppedRecord(text, target);
        } else if (text.startsWith(transferFile(), Qt::CaseSensitive)) {
            accepted = true;
            if (!model->databaseWritable()) {
                refuseReadOnlyReceive();
            } else {
                target = receiveDroppedRecord(text, data, target, onRow);
            }
        }
        jump(target);
        updateStatusBar();
        if (accepted) {
            event->setDropAction(Qt::MoveAction);
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }

    if (data->hasUrls()) {
        const QList<QUrl> urls = data->urls();
        if (viewState != 0) {
            // Dropped files and addresses become links of the current record.
            for (const QUrl& url : urls) {
                QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
                enterLink(path);
            }
        } else if (!urls.isEmpty()) {
            target = openDroppedFile(urls.first());
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
    jump(target);
    updateStatusBar();
}

// A record dragged within the list moves to the drop row.
bool MainWindow::moveDroppedRecord(const QString& text, int target)
{
    const QStringList parts = text.split(QLatin1Char('\n'));
    if (parts.size() < 15)
        return false;
    const QStringList fields = parts.first().split(QLatin1Char(' '));
    if (fields.size() < 3 || fields.at(1) != QLatin1String("1"))
        return false;
    bool ok = false;
    const int p = fields.at(2).toInt(&ok);
    const int from
        = ok && p >= 1 && p <= model->totalPhysicalRecordNumber() ? model->logicalNumber(p) : 0;
    // Only a record the list holds moves: the text may be stale or made up.
    if (from < 1 || from > model->recordNumber())
        return false;
    if (!model->databaseWritable()) {
        refuseReadOnlyCommand(tr("Moving records failed (file writing is prohibited)."));
        return true;
    }
    if (!updateRecord())
        return true;
    if (model->moveRecord(from, target)) {
        if (fileState == 2)
            rewritePartialFile(partialFileComment);
        model->invalidate();
    }
    return true;
}

// One record dropped from another window; gives the row to show.
int MainWindow::receiveDroppedRecord(QString& text, const QMimeData* data, int target, bool onRow)
{
    if (!updateRecord())
        return target;
    const int oldCount = model->recordNumber();
    ReceiveRecordDialog dialog(model, this);
    const int answer = examineReceived(dialog, text, data, true);
    if (answer == ReceiveRecordDialog::Accepted) {
        dialog.read();
        const int written = dialog.finalResult();
        if (written == 0 && dialog.failure().isEmpty()) {
            Messages::information(this, tr("Dropped data is already registered"),
                tr("Same data exists. Drop was not accepted."));
        } else if (written > 0) {
            model->adjustData(written, oldCount, target, 0);
        }
    } else if (answer == ReceiveRecordDialog::OwnFile && fileState == 2) {
        const int added = applyReceivedOrder(dialog.recPos(onRow ? target : oldCount + 1));
        if (added > 0)
            listView->setRowCountChanged(model->recordNumber() + 1, added);
    }
    model->invalidate();
    return target;
}

// A window that never showed a data file opens a dropped one; anything that is not a
// data file is refused before the store sees it.
int MainWindow::openDroppedFile(const QUrl& url)
{
    QString path = url.toLocalFile();
    QString comment;
    if (path.isEmpty() || !QFileInfo(path).isFile() || probeDataFile(path, &comment) < 0) {
        QString text = tr("%1 is not a data file and was not opened.");
        text.replace(QStringLiteral("%1"), path.isEmpty() ? url.toString() : path);
        Messages::information(this, tr("Opening data files"), text);
        return 0;
    }
    if (openDataFiles(path, true, 0) != 0)
        return 0;
    showOpenedFile(0);
    return 1;
}
