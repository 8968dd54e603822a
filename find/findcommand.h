#ifndef FINDCOMMAND_H
#define FINDCOMMAND_H

#include <QString>

class DataModel;

// Builds find commands from picked items, operators and values, as the guided dialogs
// compose them.
namespace FindCommand
{
// "All" for picker position 0, otherwise the item's letter.
QString itemName(DataModel* model, int position);
// Item name, operator and value with nothing between them.
QString comparison(DataModel* model, int position, int logic, const QString& value);
// The first comparison, then " <connector> " and the second one when its value is not empty.
// Values are taken as they are; quote them with makeFindString first.
QString join(DataModel* model, int item1, int logic1, const QString& value1, int item2, int logic2,
    const QString& value2, const QString& connector);
// The serial number of the find result shown now, 0 when none is shown.
int shownSerial(DataModel* model);
// "#<serial> AND (<command>)", the text of a find narrowed down from result <serial>.
QString narrowed(int serial, const QString& command);
} // namespace FindCommand

#endif
