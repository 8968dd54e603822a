/*
 * Checks how ExportDialog turns stored settings, the model's selection and clicks into widget
 * states, results() and newly stored settings. init() makes a three-record model and empties the
 * export settings, so a test starts from the defaults unless it calls store(). That call has to
 * come before the dialog is built, which is when the stored values are taken up. Buttons are
 * clicked directly, without running the dialog modally.
 */
#include "../recordui/modelfixture.h"
#include "datamodel.h"
#include "exportdialog.h"
#include "listformatdialog.h"
#include "messages.h"
#include "settings.h"
#include "testsupport.h"
#include "transferformatdialog.h"

#include <QCheckBox>
#include <QCommandLinkButton>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
void fillDialogRecord(int k, tagDataItems& r)
{
    r.item[1] = QStringLiteral("Author %1").arg(k);
    r.item[2] = QStringLiteral("Title %1").arg(k);
    r.item[8] = QStringLiteral("EJ");
}
} // namespace

class TestExportDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void formTexts();
    void methodFollowsSelection_data();
    void methodFollowsSelection();
    void clipboardOffClearsRichText();
    void richTextStaysCheckedWhenDisabled();
    void detailButtons();
    void cancelStoresNothing();

private:
    void store(int fileType, int method, bool clipboard, bool richText);

    QTemporaryDir folder;
    QString settingsFolder;
    std::unique_ptr<DataModel> model;
};

void TestExportDialog::initTestCase()
{
    QVERIFY(folder.isValid());
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(folder));
    settingsFolder = folder.filePath(QStringLiteral(".vorn"));
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
}

void TestExportDialog::init()
{
    static int files = 0;
    model = std::make_unique<DataModel>();
    QVERIFY(!ModelFixture::createFile(*model,
        folder.filePath(QStringLiteral("refs%1.ref").arg(++files)), QVector<bool>(8, false), 3,
        fillDialogRecord)
                 .isEmpty());
    Settings().remove(QStringLiteral("export"));
}

void TestExportDialog::cleanup()
{
    ExportDialog::setEditorRunner(nullptr);
}

// File type 0 is the text file and 1 the data transfer text; method 0 is the current record, 1 the
// selected ones and 2 all records. results() gives the same numbers back in its first two places.
void TestExportDialog::store(int fileType, int method, bool clipboard, bool richText)
{
    Settings settings;
    settings.write(QStringLiteral("export"), QStringLiteral("fileType"), fileType);
    settings.write(QStringLiteral("export"), QStringLiteral("exportMethod"), method);
    settings.write(QStringLiteral("export"), QStringLiteral("exportToClipboard"), clipboard);
    settings.write(QStringLiteral("export"), QStringLiteral("exportRichText"), richText);
}

void TestExportDialog::formTexts()
{
    ExportDialog dialog(model.get(), settingsFolder, 1, false);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Export data as a file or to clipboard"));
    QCOMPARE(
        dialog.formatedTextButton->text(), QStringLiteral("Plain text file for &data transfer"));
    QCOMPARE(
        dialog.richTextBox->text(), QStringLiteral("Export as &rich text on clipboard export"));
    QCOMPARE(dialog.textLinkButton->size(), QSize(80, 32));
    QVERIFY(!dialog.textLinkButton->autoDefault());
    // Stored defaults: text file, current record, no clipboard.
    QVERIFY(dialog.textButton->isChecked());
    QVERIFY(dialog.textLinkButton->isEnabled());
    QVERIFY(!dialog.formatedTextLinkButton->isEnabled());
    QVERIFY(dialog.currentRecordButton->isChecked());
    QVERIFY(!dialog.richTextBox->isEnabled());
}

void TestExportDialog::methodFollowsSelection_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("selection");
    QTest::addColumn<int>("shown");
    // A stored 1 cannot be kept without a selection and falls back to 0, the current record; with
    // a selection, 0 is raised to 1. Method 2 does not depend on a selection and stays as stored.
    QTest::newRow("no selection, stored 1") << 1 << false << 0;
    QTest::newRow("selection, stored 0") << 0 << true << 1;
    QTest::newRow("selection, stored 2") << 2 << true << 2;
    QTest::newRow("no selection, stored 2") << 2 << false << 2;
}

void TestExportDialog::methodFollowsSelection()
{
    QFETCH(int, stored);
    QFETCH(bool, selection);
    QFETCH(int, shown);
    store(0, stored, false, false);
    if (selection)
        model->select(2);
    ExportDialog dialog(model.get(), settingsFolder, 1, false);
    QRadioButton* methods[]
        = { dialog.currentRecordButton, dialog.selectedRecordButton, dialog.allRecordButton };
    QVERIFY(methods[shown]->isChecked());
    QCOMPARE(dialog.selectedRecordButton->isEnabled(), selection);
    dialog.okButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // OK stores the method shown, not the one read: a stored 1 that fell back to 0 is 0 in the
    // settings afterwards.
    QCOMPARE(dialog.results().at(1), shown);
    QCOMPARE(
        Settings().read(QStringLiteral("export"), QStringLiteral("exportMethod")).toInt(), shown);
}

void TestExportDialog::clipboardOffClearsRichText()
{
    store(0, 0, true, true);
    ExportDialog dialog(model.get(), settingsFolder, 1, false);
    QVERIFY(dialog.richTextBox->isEnabled());
    QVERIFY(dialog.richTextBox->isChecked());
    dialog.clipboardBox->setChecked(false);
    QVERIFY(!dialog.richTextBox->isEnabled());
    dialog.okButton->click();
    // Text file, current record and both flags off: unchecking the clipboard also unchecked the
    // rich text box, so the stored true is overwritten with false.
    QCOMPARE(dialog.results(), (QVector<int> { 0, 0, 0, 0 }));
    QCOMPARE(Settings().read(QStringLiteral("export"), QStringLiteral("exportRichText")),
        QVariant(false));
}

void TestExportDialog::richTextStaysCheckedWhenDisabled()
{
    store(0, 2, true, true);
    ExportDialog dialog(model.get(), settingsFolder, 1, false);
    // Unlike unchecking the clipboard, a change of file type just disables the rich text box. Its
    // check survives, so the last value of results() is still 1 although the box cannot be used.
    dialog.formatedTextButton->setChecked(true);
    QVERIFY(!dialog.richTextBox->isEnabled());
    QVERIFY(dialog.richTextBox->isChecked());
    QVERIFY(!dialog.textLinkButton->isEnabled());
    QVERIFY(dialog.formatedTextLinkButton->isEnabled());
    dialog.okButton->click();
    QCOMPARE(dialog.results(), (QVector<int> { 1, 2, 1, 1 }));
    // Back to text with the clipboard set: the rich-text box comes back.
    ExportDialog again(model.get(), settingsFolder, 1, false);
    QVERIFY(!again.richTextBox->isEnabled());
    again.textButton->setChecked(true);
    QVERIFY(again.richTextBox->isEnabled());
    again.dataExchangeButton->setChecked(true);
    QVERIFY(!again.richTextBox->isEnabled());
}

void TestExportDialog::detailButtons()
{
    QStringList opened;
    // Takes the place of running the editor, which would wait for a user; it notes which editor
    // was asked for and rejects it. The lambda refers to a local list, so cleanup() has to drop
    // the runner afterwards.
    ExportDialog::setEditorRunner([&opened](QDialog& editor) -> int {
        if (auto* list = qobject_cast<ListFormatDialog*>(&editor)) {
            // The editor is not shown here, so isVisible() would be false for its children in any
            // case; isHidden() tells whether the box itself was hidden.
            opened << QStringLiteral("list:") + ListFormatDialog::currentCategoryName()
                    + (list->importExportBox->isHidden() ? QString() : QStringLiteral("+files"));
        } else if (qobject_cast<TransferFormatDialog*>(&editor)) {
            opened << QStringLiteral("transfer");
        }
        editor.reject();
        return int(QDialog::Rejected);
    });
    ExportDialog dialog(model.get(), settingsFolder, 2, true);
    dialog.textLinkButton->click();
    // The type must change first: click() does nothing on a disabled button, and the transfer link
    // is disabled while the text file is chosen.
    dialog.formatedTextButton->setChecked(true);
    dialog.formatedTextLinkButton->click();
    QCOMPARE(opened,
        (QStringList { QStringLiteral("list:outputFormat+files"), QStringLiteral("transfer") }));
}

void TestExportDialog::cancelStoresNothing()
{
    ExportDialog dialog(model.get(), settingsFolder, 1, false);
    // Changes the choice so that Cancel has something to discard; init() removed the key, so
    // finding it below would mean that the dialog had written it.
    dialog.dataExchangeButton->setChecked(true);
    dialog.cancelButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!Settings().contains(QStringLiteral("export/fileType")));
}

VORN_TEST_MAIN(TestExportDialog)
#include "tst_exportdialog.moc"
