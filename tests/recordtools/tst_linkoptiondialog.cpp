/*
 * Checks how the link option dialog and its static getters share the stored link settings: fresh
 * defaults, edits dropped by Cancel, edits kept by OK, and the default button. Edits reach
 * Settings through OK, while the highlight box takes effect as soon as it is ticked, so Cancel has
 * to take that back. Qt Test runs the slots in the order declared, and here that order matters:
 * the first two need a store without link keys, and the last finds the path that
 * okWritesHiddenPath saved.
 */
#include "linkoptiondialog.h"
#include "settings.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

// The link options: the statics every other part reads, and what the dialog writes.
class TestLinkOptionDialog : public QObject
{
    Q_OBJECT

private slots:
    void freshValues();
    void cancelWritesNothing();
    void okWritesHiddenPath();
    void defaultThenCancel();
};

void TestLinkOptionDialog::freshValues()
{
    QVERIFY(!LinkOptionDialog::compatibleMode());
    QCOMPARE(LinkOptionDialog::deleteLinkedFile(), 0);
    QVERIFY(LinkOptionDialog::setUniqueName());
    QVERIFY(LinkOptionDialog::linkPath().isEmpty());
    QVERIFY(!LinkOptionDialog::enableButton());
    LinkOptionDialog dialog(QStringLiteral("./papers"));
    QVERIFY(dialog.uniqueFolderButton->isChecked());
    QVERIFY(dialog.preserveButton->isChecked());
    QVERIFY(dialog.uniqueNameButton->isChecked());
    QVERIFY(dialog.linkPathEdit->text().isEmpty());
    QVERIFY(dialog.namingGroupBox->isHidden());
    QVERIFY(dialog.linkPathGroupBox->isHidden());
    QVERIFY(!dialog.linkGroupBox->isHidden());
    // The box shows the value in effect, so opening changes nothing.
    QVERIFY(!dialog.highlightLinkBox->isChecked());
    QVERIFY(!LinkOptionDialog::enableButton());
    // Reading writes no key.
    QVERIFY(!Settings().contains(QStringLiteral("link/defaultRegistration")));
}

void TestLinkOptionDialog::cancelWritesNothing()
{
    LinkOptionDialog dialog(QStringLiteral("./papers"));
    dialog.highlightLinkBox->setChecked(true);
    QVERIFY(LinkOptionDialog::enableButton()); // at once
    dialog.memoFieldButton->setChecked(true);
    QVERIFY(!dialog.namingGroupBox->isHidden());
    QVERIFY(dialog.linkGroupBox->isHidden());
    // Choosing memoFieldButton also clears the box ticked above.
    QVERIFY(!dialog.highlightLinkBox->isChecked());
    dialog.linkPathEdit->setText(QStringLiteral("/a:/b"));
    dialog.deleteButton->setChecked(true);
    dialog.cancelButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    Settings settings;
    QVERIFY(settings.allKeys().filter(QStringLiteral("link/")).isEmpty());
    // The tick had already changed the value in effect, so Cancel must restore it as well as write
    // no key.
    QVERIFY(!LinkOptionDialog::enableButton());
}

void TestLinkOptionDialog::okWritesHiddenPath()
{
    LinkOptionDialog dialog(QStringLiteral("./papers"));
    dialog.memoFieldButton->setChecked(true);
    dialog.linkPathEdit->setText(QStringLiteral("/a::/b"));
    dialog.sameNameButton->setChecked(true);
    dialog.confirmButton->setChecked(true);
    dialog.uniqueFolderButton->setChecked(true); // the path's group is hidden again
    QVERIFY(dialog.linkPathGroupBox->isHidden());
    // Ticked only after the switch back, since choosing memoFieldButton clears this box.
    dialog.highlightLinkBox->setChecked(true);
    dialog.okButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!LinkOptionDialog::compatibleMode());
    // The path is stored as typed, double colon included, though its group was hidden when OK was
    // pressed.
    QCOMPARE(LinkOptionDialog::linkPath(), QStringLiteral("/a::/b"));
    // confirmButton is stored as 2, while deleteButton stands for 1, as defaultThenCancel shows.
    QCOMPARE(LinkOptionDialog::deleteLinkedFile(), 2);
    QVERIFY(!LinkOptionDialog::setUniqueName());
    Settings settings;
    QCOMPARE(settings.read("link", "highlightLinkButton", false).toBool(), true);
    QVERIFY(LinkOptionDialog::enableButton());
}

void TestLinkOptionDialog::defaultThenCancel()
{
    Settings().write(QStringLiteral("link"), QStringLiteral("deleteFile"), 1);
    Settings().write(QStringLiteral("link"), QStringLiteral("highlightLinkButton"), false);
    LinkOptionDialog dialog(QStringLiteral("./papers"));
    QVERIFY(dialog.deleteButton->isChecked());
    // Read from the getter instead of assumed, because the setting above was written directly to
    // Settings and not through the dialog.
    const bool before = LinkOptionDialog::enableButton();
    dialog.defaultButton->click();
    QVERIFY(dialog.preserveButton->isChecked());
    QVERIFY(dialog.highlightLinkBox->isChecked());
    // The default button resets the choices but leaves the path alone.
    QCOMPARE(dialog.linkPathEdit->text(), QStringLiteral("/a::/b"));
    dialog.cancelButton->click();
    QCOMPARE(LinkOptionDialog::deleteLinkedFile(), 1);
    QCOMPARE(LinkOptionDialog::enableButton(), before);
}

VORN_TEST_MAIN(TestLinkOptionDialog)
#include "tst_linkoptiondialog.moc"
