/*
 * Elides the text afresh at each paint, leaving QLabel to draw whatever fits whole.
 */
#include "notelabel.h"

#include <QPainter>
#include <QStyle>

NoteLabel::NoteLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    // Markup in a note is shown literally, not interpreted.
    setTextFormat(Qt::PlainText);
    setText(text);
}

QString NoteLabel::shownText() const
{
    // A contents width of 100 with margin 4 leaves 92.
    const int room = contentsRect().width() - 2 * qMax(0, margin());
    return fontMetrics().elidedText(text(), Qt::ElideRight, qMax(0, room));
}

void NoteLabel::paintEvent(QPaintEvent* event)
{
    const QString shown = shownText();
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // QLabel's own painting is bypassed here, so the frame is drawn separately.
    drawFrame(&painter);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    Qt::Alignment flags = alignment() & Qt::AlignVertical_Mask;
    flags |= Qt::AlignLeft;
    style()->drawItemText(
        &painter, room, flags.toInt(), palette(), isEnabled(), shown, foregroundRole());
}
