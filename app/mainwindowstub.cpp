/*
 * Gives an empty main window its title and initial size.
 */
#include "mainwindowstub.h"

MainWindowStub::MainWindowStub(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Vorn"));
    resize(800, 600);
}
