#include "windowgeometry.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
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

QRect& standInArea()
{
    static QRect area;
    return area;
}

// Room for the window's frame, which is not part of a dialog's own size.
const QSize frameRoom(20, 40);

QSize roomFor(const QRect& area)
{
    return (area.size() - frameRoom).expandedTo(QSize(200, 150));
}

} // namespace

bool isToolkitDialog(const QObject* dialog)
{
    for (const char* name : { "QMessageBox", "QFileDialog", "QProgressDialog", "QInputDialog",
             "QPrintDialog", "QPageSetupDialog", "QPrintPreviewDialog", "QColorDialog",
             "QFontDialog", "QErrorMessage", "QWizard" }) {
        if (dialog->inherits(name))
            return true;
    }
    return false;
}

namespace
{

class DialogFitter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType()
            || (event->type() != QEvent::Show && event->type() != QEvent::Resize))
            return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog == nullptr || !dialog->isWindow())
            return false;
        if (event->type() == QEvent::Resize) {
            // A dialog that grows as it is used (more fields shown) is fitted again.
            if (dialog->property(fittedKey).toBool() && dialog->isVisible())
                refitLater(dialog);
            return false;
        }
        if (dialog->property(fittedKey).toBool())
            return false;
        dialog->setProperty(fittedKey, true);
        if (!isToolkitDialog(dialog)) {
            fitDialogToArea(dialog, availableScreenArea(dialog));
            return false;
        }
        // The toolkit's own dialogs size themselves as they show; they are fitted once
        // they have. A message box's long text scrolls before it sizes itself.
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            scrollLongMessage(box, availableScreenArea(dialog));
        refitLater(dialog);
        return false;
    }

private:
    static void refitLater(QDialog* dialog)
    {
        if (dialog->property(pendingKey).toBool())
            return;
        dialog->setProperty(pendingKey, true);
        QPointer<QDialog> shown(dialog);
        QTimer::singleShot(0, dialog, [shown]() {
            if (shown.isNull())
                return;
            shown->setProperty(pendingKey, false);
            if (shown->isVisible())
                fitShownDialog(shown.data(), availableScreenArea(shown.data()));
        });
    }

    static constexpr const char* fittedKey = "vornFittedToScreen";
    static constexpr const char* pendingKey = "vornRefitPending";
};

} // namespace

QRect availableScreenArea()
{
    if (!standInArea().isEmpty())
        return standInArea();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return QRect(0, 0, 1024, 768);
    return screen->availableVirtualGeometry();
}

QRect availableScreenArea(const QWidget* window)
{
    if (!standInArea().isEmpty() || window == nullptr || window->screen() == nullptr)
        return availableScreenArea();
    return window->screen()->availableGeometry();
}

void setAvailableScreenArea(const QRect& area)
{
    standInArea() = area;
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
    const QSize room = roomFor(area);
    const QSize smallest = room.boundedTo(QSize(800, 600) - frameRoom);
    QSize needed = layout->totalMinimumSize();
    // Wrapped text (a message box's) needs more height the narrower it is laid out.
    if (layout->hasHeightForWidth()) {
        const int width = qMax(needed.width(), qMin(dialog->width(), room.width()));
        needed.setHeight(qMax(needed.height(), layout->totalHeightForWidth(width)));
    }
    if (needed.width() <= smallest.width() && needed.height() <= smallest.height())
        return false;
    // The layout goes to a content widget (with its widgets), which the scroll area holds.
    // Moving the widgets takes the keyboard from them: it is given back.
    const QPointer<QWidget> focused = dialog->focusWidget();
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
    if (!focused.isNull() && dialog->isAncestorOf(focused))
        focused->setFocus(Qt::OtherFocusReason);
    return true;
}

void fitDialogToArea(QWidget* dialog, const QRect& area)
{
    const QSize room = roomFor(area);
    QLayout* layout = dialog->layout();
    if (layout != nullptr && layout->sizeConstraint() == QLayout::SetFixedSize) {
        layout->activate();
        const QSize fixed = layout->totalSizeHint();
        // A fixed size larger than the room: the dialog may shrink to what its content
        // needs, and scrolls when even that is too large.
        if (fixed.width() > room.width() || fixed.height() > room.height()) {
            layout->setSizeConstraint(QLayout::SetDefaultConstraint);
            dialog->setMinimumSize(0, 0);
            dialog->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            layout->activate();
        }
    }
    scrollWhenTooLarge(dialog, area);
    // A dialog that can shrink but opens larger than the room (its preferred size) is
    // made smaller; its layout then fits what it shows into the room.
    const QSize smallest = dialog->minimumSizeHint().expandedTo(dialog->minimumSize());
    if (dialog->width() > room.width() || dialog->height() > room.height())
        dialog->resize(dialog->size().boundedTo(room).expandedTo(smallest));
    placeInside(dialog, area);
}

void fitShownDialog(QWidget* dialog, const QRect& area)
{
    const QSize room = roomFor(area);
    if (dialog->width() > room.width() || dialog->height() > room.height()) {
        // A size the dialog fixed for itself (a message box does) gives way to the screen.
        if (dialog->minimumSize() == dialog->maximumSize()) {
            dialog->setMinimumSize(0, 0);
            dialog->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
        fitDialogToArea(dialog, area);
        return;
    }
    placeInside(dialog, area);
}

void placeInside(QWidget* dialog, const QRect& area)
{
    // A dialog the program did not place opens over the middle of its parent window (of the
    // area without one), as the toolkit would place it; either way it is held inside the
    // area, with room beside and below for the frame. Placing it here keeps the toolkit from
    // placing it again on the whole screen.
    QPoint place = dialog->pos();
    if (!dialog->testAttribute(Qt::WA_Moved)) {
        const QWidget* parent
            = dialog->parentWidget() != nullptr ? dialog->parentWidget()->window() : nullptr;
        const QPoint middle = parent != nullptr && parent->isVisible()
            ? parent->frameGeometry().center()
            : area.center();
        place = middle - QPoint(dialog->width() / 2, dialog->height() / 2);
    }
    // The frame's sides take room beside the dialog as its title bar does above it.
    const int right = area.left() + area.width() - frameRoom.width() - dialog->width();
    const int bottom = area.top() + area.height() - frameRoom.height() - dialog->height();
    const QPoint held(qBound(area.left(), place.x(), qMax(area.left(), right)),
        qBound(area.top(), place.y(), qMax(area.top(), bottom)));
    if (held != dialog->pos() || !dialog->testAttribute(Qt::WA_Moved))
        dialog->move(held);
}

// A text taller than the screen has room for (a list of thousands of records, a long
// report) or with a word wider than a message box (a long path) goes into a scroll area as
// wide as a message box and no taller than the screen allows, so that the box, its buttons
// included, fits any screen it opens on; a text that fits stays as the toolkit shows it.
bool scrollLongMessage(QMessageBox* box, const QRect& area)
{
    if (box->findChild<QScrollArea*>(QStringLiteral("vorn_msgbox_scroll")) != nullptr)
        return true;
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    const int index = grid != nullptr && label != nullptr ? grid->indexOf(label) : -1;
    if (index < 0)
        return false;
    box->ensurePolished();
    // Room for the frame, the icon beside the text, the margins and the buttons below.
    const int width = qBound(150, qMin(500, area.width() - 20 - 130), 500);
    const int height = qMax(100, area.height() - 40 - 130);
    const bool wrapped = label->wordWrap();
    label->setWordWrap(true);
    const bool fits
        = label->heightForWidth(width) <= height && label->minimumSizeHint().width() <= width;
    label->setWordWrap(wrapped);
    if (fits)
        return false;
    int row = 0;
    int column = 0;
    int rows = 1;
    int columns = 1;
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    auto* text = new QLabel;
    text->setTextFormat(label->textFormat());
    text->setText(label->text());
    text->setWordWrap(true);
    text->setTextInteractionFlags(
        label->textInteractionFlags() | Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setOpenExternalLinks(label->openExternalLinks());
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setContentsMargins(label->contentsMargins());
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("vorn_msgbox_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(text);
    const int bar = scroll->verticalScrollBar()->sizeHint().width();
    text->setMinimumWidth(qMin(width, text->minimumSizeHint().width()));
    const int needed
        = text->heightForWidth(width) + scroll->horizontalScrollBar()->sizeHint().height();
    scroll->setFixedSize(width + bar, qMin(height, needed));
    label->hide();
    grid->addWidget(scroll, row, column, rows, columns);
    // A box that is showing (the fitter's call) lays itself out now: the scroll area must
    // count already.
    if (box->isVisible())
        scroll->show();
    return true;
}

void fitDialogsToScreen()
{
    static DialogFitter* fitter = nullptr;
    if (fitter != nullptr || qApp == nullptr)
        return;
    fitter = new DialogFitter(qApp);
    qApp->installEventFilter(fitter);
}
