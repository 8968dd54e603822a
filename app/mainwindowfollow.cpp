// A window that only reads its data file follows the changes another window or program
// makes to it: the list is read again once the writes pause, or, while that cannot be done
// (a dialog open, a change under way), a note says the list is out of date, with a button
// that reads it again.

#include "characters.h"
#include "database.h"
#include "datamodel.h"
#include "listview.h"
#include "longcommand.h"
#include "mainwindow.h"
#include "recordview.h"
#include "setfollower.h"

#include <QApplication>
#include <QDataWidgetMapper>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

namespace
{
// While the list cannot be read again, how often the window tries.
const int retryMilliseconds = 500;
} // namespace

void MainWindow::startFollowing()
{
    stopFollowing();
    if (fileState == 0 || model->databaseWritable() || dataFilePath.isEmpty())
        return;
    if (follower == nullptr) {
        follower = new SetFollower(this);
        connect(follower, &SetFollower::setChanged, this, &MainWindow::followedSetChanged);
        retryTimer = new QTimer(this);
        retryTimer->setInterval(retryMilliseconds);
        connect(retryTimer, &QTimer::timeout, this, &MainWindow::followedSetChanged);
    }
    follower->follow(dataFilePath);
    // A change that was under way at the opening is followed to its end.
    if (follower->changePending())
        followedSetChanged();
}

void MainWindow::stopFollowing()
{
    if (follower != nullptr)
        follower->stop();
    if (retryTimer != nullptr)
        retryTimer->stop();
    showOutOfDateNote(QString());
}

bool MainWindow::listOutOfDate() const
{
    return follower != nullptr && follower->following()
        && (follower->changedOnDisk() || follower->changePending());
}

QString MainWindow::outOfDateNote() const
{
    return outOfDateLabel != nullptr && !outOfDateBox->isHidden() ? outOfDateLabel->text()
                                                                  : QString();
}

// Commands that hold rows or records of the list (a dialog, a long run) and edits typed
// into the record window keep the list as it is until they end.
bool MainWindow::reloadMustWait() const
{
    return listHeld || LongCommand::running() || QApplication::activeModalWidget() != nullptr
        || QApplication::activePopupWidget() != nullptr || model->itemModified() != 0;
}

void MainWindow::followedSetChanged()
{
    if (follower == nullptr || !follower->following()) {
        if (retryTimer != nullptr)
            retryTimer->stop();
        return;
    }
    if (follower->changePending()) {
        showOutOfDateNote(tr("Another window or program is changing the data file (or its "
                             "change was cut off): this list is out of date until the "
                             "change ends."));
        retryTimer->start();
        return;
    }
    if (!follower->changedOnDisk()) {
        retryTimer->stop();
        showOutOfDateNote(QString());
        return;
    }
    if (reloadMustWait()) {
        showOutOfDateNote(tr("The data file has been changed by another window or program: "
                             "this list is out of date."));
        retryTimer->start();
        return;
    }
    reloadFollowedSet();
}

void MainWindow::reloadList()
{
    if (follower == nullptr || !follower->following() || LongCommand::running() || listHeld)
        return;
    // Edits of a read-only data file cannot be stored: reading the list again drops them.
    if (model->itemModified() != 0 && recordView != nullptr) {
        model->resetItemModified();
        recordView->resetListEditor();
        recordView->recordMapper()->revert();
    }
    if (follower->changePending()) {
        followedSetChanged();
        return;
    }
    reloadFollowedSet();
}

// Reads the set again as an opening would, keeping what the user made of the list: the
// current record where it is still there, the selected records still there, and a shown
// partial file's records still there, in its order.
void MainWindow::reloadFollowedSet()
{
    const QString name = QFileInfo(dataFilePath).fileName();
    // A set removed, or replaced by what is no data file: the open files still hold what the
    // list shows, and they stay open.
    if (!DataBase::isDataFile(dataFilePath) || !QFileInfo::exists(dataFilePath)
        || !QFileInfo(makeFileName(dataFilePath, QStringLiteral(".ovf"))).isFile()) {
        retryTimer->stop();
        follower->markLoaded();
        showOutOfDateNote(tr("The data file %1 has been removed or replaced by another window "
                             "or program: this list shows it as it was.")
                              .arg(name));
        return;
    }
    const QModelIndex before = listView->currentIndex();
    const int oldCount = model->recordNumber();
    const int currentRecord
        = before.isValid() && before.row() < oldCount ? model->physicalNumber(before.row() + 1) : 0;
    const QVector<short> listed = listPositions();
    const QVector<short> selected = model->selectedIDs();

    // What is read from now on is what the list shows; a change during the read is noticed.
    follower->markLoaded();
    model->closeDatabase();
    if (model->openDatabase(QIODevice::ReadOnly) != 0) {
        retryTimer->stop();
        closeDataFiles();
        showOpenNote(tr("The data file %1 could no longer be read and has been closed.").arg(name));
        return;
    }
    model->initializeDatabase();
    // A list in the files' own order is read as an opening reads it. A list in an order of
    // its own (sorted, a partial file) keeps it: its records that are still there stay in
    // their places, and the records new to the data file follow at its end.
    if (fileState == 2 || !std::is_sorted(listed.cbegin(), listed.cend())) {
        QVector<bool> taken(model->totalPhysicalRecordNumber() + 2, false);
        QVector<short> kept;
        for (short p : listed) {
            if (p > 0 && p < taken.size() && model->isValidRecord(p) > 0 && !taken.at(p)) {
                taken[p] = true;
                kept << p;
            }
        }
        for (int row = 1; fileState == 1 && row <= model->recordNumber(); ++row) {
            const int p = model->physicalNumber(row);
            if (p > 0 && p < taken.size() && !taken.at(p))
                kept << short(p);
        }
        model->setRecordNumber(int(kept.size()));
        for (int i = 0; i < kept.size(); ++i)
            model->setRecordLocation(i + 1, kept.at(i));
        model->setRecordAlignment();
    }

    // Records that left, or slots taken again by other records: their find marks and
    // selections would now name records the user did not find or choose.
    bool changedMembers = false;
    for (short p : listed)
        changedMembers = changedMembers || model->isValidRecord(p) <= 0;
    model->clearSelect();
    if (changedMembers)
        model->clearSearch();
    QVector<short> rows { 0 };
    for (short p : selected) {
        const int row = model->isValidRecord(p) > 0 ? model->logicalNumber(p) : 0;
        if (row > 0)
            rows << short(row);
    }
    model->multiSelect(rows);

    const int count = model->recordNumber();
    listView->setRowCountChanged(count + 1, count - oldCount);
    const int listedRow = currentRecord > 0 ? model->logicalNumber(currentRecord) : 0;
    int row = listedRow > 0 ? listedRow - 1 : before.row();
    if (!before.isValid())
        row = -1;
    else if (row >= count)
        row = count - 1;
    renewDisplay(row < 0 ? QModelIndex() : model->index(row, qMax(before.column(), 0)));
    if (recordView != nullptr && count == 0)
        recordView->showNoRecord();
    updateStatusBar();

    if (model->openNotes() & DataBase::OpenChangePending) {
        followedSetChanged();
        return;
    }
    retryTimer->stop();
    showOutOfDateNote(QString());
    showOpenNote(tr("The list has been read again: another window or program changed the "
                    "data file."));
}

void MainWindow::showOutOfDateNote(const QString& text)
{
    if (outOfDateBox == nullptr) {
        if (text.isEmpty() || numberLabel == nullptr)
            return;
        outOfDateBox = new QWidget;
        outOfDateBox->setObjectName(QStringLiteral("outOfDateBox"));
        auto* row = new QHBoxLayout(outOfDateBox);
        row->setContentsMargins(0, 0, 0, 0);
        outOfDateLabel = new QLabel;
        outOfDateLabel->setObjectName(QStringLiteral("outOfDateLabel"));
        outOfDateLabel->setStyleSheet(QStringLiteral("QLabel { color: #a00000; }"));
        auto* reload = new QPushButton(tr("Reload"));
        reload->setObjectName(QStringLiteral("reloadButton"));
        reload->setFocusPolicy(Qt::NoFocus);
        connect(reload, &QPushButton::clicked, this, &MainWindow::reloadList);
        row->addWidget(outOfDateLabel, 1);
        row->addWidget(reload);
        statusBar()->insertWidget(1, outOfDateBox, 1);
    }
    // The title says it too: the status bar may be hidden.
    const QString mark = tr(" [out of date]");
    QString title = windowTitle();
    title.remove(mark);
    setWindowTitle(text.isEmpty() ? title : title + mark);
    outOfDateLabel->setText(text);
    outOfDateLabel->setToolTip(text);
    outOfDateBox->setVisible(!text.isEmpty());
    // The note is the one thing the status bar must show now.
    if (!text.isEmpty() && fillerLabel != nullptr)
        fillerLabel->setVisible(false);
    else if (fillerLabel != nullptr)
        fillerLabel->setVisible(true);
}

// Output made from the list: whether the data file changed since the list was read.
QString MainWindow::outOfDateOutputText() const
{
    if (!listOutOfDate())
        return QString();
    return tr("The data file had been changed by another window or program since this list "
              "was read: the output was made from an out-of-date list.");
}

// Before output, a list that another window changed is read again when it can be.
void MainWindow::bringListUpToDate()
{
    if (listOutOfDate() && !follower->changePending() && !LongCommand::running()
        && model->itemModified() == 0)
        reloadFollowedSet();
}
