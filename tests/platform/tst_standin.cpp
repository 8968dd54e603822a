/*
 * Exercises the StandIn functions on real combo boxes and font boxes, with values the box offers
 * and values it does not. Each test puts a value in with showChoice or showFont and reads it back
 * with keeps, kept, value, shownIndex or family. The box itself is passed to each call and is the
 * only state they share, so refilling it or picking another entry changes what they answer.
 */
#include "standin.h"
#include "testsupport.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QtTest>

// A box shows a stored value it cannot show through a stand-in and keeps it until the user
// picks another entry of that box.
class tst_StandIn : public QObject
{
    Q_OBJECT

private slots:
    void choices_data();
    void choices();
    void shownAgainForgetsTheOldEntry();
    void absentFamily();
    void longNameShortened();
};

void tst_StandIn::choices_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("standIn");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("keeps");
    QTest::newRow("offered") << 1 << 0 << QStringLiteral("b") << false;
    QTest::newRow("not offered, shown as the first")
        << -1 << 0 << QStringLiteral("97 (shown as a)") << true;
    QTest::newRow("not offered, nothing stands in")
        << -1 << -1 << QStringLiteral("97 (kept as stored)") << true;
    QTest::newRow("beyond the entries") << 7 << 0 << QStringLiteral("97 (shown as a)") << true;
}

void tst_StandIn::choices()
{
    QFETCH(int, index);
    QFETCH(int, standIn);
    QFETCH(QString, text);
    QFETCH(bool, keeps);
    QComboBox box;
    box.addItems({ "a", "b", "c" });
    StandIn::showChoice(&box, index, 97, QString(), standIn);
    QCOMPARE(box.currentText(), text);
    QCOMPARE(StandIn::keeps(&box), keeps);
    const auto offered = [](int i) { return i * 10; };
    // A kept value comes back as stored, 97, without being mapped. The "offered" row sits at index
    // 1 and goes through the lambda: 1 * 10 = 10.
    QCOMPARE(StandIn::value(&box, box.currentIndex(), offered).toInt(), keeps ? 97 : 10);
    QCOMPARE(StandIn::shownIndex(&box), keeps ? standIn : 1);
    // The offered entries keep their places; a pick replaces the kept value.
    QCOMPARE(box.itemText(2), QStringLiteral("c"));
    // Index 2 is still "c" even while a value is kept, so the pick maps to 2 * 10 = 20.
    box.setCurrentIndex(2);
    QVERIFY(!StandIn::keeps(&box));
    QCOMPARE(StandIn::value(&box, box.currentIndex(), offered).toInt(), 20);
}

void tst_StandIn::shownAgainForgetsTheOldEntry()
{
    QComboBox box;
    box.addItems({ "a", "b" });
    StandIn::showChoice(&box, -1, 97, QStringLiteral("Ninety-seven"));
    QCOMPARE(box.count(), 3);
    StandIn::showChoice(&box, -1, 98, QStringLiteral("Ninety-eight"));
    // Two offered entries and one for the kept value: the second call must replace the entry made
    // for 97, not add a fourth.
    QCOMPARE(box.count(), 3);
    QCOMPARE(StandIn::kept(&box).toInt(), 98);
    StandIn::showChoice(&box, 0, 0, QString());
    QCOMPARE(box.count(), 2);
    QVERIFY(!StandIn::keeps(&box));
    // A box filled anew has lost the entry: nothing is kept.
    StandIn::showChoice(&box, -1, 99, QString());
    box.clear();
    box.addItems({ "a", "b", "c" });
    // The entry for 99 stood at index 2 before the box was cleared. Selecting the same index again
    // must not make "c" pass for the kept value.
    box.setCurrentIndex(2);
    QVERIFY(!StandIn::keeps(&box));
}

void tst_StandIn::absentFamily()
{
    const QString absent = QStringLiteral("Vorn Absent Family Qx");
    QFontComboBox box;
    StandIn::showFont(&box, absent);
    QVERIFY2(box.currentText().startsWith(absent + QStringLiteral(" (shown as ")),
        qPrintable(box.currentText()));
    QCOMPARE(StandIn::family(&box), absent);
    // The label with its "shown as" part is display text and must not end up as a font family.
    QVERIFY(StandIn::shownFont(&box, 12).family() != box.currentText());
    QCOMPARE(StandIn::shownFont(&box, 12).pointSize(), 12);
    // A family the box lists as it is written is its own entry.
    const QString listed = box.itemText(box.count() - 1);
    StandIn::showFont(&box, listed);
    QVERIFY(!StandIn::keeps(&box));
    QCOMPARE(box.currentText(), listed);
    QVERIFY(!box.currentText().contains(absent));
}

void tst_StandIn::longNameShortened()
{
    const QString name(5000, QLatin1Char('x'));
    QComboBox box;
    box.addItem(QStringLiteral("a"));
    StandIn::showChoice(&box, -1, name, name, 0);
    // Only the label is cut; the kept value still has all 5000 characters.
    QVERIFY(box.currentText().size() < 100);
    QCOMPARE(StandIn::kept(&box).toString(), name);
    QCOMPARE(StandIn::label(QStringLiteral("%1 %2"), QStringLiteral("a")),
        QStringLiteral("%1 %2 (shown as a)"));
}

VORN_TEST_MAIN(tst_StandIn)
#include "tst_standin.moc"
