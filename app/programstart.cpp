#include "programstart.h"

#include "mainwindow.h"
#include "messages.h"
#include "programfolders.h"
#include "settings.h"
#include "startupoptions.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTranslator>

MainWindow* buildMainWindow(int argc, char** argv, QTranslator* translator)
{
    setWindowStyle(argc, argv);
    // A second window starts this very program again, wherever it was started from.
    QString programPath = QCoreApplication::applicationFilePath();
    QString settingsFolder = setProgramData(programPath);
    // Without a parent: the window may already be closing when the settings are written.
    Settings::setSaveNoteHandler([](const Settings::SaveNote& note) {
        Messages::warning(
            nullptr, QCoreApplication::translate("Settings", "Settings"), Settings::noteText(note));
    });

    const QString translation = getTranslationFile();
    if (!translation.isEmpty() && QFileInfo(translation).isFile()) {
        if (translator->load(translation))
            QCoreApplication::installTranslator(translator);
    }

    const StartupOptions& options = startupOptions();
    auto* window = new MainWindow(options.offset, options.returnHome, options.showAddin);
    window->setProgramDirectory(programPath, settingsFolder);
    window->setProgramOptions(argc, argv);
    return window;
}
