// Temporary bodies of the members whose own files have not landed yet; each one goes
// when its real definition arrives.
#include "mainwindow.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

void MainWindow::updateStatusBar() { }
void MainWindow::setFileMenu() { }
void MainWindow::setDisplayMenu() { }
void MainWindow::setRecordMenu() { }
void MainWindow::setFindMenu() { }
void MainWindow::setSelectMenu() { }
void MainWindow::setSortMenu() { }
void MainWindow::setToolMenu() { }
void MainWindow::closeMainWindow() { }
void MainWindow::setRecWinPosition() { }
void MainWindow::setConfirmExit(bool) { }
void MainWindow::openRecentFile() { }
void MainWindow::startupFile() { }
void MainWindow::clearFileList() { }
void MainWindow::homepage() { }
void MainWindow::help() { }
void MainWindow::inputFormat() { }
void MainWindow::personalMemo() { }
void MainWindow::setLanguage() { }
void MainWindow::about() { }
void MainWindow::contextMenu(QContextMenuEvent*) { }
void MainWindow::openNew() { }
void MainWindow::receiveFileName(const QString&) { }
void MainWindow::open() { }
void MainWindow::newFile() { }
void MainWindow::deleteFiles() { }
void MainWindow::fileInfo() { }
void MainWindow::checkDatabase() { }
void MainWindow::openPrt() { }
void MainWindow::savePrt() { }
void MainWindow::importData() { }
void MainWindow::exportData() { }
void MainWindow::printData() { }
void MainWindow::backup() { }
void MainWindow::addinImport() { }
void MainWindow::listSettings() { }
void MainWindow::setMenuBar(bool) { }
void MainWindow::setToolBar(bool) { }
void MainWindow::setHeader(bool) { }
void MainWindow::setStatusBar(bool) { }
void MainWindow::setPaintLine(bool) { }
void MainWindow::displayFont() { }
void MainWindow::richTextFont() { }
void MainWindow::numberColor() { }
void MainWindow::idColor() { }
void MainWindow::selectionColor() { }
void MainWindow::backgroundColor() { }
void MainWindow::restoreDisplay() { }
void MainWindow::setAddinToolBarVisible(bool) { }
void MainWindow::newRecord() { }
void MainWindow::delrecord() { }
void MainWindow::restoreRec() { }
void MainWindow::delManyRec() { }
void MainWindow::restoreManyRec() { }
void MainWindow::sendRecord() { }
void MainWindow::receiveRecord() { }
void MainWindow::moveField() { }
void MainWindow::enterField() { }
void MainWindow::jump() { }
void MainWindow::jump(int) { }
void MainWindow::nextFound() { }
void MainWindow::prevFound() { }
void MainWindow::find() { }
void MainWindow::indexfind() { }
void MainWindow::replace() { }
void MainWindow::multifileFind() { }
void MainWindow::fileDifference() { }
void MainWindow::combineFind() { }
void MainWindow::showFound() { }
void MainWindow::clearFindResult() { }
void MainWindow::select() { }
void MainWindow::multiSelect() { }
void MainWindow::restoreSelect() { }
void MainWindow::writeNumber() { }
void MainWindow::writeNumberFormat() { }
void MainWindow::writeSelNumbers() { }
void MainWindow::reverseSelect() { }
void MainWindow::selectAll() { }
void MainWindow::selectionMemory() { }
void MainWindow::combineSelMemory() { }
void MainWindow::showSelected() { }
void MainWindow::clearSelect() { }
void MainWindow::sort() { }
void MainWindow::sortInformation() { }
void MainWindow::moveRecord() { }
void MainWindow::moveSelRecord() { }
void MainWindow::clearSort() { }
void MainWindow::makeRef() { }
void MainWindow::authorPlugin() { }
void MainWindow::sourcePlugin() { }
void MainWindow::otherPlugin() { }
void MainWindow::checkDuplication() { }
void MainWindow::buildIndex() { }
void MainWindow::indexList() { }
void MainWindow::linkOption() { }
void MainWindow::setProxy() { }
void MainWindow::renewDisplay(const QModelIndex&) { }
void MainWindow::rowActivated(const QModelIndex&) { }
void MainWindow::rowCountChangeAccept(int) { }
void MainWindow::updateRecord() { }
void MainWindow::updateRecord(bool) { }
void MainWindow::updateRecord(const QModelIndex&) { }
void MainWindow::createRecordView(const QModelIndex&) { }
void MainWindow::goForward() { }
void MainWindow::goBackward() { }
void MainWindow::hideRecordView() { }
void MainWindow::toggleDockWidget() { }
void MainWindow::recordModify(DATAITEMS*) { }
void MainWindow::enterLink() { }
void MainWindow::showLink() { }
void MainWindow::addinShow() { }
void MainWindow::addinUpdate() { }
MainWindow::~MainWindow() { }
void MainWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
}
void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    event->ignore();
}
void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    event->ignore();
}
void MainWindow::dropEvent(QDropEvent* event)
{
    event->ignore();
}
