#include "testsupport.h"
#include "windowgeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtTest>

// Stored window sizes and positions held to the screen's available area.
class tst_WindowGeometry : public QObject
{
    Q_OBJECT

private slots:
    void sizes_data();
    void sizes();
    void geometry_data();
    void geometry();
    void placedWindowStaysOnScreen();
};

void tst_WindowGeometry::sizes_data()
{
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("expected");
    // An area of 1000 by 700; the fallback is 500 by 400.
    QTest::newRow("fits") << QSize(600, 300) << QSize(600, 300);
    QTest::newRow("whole area") << QSize(1000, 700) << QSize(1000, 700);
    QTest::newRow("huge") << QSize(30000, 30000) << QSize(1000, 700);
    QTest::newRow("too wide") << QSize(5000, 300) << QSize(1000, 300);
    QTest::newRow("largest int") << QSize(INT_MAX, INT_MAX) << QSize(1000, 700);
    QTest::newRow("unreadable") << QSize() << QSize(500, 400);
    QTest::newRow("zero") << QSize(0, 0) << QSize(500, 400);
    QTest::newRow("negative") << QSize(-30000, 200) << QSize(500, 400);
}

void tst_WindowGeometry::sizes()
{
    QFETCH(QSize, stored);
    const QRect area(0, 30, 1000, 700);
    QTEST(boundedSize(stored, QSize(500, 400), area), "expected");
    // A fallback larger than the area is held too.
    QCOMPARE(boundedSize(QSize(), QSize(4000, 4000), area), QSize(1000, 700));
}

void tst_WindowGeometry::geometry_data()
{
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("expected");
    // An area from (0, 30) to (999, 729), below a panel.
    QTest::newRow("inside") << QPoint(100, 100) << QSize(500, 400) << QRect(100, 100, 500, 400);
    QTest::newRow("touching the edges")
        << QPoint(500, 330) << QSize(500, 400) << QRect(500, 330, 500, 400);
    // Enough of the window fits where it was left: it stays there, cut at the edge.
    QTest::newRow("hanging over") << QPoint(700, 400) << QSize(500, 400)
                                  << QRect(700, 400, 300, 330);
    // Too little would show: the window comes back whole.
    QTest::newRow("nearly off") << QPoint(950, 700) << QSize(500, 400) << QRect(500, 330, 500, 400);
    QTest::newRow("far off") << QPoint(30000, 30000) << QSize(500, 400)
                             << QRect(500, 330, 500, 400);
    QTest::newRow("far off, largest int")
        << QPoint(INT_MAX, INT_MAX) << QSize(500, 400) << QRect(500, 330, 500, 400);
    QTest::newRow("left of the screen")
        << QPoint(-30000, 100) << QSize(500, 400) << QRect(0, 100, 500, 400);
    QTest::newRow("under the panel")
        << QPoint(100, 0) << QSize(500, 400) << QRect(100, 30, 500, 400);
    QTest::newRow("smallest int") << QPoint(INT_MIN, INT_MIN) << QSize(500, 400)
                                  << QRect(0, 30, 500, 400);
    QTest::newRow("as large as the area")
        << QPoint(30000, -5) << QSize(30000, 30000) << QRect(0, 30, 1000, 700);
    QTest::newRow("small window near the edge")
        << QPoint(940, 690) << QSize(50, 30) << QRect(940, 690, 50, 30);
    QTest::newRow("small window over the edge")
        << QPoint(970, 710) << QSize(50, 30) << QRect(950, 700, 50, 30);
}

void tst_WindowGeometry::geometry()
{
    QFETCH(QPoint, stored);
    QFETCH(QSize, size);
    const QRect area(0, 30, 1000, 700);
    const QRect placed = boundedGeometry(stored, size, area);
    QTEST(placed, "expected");
    QVERIFY(area.contains(placed));
}

// A window given a huge stored size far off the screen opens on it, no larger than it.
void tst_WindowGeometry::placedWindowStaysOnScreen()
{
    const QRect area = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    QWidget window;
    placeWindow(&window, QPoint(-40000, 40000), QSize(30000, 30000), QSize(500, 400));
    window.show();
    // Placed by its frame's corner; the frame itself is the platform's.
    QVERIFY(area.contains(QRect(window.pos(), window.size())));
    QCOMPARE(window.size(), area.size());

    QWidget unreadable;
    placeWindow(&unreadable, QPoint(100, 100), QSize(), QSize(300, 200));
    QCOMPARE(unreadable.size(), QSize(300, 200).boundedTo(area.size()));
}

VORN_TEST_MAIN(tst_WindowGeometry)
#include "tst_windowgeometry.moc"
