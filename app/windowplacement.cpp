#include "windowplacement.h"

QSize defaultWindowSize(const QSize& desktop)
{
    return QSize(desktop.width() * 6 / 10, desktop.height() * 6 / 10);
}

QPoint windowPosition(const QPoint& stored, const QSize& desktop, bool returnHome, int offset)
{
    const QSize limit = defaultWindowSize(desktop);
    int x = stored.x();
    int y = stored.y();
    if (returnHome) {
        x = 200;
        y = 200;
    } else {
        if (x > limit.width())
            x = 200;
        if (y > limit.height())
            y = 200;
    }
    return QPoint(x + offset, y + offset);
}
