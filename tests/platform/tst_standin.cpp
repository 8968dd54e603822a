#include "standin.h"
#include "testsupport.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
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
    void numbers_data();
    void numbers();
    void fractions();
    void buttons_data();
    void buttons();
    void colours_data();
    void colours();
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
    QCOMPARE(StandIn::value(&box, box.currentIndex(), offered).toInt(), keeps ? 97 : 10);
    QCOMPARE(StandIn::shownIndex(&box), keeps ? standIn : 1);
    // The offered entries keep their places; a pick replaces the kept value.
    QCOMPARE(box.itemText(2), QStringLiteral("c"));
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
    QCOMPARE(box.count(), 3);
    QCOMPARE(StandIn::kept(&box).toInt(), 98);
    StandIn::showChoice(&box, 0, 0, QString());
    QCOMPARE(box.count(), 2);
    QVERIFY(!StandIn::keeps(&box));
    // A box filled anew has lost the entry: nothing is kept.
    StandIn::showChoice(&box, -1, 99, QString());
    box.clear();
    box.addItems({ "a", "b", "c" });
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
    QVERIFY(box.currentText().size() < 100);
    QCOMPARE(StandIn::kept(&box).toString(), name);
    QCOMPARE(StandIn::label(QStringLiteral("%1 %2"), QStringLiteral("a")),
        QStringLiteral("%1 %2 (shown as a)"));
}

void tst_StandIn::numbers_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("typed"); // -1: the user sets nothing
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("saysKept");
    QTest::addColumn<int>("stays");
    QTest::newRow("in range") << 40 << -1 << 40 << false << 40;
    QTest::newRow("above, untouched") << 997 << -1 << 100 << true << 997;
    QTest::newRow("below, untouched") << -5 << -1 << 0 << true << -5;
    QTest::newRow("above, set by the user") << 997 << 50 << 50 << false << 50;
    QTest::newRow("above, the user sets the top") << 997 << 99 << 99 << false << 99;
}

// A number box shows a number beyond its range at its nearest end and keeps it until the user
// sets one there.
void tst_StandIn::numbers()
{
    QFETCH(int, stored);
    QFETCH(int, typed);
    QFETCH(int, shown);
    QFETCH(bool, saysKept);
    QFETCH(int, stays);
    QSpinBox box;
    box.setRange(0, 100);
    box.setSuffix(QStringLiteral(" mm"));
    StandIn::showNumber(&box, stored);
    if (typed >= 0)
        box.setValue(typed);
    QCOMPARE(box.value(), shown);
    QCOMPARE(box.text().contains(QString::number(stored) + QStringLiteral(" kept")), saysKept);
    QCOMPARE(box.toolTip().isEmpty(), !saysKept);
    QVERIFY(box.suffix().startsWith(QStringLiteral(" mm")));
    QCOMPARE(StandIn::number(&box), stays);
    // Shown again in range: nothing kept from before.
    StandIn::showNumber(&box, 3);
    QCOMPARE(StandIn::number(&box), 3);
    QCOMPARE(box.suffix(), QStringLiteral(" mm"));
}

// A box of fractions alike: an interval of 99.7 s in a box that goes to 10 s.
void tst_StandIn::fractions()
{
    QDoubleSpinBox box;
    box.setDecimals(1);
    box.setRange(0.0, 10.0);
    StandIn::showNumber(&box, 99.7);
    QCOMPARE(box.value(), 10.0);
    QVERIFY(box.text().contains(QStringLiteral("99.7 kept")));
    QCOMPARE(StandIn::number(&box), 99.7);
    box.setValue(4.5);
    QCOMPARE(StandIn::number(&box), 4.5);
    QVERIFY(!box.text().contains(QStringLiteral("kept")));
}

void tst_StandIn::buttons_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("standIn");
    QTest::addColumn<int>("clicked"); // -1: the user checks none
    QTest::addColumn<int>("checked");
    QTest::addColumn<int>("stays");
    QTest::newRow("offered") << 1 << -1 << -1 << 1 << 1;
    QTest::newRow("not offered, none checked") << 997 << -1 << -1 << -1 << 997;
    QTest::newRow("not offered, run as the first") << 997 << 0 << -1 << 0 << 997;
    QTest::newRow("not offered, the user checks the stand-in's neighbour")
        << 997 << 0 << 2 << 2 << 2;
    QTest::newRow("not offered, the user checks one") << -3 << -1 << 1 << 1 << 1;
}

// A group of buttons keeps a stored value no button offers until the user checks one.
void tst_StandIn::buttons()
{
    QFETCH(int, stored);
    QFETCH(int, standIn);
    QFETCH(int, clicked);
    QFETCH(int, checked);
    QFETCH(int, stays);
    QWidget group;
    QList<QAbstractButton*> buttons;
    for (int i = 0; i < 3; ++i)
        buttons << new QRadioButton(QString::number(i), &group);
    buttons.at(2)->setChecked(true);
    StandIn::showButtons(buttons, stored, standIn);
    if (clicked >= 0)
        buttons.at(clicked)->click();
    for (int i = 0; i < 3; ++i)
        QCOMPARE(buttons.at(i)->isChecked(), i == checked);
    const bool kept = stays != checked;
    QCOMPARE(buttons.at(0)->toolTip().contains(QString::number(stored)), kept);
    QCOMPARE(StandIn::checkedButton(buttons), stays);
    // The group still keeps one checked once the user checks one.
    buttons.at(1)->click();
    buttons.at(0)->click();
    QVERIFY(!buttons.at(1)->isChecked());
    QCOMPARE(StandIn::checkedButton(buttons), 0);
}

void tst_StandIn::colours_data()
{
    QTest::addColumn<QColor>("stored");
    QTest::addColumn<QColor>("picked"); // invalid: OK without a pick
    QTest::addColumn<QColor>("answer"); // invalid: the stored colour stays
    const QColor red(255, 0, 0);
    const QColor halfRed(255, 0, 0, 128);
    const QColor halfBlue(0, 0, 255, 128);
    QTest::newRow("opaque, OK untouched") << red << QColor() << QColor();
    QTest::newRow("transparent, OK untouched") << halfRed << QColor() << QColor();
    QTest::newRow("no colour, OK untouched") << QColor() << QColor() << QColor();
    QTest::newRow("transparent, another picked") << halfRed << halfBlue << halfBlue;
    QTest::newRow("no colour, one picked") << QColor() << red << red;
}

// A colour chooser answers only a colour the user picked: OK without a pick keeps the stored
// one, even one it cannot show, and one with transparency comes back with it.
void tst_StandIn::colours()
{
    QFETCH(QColor, stored);
    QFETCH(QColor, picked);
    QFETCH(QColor, answer);
    QString title;
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QColorDialog*>(top);
            if (dialog == nullptr || !dialog->isVisible())
                continue;
            title = dialog->windowTitle();
            if (picked.isValid())
                dialog->setCurrentColor(picked);
            dialog->accept();
        }
    });
    const QColor got = StandIn::chooseColor(nullptr, stored, QStringLiteral("Colour"));
    QCOMPARE(got.isValid(), answer.isValid());
    if (answer.isValid())
        QCOMPARE(got.rgba(), answer.rgba());
    QCOMPARE(title.contains(QStringLiteral("cannot be shown")), !stored.isValid());
}

VORN_TEST_MAIN(tst_StandIn)
#include "tst_standin.moc"
