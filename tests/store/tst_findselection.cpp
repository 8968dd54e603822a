/*
 * Checks how RecordOrder keeps finds and selections over a logical order of physical record
 * numbers, and how its SelectionMemory keeps saved lists of records. An order is set first; a find
 * then makes room, opens an entry, marks physical numbers and stores its count and command, after
 * which the marks are read back by logical position. Selections form a chain of physical numbers
 * in the order they were picked. Signals are counted with spies, since one call may have to tell
 * of many changes at once.
 */
#include "recordorder.h"
#include "selectionmemory.h"

#include <QSignalSpy>
#include <QtTest>
#include "testsupport.h"

namespace
{

// An order of the given physical numbers in a file of `total` records, with no file open:
// finds and selections live in memory only.
void setOrder(RecordOrder& o, int total, const QVector<short>& order)
{
    o.expandVectors(total);
    o.setTotalPhysicalRecordNumber(total);
    // The order may be shorter than the file: with total 7 and six numbers given, one physical
    // record exists but stands at no logical position. Range checks on physical numbers and
    // results in logical order differ in just such a case.
    o.setRecordNumber(int(order.size()));
    for (int i = 0; i < order.size(); ++i)
        o.setloc(i + 1, order.at(i));
    o.setxloc();
}

// A whole find as the finders run it.
int find(RecordOrder& o, const QVector<short>& records, const QString& command)
{
    // Makes room when sixteen finds are already held by dropping the oldest. Without it a
    // seventeenth find is counted but gets no entry, as findWithoutRoomIsCountedOnly shows.
    o.prepareFind();
    // Zero is no record here: it opens the new find, so it must come before the marks and is
    // needed even for a find that marks nothing.
    o.setvfind(0);
    for (short p : records)
        o.setvfind(p);
    // The result is the find's place among those held, 1 to 16, not its serial number; the pattern
    // differs from the command so that a mix-up of the two would show.
    return o.setFindResult(o.getFindCount(), command, command + "-pattern");
}

// The physical numbers of the records marked by find k, in logical order.
QVector<short> marked(const RecordOrder& o, int k)
{
    QVector<short> v;
    for (int i = 1; i <= o.recordNumber(); ++i) {
        // k counts from 1, because 0 asks for whichever find is being shown.
        if (o.getvfind(i, k))
            v.append(o.getloc(i));
    }
    return v;
}

} // namespace

// Each test builds its own RecordOrder, so none depends on what another left. Qt Test runs
// combineFind once for each row of combineFind_data.
class TestFindSelection : public QObject
{
    Q_OBJECT
private slots:
    void seventeenFindsRollOver();
    void findWithoutRoomIsCountedOnly();
    void emptyFindIsShown();
    void showTurnAndRanges();
    void advanceWithoutEntry();
    void clearThenFind();
    void combineFind_data();
    void combineFind();
    void selectionChain();
    void serialSelection();
    void serialDeselection();
    void selectedFirstOrder();
    void selectionRanges();
    void allclearForgetsEverything();
    void selectionMemory();
};

void TestFindSelection::seventeenFindsRollOver()
{
    RecordOrder o;
    // In this reversed order physical number p stands at position 21 - p, so a mix-up of physical
    // and logical numbers cannot pass unseen.
    setOrder(o, 20, { 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1 });
    QSignalSpy turn(&o, &RecordOrder::findTurnChanged);
    // Find k marks records k and 20.
    for (int k = 1; k <= 17; ++k)
        QCOMPARE(find(o, { short(k), 20 }, QString("find %1").arg(k)), qMin(k, 16));
    // One signal for each find; the roll-over at the seventeenth adds none of its own.
    QCOMPARE(turn.size(), 17);
    QVERIFY(turn.last().at(0).toBool());
    QCOMPARE(o.getFindTurn(), 16);
    QCOMPARE(o.getFindNumber(), 17);
    // Find 1 is now the old second find, with its marks; find 16 the seventeenth.
    for (int k = 1; k <= 16; ++k) {
        QCOMPARE(o.getFindCommand(k), QString("find %1").arg(k + 1));
        QCOMPARE(o.getHighlighterPattern(k), QString("find %1-pattern").arg(k + 1));
        QCOMPARE(o.getFindResult(k), 2);
        // Serial numbers run from 0 and survive the roll-over: place 1 now holds the second find,
        // whose serial number is 1.
        QCOMPARE(o.getFindResultNumber(k), k);
        QCOMPARE(marked(o, k), QVector<short>({ 20, short(k + 1) }));
    }
    QVERIFY(marked(o, 17).isEmpty());
    QCOMPARE(o.getShowTurn(), 16);
    // Physical 17 stands at position 4, and the shown find is the last one, which marked it.
    QCOMPARE(o.getvfind(20 - 17 + 1, 0), 1);
}

void TestFindSelection::findWithoutRoomIsCountedOnly()
{
    RecordOrder o;
    setOrder(o, 3, { 1, 2, 3 });
    for (int k = 1; k <= 16; ++k)
        find(o, { 1 }, QString::number(k));
    // Stored without making room: counted, but no mark and no reachable entry.
    o.setvfind(0);
    // With no entry open the mark is refused; otherwise record 2 would turn up among the marks of
    // find 16, checked below.
    QCOMPARE(o.setvfind(2), 0);
    QCOMPARE(o.setFindResult(o.getFindCount(), "late", "late"), 16);
    QCOMPARE(o.getFindTurn(), 16);
    QCOMPARE(o.getFindNumber(), 17);
    // The late find must not overwrite the command of the last one held, though setFindResult
    // returned its place.
    QCOMPARE(o.getFindCommand(16), QString("16"));
    QCOMPARE(o.getFindCommand(17), QString());
    for (int k = 1; k <= 16; ++k)
        QCOMPARE(marked(o, k), QVector<short>({ 1 }));
}

void TestFindSelection::emptyFindIsShown()
{
    RecordOrder o;
    setOrder(o, 4, { 1, 2, 3, 4 });
    QCOMPARE(o.getvfind(1, 0), 0);
    find(o, { 2 }, "first");
    // A find with no hits still takes a place and becomes the shown one, so position 2 reads
    // unmarked through 0 while find 1 keeps its mark.
    QCOMPARE(find(o, {}, "nothing"), 2);
    QCOMPARE(o.getFindResult(2), 0);
    QCOMPARE(o.getFindResultNumber(2), 1);
    QCOMPARE(o.getShowTurn(), 2);
    QCOMPARE(o.getvfind(2, 0), 0);
    QCOMPARE(o.getvfind(2, 1), 1);
}

void TestFindSelection::showTurnAndRanges()
{
    RecordOrder o;
    setOrder(o, 4, { 4, 3, 2, 1 });
    find(o, { 1 }, "one");
    find(o, { 2 }, "two");
    o.setShowTurn(1);
    // Find 1 marked physical 1, which stands last, at position 4.
    QCOMPARE(o.getvfind(4, 0), 1);
    // Only two finds are held, so 3 and 0 are both out of range and the shown find stays 1.
    o.setShowTurn(3);
    o.setShowTurn(0);
    QCOMPARE(o.getShowTurn(), 1);
    QCOMPARE(o.getFindResult(0), 0);
    QCOMPARE(o.getFindResult(3), 0);
    QCOMPARE(o.getFindResultNumber(-1), 0);
    QCOMPARE(o.getFindCommand(3), QString());
    QCOMPARE(o.getHighlighterPattern(0), QString());
    QCOMPARE(o.getvfind(0, 1), 0);
    QCOMPARE(o.getvfind(5, 1), 0);
    QCOMPARE(o.getvfind(3, 17), 0);
    // Marks for records outside the file are ignored.
    o.prepareFind();
    o.setvfind(0);
    QCOMPARE(o.setvfind(5), 0);
    QCOMPARE(o.setvfind(-7), 0);
    QCOMPARE(o.setvfind(30001), 0);
    QCOMPARE(o.getFindCount(), 0);
    // A mark that takes returns a nonzero value, here 4 in the third find; it is neither the
    // physical number 3 nor its position 2.
    QCOMPARE(o.setvfind(3), 4);
    QCOMPARE(o.getFindCount(), 1);
}

void TestFindSelection::advanceWithoutEntry()
{
    RecordOrder o;
    setOrder(o, 2, { 1, 2 });
    QSignalSpy turn(&o, &RecordOrder::findTurnChanged);
    // A negative number opens a find just as 0 does, here with no prepareFind before it.
    o.setvfind(-1);
    QCOMPARE(o.getFindTurn(), 1);
    QCOMPARE(o.getFindNumber(), 1);
    QCOMPARE(o.getFindResult(1), 0);
    QCOMPARE(turn.size(), 1);
    QVERIFY(turn.last().at(0).toBool());
}

void TestFindSelection::clearThenFind()
{
    RecordOrder o;
    setOrder(o, 5, { 1, 2, 3, 4, 5 });
    find(o, { 1, 2 }, "a");
    find(o, { 3 }, "b");
    QSignalSpy turn(&o, &RecordOrder::findTurnChanged);
    o.clearFind();
    QCOMPARE(turn.size(), 1);
    QVERIFY(!turn.last().at(0).toBool());
    QCOMPARE(o.getFindTurn(), 0);
    QCOMPARE(o.getFindNumber(), 0);
    QCOMPARE(o.getShowTurn(), 0);
    QCOMPARE(o.getFindCount(), 0);
    QCOMPARE(o.getFindCommand(1), QString());
    QCOMPARE(find(o, { 4 }, "c"), 1);
    QCOMPARE(marked(o, 1), QVector<short>({ 4 }));
    QVERIFY(marked(o, 2).isEmpty());
    // Serial numbers start again from 0 after clearFind, so this find is not numbered 2.
    QCOMPARE(o.getFindResultNumber(1), 0);
}

void TestFindSelection::combineFind_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QVector<short>>("result");
    // With a = {1, 3, 5, 6} and b = {2, 3, 6, 7}, both hold 3 and 6; the order puts 6 before 3.
    // "Or" leaves out 7, which b asked for but which has no logical position, and "not" is a
    // without b: 5 and 1.
    QTest::newRow("and") << 0 << QVector<short>({ 6, 3 });
    QTest::newRow("or") << 1 << QVector<short>({ 6, 5, 3, 2, 1 });
    QTest::newRow("not") << 2 << QVector<short>({ 5, 1 });
    QTest::newRow("any other mode is not") << 7 << QVector<short>({ 5, 1 });
}

void TestFindSelection::combineFind()
{
    QFETCH(int, mode);
    QFETCH(QVector<short>, result);
    RecordOrder o;
    setOrder(o, 7, { 6, 5, 4, 3, 2, 1 });
    find(o, { 1, 3, 5, 6 }, "a");
    find(o, { 2, 3, 6, 7 }, "b");
    o.prepareFind();
    // combineFind opens the new entry itself, so only prepareFind comes before it. Its result
    // counts the records in the order: 5 for "or", not 6.
    QCOMPARE(o.combineFind(1, 2, mode), int(result.size()));
    QCOMPARE(o.setFindResult(o.getFindCount(), "combined", QString()), 3);
    QCOMPARE(marked(o, 3), result);
    QCOMPARE(o.getFindResult(3), int(result.size()));
    // The combined finds keep their own marks.
    QCOMPARE(marked(o, 1), QVector<short>({ 6, 5, 3, 1 }));
}

void TestFindSelection::selectionChain()
{
    RecordOrder o;
    setOrder(o, 10, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 });
    QSignalSpy selected(&o, &RecordOrder::recordSelected);
    o.execSelect(5);
    o.execSelect(3);
    o.execSelect(9);
    QCOMPARE(o.getSelectedPos(), QVector<short>({ 5, 3, 9 }));
    QCOMPARE(o.selectedNumber(), 3);
    QCOMPARE(o.nextSelected(0), 5);
    // Each selected record holds the physical number of the next one; -1 marks the end of the
    // chain and 0 a record not selected.
    QCOMPARE(o.getvselect(5), 3);
    QCOMPARE(o.getvselect(9), -1);
    QCOMPARE(o.getvselect(4), 0);
    // Selecting a record again takes it out, and its predecessor is linked to its successor: 5 now
    // leads to 9.
    o.execSelect(3);
    QCOMPARE(o.getSelectedPos(), QVector<short>({ 5, 9 }));
    QCOMPARE(o.getvselect(5), 9);
    QCOMPARE(o.getvselect(3), 0);
    o.execSelect(5);
    o.execSelect(9);
    QVERIFY(o.getSelectedPos().isEmpty());
    QCOMPARE(o.selectedNumber(), 0);
    o.execSelect(4);
    QCOMPARE(o.getSelectedPos(), QVector<short>({ 4 }));
    QCOMPARE(o.nextSelected(0), 4);
    QList<bool> states;
    for (const auto& args : selected)
        states.append(args.at(0).toBool());
    // The signal says whether anything is still selected, not whether a record was added. Taking
    // out 3 and then 5 gives true; only taking out 9, the last, gives false.
    QCOMPARE(states, QList<bool>({ true, true, true, true, true, false, true }));
}

void TestFindSelection::serialSelection()
{
    RecordOrder o;
    setOrder(o, 10, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 });
    o.execSelect(9);
    QSignalSpy selected(&o, &RecordOrder::recordSelected);
    // Element 0 is not a record; repeats, records already selected and numbers outside
    // the file are skipped.
    o.serialSelect({ 4, 7, 7, 2, 9, 0, 11, -3 });
    // The 4 is skipped as element 0, and 9 keeps its place at the head, so just 7 and 2 join the
    // chain.
    QCOMPARE(o.getSelectedPos(), QVector<short>({ 9, 7, 2 }));
    QCOMPARE(o.selectedNumber(), 3);
    QCOMPARE(selected.size(), 1);
    QVERIFY(selected.last().at(0).toBool());
    o.serialSelect({ 0 });
    // A list without records changes nothing but still signals once.
    QCOMPARE(selected.size(), 2);
    QCOMPARE(o.getSelectedPos(), QVector<short>({ 9, 7, 2 }));
}

void TestFindSelection::serialDeselection()
{
    RecordOrder o;
    setOrder(o, 10, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 });
    o.serialSelect({ 0, 5, 3, 9, 1 });
    QSignalSpy selected(&o, &RecordOrder::recordSelected);
    o.serialDeselect({ 5, 3, 3, 4, 12 });
    // Element 0 is skipped here too, so 5 stays. The second 3 does not select it again, unlike a
    // second execSelect; 4 was not selected and 12 lies outside the file.
    QCOMPARE(o.getSelectedPos(), QVector<short>({ 5, 9, 1 }));
    QCOMPARE(o.selectedNumber(), 3);
    // Takes out the head and the tail in one call, leaving 9 as both.
    o.serialDeselect({ 0, 5, 1 });
    QCOMPARE(o.getSelectedPos(), QVector<short>({ 9 }));
    QCOMPARE(o.getvselect(9), -1);
    o.serialDeselect({ 0, 9 });
    QVERIFY(o.getSelectedPos().isEmpty());
    QCOMPARE(o.selectedNumber(), 0);
    QCOMPARE(selected.size(), 3);
    QVERIFY(!selected.last().at(0).toBool());
    // The chain starts afresh.
    o.execSelect(2);
    o.execSelect(6);
    QCOMPARE(o.getSelectedPos(), QVector<short>({ 2, 6 }));
}

void TestFindSelection::selectedFirstOrder()
{
    RecordOrder o;
    setOrder(o, 10, { 1, 2, 9, 10 });
    o.setsloc(true);
    // With nothing selected there is no selected-first order, and its rows read 0.
    QCOMPARE(o.getsloc(1), 0);
    o.execSelect(9);
    o.execSelect(2);
    o.setsloc(true);
    // Rows 9, 2, 1, 10 as logical positions.
    QCOMPARE(o.getsloc(0), 0);
    // Record 9 was picked first and stands at position 3; then comes 2, and the unselected 1 and
    // 10 follow in their logical order.
    QCOMPARE(o.getsloc(1), 3);
    QCOMPARE(o.getsloc(2), 2);
    QCOMPARE(o.getsloc(3), 1);
    QCOMPARE(o.getsloc(4), 4);
    QCOMPARE(o.getsloc(5), 0);
    // Chain values read by row: row 1 is record 9, whose next is 2; row 2 ends the chain; row 3 is
    // not selected.
    QCOMPARE(o.getsselect(1), 2);
    QCOMPARE(o.getsselect(2), -1);
    QCOMPARE(o.getsselect(3), 0);
    QCOMPARE(o.getsloc(-1), 0);
    QCOMPARE(o.getsselect(400), 0);
    o.setsloc(false);
    QCOMPARE(o.getsloc(1), 0);
}

void TestFindSelection::selectionRanges()
{
    RecordOrder o;
    setOrder(o, 5, { 5, 4, 3 });
    QSignalSpy selected(&o, &RecordOrder::recordSelected);
    o.execSelect(0);
    o.execSelect(6);
    o.execSelect(-1);
    QCOMPARE(selected.size(), 0);
    QCOMPARE(o.getvselect(4), 0);
    QCOMPARE(o.getvselect(-1), 0);
    // Four is refused although the file has five records, since the order holds only three.
    o.setSelectedNumber(4);
    QCOMPARE(o.selectedNumber(), 0);
    QCOMPARE(selected.size(), 0);
    o.setSelectedNumber(2);
    QCOMPARE(o.selectedNumber(), 2);
    QCOMPARE(selected.size(), 1);
    QVERIFY(selected.last().at(0).toBool());
    o.execSelect(1);
    o.clearSelect();
    QCOMPARE(o.selectedNumber(), 0);
    QVERIFY(o.getSelectedPos().isEmpty());
    // Selecting record 1, which is in the file but not in the order, and clearing bring one more
    // signal between them.
    QCOMPARE(selected.size(), 2);
}

void TestFindSelection::allclearForgetsEverything()
{
    RecordOrder o;
    setOrder(o, 5, { 1, 2, 3 });
    find(o, { 2 }, "x");
    o.execSelect(3);
    o.allclear();
    QCOMPARE(o.getloc(1), short(0));
    QCOMPARE(o.getxloc(2), short(0));
    QCOMPARE(o.getFindTurn(), 0);
    QCOMPARE(o.selectedNumber(), 0);
    QVERIFY(o.getSelectedPos().isEmpty());
    // Both counts stay; only the contents go.
    QCOMPARE(o.recordNumber(), 3);
    QCOMPARE(o.totalPhysicalRecordNumber(), 5);
}

void TestFindSelection::selectionMemory()
{
    RecordOrder o;
    SelectionMemory* memory = o.selectionMemory();
    QVERIFY(memory);
    QCOMPARE(memory->selectionMemoryNumber(), 0);
    QVERIFY(!memory->selectionMemory(0));
    for (int n = 0; n < 2; ++n) {
        auto* entry = new tagSelectionMemory;
        // The number is the entry's index from 0, taken before it is appended.
        entry->number = memory->selectionMemoryNumber();
        entry->records = { short(3 + n), 1 };
        entry->comment = QString("memory %1").arg(n);
        memory->appendSelectionMemory(entry);
    }
    memory->appendSelectionMemory(nullptr);
    // An entry already held is not added twice, and null is ignored, so the count stays 2.
    memory->appendSelectionMemory(memory->selectionMemory(0));
    QCOMPARE(memory->selectionMemoryNumber(), 2);
    QCOMPARE(memory->selectionMemory(1)->number, 1);
    QCOMPARE(memory->selectionMemory(1)->records, QVector<short>({ 4, 1 }));
    QVERIFY(!memory->selectionMemory(-1));
    QVERIFY(!memory->selectionMemory(memory->selectionMemoryNumber()));
    memory->setCurrentSelection(1);
    QCOMPARE(memory->currentSelection(), 1);
    memory->initialize();
    QCOMPARE(memory->selectionMemoryNumber(), 0);
    QCOMPARE(memory->currentSelection(), 0);
}

// The moc file is included below because the Q_OBJECT class is declared in this source and not in
// a header.
VORN_TEST_GUILESS_MAIN(TestFindSelection)
#include "tst_findselection.moc"
