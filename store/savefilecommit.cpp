#include "savefilecommit.h"

#include <QSaveFile>

bool commitSaveFile(QSaveFile& file)
{
    if (!file.isOpen())
        return false;
    if (!file.flush() || file.error() != QFileDevice::NoError)
        file.cancelWriting();
    return file.commit();
}
