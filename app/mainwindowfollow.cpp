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
#include "messages.h"
#include "opennotes.h"
#include "plaintext.h"
#include "recordview.h"
#include "setfollower.h"
#include "setidentity.h"

#include <QApplication>
#include <QDataWidgetMapper>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace
{
// While the list cannot be read again, how often the window tries.
const int retryMilliseconds = 500;
// While the set may be written, how often the window asks whether its writer still runs.
const int writerMilliseconds = 2000;

// The text broken into lines no wider than width: at blanks, and within a word (a path) only
// where it is wider than a line itself.
QString noteLines(const QString& text, const QFontMetrics& metrics, int width)
{
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        for (QString word : paragraph.split(QLatin1Char(' '))) {
            const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (metrics.horizontalAdvance(longer) <= width) {
                line = longer;
                continue;
            }
            if (!line.isEmpty())
                lines << line;
            while (word.size() > 1 && metrics.horizontalAdvance(word) > width) {
                int n = word.size() - 1;
                while (n > 1 && metrics.horizontalAdvance(word.left(n)) > width)
                    --n;
                lines << word.left(n);
                word = word.mid(n);
            }
            line = word;
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

QByteArray setIdOf(const QString& refPath)
{
    SetIdentity identity;
    return SetIdentity::readFile(refPath, &identity) ? identity.id : QByteArray();
}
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
        writerTimer = new QTimer(this);
        writerTimer->setInterval(writerMilliseconds);
        connect(writerTimer, &QTimer::timeout, this, &MainWindow::probeWriter);
    }
    follower->follow(dataFilePath);
    followedSetId = setIdOf(dataFilePath);
    writerLeft = false;
    reloadAsked = false;
    writerSeenGone = writerAbsent();
    writerTimer->start();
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
    if (writerTimer != nullptr)
        writerTimer->stop();
    showReaderNote(QString());
    showOutOfDateNote(QString());
}

bool MainWindow::listOutOfDate() const
{
    return follower != nullptr && follower->following()
        && (follower->changedOnDisk() || follower->changePending());
}

QString MainWindow::outOfDateNote() const
{
    return followBar != nullptr && !followBar->isHidden() ? outOfDateLabel->toolTip() : QString();
}

QString MainWindow::readerNote() const
{
    return followBar != nullptr && !followBar->isHidden() ? readerNoteLabel->toolTip() : QString();
}

// Commands that hold rows or records of the list (a dialog, a long run) and edits typed
// into the record window (in a field or taken into the edit buffer) keep the list as it
// is until they end.
bool MainWindow::reloadMustWait() const
{
    return listHeld || LongCommand::running() || QApplication::activeModalWidget() != nullptr
        || QApplication::activePopupWidget() != nullptr || model->itemModified() != 0
        || (recordView != nullptr && recordView->holdsTyping());
}

// Only while someone may be writing (a change pending, or the set saying that a writer has
// it open): the writer's lock (or, without locks, its mark) tells whether it still runs.
bool MainWindow::writerAbsent() const
{
    if (follower == nullptr || !follower->following())
        return false;
    SetIdentity identity;
    quint32 state = 0;
    SetIdentity::readFile(dataFilePath, &identity, &state);
    if (!follower->changePending() && !(state & SetIdentity::WriterSession))
        return false;
    return !DataBase::heldForWriting(dataFilePath);
}

// Asked only while a writer is believed to run: once it is seen gone, nothing is asked
// until the set is read again, so that no opening for writing meets this window's probe.
void MainWindow::probeWriter()
{
    if (follower == nullptr || !follower->following() || writerSeenGone)
        return;
    if (!writerAbsent())
        return;
    writerSeenGone = true;
    // A writer that ended between two changes left no change to read: its end is one.
    if (!follower->changePending())
        writerLeft = true;
    followedSetChanged();
}

QString MainWindow::pendingNote() const
{
    const QString name = QFileInfo(dataFilePath).fileName();
    QString text = writerSeenGone
        ? tr("A change of %1 was cut off when the program making it ended, and no window or "
             "program is writing the data file now: this list is out of date until the data "
             "file is opened for writing (Open in the File menu), which puts the change back.")
              .arg(name)
        : tr("Another window or program is changing %1: this list is out of date until the "
             "change ends.")
              .arg(name);
    if (reloadAsked)
        text = tr("Reload read nothing: the change is not over.") + QLatin1Char(' ') + text;
    return text;
}

void MainWindow::followedSetChanged()
{
    if (follower == nullptr || !follower->following()) {
        if (retryTimer != nullptr)
            retryTimer->stop();
        return;
    }
    if (follower->changePending()) {
        showOutOfDateNote(pendingNote());
        retryTimer->start();
        return;
    }
    reloadAsked = false;
    if (!follower->changedOnDisk() && !writerLeft) {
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
    if (follower->changePending()) {
        // Whether the change still has its writer is asked anew.
        writerSeenGone = writerAbsent();
        reloadAsked = true;
        followedSetChanged();
        return;
    }
    // Edits of a read-only data file cannot be stored: reading the list again drops them,
    // so the user is asked first.
    if (recordView != nullptr && (model->itemModified() != 0 || recordView->holdsTyping())) {
        if (Messages::question(this, tr("Vorn data file"),
                tr("The record being edited has changes that this window cannot store: the "
                   "data file is open read-only.\nRead the list again and lose the changes?"))
            != QMessageBox::Ok)
            return;
        model->resetItemModified();
        recordView->resetListEditor();
        recordView->recordMapper()->revert();
    }
    reloadFollowedSet();
}

// Reads the set again as an opening would, keeping what the user made of the list: the
// current record where it is still there, the finds and the selected records minus those
// that left, and a shown partial file's records still there, in its order. What the
// opening finds is told as an opening tells it; what had to be dropped is named.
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
    const bool changed = follower->changedOnDisk();
    const bool ended = std::exchange(writerLeft, false);
    const QModelIndex before = listView->currentIndex();
    const int oldCount = model->recordNumber();
    const int oldPhysical = model->totalPhysicalRecordNumber();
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
    // A list in the files' own order, or in the one the last opening gave it, is read as an
    // opening reads it. A list in an order of its own (sorted, a partial file) keeps it: its
    // records that are still there stay in their places, and the records new to the data file
    // follow at its end.
    if (fileState == 2
        || (listed != openedOrder && !std::is_sorted(listed.cbegin(), listed.cend()))) {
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
    } else {
        // As an opening shows it: in the order the data file keeps, where it keeps one.
        restoreStoredSort();
        openedOrder = listPositions();
    }

    // Another set in this one's place (a copy put back): its records are not the ones the
    // finds and the selection named.
    const QByteArray setId = setIdOf(dataFilePath);
    const bool otherSet = !followedSetId.isEmpty() && !setId.isEmpty() && setId != followedSetId;
    followedSetId = setId;
    // Records that left the list, and slots new to the records file (a slot a put-back cut
    // away may come back as another record): no find names them any more.
    QList<int> left;
    for (short p : listed) {
        if (p > 0 && model->isValidRecord(p) <= 0)
            left << p;
    }
    QStringList dropped;
    DataBase* store = model->database();
    if (otherSet) {
        if (store->getFindTurn() > 0 || !selected.isEmpty())
            dropped << tr("The data file was replaced by another: the find results and the "
                          "selection have been cleared.");
        model->clearSearch();
    } else {
        QVector<short> unmarked;
        QList<int> leftFound;
        for (int p : std::as_const(left)) {
            for (int k = 1; k <= store->getFindTurn(); ++k) {
                if (store->isFoundRecord(p, k)) {
                    leftFound << p;
                    break;
                }
            }
            unmarked << short(p);
        }
        for (int p = oldPhysical + 1; p <= store->totalPhysicalRecordNumber(); ++p)
            unmarked << short(p);
        store->forgetFinds(unmarked);
        if (!leftFound.isEmpty())
            dropped << tr("%n found record(s) left the data file (ID %1): the find results no "
                          "longer hold them.",
                nullptr, int(leftFound.size()))
                           .arg(OpenNotes::idsText(leftFound));
    }
    model->clearSelect();
    QVector<short> rows { 0 };
    QList<int> leftSelected;
    for (short p : selected) {
        const int row = model->isValidRecord(p) > 0 ? model->logicalNumber(p) : 0;
        if (row > 0)
            rows << short(row);
        else
            leftSelected << p;
    }
    if (!otherSet)
        model->multiSelect(rows);
    if (!otherSet && !leftSelected.isEmpty())
        dropped << tr(
            "%n selected record(s) left the data file (ID %1).", nullptr, int(leftSelected.size()))
                       .arg(OpenNotes::idsText(leftSelected));
    if (currentRecord > 0 && model->isValidRecord(currentRecord) <= 0)
        dropped << tr("The current record (ID %1) left the data file.").arg(currentRecord);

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

    // Whether a writer has the set now is asked once; while one has it, it is asked after.
    writerSeenGone = writerAbsent();
    if (model->openNotes() & DataBase::OpenChangePending) {
        showReaderNote(dropped.join(QLatin1Char('\n')));
        followedSetChanged();
        return;
    }
    retryTimer->stop();
    showOutOfDateNote(QString());
    // What the opening found, in its own words, and what the finds and selection lost.
    const QString notes = OpenNotes::readerText(*store, dataFilePath, QString(), nullptr);
    if (!notes.isEmpty())
        dropped.prepend(notes);
    showReaderNote(dropped.join(QLatin1Char('\n')));
    if (changed)
        showOpenNote(tr("The list has been read again: another window or program changed the "
                        "data file."));
    else if (ended)
        showOpenNote(tr("The list has been read again: the program that was writing the data "
                        "file has ended."));
    else
        showOpenNote(tr("The list has been read again: the data file is as it was."));
}

// The notes of a followed set sit in a bar of their own across the window, above the
// status bar, each wrapped to the window's width: what makes the list out of date, with the
// button that reads it again, and what the last reading found.
void MainWindow::makeFollowNotes()
{
    if (followBar != nullptr)
        return;
    followBar = new QToolBar(tr("Notes on the data file"), this);
    followBar->setObjectName(QStringLiteral("followNotesBar"));
    followBar->setMovable(false);
    followBar->setFloatable(false);
    followBar->toggleViewAction()->setVisible(false);
    outOfDateBox = new QWidget;
    outOfDateBox->setObjectName(QStringLiteral("outOfDateBox"));
    outOfDateBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(outOfDateBox);
    row->setContentsMargins(4, 2, 4, 2);
    auto* notes = new QVBoxLayout;
    notes->setContentsMargins(0, 0, 0, 0);
    notes->setSpacing(2);
    for (QLabel** label : { &outOfDateLabel, &readerNoteLabel }) {
        *label = plainLabel();
        (*label)->setTextFormat(Qt::PlainText);
        (*label)->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
        (*label)->hide();
        notes->addWidget(*label);
    }
    outOfDateLabel->setObjectName(QStringLiteral("outOfDateLabel"));
    outOfDateLabel->setStyleSheet(QStringLiteral("QLabel { color: #a00000; }"));
    readerNoteLabel->setObjectName(QStringLiteral("readerNoteLabel"));
    reloadButton = new QPushButton(tr("Reload"));
    reloadButton->setObjectName(QStringLiteral("reloadButton"));
    reloadButton->setFocusPolicy(Qt::NoFocus);
    connect(reloadButton, &QPushButton::clicked, this, &MainWindow::reloadList);
    row->addLayout(notes, 1);
    row->addWidget(reloadButton, 0, Qt::AlignTop);
    followBar->addWidget(outOfDateBox);
    addToolBar(Qt::BottomToolBarArea, followBar);
    followBar->hide();
    followBar->installEventFilter(this);
    outOfDateBox->installEventFilter(this);
}

// Each note is broken into lines as wide as the window leaves it (a label's own wrapping
// would ask the bar for heights it does not give), so that all of it shows.
void MainWindow::fitFollowNotes()
{
    if (followBar == nullptr)
        return;
    const bool shown
        = !outOfDateLabel->toolTip().isEmpty() || !readerNoteLabel->toolTip().isEmpty();
    followBar->setVisible(shown);
    if (!shown)
        return;
    const QMargins margins = outOfDateBox->layout()->contentsMargins();
    const int room = qMax(120,
        width() - margins.left() - margins.right() - reloadButton->sizeHint().width()
            - outOfDateBox->layout()->spacing() - 24);
    for (QLabel* label : { outOfDateLabel, readerNoteLabel }) {
        const QString text = label->toolTip();
        label->setVisible(!text.isEmpty());
        // A label not laid out yet has a width of its own that says nothing.
        const int wide = label->width() > room / 2 ? qMin(label->width(), room + 24) : room;
        const QString lines = noteLines(text, label->fontMetrics(), qMax(60, wide - 2));
        if (label->text() != lines)
            label->setText(lines);
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == followBar || watched == outOfDateBox) && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &MainWindow::fitFollowNotes);
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::showOutOfDateNote(const QString& text)
{
    if (followBar == nullptr) {
        if (text.isEmpty())
            return;
        makeFollowNotes();
    }
    // The title says it too: the status bar may be hidden.
    const QString mark = tr(" [out of date]");
    QString title = windowTitle();
    title.remove(mark);
    setWindowTitle(text.isEmpty() ? title : title + mark);
    outOfDateLabel->setToolTip(plainToolTip(text));
    fitFollowNotes();
}

void MainWindow::showReaderNote(const QString& text)
{
    if (followBar == nullptr) {
        if (text.isEmpty())
            return;
        makeFollowNotes();
    }
    readerNoteLabel->setToolTip(plainToolTip(text));
    fitFollowNotes();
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
        && model->itemModified() == 0 && (recordView == nullptr || !recordView->holdsTyping()))
        reloadFollowedSet();
}
