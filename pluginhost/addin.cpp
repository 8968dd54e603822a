#include "addin.h"

#include <QWidget>

bool Addin::registered = false;

// Add-in plug-ins are looked for once the plug-in interfaces exist; until then none is
// registered and every lookup finds nothing.
Addin::Addin(QWidget* parent)
    : QObject(parent)
{
    registered = true;
}

QStringList Addin::getAddin(QString&)
{
    return { QString(), QString(), QString(), QString() };
}
