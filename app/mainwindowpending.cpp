// Temporary bodies of the members whose own files have not landed yet; each one goes
// when its real definition arrives.
#include "mainwindow.h"

#include <QCloseEvent>

void MainWindow::initializeSettings() { }
void MainWindow::readSettings() { }
void MainWindow::updateRecentFileActions() { }
void MainWindow::setConfirmExit(bool on)
{
    confirmExit = on;
}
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
void MainWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
}
