#include "listsettingdialog.h"

#include "datamodel.h"
#include "helpbrowser.h"
#include "settings.h"

#include <algorithm>

namespace
{

QList<int> displayItems;
int metricWidth = 7;
int numberWidth = 50;
bool useIdForDisplay = false;

// The typical patterns name the offered Title (15) where they mean the title, so that
// choosing one fills every column it names.
const int pattern[ListSettingDialog::PatternCount][ListSettingDialog::ColumnCount]
    = { { 23, 4, 15, -1, -1 }, { 24, 4, 15, -1, -1 }, { 23, 4, 3, -1, -1 }, { 23, 4, 10, -1, -1 },
          { 23, 4, 3, 15, -1 } };

const int defaultFields[ListSettingDialog::ColumnCount] = { 23, 4, 15, -1, -1 };
// Default widths in average characters of the list font; the dialog's OK reads a missing
// current width with 40 for the second column.
const int defaultWidths[ListSettingDialog::ColumnCount] = { 20, 8, 70, 0, 0 };
const int okDefaultWidths[ListSettingDialog::ColumnCount] = { 20, 40, 70, 0, 0 };
// Positions in displayItems of the default columns.
const int defaultPositions[ListSettingDialog::ColumnCount] = { 1, 3, 4, 0, 0 };

const QString fieldsKey = QStringLiteral("fields");
const QString widthKey = QStringLiteral("width");
const QString idKey = QStringLiteral("idDisplay");

QString group(bool previous)
{
    return previous ? QStringLiteral("display/previous") : QStringLiteral("display/current");
}

QStringList numberList(const int* values)
{
    QStringList list;
    for (int i = 0; i < ListSettingDialog::ColumnCount; ++i)
        list << QString::number(values[i]);
    return list;
}

QStringList pixelList(const int* characters)
{
    int pixels[ListSettingDialog::ColumnCount];
    for (int i = 0; i < ListSettingDialog::ColumnCount; ++i)
        pixels[i] = characters[i] * metricWidth;
    return numberList(pixels);
}

// A hand-edited list may be short; its missing entries take the defaults.
void readList(const QStringList& stored, const QStringList& defaults, int* out)
{
    for (int i = 0; i < ListSettingDialog::ColumnCount; ++i)
        out[i] = (i < stored.size() ? stored.at(i) : defaults.at(i)).trimmed().toInt();
}

} // namespace

ListSettingDialog::ListSettingDialog(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connect(displayPatternBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &ListSettingDialog::changePattern);
    connect(okButton, &QPushButton::clicked, this, &ListSettingDialog::setSettings);
    connect(defaultButton, &QPushButton::clicked, this, &ListSettingDialog::setDefault);
    connect(prevButton, &QPushButton::clicked, this, &ListSettingDialog::exchangeSettings);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QPushButton::clicked, this, &ListSettingDialog::help);
}

void ListSettingDialog::startListSetting(DataModel* dataModel)
{
    model = dataModel;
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

    QStringList names;
    for (int item : std::as_const(displayItems))
        names << (item < 0 || model == nullptr ? QStringLiteral("==nothing==")
                                               : model->itemHeader(item));
    for (int c = 1; c <= ColumnCount; ++c)
        itemBox(c)->addItems(names);

    int items[ColumnCount];
    int widths[ColumnCount];
    getDisplaySettings(items, widths, false);
    for (int c = 1; c <= ColumnCount; ++c)
        setItemBox(c, items[c - 1]);
    useIdForDisplayBox->setChecked(useIdForDisplay);
}

QComboBox* ListSettingDialog::itemBox(int column) const
{
    QComboBox* const boxes[] = { item1Box, item2Box, item3Box, item4Box, item5Box };
    return boxes[column - 1];
}

// An item that is not offered shows as no item.
void ListSettingDialog::setItemBox(int column, int item)
{
    itemBox(column)->setCurrentIndex(std::max<int>(0, displayItems.indexOf(item)));
}

void ListSettingDialog::changePattern(int index)
{
    if (index < 1 || index > PatternCount)
        return;
    for (int c = 1; c <= ColumnCount; ++c)
        setItemBox(c, patternItem(index, c));
}

void ListSettingDialog::setDefault()
{
    for (int c = 1; c <= ColumnCount; ++c)
        itemBox(c)->setCurrentIndex(defaultPositions[c - 1]);
}

void ListSettingDialog::boxSettings(QStringList* fields, QStringList* widths) const
{
    for (int c = 1; c <= ColumnCount; ++c) {
        const int item = displayItems.value(itemBox(c)->currentIndex(), -1);
        *fields << QString::number(item);
        const int width = item < 0 || model == nullptr ? 0 : model->itemWidth(item) * metricWidth;
        *widths << QString::number(width);
    }
}

void ListSettingDialog::setSettings()
{
    Settings settings;
    const QString current = group(false);
    const QString previous = group(true);
    settings.write(
        previous, fieldsKey, settings.read(current, fieldsKey, numberList(defaultFields)));
    settings.write(
        previous, widthKey, settings.read(current, widthKey, pixelList(okDefaultWidths)));
    settings.write(previous, idKey, settings.read(current, idKey, false).toBool());
    QStringList fields;
    QStringList widths;
    boxSettings(&fields, &widths);
    useIdForDisplay = useIdForDisplayBox->isChecked();
    settings.write(current, fieldsKey, fields);
    settings.write(current, widthKey, widths);
    settings.write(current, idKey, useIdForDisplay);
    accept();
}

void ListSettingDialog::exchangeSettings()
{
    const bool previousId = getUseIdForDisplay(true);
    int items[ColumnCount];
    int widths[ColumnCount];
    getDisplaySettings(items, widths, true);
    QStringList fields;
    QStringList boxWidths;
    boxSettings(&fields, &boxWidths);
    Settings settings;
    settings.write(group(true), fieldsKey, fields);
    settings.write(group(true), widthKey, boxWidths);
    settings.write(group(true), idKey, useIdForDisplayBox->isChecked());
    settings.write(group(false), fieldsKey, numberList(items));
    settings.write(group(false), widthKey, numberList(widths));
    settings.write(group(false), idKey, previousId);
    accept();
}

void ListSettingDialog::help()
{
    HelpBrowser::showPage(QStringLiteral("listsettingdialog.htm"));
}

void ListSettingDialog::initailizeListSetting(int averageCharWidth, int headerWidth)
{
    metricWidth = averageCharWidth;
    numberWidth = headerWidth;
    displayItems = { -1, 23, 24, 4, 15, 13, 3, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 19, 20, 21,
        22, 17, 27, 28 };
}

int ListSettingDialog::getDisplaySettings(int* items, int* widths, bool previous)
{
    const QStringList fieldDefaults = numberList(defaultFields);
    const QStringList widthDefaults = pixelList(defaultWidths);
    Settings settings;
    const QString g = group(previous);
    readList(settings.read(g, fieldsKey, fieldDefaults).toStringList(), fieldDefaults, items);
    readList(settings.read(g, widthKey, widthDefaults).toStringList(), widthDefaults, widths);
    return std::max(7 * metricWidth, numberWidth);
}

void ListSettingDialog::setDisplaySettings(int* widths)
{
    Settings settings;
    settings.write(group(false), widthKey, numberList(widths));
}

bool ListSettingDialog::getUseIdForDisplay(bool previous)
{
    Settings settings;
    useIdForDisplay = settings.read(group(previous), idKey, false).toBool();
    return useIdForDisplay;
}

QList<int> ListSettingDialog::displayItemList()
{
    return displayItems;
}

int ListSettingDialog::averageCharWidth()
{
    return metricWidth;
}

bool ListSettingDialog::useIdForDisplayFlag()
{
    return useIdForDisplay;
}

int ListSettingDialog::patternItem(int row, int column)
{
    if (row < 1 || row > PatternCount || column < 1 || column > ColumnCount)
        return -1;
    return pattern[row - 1][column - 1];
}
