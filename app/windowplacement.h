#ifndef WINDOWPLACEMENT_H
#define WINDOWPLACEMENT_H

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the main window opens. The limit is 60 per cent of the desktop in each direction
// (whole pixels): a stored position beyond it, as left by a larger screen, falls back to
// 200; "-home" always opens at (200, 200). The offset ("-shift") moves the window off a
// window already open at the same place.
QSize defaultWindowSize(const QSize& desktop);
QPoint windowPosition(const QPoint& stored, const QSize& desktop, bool returnHome, int offset);

// The main window's geometry from its stored position and size: placed as above, then
// held to the available area of the screen (see windowgeometry.h).
QRect mainWindowGeometry(const QPoint& storedPosition, const QSize& storedSize,
    const QSize& desktop, const QRect& area, bool returnHome, int offset);

// The record editor dock's geometry from "record"/"pos" and "record"/"size": half the
// desktop at (200, 200) with "-home" (the stored values are not used) or when nothing
// is stored, the offset added, then held to the available area like the main window.
QRect recordDockGeometry(const QPoint& storedPosition, const QSize& storedSize,
    const QSize& desktop, const QRect& area, bool returnHome, int offset);

#endif
