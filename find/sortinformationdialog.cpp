#include "sortinformationdialog.h"

#include "database.h"
#include "datamodel.h"
#include "helpbrowser.h"
#include "messages.h"

#include <QDir>
#include <QSet>

namespace
{

QString title()
{
    return QCoreApplication::translate(
        "SortInformationDialog", "Reading and restoring sort information.");
}

QString corruptionText()
{
    return QCoreApplication::translate(
        "SortInformationDialog", "Data corruption found.  Sort information is cleared.");
}

QString incompleteText()
{
    return QCoreApplication::translate(
        "SortInformationDialog", "Sort information incomplete. Retry sorting.");
}

QString writeTitle()
{
    return QCoreApplication::translate("SortInformationDialog", "Writing sort information.");
}

// Names the file the user opened and the disk's reason; stuck: the change could neither be
// written nor put back, and the next opening of the set puts it back.
QString writeFailedText(const QString& path, const QString& reason, bool stuck)
{
    const QString text = stuck
        ? QCoreApplication::translate("SortInformationDialog",
            "The sort information could not be written to %1 (%2).\nThe data file takes no "
            "more changes in this session; opening it again puts back the sort information "
            "stored before.")
        : QCoreApplication::translate("SortInformationDialog",
            "The sort information could not be written to %1 (%2).\nThe sort information "
            "stored before is kept as it was.");
    return text.arg(QDir::toNativeSeparators(path), reason);
}

bool reportWriteFailure(DataModel* model, QWidget* parent, int committed)
{
    const DataBase* store = model->database();
    QString reason = store != nullptr ? store->lastWriteFailure() : QString();
    if (reason.isEmpty())
        reason = QCoreApplication::translate("SortInformationDialog", "the disk refused the write");
    Messages::information(
        parent, writeTitle(), writeFailedText(model->databaseFileName(), reason, committed == -2));
    return false;
}

} // namespace

SortInformationDialog::SortInformationDialog(DataModel* model, QWidget* parent)
    : QDialog(parent)
    , dataModel(model)
    , callerWidget(parent)
{
    setupUi(this);
    const bool writable = model->databaseWritable();
    if (model->sortStored()) {
        currentStatusLabel->setText(model->fileAutoSort()
                ? tr("Sort information is automtically saved and stored.")
                : tr("Sort information is stored and available."));
        readButton->setEnabled(true);
        readButton->setChecked(true);
    } else {
        currentStatusLabel->setText(tr("Sort information is currently not available."));
        readButton->setEnabled(false);
        readButton->setChecked(false);
        if (writable)
            writeButton->setChecked(true);
    }
    writeButton->setEnabled(writable);
    autoButton->setEnabled(writable);
    clearButton->setEnabled(writable);
    connect(okButton, &QPushButton::clicked, this, &SortInformationDialog::executeFunction);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &SortInformationDialog::help);
}

bool SortInformationDialog::saveSortLink(DataModel* model, QWidget* parent, tagSortOption* options)
{
    DataBase* store = model->database();
    if (!model->databaseWritable()) {
        Messages::information(parent, writeTitle(),
            writeFailedText(model->databaseFileName(),
                QCoreApplication::translate(
                    "SortInformationDialog", "the data file is open only for reading"),
                false));
        return false;
    }
    // The header (sort keys and first record) and every link go to the disk as one change:
    // a kill, a power cut or a failed write leaves the order stored before or this one,
    // whole, never the new first record over the old links. In a caller's batch they are
    // committed with what it holds (the quit's change of the selection option, which drops
    // the stored order).
    if (store == nullptr)
        return reportWriteFailure(model, parent, 0);
    // A list that holds only part of the live records (a partial file) would store a chain
    // that no opening can follow, in place of the order stored before.
    if (model->recordNumber() < model->totalPhysicalRecordNumber() - model->deletedNumber()) {
        Messages::information(parent, writeTitle(),
            writeFailedText(model->databaseFileName(),
                QCoreApplication::translate(
                    "SortInformationDialog", "the list shows only part of the data file"),
                false));
        return false;
    }
    const bool own = !store->batching();
    if (own)
        store->beginBatch();
    bool written = model->setSortOptions(options) == 0;
    const int count = model->recordNumber();
    for (int row = 1; written && row <= count; ++row) {
        short links[2];
        links[0] = short(row > 1 ? model->physicalNumber(row - 1) : 0);
        links[1] = short(row < count ? model->physicalNumber(row + 1) : -1);
        written = model->putSortLink(model->physicalNumber(row), links) == 0;
    }
    if (!written)
        store->dropBatch();
    const int committed = own ? store->endBatch() : store->commitBatch();
    if (written && committed == 0)
        return true;
    // The automatic sort stays as it was: the order stored before is still whole.
    return reportWriteFailure(model, parent, committed);
}

bool SortInformationDialog::restoreSortLink(
    DataModel* model, QWidget* parent, tagSortOption* options)
{
    if (options != nullptr)
        *options = model->sortOptions();
    short words[3] = { 0, 0, 0 };
    if (model->getSortLink(0, words) != 0)
        return false;
    const int count = model->recordNumber();
    // Every link is followed at most once: a walk longer than the file, or one that comes
    // back to a record, is a damaged chain that would never end or would list a record
    // twice.
    const int limit = model->totalPhysicalRecordNumber();
    QVector<short> order;
    order.reserve(count);
    QSet<int> visited;
    bool damaged = false;
    int current = words[2];
    while (current > 0 && order.size() < count) {
        if (visited.contains(current) || visited.size() >= limit) {
            damaged = true;
            break;
        }
        visited.insert(current);
        short links[3] = { 0, 0, 0 };
        if (model->getSortLink(current, links) != 0) {
            Messages::information(parent, title(), corruptionText());
            Messages::information(parent, title(), incompleteText());
            return false;
        }
        if (links[0] == 0) {
            // A live record the list does not hold cannot take a row.
            if (model->logicalNumber(current) <= 0) {
                damaged = true;
                break;
            }
            order.append(short(current));
        }
        current = links[2];
    }
    if (damaged || order.size() != count) {
        Messages::information(parent, title(), incompleteText());
        return false;
    }
    for (int row = 1; row <= count; ++row)
        model->setRecordLocation(row, order.at(row - 1));
    model->setRecordAlignment();
    model->invalidate();
    return true;
}

void SortInformationDialog::executeFunction()
{
    if (readButton->isChecked())
        readSortLink();
    else if (writeButton->isChecked())
        writeSortLink();
    else if (autoButton->isChecked())
        setAutoread();
    else
        clearSortLink();
    accept();
}

void SortInformationDialog::readSortLink()
{
    restoreSortLink(dataModel, callerWidget, nullptr);
    accept();
}

void SortInformationDialog::writeSortLink()
{
    saveSortLink(dataModel, callerWidget, nullptr);
    accept();
}

void SortInformationDialog::setAutoread()
{
    dataModel->setFileAutoSort(true);
    accept();
}

void SortInformationDialog::clearSortLink()
{
    dataModel->setFileAutoSort(false);
    accept();
}

void SortInformationDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("sortinformationdialog.htm"));
}
