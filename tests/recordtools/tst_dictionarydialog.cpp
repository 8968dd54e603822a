/*
 * Tests the journal lookup dialog against a small dictionary written afresh for each test. init()
 * builds a temporary bundle with the dictionary and an empty settings folder, and collects
 * messages in a list instead of showing them. The tests then set the keyword by program, which
 * relists the matches at once, and read the list, the text to be output and the stored options.
 * What a row shows and what it outputs are chosen separately, so a row carries its text for output
 * in Qt::UserRole.
 */
#include "bundlepaths.h"
#include "dictionarydialog.h"
#include "dictionarywriter.h"
#include "lineedit.h"
#include "messages.h"
#include "settings.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

// Looking journal names up as they are typed.
class tst_DictionaryDialog : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so entries, settings and messages never
    // carry over from one to the next.
    void init();
    void cleanup();
    void threeCharactersList();
    void displaySwitchRelists();
    void okAndActivationOutputs();
    void cancelKeepsSettings();
    void okStoresSettings();
    void tooLongIsTold();
    void limitListsNothing_data();
    void limitListsNothing();
    void missingFilesRefused();

private:
    // The texts of the list in the order of its rows, so comparisons check the sorting too.
    QStringList shown(DictionaryDialog& dialog) const;
    // Reads through a new Settings object, not through the dialog. A key that was never written
    // gives an invalid QVariant, which cancelKeepsSettings() relies on.
    QVariant setting(const QString& key) const;

    QScopedPointer<QTemporaryDir> dir;
    QList<Messages::Request> asked;
};

void tst_DictionaryDialog::init()
{
    // Replacing the pointer deletes the previous temporary folder along with its dictionary and
    // settings.
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
    const QString resources = dir->filePath(QStringLiteral("Resources"));
    QVERIFY(QDir().mkpath(dir->filePath(QStringLiteral("bin"))) && QDir().mkpath(resources));
    QVERIFY(QDir().mkpath(dir->filePath(QStringLiteral(".vorn"))));
    // Must come before a dialog is made, since the dialog takes its starting options from the
    // settings.
    Settings::setInitialDir(dir->filePath(QStringLiteral(".vorn")), dir->path());
    BundlePaths::setExecutableFolder(dir->filePath(QStringLiteral("bin")));
    // Deliberately not in alphabetical order: the tests expect sorted lists, so the order of
    // writing must not show through.
    QList<DictionaryEntry> entries {
        { "Journal of Cell Science", "J Cell Sci" },
        { "Journal of Biological Chemistry", "J Biol Chem" },
        { "Journal of Cell Biology", "J Cell Biol" },
        { "Nature", "Nature" },
    };
    // 205 journals share the beginning "Zeta Journal ".
    for (int i = 1; i <= 205; ++i)
        entries << DictionaryEntry {
            QStringLiteral("Zeta Journal %1").arg(i, 3, 10, QLatin1Char('0')),
            QStringLiteral("Zeta J %1").arg(i, 3, 10, QLatin1Char('0'))
        };
    QString error;
    QCOMPARE(writeDictionary(resources, entries, &error), 0);
    asked.clear();
    Messages::setHandler([this](const Messages::Request& request) {
        asked << request;
        return QMessageBox::Ok;
    });
}

void tst_DictionaryDialog::cleanup()
{
    Messages::setHandler(nullptr);
    BundlePaths::setExecutableFolder(QString());
}

QStringList tst_DictionaryDialog::shown(DictionaryDialog& dialog) const
{
    QStringList names;
    for (int i = 0; i < dialog.entryWidget->count(); ++i)
        names << dialog.entryWidget->item(i)->text();
    return names;
}

QVariant tst_DictionaryDialog::setting(const QString& key) const
{
    return Settings().read(QStringLiteral("dictionary"), key);
}

void tst_DictionaryDialog::threeCharactersList()
{
    DictionaryDialog dialog;
    QVERIFY(dialog.prepareDictionary());
    QVERIFY(dialog.fullNameButton->isChecked() && dialog.abbreviatedTextButton->isChecked());
    QVERIFY(dialog.toSourceBox->isChecked());
    // Two characters list nothing; the search starts with the third.
    dialog.keywordEdit->setText(QStringLiteral("jo"));
    QVERIFY(shown(dialog).isEmpty());
    dialog.keywordEdit->setText(QStringLiteral("jou"));
    QCOMPARE(shown(dialog),
        QStringList({ "Journal of Biological Chemistry", "Journal of Cell Biology",
            "Journal of Cell Science" }));
    // The first match is made current and selected, so OK works without a row being picked.
    QCOMPARE(dialog.entryWidget->currentRow(), 0);
    QVERIFY(dialog.entryWidget->item(0)->isSelected());
    // With the default options the row shows the full name while its UserRole holds the
    // abbreviation.
    QCOMPARE(
        dialog.entryWidget->item(1)->data(Qt::UserRole).toString(), QStringLiteral("J Cell Biol"));
    // The abbreviations are keys too.
    dialog.keywordEdit->setText(QStringLiteral("J CELL"));
    QCOMPARE(shown(dialog), QStringList({ "Journal of Cell Biology", "Journal of Cell Science" }));
    QVERIFY(asked.isEmpty());
}

void tst_DictionaryDialog::displaySwitchRelists()
{
    DictionaryDialog dialog;
    QVERIFY(dialog.prepareDictionary());
    dialog.keywordEdit->setText(QStringLiteral("Journal of Cell"));
    // The keyword is not set again: switching the option alone has to rebuild the list.
    dialog.abbreviatedNameButton->setChecked(true);
    QCOMPARE(shown(dialog), QStringList({ "J Cell Biol", "J Cell Sci" }));
    // Changes the text for output but not the shown one, so the data of the existing matches has
    // to be renewed too.
    dialog.fullTextButton->setChecked(true);
    QCOMPARE(dialog.entryWidget->item(0)->data(Qt::UserRole).toString(),
        QStringLiteral("Journal of Cell Biology"));
    dialog.fullNameButton->setChecked(true);
    QCOMPARE(shown(dialog), QStringList({ "Journal of Cell Biology", "Journal of Cell Science" }));
}

void tst_DictionaryDialog::okAndActivationOutputs()
{
    {
        DictionaryDialog dialog;
        QVERIFY(dialog.prepareDictionary());
        dialog.keywordEdit->setText(QStringLiteral("journal of cell"));
        dialog.entryWidget->setCurrentRow(1);
        dialog.okButton->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // OK outputs the UserRole text of the current row, here the abbreviation.
        QCOMPARE(dialog.output(), QStringLiteral("J Cell Sci"));
    }
    {
        DictionaryDialog dialog;
        QVERIFY(dialog.prepareDictionary());
        dialog.keywordEdit->setText(QStringLiteral("journal of cell"));
        // Activating a row outputs the name it shows, not the abbreviation that OK would give with
        // the same options. The activated row counts, although row 0 is the current one.
        emit dialog.entryWidget->itemActivated(dialog.entryWidget->item(1));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.output(), QStringLiteral("Journal of Cell Science"));
    }
    {
        // OK on an empty list gives nothing to paste.
        DictionaryDialog dialog;
        QVERIFY(dialog.prepareDictionary());
        dialog.keywordEdit->setText(QStringLiteral("xyz"));
        dialog.okButton->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.output().isEmpty());
    }
}

void tst_DictionaryDialog::cancelKeepsSettings()
{
    DictionaryDialog dialog;
    QVERIFY(dialog.prepareDictionary());
    dialog.abbreviatedNameButton->setChecked(true);
    dialog.fullTextButton->setChecked(true);
    dialog.toSourceBox->setChecked(false);
    dialog.cancelButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // An invalid value means the key was not written at all, not even with its default.
    QVERIFY(!setting(QStringLiteral("fullName")).isValid());
    QVERIFY(!setting(QStringLiteral("fullText")).isValid());
    QVERIFY(!setting(QStringLiteral("exportToSource")).isValid());
    // Without prepareDictionary() the dialog lists nothing, but its options are already set from
    // the settings.
    DictionaryDialog next;
    QVERIFY(next.fullNameButton->isChecked() && next.abbreviatedTextButton->isChecked());
    QVERIFY(next.toSourceBox->isChecked());
}

void tst_DictionaryDialog::okStoresSettings()
{
    {
        DictionaryDialog dialog;
        QVERIFY(dialog.prepareDictionary());
        dialog.abbreviatedNameButton->setChecked(true);
        dialog.fullTextButton->setChecked(true);
        dialog.toSourceBox->setChecked(false);
        // The options are stored on OK even though no keyword was entered and nothing is output.
        dialog.okButton->click();
        QVERIFY(!dialog.directedToSource());
    }
    // The keys are named after the full-name choices, so picking the abbreviated name is stored as
    // false.
    QCOMPARE(setting(QStringLiteral("fullName")).toBool(), false);
    QCOMPARE(setting(QStringLiteral("fullText")).toBool(), true);
    QCOMPARE(setting(QStringLiteral("exportToSource")).toBool(), false);
    DictionaryDialog next;
    QVERIFY(next.abbreviatedNameButton->isChecked() && next.fullTextButton->isChecked());
    QVERIFY(!next.toSourceBox->isChecked());
}

void tst_DictionaryDialog::tooLongIsTold()
{
    DictionaryDialog dialog;
    QVERIFY(dialog.prepareDictionary());
    // This keyword has 25 characters and passes in silence. The next one has 26 and brings the
    // message.
    dialog.keywordEdit->setText(QStringLiteral("Journal of Cell Biology a"));
    QVERIFY(asked.isEmpty());
    dialog.keywordEdit->setText(QStringLiteral("Journal of Cell Biology ab"));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Dictionary"));
    QCOMPARE(asked.at(0).text, QStringLiteral("Keyword entry is too long (within 26 characters)."));
    // The list is emptied as well, so OK cannot output a match left over from the shorter keyword.
    QVERIFY(shown(dialog).isEmpty());
    dialog.okButton->click();
    QVERIFY(dialog.output().isEmpty());
}

void tst_DictionaryDialog::limitListsNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    // Too many matches give an empty list, not the first part of them, and no message. 100 matches
    // are still listed, 205 are not.
    QTest::newRow("205 entries") << "zeta" << 0;
    QTest::newRow("abbreviations, 205 entries") << "Zeta J" << 0;
    QTest::newRow("100 entries") << "Zeta Journal 1" << 100;
    // Matches the abbreviations "Zeta J 001" to "Zeta J 099".
    QTest::newRow("99 entries") << "Zeta J 0" << 99;
    QTest::newRow("one entry") << "Zeta Journal 205" << 1;
}

void tst_DictionaryDialog::limitListsNothing()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    DictionaryDialog dialog;
    QVERIFY(dialog.prepareDictionary());
    dialog.keywordEdit->setText(text);
    QCOMPARE(dialog.entryWidget->count(), count);
    QVERIFY(asked.isEmpty());
    // Checks that the rows come sorted; with none or one there is no order to check.
    if (count > 1) {
        const QStringList names = shown(dialog);
        QStringList sorted = names;
        sorted.sort();
        QCOMPARE(names, sorted);
    }
}

void tst_DictionaryDialog::missingFilesRefused()
{
    // Removing one of the two files is enough: the dictionary has to be refused although vorn.dic
    // is still there.
    QVERIFY(QFile::remove(dir->filePath(QStringLiteral("Resources/vorn.dix"))));
    DictionaryDialog dialog;
    QVERIFY(!dialog.prepareDictionary());
    // Typing into a dialog without dictionary lists nothing and says nothing.
    dialog.keywordEdit->setText(QStringLiteral("Journal"));
    QCOMPARE(dialog.entryWidget->count(), 0);
}

VORN_TEST_MAIN(tst_DictionaryDialog)
#include "tst_dictionarydialog.moc"
