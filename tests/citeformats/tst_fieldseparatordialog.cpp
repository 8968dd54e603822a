/*
 * Runs the separator dialog on a private settings folder and, after a button is clicked, compares
 * the separators in force, the list in the settings and what separator() answers. init() gives
 * each test a fresh folder and the default separators, and collects messages in a list so that no
 * box waits for a user. OK has to change all three places together, while Cancel or an empty field
 * has to leave them as they were.
 */
#include "fieldseparatordialog.h"
#include "messages.h"
#include "names.h"
#include "settings.h"
#include "testsupport.h"

#include <QTemporaryDir>

namespace
{

// In the order of the dialog's edits: author, title, source, any. As arguments of fieldSeparator()
// these are 1, 2, 3 and 0, so the last entry belongs to index 0.
const QStringList defaults { QStringLiteral("(Ed)"), QStringLiteral("(In)"),
    QStringLiteral("(pp)"), QStringLiteral("||") };

QStringList inForce()
{
    return { fieldSeparator(1), fieldSeparator(2), fieldSeparator(3), fieldSeparator(0) };
}

// An invalid QVariant means that no list was stored, which differs from a stored list equal to the
// defaults.
QVariant storedList()
{
    return Settings().read(QStringLiteral("setting"), QStringLiteral("fieldSeparator"));
}

} // namespace

// The dialog of the four field separators.
class tst_FieldSeparatorDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsSeparatorsInForce();
    void okTakesTextsAsTyped_data();
    void okTakesTextsAsTyped();
    void cancelChangesNothing();
    void emptySeparatorRefused_data();
    void emptySeparatorRefused();

private:
    std::unique_ptr<QTemporaryDir> folder;
    QList<Messages::Request> shown;
};

void tst_FieldSeparatorDialog::init()
{
    folder = std::make_unique<QTemporaryDir>();
    Settings::setInitialDir(folder->filePath(QStringLiteral("settings")), folder->path());
    QFile::remove(Settings::programFilePath());
    // The separators outlive a single test, so they are set back here. This must not store a list,
    // as the Cancel test expects none in the settings.
    setFieldSeparators(defaults);
    shown.clear();
    Messages::setHandler([this](const Messages::Request& request) {
        shown << request;
        return QMessageBox::Ok;
    });
}

void tst_FieldSeparatorDialog::cleanup()
{
    // The handler captures this test object, so it is removed before the object can go away.
    Messages::setHandler(nullptr);
    setFieldSeparators(defaults);
}

void tst_FieldSeparatorDialog::showsSeparatorsInForce()
{
    FieldSeparatorDialog dialog;
    QCOMPARE(QStringList({ dialog.authorSeparatorEdit->text(), dialog.titleSeparatorEdit->text(),
                 dialog.sourceSeparatorEdit->text(), dialog.anySeparatorEdit->text() }),
        defaults);
    QCOMPARE(dialog.separator(1), QStringLiteral("(Ed)"));
    QCOMPARE(dialog.separator(3), QStringLiteral("(pp)"));
    QCOMPARE(dialog.separator(0), QStringLiteral("||"));
    // Index 5 has no edit of its own and gets the separator for any fields, the same as index 0.
    QCOMPARE(dialog.separator(5), QStringLiteral("||"));
}

void tst_FieldSeparatorDialog::okTakesTextsAsTyped_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("new title separator") << QStringLiteral("(T)");
    QTest::newRow("blanks kept") << QStringLiteral(" // ");
}

void tst_FieldSeparatorDialog::okTakesTextsAsTyped()
{
    QFETCH(QString, title);
    FieldSeparatorDialog dialog;
    // Without this the isVisible() check after the click would pass even if OK did not close the
    // dialog.
    dialog.show();
    dialog.titleSeparatorEdit->setText(title);
    dialog.okButton->click();
    QVERIFY(!dialog.isVisible());
    QVERIFY(shown.isEmpty());
    const QStringList expected { defaults.at(0), title, defaults.at(2), defaults.at(3) };
    QCOMPARE(inForce(), expected);
    QCOMPARE(storedList().toStringList(), expected);
    QCOMPARE(dialog.separator(2), title);
}

void tst_FieldSeparatorDialog::cancelChangesNothing()
{
    FieldSeparatorDialog dialog;
    dialog.show();
    dialog.authorSeparatorEdit->setText(QStringLiteral("(E)"));
    dialog.cancelButton->click();
    QCOMPARE(inForce(), defaults);
    QVERIFY(!storedList().isValid());
    // separator() gives the accepted value, not the "(E)" typed above.
    QCOMPARE(dialog.separator(1), QStringLiteral("(Ed)"));
}

void tst_FieldSeparatorDialog::emptySeparatorRefused_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::newRow("author") << 0 << QStringLiteral("Author separator");
    QTest::newRow("any") << 3 << QStringLiteral("Separator for any fields");
}

void tst_FieldSeparatorDialog::emptySeparatorRefused()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    FieldSeparatorDialog dialog;
    dialog.show();
    const QList<QLineEdit*> edits { dialog.authorSeparatorEdit, dialog.titleSeparatorEdit,
        dialog.sourceSeparatorEdit, dialog.anySeparatorEdit };
    // A valid change next to the empty field: the refusal has to hold it back too, so that input
    // is never taken in part.
    dialog.titleSeparatorEdit->setText(QStringLiteral("(T)"));
    edits.at(row)->clear();
    dialog.okButton->click();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.at(0).text.contains(name), qPrintable(shown.at(0).text));
    QVERIFY(dialog.isVisible());
    QCOMPARE(inForce(), defaults);
    QVERIFY(!storedList().isValid());
    QCOMPARE(dialog.separator(2), QStringLiteral("(In)"));
}

VORN_TEST_MAIN(tst_FieldSeparatorDialog)
#include "tst_fieldseparatordialog.moc"
