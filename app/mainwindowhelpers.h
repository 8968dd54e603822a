#ifndef MAINWINDOWHELPERS_H
#define MAINWINDOWHELPERS_H

#include <QString>

class MainWindow;
class QMenu;

// The personal memo in the settings folder: the newest plain file among "vorn.pdf",
// "vorn.doc" and "vorn.txt"; empty when there is none.
QString personalMemoFile(const QString& settingsFolder);

// The record list's context menu, its entries connected to the window's commands. The
// delete entry (after a separator) is offered only for a writable data file. The caller
// owns the menu.
QMenu* createListContextMenu(MainWindow* window, bool writable);

// The address the Help menu's home-page command opens.
QString homepageAddress();

#endif
