/*
 * Drives the display font dialog through its widgets and compares what it shows with what OK
 * writes to the settings file. The settings are pointed at a temporary folder before any dialog is
 * built. Stored values are read back through a fresh QSettings on the program file, so the checks
 * see the file itself and not the dialog's own state.
 */
#include "fontdialog.h"
#include "settings.h"
#include "standin.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include "testsupport.h"

// The display font dialog: its size range, its sample and what OK keeps.
class tst_DisplayFontDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sizeRangeAndSample();
    // Qt Test runs the slots in the order declared. This one needs a state in which no OK has been
    // clicked yet, so it has to stay ahead of absentFamilyKept, which clicks OK.
    void defaultUntilAccepted();
    void absentFamilyKept();

private:
    QTemporaryDir folder;
};

void tst_DisplayFontDialog::initTestCase()
{
    QVERIFY(folder.isValid());
    QDir().mkpath(folder.filePath(".vorn"));
    Settings::setInitialDir(folder.filePath(".vorn"), folder.path());
}

void tst_DisplayFontDialog::sizeRangeAndSample()
{
    FontDialog dialog(QFont(QStringLiteral("Serif"), 20));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Select font"));
    // The 20 points passed in are above the range and come back as its top, 16.
    QCOMPARE(dialog.fontSizeBox->value(), 16);
    QCOMPARE(dialog.fontSizeBox->minimum(), 8);
    QVERIFY(dialog.sampleEdit->isReadOnly());
    // The sample keeps 32 points whatever the size box says: it is checked here with 16 in the box
    // and again below with 9. The family does follow the box.
    QCOMPARE(dialog.sampleEdit->font().pointSize(), 32);
    QCOMPARE(dialog.sampleEdit->toPlainText(), QString::fromUtf8("AaBb\u00c0\u00e1Zz"));
    dialog.fontSizeBox->setValue(9);
    dialog.fontNameBox->setEditText(QStringLiteral("Sans"));
    QCOMPARE(dialog.sampleEdit->font().pointSize(), 32);
    QCOMPARE(dialog.sampleEdit->font().family(), QStringLiteral("Sans"));
}

void tst_DisplayFontDialog::defaultUntilAccepted()
{
    // Nothing is read from the settings before the first OK.
    {
        // Scoped so that the destructor writes the value to disk before displayFont is asked.
        QSettings file(Settings::programFilePath(), QSettings::IniFormat);
        file.setValue("display/commonFont", QFont(QStringLiteral("Serif"), 13));
    }
    QVERIFY(FontDialog::displayFont().pointSize() != 13);
    FontDialog dialog(QFont(QStringLiteral("Serif"), 11));
    dialog.fontSizeBox->setValue(14);
    dialog.okButton->click();
    QCOMPARE(FontDialog::displayFont().pointSize(), 14);
    QSettings file(Settings::programFilePath(), QSettings::IniFormat);
    QCOMPARE(file.value("display/commonFont").value<QFont>().pointSize(), 14);
}

// A family this machine lacks is shown through its stand-in and kept when only the size
// changes; a family picked in the box replaces it.
void tst_DisplayFontDialog::absentFamilyKept()
{
    const QString absent = QStringLiteral("Vorn Absent Family Qx");
    // Opens the file anew on each call, so it returns what the latest OK stored.
    const auto stored = [] {
        QSettings file(Settings::programFilePath(), QSettings::IniFormat);
        return file.value("display/commonFont").value<QFont>();
    };
    {
        FontDialog dialog(QFont(absent, 14));
        QVERIFY2(dialog.fontNameBox->currentText().startsWith(absent + QStringLiteral(" (shown as ")),
            qPrintable(dialog.fontNameBox->currentText()));
        // The sample is drawn in the stand-in.
        QCOMPARE(dialog.sampleEdit->font().family(),
            StandIn::shownFont(dialog.fontNameBox, 0).family());
        // The box text carries the "(shown as" suffix and is not a family name, so the sample must
        // not take its font from it.
        QVERIFY(dialog.sampleEdit->font().family() != dialog.fontNameBox->currentText());
        dialog.fontSizeBox->setValue(15);
        dialog.okButton->click();
    }
    QCOMPARE(stored().family(), absent);
    QCOMPARE(stored().pointSize(), 15);
    {
        // A name typed into the box is a pick there.
        FontDialog dialog(QFont(absent, 15));
        dialog.fontNameBox->setEditText(QStringLiteral("Sans"));
        dialog.okButton->click();
        QCOMPARE(stored().family(), QStringLiteral("Sans"));
    }
    {
        FontDialog dialog(QFont(absent, 15));
        // Picks the last entry by index, the other way to choose besides typing. The family is
        // read before OK so that it can be compared with the stored one.
        dialog.fontNameBox->setCurrentIndex(dialog.fontNameBox->count() - 1);
        const QString picked = dialog.fontNameBox->currentFont().family();
        dialog.okButton->click();
        QCOMPARE(stored().family(), picked);
    }
}

VORN_TEST_MAIN(tst_DisplayFontDialog)
#include "tst_displayfontdialog.moc"
