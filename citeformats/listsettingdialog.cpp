/*
 * Fills the list display form, turns the user's choices into item numbers and widths, and passes
 * them to ListDisplaySettings, which keeps them. The constructor only wires the form;
 * startListSetting() must then supply the model and fill the boxes. Choosing a pattern or the
 * defaults just moves the item boxes, and the settings change when OK or Previous setting reads
 * those boxes through boxSettings(). The static methods forward their calls unchanged.
 */
#include "listsettingdialog.h"

#include "datamodel.h"
#include "helpbrowser.h"
#include "listdisplaysettings.h"
#include "standin.h"

#include <algorithm>

ListSettingDialog::ListSettingDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Connected while the box is still empty: the first row added later becomes current and calls
    // changePattern(0), which returns without touching the item boxes.
    connect(displayPatternBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &ListSettingDialog::changePattern);
    connect(okButton, &QPushButton::clicked, this, &ListSettingDialog::setSettings);
    connect(defaultButton, &QPushButton::clicked, this, &ListSettingDialog::setDefault);
    connect(prevButton, &QPushButton::clicked, this, &ListSettingDialog::exchangeSettings);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &ListSettingDialog::help);
}

// Call this once per dialog: addItems() appends, so a second call would repeat the rows.
void ListSettingDialog::startListSetting(DataModel* dataModel)
{
    model = dataModel;
    // The heading takes row 0, so pattern n sits at row n and changePattern() can use the row
    // number directly.
    QStringList patterns(tr("== Select a typical pattern=="));
    for (int n = 1; n <= PatternCount; ++n) {
        QString text = QStringLiteral("%1: ").arg(n);
        for (int c = 1; c <= ColumnCount; ++c) {
            const int item = patternItem(n, c);
            if (item > 0 && c > 1)
                text += QStringLiteral(" - ");
            text += model != nullptr ? model->itemHeader(item) : QString();
        }
        patterns << text;
    }
    displayPatternBox->addItems(patterns);

    // The names follow the order of displayItemList(), so a box's row is also the item's position
    // in that list. setItemBox() and boxSettings() depend on this.
    QStringList names;
    const QList<int> displayItems = ListDisplaySettings::displayItemList();
    for (int item : displayItems)
        names << (item < 0 || model == nullptr ? QStringLiteral("==nothing==")
                                               : model->itemHeader(item));
    for (int c = 1; c <= ColumnCount; ++c)
        itemBox(c)->addItems(names);

    int items[ColumnCount];
    int widths[ColumnCount];
    // The widths are fetched only because the call fills both arrays; the form does not show them.
    getDisplaySettings(items, widths, false);
    for (int c = 1; c <= ColumnCount; ++c) {
        // A stored item the boxes do not offer stays the column's until the user picks one.
        const int item = items[c - 1];
        StandIn::showChoice(itemBox(c), ListDisplaySettings::displayItemList().indexOf(item), item,
            model != nullptr ? model->itemHeader(item) : QString());
    }
    useIdForDisplayBox->setChecked(ListDisplaySettings::getUseIdForDisplay(false));
}

// Columns run from 1 to 5, and the caller must keep to that range.
QComboBox* ListSettingDialog::itemBox(int column) const
{
    QComboBox* const boxes[] = { item1Box, item2Box, item3Box, item4Box, item5Box };
    return boxes[column - 1];
}

// An item that is not offered shows as no item.
void ListSettingDialog::setItemBox(int column, int item)
{
    itemBox(column)->setCurrentIndex(
        std::max<int>(0, ListDisplaySettings::displayItemList().indexOf(item)));
}

void ListSettingDialog::changePattern(int index)
{
    // Row 0 is the heading and -1 means no selection; neither names a pattern.
    if (index < 1 || index > PatternCount)
        return;
    for (int c = 1; c <= ColumnCount; ++c)
        setItemBox(c, patternItem(index, c));
}

// Moves the item boxes only: nothing is stored yet, and the show-IDs box keeps its state.
void ListSettingDialog::setDefault()
{
    for (int c = 1; c <= ColumnCount; ++c)
        itemBox(c)->setCurrentIndex(ListDisplaySettings::defaultPosition(c));
}

// Appends one entry per column to both lists, as decimal strings, so equal positions describe the
// same column.
void ListSettingDialog::boxSettings(QStringList* fields, QStringList* widths) const
{
    for (int c = 1; c <= ColumnCount; ++c) {
        // The lambda maps a row to its item and gives -1 for a row outside the list.
        const int item = StandIn::value(itemBox(c), itemBox(c)->currentIndex(), [](int index) {
            return ListDisplaySettings::displayItemList().value(index, -1);
        }).toInt();
        *fields << QString::number(item);
        // Widths come from the model, not from the columns on screen: an itemWidth() of 20 with an
        // average character width of 7 gives 140. A column without an item gets 0.
        const int width = item < 0 || model == nullptr
            ? 0
            : model->itemWidth(item) * ListDisplaySettings::averageCharWidth();
        *widths << QString::number(width);
    }
}

void ListSettingDialog::setSettings()
{
    QStringList fields;
    QStringList widths;
    boxSettings(&fields, &widths);
    ListDisplaySettings::store(fields, widths, useIdForDisplayBox->isChecked());
    accept();
}

// Collects the same values as setSettings() but hands them to exchange() instead of store(), and
// closes the dialog as accepted.
void ListSettingDialog::exchangeSettings()
{
    QStringList fields;
    QStringList widths;
    boxSettings(&fields, &widths);
    ListDisplaySettings::exchange(fields, widths, useIdForDisplayBox->isChecked());
    accept();
}

void ListSettingDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("listsettingdialog.htm"));
}

void ListSettingDialog::initailizeListSetting(int averageCharWidth, int headerWidth)
{
    ListDisplaySettings::initialize(averageCharWidth, headerWidth);
}

int ListSettingDialog::getDisplaySettings(int* items, int* widths, bool previous)
{
    return ListDisplaySettings::getDisplaySettings(items, widths, previous);
}

void ListSettingDialog::setDisplaySettings(int* widths)
{
    ListDisplaySettings::setDisplaySettings(widths);
}

bool ListSettingDialog::getUseIdForDisplay(bool previous)
{
    return ListDisplaySettings::getUseIdForDisplay(previous);
}

QList<int> ListSettingDialog::displayItemList()
{
    return ListDisplaySettings::displayItemList();
}

int ListSettingDialog::averageCharWidth()
{
    return ListDisplaySettings::averageCharWidth();
}

bool ListSettingDialog::useIdForDisplayFlag()
{
    return ListDisplaySettings::useIdForDisplayFlag();
}

int ListSettingDialog::patternItem(int row, int column)
{
    return ListDisplaySettings::patternItem(row, column);
}
