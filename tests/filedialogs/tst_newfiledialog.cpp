/*
 * Checks the dialog that takes the options and comment for a new data file, and the one that sets
 * whether saving asks first. The six options sit in static state behind NewFileDialog::result(),
 * so they outlast a dialog and carry over from test to test. The test of the defaults must
 * therefore come first, which holds because Qt Test runs the slots in the order they are declared.
 * OK stores the boxes, Cancel leaves the stored values alone, and a comment is not offered again
 * in the next dialog.
 */
#include "confirmsavedialog.h"
#include "helpbrowser.h"
#include "lineedit.h"
#include "newfiledialog.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <QtTest>

namespace
{
// The order must match that of NewFileDialog::result(), because the tests compare the two lists
// directly.
QVector<bool> boxes(NewFileDialog& d)
{
    return { d.authorNameBox->isChecked(), d.keywordBox->isChecked(),
        d.verificationBox->isChecked(), d.autoSortBox->isChecked(), d.dateRenewalBox->isChecked(),
        d.useUIDBox->isChecked() };
}
} // namespace

// The new-data-file dialog's choices for the rest of the process, and the confirm-save
// option.
class tst_NewFileDialog : public QObject
{
    Q_OBJECT

private slots:
    void firstDialogOfProcess();
    void okKeepsChoices();
    void cancelKeepsChoices();
    void longCommentHeldToTheHeader();
    void helpPages();
    void confirmSave_data();
    void confirmSave();
};

void tst_NewFileDialog::firstDialogOfProcess()
{
    NewFileDialog dialog;
    QCOMPARE(boxes(dialog), QVector<bool>({ false, true, true, false, false, false }));
    // Called without an object: the defaults can be read before any choice has been confirmed.
    QCOMPARE(NewFileDialog::result(), boxes(dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Create a new data file"));
    QVERIFY(dialog.locationEdit->isReadOnly());
    QVERIFY(dialog.fileNameEdit->isReadOnly());
    QVERIFY(!dialog.commentEdit->isReadOnly());
}

void tst_NewFileDialog::okKeepsChoices()
{
    {
        NewFileDialog dialog;
        dialog.authorNameBox->setChecked(true);
        dialog.keywordBox->setChecked(false);
        dialog.useUIDBox->setChecked(true);
        dialog.commentEdit->setText("papers");
        dialog.okButton->click();
        // The class's own result() hides the one of QDialog, so the accept code needs the
        // qualified name.
        QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
        QCOMPARE(dialog.comment(), QStringLiteral("papers"));
        QCOMPARE(dialog.result(), QVector<bool>({ true, false, true, false, false, true }));
    }
    NewFileDialog next;
    QCOMPARE(boxes(next), QVector<bool>({ true, false, true, false, false, true }));
    QVERIFY(next.commentEdit->text().isEmpty());
}

void tst_NewFileDialog::cancelKeepsChoices()
{
    // Taken from the stored state rather than written out, so the test does not depend on what
    // earlier tests chose.
    const QVector<bool> before = NewFileDialog::result();
    {
        NewFileDialog dialog;
        dialog.autoSortBox->setChecked(true);
        dialog.dateRenewalBox->setChecked(true);
        dialog.verificationBox->setChecked(false);
        dialog.commentEdit->setText("dropped");
        dialog.cancelButton->click();
        QCOMPARE(dialog.QDialog::result(), int(QDialog::Rejected));
        // After Cancel the typed comment is not handed out, and the six stored options are the
        // ones from before.
        QVERIFY(dialog.comment().isEmpty());
        QCOMPARE(dialog.result(), before);
        QCOMPARE(dialog.result().size(), 6);
    }
    NewFileDialog next;
    QCOMPARE(boxes(next), before);
}

void tst_NewFileDialog::longCommentHeldToTheHeader()
{
    // The box takes no more than the header keeps: what the dialog shows is what is stored.
    const QString comment = QString(34, QLatin1Char('x')) + QString::fromUtf8("é");
    NewFileDialog dialog;
    // 34 x and the é make 35 UTF-16 units; "more" brings the text to 39, and the last four are
    // dropped.
    dialog.commentEdit->setText(comment + QStringLiteral("more"));
    QCOMPARE(dialog.commentEdit->text(), comment);
    dialog.okButton->click();
    QCOMPARE(dialog.comment(), comment);
    // A pair the limit would cut in two is left out whole.
    NewFileDialog paired;
    // U+1D49C takes two UTF-16 units, so the text has 36. A plain cut at 35 would leave half a
    // character; the result is 34.
    paired.commentEdit->setText(QString(34, QLatin1Char('x')) + QString::fromUcs4(U"\U0001D49C"));
    paired.okButton->click();
    QCOMPARE(paired.comment(), QString(34, QLatin1Char('x')));
}

void tst_NewFileDialog::helpPages()
{
    NewFileDialog dialog;
    dialog.helpButton->click();
    QCOMPARE(HelpBrowser::window()->textBrowser()->source(), QUrl("newfiledialog.htm"));
    ConfirmSaveDialog confirm(true);
    confirm.helpButton->click();
    // Both dialogs show their page in the one shared help window, so the second page replaces the
    // first.
    QCOMPARE(HelpBrowser::window()->textBrowser()->source(), QUrl("confirmsavedialog.htm"));
    HelpBrowser::window()->close();
}

void tst_NewFileDialog::confirmSave_data()
{
    QTest::addColumn<bool>("initial");
    QTest::addColumn<bool>("toggle");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("expected");
    QTest::newRow("confirm, OK") << true << false << true << true;
    QTest::newRow("auto, OK") << false << false << true << false;
    QTest::newRow("confirm, changed, OK") << true << true << true << false;
    // This row cancels, so its expected value is not compared with result().
    QTest::newRow("auto, changed, cancel") << false << true << false << true;
}

void tst_NewFileDialog::confirmSave()
{
    QFETCH(bool, initial);
    QFETCH(bool, toggle);
    QFETCH(bool, ok);
    QFETCH(bool, expected);
    ConfirmSaveDialog dialog(initial);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Confirmation on save"));
    QCOMPARE(dialog.confirmButton->isChecked(), initial);
    QCOMPARE(dialog.autoButton->isChecked(), !initial);
    // Checks the button that was not set at the start; being radio buttons, the other one goes
    // off. Starting from confirm, this picks autoButton and result() becomes false.
    if (toggle)
        (initial ? dialog.autoButton : dialog.confirmButton)->setChecked(true);
    (ok ? dialog.okButton : dialog.cancelButton)->click();
    QCOMPARE(dialog.QDialog::result(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
    // A caller reads the choice only after OK; the buttons say what was chosen.
    if (ok)
        QCOMPARE(dialog.result(), expected);
}

VORN_TEST_MAIN(tst_NewFileDialog)
#include "tst_newfiledialog.moc"
