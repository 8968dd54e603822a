/*
 * Sets up a table that selects one whole row at a time and turns certain keys into signals, while
 * the base view still handles each key afterwards. goForward and goBackward step through the rows
 * and count on the last row being the new-record row. setDisplayFont derives the row height and
 * the public measures from one font, so they agree only while the font is changed through it.
 */
#include "tableview.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>

TableView::TableView(QWidget* parent)
    : QTableView(parent)
{
    setAcceptDrops(false);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    verticalHeader()->hide();
}

void TableView::keyPressEvent(QKeyEvent* event)
{
    const bool control = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Delete:
        emit delrecord();
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (event->modifiers() & Qt::ShiftModifier)
            emit shiftselect();
        break;
    case Qt::Key_Space:
        emit select();
        break;
    case Qt::Key_L:
        if (control)
            emit select();
        break;
    case Qt::Key_W:
        if (control)
            emit writeNumber();
        break;
    case Qt::Key_F:
        if (control)
            emit find();
        break;
    default:
        break;
    }
    // This runs after the signals, so a directly connected slot still sees the current row from
    // before an arrow key moves it.
    QAbstractItemView::keyPressEvent(event);
}

void TableView::goForward()
{
    if (model() == nullptr)
        return;
    const int row = currentIndex().row();
    // With 5 rows, row 2 steps to 3, but from row 3 the test 4 < 4 fails. Without a current row,
    // row is -1 and the step goes to row 0.
    if (row + 1 < model()->rowCount() - 1)
        selectRow(row + 1);
}

void TableView::goBackward()
{
    const int row = currentIndex().row();
    if (row > 0)
        selectRow(row - 1);
}

void TableView::setRowCountChanged(int newCount, int added)
{
    // The base class wants the old count first: newCount 11 with 1 added gives 10 and 11.
    rowCountChanged(newCount - added, newCount);
}

void TableView::setDisplayFont(const QFont& font)
{
    setFont(font);
    const QFontMetrics metrics(font);
    // This is -1 when the font's size was set in pixels.
    fontPointSize = font.pointSize();
    averageCharWidth = metrics.averageCharWidth();
    numberHeaderWidth = metrics.horizontalAdvance(QStringLiteral(" Number "));
    // The header's minimum would otherwise keep rows taller than one line.
    verticalHeader()->setMinimumSectionSize(metrics.lineSpacing());
    verticalHeader()->setDefaultSectionSize(metrics.lineSpacing());
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}
