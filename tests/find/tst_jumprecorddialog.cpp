/*
 * Checks how the jump dialog turns typed text into a list number, and when it refuses. Each row
 * gets a fresh file with one deleted record, so record IDs and list numbers differ from the third
 * live record on. The jump test stores the opposite choice of number or ID, types the text and
 * clicks OK. It then compares the accept code, the dialog's own result, the stored choice and the
 * messages collected by the handler.
 */
#include "datamodel.h"
#include "findfixture.h"
#include "jumprecorddialog.h"
#include "messages.h"
#include "settings.h"
#include "testsupport.h"

#include <QtTest>

// The jump dialog's checks of a record number or ID against the open data file.
class tst_JumpRecordDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void jump_data();
    void jump();
    void readsStoredChoice();

private:
    QTemporaryDir* folder = nullptr;
    DataModel* model = nullptr;
    QList<Messages::Request> asked;
};

void tst_JumpRecordDialog::initTestCase()
{
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return QMessageBox::Ok;
    });
}

// Five records; the third is deleted, so IDs 1, 2, 4, 5 are list numbers 1 to 4.
void tst_JumpRecordDialog::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    QVERIFY(FindFixture::setUp(*folder));
    model = new DataModel;
    QVector<FindFixture::Row> rows;
    for (int k = 1; k <= 5; ++k)
        rows.append({ QStringLiteral("Author%1 A").arg(k), QStringLiteral("Title %1").arg(k),
            "2001", "k" });
    QVERIFY(FindFixture::createFile(*model, folder->filePath("jump.ref"), rows));
    // Four records are left in the list while the physical count stays 5. So ID 5 exists but list
    // number 5 does not, which the rows below rely on.
    QCOMPARE(model->deleteRecords({ short(3) }, false, true), 4);
    QCOMPARE(model->totalPhysicalRecordNumber(), 5);
    asked.clear();
}

void tst_JumpRecordDialog::cleanup()
{
    // The file lies in the folder, so it is closed before the folder is deleted.
    model->closeDatabase();
    delete model;
    model = nullptr;
    delete folder;
    folder = nullptr;
}

void tst_JumpRecordDialog::jump_data()
{
    QTest::addColumn<bool>("useId");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    // The list number to jump to, also when an ID was typed: ID 4 gives 3, because the deleted
    // record has no place in the list. It is 0 when there is none.
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("message");

    QTest::newRow("number: last record") << false << "4" << true << 4 << false;
    QTest::newRow("number: first") << false << "1" << true << 1 << false;
    QTest::newRow("number: blanks around") << false << " 2 " << true << 2 << false;
    QTest::newRow("number: one past the list") << false << "5" << false << 0 << true;
    // Zero, a negative number and text that is no number close the dialog with result 0 and no
    // message. A number beyond the range is refused with a message, and empty text is refused
    // silently.
    QTest::newRow("number: zero") << false << "0" << true << 0 << false;
    QTest::newRow("number: negative") << false << "-3" << true << 0 << false;
    QTest::newRow("number: digits and letters") << false << "12abc" << true << 0 << false;
    QTest::newRow("number: empty") << false << "" << false << 0 << false;
    QTest::newRow("number: past every int")
        << false << "99999999999999999999" << false << 0 << true;
    QTest::newRow("id: live record") << true << "4" << true << 3 << false;
    QTest::newRow("id: deleted record") << true << "3" << false << 0 << true;
    QTest::newRow("id: above the physical count") << true << "6" << false << 0 << true;
    QTest::newRow("id: far above") << true << "32767" << false << 0 << true;
    // 65537 is 65536 + 1 and would become ID 1, a live record, if cut to 16 bits before the check.
    // The next row does the same for 32 bits: 4294967297 is 2^32 + 1.
    QTest::newRow("id: past a short") << true << "65537" << false << 0 << true;
    QTest::newRow("id: past every int") << true << "4294967297" << false << 0 << true;
    QTest::newRow("id: zero") << true << "0" << true << 0 << false;
    QTest::newRow("id: empty") << true << "" << false << 0 << false;
}

void tst_JumpRecordDialog::jump()
{
    QFETCH(bool, useId);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(int, result);
    QFETCH(bool, message);
    // The stored choice is the opposite, so the test sees it written.
    Settings().write("jumpRecord", "idDisplay", !useId);
    JumpRecordDialog dialog(model);
    QCOMPARE(dialog.useIdButton->isChecked(), !useId);
    (useId ? dialog.useIdButton : dialog.useNumberButton)->setChecked(true);
    dialog.selectNumberEdit->setText(text);
    dialog.okButton->click();
    // The dialog's own result() returns the list number, so the accept code is read through the
    // base class.
    QCOMPARE(static_cast<QDialog&>(dialog).result(),
        int(accepted ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(dialog.result(), result);
    // Holds for refused rows too: the choice is stored whether or not the jump is accepted.
    QCOMPARE(Settings().read("jumpRecord", "idDisplay", !useId).toBool(), useId);
    QCOMPARE(asked.size(), message ? 1 : 0);
    if (message) {
        QCOMPARE(asked.at(0).title, QStringLiteral("Jump record"));
        QCOMPARE(asked.at(0).text, QStringLiteral("The record number does not exist."));
    }
}

void tst_JumpRecordDialog::readsStoredChoice()
{
    JumpRecordDialog first(model);
    // The last row of jump leaves the choice on ID, so this holds only because init's setup does
    // not carry settings over.
    QVERIFY(first.useNumberButton->isChecked());
    QCOMPARE(first.windowTitle(), QStringLiteral("Jump the record to ..."));
    Settings().write("jumpRecord", "idDisplay", true);
    JumpRecordDialog second(model);
    QVERIFY(second.useIdButton->isChecked());
    QVERIFY(!second.useNumberButton->isChecked());
}

VORN_TEST_MAIN(tst_JumpRecordDialog)
#include "tst_jumprecorddialog.moc"
