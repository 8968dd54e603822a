#ifndef ADDIN_H
#define ADDIN_H

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

// The add-in plug-ins of the process, one for each function word ("import", "update",
// "show"). Constructing the first object registers them; the object holds nothing.
class Addin : public QObject
{
    Q_OBJECT

public:
    explicit Addin(QWidget* parent = nullptr);

    // Function word, plug-in file path, setting string and icon path of the add-in
    // registered for the function; four empty strings when there is none.
    static QStringList getAddin(QString& function);

private:
    static bool registered;
};

#endif
