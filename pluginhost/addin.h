#ifndef ADDIN_H
#define ADDIN_H

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

// One registered add-in: its function word, the absolute path of its library, its
// setting string (for "import" and "update" the reader's path below the plug-in folder,
// such as "import/libpubmed") and the absolute path of its toolbar icon.
struct tagAddin {
    QString function;
    QString path;
    QString setting;
    QString icon;
};

// The add-in plug-ins of the process, one for each function word ("import", "update",
// "show"). Constructing an object registers them unless an earlier scan registered
// something; the object itself holds nothing, and no add-in stays loaded.
class Addin : public QObject
{
    Q_OBJECT

public:
    explicit Addin(QWidget* parent = nullptr);

    // Function word, library path, setting string and icon path of the add-in registered
    // for the function (matched case-sensitively); four null strings for any other word
    // or while none is registered.
    static QStringList getAddin(QString& function);
    static tagAddin addinRecord(const QString& function);
    // Scans PlugIns/addin: -1 when the folder cannot be reached, else the functions this
    // scan registered, bit 0 "import", bit 1 "update", bit 2 "show".
    static int setAddin(QStringList words, QWidget* parent);
    static bool appropriatePlugin(int value, QString& function, QStringList words);
    // Forgets every record, so the next construction scans again (for tests).
    static void clear();
};

#endif
