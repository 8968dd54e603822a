/*
 * Sets the widgets of ImportDialog from code, calls its slots directly and reads back what reached
 * the "import" section of the settings. initTestCase has to come first: it points Settings at a
 * temporary folder and creates two data files, one with index 3 and one without. Before each test
 * init removes the settings file, so a dialog opens with defaults plus whatever the test stored
 * beforehand. Since the dialog takes its stored choices when it is constructed, a test stores
 * values first and builds a second dialog to see changed ones.
 */
#include "datamodel.h"
#include "importdialog.h"
#include "messages.h"
#include "settings.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QCommandLinkButton>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

namespace
{
// No test stores -9, so getting it back means the key was never written; a fallback of 0 would
// look like a stored choice.
int storedImport(const char* key, int fallback = -9)
{
    return Settings().read(QStringLiteral("import"), QLatin1String(key), fallback).toInt();
}

void storeImport(const char* key, const QVariant& value)
{
    Settings().write(QStringLiteral("import"), QLatin1String(key), value);
}
} // namespace

// Qt Test runs the private slots in the order declared here and pairs duration with duration_data
// by name, so the two must be renamed together.
class TestImportDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void duration_data();
    void duration();
    void storedIntervalAboveRange();
    void withoutDuplicateKeys();
    void directDownloadAndClipboard();
    void methodEnablesDuration();
    void optionsHiddenButStored();
    void cancelWritesNothing();
    void detailButtons();

private:
    // Declared before the models, hence destroyed after them: the folder outlives the objects
    // whose data files lie in it.
    QTemporaryDir folder;
    DataModel model;
    DataModel plainModel;
    QList<Messages::Request> messages;
};

void TestImportDialog::initTestCase()
{
    const QString settingsFolder = folder.filePath(QStringLiteral(".vorn"));
    QDir().mkpath(settingsFolder);
    Settings::setInitialDir(settingsFolder, folder.path());
    model.setDatabaseFileNames(folder.filePath(QStringLiteral("keys.ref")));
    // The third flag is the one that differs between the two data files, and isIndexed(3) below
    // follows it.
    QCOMPARE(model.createDatabase({ true, true, true, false, false, false }, QString()), 0);
    model.initializeDatabase();
    plainModel.setDatabaseFileNames(folder.filePath(QStringLiteral("plain.ref")));
    QCOMPARE(plainModel.createDatabase({ true, true, false, false, false, false }, QString()), 0);
    plainModel.initializeDatabase();
    // Checks the premise of withoutDuplicateKeys. A failure in initTestCase keeps Qt Test from
    // running the test functions at all.
    QVERIFY(model.isIndexed(3));
    QVERIFY(!plainModel.isIndexed(3));
}

void TestImportDialog::init()
{
    QFile::remove(Settings::programFilePath());
    messages.clear();
    // Answers at once, so no message waits for a user, and keeps the request for detailButtons to
    // examine.
    Messages::setHandler([this](const Messages::Request& request) {
        messages << request;
        return QMessageBox::Ok;
    });
}

void TestImportDialog::cleanup()
{
    Messages::setHandler(nullptr);
}

void TestImportDialog::duration_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("tenths");
    QTest::newRow("2.3 s") << 2.3 << 23;
    QTest::newRow("10.0 s") << 10.0 << 100;
    QTest::newRow("0.1 s") << 0.1 << 1;
    QTest::newRow("0 s") << 0.0 << 0;
}

void TestImportDialog::duration()
{
    QFETCH(double, seconds);
    QFETCH(int, tenths);
    ImportDialog dialog(&model, folder.path());
    dialog.continuousButton->setChecked(true);
    dialog.durationBox->setValue(seconds);
    dialog.setImport();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(storedImport("displayInterval"), tenths);
    // The third entry is the interval in tenths, so 2.3 s gives 23; the others stay the same in
    // every row. The outer parentheses keep the commas in the braces from splitting the macro's
    // arguments.
    QCOMPARE(ImportDialog::results(), (QVector<int> { 0, 2, tenths, 0, 2 }));
}

void TestImportDialog::storedIntervalAboveRange()
{
    // 150 tenths would be 15.0 s. The box holds it to its limit of 10.0, and saving without
    // touching the box writes 100 over the stored 150.
    storeImport("displayInterval", 150);
    ImportDialog dialog(&model, folder.path());
    QCOMPARE(dialog.durationBox->value(), 10.0);
    dialog.setImport();
    QCOMPARE(storedImport("displayInterval"), 100);
}

void TestImportDialog::withoutDuplicateKeys()
{
    // Without duplicate-check keys records are still compared by their DOI, as the add-in
    // import compares them: exclusion stays offered, and says how far it goes.
    storeImport("automaticExclude", 2);
    ImportDialog dialog(&plainModel, folder.path());
    QVERIFY(dialog.confirmExcludeButton->isChecked());
    QVERIFY(dialog.autoExcludeButton->isEnabled());
    QVERIFY(dialog.confirmExcludeButton->isEnabled());
    QVERIFY(dialog.autoExcludeButton->toolTip().contains(QStringLiteral("DOI only")));
    dialog.setImport();
    QCOMPARE(storedImport("automaticExclude"), 2);
    // With the keys the stored choice comes back, without the note.
    storeImport("automaticExclude", 1);
    ImportDialog keyed(&model, folder.path());
    QVERIFY(keyed.autoExcludeButton->isChecked());
    QVERIFY(keyed.autoExcludeButton->toolTip().isEmpty());
}

void TestImportDialog::directDownloadAndClipboard()
{
    storeImport("readFromClipboard", true);
    ImportDialog dialog(&model, folder.path());
    QVERIFY(dialog.clipboardBox->isChecked());
    QVERIFY(dialog.clipboardBox->isEnabled());
    dialog.directDownloadButton->setChecked(true);
    QVERIFY(!dialog.clipboardBox->isChecked());
    QVERIFY(!dialog.clipboardBox->isEnabled());
    // Leaving direct download enables the box again but does not bring back the earlier tick.
    dialog.taggedTextButton->setChecked(true);
    QVERIFY(dialog.clipboardBox->isEnabled());
    QVERIFY(!dialog.clipboardBox->isChecked());
    QVERIFY(dialog.taggedTextLinkButton->isEnabled());
    QVERIFY(!dialog.formatedTextLinkButton->isEnabled());
    // A stored direct download opens with the box disabled and off.
    storeImport("fileType", 3);
    storeImport("readFromClipboard", true);
    ImportDialog download(&model, folder.path());
    QVERIFY(download.directDownloadButton->isChecked());
    QVERIFY(!download.clipboardBox->isEnabled());
    QVERIFY(!download.clipboardBox->isChecked());
}

void TestImportDialog::methodEnablesDuration()
{
    storeImport("importMethod", 1);
    ImportDialog dialog(&model, folder.path());
    QVERIFY(dialog.oneByOneButton->isChecked());
    QVERIFY(!dialog.durationBox->isEnabled());
    dialog.testReadButton->setChecked(true);
    QVERIFY(dialog.durationBox->isEnabled());
    // Going back to one-by-one disables the box first, so the last check shows that the continuous
    // method enables it by itself.
    dialog.oneByOneButton->setChecked(true);
    QVERIFY(!dialog.durationBox->isEnabled());
    dialog.continuousButton->setChecked(true);
    QVERIFY(dialog.durationBox->isEnabled());
}

void TestImportDialog::optionsHiddenButStored()
{
    ImportDialog dialog(&model, folder.path());
    // isHidden is used because the dialog is never shown: isVisible would be false for its
    // children whether or not they were hidden.
    QVERIFY(dialog.optionBox->isHidden());
    QVERIFY(dialog.confirmExcludeButton->isChecked());
    dialog.autoExcludeButton->setChecked(true);
    dialog.setImport();
    QCOMPARE(storedImport("automaticExclude"), 1);
    ImportDialog shown(&model, folder.path());
    shown.setOption();
    QVERIFY(!shown.optionBox->isHidden());
    QVERIFY(!shown.optionButton->isEnabled());
}

void TestImportDialog::cancelWritesNothing()
{
    {
        ImportDialog dialog(&model, folder.path());
        dialog.formatedTextButton->setChecked(true);
        dialog.reject();
    }
    // The block above has already destroyed the dialog, so a write from its destructor would be
    // noticed here as well.
    QCOMPARE(storedImport("fileType"), -9);
}

void TestImportDialog::detailButtons()
{
    // Each Detail opens its format dialog over the import dialog; the dialog is closed
    // as soon as it is shown.
    QStringList opened;
    // Must be called before each slot that opens a dialog: the zero timer fires once, inside the
    // event loop of the dialog opened next, and rejects it so that the slot can return. If no
    // modal widget is up, nothing is added and the comparison of opened fails.
    auto closeOpened = [&opened]() {
        QTimer::singleShot(0, [&opened]() {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened << QString::fromLatin1(modal->metaObject()->className());
                static_cast<QDialog*>(modal)->reject();
            }
        });
    };
    ImportDialog dialog(&model, folder.path());
    closeOpened();
    dialog.setFormattedText();
    closeOpened();
    dialog.setTaggedText();
    QCOMPARE(opened, QStringList({ "TransferFormatDialog", "TaggedTextDialog" }));
    QVERIFY(messages.isEmpty());
}

VORN_TEST_MAIN(TestImportDialog)
#include "tst_importdialog.moc"
