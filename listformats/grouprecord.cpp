/*
 * Steps through the data file at most once, comparing item 8 of each readable record with a key
 * made of the language character and the first character of the group's name.
 */
#include "grouprecord.h"

#include "datamodel.h"

int nextRecordOfGroup(DataModel* model, int groupRow, bool alphabetical, int current)
{
    const int count = model ? model->recordNumber() : 0;
    if (groupRow < 0)
        groupRow = 0;
    const QString name = model ? model->groupString(groupRow) : QString();
    if (name.isEmpty())
        return 0;
    const QChar language = alphabetical ? DataModel::alphabetical() : DataModel::nonAlphabetical();
    const QString key = QString(language) + name.at(0);
    const int start = current >= 1 && current <= count ? current : 0;
    int record = start;
    for (int visited = 0; visited < count; ++visited) {
        // With 5 records, 5 is followed by 1; a start of 0 begins at record 1.
        record = record % count + 1;
        if (record == start)
            break;
        tagDataItems items;
        model->clearItems(&items, PlainAccess);
        if (model->getRecord(record, &items) != 0)
            continue;
        if (items.item[8] == key)
            return record;
    }
    return 0;
}
