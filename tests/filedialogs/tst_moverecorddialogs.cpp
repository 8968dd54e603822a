/*
 * Drives the two move dialogs against a real ten-record data file and checks the row order that
 * results. Each test presses the dialog's buttons, and the moves are then read back through
 * listOrder(). The single-record dialog is given numbers only, so the test passes its result to
 * moveRecord() itself; the dialog for selected records is given the model and moves the block when
 * OK is pressed. The expected lists rely on init() having put record n in row n.
 */
#include "datamodel.h"
#include "moverecorddialog.h"
#include "moveselrecorddialog.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// Rows count from 1. An entry is the physical number of the record shown in that row, so moving
// record 5 to row 2 gives 1, 5, 2, 3, 4, 6 and so on.
QVector<short> listOrder(DataModel* model)
{
    QVector<short> list;
    for (int i = 1; i <= model->recordNumber(); ++i)
        list << short(model->physicalNumber(i));
    return list;
}
} // namespace

// Moving one record to a typed row, and the selected records as a block to either end.
class tst_MoveRecordDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void moveOne_data();
    void moveOne();
    void bottomBoxFillsTheLastRow();
    void moveBlock_data();
    void moveBlock();
    void blockSkipsRecordsOutsideTheList();

private:
    QTemporaryDir* folder = nullptr;
    DataModel* model = nullptr;
};

void tst_MoveRecordDialogs::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    model = new DataModel;
    model->setDatabaseFileNames(folder->filePath("refs.ref"));
    QCOMPARE(model->createDatabase(QVector<bool>(6, false), "test"), 0);
    model->initializeDatabase();
    for (int i = 0; i < 10; ++i) {
        tagDataItems record;
        model->clearItems(&record, PlainAccess);
        // One past the last row is the new-record row, so each putRecord() appends and n runs from
        // 1 to 10.
        const int n = model->recordNumber() + 1;
        QCOMPARE(model->getRecord(n, &record), 0);
        record.item[1] = QStringLiteral("Author%1 A").arg(i + 1);
        record.item[2] = QStringLiteral("Title %1").arg(i + 1);
        record.modifiedItems = StoredItemMask;
        QCOMPARE(model->putRecord(n, &record), 1);
    }
}

void tst_MoveRecordDialogs::cleanup()
{
    // The model goes before the folder that holds its files. Clearing both pointers keeps a later
    // delete harmless if init() stops early.
    delete model;
    model = nullptr;
    delete folder;
    folder = nullptr;
}

void tst_MoveRecordDialogs::moveOne_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVector<short>>("expected");
    QTest::newRow("5 to 2") << 5 << "2" << QVector<short>({ 1, 5, 2, 3, 4, 6, 7, 8, 9, 10 });
    // The target is the row the record ends up in: records 3, 4 and 5 move up to rows 2 to 4 and
    // record 2 takes row 5.
    QTest::newRow("2 to 5") << 2 << "5" << QVector<short>({ 1, 3, 4, 5, 2, 6, 7, 8, 9, 10 });
    QTest::newRow("999") << 3 << "999" << QVector<short>({ 1, 2, 4, 5, 6, 7, 8, 9, 10, 3 });
    QTest::newRow("0") << 3 << "0" << QVector<short>({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 });
    QTest::newRow("-3") << 3 << "-3" << QVector<short>({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 });
    QTest::newRow("abc") << 3 << "abc" << QVector<short>({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 });
    // Row 11 of a ten-record list holds no stored record, so there is nothing to move.
    QTest::newRow("new-record row")
        << 11 << "1" << QVector<short>({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 });
}

void tst_MoveRecordDialogs::moveOne()
{
    QFETCH(int, from);
    QFETCH(QString, typed);
    QFETCH(QVector<short>, expected);
    MoveRecordDialog dialog(from, model->recordNumber());
    QCOMPARE(dialog.currentNumberEdit->text(), QString::number(from));
    QVERIFY(dialog.targetNumberEdit->text().isEmpty());
    dialog.targetNumberEdit->setText(typed);
    dialog.okButton->click();
    // The number leaves the dialog unbounded: 999 stays 999, -3 stays -3 and "abc" becomes 0. It
    // is moveRecord() that turns 999 into the last row and ignores targets below 1.
    QCOMPARE(dialog.result(), typed.toInt());
    model->moveRecord(from, dialog.result());
    QCOMPARE(listOrder(model), expected);
}

void tst_MoveRecordDialogs::bottomBoxFillsTheLastRow()
{
    MoveRecordDialog dialog(4, 10);
    dialog.toBottomBox->setChecked(true);
    QCOMPARE(dialog.targetNumberEdit->text(), QStringLiteral("10"));
    // Unticking the box does not bring back the earlier text; the 10 stays.
    dialog.toBottomBox->setChecked(false);
    QCOMPARE(dialog.targetNumberEdit->text(), QStringLiteral("10"));
    dialog.cancelButton->click();
    // Cancel gives 0 although the field still reads 10, and moveRecord() takes 0 as no move.
    QCOMPARE(dialog.result(), 0);
}

void tst_MoveRecordDialogs::moveBlock_data()
{
    QTest::addColumn<bool>("top");
    QTest::addColumn<QVector<short>>("expected");
    QTest::newRow("top") << true << QVector<short>({ 8, 3, 5, 1, 2, 4, 6, 7, 9, 10 });
    QTest::newRow("bottom") << false << QVector<short>({ 1, 2, 4, 6, 7, 9, 10, 8, 3, 5 });
}

void tst_MoveRecordDialogs::moveBlock()
{
    QFETCH(bool, top);
    QFETCH(QVector<short>, expected);
    // The block keeps the order of selection, 8, 3, 5, not the order of the rows. The leading 0 is
    // not a record and does not come back from selectedIDs().
    model->multiSelect({ 0, 8, 3, 5 });
    MoveSelRecordDialog dialog(model);
    QVERIFY(dialog.topButton->isChecked());
    (top ? dialog.topButton : dialog.bottomButton)->setChecked(true);
    dialog.okButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(listOrder(model), expected);
    QCOMPARE(model->selectedIDs(), QVector<short>({ 8, 3, 5 }));
    // A move must keep both directions of the row mapping in step, so each row is turned into a
    // record number and back.
    for (int i = 1; i <= 10; ++i)
        QCOMPARE(model->logicalNumber(model->physicalNumber(i)), i);
}

// A partial list holds only some records; a selected record outside it is left out.
void tst_MoveRecordDialogs::blockSkipsRecordsOutsideTheList()
{
    model->multiSelect({ 0, 9, 2 });
    // The list is cut to four rows, filled with records 6, 2, 7, 1, and realigned before the
    // dialog uses it. Of the selected 9 and 2 only 2 is listed, so it alone goes to the end.
    model->setRecordNumber(4);
    const QVector<short> partial { 6, 2, 7, 1 };
    for (int i = 0; i < partial.size(); ++i)
        model->setRecordLocation(i + 1, partial.at(i));
    model->setRecordAlignment();
    MoveSelRecordDialog dialog(model);
    dialog.bottomButton->setChecked(true);
    dialog.okButton->click();
    QCOMPARE(listOrder(model), QVector<short>({ 6, 7, 1, 2 }));
}

// The .moc include that follows is needed because a Q_OBJECT class is declared in a .cpp file.
VORN_TEST_MAIN(tst_MoveRecordDialogs)
#include "tst_moverecorddialogs.moc"
