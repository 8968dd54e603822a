#ifndef BUNDLEPATHS_H
#define BUNDLEPATHS_H

#include <QString>

// The folders of the program's bundle: bin/ holds the executable, and Resources/ and
// PlugIns/ lie beside it. Tests may point the executable folder elsewhere.
class BundlePaths {
public:
    static QString executableFolder();
    static QString resourcesFolder(); // <executable folder>/../Resources
    static QString pluginsFolder();   // <executable folder>/../PlugIns
    static void setExecutableFolder(const QString& folder); // empty: the real one
};

#endif
