#include "datamodel.h"
#include "restorerecorddialog.h"
#include "testsupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

// Stepping through deleted records: what is shown, what Restore, Skip and End choose.
class tst_RestoreRecordDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void restoreSkipRestore();
    void endChoosesNothingMore();
    void unreadableRecordIsShownAsSuch();
    void emptyListOffersOnlyEnd();

private:
    QTemporaryDir* folder = nullptr;
    DataModel* model = nullptr;
    QVector<short> deleted;
};

void tst_RestoreRecordDialog::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
    model = new DataModel;
    model->setDatabaseFileNames(folder->filePath("refs.ref"));
    QCOMPARE(model->createDatabase(QVector<bool>(6, false), "test"), 0);
    model->initializeDatabase();
    for (int i = 0; i < 5; ++i) {
        tagDataItems record;
        model->clearItems(&record, PlainAccess);
        const int n = model->recordNumber() + 1;
        QCOMPARE(model->getRecord(n, &record), 0);
        record.item[1] = QStringLiteral("Author%1 A").arg(i + 1);
        record.item[2] = QStringLiteral("Title %1").arg(i + 1);
        record.item[3] = QStringLiteral("J Test");
        record.item[4] = QStringLiteral("200%1").arg(i);
        record.modifiedItems = StoredItemMask;
        QCOMPARE(model->putRecord(n, &record), 1);
    }
    QVERIFY(model->deleteRecords({ 2, 4, 5 }, false, false) >= 0);
    deleted = model->deletedChain();
    QCOMPARE(deleted.size(), 3);
}

void tst_RestoreRecordDialog::cleanup()
{
    delete model;
    model = nullptr;
    delete folder;
    folder = nullptr;
}

void tst_RestoreRecordDialog::restoreSkipRestore()
{
    RestoreRecordDialog dialog(model, deleted);
    QCOMPARE(dialog.numberEdit->text(), QStringLiteral("1/3"));
    QVERIFY(dialog.recordDataEdit->toPlainText().contains(
        QStringLiteral("Title %1").arg(deleted.at(0))));
    dialog.okButton->click();
    QCOMPARE(dialog.numberEdit->text(), QStringLiteral("2/3"));
    dialog.cancelButton->click();
    QCOMPARE(dialog.numberEdit->text(), QStringLiteral("3/3"));
    dialog.okButton->click();
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
    QCOMPARE(dialog.result(), QVector<short>({ deleted.at(0), deleted.at(2) }));
}

void tst_RestoreRecordDialog::endChoosesNothingMore()
{
    RestoreRecordDialog dialog(model, deleted);
    dialog.abortButton->click();
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
    QVERIFY(dialog.result().isEmpty());
}

void tst_RestoreRecordDialog::unreadableRecordIsShownAsSuch()
{
    RestoreRecordDialog dialog(model, { deleted.at(0), 999, deleted.at(1) });
    dialog.cancelButton->click();
    QCOMPARE(dialog.numberEdit->text(), QStringLiteral("2/3"));
    QVERIFY(dialog.recordDataEdit->toPlainText().contains("999"));
    QVERIFY(!dialog.recordDataEdit->toPlainText().contains("Title"));
    dialog.okButton->click();
    dialog.abortButton->click();
    QCOMPARE(dialog.result(), QVector<short>({ 999 }));
}

void tst_RestoreRecordDialog::emptyListOffersOnlyEnd()
{
    RestoreRecordDialog dialog(model, {});
    QVERIFY(!dialog.okButton->isEnabled());
    QVERIFY(!dialog.cancelButton->isEnabled());
    dialog.restore();
    dialog.skip();
    QVERIFY(dialog.result().isEmpty());
    dialog.abortButton->click();
    QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
}

VORN_TEST_MAIN(tst_RestoreRecordDialog)
#include "tst_restorerecorddialog.moc"
