#ifndef PLUGIN_H
#define PLUGIN_H

#include <QString>

// The plug-in chosen for one run; an empty path means none was chosen.
struct tagPlugin {
    QString path;
    QString setting;
    // The item an edit plug-in rewrites; -1 for a plug-in without one.
    int function = -1;
    bool showOption = false;
};

// One row of the plug-in chooser.
struct tagPluginFunction {
    int value = 0;
    QString fileName; // base name, ".", suffix
    QString description;
    QString setting;
};

#endif
