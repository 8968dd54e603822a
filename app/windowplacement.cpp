/*
 * Works out where the main window and the record dock open, from stored values, the desktop's size
 * and the options. The size is settled first, because the position is then fitted together with
 * it.
 */
#include "windowplacement.h"

#include "windowgeometry.h"

QSize defaultWindowSize(const QSize& desktop)
{
    // Multiplied before dividing, as 6 / 10 alone is 0 in whole numbers: 1366 gives 819.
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
        // Each axis falls back alone: on 1920 x 1080 the limit is (1152, 648), so stored (1200,
        // 300) with offset 30 gives (230, 330).
        if (x > limit.width())
            x = 200;
        if (y > limit.height())
            y = 200;
    }
    return QPoint(x + offset, y + offset);
}

QRect mainWindowGeometry(const QPoint& storedPosition, const QSize& storedSize,
    const QSize& desktop, const QRect& area, bool returnHome, int offset)
{
    const QSize size = boundedSize(storedSize, defaultWindowSize(desktop), area);
    return boundedGeometry(windowPosition(storedPosition, desktop, returnHome, offset), size, area);
}

QRect recordDockGeometry(const QPoint& storedPosition, const QSize& storedSize,
    const QSize& desktop, const QRect& area, bool returnHome, int offset)
{
    const QSize half(desktop.width() / 2, desktop.height() / 2);
    const QPoint home(200, 200);
    const QSize size = boundedSize(returnHome ? half : storedSize, half, area);
    const QPoint position = (returnHome ? home : storedPosition) + QPoint(offset, offset);
    return boundedGeometry(position, size, area);
}
