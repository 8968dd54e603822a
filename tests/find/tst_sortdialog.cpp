/*
 * Checks how SortDialog keeps three shared sort choices, for the data, the selection and the
 * reference list, and how the dialog edits them. A choice is loaded when it is first asked for,
 * one of the start functions shows it in the boxes, and OK saves it and, for a data file, sorts
 * the records. The choices are static and outlive the dialogs, so init and cleanup reset them
 * around each test. The dialog tests often write the settings file directly, open a dialog, click
 * a button and then look at the file, the shared choice and the order of the years.
 */
#include "../store/limitedwrites.h"
#include "datamodel.h"
#include "findfixture.h"
#include "messages.h"
#include "settings.h"
#include "sortdialog.h"
#include "standin.h"
#include "testsupport.h"

#include <QtTest>

// The sort choices, their settings and the data sort of the sort dialog.
class tst_SortDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void settingsRoundTrip_data();
    void settingsRoundTrip();
    void iniFileAtPath();
    void fullDiskKeepsSettingsFile();
    void oddSettingsValues_data();
    void oddSettingsValues();
    void keptKeyAndEveryOpeningRead();
    void emptySettingsShowDefaults();
    void keyTableBoxes();
    void compaction_data();
    void compaction();
    void typedRange_data();
    void typedRange();
    void currentRange_data();
    void currentRange();
    void rangeSortLeavesOtherRows();
    void currentRecnumFollowsRecord();
    void oneRecordAndNoRecords();
    void cancelPutsChoiceBack_data();
    void cancelPutsChoiceBack();
    void autoSaveTick();

private:
    QString createFile(const QString& name, const QStringList& years);
    static QList<int> years(DataModel& model);

    QTemporaryDir* folder = nullptr;
    QList<Messages::Request> told;
};

namespace
{

using Selector = tagSortOption* (*)();

// Gives the function rather than the set, so that a test can ask again after resetOptions and see
// the choice loaded anew. Numbers other than 0 and 1 give the reference list.
Selector selector(int which)
{
    if (which == 0)
        return &SortDialog::routineFormat;
    if (which == 1)
        return &SortDialog::selectFormat;
    return &SortDialog::listFormat;
}

// Reads through a QSettings of its own instead of the Settings class, so a test sees what was
// really stored. A missing key gives an invalid QVariant, which tests look for with isValid().
QVariant rawSetting(const QString& key)
{
    QSettings file(Settings::programFilePath(), QSettings::IniFormat);
    return file.value(key);
}

// The QSettings ends with the function, and its destructor writes the value out for the next
// reader.
void writeRaw(const QString& key, const QVariant& value)
{
    QSettings file(Settings::programFilePath(), QSettings::IniFormat);
    file.setValue(key, value);
}

// The fixed arrays become lists, so that QCOMPARE checks the three keys together and prints them
// on a failure.
QList<int> keysOf(const tagSortOption* set)
{
    return { set->targets[0], set->targets[1], set->targets[2] };
}

QList<bool> directionsOf(const tagSortOption* set)
{
    return { set->reversed[0], set->reversed[1], set->reversed[2] };
}

} // namespace

void tst_SortDialog::initTestCase()
{
    Messages::setHandler([this](const Messages::Request& request) {
        told << request;
        return QMessageBox::Ok;
    });
}

void tst_SortDialog::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    QVERIFY(FindFixture::setUp(*folder));
    SortDialog::resetOptions();
    told.clear();
}

void tst_SortDialog::cleanup()
{
    SortDialog::resetOptions();
    delete folder;
    folder = nullptr;
}

// One record per year, in the given order; titles "T1", "T2", ... in the same order.
QString tst_SortDialog::createFile(const QString& name, const QStringList& yearList)
{
    QVector<FindFixture::Row> rows;
    for (int k = 0; k < yearList.size(); ++k)
        rows.append({ QStringLiteral("Author%1 A").arg(k + 1), QStringLiteral("T%1").arg(k + 1),
            yearList.at(k), QStringLiteral("k") });
    // This model closes the file again, because the tests open it with a model of their own. An
    // empty list of years makes a file without records, and a failure gives an empty path.
    DataModel model;
    if (!FindFixture::createFile(model, folder->filePath(name), rows))
        return QString();
    model.closeDatabase();
    return folder->filePath(name);
}

QList<int> tst_SortDialog::years(DataModel& model)
{
    QList<int> list;
    // Records are counted from 1 and read in the order they have now, so the list shows the
    // outcome of a sort. Item 4 is the year, the same number the sort keys use for it.
    for (int row = 1; row <= model.recordNumber(); ++row) {
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        model.getRecord(row, &record);
        list << record.item[4].toInt();
    }
    return list;
}

void tst_SortDialog::settingsRoundTrip_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("category");
    QTest::newRow("data sort") << 0 << "outputFormat";
    QTest::newRow("selection") << 1 << "select";
    QTest::newRow("reference list") << 2 << "listFormat";
}

void tst_SortDialog::settingsRoundTrip()
{
    QFETCH(int, which);
    QFETCH(QString, category);
    // Asking for the set loads it, and with nothing stored it holds the defaults 25, 4, 7.
    tagSortOption* set = selector(which)();
    QVERIFY(set->loaded);
    QCOMPARE(keysOf(set), QList<int>({ 25, 4, 7 }));
    // 0 is a real key, the record ID, while -1 means no key. Both have to come back from the file
    // as they were.
    set->targets[0] = 13;
    set->targets[1] = 0;
    set->targets[2] = -1;
    set->reversed[1] = true;
    set->caseSensitive = 1;
    // Unlike iniFileAtPath, this test calls no setCategory: asking for the set was enough for its
    // category to be written.
    QVERIFY(SortDialog::writeSettings(QString()));
    const QString prefix = category + QStringLiteral("/sort/");
    QCOMPARE(rawSetting(prefix + "targets").toStringList(), QStringList({ "13", "0", "-1" }));
    QCOMPARE(rawSetting(prefix + "reversed").toStringList(), QStringList({ "0", "1", "0" }));
    QCOMPARE(rawSetting(prefix + "caseSensitive").toInt(), 1);
    QCOMPARE(rawSetting(prefix + "sortAutoSave").toBool(), false);

    // A fresh process reads the same choice; the other categories keep their defaults.
    SortDialog::resetOptions();
    tagSortOption* again = selector(which)();
    QCOMPARE(keysOf(again), QList<int>({ 13, 0, -1 }));
    QCOMPARE(directionsOf(again), QList<bool>({ false, true, false }));
    QCOMPARE(again->caseSensitive, 1);
    // Looks at a different category in each data row; for 2 the remainder wraps round to 0.
    QCOMPARE(keysOf(selector((which + 1) % 3)()), QList<int>({ 25, 4, 7 }));
}

void tst_SortDialog::iniFileAtPath()
{
    const QString path = folder->filePath(QStringLiteral("list.fmt"));
    // The pointer stays good through the reads below, because readSettings fills the shared set in
    // place.
    tagSortOption* set = SortDialog::listFormat();
    set->targets[0] = 4;
    set->targets[1] = 13;
    set->targets[2] = 15;
    set->reversed[0] = true;
    SortDialog::setCategory(QStringLiteral("listFormat"));
    QVERIFY(SortDialog::writeSettings(path));
    QSettings file(path, QSettings::IniFormat);
    QCOMPARE(
        file.value("listFormat/sort/targets").toStringList(), QStringList({ "4", "13", "15" }));
    // The program's settings were not touched.
    QVERIFY(!rawSetting("listFormat/sort/targets").isValid());

    // A path is always read, even over a loaded choice.
    set->targets[0] = 7;
    SortDialog::readSettings(path);
    QCOMPARE(keysOf(set), QList<int>({ 4, 13, 15 }));
    QVERIFY(set->reversed[0]);
    // An empty path leaves a loaded choice alone.
    set->targets[0] = 7;
    SortDialog::readSettings(QString());
    QCOMPARE(set->targets[0], 7);
}

// Sort > OK on a nearly full disk: the settings file stays whole and the failure is told.
void tst_SortDialog::fullDiskKeepsSettingsFile()
{
    // An entry that has nothing to do with sorting, so the test can see that a failed save does
    // not take the rest of the file with it.
    writeRaw(QStringLiteral("files/recentFiles"), QStringList { "/a.ref", "/b.ref" });
    const QString path = Settings::programFilePath();
    const QByteArray before = TestSupport::readAll(path);
    QVERIFY(before.contains("/b.ref"));
    SortDialog::routineFormat()->targets[0] = 13;
    // The size of the new file, saved in a child with room, then the old file back.
    QCOMPARE(runWithFileLimit(
                 qint64(1) << 30, [] { return SortDialog::writeSettings(QString()) ? 1 : 0; }),
        1);
    const qint64 full = TestSupport::readAll(path).size();
    QVERIFY(full > before.size());
    QVERIFY(TestSupport::writeAll(path, before));
    // Writing a value this program saved already is no change: each save below writes one it
    // has not. The size of the file once that one value is laid on the old file.
    SortDialog::routineFormat()->targets[0] = 14;
    QCOMPARE(runWithFileLimit(
                 qint64(1) << 30, [] { return SortDialog::writeSettings(QString()) ? 1 : 0; }),
        1);
    const qint64 laid = TestSupport::readAll(path).size();
    QVERIFY(laid > before.size());
    QVERIFY(TestSupport::writeAll(path, before));
    // 15 takes as many characters as 14, so laid is also the size this save would reach, and laid
    // - 5 cuts off its last five bytes.
    SortDialog::routineFormat()->targets[0] = 15;
    // Nothing fits; the old size fits; all but the end of the new file fits.
    for (const qint64 limit : { qint64(0), qint64(before.size()), laid - 5 }) {
        const int result = runWithFileLimit(limit, [] {
            int told = 0;
            Settings::setSaveFailureHandler([&](const QString&) { ++told; });
            const bool saved = SortDialog::writeSettings(QString());
            // Packs two facts into one number: 10 for a save that reports success, plus one for
            // each failure told. Only 1 passes, a failed save told once; a silent failure would
            // give 0.
            return (saved ? 10 : 0) + told;
        });
        Settings::setSaveFailureHandler(nullptr);
        QVERIFY2(result == 1, qPrintable(QStringLiteral("limit %1: %2").arg(limit).arg(result)));
        QCOMPARE(TestSupport::readAll(path), before);
    }
}

void tst_SortDialog::oddSettingsValues_data()
{
    QTest::addColumn<QVariant>("targets");
    QTest::addColumn<QVariant>("reversed");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QList<bool>>("directions");
    QTest::addColumn<QList<int>>("shown");

    // Text that is no number becomes 0, the record ID at entry 17. 9999 is kept as it stands and
    // gets an added entry: the second box normally has entries 0 to 18, so the added one is 19.
    // The negative -5 is kept too but shown as no key, entry 18.
    QTest::newRow("text and out of range")
        << QVariant(QStringList { "abc", "9999", "-5" }) << QVariant(QStringList { "x", "2", "" })
        << QList<int>({ 0, 9999, -5 }) << QList<bool>({ false, true, false })
        << QList<int>({ 17, 19, 18 });
    // Slots without a stored value become -1 and ascending. Key 13 sits at entry 4 of the first
    // box.
    QTest::newRow("one entry") << QVariant(QStringLiteral("13")) << QVariant(QStringLiteral("1"))
                               << QList<int>({ 13, -1, -1 }) << QList<bool>({ true, false, false })
                               << QList<int>({ 4, 18, 18 });
    // The first box has no entry for no key, so it falls back to its entry 0, while the other two
    // show 18.
    QTest::newRow("empty lists") << QVariant(QStringList()) << QVariant(QStringList())
                                 << QList<int>({ -1, -1, -1 })
                                 << QList<bool>({ false, false, false })
                                 << QList<int>({ 0, 18, 18 });
    // A number too large for an int becomes 0, not a cut-off value, and the blanks around 4 do no
    // harm.
    QTest::newRow("huge numbers") << QVariant(QStringList { "99999999999999999999", " 4 ", "7" })
                                  << QVariant(QStringList { "99999999999999999999", "0", "0" })
                                  << QList<int>({ 0, 4, 7 }) << QList<bool>({ false, false, false })
                                  << QList<int>({ 17, 6, 1 });
    // The same key lands on entry 18 in the first box and on 19 in the others, because the first
    // box has one regular entry fewer.
    QTest::newRow("key not offered")
        << QVariant(QStringList { "14", "14", "14" }) << QVariant(QStringList { "0", "0", "0" })
        << QList<int>({ 14, 14, 14 }) << QList<bool>({ false, false, false })
        << QList<int>({ 18, 19, 19 });
}

void tst_SortDialog::oddSettingsValues()
{
    QFETCH(QVariant, targets);
    QFETCH(QVariant, reversed);
    QFETCH(QList<int>, keys);
    QFETCH(QList<bool>, directions);
    QFETCH(QList<int>, shown);
    writeRaw("outputFormat/sort/targets", targets);
    writeRaw("outputFormat/sort/reversed", reversed);
    // The case setting is unreadable as well, and neither the keys nor the directions may suffer
    // from it.
    writeRaw("outputFormat/sort/caseSensitive", QStringLiteral("nonsense"));
    tagSortOption* set = SortDialog::routineFormat();
    QCOMPARE(keysOf(set), keys);
    QCOMPARE(directionsOf(set), directions);

    // The dialog shows what it can and keeps a usable choice on OK.
    SortDialog::resetOptions();
    const QString path = createFile(QStringLiteral("odd.ref"), { "2001", "1999", "2000" });
    DataModel model;
    model.setDatabaseFileNames(path);
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    SortDialog dialog;
    dialog.startDataSort(&model, model.recordNumber(), 1);
    QCOMPARE(dialog.priority1Box->currentIndex(), shown.at(0));
    QCOMPARE(dialog.priority2Box->currentIndex(), shown.at(1));
    QCOMPARE(dialog.priority3Box->currentIndex(), shown.at(2));
    dialog.okButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Holds even for the empty lists, which are read as -1: OK takes the key of the entry that the
    // first box shows.
    QVERIFY(SortDialog::routineFormat()->targets[0] >= 0);
    QVERIFY(told.isEmpty());
    model.closeDatabase();
}

// A stored key the boxes do not offer is shown as kept and stays when only a direction
// changes; keys another program stores meanwhile are what the next opening shows.
void tst_SortDialog::keptKeyAndEveryOpeningRead()
{
    writeRaw("outputFormat/sort/targets", QStringList { "14", "4", "7" });
    const QString path = createFile(QStringLiteral("kept.ref"), { "2001", "1999", "2000" });
    DataModel model;
    model.setDatabaseFileNames(path);
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    {
        SortDialog dialog;
        dialog.startDataSort(&model, model.recordNumber(), 1);
        QCOMPARE(dialog.priority1Box->currentText(), StandIn::label(model.itemHeader(14), QString()));
        dialog.reversed2Box->setChecked(true);
        dialog.okButton->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(rawSetting("outputFormat/sort/targets").toStringList(),
        QStringList({ "14", "4", "7" }));
    QCOMPARE(rawSetting("outputFormat/sort/reversed").toStringList(),
        QStringList({ "0", "1", "0" }));
    // The choice from the first dialog is still loaded in this process, and nothing resets it. The
    // next dialog passes only if it reads the file again.
    writeRaw("outputFormat/sort/targets", QStringList { "7", "4", "-1" });
    writeRaw("outputFormat/sort/caseSensitive", 1);
    {
        SortDialog dialog;
        dialog.startDataSort(&model, model.recordNumber(), 1);
        QCOMPARE(dialog.priority1Box->currentText(), model.itemHeader(7));
        QCOMPARE(dialog.priority3Box->currentText(), QStringLiteral("==nothing=="));
        QVERIFY(dialog.caseSensitiveBox->isChecked());
        // Leaves by reject, so the values written above are not saved a second time.
        dialog.reject();
    }
    model.closeDatabase();
}

void tst_SortDialog::emptySettingsShowDefaults()
{
    const QString path = createFile(QStringLiteral("defaults.ref"), { "2001", "1999" });
    DataModel model;
    model.setDatabaseFileNames(path);
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    SortDialog dialog;
    dialog.startDataSort(&model, model.recordNumber(), 1);
    QCOMPARE(dialog.priority1Box->currentText(), model.itemHeader(25));
    QCOMPARE(dialog.priority2Box->currentText(), model.itemHeader(4));
    QCOMPARE(dialog.priority3Box->currentText(), model.itemHeader(7));
    QVERIFY(!dialog.reversed1Box->isChecked() && !dialog.reversed2Box->isChecked()
        && !dialog.reversed3Box->isChecked());
    QVERIFY(!dialog.caseSensitiveBox->isChecked());
    QCOMPARE(dialog.sortRangeBox->currentIndex(), 0);
    QVERIFY(dialog.sortRangeBox->isEnabled());
    // isHidden and not isVisible, because the dialog itself is not shown here and isVisible would
    // be false in either state.
    QVERIFY(dialog.sortRangeEdit->isHidden());
    QVERIFY(dialog.autoSaveBox->isEnabled());
    // Entry 3 is the typed range, which needs the text field.
    dialog.sortRangeBox->setCurrentIndex(3);
    QVERIFY(!dialog.sortRangeEdit->isHidden());
    model.closeDatabase();
}

void tst_SortDialog::keyTableBoxes()
{
    DataModel model;
    SortDialog dialog;
    dialog.startSelectSort(&model);
    // The second box has one entry more than the first, the one for no key at 18, so a first key
    // cannot be left out.
    QCOMPARE(dialog.priority1Box->count(), 18);
    QCOMPARE(dialog.priority2Box->count(), 19);
    QCOMPARE(dialog.priority1Box->itemText(17), QStringLiteral("Record ID"));
    QCOMPARE(dialog.priority3Box->itemText(18), QStringLiteral("==nothing=="));
    QCOMPARE(dialog.priority2Box->itemText(6), model.itemHeader(4));
    // The range and the automatic sort belong to the data sort and are switched off for a
    // selection.
    QVERIFY(!dialog.sortRangeBox->isEnabled());
    QVERIFY(!dialog.autoSaveBox->isEnabled());
    // The selection mode keeps the choice in the file: the next opening reads it there.
    dialog.priority1Box->setCurrentIndex(6);
    dialog.okButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(SortDialog::selectFormat()->targets[0], 4);
    QCOMPARE(rawSetting("select/sort/targets").toStringList().value(0), QStringLiteral("4"));
}

void tst_SortDialog::compaction_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QList<bool>>("directions");
    QTest::addColumn<QList<int>>("expectedKeys");
    QTest::addColumn<QList<bool>>("expectedDirections");
    const QList<bool> up { false, false, false };
    // The 4 moves from the third slot into the empty second one, and the slot it leaves becomes
    // -1.
    QTest::newRow("gap") << QList<int>({ 25, -1, 4 }) << up << QList<int>({ 25, 4, -1 }) << up;
    // A key that repeats an earlier one cannot change the order any further, so it is dropped and
    // the later key moves up.
    QTest::newRow("second repeats first")
        << QList<int>({ 25, 25, 4 }) << up << QList<int>({ 25, 4, -1 }) << up;
    QTest::newRow("third repeats first")
        << QList<int>({ 25, 4, 25 }) << up << QList<int>({ 25, 4, -1 }) << up;
    QTest::newRow("third repeats second")
        << QList<int>({ 25, 4, 4 }) << up << QList<int>({ 25, 4, -1 }) << up;
    QTest::newRow("all the same") << QList<int>({ 25, 25, 25 }) << up << QList<int>({ 25, 25, -1 })
                                  << up;
    QTest::newRow("distinct") << QList<int>({ 0, 4, 7 }) << QList<bool>({ true, false, true })
                              << QList<int>({ 0, 4, 7 }) << QList<bool>({ true, false, true });
    // Each direction stays with its key.
    QTest::newRow("gap, reversed third")
        << QList<int>({ 25, -1, 4 }) << QList<bool>({ false, false, true })
        << QList<int>({ 25, 4, -1 }) << QList<bool>({ false, true, false });
    // The direction of the dropped repeat goes with it. The true left in the second slot is that
    // of key 4, and the freed slot ends as ascending.
    QTest::newRow("repeat, reversed third")
        << QList<int>({ 25, 25, 4 }) << QList<bool>({ false, true, true })
        << QList<int>({ 25, 4, -1 }) << QList<bool>({ false, true, false });
    // With two empty slots in front, 4 moves up to the first one and brings its own direction
    // along.
    QTest::newRow("gap first") << QList<int>({ -1, -1, 4 }) << QList<bool>({ true, false, true })
                               << QList<int>({ 4, -1, -1 }) << QList<bool>({ true, false, false });
}

void tst_SortDialog::compaction()
{
    QFETCH(QList<int>, keys);
    QFETCH(QList<bool>, directions);
    QFETCH(QList<int>, expectedKeys);
    QFETCH(QList<bool>, expectedDirections);
    // compactKeys changes both arrays in place and takes exactly three slots, so the lists are
    // copied into plain arrays first.
    int targets[3] = { keys.at(0), keys.at(1), keys.at(2) };
    bool reversed[3] = { directions.at(0), directions.at(1), directions.at(2) };
    SortDialog::compactKeys(targets, reversed);
    QCOMPARE(QList<int>({ targets[0], targets[1], targets[2] }), expectedKeys);
    QCOMPARE(QList<bool>({ reversed[0], reversed[1], reversed[2] }), expectedDirections);
}

void tst_SortDialog::typedRange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::newRow("10-20") << "10-20" << 10 << 20;
    // A missing start means record 1, and a missing end means the last record, 100 here.
    QTest::newRow("-20") << "-20" << 1 << 20;
    QTest::newRow("50") << "50" << 50 << 100;
    QTest::newRow("50-") << "50-" << 50 << 100;
    QTest::newRow("blanks") << "  10 - 20 " << 10 << 20;
    QTest::newRow("99-100") << "99-100" << 99 << 100;
    // These leave the range as it was. A usable one has 1 <= start < end <= 100: 20-10 and 10-10
    // break the order, 0-5 and 10-200 the bounds, and 100 alone would be 100-100. Hexadecimal and
    // exponent forms are not taken as numbers, and the huge ones must not wrap round into a usable
    // row.
    const char* kept[] = { "20-10", "10-10", "0-5", "10-200", "1-2-3", "abc", "", "-", "--5", "100",
        "-1", "-0", "5-x", "99999999999999999999", "-99999999999999999999", "-2147483648-5",
        "0x10-0x20", "1e2" };
    for (const char* text : kept)
        QTest::newRow(qPrintable(QStringLiteral("keeps '%1'").arg(text))) << text << 1 << 100;
}

void tst_SortDialog::typedRange()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    // typedRange writes to these only for a usable text, so the caller puts the whole range in
    // first.
    int first = 1;
    int last = 100;
    SortDialog::typedRange(text, 100, first, last);
    QCOMPARE(first, start);
    QCOMPARE(last, end);
}

void tst_SortDialog::currentRange_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    // Choice 1 runs from the top to the current record, and choice 2 from the current record to
    // the bottom.
    QTest::newRow("top to 40") << 1 << 40 << 1 << 40;
    QTest::newRow("top to 2") << 1 << 2 << 1 << 2;
    // From 1 to 1 there would be a single record and nothing to sort, so the whole file is taken.
    // Record 100 with choice 2 is the same case at the other end.
    QTest::newRow("top to 1: all") << 1 << 1 << 1 << 100;
    QTest::newRow("40 to bottom") << 2 << 40 << 40 << 100;
    QTest::newRow("99 to bottom") << 2 << 99 << 99 << 100;
    QTest::newRow("100 to bottom: all") << 2 << 100 << 1 << 100;
    // A current record outside 1 to 100 marks no place in the file, and the whole file is taken
    // again.
    QTest::newRow("no current: all") << 1 << 0 << 1 << 100;
    QTest::newRow("past the end: all") << 2 << 101 << 1 << 100;
}

void tst_SortDialog::currentRange()
{
    QFETCH(int, choice);
    QFETCH(int, current);
    QFETCH(int, start);
    QFETCH(int, end);
    // Starting from 0 shows that currentRange sets both ends itself, also when it falls back to
    // the whole file; typedRange leaves them alone instead.
    int first = 0;
    int last = 0;
    SortDialog::currentRange(choice, current, 100, first, last);
    QCOMPARE(first, start);
    QCOMPARE(last, end);
}

void tst_SortDialog::rangeSortLeavesOtherRows()
{
    const QString path = createFile(
        QStringLiteral("range.ref"), { "2006", "2005", "2004", "2003", "2002", "2001" });
    DataModel model;
    model.setDatabaseFileNames(path);
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    {
        SortDialog dialog;
        dialog.startDataSort(&model, model.recordNumber(), 0);
        dialog.priority1Box->setCurrentIndex(6); // year
        dialog.priority2Box->setCurrentIndex(18);
        dialog.priority3Box->setCurrentIndex(18);
        dialog.sortRangeBox->setCurrentIndex(3);
        // Rows 2 to 5 hold 2005, 2004, 2003, 2002 and come out ascending. 2006 and 2001 keep the
        // first and last row, although a sort of the whole file would move both.
        dialog.sortRangeEdit->setText(QStringLiteral("2-5"));
        dialog.okButton->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The dialog was started with 0 for the current record, so there is none to follow and 0
        // comes back.
        QCOMPARE(dialog.currentRecnum(), 0);
    }
    QCOMPARE(years(model), QList<int>({ 2006, 2002, 2003, 2004, 2005, 2001 }));
    // The map from records to rows follows.
    QCOMPARE(model.logicalNumber(5), 2);
    QCOMPARE(
        rawSetting("outputFormat/sort/targets").toStringList(), QStringList({ "4", "-1", "-1" }));

    // From the current record to the bottom, descending.
    {
        SortDialog dialog;
        // The year is still the first key, from the choice just saved. Record 4 is 2004, so rows 4
        // to 6 hold 2004, 2005, 2001 and become 2005, 2004, 2001 in descending order. The current
        // record moves to row 5.
        dialog.startDataSort(&model, model.recordNumber(), 4);
        dialog.reversed1Box->setChecked(true);
        dialog.sortRangeBox->setCurrentIndex(2);
        dialog.okButton->click();
        QCOMPARE(dialog.currentRecnum(), 5);
    }
    QCOMPARE(years(model), QList<int>({ 2006, 2002, 2003, 2005, 2004, 2001 }));
    model.closeDatabase();
}

void tst_SortDialog::currentRecnumFollowsRecord()
{
    const QString path = createFile(QStringLiteral("current.ref"), { "2003", "2001", "2002" });
    DataModel model;
    model.setDatabaseFileNames(path);
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    SortDialog dialog;
    dialog.startDataSort(&model, model.recordNumber(), 1);
    // The years all differ, so the keys left in the other two boxes cannot affect the order. The
    // current record 1, from 2003, goes to the end, and the dialog reports 3.
    dialog.priority1Box->setCurrentIndex(6);
    dialog.okButton->click();
    QCOMPARE(years(model), QList<int>({ 2001, 2002, 2003 }));
    QCOMPARE(dialog.currentRecnum(), 3);
    model.closeDatabase();
}

void tst_SortDialog::oneRecordAndNoRecords()
{
    const QString one = createFile(QStringLiteral("one.ref"), { "2001" });
    DataModel model;
    model.setDatabaseFileNames(one);
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    {
        SortDialog dialog;
        dialog.startDataSort(&model, model.recordNumber(), 1);
        // One record leaves nothing to sort, but OK still has to accept, keep the record number
        // and save the choice.
        dialog.okButton->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.currentRecnum(), 1);
    }
    QVERIFY(rawSetting("outputFormat/sort/targets").isValid());
    model.closeDatabase();

    // Clears what the first half saved, so that the isValid check further down proves a new write.
    Settings().remove(QStringLiteral("outputFormat"));
    SortDialog::resetOptions();
    const QString none = createFile(QStringLiteral("none.ref"), {});
    DataModel empty;
    empty.setDatabaseFileNames(none);
    QCOMPARE(empty.openDatabase(QIODevice::ReadWrite), 0);
    empty.initializeDatabase();
    SortDialog dialog;
    // The current record is given as 1 although the file has no records, and the dialog has to
    // answer 0.
    dialog.startDataSort(&empty, 0, 1);
    QVERIFY(!dialog.sortRangeBox->isEnabled());
    QVERIFY(dialog.sortRangeEdit->isHidden());
    dialog.okButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.currentRecnum(), 0);
    QVERIFY(rawSetting("outputFormat/sort/targets").isValid());
    QVERIFY(told.isEmpty());
    empty.closeDatabase();
}

void tst_SortDialog::cancelPutsChoiceBack_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("category");
    QTest::newRow("data sort") << 0 << "outputFormat";
    QTest::newRow("selection") << 1 << "select";
    QTest::newRow("reference list") << 2 << "listFormat";
}

void tst_SortDialog::cancelPutsChoiceBack()
{
    QFETCH(int, which);
    QFETCH(QString, category);
    // The first and third key differ from the defaults 25, 4, 7, so the tests below can tell which
    // of the two they see.
    writeRaw(category + "/sort/targets", QStringList { "13", "4", "5" });
    writeRaw(category + "/sort/reversed", QStringList { "1", "0", "0" });
    DataModel model;
    {
        SortDialog dialog;
        // The model has no file open; the start functions can still fill the boxes, which is all
        // that this test needs.
        if (which == 0)
            dialog.startDataSort(&model, 0, 0);
        else if (which == 1)
            dialog.startSelectSort(&model);
        else
            dialog.startReferenceSort(&model, QString());
        QCOMPARE(dialog.priority1Box->currentIndex(), 4);
        dialog.defaultSetting();
        QCOMPARE(dialog.priority2Box->currentIndex(), 6);
        // defaultSetting changes the shared set at once and does not wait for OK, so a cancel has
        // something to undo.
        QCOMPARE(keysOf(selector(which)()), QList<int>({ 25, 4, 7 }));
        dialog.cancelButton->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    // The default choice is dropped; the next selection shows what the settings hold.
    tagSortOption* set = selector(which)();
    QCOMPARE(keysOf(set), QList<int>({ 13, 4, 5 }));
    QVERIFY(set->reversed[0]);

    // A choice kept in the process (not in the settings) survives a cancelled dialog.
    set->targets[2] = 7;
    {
        SortDialog dialog;
        if (which == 0)
            dialog.startDataSort(&model, 0, 0);
        else if (which == 1)
            dialog.startSelectSort(&model);
        else
            dialog.startReferenceSort(&model, QString());
        dialog.defaultSetting();
        dialog.reject();
    }
    // Checked through the old pointer: the cancel puts the values back into the same shared
    // object.
    QVERIFY(set->loaded);
    // The 7 in the third slot was only in memory, and the file still says 5. A cancel therefore
    // returns to the choice held before the dialog opened, not to the stored one.
    QCOMPARE(keysOf(selector(which)()), QList<int>({ 13, 4, 7 }));
}

void tst_SortDialog::autoSaveTick()
{
    const QString path = createFile(QStringLiteral("auto.ref"), { "2003", "2001", "2002" });
    DataModel model;
    model.setDatabaseFileNames(path);
    QCOMPARE(model.openDatabase(QIODevice::ReadWrite), 0);
    model.initializeDatabase();
    QVERIFY(!model.fileAutoSort());
    {
        SortDialog dialog;
        dialog.startDataSort(&model, model.recordNumber(), 1);
        QVERIFY(!dialog.autoSaveBox->isChecked());
        dialog.okButton->click();
    }
    QCOMPARE(rawSetting("outputFormat/sort/sortAutoSave").toBool(), false);
    QVERIFY(!model.fileAutoSort());
    {
        SortDialog dialog;
        dialog.startDataSort(&model, model.recordNumber(), 1);
        dialog.autoSaveBox->setChecked(true);
        dialog.okButton->click();
    }
    // OK with the tick has to reach the settings, the open data file and the answer of
    // getSortAutoSave.
    QCOMPARE(rawSetting("outputFormat/sort/sortAutoSave").toBool(), true);
    QVERIFY(model.fileAutoSort());
    QVERIFY(SortDialog::getSortAutoSave());

    // The tick is read from the settings even when keys came from a data file first.
    SortDialog::resetOptions();
    // Takes the data file's own options and changes the first key to 4; loaded marks the set as
    // already filled.
    tagSortOption fromFile = model.sortOptions();
    fromFile.targets[0] = 4;
    fromFile.loaded = true;
    SortDialog::setRoutinFormat(fromFile);
    SortDialog dialog;
    dialog.startDataSort(&model, model.recordNumber(), 1);
    QVERIFY(dialog.autoSaveBox->isChecked());
    // Entry 6 is key 4, which came with setRoutinFormat. The two dialogs above saved the defaults
    // with 25 in front, so the key shown was not taken from the settings, while the tick was.
    QCOMPARE(dialog.priority1Box->currentIndex(), 6);
    model.closeDatabase();
}

VORN_TEST_MAIN(tst_SortDialog)
#include "tst_sortdialog.moc"
