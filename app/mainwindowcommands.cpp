// The command slots of the main window that drive the other subsystems. A command whose
// subsystem is not part of the program yet tells the user so instead of doing nothing.
#include "database.h"
#include "datamodel.h"
#include "listview.h"
#include "mainwindow.h"
#include "messages.h"
#include "openfiledialog.h"
#include "settings.h"

#include <QCheckBox>
#include <QDir>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>

void MainWindow::commandNotAvailable()
{
    const auto* action = qobject_cast<const QAction*>(sender());
    QString title = action != nullptr ? action->text() : tr("Vorn");
    title.remove(QLatin1Char('&'));
    Messages::information(this, title, tr("This command is not available yet."));
}

// ---- Closing and opening ----

bool MainWindow::okToContinue()
{
    if (!confirmExit)
        return true;
    return Messages::question(this, tr("Vorn data file"), tr("Do you want to quit?"))
        == QMessageBox::Ok;
}

int MainWindow::closeCheck()
{
    if (viewState == 0)
        return 0;
    updateRecord();
    const QString name = QFileInfo(dataFilePath).fileName();
    const auto answer = Messages::question(this, tr("Opening a new data file"),
        tr("File %1 is already open!\nDo you want to close the current file?").arg(name));
    return answer == QMessageBox::Ok ? 1 : -1;
}

int MainWindow::closeDatabase()
{
    model->closeDatabase();
    return 0;
}

void MainWindow::closeDataFiles()
{
    if (viewState == 2)
        hideRecordView();
    closeDatabase();
    listView->setRowCountChanged(0, -model->recordNumber());
    listView->reset();
    model->restoreDatabase();
    dataFilePath.clear();
    partialFilePath.clear();
    fileState = 0;
    emit fileStateChanged(false);
}

void MainWindow::showCreateError(int code)
{
    Messages::information(this, tr("File creation error!"),
        code == 1 ? tr("File already exists!\nYou cannot reuse existing file.\nTry again!")
                  : tr("File creation failed!\nFatal file creation error."));
}

bool MainWindow::getFileName(QString& title, QString& path, int mode, bool showReadOnly)
{
    OpenFileDialog dialog(mode, this);
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    if (!showReadOnly)
        dialog.readOnlyBox->hide();
    QString folder = dataFilePath.isEmpty() ? QDir::homePath() : QFileInfo(dataFilePath).path();
    dialog.prepareOpenFile(model, folder);
    if (dialog.exec() != QDialog::Accepted) {
        path.clear();
        return true;
    }
    path = dialog.fileName();
    return !dialog.readOnly();
}

void MainWindow::open()
{
    const int oldCount = model->recordNumber();
    const int answer = closeCheck();
    if (answer < 0)
        return;
    QString title;
    QString path;
    const bool writable = getFileName(title, path, 0, true);
    if (path.isEmpty())
        return;
    if (openDataFiles(path, writable, answer) != 0)
        return;
    const int count = model->recordNumber();
    listView->setRowCountChanged(count, count - oldCount);
    model->invalidate();
    updateActions();
    updateStatusBar();
    jump(1);
}

// The selection of the last session comes back with the partial-file commands.
void MainWindow::restoreLastSelection() { }

// ---- Display ----

void MainWindow::setMenuBar(bool on)
{
    menuBar()->setNativeMenuBar(on);
    nativeMenuBar = on;
}

void MainWindow::setToolBar(bool on)
{
    showToolBar = on;
    for (QToolBar* bar : { fileToolBar, helpToolBar }) {
        if (bar != nullptr)
            bar->setVisible(on);
    }
    if (viewState == 0)
        return;
    for (QToolBar* bar : { editToolBar, controlToolBar }) {
        if (bar != nullptr)
            bar->setVisible(on);
    }
    if (hasAddinToolBar && addinToolBar != nullptr)
        addinToolBar->setVisible(on && showAddinToolBar);
}

void MainWindow::setAddinToolBarVisible(bool visible)
{
    showAddinToolBar = visible;
}

void MainWindow::setHeader(bool on)
{
    showHeader = on;
    listView->horizontalHeader()->setVisible(on);
}

void MainWindow::setStatusBar(bool on)
{
    statusBar()->setVisible(on);
    showStatusBar = on;
}

void MainWindow::setPaintLine(bool on)
{
    Settings::setPaintLine(on);
    Settings().write(QStringLiteral("display"), QStringLiteral("paintLineAlternatively"), on);
    model->invalidate();
}

// ---- The list ----

void MainWindow::renewDisplay(const QModelIndex& index)
{
    model->invalidate();
    listView->setCurrentIndex(index);
    updateStatusBar();
}

void MainWindow::rowCountChangeAccept(int added)
{
    listView->setRowCountChanged(model->recordNumber() + 1, added);
    model->invalidate();
}

void MainWindow::jump(int n)
{
    const int count = model->recordNumber();
    if (count < 1)
        return;
    const int row = n < 1 ? 0 : (n > count ? count - 1 : n - 1);
    listView->setCurrentIndex(model->index(row, 1));
}

void MainWindow::select()
{
    const QModelIndex index = listView->currentIndex();
    if (!index.isValid() || index.row() >= model->recordNumber())
        return;
    model->select(index.row() + 1);
    renewDisplay(index);
}

// Without a record window there are no pending edits; the list keeps the focus.
void MainWindow::updateRecord()
{
    listView->setFocus();
}

void MainWindow::updateRecord(bool visible)
{
    if (!visible)
        updateRecord();
}

void MainWindow::updateRecord(const QModelIndex&)
{
    updateRecord();
}

void MainWindow::hideRecordView()
{
    updateRecord();
    if (recordDock != nullptr)
        recordDock->close();
}

void MainWindow::toggleDockWidget()
{
    if (recordDock != nullptr)
        recordDock->setFloating(!recordDock->isFloating());
}

void MainWindow::goForward()
{
    updateRecord();
    listView->goForward();
}

void MainWindow::goBackward()
{
    updateRecord();
    listView->goBackward();
}

void MainWindow::recordModify(DATAITEMS* record)
{
    model->dataModified(record);
}

// ---- Drag and drop ----

namespace
{
// Transfer text from another window moves records; files and addresses become links.
bool acceptDrag(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (data->hasText() && data->text().startsWith(transferFile())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return true;
    }
    if (data->hasUrls()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return true;
    }
    event->ignore();
    return false;
}
} // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    acceptDrag(event);
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    acceptDrag(event);
}

void MainWindow::dropEvent(QDropEvent* event)
{
    event->ignore();
    commandNotAvailable();
}

// ---- Commands whose subsystems are still to come ----

#define VORN_NOT_YET(name)                                                                         \
    void MainWindow::name()                                                                        \
    {                                                                                              \
        commandNotAvailable();                                                                     \
    }

VORN_NOT_YET(newFile)
VORN_NOT_YET(deleteFiles)
VORN_NOT_YET(fileInfo)
VORN_NOT_YET(checkDatabase)
VORN_NOT_YET(openPrt)
VORN_NOT_YET(savePrt)
VORN_NOT_YET(importData)
VORN_NOT_YET(exportData)
VORN_NOT_YET(printData)
VORN_NOT_YET(backup)
VORN_NOT_YET(addinImport)
VORN_NOT_YET(listSettings)
VORN_NOT_YET(displayFont)
VORN_NOT_YET(richTextFont)
VORN_NOT_YET(numberColor)
VORN_NOT_YET(idColor)
VORN_NOT_YET(selectionColor)
VORN_NOT_YET(backgroundColor)
VORN_NOT_YET(restoreDisplay)
VORN_NOT_YET(newRecord)
VORN_NOT_YET(delrecord)
VORN_NOT_YET(restoreRec)
VORN_NOT_YET(delManyRec)
VORN_NOT_YET(restoreManyRec)
VORN_NOT_YET(sendRecord)
VORN_NOT_YET(receiveRecord)
VORN_NOT_YET(moveField)
VORN_NOT_YET(enterField)
VORN_NOT_YET(jump)
VORN_NOT_YET(nextFound)
VORN_NOT_YET(prevFound)
VORN_NOT_YET(find)
VORN_NOT_YET(indexfind)
VORN_NOT_YET(replace)
VORN_NOT_YET(multifileFind)
VORN_NOT_YET(fileDifference)
VORN_NOT_YET(combineFind)
VORN_NOT_YET(showFound)
VORN_NOT_YET(clearFindResult)
VORN_NOT_YET(multiSelect)
VORN_NOT_YET(restoreSelect)
VORN_NOT_YET(writeNumber)
VORN_NOT_YET(writeNumberFormat)
VORN_NOT_YET(writeSelNumbers)
VORN_NOT_YET(reverseSelect)
VORN_NOT_YET(selectAll)
VORN_NOT_YET(selectionMemory)
VORN_NOT_YET(combineSelMemory)
VORN_NOT_YET(showSelected)
VORN_NOT_YET(clearSelect)
VORN_NOT_YET(sort)
VORN_NOT_YET(sortInformation)
VORN_NOT_YET(moveRecord)
VORN_NOT_YET(moveSelRecord)
VORN_NOT_YET(clearSort)
VORN_NOT_YET(makeRef)
VORN_NOT_YET(authorPlugin)
VORN_NOT_YET(sourcePlugin)
VORN_NOT_YET(otherPlugin)
VORN_NOT_YET(checkDuplication)
VORN_NOT_YET(buildIndex)
VORN_NOT_YET(indexList)
VORN_NOT_YET(linkOption)
VORN_NOT_YET(setProxy)
VORN_NOT_YET(enterLink)
VORN_NOT_YET(showLink)
VORN_NOT_YET(addinShow)
VORN_NOT_YET(addinUpdate)

void MainWindow::rowActivated(const QModelIndex&)
{
    commandNotAvailable();
}

void MainWindow::createRecordView(const QModelIndex&)
{
    commandNotAvailable();
}
