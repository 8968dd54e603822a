#include "listdisplaysettings.h"

#include "settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace
{

QList<int> displayItems;
int metricWidth = 7;
int numberWidth = 50;
bool useIdForDisplay = false;

// The typical patterns name the offered Title (15) where they mean the title, so that
// choosing one fills every column it names.
const int pattern[ListDisplaySettings::PatternCount][ListDisplaySettings::ColumnCount]
    = { { 23, 4, 15, -1, -1 }, { 24, 4, 15, -1, -1 }, { 23, 4, 3, -1, -1 }, { 23, 4, 10, -1, -1 },
          { 23, 4, 3, 15, -1 } };

const int defaultFields[ListDisplaySettings::ColumnCount] = { 23, 4, 15, -1, -1 };
// Default widths in average characters of the list font; the dialog's OK reads a missing
// current width with 40 for the second column.
const int defaultWidths[ListDisplaySettings::ColumnCount] = { 20, 8, 70, 0, 0 };
const int okDefaultWidths[ListDisplaySettings::ColumnCount] = { 20, 40, 70, 0, 0 };
// Positions in displayItems of the default columns.
const int defaultPositions[ListDisplaySettings::ColumnCount] = { 1, 3, 4, 0, 0 };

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
    for (int i = 0; i < ListDisplaySettings::ColumnCount; ++i)
        list << QString::number(values[i]);
    return list;
}

QStringList pixelList(const int* characters)
{
    int pixels[ListDisplaySettings::ColumnCount];
    for (int i = 0; i < ListDisplaySettings::ColumnCount; ++i)
        pixels[i] = characters[i] * metricWidth;
    return numberList(pixels);
}

// A hand-edited list may be short; its missing entries take the defaults.
void readList(const QStringList& stored, const QStringList& defaults, int* out)
{
    for (int i = 0; i < ListDisplaySettings::ColumnCount; ++i)
        out[i] = (i < stored.size() ? stored.at(i) : defaults.at(i)).trimmed().toInt();
}

} // namespace

void ListDisplaySettings::initialize(int averageCharWidth, int headerWidth)
{
    metricWidth = averageCharWidth;
    numberWidth = headerWidth;
    displayItems = { -1, 23, 24, 4, 15, 13, 3, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 19, 20, 21,
        22, 17, 27, 28 };
}

int ListDisplaySettings::getDisplaySettings(int* items, int* widths, bool previous, bool carried)
{
    const QStringList fieldDefaults = numberList(defaultFields);
    const QStringList widthDefaults = pixelList(defaultWidths);
    Settings settings;
    const QString g = group(previous);
    const auto get = [&](const QString& key, const QStringList& defaults) {
        return (carried ? settings.peek(g, key, defaults) : settings.read(g, key, defaults))
            .toStringList();
    };
    readList(get(fieldsKey, fieldDefaults), fieldDefaults, items);
    readList(get(widthKey, widthDefaults), widthDefaults, widths);
    // A damaged width would push the other columns off any screen; it takes the default.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int widest = screen != nullptr ? std::max(screen->virtualGeometry().width(), 640) : 4096;
    for (int i = 0; i < ColumnCount; ++i) {
        if (widths[i] < 0 || widths[i] > widest)
            widths[i] = defaultWidths[i] * metricWidth;
    }
    return std::max(7 * metricWidth, numberWidth);
}

void ListDisplaySettings::setDisplaySettings(int* widths, bool byUser)
{
    Settings settings;
    if (byUser)
        settings.write(group(false), widthKey, numberList(widths));
    else
        settings.writeSetByProgram(group(false), widthKey, numberList(widths));
}

bool ListDisplaySettings::getUseIdForDisplay(bool previous)
{
    Settings settings;
    useIdForDisplay = settings.read(group(previous), idKey, false).toBool();
    return useIdForDisplay;
}

QList<int> ListDisplaySettings::displayItemList()
{
    return displayItems;
}

int ListDisplaySettings::averageCharWidth()
{
    return metricWidth;
}

bool ListDisplaySettings::useIdForDisplayFlag()
{
    return useIdForDisplay;
}

int ListDisplaySettings::patternItem(int row, int column)
{
    if (row < 1 || row > PatternCount || column < 1 || column > ColumnCount)
        return -1;
    return pattern[row - 1][column - 1];
}

int ListDisplaySettings::defaultPosition(int column)
{
    return column < 1 || column > ColumnCount ? 0 : defaultPositions[column - 1];
}

void ListDisplaySettings::store(const QStringList& fields, const QStringList& widths, bool useId)
{
    Settings settings;
    const QString current = group(false);
    const QString previous = group(true);
    // The current values go to the previous ones as the file holds them; the current ones
    // are then laid on it value by value (what the dialog read stays the base).
    settings.write(
        previous, fieldsKey, settings.peek(current, fieldsKey, numberList(defaultFields)));
    settings.write(
        previous, widthKey, settings.peek(current, widthKey, pixelList(okDefaultWidths)));
    settings.write(previous, idKey, settings.peek(current, idKey, false).toBool());
    settings.write(current, fieldsKey, fields);
    settings.write(current, widthKey, widths);
    settings.write(current, idKey, useId);
    settings.save();
    // What the file holds now, another program's changes with it.
    useIdForDisplay = settings.read(current, idKey, false).toBool();
}

void ListDisplaySettings::exchange(const QStringList& fields, const QStringList& widths, bool useId)
{
    const bool previousId = getUseIdForDisplay(true);
    int items[ColumnCount];
    int previousWidths[ColumnCount];
    getDisplaySettings(items, previousWidths, true);
    Settings settings;
    settings.write(group(true), fieldsKey, fields);
    settings.write(group(true), widthKey, widths);
    settings.write(group(true), idKey, useId);
    settings.write(group(false), fieldsKey, numberList(items));
    settings.write(group(false), widthKey, numberList(previousWidths));
    settings.write(group(false), idKey, previousId);
}
