#include "mainwindowstub.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    MainWindowStub window;
    window.show();
    return app.exec();
}
