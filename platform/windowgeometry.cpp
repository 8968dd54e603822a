#include "windowgeometry.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

namespace
{

// What must fit on the screen for a window to keep its stored place.
const int keptLength = 200;

struct Span {
    int start;
    int length;
};

Span boundedSpan(int stored, int length, int start, int extent)
{
    // Wide arithmetic: a stored value may be anything an int holds.
    const qint64 end = qint64(start) + extent;
    const qint64 room = end - stored;
    if (stored >= start && room >= qMin(length, keptLength))
        return { stored, int(qMin<qint64>(length, room)) };
    return { int(qBound(qint64(start), qint64(stored), end - length)), length };
}

QSize heldSize(const QSize& size, const QRect& area)
{
    return QSize(qMin(size.width(), area.width()), qMin(size.height(), area.height()));
}

} // namespace

QRect availableScreenArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return QRect(0, 0, 1024, 768);
    return screen->availableVirtualGeometry();
}

QSize boundedSize(const QSize& stored, const QSize& fallback, const QRect& area)
{
    if (stored.width() > 0 && stored.height() > 0)
        return heldSize(stored, area);
    return heldSize(fallback, area);
}

QRect boundedGeometry(const QPoint& stored, const QSize& size, const QRect& area)
{
    const QSize held = heldSize(size, area);
    const Span x = boundedSpan(stored.x(), held.width(), area.left(), area.width());
    const Span y = boundedSpan(stored.y(), held.height(), area.top(), area.height());
    return QRect(x.start, y.start, x.length, y.length);
}

void placeWindow(QWidget* window, const QPoint& position, const QSize& size, const QSize& fallback)
{
    const QRect area = availableScreenArea();
    const QRect placed = boundedGeometry(position, boundedSize(size, fallback, area), area);
    window->resize(placed.size());
    window->move(placed.topLeft());
}

QMargins frameMargins(const QWidget* window)
{
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
        outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

void holdFrameInside(QWidget* window, const QRect& area)
{
    const QRect frame = window->frameGeometry();
    if (area.contains(frame))
        return;
    const QSize size = frame.size().boundedTo(area.size());
    const int x = qBound(area.left(), frame.left(), area.left() + area.width() - size.width());
    const int y = qBound(area.top(), frame.top(), area.top() + area.height() - size.height());
    window->resize(size.shrunkBy(frameMargins(window)));
    // A window's position is that of its frame.
    window->move(x, y);
}

bool scrollWhenTooLarge(QWidget* dialog, const QRect& area)
{
    QLayout* layout = dialog->layout();
    if (layout == nullptr)
        return false;
    layout->activate();
    // Room for the window's frame, which is not part of the dialog's own size, on the
    // screen at hand and on the smallest screen the program is laid out for.
    const QSize frame(20, 40);
    const QSize room = (area.size() - frame).expandedTo(QSize(200, 150));
    const QSize smallest = room.boundedTo(QSize(800, 600) - frame);
    const QSize needed = layout->totalMinimumSize();
    if (needed.width() <= smallest.width() && needed.height() <= smallest.height())
        return false;
    // The layout goes to a content widget (with its widgets), which the scroll area holds.
    layout->setSizeConstraint(QLayout::SetDefaultConstraint);
    auto* content = new QWidget;
    content->setLayout(layout);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    dialog->setMinimumSize(0, 0);
    dialog->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    const QSize wanted = content->sizeHint()
        + QSize(scroll->verticalScrollBar()->sizeHint().width(),
            scroll->horizontalScrollBar()->sizeHint().height());
    dialog->resize(wanted.boundedTo(room));
    return true;
}
