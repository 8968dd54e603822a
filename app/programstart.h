#ifndef PROGRAMSTART_H
#define PROGRAMSTART_H

class MainWindow;
class QTranslator;

// The program's start once its application object exists: reads the options and sets the
// style, fixes the program folders, installs the chosen translation into translator when
// its file is there, and builds the main window, which has opened the data file named on
// the command line (or the start-up file). The window is not shown yet; the caller owns it.
MainWindow* buildMainWindow(int argc, char** argv, QTranslator* translator);

#endif
