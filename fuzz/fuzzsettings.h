#pragma once

// An application when none runs yet, and a settings folder of the run's own, so that no
// fuzz input ever reads or writes the user's settings. Readers that the program only runs
// under its window system (format files read through QSettings may hold any stored value
// type, pixmaps included) get a GUI application on the offscreen platform, as there.
#include "settings.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstring>

struct FuzzEnvironment {
    explicit FuzzEnvironment(const char* program, bool gui = false)
    {
        std::strncpy(name, program, sizeof name - 1);
        if (!QCoreApplication::instance()) {
            if (gui) {
                qputenv("QT_QPA_PLATFORM", "offscreen");
                app = new QGuiApplication(argc, argv);
            } else {
                app = new QCoreApplication(argc, argv);
            }
        }
        Settings::setInitialDir(folder.path(), folder.path());
    }
    int argc = 1;
    char name[32] = {};
    char* argv[2] = { name, nullptr };
    QCoreApplication* app = nullptr;
    QTemporaryDir folder;
};
