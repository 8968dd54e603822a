#include "bundlepaths.h"
#include "convertletterdialog.h"
#include "dataedit.h"
#include "dialogrunner.h"
#include "dictionarydialog.h"
#include "dictionarywriter.h"
#include "fieldfixture.h"
#include "lineedit.h"
#include "messages.h"
#include "recorddelegate.h"
#include "recordview.h"
#include "testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QtTest>

// The letter-case choice and the record editor's commands that run the record tools.
class tst_ConvertLetterDialog : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void firstUsePresetsEachWord();
    void okIsRememberedCancelIsNot();
    void conversions_data();
    void conversions();
    void editorConvertsSelection();
    void editorWithoutSelectionTells();
    void editorDictionaryPastes();
    void editorDictionaryMissingFiles();

private:
    static RecordView* openEditor(FieldFixture::DataSet& set);
};

void tst_ConvertLetterDialog::cleanup()
{
    Messages::setHandler(nullptr);
    DialogRunner::setRunner(nullptr);
    BundlePaths::setExecutableFolder(QString());
}

RecordView* tst_ConvertLetterDialog::openEditor(FieldFixture::DataSet& set)
{
    QString program = set.folder.path();
    auto* view = new RecordView(&set.model, program, true, true, set.model.index(0, 0));
    view->show();
    view->activateWindow();
    return view;
}

void tst_ConvertLetterDialog::firstUsePresetsEachWord()
{
    // Runs first: nothing has been chosen in this process yet.
    ConvertLetterDialog dialog;
    QVERIFY(dialog.wordHeadButton->isChecked());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Convert upper/lower characters"));
}

void tst_ConvertLetterDialog::okIsRememberedCancelIsNot()
{
    {
        ConvertLetterDialog dialog;
        dialog.exchangeButton->setChecked(true);
        dialog.okButton->click();
        QCOMPARE(dialog.QDialog::result(), int(QDialog::Accepted));
        QCOMPARE(dialog.result(), 4);
    }
    {
        ConvertLetterDialog dialog;
        QVERIFY(dialog.exchangeButton->isChecked());
        dialog.allToLowerButton->setChecked(true);
        dialog.cancelButton->click();
    }
    {
        ConvertLetterDialog dialog;
        QVERIFY(dialog.exchangeButton->isChecked());
        dialog.textHeadButton->setChecked(true);
        QCOMPARE(dialog.result(), 0);
    }
    ConvertLetterDialog dialog;
    QVERIFY(dialog.textHeadButton->isChecked());
    dialog.wordHeadButton->setChecked(true);
    QCOMPARE(dialog.result(), 1);
}

void tst_ConvertLetterDialog::conversions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("expected");
    QTest::newRow("each word") << "  the  QUICK fox " << 1 << "The Quick Fox";
    QTest::newRow("first character, blank first")
        << "  the  QUICK fox " << 0 << "  the  quick fox ";
    QTest::newRow("first character") << "the QUICK fox" << 0 << "The quick fox";
    QTest::newRow("all upper") << QString::fromUtf8("straße ß") << 2
                               << QString::fromUtf8("STRASSE SS");
    QTest::newRow("all lower") << QString::fromUtf8("ÀB Ĳ") << 3 << QString::fromUtf8("àb ĳ");
    QTest::newRow("exchange") << "mixedCase Text 42." << 4 << "MIXEDcASE tEXT 42.";
    QTest::newRow("exchange, other scripts")
        << QString::fromUtf8("Ωμ 細胞") << 4 << QString::fromUtf8("ωΜ 細胞");
    // Characters outside the 16-bit range convert as whole characters.
    QTest::newRow("exchange, beyond 16 bits")
        << QString::fromUtf8("𐐨bc 𐐀") << 4 << QString::fromUtf8("𐐀BC 𐐨");
    QTest::newRow("first character, beyond 16 bits")
        << QString::fromUtf8("𐐨𐐀B") << 0 << QString::fromUtf8("𐐀𐐨b");
    QTest::newRow("each word, beyond 16 bits")
        << QString::fromUtf8("𐐨𐐀 𐐨x") << 1 << QString::fromUtf8("𐐀𐐨 𐐀x");
    QTest::newRow("all upper, beyond 16 bits")
        << QString::fromUtf8("𐐨bc") << 2 << QString::fromUtf8("𐐀BC");
    QTest::newRow("exchange, lone surrogate kept")
        << (QString(QChar(0xD801)) + "aB") << 4 << (QString(QChar(0xD801)) + "Ab");
    QTest::newRow("each word, tabs are no blanks") << "a\tb c" << 1 << "A\tb C";
    QTest::newRow("empty") << "" << 1 << "";
    QTest::newRow("blanks only") << "   " << 1 << "";
}

void tst_ConvertLetterDialog::conversions()
{
    QFETCH(QString, text);
    QFETCH(int, method);
    QFETCH(QString, expected);
    FieldFixture::DataSet set;
    QVERIFY(set.create(1, [](int, tagDataItems&) {}));
    QScopedPointer<RecordView> view(openEditor(set));
    QCOMPARE(view->convertString(text, method), expected);
}

void tst_ConvertLetterDialog::editorConvertsSelection()
{
    FieldFixture::DataSet set;
    QVERIFY(set.create(
        1, [](int, tagDataItems& r) { r.item[2] = QStringLiteral("a study of  THE cell"); }));
    QScopedPointer<RecordView> view(openEditor(set));
    QVERIFY(QTest::qWaitForWindowActive(view.data()));
    view->titleEdit->setFocus();
    QTRY_VERIFY(view->recordDelegate()->currentEditor() == view->titleEdit);
    QTextCursor cursor = view->titleEdit->textCursor();
    cursor.setPosition(8);
    cursor.setPosition(20, QTextCursor::KeepAnchor);
    view->titleEdit->setTextCursor(cursor);
    int preset = -1;
    DialogRunner::setRunner([&](QDialog& dialog) {
        auto* convert = qobject_cast<ConvertLetterDialog*>(&dialog);
        if (convert == nullptr)
            return int(QDialog::Rejected);
        preset = convert->textHeadButton->isChecked() ? 0
            : convert->wordHeadButton->isChecked()    ? 1
                                                      : 9;
        convert->wordHeadButton->setChecked(true);
        return int(QDialog::Accepted);
    });
    view->convertLetterAct->trigger();
    QVERIFY(preset == 0 || preset == 1);
    QCOMPARE(view->titleEdit->toPlainText(), QStringLiteral("a study Of The Cell"));
}

void tst_ConvertLetterDialog::editorWithoutSelectionTells()
{
    FieldFixture::DataSet set;
    QVERIFY(set.create(1, [](int, tagDataItems& r) { r.item[2] = QStringLiteral("title"); }));
    QScopedPointer<RecordView> view(openEditor(set));
    QList<Messages::Request> asked;
    Messages::setHandler([&](const Messages::Request& request) {
        asked << request;
        return QMessageBox::Ok;
    });
    bool ran = false;
    DialogRunner::setRunner([&](QDialog&) {
        ran = true;
        return int(QDialog::Rejected);
    });
    // Opening the Edit menu enables the command whether or not text is selected.
    view->convertLetterAct->setEnabled(true);
    view->convertLetterAct->trigger();
    QVERIFY(!ran);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Converting selected text"));
    QCOMPARE(asked.at(0).text, QStringLiteral("No selection in the current field."));
}

void tst_ConvertLetterDialog::editorDictionaryPastes()
{
    FieldFixture::DataSet set;
    QVERIFY(set.create(1, [](int, tagDataItems& r) { r.item[3] = QStringLiteral("12:1-9"); }));
    const QString resources = set.folder.filePath(QStringLiteral("Resources"));
    QVERIFY(QDir().mkpath(set.folder.filePath(QStringLiteral("bin"))) && QDir().mkpath(resources));
    BundlePaths::setExecutableFolder(set.folder.filePath(QStringLiteral("bin")));
    QString error;
    QCOMPARE(
        writeDictionary(resources, { { "Journal of Cell Biology", "J Cell Biol" } }, &error), 0);
    QScopedPointer<RecordView> view(openEditor(set));
    DialogRunner::setRunner([&](QDialog& dialog) {
        auto* lookup = qobject_cast<DictionaryDialog*>(&dialog);
        if (lookup == nullptr)
            return int(QDialog::Rejected);
        lookup->keywordEdit->setText(QStringLiteral("journal of c"));
        lookup->okButton->click();
        return lookup->QDialog::result();
    });
    view->sourceEdit->moveCursor(QTextCursor::Start);
    view->dictionaryAct->trigger();
    QCOMPARE(view->sourceEdit->toPlainText(), QStringLiteral("J Cell Biol12:1-9"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("J Cell Biol"));
}

void tst_ConvertLetterDialog::editorDictionaryMissingFiles()
{
    FieldFixture::DataSet set;
    QVERIFY(set.create(1, [](int, tagDataItems&) {}));
    QVERIFY(QDir().mkpath(set.folder.filePath(QStringLiteral("bin"))));
    BundlePaths::setExecutableFolder(set.folder.filePath(QStringLiteral("bin")));
    QScopedPointer<RecordView> view(openEditor(set));
    QList<Messages::Request> asked;
    Messages::setHandler([&](const Messages::Request& request) {
        asked << request;
        return QMessageBox::Ok;
    });
    bool ran = false;
    DialogRunner::setRunner([&](QDialog&) {
        ran = true;
        return int(QDialog::Rejected);
    });
    view->dictionaryAct->trigger();
    QVERIFY(!ran);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.at(0).title, QStringLiteral("Dictionay"));
    QCOMPARE(asked.at(0).text,
        QStringLiteral("Dictionary files (vorn.dic, vorn.dix) do not exist.\nDictionary is not "
                       "available."));
}

VORN_TEST_MAIN(tst_ConvertLetterDialog)
#include "tst_convertletterdialog.moc"
