#ifndef WINDOWREADERS_H
#define WINDOWREADERS_H

#include "settingsfile.h"

class QWidget;

// Each window of the program remembers for itself what it read of the settings and format
// files: another window of this program that saves meanwhile is then told apart, as another
// program is. The reader of a read or write is the modal dialog showing, else the active
// window, with the windows it belongs to; popups belong to their window.
void readSettingsByWindow();

// window and the windows it belongs to, innermost first.
SettingsFile::Readers windowReaders(QWidget* window);

#endif
