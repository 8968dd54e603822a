#include "windowreaders.h"

#include <QApplication>
#include <QSet>
#include <QThread>
#include <QWidget>

namespace
{
// A window is known once: when it goes, what it read goes with it, so that a window made
// later at the same address starts with nothing read.
void followWindow(QWidget* window)
{
    static QSet<QWidget*> followed;
    if (followed.contains(window))
        return;
    followed.insert(window);
    const quintptr id = quintptr(window);
    QObject::connect(window, &QObject::destroyed, [window, id] {
        followed.remove(window);
        SettingsFile::forgetReader(id);
    });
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
