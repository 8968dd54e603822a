/*
 * Checks that Today::date() follows the system clock until Today::set() pins a date, and that an
 * invalid QDate hands it back to the clock. cleanup() clears any pin after each test.
 */
#include "testsupport.h"
#include "today.h"

class TestToday : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Today::set(QDate()); }
    void followsTheClock();
    void pinnedDateWins();
};

void TestToday::followsTheClock()
{
    // Read around the call so that a midnight in between cannot fail the test.
    const QDate before = QDate::currentDate();
    const QDate today = Today::date();
    const QDate after = QDate::currentDate();
    QVERIFY(today == before || today == after);
    QCOMPARE(Today::date(), Today::date());
}

void TestToday::pinnedDateWins()
{
    const QDate clock = Today::date();
    Today::set(QDate(2001, 2, 3));
    QCOMPARE(Today::date(), QDate(2001, 2, 3));
    Today::set(QDate(1999, 12, 31));
    QCOMPARE(Today::date(), QDate(1999, 12, 31));
    Today::set(QDate());
    const QDate now = Today::date();
    // One day more is allowed because midnight may fall between the two readings.
    QVERIFY(now == clock || now == clock.addDays(1));
}

VORN_TEST_GUILESS_MAIN(TestToday)
#include "tst_today.moc"
