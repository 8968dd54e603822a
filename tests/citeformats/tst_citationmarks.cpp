/*
 * Checks the text that WriteNumberFormatDialog makes for citing records and puts on the clipboard.
 * One data file of three records is made once and shared by the tests, which read from it but do
 * not change it. A test stores a style in the settings, writes marks for record numbers and
 * compares the clipboard; styles instead hands its own record straight to setNumber. init removes
 * the stored style and puts a known word on the clipboard, so a leftover mark cannot make a test
 * pass.
 */
#include "../recordui/modelfixture.h"
#include "helpbrowser.h"
#include "settings.h"
#include "testsupport.h"
#include "writenumberformatdialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextBrowser>

namespace
{
// Stores both settings a mark depends on. For the author styles, curly chooses between "[...]" and
// "{...}".
void storeStyle(int style, bool curly)
{
    Settings s;
    s.write(QStringLiteral("select"), QStringLiteral("formatNumber"), style);
    s.write(QStringLiteral("select"), QStringLiteral("parenthesis"), curly);
}

// Names the ordinary clipboard explicitly, since some platforms also have a separate mouse
// selection.
QString clipboardText()
{
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}
} // namespace

// Citation marks on the clipboard: the five styles byte for byte (the shared table in
// tests/data/citationmarks), the order and joining of several marks, and the style dialog.
class tst_CitationMarks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void styles_data();
    void styles();
    void selectionOrder();
    void emptySelection();
    void placeholdersInData();
    void unreadableRecordTakesNothing();
    void singleRecord();
    void styleReadAtEveryWrite();
    void dialogStoresChoice();
    void unknownStyleKept();
    void help();

private:
    // Declared before model, so it is destroyed after it: the data file's folder is still there
    // while the model goes away.
    QTemporaryDir home;
    DataModel model;
    QString baseName = QStringLiteral("Papers");
};

void tst_CitationMarks::initTestCase()
{
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(home));
    // The callback receives k from 1 to 3, so record 1 is Author, 2010 and record 3 is A%2B, 2012.
    // Item 1 is the author and item 4 the year. The third author contains %2 for the sake of
    // placeholdersInData.
    const QString name
        = ModelFixture::createFile(model, home.filePath(QStringLiteral("Papers.ref")),
            { true, true, true, false, false, false }, 3, [](int k, tagDataItems& record) {
                static const char* const authors[] = { "Author", "Brown", "A%2B" };
                record.item[1] = QString::fromLatin1(authors[k - 1]);
                record.item[2] = QStringLiteral("Title %1").arg(k);
                record.item[4] = QStringLiteral("201%1").arg(k - 1);
            });
    QVERIFY(!name.isEmpty());
    QCOMPARE(model.recordNumber(), 3);
}

void tst_CitationMarks::init()
{
    QFile::remove(Settings::programFilePath());
    // emptySelection relies on this word: an empty clipboard afterwards proves that it was cleared
    // and not just left untouched.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"), QClipboard::Clipboard);
}

void tst_CitationMarks::cleanup()
{
    // The help window is shared by the program and outlives the dialog that opened it, so it is
    // closed here if a test left one.
    if (HelpBrowser* help = HelpBrowser::window())
        help->close();
}

void tst_CitationMarks::styles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("physical");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("curly");
    QTest::addColumn<QString>("mark");
    const QString text = QString::fromUtf8(
        TestSupport::readAll(TestSupport::dataPath(QStringLiteral("citationmarks/marks.tsv"))));
    // A table that is missing or empty fails here instead of leaving the test with no rows to run.
    QVERIFY(!text.isEmpty());
    int line = 0;
    for (const QString& row : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Counts non-empty lines, comment lines included, because SkipEmptyParts drops the empty
        // ones first. The number in a row's name is lower than the file's own line number once an
        // empty line comes before it.
        ++line;
        if (row.startsWith(QLatin1Char('#')))
            continue;
        const QStringList f = row.split(QLatin1Char('\t'));
        QCOMPARE(f.size(), 8);
        QTest::addRow("line %d: %s", line, qPrintable(f.at(7)))
            << f.at(0) << f.at(1).toInt() << f.at(2) << f.at(3) << f.at(4) << f.at(5).toInt()
            << (f.at(6) == QLatin1String("1")) << f.at(7);
    }
}

void tst_CitationMarks::styles()
{
    QFETCH(QString, file);
    QFETCH(int, physical);
    QFETCH(QString, author);
    QFETCH(QString, year);
    QFETCH(QString, uid);
    QFETCH(int, style);
    QFETCH(bool, curly);
    QFETCH(QString, mark);
    storeStyle(style, curly);
    // setNumber uses the parameters read last, so they have to be read again after storeStyle.
    // writeNumber and writeNumbers need no such call.
    WriteNumberFormatDialog::readParameters();
    tagDataItems record;
    // The items are emptied first, so that nothing but author, year and uid can appear in the
    // mark.
    model.clearItems(&record, PlainAccess);
    record.item[1] = author;
    record.item[4] = year;
    record.item[12] = uid;
    QCOMPARE(WriteNumberFormatDialog::setNumber(&model, file, &record, physical), mark);
}

// Marks follow the order of the list given, not that of the record numbers, and are joined by one
// blank: 3, 1, 2 gives "#3 #1 #2".
void tst_CitationMarks::selectionOrder()
{
    storeStyle(0, false);
    WriteNumberFormatDialog::writeNumbers(&model, baseName, { 3, 1, 2 });
    QCOMPARE(clipboardText(), QStringLiteral("#3 #1 #2"));
    storeStyle(1, false);
    WriteNumberFormatDialog::writeNumbers(&model, baseName, { 2, 1 });
    QCOMPARE(clipboardText(), QStringLiteral("[#2 Brown, 2011] [#1 Author, 2010]"));
}

void tst_CitationMarks::emptySelection()
{
    WriteNumberFormatDialog::writeNumbers(&model, baseName, {});
    QCOMPARE(clipboardText(), QString());
}

// The base name "%1%4" and the author "A%2B" look like QString::arg placeholders. Filling the mark
// with one arg call after another would replace them too; they have to come out unchanged.
void tst_CitationMarks::placeholdersInData()
{
    storeStyle(2, false);
    QString name = QStringLiteral("%1%4");
    WriteNumberFormatDialog::writeNumbers(&model, name, { 3 });
    QCOMPARE(clipboardText(), QStringLiteral("[<%1%4>#3 A%2B, 2012]"));
}

void tst_CitationMarks::unreadableRecordTakesNothing()
{
    // Row 9 does not exist: its read fails, and its mark must not carry record 1's items.
    storeStyle(1, false);
    WriteNumberFormatDialog::writeNumbers(&model, baseName, { 1, 9, 2 });
    // The failed read keeps its place in the list and gives number 0 with empty author and year.
    // Record 2 after it is read normally.
    QCOMPARE(clipboardText(), QStringLiteral("[#1 Author, 2010] [#0 , ] [#2 Brown, 2011]"));
}

void tst_CitationMarks::singleRecord()
{
    storeStyle(2, true);
    WriteNumberFormatDialog::writeNumber(&model, baseName, 2);
    QCOMPARE(clipboardText(), QStringLiteral("{<Papers>#2 Brown, 2011}"));
}

// The style is changed between two writes without calling readParameters, so each write has to
// fetch it from the settings itself.
void tst_CitationMarks::styleReadAtEveryWrite()
{
    storeStyle(3, false);
    WriteNumberFormatDialog::writeNumber(&model, baseName, 1);
    QCOMPARE(clipboardText(), QStringLiteral("~\\cite{Papers: 1}"));
    storeStyle(0, false);
    WriteNumberFormatDialog::writeNumber(&model, baseName, 1);
    QCOMPARE(clipboardText(), QStringLiteral("#1"));
}

// The choices go two ways: style and braces are stored in the settings, while the select flag
// comes in through the constructor and goes out through selectWhenWritten. The button
// bibTeX2Button stands for style 4.
void tst_CitationMarks::dialogStoresChoice()
{
    storeStyle(1, false);
    WriteNumberFormatDialog dialog(false);
    QVERIFY(dialog.idAuthorButton->isChecked());
    QVERIFY(!dialog.selectBox->isChecked());
    QVERIFY(!dialog.parenthesisBox->isChecked());
    dialog.bibTeX2Button->setChecked(true);
    dialog.selectBox->setChecked(true);
    dialog.parenthesisBox->setChecked(true);
    dialog.okButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(dialog.selectWhenWritten());
    Settings s;
    QCOMPARE(s.read(QStringLiteral("select"), QStringLiteral("formatNumber")).toInt(), 4);
    QCOMPARE(s.read(QStringLiteral("select"), QStringLiteral("parenthesis")).toBool(), true);

    // Cancel stores nothing and keeps the flag given.
    WriteNumberFormatDialog other(true);
    // A new dialog starts from the stored 4. After cancel the settings must still say 4, and the
    // flag must still be the true given, not the unchecked box.
    QVERIFY(other.bibTeX2Button->isChecked());
    other.idButton->setChecked(true);
    other.selectBox->setChecked(false);
    other.cancelButton->click();
    QVERIFY(other.selectWhenWritten());
    QCOMPARE(Settings().read(QStringLiteral("select"), QStringLiteral("formatNumber")).toInt(), 4);
}

// A style outside 0 to 4 writes the same mark as style 0. The dialog checks no button for it, and
// OK without a choice leaves the stored 7 alone.
void tst_CitationMarks::unknownStyleKept()
{
    storeStyle(7, false);
    WriteNumberFormatDialog::writeNumber(&model, baseName, 3);
    QCOMPARE(clipboardText(), QStringLiteral("#3"));
    WriteNumberFormatDialog dialog(false);
    const QList<QRadioButton*> buttons = dialog.groupBox->findChildren<QRadioButton*>();
    QCOMPARE(buttons.size(), 5);
    for (QRadioButton* button : buttons)
        QVERIFY(!button->isChecked());
    dialog.okButton->click();
    QCOMPARE(Settings().read(QStringLiteral("select"), QStringLiteral("formatNumber")).toInt(), 7);
}

void tst_CitationMarks::help()
{
    WriteNumberFormatDialog dialog(false);
    dialog.helpButton->click();
    QVERIFY(HelpBrowser::window());
    QCOMPARE(HelpBrowser::window()->textBrowser()->source(), QUrl("writenumberformatdialog.htm"));
}

VORN_TEST_MAIN(tst_CitationMarks)
#include "tst_citationmarks.moc"
