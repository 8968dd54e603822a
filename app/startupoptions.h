#ifndef STARTUPOPTIONS_H
#define STARTUPOPTIONS_H

#include <QString>
#include <QStringList>

// What the command line asks of the window. An option is recognised by the letters it
// begins with ("-shift" and "-shiftx" alike); repeating one changes nothing.
struct StartupOptions {
    int offset = 0; // "-shift": pixels added to both coordinates of the window
    bool returnHome = false; // "-home": the window ignores its stored position
    bool showAddin = true; // "-addin=off": no add-ins and nothing that shows them
    QString style; // "-style=<name>": the last non-empty name given
};

// The options among arguments; element 0 is the program and is not looked at.
StartupOptions parseStartupOptions(const QStringList& arguments);
// The data file to open: the last non-empty argument after the program that does not
// begin with "-"; empty when there is none.
QString dataFileArgument(const QStringList& arguments);

// The arguments as the options read them (plain ASCII) and as paths (the locale's
// 8-bit code, so that non-ASCII paths survive).
QStringList asciiArguments(int argc, char** argv);
QStringList localArguments(int argc, char** argv);

// Reads the options into startupOptions() and sets the widget style they name. A style
// this platform does not have leaves the default style.
void setWindowStyle(int argc, char** argv);
// The options of this process, as setWindowStyle read them.
const StartupOptions& startupOptions();

// The translation file chosen in the language dialog ("files"/"translationFile").
QString getTranslationFile();

#endif
