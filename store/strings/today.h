#ifndef TODAY_H
#define TODAY_H

#include <QDate>

// Today's date for everything that stamps or compares dates; tests can pin it.
class Today {
public:
    static QDate date();
    static void set(const QDate& date); // an invalid date returns to the clock
};

#endif
