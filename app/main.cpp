/*
 * Starts the program: creates the application object, makes the dialog set-up calls before the
 * main window is built, shows that window and runs the event loop.
 */
#include "application.h"
#include "dialogbuttons.h"
#include "mainwindow.h"
#include "programstart.h"
#include "windowgeometry.h"

#include <QTranslator>

int main(int argc, char* argv[])
{
    // The toolkit takes the options it handles out of argc and argv first.
    auto* application = new Application(argc, argv);
    Application::setApplicationName(QStringLiteral("Vorn"));
    Application::setApplicationVersion(QStringLiteral("4.0"));
    fitDialogsToScreen();
    startDialogsInTextFields();
    letEnterReachDefaultButtons();
    auto* translator = new QTranslator;
    MainWindow* window = buildMainWindow(argc, argv, translator);
    window->show();
    const int result = application->exec();
    // The window goes first and the application last, since widgets must not outlive the
    // application object.
    delete window;
    delete translator;
    delete application;
    return result;
}
