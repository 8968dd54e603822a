#ifndef WINDOWGEOMETRY_H
#define WINDOWGEOMETRY_H

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QMessageBox;
class QObject;
class QWidget;

// Window sizes and positions read back from the settings are held to the screen: a
// damaged or foreign settings file must neither make a window larger than the screen
// (painting it would take memory without end) nor open it where it cannot be reached.

// The part of the desktop that windows may take (without panels and docks).
QRect availableScreenArea();
// The same for the screen a window opens on.
QRect availableScreenArea(const QWidget* window);
// Tests stand in a smaller screen; an empty rectangle gives the real screens back.
void setAvailableScreenArea(const QRect& area);

// A stored size no larger than the area. A size that is not positive in both directions
// (missing or unreadable) gives the fallback, held likewise.
QSize boundedSize(const QSize& stored, const QSize& fallback, const QRect& area);

// A window of the given size (already no larger than the area) at a stored position, held
// inside the area. In each direction the window keeps its stored place when at least 200
// pixels of it (or all of it, when smaller) fit there, and is cut at the area's edge;
// otherwise it moves to the nearest place where it fits whole.
QRect boundedGeometry(const QPoint& stored, const QSize& size, const QRect& area);

// Resizes and moves a window to a stored geometry held to the available area.
void placeWindow(QWidget* window, const QPoint& position, const QSize& size, const QSize& fallback);

// The frame that the window manager puts around a shown window (title bar, borders), per
// side; none while the window has no frame yet.
QMargins frameMargins(const QWidget* window);

// Moves a window, and shrinks it when its frame is larger than the area, so that its
// frame lies inside the area: title bar and bottom edge stay reachable. A window whose
// frame is inside already is left alone.
void holdFrameInside(QWidget* window, const QRect& area);

// A dialog whose laid-out content needs more room than the area, or than a screen of 800 by
// 600 pixels: its content moves into a scroll area, so that the dialog fits and every
// button can still be reached; it opens as large as its content where the area allows.
// A dialog that fits is left as it is. True when the content was moved.
bool scrollWhenTooLarge(QWidget* dialog, const QRect& area);

// Fits a dialog to the area as it opens: content that cannot shrink enough scrolls
// (scrollWhenTooLarge), a dialog larger than the area that can shrink is made smaller, and
// the dialog is moved inside the area.
void fitDialogToArea(QWidget* dialog, const QRect& area);

// Fits a shown dialog again (it grew, or the toolkit sized it as it showed): one larger
// than the area is fitted as at its opening, a size it fixed for itself included; one that
// fits is only moved inside the area.
void fitShownDialog(QWidget* dialog, const QRect& area);

// Moves a dialog inside the area, leaving room below for its frame; one that was not placed
// yet is put over the middle of its parent window (of the area without one) first.
void placeInside(QWidget* dialog, const QRect& area);

// The toolkit's own dialogs, which size themselves and choose their own first field.
bool isToolkitDialog(const QObject* dialog);

// A message box whose text is taller than the area has room for, or holds a word wider than
// a message box, shows the text in a scroll area of the usual message width and at most the
// area's height, so that the box and its buttons fit; one whose text fits is left as the
// toolkit lays it out. True when the text scrolls.
bool scrollLongMessage(QMessageBox* box, const QRect& area);

// From now on every dialog of the program is fitted to the screen it opens on when it is
// shown, and again whenever it grows. The toolkit's own dialogs (messages, colours, fonts,
// file and print choosers) size themselves first and are fitted once they have; a message
// box's long text scrolls first (scrollLongMessage).
void fitDialogsToScreen();

#endif
