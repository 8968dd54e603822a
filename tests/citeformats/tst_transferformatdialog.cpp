/*
 * Opens the transfer format dialog in its three modes, 0 for import, 1 for chosen records and 2
 * for all records, and checks what its boxes and lists do to one shared format. Most tests seed
 * the settings first, open the dialog, act on it and read the format back, after resetFormat where
 * the settings and not the memory are to be checked. Separators are numbered 0 for new line, 1 for
 * tab, 2 for vertical bar and 3 for comma.
 */
#include "helpbrowser.h"
#include "messages.h"
#include "settings.h"
#include "testsupport.h"
#include "transferformatdialog.h"

#include <QTemporaryDir>
#include <QTextBrowser>

namespace
{
// These are the fields of the left list and also the default sequence. Tests address them by
// position, so the order counts: row 4 is "Year" and row 12, the last, is "UID".
QStringList allFields()
{
    return { "Date", "Full Authors", "Full Title", "Source", "Year", "Keywords", "Comment",
        "List(alphabet.)", "Group", "Remark", "Memo", "Note", "UID" };
}

QStringList rows(QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Has to run before the test first loads the format. The sequence of two fields differs from the
// default of thirteen, so a test can tell a loaded format from a default one.
void storeInTransferformatdialog(int separator, bool neglect, bool exportFirst, bool exportDeleted)
{
    Settings s;
    const QString group = QStringLiteral("formattedText");
    s.write(group, QStringLiteral("itemSequence"), QStringList { "Year", "Full Title" });
    s.write(group, QStringLiteral("itemSeparator"), separator);
    s.write(group, QStringLiteral("neglectFirstLine"), neglect);
    s.write(group, QStringLiteral("exportFirstLine"), exportFirst);
    s.write(group, QStringLiteral("exportDeleted"), exportDeleted);
}
} // namespace

// The transfer format editor: which boxes each direction shows, the first-line rules of
// the separators, the sequence list, and Cancel.
class tst_TransferFormatDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void modes_data();
    void modes();
    void separatorSwitching();
    void addWithoutRepeats();
    void removeAndDeleteKey();
    void defaultThenCancel();
    void emptySequenceRefused();
    void help();

private:
    // Replaced in init for each test and data row; the old QTemporaryDir is destroyed then and
    // takes its files with it.
    std::unique_ptr<QTemporaryDir> folder;
    QList<Messages::Request> messages;
};

void tst_TransferFormatDialog::init()
{
    folder = std::make_unique<QTemporaryDir>();
    const QString settingsFolder = folder->filePath(QStringLiteral("settings"));
    QDir().mkpath(settingsFolder);
    Settings::setInitialDir(settingsFolder, folder->path());
    // Drops the format left in memory by the test before, so that the next use loads from the new
    // folder set above.
    TransferFormatDialog::resetFormat();
    messages.clear();
    Messages::setHandler([this](const Messages::Request& request) {
        messages << request;
        return QMessageBox::Ok;
    });
}

void tst_TransferFormatDialog::cleanup()
{
    Messages::setHandler(nullptr);
    TransferFormatDialog::resetFormat();
    if (HelpBrowser* help = HelpBrowser::window())
        help->close();
}

// With new line the first-line box is off and cleared in each direction. With comma it can be
// used. Tab and bar on export show it disabled but still checked, and the flag survives OK. The
// stored "deleted" flag is kept for import and for all records, but set to false for chosen
// records and for a partial file.
void tst_TransferFormatDialog::modes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("partial");
    QTest::addColumn<int>("separator");
    QTest::addColumn<bool>("storedFlag"); // the mode's first-line flag as stored
    QTest::addColumn<bool>("storedDeleted");
    QTest::addColumn<QString>("visible"); // n neglect, e export first line, d deleted
    QTest::addColumn<bool>("boxEnabled");
    QTest::addColumn<bool>("boxChecked");
    QTest::addColumn<bool>("deletedAfterOpening");
    QTest::addColumn<bool>("flagAfterOk");

    QTest::newRow("import, comma")
        << 0 << false << 3 << true << true << "n" << true << true << true << true;
    QTest::newRow("import, new line")
        << 0 << false << 0 << true << true << "n" << false << false << true << false;
    QTest::newRow("import, tab") << 0 << false << 1 << true << true << "n" << true << true << true
                                 << true;
    QTest::newRow("chosen records, comma")
        << 1 << false << 3 << true << true << "e" << true << true << false << true;
    QTest::newRow("chosen records, tab")
        << 1 << false << 1 << true << true << "e" << false << true << false << true;
    QTest::newRow("chosen records, new line")
        << 1 << false << 0 << true << true << "e" << false << false << false << false;
    QTest::newRow("all records") << 2 << false << 3 << false << true << "ed" << true << false
                                 << true << false;
    QTest::newRow("all records, bar")
        << 2 << false << 2 << true << false << "ed" << false << true << false << true;
    QTest::newRow("all records of a partial file")
        << 2 << true << 3 << true << true << "e" << true << true << false << true;
}

void tst_TransferFormatDialog::modes()
{
    QFETCH(int, mode);
    QFETCH(bool, partial);
    QFETCH(int, separator);
    QFETCH(bool, storedFlag);
    QFETCH(bool, storedDeleted);
    QFETCH(QString, visible);
    QFETCH(bool, boxEnabled);
    QFETCH(bool, boxChecked);
    QFETCH(bool, deletedAfterOpening);
    QFETCH(bool, flagAfterOk);
    // Only the flag of the mode under test is set and the other direction's stays false, so a
    // dialog that reads the wrong one fails.
    storeInTransferformatdialog(separator, mode == 0 && storedFlag, mode != 0 && storedFlag, storedDeleted);

    TransferFormatDialog dialog(nullptr, mode, partial);
    // The dialog is not shown before these checks, so isVisible would be false for each box;
    // isVisibleTo tells whether a box would appear with the dialog.
    QCOMPARE(dialog.neglectFirstLineBox->isVisibleTo(&dialog), visible.contains('n'));
    QCOMPARE(dialog.exportFirstLineBox->isVisibleTo(&dialog), visible.contains('e'));
    QCOMPARE(dialog.exportDeletedBox->isVisibleTo(&dialog), visible.contains('d'));
    QCOMPARE(dialog.rightLabel->text(),
        mode == 0 ? QStringLiteral("<b>Sequence of import fields</b>")
                  : QStringLiteral("<b>Sequence of fields</b>"));
    QCheckBox* box = mode == 0 ? dialog.neglectFirstLineBox : dialog.exportFirstLineBox;
    QCOMPARE(box->isEnabled(), boxEnabled);
    QCOMPARE(box->isChecked(), boxChecked);
    QCOMPARE(rows(dialog.rightWidget), QStringList({ "Year", "Full Title" }));
    QCOMPARE(rows(dialog.leftWidget), allFields());
    tagTransferFormat* f = TransferFormatDialog::format(nullptr);
    // Checked before OK, because opening alone already clears this flag in the shared format for
    // chosen records or a partial file.
    QCOMPARE(f->exportDeleted, deletedAfterOpening);

    dialog.okButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    TransferFormatDialog::resetFormat();
    f = TransferFormatDialog::format(nullptr);
    QCOMPARE(f->itemSeparator, separator);
    QCOMPARE(mode == 0 ? f->neglectFirstLine : f->exportFirstLine, flagAfterOk);
    QCOMPARE(f->exportDeleted, deletedAfterOpening);
    QCOMPARE(f->itemSequence, QStringList({ "Year", "Full Title" }));
}

// Opening and switching differ for tab: a format stored with tab opens with the import box
// enabled, but choosing tab after comma disables and clears it. Going back to comma enables it
// again, and the test then ticks it itself before OK.
void tst_TransferFormatDialog::separatorSwitching()
{
    storeInTransferformatdialog(1, true, false, false);
    TransferFormatDialog dialog(nullptr, 0, false);
    QVERIFY(dialog.neglectFirstLineBox->isEnabled());
    dialog.commaButton->setChecked(true);
    QVERIFY(dialog.neglectFirstLineBox->isChecked());
    dialog.tabButton->setChecked(true);
    QVERIFY(!dialog.neglectFirstLineBox->isEnabled());
    QVERIFY(!dialog.neglectFirstLineBox->isChecked());
    // The shared format follows the box at once, without OK.
    QCOMPARE(TransferFormatDialog::format(nullptr)->neglectFirstLine, false);
    dialog.newlineButton->setChecked(true);
    dialog.verticalLineButton->setChecked(true);
    QVERIFY(!dialog.neglectFirstLineBox->isEnabled());
    dialog.commaButton->setChecked(true);
    QVERIFY(dialog.neglectFirstLineBox->isEnabled());
    dialog.neglectFirstLineBox->setChecked(true);
    dialog.okButton->click();
    TransferFormatDialog::resetFormat();
    QCOMPARE(TransferFormatDialog::format(nullptr)->itemSeparator, 3);
    QCOMPARE(TransferFormatDialog::format(nullptr)->neglectFirstLine, true);
}

// Row 4 is "Year", already in the sequence, so adding it changes nothing. Row 12 is "UID": the
// first click appends it, the second finds it there, and it stays the current row at index 2.
void tst_TransferFormatDialog::addWithoutRepeats()
{
    storeInTransferformatdialog(0, false, false, false);
    TransferFormatDialog dialog(nullptr, 1, false);
    dialog.leftWidget->setCurrentRow(4);
    dialog.addButton->click();
    QCOMPARE(rows(dialog.rightWidget), QStringList({ "Year", "Full Title" }));
    dialog.leftWidget->setCurrentRow(12);
    dialog.addButton->click();
    dialog.addButton->click();
    QCOMPARE(rows(dialog.rightWidget), QStringList({ "Year", "Full Title", "UID" }));
    QCOMPARE(dialog.rightWidget->currentRow(), 2);
}

void tst_TransferFormatDialog::removeAndDeleteKey()
{
    storeInTransferformatdialog(0, false, false, false);
    TransferFormatDialog dialog(nullptr, 1, false);
    dialog.rightWidget->setCurrentRow(0);
    dialog.removeButton->click();
    QCOMPARE(rows(dialog.rightWidget), QStringList({ "Full Title" }));
    dialog.rightWidget->setCurrentRow(0);
    QTest::keyClick(&dialog, Qt::Key_Delete);
    QCOMPARE(dialog.rightWidget->count(), 0);
    // With nothing left, neither does anything.
    QTest::keyClick(&dialog, Qt::Key_Delete);
    dialog.removeButton->click();
    QCOMPARE(dialog.rightWidget->count(), 0);
}

// Each pass leaves the dialog by another way: Cancel, Escape, the close box. The default format
// must be undone in memory each time, since the next pass starts from it. Nothing is stored in the
// loop, so the settings file keeps its bytes.
void tst_TransferFormatDialog::defaultThenCancel()
{
    storeInTransferformatdialog(3, false, true, false);
    const QByteArray before = TestSupport::readAll(Settings::programFilePath());
    TransferFormatDialog::format(nullptr);
    for (int how = 0; how < 3; ++how) {
        TransferFormatDialog dialog(nullptr, 2, false);
        // Shown because QDialog turns close() into a reject only while it is visible.
        dialog.show();
        dialog.exportDeletedBox->setChecked(true);
        dialog.defaultButton->click();
        QVERIFY(dialog.newlineButton->isChecked());
        QVERIFY(!dialog.exportFirstLineBox->isChecked());
        QVERIFY(!dialog.exportDeletedBox->isChecked());
        QCOMPARE(rows(dialog.rightWidget), allFields());
        tagTransferFormat* f = TransferFormatDialog::format(nullptr);
        QCOMPARE(f->exportFirstLine, false);
        QCOMPARE(f->exportDeleted, false);
        if (how == 0)
            dialog.cancelButton->click();
        else if (how == 1)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
        f = TransferFormatDialog::format(nullptr);
        QCOMPARE(f->itemSeparator, 3);
        QCOMPARE(f->exportFirstLine, true);
        QCOMPARE(f->itemSequence, QStringList({ "Year", "Full Title" }));
    }
    QCOMPARE(TestSupport::readAll(Settings::programFilePath()), before);
}

// The list is emptied directly, past the remove button. OK must then answer with one message, not
// accept, and leave the settings file alone.
void tst_TransferFormatDialog::emptySequenceRefused()
{
    storeInTransferformatdialog(0, false, false, false);
    const QByteArray before = TestSupport::readAll(Settings::programFilePath());
    TransferFormatDialog dialog(nullptr, 0, false);
    dialog.rightWidget->clear();
    dialog.okButton->click();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(dialog.result(), 0);
    QCOMPARE(TestSupport::readAll(Settings::programFilePath()), before);
}

void tst_TransferFormatDialog::help()
{
    TransferFormatDialog dialog(nullptr, 0, false);
    dialog.helpButton->click();
    QVERIFY(HelpBrowser::window());
    QCOMPARE(HelpBrowser::window()->textBrowser()->source(), QUrl("transferformatdialog.htm"));
}

VORN_TEST_MAIN(tst_TransferFormatDialog)
#include "tst_transferformatdialog.moc"
