/*
 * Puts command text together from picker positions and finds the number of the result on show,
 * keeping no state of its own.
 */
#include "findcommand.h"

#include "database.h"
#include "datamodel.h"
#include "vocabulary.h"

namespace FindCommand
{

QString itemName(DataModel* model, int position)
{
    if (position <= 0 || model == nullptr)
        return QStringLiteral("All");
    return QString(model->itemHeaderChar(position));
}

// The logic index must follow the order of logicStrings(); an index it lacks adds no operator
// text.
QString comparison(DataModel* model, int position, int logic, const QString& value)
{
    return itemName(model, position) + logicStrings().value(logic) + value;
}

QString join(DataModel* model, int item1, int logic1, const QString& value1, int item2, int logic2,
    const QString& value2, const QString& connector)
{
    const QString first = comparison(model, item1, logic1, value1);
    if (value2.isEmpty())
        return first;
    return first + QLatin1Char(' ') + connector + QLatin1Char(' ')
        + comparison(model, item2, logic2, value2);
}

int shownSerial(DataModel* model)
{
    if (model == nullptr || model->database() == nullptr)
        return 0;
    // Turns count from 1. With findTurn() at 3, turn 2 holding number 4 gives 5, while turns 0 and
    // 4 give 0.
    const int shown = model->database()->getShowTurn();
    // Results count their serial numbers from 0; the user sees them from 1.
    return shown >= 1 && shown <= model->findTurn() ? model->findResultNumber(shown) + 1 : 0;
}

QString narrowed(int serial, const QString& command)
{
    return QStringLiteral("#") + QString::number(serial) + QStringLiteral(" AND (") + command
        + QLatin1Char(')');
}

} // namespace FindCommand
