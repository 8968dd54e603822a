/*
 * Checks the fonts and size for rich text: the static getters, the dialog that edits them and the
 * values kept in the settings. A getter loads its value on first use and then keeps it for the
 * whole process, so init() and cleanup() call resetFonts() to make the next test read again. OK
 * updates both the settings and the loaded values, while Cancel touches neither. The dialog's
 * sample text follows the font box that has the focus.
 */
#include "richtextfontdialog.h"
#include "settings.h"
#include "standin.h"
#include "testsupport.h"

#include <QFocusEvent>
#include <QFontDatabase>
#include <QTemporaryDir>

namespace
{

// Reads through a new Settings object, past the values the getters keep. The result is invalid if
// the key was never stored.
QVariant stored(const char* key)
{
    return Settings().read(QStringLiteral("richText"), QLatin1String(key));
}

void store(const char* key, const QVariant& value)
{
    Settings().write(QStringLiteral("richText"), QLatin1String(key), value);
}

} // namespace

// The rich-text font getters and the dialog that chooses the fonts.
class tst_RichTextFontDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void defaultsOnEmptySettings();
    void getterReadsOnce();
    void storedEmptyFamilyIsDefault();
    void fontSizeLoadsStored_data();
    void fontSizeLoadsStored();
    void okStoresSize();
    void largeStoredSizeBounded();
    void cancelStoresNothing();
    void focusShowsSample();
    void untouchedCombosKeepFamilies();
    void chosenFontStored();

private:
    std::unique_ptr<QTemporaryDir> folder;
};

void tst_RichTextFontDialog::init()
{
    folder = std::make_unique<QTemporaryDir>();
    Settings::setInitialDir(folder->filePath(QStringLiteral("settings")), folder->path());
    QFile::remove(Settings::programFilePath());
    // Comes after the settings are redirected, so that whatever is loaded next is read from the
    // new, empty folder.
    RichTextFontDialog::resetFonts();
}

void tst_RichTextFontDialog::cleanup()
{
    RichTextFontDialog::resetFonts();
}

void tst_RichTextFontDialog::defaultsOnEmptySettings()
{
    QCOMPARE(RichTextFontDialog::alphabetFont(), QStringLiteral("Times New Roman"));
    QCOMPARE(RichTextFontDialog::greekFont(), QStringLiteral("Times New Roman"));
    // The default name is spelled with full-width letters; the same name in ASCII letters would
    // not compare equal.
    QCOMPARE(RichTextFontDialog::nonAlphabetFont(),
        QStringLiteral("\uFF2D\uFF33 \uFF30\u660E\u671D"));
    QCOMPARE(RichTextFontDialog::fontSize(), 12);
}

void tst_RichTextFontDialog::getterReadsOnce()
{
    store("greekFont", QStringLiteral("Stored Greek"));
    QCOMPARE(RichTextFontDialog::greekFont(), QStringLiteral("Stored Greek"));
    store("greekFont", QStringLiteral("Changed Later"));
    // Stored after greekFont() has loaded, yet still seen: the first read of a family does not fix
    // the size as well.
    store("fontPoint", 9);
    QCOMPARE(RichTextFontDialog::fontSize(), 9);
    store("fontPoint", 15);
    // Both values have been read once, so the later writes to the settings no longer reach the
    // getters.
    QCOMPARE(RichTextFontDialog::greekFont(), QStringLiteral("Stored Greek"));
    QCOMPARE(RichTextFontDialog::fontSize(), 9);
}

void tst_RichTextFontDialog::storedEmptyFamilyIsDefault()
{
    store("alphabetFont", QString());
    QCOMPARE(RichTextFontDialog::alphabetFont(), QStringLiteral("Times New Roman"));
}

void tst_RichTextFontDialog::fontSizeLoadsStored_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("size");
    QTest::newRow("14") << QVariant(14) << 14;
    QTest::newRow("8") << QVariant(8) << 8;
    // Text that is no number and a negative size both fall back to 12, the same size as with empty
    // settings.
    QTest::newRow("not a number") << QVariant(QStringLiteral("big")) << 12;
    QTest::newRow("negative") << QVariant(-4) << 12;
}

void tst_RichTextFontDialog::fontSizeLoadsStored()
{
    QFETCH(QVariant, value);
    QFETCH(int, size);
    store("fontPoint", value);
    // As in a fresh process that never opens the dialog.
    RichTextFontDialog::resetFonts();
    QCOMPARE(RichTextFontDialog::fontSize(), size);
}

void tst_RichTextFontDialog::okStoresSize()
{
    {
        RichTextFontDialog dialog;
        QCOMPARE(dialog.fontPointBox->value(), 12);
        dialog.show();
        dialog.fontPointBox->setValue(14);
        dialog.okButton->click();
        QVERIFY(!dialog.isVisible());
    }
    // No resetFonts() in between: OK itself has to renew the loaded size, not just the stored one.
    QCOMPARE(RichTextFontDialog::fontSize(), 14);
    QCOMPARE(stored("fontPoint").toInt(), 14);
    // Only the size was changed, but OK writes the three families too.
    for (const char* key : { "alphabetFont", "nonAlphabetFont", "greekFont" })
        QVERIFY2(stored(key).isValid(), key);
    RichTextFontDialog dialog;
    QCOMPARE(dialog.fontPointBox->value(), 14);
}

void tst_RichTextFontDialog::largeStoredSizeBounded()
{
    store("fontPoint", 20);
    RichTextFontDialog dialog;
    // The size box ends at 16, so a stored 20 is shown as 16. OK then stores what the box shows,
    // even though nobody edited it.
    QCOMPARE(dialog.fontPointBox->value(), 16);
    dialog.show();
    dialog.okButton->click();
    QCOMPARE(stored("fontPoint").toInt(), 16);
    QCOMPARE(RichTextFontDialog::fontSize(), 16);
}

void tst_RichTextFontDialog::cancelStoresNothing()
{
    store("fontPoint", 10);
    // Read after the store above, so that any difference later comes from the dialog. The bytes
    // are compared, which also catches a rewrite with equal values in another form.
    const QByteArray before = TestSupport::readAll(Settings::programFilePath());
    {
        RichTextFontDialog dialog;
        dialog.show();
        dialog.fontPointBox->setValue(15);
        dialog.cancelButton->click();
    }
    QCOMPARE(TestSupport::readAll(Settings::programFilePath()), before);
    QCOMPARE(RichTextFontDialog::fontSize(), 10);
}

void tst_RichTextFontDialog::focusShowsSample()
{
    RichTextFontDialog dialog;
    QCOMPARE(dialog.sampleEdit->toPlainText(), QStringLiteral("AaBb\u00C0\u00E1Zz"));
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    // Called directly to see the return value: false lets the event go on to the box, which still
    // needs it to take the focus.
    QVERIFY(!dialog.eventFilter(dialog.greekBox, &focusIn));
    QCOMPARE(dialog.sampleEdit->toPlainText(),
        QStringLiteral("\u03B1\u03B2\u03B3\u03B4\u03A7\u03A8\u03A9"));
    QCOMPARE(dialog.sampleEdit->font().pointSize(), 32);
    QCOMPARE(dialog.sampleEdit->font().family(), StandIn::shownFont(dialog.greekBox, 0).family());
    // Sent the normal way this time, which works only if the dialog has installed its filter on
    // the box.
    QCoreApplication::sendEvent(dialog.nonAlphabetBox, &focusIn);
    QCOMPARE(dialog.sampleEdit->toPlainText(),
        QStringLiteral("\u6587\u5B57\u306E\u30B5\u30F3\u30D7\u30EB"));
    // The size box does not change the sample.
    dialog.fontPointBox->setValue(9);
    QCOMPARE(dialog.sampleEdit->font().pointSize(), 32);
}

void tst_RichTextFontDialog::untouchedCombosKeepFamilies()
{
    // A combo box cannot offer a family that is not installed. OK must keep the stored name when
    // the box was left alone, or opening the dialog on another machine would lose the choice.
    store("alphabetFont", QStringLiteral("A Family Nobody Has"));
    // Read before the dialog opens, as the default family may be absent on this machine too.
    const QString japanese = RichTextFontDialog::nonAlphabetFont();
    {
        RichTextFontDialog dialog;
        dialog.show();
        dialog.okButton->click();
    }
    QCOMPARE(stored("alphabetFont").toString(), QStringLiteral("A Family Nobody Has"));
    QCOMPARE(stored("nonAlphabetFont").toString(), japanese);
    QCOMPARE(RichTextFontDialog::alphabetFont(), QStringLiteral("A Family Nobody Has"));
}

void tst_RichTextFontDialog::chosenFontStored()
{
    RichTextFontDialog dialog;
    dialog.show();
    const QString current = dialog.greekBox->currentText();
    int other = -1;
    for (int i = 0; i < dialog.greekBox->count(); ++i) {
        // Entries with a parenthesis are passed over, as is the current one, so that the choice is
        // a plain family name and a real change.
        if (dialog.greekBox->itemText(i) != current && !dialog.greekBox->itemText(i).contains('(')) {
            other = i;
            break;
        }
    }
    // The fonts depend on the machine; without a second usable one there is nothing to choose, so
    // the test is skipped, not failed.
    if (other < 0)
        QSKIP("only one font with Greek letters here");
    dialog.greekBox->setCurrentIndex(other);
    const QString chosen = dialog.greekBox->currentFont().family();
    // Picking a font shows the Greek sample as well, without a focus event.
    QCOMPARE(dialog.sampleEdit->toPlainText(),
        QStringLiteral("\u03B1\u03B2\u03B3\u03B4\u03A7\u03A8\u03A9"));
    dialog.okButton->click();
    QCOMPARE(RichTextFontDialog::greekFont(), chosen);
    QCOMPARE(stored("greekFont").toString(), chosen);
}

VORN_TEST_MAIN(tst_RichTextFontDialog)
#include "tst_richtextfontdialog.moc"
