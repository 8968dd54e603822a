#pragma once

// A core application when none runs yet, and a settings folder of the run's own, so that no
// fuzz input ever reads or writes the user's settings.
#include "settings.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstring>

struct FuzzEnvironment {
    explicit FuzzEnvironment(const char* program)
    {
        std::strncpy(name, program, sizeof name - 1);
        if (!QCoreApplication::instance())
            app = new QCoreApplication(argc, argv);
        Settings::setInitialDir(folder.path(), folder.path());
    }
    int argc = 1;
    char name[32] = {};
    char* argv[2] = { name, nullptr };
    QCoreApplication* app = nullptr;
    QTemporaryDir folder;
};
