/*
 * Reads the transfer layout from the settings file into one static record, shows it in a form for
 * import or export, and writes it back on OK. Callers get a pointer to that record from format(),
 * which reads the file again unless the record differs from the copy last read. The constructor
 * forces a fresh read and keeps a copy for Cancel. While the form is open, the separator and
 * default handlers already change flags in the shared record, but the field list and the separator
 * reach it only through setFormat() and writeSettings().
 */
#include "transferformatdialog.h"

#include "dataitems.h"
#include "datamodel.h"
#include "helpbrowser.h"
#include "messages.h"
#include "settings.h"

#include <QKeyEvent>
#include <QSpacerItem>

namespace
{

// format() hands out the address of this record, so a later read also changes what earlier callers
// see through their pointer.
tagTransferFormat defFmt;
// False makes the next readSettings() read the file; true makes it return at once.
bool ready = false;
// The record as this process last read it from the file or wrote it there.
tagTransferFormat storedFmt;

const QString formatGroup = QStringLiteral("formattedText");

} // namespace

TransferFormatDialog::TransferFormatDialog(
    DataModel* model, int mode, bool partial, QWidget* parent)
    : QDialog(parent)
    , model(model)
    , mode(mode)
    , partial(partial)
{
    setupUi(this);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // The separator signals are connected before the stored separator is checked below, so their
    // handlers can already run while the form is being filled.
    connect(
        defaultButton, &QAbstractButton::clicked, this, &TransferFormatDialog::initializeFormat);
    connect(addButton, &QAbstractButton::clicked, this, &TransferFormatDialog::addItem);
    connect(removeButton, &QAbstractButton::clicked, this, &TransferFormatDialog::removeItem);
    connect(newlineButton, &QAbstractButton::toggled, this, &TransferFormatDialog::newlineChanged);
    connect(commaButton, &QAbstractButton::toggled, this, &TransferFormatDialog::commaChanged);
    connect(okButton, &QAbstractButton::clicked, this, &TransferFormatDialog::setFormat);
    connect(cancelButton, &QAbstractButton::clicked, this, &TransferFormatDialog::reject);
    connect(helpButton, &QAbstractButton::clicked, this, &TransferFormatDialog::help);

    for (int item = 0; item < StoredItemCount; ++item)
        fieldNameList << (model ? model->fieldName(item) : fieldNames().value(item));
    leftWidget->addItems(fieldNameList);
    leftWidget->setCurrentRow(0);

    // Kept before ready is cleared: reject() must know whether the format was loaded before this
    // dialog read it.
    openedLoaded = ready;
    // The dialog shows what the file holds now.
    ready = false;
    readSettings(model);
    if (mode == 0) {
        exportFirstLineBox->hide();
        exportDeletedBox->hide();
        collapseSpacers(exportFirstLayout);
        collapseSpacers(exportDeletedLayout);
        rightLabel->setText(QStringLiteral("<b>Sequence of import fields</b>"));
    } else {
        neglectFirstLineBox->hide();
        collapseSpacers(neglectLayout);
        // The flag is cleared as well as hidden, because setFormat() reads the box even when it
        // cannot be seen.
        if (mode == 1 || partial) {
            exportDeletedBox->hide();
            collapseSpacers(exportDeletedLayout);
            defFmt.exportDeleted = false;
        }
    }
    rightWidget->addItems(defFmt.itemSequence);
    rightWidget->setCurrentRow(0);
    rightWidget->startCustomListWidget(false);

    switch (defFmt.itemSeparator) {
    case 0:
        newlineButton->setChecked(true);
        break;
    case 1:
        tabButton->setChecked(true);
        break;
    case 2:
        verticalLineButton->setChecked(true);
        break;
    case 3:
        commaButton->setChecked(true);
        break;
    default:
        break;
    }
    neglectFirstLineBox->setChecked(defFmt.neglectFirstLine);
    if (defFmt.itemSeparator != 3)
        exportFirstLineBox->setEnabled(false);
    exportFirstLineBox->setChecked(defFmt.exportFirstLine);
    exportDeletedBox->setChecked(defFmt.exportDeleted);
    openedFormat = defFmt;
}

// Example: the file holds separator 1, the user chose 3 and the save failed. The record then
// differs from storedFmt, ready stays true and 3 is kept. When both are equal, the file is read
// again.
tagTransferFormat* TransferFormatDialog::format(DataModel* model)
{
    // The format as it is stored now, where the record holds no change of this process's
    // own: another program may have changed it.
    if (ready && defFmt == storedFmt)
        ready = false;
    readSettings(model);
    return &defFmt;
}

// Sets the record and storedFmt together, so that a later difference between them means a change
// made in this process. A caller that wants the file's present state clears ready first.
void TransferFormatDialog::readSettings(DataModel* model)
{
    if (ready)
        return;
    QStringList names;
    for (int item = 0; item < StoredItemCount; ++item)
        names << (model ? model->fieldName(item) : fieldNames().value(item));
    Settings s;
    auto flag
        = [&](const char* key) { return s.read(formatGroup, QLatin1String(key), false).toBool(); };
    // A stored list is taken as it is, an empty one included.
    defFmt.itemSequence = s.read(formatGroup, QStringLiteral("itemSequence"), names).toStringList();
    defFmt.itemSeparator = s.read(formatGroup, QStringLiteral("itemSeparator"), 0).toInt();
    defFmt.neglectFirstLine = flag("neglectFirstLine");
    defFmt.exportFirstLine = flag("exportFirstLine");
    defFmt.exportDeleted = flag("exportDeleted");
    storedFmt = defFmt;
    ready = true;
}

// storedFmt may keep its old value: with ready false, the next read sets both records before they
// are compared.
void TransferFormatDialog::resetFormat()
{
    defFmt = tagTransferFormat();
    ready = false;
}

QCheckBox* TransferFormatDialog::firstLineBox() const
{
    return mode == 0 ? neglectFirstLineBox : exportFirstLineBox;
}

// Must pick the same direction as firstLineBox(). The reference leads into the static record, so
// an assignment changes the shared format before OK; reject() takes it back.
bool& TransferFormatDialog::firstLineFlag() const
{
    return mode == 0 ? defFmt.neglectFirstLine : defFmt.exportFirstLine;
}

// Hiding a box frees its own space but not that of the spacers in its row. Qt needs the layout
// invalidated after changeSize(), or it may go on using the old sizes.
void TransferFormatDialog::collapseSpacers(QLayout* row)
{
    for (int i = 0; i < row->count(); ++i) {
        if (QSpacerItem* spacer = row->itemAt(i)->spacerItem())
            spacer->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    row->invalidate();
}

// Leaving the comma clears the flag as well as the box. Going from comma to tab and back therefore
// ends with the box unchecked, even if it was checked at first.
void TransferFormatDialog::commaChanged(bool on)
{
    QCheckBox* box = firstLineBox();
    if (on) {
        box->setEnabled(true);
        box->setChecked(firstLineFlag());
        return;
    }
    firstLineFlag() = false;
    box->setChecked(false);
    box->setEnabled(false);
}

// Needed beside commaChanged(), because a change from tab to newline does not toggle the comma
// button. Switching off needs no action here.
void TransferFormatDialog::newlineChanged(bool on)
{
    if (!on)
        return;
    firstLineFlag() = false;
    firstLineBox()->setChecked(false);
    firstLineBox()->setEnabled(false);
}

// Without a current row the index is -1, value() gives an empty name and nothing is added.
void TransferFormatDialog::addItem()
{
    QString name = fieldNameList.value(leftWidget->currentRow());
    if (name.isEmpty() || rightWidget->exist(name))
        return;
    rightWidget->addItem(name);
    rightWidget->setCurrentRow(rightWidget->count() - 1);
}

// takeItem() passes ownership to the caller, hence the delete. Without a current row it returns
// null, and deleting null does nothing.
void TransferFormatDialog::removeItem()
{
    delete rightWidget->takeItem(rightWidget->currentRow());
}

// Other keys must go on to QDialog, which turns Escape into reject().
void TransferFormatDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        removeItem();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Both first-line boxes are unchecked here, since the separator handlers touch only the box of the
// current direction.
void TransferFormatDialog::initializeFormat()
{
    newlineButton->setChecked(true);
    neglectFirstLineBox->setChecked(false);
    exportFirstLineBox->setChecked(false);
    rightWidget->clear();
    rightWidget->addItems(fieldNameList);
    rightWidget->setCurrentRow(0);
    // Deleted records go out only when the user asks for them, as in a new format.
    if (mode == 2 && !partial) {
        defFmt.exportDeleted = false;
        exportDeletedBox->setChecked(false);
    }
}

// An empty list is refused because readSettings() would take it as stored and not fall back to the
// default fields. Hidden boxes are read too: the constructor filled them from the record, so
// import does not lose the export choices unless the defaults were asked for.
void TransferFormatDialog::setFormat()
{
    if (rightWidget->count() == 0) {
        Messages::warning(this, windowTitle(),
            tr("Choose at least one field: a transfer file without fields holds nothing."));
        return;
    }
    // If no button is checked, as can happen with a stored number outside 0 to 3, the old number
    // stays.
    if (newlineButton->isChecked())
        defFmt.itemSeparator = 0;
    else if (tabButton->isChecked())
        defFmt.itemSeparator = 1;
    else if (verticalLineButton->isChecked())
        defFmt.itemSeparator = 2;
    else if (commaButton->isChecked())
        defFmt.itemSeparator = 3;
    defFmt.neglectFirstLine = neglectFirstLineBox->isChecked();
    defFmt.exportFirstLine = exportFirstLineBox->isChecked();
    defFmt.exportDeleted = exportDeletedBox->isChecked();
    writeSettings();
    accept();
}

// The rows from top to bottom give the field order. The list is gathered here and not in
// setFormat(), so the record's sequence is out of date until this runs.
void TransferFormatDialog::writeSettings()
{
    if (!ready)
        return;
    defFmt.itemSequence.clear();
    for (int row = 0; row < rightWidget->count(); ++row)
        defFmt.itemSequence << rightWidget->item(row)->text();
    Settings s;
    s.write(formatGroup, QStringLiteral("itemSequence"), defFmt.itemSequence);
    s.write(formatGroup, QStringLiteral("itemSeparator"), defFmt.itemSeparator);
    s.write(formatGroup, QStringLiteral("neglectFirstLine"), defFmt.neglectFirstLine);
    s.write(formatGroup, QStringLiteral("exportFirstLine"), defFmt.exportFirstLine);
    s.write(formatGroup, QStringLiteral("exportDeleted"), defFmt.exportDeleted);
    // Only what was changed here was laid on the file: the record holds what it holds now.
    if (s.save()) {
        ready = false;
        readSettings(model);
    }
}

void TransferFormatDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("transferformatdialog.htm"));
}

// ready goes back together with the record: if nothing was loaded before the dialog opened, the
// next format() has to read the file.
void TransferFormatDialog::reject()
{
    defFmt = openedFormat;
    ready = openedLoaded;
    if (!openedLoaded)
        defFmt = tagTransferFormat();
    QDialog::reject();
}
