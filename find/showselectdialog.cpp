/*
 * Shows the selected records in order and lets the user reorder, sort, deselect or pick one.
 * prepareShowSelect() must supply the models first; until then the slots that need the data model
 * return at once. Moving and sorting both compute a new row order and hand it to
 * rebuildSelection(), while deselecting and activating go through removeSelection().
 */
#include "showselectdialog.h"

#include "datamodel.h"
#include "dialogrunner.h"
#include "helpbrowser.h"
#include "messages.h"
#include "settings.h"
#include "showselectproxymodel.h"
#include "sortdialog.h"
#include "sortexecute.h"

#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>

namespace
{

// Kept outside the dialog so that the choice lasts from one opening to the next while the program
// runs.
bool synchronizeDisplay = false;

const QString selectGroup = QStringLiteral("select");
const QString sizeKey = QStringLiteral("size");

} // namespace

ShowSelectDialog::ShowSelectDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    QSize size = Settings().read(selectGroup, sizeKey, QSize(0, 0)).toSize();
    if (size.width() > 0 && size.height() > 0) {
        // A stored size larger than the screen would hide the buttons.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            size = size.boundedTo(screen->availableSize());
        resize(size);
    }
    // Set before the connections, so restoring the box does not call synchronize().
    synchronizeBox->setChecked(synchronizeDisplay);

    connect(recordView, &SelectView::selectedRowChanged, this,
        QOverload<>::of(&ShowSelectDialog::currentChanged));
    connect(synchronizeBox, &QCheckBox::toggled, this, &ShowSelectDialog::synchronize);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &ShowSelectDialog::help);
    connect(sortButton, &QPushButton::clicked, this, &ShowSelectDialog::sort);
    connect(recordView, &SelectView::deselect, this, &ShowSelectDialog::deselect);
    connect(recordView, &SelectView::exchangeSelected, this, &ShowSelectDialog::exchangeSelected);
    connect(recordView, &QAbstractItemView::activated, this, &ShowSelectDialog::rowActivated);
}

void ShowSelectDialog::prepareShowSelect(DataModel* model, ShowSelectProxyModel* proxy)
{
    dataModel = model;
    proxyModel = proxy;
    if (recordView->model() == nullptr)
        recordView->setModel(proxy);
    recordView->setFocus();
    // Selecting the first row can announce it through currentChanged() straight away, so dataModel
    // has to be set above.
    recordView->selectRow(0);
}

int ShowSelectDialog::result() const
{
    return chosen;
}

bool ShowSelectDialog::synchronizing()
{
    return synchronizeDisplay;
}

void ShowSelectDialog::synchronize(bool on)
{
    synchronizeDisplay = on;
}

void ShowSelectDialog::currentChanged()
{
    if (dataModel == nullptr || !synchronizeDisplay)
        return;
    const int row = recordView->currentIndex().row();
    // View rows start at 0, selection places at 1.
    const int number = row < 0 ? 0 : dataModel->selectedLogicalNumber(row + 1);
    if (number < 1)
        return;
    emit currentChanged(number);
    // Receivers of the signal may move the focus; the list takes it back so that key input stays
    // here.
    recordView->setFocus();
}

void ShowSelectDialog::exchangeSelected(int from, int to)
{
    if (dataModel == nullptr)
        return;
    QVector<short> rows = dataModel->selectedRecords();
    const int count = int(rows.size());
    if (from < 0 || from >= count)
        return;
    if (to < 0 || to >= count)
        to = count - 1;
    // After takeAt() the list is one shorter, so inserting at to puts the record exactly on that
    // row: from 0 to 2 turns 3, 8, 5, 9 into 8, 5, 3, 9.
    const short moved = rows.takeAt(from);
    rows.insert(to, moved);
    rebuildSelection(rows);
}

void ShowSelectDialog::rebuildSelection(const QVector<short>& rows)
{
    // The leading 0 is a filler before the row numbers, as in SelectRecordDialog::select().
    QVector<short> numbers { 0 };
    numbers << rows;
    dataModel->clearSelect();
    dataModel->setSelectionDisplay(false);
    dataModel->multiSelect(numbers);
    dataModel->setSelectionDisplay(true);
    recordView->reset();
}

void ShowSelectDialog::deselect()
{
    if (dataModel == nullptr)
        return;
    const int row = recordView->currentIndex().row();
    removeSelection(row < 0 ? 0 : dataModel->selectedLogicalNumber(row + 1), 0);
}

void ShowSelectDialog::rowActivated(const QModelIndex& index)
{
    if (dataModel == nullptr || !index.isValid())
        return;
    removeSelection(dataModel->selectedLogicalNumber(index.row() + 1), index.column());
}

void ShowSelectDialog::removeSelection(int number, int column)
{
    if (dataModel == nullptr || number < 1 || number > dataModel->recordNumber())
        return;
    // Column 0 goes on to change the record's selection below; activating another column picks the
    // record as the result and closes the dialog. deselect() passes 0 to get the first case.
    if (column != 0) {
        chosen = number;
        accept();
        return;
    }
    const QModelIndex index = dataModel->index(number - 1, 0);
    dataModel->select(number);
    dataModel->setSelectionDisplay(true);
    recordView->reset();
    selectedNumberEdit->setText(QString::number(dataModel->selectedNumber()));
    emit selectionChanged(index);
}

void ShowSelectDialog::sort()
{
    if (dataModel == nullptr)
        return;
    {
        SortDialog dialog(this);
        dialog.startSelectSort(dataModel);
        // Cancel leaves the order as it is.
        if (DialogRunner::exec(dialog) != QDialog::Accepted)
            return;
    }
    SortDialog::readSettings(QString());
    tagSortOption* options = SortDialog::selectFormat();
    const QVector<short> records = dataModel->selectedIDs();
    const int count = int(records.size());
    if (count < 2)
        return;
    QVector<tagRecordTable> table;
    for (short record : records)
        table.append({ dataModel, record });
    options->rangeStart = 0;
    options->rangeEnd = count - 1;
    SortExecute engine(table, options, nullptr);
    const QVector<short> order = engine.execSort();
    // A result shorter than the table means the sort failed; rebuilding from it would drop records
    // from the selection.
    if (order.size() < count) {
        Messages::warning(this, windowTitle(),
            tr("The selected records could not be sorted: a record could not be read.\n"
               "Their order is unchanged."));
        return;
    }
    QVector<short> rows;
    // Each order entry is an index into table, whose record is an ID that has to become a list
    // number again. With IDs 12, 4, 7 and order 1, 2, 0 the new sequence is 4, 7, 12.
    for (int k = 0; k < count; ++k)
        rows << short(dataModel->logicalNumber(table.at(order.at(k)).record));
    rebuildSelection(rows);
}

void ShowSelectDialog::resizeEvent(QResizeEvent* event)
{
    // The constructor reads this size back the next time.
    Settings().write(selectGroup, sizeKey, event->size());
    QDialog::resizeEvent(event);
}

void ShowSelectDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("showselectdialog.htm"));
}
