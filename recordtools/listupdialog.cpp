/*
 * Runs the review of the records a search found: a row of the list is mapped through the proxy to
 * the record's number in the main model, and the slots act on that number. Activating a row
 * toggles its selection in the first column; in another column it picks the record and closes the
 * dialog, and result() hands the number over. The synchronize choice outlives the dialog in
 * memory, its size in the settings.
 */
#include "listupdialog.h"

#include "datamodel.h"
#include "helpbrowser.h"
#include "listupproxymodel.h"
#include "settings.h"
#include "windowgeometry.h"

#include <QHeaderView>
#include <QResizeEvent>

namespace
{
// Whether the main list follows the review; kept for the process, never stored.
bool synchronizeDisplay = false;

const QString group = QStringLiteral("find");
const QString sizeKey = QStringLiteral("size");
} // namespace

ListupDialog::ListupDialog(
    DataModel* model, ListupProxyModel* proxy, const QString& helpPage, QWidget* parent)
    : QDialog(parent)
    , model(model)
    , proxy(proxy)
    , helpPage(helpPage)
{
    setupUi(this);
    synchronizeBox->setChecked(synchronizeDisplay);
    recordView->setTextElideMode(Qt::ElideRight);
    recordView->setSortingEnabled(false);
    recordView->horizontalHeader()->setSectionsClickable(false);
    recordView->horizontalHeader()->setHighlightSections(false);
    // A size stored on a larger screen, or a damaged one, is held to this screen.
    const QSize size = Settings().read(group, sizeKey, QSize(0, 0)).toSize();
    resize(boundedSize(size, this->size(), availableScreenArea(parentWidget())));
    connect(synchronizeBox, &QCheckBox::toggled, this, &ListupDialog::synchronize);
    connect(recordView, &FindView::selectedRowChanged, this, &ListupDialog::rowChanged);
    connect(okButton, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(selectAllButton, &QAbstractButton::clicked, this, &ListupDialog::selectAll);
    connect(cancelButton, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QAbstractButton::clicked, this, &ListupDialog::help);
    connect(recordView, &QAbstractItemView::activated, this, &ListupDialog::rowActivated);
    connect(recordView, &TableView::select, this, &ListupDialog::select);
}

// Hides QDialog::result(). Clicking OK leaves it at 0, since only rowActivated() sets a pick.
int ListupDialog::result() const
{
    return picked;
}

void ListupDialog::showUnsearched(int count)
{
    unsearchedLabel->setText(count > 0
            ? tr("%1 records could not be searched to the end: the regular expression needed "
                 "too many steps on their text, and they were counted as not matching.")
                  .arg(count)
            : QString());
    unsearchedLabel->setVisible(count > 0);
}

// Rows count from 0 and records from 1, so source row 4 is record 5. An index the proxy maps to
// nothing gives 0 too, its row being -1; callers treat a number below 1 as no record.
int ListupDialog::logicalNumber(const QModelIndex& index) const
{
    if (!index.isValid())
        return 0;
    return proxy->mapToSource(index).row() + 1;
}

void ListupDialog::synchronize(bool on)
{
    synchronizeDisplay = on;
}

void ListupDialog::rowChanged()
{
    if (!synchronizeDisplay)
        return;
    const int n = logicalNumber(recordView->currentIndex());
    if (n < 1)
        return;
    emit currentChanged(n);
    // A receiver of the signal may have taken the focus; bringing it back lets the arrow keys go
    // on moving through the list.
    recordView->setFocus();
}

void ListupDialog::rowActivated(const QModelIndex& index)
{
    const int n = logicalNumber(index);
    if (n < 1 || n > model->recordNumber())
        return;
    if (index.column() == 0) {
        model->select(n);
        recordView->reset();
        return;
    }
    picked = n;
    accept();
}

void ListupDialog::select()
{
    const int n = logicalNumber(recordView->currentIndex());
    if (n < 1 || n > model->recordNumber())
        return;
    model->select(n);
    recordView->reset();
}

void ListupDialog::selectAll()
{
    // The list starts with a 0 that is no record, so a size of 1 means there is nothing to select.
    // With 3, 5 and 7 found and 5 already selected, multiSelect() gets { 0, 3, 7 }.
    QVector<short> rows(1, 0);
    const int count = model->recordNumber();
    for (int n = 1; n <= count; ++n) {
        if (model->isFound(n, 0) && !model->isSelected(n))
            rows << short(n);
    }
    if (rows.size() > 1)
        model->multiSelect(rows);
    recordView->reset();
}

void ListupDialog::help()
{
    HelpBrowser::showPage(helpPage);
}

// Each resize is stored at once, so the size is kept whether the dialog ends with OK or Cancel.
void ListupDialog::resizeEvent(QResizeEvent* event)
{
    Settings().write(group, sizeKey, event->size());
    QDialog::resizeEvent(event);
}
