/*
 * Draws a grid of characters and keeps track of the one selected by mouse or arrow keys.
 * startWidget must fill the two tables before there is anything to select; showTable then points
 * currentTable at one of them, and painting, selection and result all read through that pointer. A
 * selection is a cell index, row * columns + column, with -1 for none. Code 0 marks an empty cell,
 * which neither the mouse nor the keys can select.
 */
#include "characterwidget.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

// The rows of the Greek and other characters; missing cells stay empty.
static const ushort greekRows[CharacterWidget::Rows][16] = {
    { 0x03B1, 0x03B2, 0x03B3, 0x03B4, 0x03B5, 0x03B6, 0x03B7, 0x03B8, 0x03B9, 0x03BA, 0x03BB,
        0x03BC, 0x03BD, 0x03BE, 0x03BF, 0x03C0 },
    { 0x03C1, 0x03C2, 0x03C3, 0x03C4, 0x03C5, 0x03C6, 0x03C7, 0x03C8, 0x03C9 },
    { 0x0393, 0x0394, 0x0398, 0x039B, 0x039E, 0x03A0, 0x03A3, 0x03A5, 0x03A6, 0x03A7, 0x03A8,
        0x03A9 },
    { 0x2070, 0x00B9, 0x00B2, 0x00B3, 0x2074, 0x2075, 0x2076, 0x2077, 0x2078, 0x2079, 0x207A,
        0x207B },
    { 0x2080, 0x2081, 0x2082, 0x2083, 0x2084, 0x2085, 0x2086, 0x2087, 0x2088, 0x2089 },
    { 0x00B0, 0x00B1, 0x00D7, 0x00F7 },
};

CharacterWidget::CharacterWidget(QWidget* parent)
    : QWidget(parent)
    , currentTable(europeanTable)
{
    // Until startWidget runs, every cell is empty, so painting and clicks find zeros and not
    // undefined values.
    std::fill(std::begin(europeanTable), std::end(europeanTable), ushort(0));
    std::fill(std::begin(otherTable), std::end(otherTable), ushort(0));
    setFocusPolicy(Qt::StrongFocus);
}

void CharacterWidget::startWidget(const QFont& font, bool europeanFirst)
{
    displayFont = font;
    // U+00A0 (no-break space) is not offered: cell 0 stays empty.
    europeanTable[0] = 0;
    // The index is the offset from 0xA0: cell 1 holds 0xA1, cell 33 holds 0xC1 and the last one,
    // 95, holds 0xFF.
    for (int i = 1; i < Cells; ++i)
        europeanTable[i] = ushort(0xA0 + i);
    // The 16 here must equal columns, and Rows * 16 must equal Cells (6 * 16 = 96), or the codes
    // land in other cells than the ones painted.
    for (int row = 0; row < Rows; ++row)
        for (int column = 0; column < 16; ++column)
            otherTable[row * 16 + column] = greekRows[row][column];
    showTable(europeanFirst);
}

int CharacterWidget::result() const
{
    return selected < 0 ? 0 : currentTable[selected];
}

int CharacterWidget::code(int cell) const
{
    return cell < 0 || cell >= Cells ? 0 : currentTable[cell];
}

QSize CharacterWidget::sizeHint() const
{
    return QSize(columns * squareSize, Rows * squareSize);
}

void CharacterWidget::setEuropean(bool on)
{
    showTable(on);
}

void CharacterWidget::setOthers(bool on)
{
    showTable(!on);
}

void CharacterWidget::showTable(bool europeanTableShown)
{
    european = europeanTableShown;
    currentTable = european ? europeanTable : otherTable;
    // The same index means another character in the other table, so a switch drops the selection
    // and result gives 0 until a new choice.
    selected = -1;
    update();
}

void CharacterWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    // Negative positions are ruled out before dividing, because -5 / 24 is 0 and would count as
    // the first column.
    if (pos.x() >= 0 && pos.y() >= 0) {
        const int column = pos.x() / squareSize;
        const int row = pos.y() / squareSize;
        // With 24-pixel squares, a click at (50, 30) gives column 2, row 1 and so cell 18. A click
        // on an empty cell or beyond the grid keeps the old selection.
        if (column < columns && row < Rows && currentTable[row * columns + column] != 0)
            selected = row * columns + column;
    }
    update();
}

void CharacterWidget::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        moveSelection(-1, true);
        break;
    case Qt::Key_Right:
        moveSelection(1, true);
        break;
    case Qt::Key_Up:
        moveSelection(-columns, false);
        break;
    case Qt::Key_Down:
        moveSelection(columns, false);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

// Left and Right step on over empty cells, wrapping at the ends of the grid; Up and Down
// wrap to the same column at the other end and stop at an empty cell.
void CharacterWidget::moveSelection(int step, bool skipEmpty)
{
    // One wrap is enough, as no step is longer than a row: Right from 95 gives 96 and then 0, Up
    // from 3 gives -13 and then 83.
    int target = selected + step;
    if (target >= Cells)
        target -= Cells;
    else if (target < 0)
        target += Cells;
    if (skipEmpty) {
        const int direction = step > 0 ? 1 : -1;
        // Adding Cells keeps the remainder from going negative when stepping left from cell 0, and
        // the limit on tries ends the search in a table without characters. In the Latin-1 table,
        // Right with nothing selected starts at cell 0, which is empty, and lands on 1.
        for (int tries = 0; currentTable[target] == 0 && tries < Cells; ++tries)
            target = (target + direction + Cells) % Cells;
    }
    // In the Greek table, Down from cell 9 reaches 25, which is empty, so the selection stays at
    // 9.
    if (currentTable[target] == 0)
        return;
    selected = target;
    update();
}

void CharacterWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    painter.setFont(displayFont);
    const QFontMetrics metrics(displayFont);

    const QRect area = event->rect();
    // Only the squares that the exposed area touches are drawn: an area from y = 50 to y = 99
    // covers rows 2 to 4. The limits keep the cell index within the table when the widget is
    // larger than the grid.
    const int beginRow = std::max(0, area.top() / squareSize);
    const int endRow = std::min(Rows - 1, area.bottom() / squareSize);
    const int beginColumn = std::max(0, area.left() / squareSize);
    const int endColumn = std::min(columns - 1, area.right() / squareSize);

    // The grid gets its own pass before any clipping, since the clip set below stays in force from
    // one cell to the next.
    painter.setPen(Qt::gray);
    for (int row = beginRow; row <= endRow; ++row)
        for (int column = beginColumn; column <= endColumn; ++column)
            painter.drawRect(column * squareSize, row * squareSize, squareSize - 1, squareSize - 1);

    painter.setPen(Qt::black);
    for (int row = beginRow; row <= endRow; ++row) {
        for (int column = beginColumn; column <= endColumn; ++column) {
            const int cell = row * columns + column;
            const QRect square(column * squareSize, row * squareSize, squareSize, squareSize);
            // Keeps a wide or tall glyph from running into the neighbouring squares, and cuts off
            // the pixel by which the shifted selection fill sticks out.
            painter.setClipRect(square);
            if (cell == selected)
                painter.fillRect(square.adjusted(1, 1, 1, 1), Qt::darkGreen);
            if (currentTable[cell] == 0)
                continue;
            const QString text = QString(QChar(currentTable[cell]));
            painter.drawText(
                column * squareSize + squareSize / 2 - metrics.horizontalAdvance(text) / 2,
                row * squareSize + metrics.ascent() + 4, text);
        }
    }
}
