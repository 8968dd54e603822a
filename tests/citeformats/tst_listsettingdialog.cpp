/*
 * Checks how the list's column setting is read from the INI file, shown in the dialog's five boxes
 * and written back. The file holds a current and a previous setting, each with item ids, widths
 * and an ID flag; OK moves the old current one to previous, and the Previous button swaps the two.
 * Tests either write the INI text by hand or go through the dialog, then look at the raw text or
 * at getDisplaySettings(). The character width and header width given in initTestCase() are shared
 * by all tests, and the expected pixel widths depend on them.
 */
#include "datamodel.h"
#include "listsettingdialog.h"
#include "settings.h"

#include <QTemporaryDir>
#include <QtTest>
#include "testsupport.h"

class tst_ListSettingDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void defaultSetting();
    void numberColumnWidth_data();
    void numberColumnWidth();
    void storedWidths();
    void storedListEntries_data();
    void storedListEntries();
    void previousIdFlag();
    void dialogShowsSetting();
    void patterns_data();
    void patterns();
    void okStoresBoxes();
    void previousSettingExchanges();
    void cancelStoresNothing();

private:
    QString iniText() const;
    void writeIni(const QByteArray& text) const;
    QStringList boxTexts(ListSettingDialog& dialog) const;

    QTemporaryDir home;
    // Set once in initTestCase(); init() empties this folder before each test, so no stored
    // setting passes from one test to the next.
    QString settingsFolder;
};

void tst_ListSettingDialog::initTestCase()
{
    QVERIFY(home.isValid());
    settingsFolder = home.filePath(QStringLiteral(".vorn"));
    Settings::setInitialDir(settingsFolder, home.filePath(QStringLiteral("vorndata")));
    // With a character width of 7 the default widths 140, 56 and 490 stand for 20, 8 and 70
    // characters. A test that passes other numbers has to put these back.
    ListSettingDialog::initailizeListSetting(7, 50);
}

void tst_ListSettingDialog::init()
{
    QDir(settingsFolder).removeRecursively();
    QVERIFY(QDir().mkpath(settingsFolder));
}

// Gives an empty string when the file cannot be opened, so a file that does not exist yet compares
// equal to an empty one.
QString tst_ListSettingDialog::iniText() const
{
    QFile file(Settings::programFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Replaces the whole file. A failing QVERIFY here leaves only this helper; the calling test is
// marked as failed but runs on.
void tst_ListSettingDialog::writeIni(const QByteArray& text) const
{
    QFile file(Settings::programFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QStringList tst_ListSettingDialog::boxTexts(ListSettingDialog& dialog) const
{
    return { dialog.item1Box->currentText(), dialog.item2Box->currentText(),
        dialog.item3Box->currentText(), dialog.item4Box->currentText(),
        dialog.item5Box->currentText() };
}

void tst_ListSettingDialog::defaultSetting()
{
    // The caller supplies room for five entries in both arrays. The return value is the width of
    // the number column, separate from the five.
    int items[5];
    int widths[5];
    QCOMPARE(ListSettingDialog::getDisplaySettings(items, widths, false), 50);
    // Ids 23, 4 and 15 are shown as First Author, Year and Title; -1 marks an unused column, whose
    // width is 0.
    QCOMPARE(QVector<int>(items, items + 5), (QVector<int> { 23, 4, 15, -1, -1 }));
    QCOMPARE(QVector<int>(widths, widths + 5), (QVector<int> { 140, 56, 490, 0, 0 }));
    QCOMPARE(ListSettingDialog::getUseIdForDisplay(false), false);
    QCOMPARE(ListSettingDialog::displayItemList().size(), 25);
    QCOMPARE(ListSettingDialog::displayItemList().value(4), 15);
    QCOMPARE(ListSettingDialog::displayItemList().value(24), 28);
}

void tst_ListSettingDialog::numberColumnWidth_data()
{
    QTest::addColumn<int>("metric");
    QTest::addColumn<int>("header");
    QTest::addColumn<int>("expected");
    // The number column takes the larger of the header width and seven characters: 7 * 7 = 49
    // loses to 50, while 8 * 7 = 56 wins.
    QTest::newRow("header wider") << 7 << 50 << 50;
    QTest::newRow("seven characters wider") << 8 << 50 << 56;
}

void tst_ListSettingDialog::numberColumnWidth()
{
    QFETCH(int, metric);
    QFETCH(int, header);
    QFETCH(int, expected);
    ListSettingDialog::initailizeListSetting(metric, header);
    int items[5];
    int widths[5];
    const int width = ListSettingDialog::getDisplaySettings(items, widths, false);
    // Put back before the comparisons, because a failing QCOMPARE returns at once and would leave
    // the other metric to later tests.
    ListSettingDialog::initailizeListSetting(7, 50);
    QCOMPARE(width, expected);
    // Initializing again must not add the items a second time.
    QCOMPARE(ListSettingDialog::displayItemList().size(), 25);
}

void tst_ListSettingDialog::storedWidths()
{
    int widths[5] = { 100, 50, 300, 0, 0 };
    ListSettingDialog::setDisplaySettings(widths);
    QVERIFY(iniText().contains(QStringLiteral("width=100, 50, 300, 0, 0")));
    int items[5];
    int read[5];
    ListSettingDialog::getDisplaySettings(items, read, false);
    QCOMPARE(QVector<int>(read, read + 5), (QVector<int> { 100, 50, 300, 0, 0 }));
    QCOMPARE(QVector<int>(items, items + 5), (QVector<int> { 23, 4, 15, -1, -1 }));
    // The previous setting still has its default widths, so setDisplaySettings() wrote to the
    // current one only.
    ListSettingDialog::getDisplaySettings(items, read, true);
    QCOMPARE(QVector<int>(read, read + 5), (QVector<int> { 140, 56, 490, 0, 0 }));
}

void tst_ListSettingDialog::storedListEntries_data()
{
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<QVector<int>>("expected");
    // Only five columns exist, so the sixth entry is dropped.
    QTest::newRow("six entries") << QByteArray("3, 4, 5, 6, 7, 8")
                                 << QVector<int> { 3, 4, 5, 6, 7 };
    // An entry that is no number becomes 0 and keeps its place; the ones after it do not move up.
    QTest::newRow("not a number") << QByteArray("x, 4, 5, 6, 7") << QVector<int> { 0, 4, 5, 6, 7 };
    // A short list, as a hand-edited file may hold, keeps the defaults for the rest.
    QTest::newRow("two entries") << QByteArray("3, 5") << QVector<int> { 3, 5, 15, -1, -1 };
}

void tst_ListSettingDialog::storedListEntries()
{
    QFETCH(QByteArray, fields);
    QFETCH(QVector<int>, expected);
    // QSettings writes the slash inside a key as a backslash in an INI file, so this is the key
    // current/fields.
    writeIni("[display]\ncurrent\\fields=" + fields + "\n");
    int items[5];
    int widths[5];
    ListSettingDialog::getDisplaySettings(items, widths, false);
    QCOMPARE(QVector<int>(items, items + 5), expected);
}

void tst_ListSettingDialog::previousIdFlag()
{
    // The two flags differ so that a mix-up of previous and current would show.
    // useIdForDisplayFlag() then follows whichever of them was read last.
    writeIni("[display]\nprevious\\idDisplay=true\ncurrent\\idDisplay=false\n");
    QCOMPARE(ListSettingDialog::getUseIdForDisplay(true), true);
    QCOMPARE(ListSettingDialog::useIdForDisplayFlag(), true);
    QCOMPARE(ListSettingDialog::getUseIdForDisplay(false), false);
    QCOMPARE(ListSettingDialog::useIdForDisplayFlag(), false);
}

void tst_ListSettingDialog::dialogShowsSetting()
{
    DataModel model;
    ListSettingDialog dialog;
    dialog.startListSetting(&model);
    QCOMPARE(boxTexts(dialog),
        (QStringList { "First Author", "Year", "Title", "==nothing==", "==nothing==" }));
    // Index 0 is the prompt, so pattern n sits at index n, which the pattern tests use directly.
    QCOMPARE(
        dialog.displayPatternBox->currentText(), QStringLiteral("== Select a typical pattern=="));
    QCOMPARE(
        dialog.displayPatternBox->itemText(3), QStringLiteral("3: First Author - Year - Source"));
    QCOMPARE(
        dialog.displayPatternBox->itemText(1), QStringLiteral("1: First Author - Year - Title"));
    QVERIFY(!dialog.useIdForDisplayBox->isChecked());
}

void tst_ListSettingDialog::patterns_data()
{
    QTest::addColumn<int>("pattern");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("3") << 3
                       << QStringList { "First Author", "Year", "Source",
                              "==nothing==", "==nothing==" };
    QTest::newRow("4") << 4
                       << QStringList { "First Author", "Year", "Memo",
                              "==nothing==", "==nothing==" };
    QTest::newRow("5") << 5
                       << QStringList { "First Author", "Year", "Source", "Title", "==nothing==" };
}

void tst_ListSettingDialog::patterns()
{
    QFETCH(int, pattern);
    QFETCH(QStringList, expected);
    DataModel model;
    ListSettingDialog dialog;
    dialog.startListSetting(&model);
    // Choosing a pattern fills the five boxes at once, without OK.
    dialog.displayPatternBox->setCurrentIndex(pattern);
    QCOMPARE(boxTexts(dialog), expected);
    dialog.setDefault();
    QCOMPARE(boxTexts(dialog),
        (QStringList { "First Author", "Year", "Title", "==nothing==", "==nothing==" }));
}

// A stored item that is not offered is shown as one and kept: ticking "use ID" leaves the
// column as it was; the old current setting becomes the previous one, read with its own
// defaults.
void tst_ListSettingDialog::okStoresBoxes()
{
    // Item 1 is not among the offered ones. No widths are stored, so those expected below come
    // from the model or from defaults.
    writeIni("[display]\ncurrent\\fields=1, 4, 3, -1, -1\n");
    DataModel model;
    ListSettingDialog dialog;
    dialog.startListSetting(&model);
    QCOMPARE(boxTexts(dialog).first(), model.itemHeader(1) + QStringLiteral(" (kept as stored)"));
    dialog.useIdForDisplayBox->setChecked(true);
    dialog.okButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const QString ini = iniText();
    QVERIFY2(ini.contains(QStringLiteral("current\\fields=1, 4, 3, -1, -1")), qPrintable(ini));
    // OK works out widths from the model's character counts: at 7 per character, 84 is 12
    // characters and 280 is 40.
    QVERIFY2(ini.contains(QStringLiteral("current\\width=%1, 84, 280, 0, 0")
                              .arg(model.itemWidth(1) * ListSettingDialog::averageCharWidth())),
        qPrintable(ini));
    QVERIFY(ini.contains(QStringLiteral("current\\idDisplay=true")));
    QVERIFY(ini.contains(QStringLiteral("previous\\fields=1, 4, 3, -1, -1")));
    // The old setting had no stored widths, so defaults are written for it. The second one is 280
    // here, not the 56 that getDisplaySettings() gives.
    QVERIFY(ini.contains(QStringLiteral("previous\\width=140, 280, 490, 0, 0")));

    // Picking another item in that box replaces it; the kept entry stays offered.
    ListSettingDialog again;
    again.startListSetting(&model);
    again.item1Box->setCurrentIndex(1);
    again.okButton->click();
    QVERIFY2(iniText().contains(QStringLiteral("current\\fields=23, 4, 3, -1, -1")),
        qPrintable(iniText()));
    QVERIFY(ini.contains(QStringLiteral("previous\\idDisplay=false")));
    QVERIFY(ListSettingDialog::useIdForDisplayFlag());
}

void tst_ListSettingDialog::previousSettingExchanges()
{
    // Widths that differ from every default, so that they can be recognized after moving to
    // previous and back.
    int dragged[5] = { 150, 60, 400, 0, 0 };
    ListSettingDialog::setDisplaySettings(dragged);
    DataModel model;
    {
        ListSettingDialog dialog;
        dialog.startListSetting(&model);
        // Pattern 4 puts Memo in the third column. Its OK pushes the dragged widths into the
        // previous setting.
        dialog.displayPatternBox->setCurrentIndex(4);
        dialog.okButton->click();
    }
    {
        ListSettingDialog dialog;
        dialog.startListSetting(&model);
        // This button stores the exchange and accepts the dialog by itself; OK is not needed.
        dialog.prevButton->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    int items[5];
    int widths[5];
    ListSettingDialog::getDisplaySettings(items, widths, false);
    QCOMPARE(QVector<int>(items, items + 5), (QVector<int> { 23, 4, 15, -1, -1 }));
    QCOMPARE(QVector<int>(widths, widths + 5), (QVector<int> { 150, 60, 400, 0, 0 }));
    ListSettingDialog::getDisplaySettings(items, widths, true);
    QCOMPARE(QVector<int>(items, items + 5), (QVector<int> { 23, 4, 10, -1, -1 }));
    // The pattern's setting is now the previous one, with model widths of 20, 12 and 30 characters
    // times 7. The dragged 60 for Year was not carried over to it.
    QCOMPARE(QVector<int>(widths, widths + 5), (QVector<int> { 140, 84, 210, 0, 0 }));
}

void tst_ListSettingDialog::cancelStoresNothing()
{
    DataModel model;
    ListSettingDialog dialog;
    dialog.startListSetting(&model);
    // Taken after the dialog has started, so the comparison covers just the pattern choice and
    // Cancel.
    const QString before = iniText();
    dialog.displayPatternBox->setCurrentIndex(3);
    dialog.cancelButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(iniText(), before);
}

VORN_TEST_MAIN(tst_ListSettingDialog)
#include "tst_listsettingdialog.moc"
