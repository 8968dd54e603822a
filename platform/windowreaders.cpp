#include "windowreaders.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

namespace
{
// A window is followed from the first time it reads: when it goes, what it read goes with
// it. A window first met at the address of one that is gone starts with nothing read.
void followWindow(QWidget* window)
{
    const char* const followed = "vornSettingsReader";
    if (window->property(followed).toBool())
        return;
    window->setProperty(followed, true);
    const quintptr id = quintptr(window);
    SettingsFile::forgetReader(id);
    QObject::connect(window, &QObject::destroyed, [id] { SettingsFile::forgetReader(id); });
}

SettingsFile::Readers currentWindows()
{
    // Only the window thread has windows; a worker reads for no window.
    if (qApp == nullptr || QThread::currentThread() != qApp->thread())
        return {};
    QWidget* window = QApplication::activeModalWidget();
    if (window == nullptr)
        window = QApplication::activeWindow();
    return windowReaders(window);
}
} // namespace

SettingsFile::Readers windowReaders(QWidget* window)
{
    SettingsFile::Readers readers;
    for (QWidget* each = window; each != nullptr; each = each->parentWidget()) {
        if (!each->isWindow())
            continue;
        const Qt::WindowType type = each->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip)
            continue;
        followWindow(each);
        readers.push_back(quintptr(each));
    }
    return readers;
}

void readSettingsByWindow()
{
    SettingsFile::setReaderFinder(&currentWindows);
}
