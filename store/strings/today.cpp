#include "today.h"

static QDate& pinnedDate()
{
    static QDate pinned;
    return pinned;
}

QDate Today::date()
{
    return pinnedDate().isValid() ? pinnedDate() : QDate::currentDate();
}

void Today::set(const QDate& date)
{
    pinnedDate() = date;
}
