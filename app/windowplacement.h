#ifndef WINDOWPLACEMENT_H
#define WINDOWPLACEMENT_H

#include <QPoint>
#include <QSize>

// Where the main window opens. The limit is 60 per cent of the desktop in each direction
// (whole pixels): a stored position beyond it, as left by a larger screen, falls back to
// 200; "-home" always opens at (200, 200). The offset ("-shift") moves the window off a
// window already open at the same place.
QSize defaultWindowSize(const QSize& desktop);
QPoint windowPosition(const QPoint& stored, const QSize& desktop, bool returnHome, int offset);

#endif
