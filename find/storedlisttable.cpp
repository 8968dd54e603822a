/*
 * Builds and reads the cells of the stored-data tables; foundCell makes its items through cell,
 * and text gives back the displayed string, so a count with a note is read back with the note.
 */
#include "storedlisttable.h"

#include "plaintext.h"
#include "search.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTableWidget>

void StoredListTable::setUp(QTableWidget* table, const QStringList& headers)
{
    table->setColumnCount(headers.size());
    // The labels need the column count set first, since Qt labels only columns that exist.
    table->setHorizontalHeaderLabels(headers);
    const int widths[] = { 60, 60, 180 };
    // Stops at the shorter of headers and widths: two headers get 60 and 60, and a fourth keeps
    // Qt's default width.
    for (int column = 0; column < headers.size() && column < 3; ++column)
        table->setColumnWidth(column, widths[column]);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setHighlightSections(false);
    table->setSortingEnabled(false);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setShowGrid(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 2);
}

QTableWidgetItem* StoredListTable::cell(const QString& text, bool right)
{
    // The item belongs to the caller until a table takes it with setItem.
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (right)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

QString StoredListTable::text(const QTableWidget* table, int row, int column)
{
    // A row of -1, as currentRow() gives without a current cell, yields empty text.
    const QTableWidgetItem* item = row >= 0 ? table->item(row, column) : nullptr;
    return item != nullptr ? item->text() : QString();
}

QTableWidgetItem* StoredListTable::foundCell(int hits, int unsearched)
{
    if (unsearched <= 0)
        return cell(QString::number(hits), true);
    // With 12 hits and 3 unsearched the cell reads "12 (3 not searched)" in the untranslated text.
    QTableWidgetItem* item = cell(
        QCoreApplication::translate("StoredListTable", "%1 (%2 not searched)")
            .arg(QString::number(hits), QString::number(unsearched)),
        true);
    item->setToolTip(plainToolTip(Search::unfinishedText(unsearched)));
    return item;
}
