/*
 * Checks the format editor from end to end: what it shows of a stored format, what OK takes back
 * and Cancel drops, the group table, the two previews, the search for a group's next record, the
 * help pages, and the construct and sample dialogs. The formats are process-wide records, so a
 * round trip goes through the settings file: store a format, open the dialog, change widgets,
 * click OK, call resetFormats() and read the format again. Without that reset a test would only
 * see the record still in memory. init() clears the settings file, the records and the message log
 * before each test and data row.
 */
#include "constructdialog.h"
#include "filechooser.h"
#include "formatfixture.h"
#include "helpbrowser.h"
#include "listformatdialog.h"
#include "sampleformatdialog.h"
#include "settings.h"
#include "testsupport.h"
#include "textoutput.h"

#include <QFontMetrics>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextEdit>
#include <QtTest>

namespace
{

// Every stored field of a format as text, for comparing whole records.
QString describe(const tagListFormat& f)
{
    // A field added to tagListFormat has to be added here by hand, or a difference in it goes
    // unseen. The loaded flag is part of the text, so cancelRestores() also notices when a
    // cancelled editor changes it.
    QStringList parts;
    parts << QString::number(f.loaded) << f.listTitle << QString::number(f.numberFormat)
          << QString::number(f.startNumber) << f.formatCommand.join(QLatin1Char('|'))
          << f.jFormatCommand.join(QLatin1Char('|')) << QString::number(f.alphabetical)
          << QString::number(f.maxAuthor) << QString::number(f.leadingNumber) << f.etal << f.jetal
          << f.separator << f.jseparator << QString::number(f.auSeparator)
          << QString::number(f.addCommaBefore) << QString::number(f.auPunctuation)
          << QString::number(f.authorUpper) << QString::number(f.abbreviateAuthor)
          << QString::number(f.addSpaces) << QString::number(f.familyOnly)
          << QString::number(f.exchangeNames) << QString::number(f.howToExchangeNames)
          << QString::number(f.noSpaceInName) << QString::number(f.soPunctuation)
          << QString::number(f.pageAbbreviate) << QString::number(f.useStartPageOnly)
          << QString::number(f.titleUpper) << QString::number(f.sourceUpper)
          << QString::number(f.listUpper) << QString::number(f.lineFeed)
          << QString::number(f.columnWidht) << QString::number(f.indentWidth)
          << QString::number(f.idOutput);
    return parts.join(QStringLiteral(" ; "));
}

// A format unlike the defaults in every field.
tagListFormat unusualFormat()
{
    tagListFormat f;
    // The defaults come first because the lines below assign to entries 4 and 7 of the command
    // lists, and indexing a QStringList does not make it longer.
    ListFormatDialog::setDefaultFormat(&f);
    f.listTitle = QStringLiteral("Literature cited");
    f.numberFormat = 8;
    f.startNumber = 5;
    // Besides entry 0, the standard command, each list gets one group command at a different
    // index, 4 here and 7 in the other, so mixing up the two lists would show.
    f.formatCommand[0] = QStringLiteral("A (Y) T.");
    f.formatCommand[4] = QStringLiteral("A: T.");
    f.jFormatCommand[0] = QStringLiteral("A T S");
    f.jFormatCommand[7] = QStringLiteral("T.");
    f.alphabetical = false;
    f.maxAuthor = 3;
    f.leadingNumber = 1;
    f.etal = QStringLiteral("and others");
    f.jetal = QStringLiteral("ra");
    f.separator = QStringLiteral(";");
    f.jseparator = QStringLiteral("/");
    // The choices with three values count from 0 in the order of their buttons: 2 is the ampersand
    // here, and auPunctuation 1 below is the remove button.
    f.auSeparator = 2;
    f.addCommaBefore = true;
    f.auPunctuation = 1;
    f.authorUpper = true;
    f.abbreviateAuthor = true;
    f.addSpaces = true;
    f.familyOnly = true;
    f.exchangeNames = true;
    f.howToExchangeNames = 2;
    f.noSpaceInName = true;
    f.soPunctuation = 1;
    f.pageAbbreviate = true;
    f.useStartPageOnly = true;
    f.titleUpper = true;
    f.sourceUpper = true;
    f.listUpper = true;
    f.lineFeed = true;
    // Within the range of the box, so it comes back unchanged; outOfRangeValues() covers a width
    // beyond it.
    f.columnWidht = 60;
    f.indentWidth = 6;
    f.idOutput = true;
    return f;
}

void storeAsReferenceList(const tagListFormat& f)
{
    // The record is fetched after a reset and overwritten as a whole, then written out. The second
    // reset forces the next listFormat() to read the file, so a dialog opened afterwards shows
    // what was really stored.
    ListFormatDialog::resetFormats();
    *ListFormatDialog::listFormat() = f;
    ListFormatDialog::writeSettings(QString(), QString());
    ListFormatDialog::resetFormats();
}

} // namespace

class tst_ListFormatDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showsAndTakesEveryField();
    void choiceButtons_data();
    void choiceButtons();
    void outOfRangeValues();
    void emptyStandardCommands();
    void longCommandsKept();
    void groupTable();
    void preview_data();
    void preview();
    void findNext_data();
    void findNext();
    void findNextOnEmptyFile();
    void helpPerTab_data();
    void helpPerTab();
    void cancelRestores_data();
    void cancelRestores();
    void okAfterCancelledEditor();
    void startOperations();
    void constructSlots();
    void exampleSlots();

private:
    QTemporaryDir folder;
    // Made once and deleted by the test object, its Qt parent.
    DataModel* model = nullptr;
    FormatFixture::MessageLog messages;
};

void tst_ListFormatDialog::initTestCase()
{
    QVERIFY(folder.isValid());
    ModelFixture::setUpProgram();
    QVERIFY(ModelFixture::useSettingsIn(folder));
    setFieldSeparators(QStringList());
    model = new DataModel(this);
    // Gives records 1 to 6, which the data rows further down count on: 1 and 6 are journals, 2 and
    // 5 reviews, 3 a local-language journal and 4 a book. Row 7 is then the new-record row.
    QVERIFY(!ModelFixture::createFile(*model, folder.filePath(QStringLiteral("refs.ref")),
        QVector<bool>(8, false), 6, FormatFixture::fillRecord)
                 .isEmpty());
}

void tst_ListFormatDialog::init()
{
    FormatFixture::removeSettingsFile();
    ListFormatDialog::resetFormats();
    messages.answers.clear();
    messages.install();
}

void tst_ListFormatDialog::cleanup()
{
    Messages::setHandler(nullptr);
    // The window is null when no help was opened. Closing it keeps one test's help window from
    // staying around in the next.
    if (HelpBrowser* help = HelpBrowser::window())
        help->close();
}

void tst_ListFormatDialog::showsAndTakesEveryField()
{
    const tagListFormat stored = unusualFormat();
    storeAsReferenceList(stored);

    ListFormatDialog dialog(model);
    dialog.startListFormat(1, true);
    QCOMPARE(dialog.listTitleEdit->text(), stored.listTitle);
    QCOMPARE(dialog.numberFormatBox->currentIndex(), 8);
    QCOMPARE(dialog.startNumberBox->value(), 5);
    QCOMPARE(dialog.formatCommandEdit->text(), QStringLiteral("A (Y) T."));
    QCOMPARE(dialog.jFormatCommandEdit->text(), QStringLiteral("A T S"));
    QVERIFY(dialog.nonAlphabeticalButton->isChecked());
    // The stored format is not alphabetical, so the table shows the jFormatCommand list, whose
    // entry 7 was set to this text.
    QCOMPARE(dialog.formatWidget->item(7, 1)->text(), QStringLiteral("T."));
    QCOMPARE(dialog.etalEdit->text(), QStringLiteral("and others"));
    QCOMPARE(dialog.jSeparatorEdit->text(), QStringLiteral("/"));
    QVERIFY(dialog.ampersandSeparatorButton->isChecked());
    QVERIFY(dialog.exchangeOptionButton->isEnabled());
    // isHidden() tells whether the box itself was hidden. isVisible() would be false for any child
    // here, as the dialog is never shown.
    QVERIFY(dialog.exchangeGroupBox->isHidden());
    QVERIFY(dialog.exceptFirstAuthorButton->isChecked());
    QVERIFY(dialog.insertPunctuationButton->isChecked());
    QVERIFY(dialog.addLineFeedButton->isChecked());
    QVERIFY(dialog.columnWidthBox->isEnabled());
    QCOMPARE(dialog.columnWidthBox->value(), 60);
    QVERIFY(dialog.idOutputBox->isChecked());
    QCOMPARE(dialog.anySeparatorEdit->text(), fieldSeparator(0));

    // Every widget changed back to the defaults comes back through OK.
    dialog.listTitleEdit->setText(QStringLiteral("References"));
    dialog.numberFormatBox->setCurrentIndex(2);
    dialog.startNumberBox->setValue(1);
    dialog.formatCommandEdit->setText(QStringLiteral("A: T. S,Y<br>"));
    dialog.jFormatCommandEdit->setText(QStringLiteral("A: T. S,Y<br>"));
    dialog.alphabeticalButton->setChecked(true);
    dialog.maxAuthorBox->setValue(0);
    dialog.leadingNumberBox->setValue(0);
    dialog.etalEdit->setText(QStringLiteral("et al"));
    dialog.jetalEdit->setText(QStringLiteral("et al"));
    dialog.separatorEdit->setText(QStringLiteral(","));
    dialog.jSeparatorEdit->setText(QStringLiteral(","));
    dialog.sameSeparatorButton->setChecked(true);
    dialog.addCommaBeforeBox->setChecked(false);
    dialog.punctuationAsIsButton->setChecked(true);
    for (QCheckBox* box : { dialog.abbreviateAuthorBox, dialog.addSpaceBox, dialog.familyOnlyBox,
             dialog.exchangeNamesBox, dialog.noSpaceInNameBox, dialog.pageAbbreviateBox,
             dialog.useStartPageOnlyBox, dialog.authorUpperBox, dialog.titleUpperBox,
             dialog.sourceUpperBox, dialog.listUppderBox, dialog.idOutputBox })
        box->setChecked(false);
    // Clearing exchangeNamesBox in the loop must switch this button off; it was enabled while the
    // stored format exchanged names.
    QVERIFY(!dialog.exchangeOptionButton->isEnabled());
    dialog.allMemberButton->setChecked(true);
    dialog.noPunctuationButton->setChecked(true);
    dialog.noLineFeedButton->setChecked(true);
    QVERIFY(!dialog.indentWidthBox->isEnabled());
    // Without line feeds the width boxes are disabled, but that only stops the user. Values set
    // from code are still taken and must come back through OK.
    dialog.columnWidthBox->setValue(70);
    dialog.indentWidthBox->setValue(4);
    dialog.okButton->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    // What OK should have stored: the defaults everywhere, except for the group commands, which
    // nobody edited in the table.
    tagListFormat expected = stored;
    ListFormatDialog::setDefaultFormat(&expected);
    // setDefaultFormat() has just put defaults over the unusual entries 4 and 7, so they are
    // copied back. OK must not lose commands that were merely shown in the table, or not shown at
    // all.
    expected.formatCommand[4] = stored.formatCommand[4];
    expected.jFormatCommand[7] = stored.jFormatCommand[7];
    expected.formatCommand[2] = stored.formatCommand[2];
    expected.jFormatCommand[2] = stored.jFormatCommand[2];
    ListFormatDialog::resetFormats();
    QCOMPARE(describe(*ListFormatDialog::listFormat()), describe(expected));
}

void tst_ListFormatDialog::choiceButtons_data()
{
    QTest::addColumn<int>("value");
    for (int v = 0; v < 3; ++v)
        QTest::addRow("%d", v) << v;
}

void tst_ListFormatDialog::choiceButtons()
{
    QFETCH(int, value);
    tagListFormat f = unusualFormat();
    // The four choices get the same number, so one data row covers a button position in every
    // group.
    f.auSeparator = f.auPunctuation = f.howToExchangeNames = f.soPunctuation = value;
    storeAsReferenceList(f);
    ListFormatDialog dialog(model);
    dialog.startListFormat(1, true);
    // The position in each list is the stored number. The orders differ between the last three-way
    // choices: 1 means remove for auPunctuation but insert for soPunctuation, and 2 the other way
    // round.
    const QList<QList<QAbstractButton*>> groups {
        { dialog.sameSeparatorButton, dialog.andSeparatorButton, dialog.ampersandSeparatorButton },
        { dialog.punctuationAsIsButton, dialog.punctuationRemoveButton,
            dialog.punctuationInsertButton },
        { dialog.allMemberButton, dialog.firstAuthorOnlyButton, dialog.exceptFirstAuthorButton },
        { dialog.noPunctuationButton, dialog.insertPunctuationButton,
            dialog.removePunctuationButton }
    };
    for (const QList<QAbstractButton*>& buttons : groups)
        for (int i = 0; i < 3; ++i)
            QCOMPARE(buttons.at(i)->isChecked(), i == value);
    // The next value of each choice, clicked, comes back through OK.
    const int next = (value + 1) % 3;
    for (const QList<QAbstractButton*>& buttons : groups)
        buttons.at(next)->setChecked(true);
    dialog.okButton->click();
    ListFormatDialog::resetFormats();
    const tagListFormat* stored = ListFormatDialog::listFormat();
    QCOMPARE(stored->auSeparator, next);
    QCOMPARE(stored->auPunctuation, next);
    QCOMPARE(stored->howToExchangeNames, next);
    QCOMPARE(stored->soPunctuation, next);
}

void tst_ListFormatDialog::outOfRangeValues()
{
    tagListFormat f = unusualFormat();
    // The spin boxes bound what they are given: a width of 120 is shown and stored as 99, and a
    // start number of -3 is stored as 0.
    f.columnWidht = 120;
    f.numberFormat = 42;
    f.startNumber = -3;
    storeAsReferenceList(f);
    ListFormatDialog dialog(model);
    dialog.startListFormat(1, true);
    QCOMPARE(dialog.columnWidthBox->value(), 99);
    dialog.okButton->click();
    ListFormatDialog::resetFormats();
    QCOMPARE(ListFormatDialog::listFormat()->columnWidht, 99);
    // A numbering style the box cannot show is kept, not replaced by "no entry".
    QCOMPARE(ListFormatDialog::listFormat()->numberFormat, 42);
    QCOMPARE(ListFormatDialog::listFormat()->startNumber, 0);
}

void tst_ListFormatDialog::emptyStandardCommands()
{
    // An empty entry 0 is shown as empty: OK must not write back the text of the format
    // the dialog showed before.
    ListFormatDialog dialog(model);
    dialog.startListFormat(1, true);
    QCOMPARE(dialog.jFormatCommandEdit->text(), QStringLiteral("A: T. S,Y<br>"));
    // This is the record the open dialog works on, not a copy, so changes made here are seen by
    // initializeFormat() and by OK.
    tagListFormat* f = ListFormatDialog::listFormat();
    f->jFormatCommand[0].clear();
    // Two kinds of empty: above, entry 0 is an empty string in a list that keeps its length, while
    // here the whole list goes and there is no entry 0 to read.
    f->formatCommand.clear();
    dialog.initializeFormat();
    QCOMPARE(dialog.jFormatCommandEdit->text(), QString());
    QCOMPARE(dialog.formatCommandEdit->text(), QString());
    dialog.okButton->click();
    // value(0) gives an empty string even for a list without entries, where at(0) would fail. The
    // next check adds that OK does not put an entry into the emptied list.
    QCOMPARE(f->jFormatCommand.value(0), QString());
    QVERIFY(f->formatCommand.isEmpty());
}

void tst_ListFormatDialog::longCommandsKept()
{
    tagListFormat f = unusualFormat();
    // A QLineEdit cuts its text at 32767 characters unless told otherwise. The commands here have
    // 40008 and 40009, so an OK without any edit would shorten them if it took a cut text. The
    // added Y keeps the two lists apart.
    f.formatCommand[0] = QStringLiteral("A: {%1} T.").arg(QString(40000, QLatin1Char('x')));
    f.jFormatCommand[0] = f.formatCommand[0] + QStringLiteral("Y");
    storeAsReferenceList(f);
    ListFormatDialog dialog(model);
    dialog.startListFormat(1, true);
    dialog.okButton->click();
    ListFormatDialog::resetFormats();
    QCOMPARE(ListFormatDialog::listFormat()->formatCommand.at(0), f.formatCommand.at(0));
    QCOMPARE(ListFormatDialog::listFormat()->jFormatCommand.at(0), f.jFormatCommand.at(0));
}

void tst_ListFormatDialog::groupTable()
{
    ListFormatDialog dialog(model);
    dialog.startListFormat(1, true);
    QTableWidget* table = dialog.formatWidget;
    // One row for each entry of the command lists, 0 to 9. Row 0 stands for the standard format
    // and has no command of its own.
    QCOMPARE(table->rowCount(), 10);
    QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Group"));
    QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("Format command"));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("===Standard format is used=="));
    QCOMPARE(table->item(2, 0)->text(), model->groupString(2));
    // Comparing with ItemIsEnabled alone proves that the cell can be neither edited nor selected.
    // Only the commands of the group rows are open to the user.
    QCOMPARE(table->item(0, 1)->flags(), Qt::ItemIsEnabled);
    QCOMPARE(table->item(5, 0)->flags(), Qt::ItemIsEnabled);
    QVERIFY(table->item(5, 1)->flags() & Qt::ItemIsEditable);

    tagListFormat* f = ListFormatDialog::listFormat();
    // A copy, to show that edits made while the other list is on display leave this one alone.
    const QStringList alphabetical = f->formatCommand;
    dialog.nonAlphabeticalButton->setChecked(true);
    QCOMPARE(table->item(2, 1)->text(), f->jFormatCommand.at(2));
    // Setting the text of a cell writes to the record at once, without OK, and goes to the list
    // that the alphabetical choice has on display.
    table->item(3, 1)->setText(QStringLiteral("T, A"));
    QCOMPARE(f->jFormatCommand.at(3), QStringLiteral("T, A"));
    QCOMPARE(f->formatCommand, alphabetical);

    // Switching back fills the cells from the other list. Filling changes cells just as typing
    // does, so it must not be taken for an edit; the checks after it show both lists still holding
    // their own values.
    dialog.alphabeticalButton->setChecked(true);
    QCOMPARE(table->item(3, 1)->text(), alphabetical.at(3));
    table->item(9, 1)->setText(QStringLiteral("Y"));
    QCOMPARE(f->formatCommand.at(9), QStringLiteral("Y"));
    QCOMPARE(f->jFormatCommand.at(3), QStringLiteral("T, A"));
    QCOMPARE(f->jFormatCommand.at(9), QString());
}

void tst_ListFormatDialog::preview_data()
{
    QTest::addColumn<int>("record");
    QTest::addColumn<int>("numberFormat");
    QTest::addColumn<bool>("ids");
    QTest::newRow("journal") << 1 << 2 << false;
    QTest::newRow("local language") << 3 << 9 << false;
    QTest::newRow("no numbering") << 2 << 0 << false;
    QTest::newRow("record IDs") << 4 << 2 << true;
    QTest::newRow("IDs, no numbering") << 5 << 0 << true;
    // Six records exist, so 7 is the row for a new one and 0 is no record at all. Both must give a
    // preview of an empty record instead of failing.
    QTest::newRow("new-record row") << 7 << 2 << true;
    QTest::newRow("no record") << 0 << 2 << true;
}

void tst_ListFormatDialog::preview()
{
    QFETCH(int, record);
    QFETCH(int, numberFormat);
    QFETCH(bool, ids);
    const QFont font(QStringLiteral("DejaVu Sans"), 15);
    // Stored before the dialog is made, so that its previews pick the font up. The size affects
    // the result, because the indent is measured in this font.
    Settings().write(QStringLiteral("display"), QStringLiteral("commonFont"), font);

    ListFormatDialog dialog(model);
    dialog.startListFormat(record, true);
    dialog.numberFormatBox->setCurrentIndex(numberFormat);
    dialog.idOutputBox->setChecked(ids);
    // Refresh brings the widget values into the active format, which is why the format can be read
    // from there next.
    dialog.refreshButton->click();

    tagListFormat format = *ListFormatDialog::activeFormat();
    QCOMPARE(format.numberFormat, numberFormat);
    tagDataItems buffer;
    // Cleared first, because for rows 0 and 7 no record is read and the expected text is then
    // built from this empty buffer.
    model->clearItems(&buffer, PlainAccess);
    if (record >= 1 && record <= model->recordNumber())
        QCOMPARE(model->getRecord(record, &buffer), 0);
    TextOutput output(model, 4, nullptr);
    // Works on the local copy of the format, so the reference output is kept apart from the record
    // the dialog uses.
    output.startList(&format, 0, 12);
    // The second argument is the position counted from 0: record 1 goes with 0, record 4 with 3.
    // The blank belongs to the number and so counts in its width.
    const QString number = output.setNumberString(record, record - 1, 0) + QLatin1Char(' ');
    const int width = QFontMetrics(dialog.previewEdit->font()).horizontalAdvance(number);
    QCOMPARE(width, QFontMetrics(font).horizontalAdvance(number));
    // The expected HTML goes through a QTextEdit of its own, because toHtml() rewrites what
    // setHtml() was given; the raw string would never match. The font must be the same too, as it
    // is part of that output.
    QTextEdit expected;
    expected.setFont(dialog.previewEdit->font());
    // A hanging indent: the block moves right by the width of the number and its first line moves
    // back by as much, so further lines start beside the number rather than under it.
    expected.setHtml(
        QStringLiteral("<div style=\"margin-left: %1px; text-indent: -%1px\">").arg(width) + number
        + QStringLiteral("  ") + output.setHtmlString(&buffer, record) + QStringLiteral("</div>"));
    QCOMPARE(dialog.previewEdit->toHtml(), expected.toHtml());
    const QTextBlockFormat block = dialog.previewEdit->document()->firstBlock().blockFormat();
    QCOMPARE(block.leftMargin(), qreal(width));
    QCOMPARE(block.textIndent(), qreal(-width));
    // With IDs on, the number carries the physical number of the record in brackets. For a row
    // without a record it is [0].
    if (ids && record >= 1 && record <= model->recordNumber())
        QVERIFY(number.contains(QStringLiteral("[%1]").arg(model->physicalNumber(record))));
    else if (ids)
        QVERIFY(number.contains(QStringLiteral("[0]")));
    // The title holds characters that mean something in HTML. Finding them in the plain text shows
    // that they were escaped and not read as a tag.
    if (record == 1)
        QVERIFY(dialog.previewEdit->toPlainText().contains(
            QStringLiteral("Title 1 of <record> & more")));
    // The group preview shows the same record until findNext moves it.
    dialog.refresh2Button->click();
    QCOMPARE(dialog.exceptionPreviewEdit->toHtml(), expected.toHtml());
}

void tst_ListFormatDialog::findNext_data()
{
    QTest::addColumn<bool>("alphabetical");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("found");
    // found is the record the search must stop at, and 0 means that it must give up with a
    // message. From record 1 the next review is 2, from 2 it is 5, and from 5 the search wraps
    // round to 2.
    QTest::newRow("review after a journal") << true << 1 << 1 << 2;
    QTest::newRow("next review") << true << 1 << 2 << 5;
    QTest::newRow("wraps to the first review") << true << 1 << 5 << 2;
    // Without a chosen row the search goes by the journals, as with row 0: from record 1 the next
    // one is 6, passing the local-language journal 3.
    QTest::newRow("journal, no row chosen") << true << -1 << 1 << 6;
    QTest::newRow("journal wraps") << true << 0 << 6 << 1;
    QTest::newRow("local-language journal") << false << 0 << 1 << 3;
    // Record 4 is the only book, so the search comes round to where it began. That counts as
    // nothing found.
    QTest::newRow("only book is the shown one") << true << 3 << 4 << 0;
    QTest::newRow("no letters") << true << 6 << 1 << 0;
    QTest::newRow("only local journal shown") << false << 0 << 3 << 0;
}

void tst_ListFormatDialog::findNext()
{
    QFETCH(bool, alphabetical);
    QFETCH(int, row);
    QFETCH(int, start);
    QFETCH(int, found);
    ListFormatDialog dialog(model);
    dialog.startListFormat(start, true);
    (alphabetical ? dialog.alphabeticalButton : dialog.nonAlphabeticalButton)->setChecked(true);
    // Row -1 leaves the table without a current cell.
    dialog.formatWidget->setCurrentCell(row, 0);
    // Taken after the choices above, so that a difference later on can only come from the search.
    const QString before = dialog.exceptionPreviewEdit->toHtml();
    dialog.findButton->click();
    if (found) {
        QVERIFY(messages.requests.isEmpty());
        QCOMPARE(dialog.exceptionNumber(), found);
        QVERIFY(dialog.exceptionPreviewEdit->toPlainText().contains(
            QStringLiteral("Title %1 of").arg(found)));
    } else {
        QCOMPARE(messages.requests.size(), 1);
        QCOMPARE(messages.requests.at(0).title,
            QStringLiteral("Finding the next record that belongs to the current group."));
        QCOMPARE(messages.requests.at(0).text,
            QStringLiteral("No further record found in the data file."));
        // A search without a result leaves the group preview on its record, with its text
        // unchanged.
        QCOMPARE(dialog.exceptionNumber(), start);
        QCOMPARE(dialog.exceptionPreviewEdit->toHtml(), before);
    }
    // The search moves the group preview alone; the main preview stays on the record the dialog
    // was started with.
    QCOMPARE(dialog.previewNumber(), start);
}

void tst_ListFormatDialog::findNextOnEmptyFile()
{
    // A model without a data file. It is declared before the dialog so that it is destroyed after
    // it.
    DataModel empty;
    ListFormatDialog dialog(&empty);
    dialog.startListFormat(1, true);
    dialog.findNext();
    QCOMPARE(messages.texts(),
        QStringList { QStringLiteral("No further record found in the data file.") });
    QVERIFY(dialog.previewEdit->toPlainText().startsWith(QStringLiteral("1.")));
}

void tst_ListFormatDialog::helpPerTab_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("page");
    QTest::newRow("Standard") << 0 << "listformatdialog.htm";
    // The first tab has a page name without a number; tabs 1 to 5 add theirs, as in
    // listformatdialog-3.htm for tab 3.
    for (int tab = 1; tab <= 5; ++tab)
        QTest::addRow("tab %d", tab) << tab << QStringLiteral("listformatdialog-%1.htm").arg(tab);
}

void tst_ListFormatDialog::helpPerTab()
{
    QFETCH(int, tab);
    QFETCH(QString, page);
    ListFormatDialog dialog(model);
    dialog.startListFormat(1, true);
    dialog.tabWidget->setCurrentIndex(tab);
    dialog.helpButton->click();
    QVERIFY(HelpBrowser::window());
    QCOMPARE(HelpBrowser::window()->textBrowser()->source(), QUrl(page));
    // The source would match even for a page that is not there, so the file itself is looked up as
    // well.
    QVERIFY(QFileInfo::exists(HelpBrowser::helpFolder() + QLatin1Char('/') + page));
}

void tst_ListFormatDialog::cancelRestores_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel button") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("close box") << 2;
}

void tst_ListFormatDialog::cancelRestores()
{
    QFETCH(int, how);
    // The reference-list format as a caller read it from its own format file.
    const QString file = folder.filePath(QStringLiteral("maker.fmt"));
    // The folder lasts for the whole run, so the row before has left this file behind.
    QFile::remove(file);
    {
        // The inner block ends the life of this object, so its values are in the file before
        // readSettings() opens it.
        Settings formatFile(file);
        formatFile.write(QStringLiteral("listFormat/standard"), QStringLiteral("listTitle"),
            QStringLiteral("From the format file"));
    }
    ListFormatDialog::listFormat();
    ListFormatDialog::readSettings(file, QString());
    // Kept as text, because the record itself is changed in place by the dialog.
    const QString before = describe(*ListFormatDialog::listFormat());
    QVERIFY(before.contains(QStringLiteral("From the format file")));

    ListFormatDialog dialog(model);
    dialog.startListFormat(2, true);
    QCOMPARE(dialog.listTitleEdit->text(), QStringLiteral("From the format file"));
    dialog.listTitleEdit->setText(QStringLiteral("Edited"));
    dialog.maxAuthorBox->setValue(7);
    // The changes reach the record in three ways, all of which Cancel has to undo: Refresh takes
    // the widgets over, a table cell writes directly, and the Default button replaces the values.
    dialog.refreshButton->click();
    dialog.formatWidget->item(4, 1)->setText(QStringLiteral("Y"));
    QCOMPARE(ListFormatDialog::activeFormat()->listTitle, QStringLiteral("Edited"));
    dialog.defaultButton->click();
    QCOMPARE(ListFormatDialog::activeFormat()->listTitle, QStringLiteral("References"));

    // The dialog must be on screen here: QDialog rejects on close only while it is visible, and
    // the key press needs a window to go to.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    if (how == 0)
        dialog.cancelButton->click();
    else if (how == 1)
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        dialog.close();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(describe(*ListFormatDialog::activeFormat()), before);
    // Still loaded: the next user gets the file's format, not the settings file's.
    QCOMPARE(ListFormatDialog::listFormat()->listTitle, QStringLiteral("From the format file"));
    QVERIFY(!QFile::exists(Settings::programFilePath())
        || !Settings().contains(QStringLiteral("listFormat/standard/listTitle")));
}

void tst_ListFormatDialog::okAfterCancelledEditor()
{
    ListFormatDialog first(model);
    first.startOutputFormat(1, true, folder.path(), QString(), QString());
    first.listTitleEdit->setText(QStringLiteral("Never stored"));
    // Refresh has put the title into the shared record, so without the restore on Cancel the
    // second editor would show it and its OK would store it.
    first.refreshButton->click();
    first.cancelButton->click();
    QCOMPARE(ListFormatDialog::outputFormat()->listTitle, QStringLiteral("References"));

    ListFormatDialog second(model);
    second.startOutputFormat(1, true, folder.path(), QString(), QString());
    QCOMPARE(second.listTitleEdit->text(), QStringLiteral("References"));
    second.listTitleEdit->setText(QStringLiteral("Stored"));
    second.okButton->click();
    ListFormatDialog::resetFormats();
    QCOMPARE(ListFormatDialog::outputFormat()->listTitle, QStringLiteral("Stored"));
    // Storing the text-export format must not touch the reference-list one.
    QCOMPARE(ListFormatDialog::listFormat()->listTitle, QStringLiteral("References"));
}

void tst_ListFormatDialog::startOperations()
{
    ListFormatDialog list(model);
    list.startListFormat(1, false);
    QVERIFY(list.importExportBox->isHidden());
    // With false as the second argument the numbering boxes are off for the reference list. The
    // text-export editor below gets false too, but keeps them on.
    QVERIFY(!list.numberFormatBox->isEnabled());
    QVERIFY(!list.startNumberBox->isEnabled());
    QCOMPARE(ListFormatDialog::currentCategoryName(), QStringLiteral("listFormat"));

    ListFormatDialog output(model);
    output.startOutputFormat(3, false, folder.path(), QString(), QString());
    // The second start is deliberate: signals connected again on each start would make one click
    // open two choosers.
    output.startOutputFormat(3, false, folder.path(), QString(), QString());
    QVERIFY(!output.importExportBox->isHidden());
    QVERIFY(output.numberFormatBox->isEnabled());
    QVERIFY(output.programDataBox->isChecked());
    QCOMPARE(ListFormatDialog::currentCategoryName(), QStringLiteral("outputFormat"));
    QCOMPARE(ListFormatDialog::activeFormat(), ListFormatDialog::outputFormat());
    // Started twice, each file command still answers once.
    int choosers = 0;
    FileChooser::setHandler([&choosers](const FileChooser::Request&) {
        ++choosers;
        // An empty list means cancelled, so the commands stop after the chooser and no message may
        // follow.
        return QStringList();
    });
    for (QPushButton* button : { output.importButton, output.copyButton, output.exportButton }) {
        choosers = 0;
        button->click();
        QCOMPARE(choosers, 1);
    }
    // The handler refers to the local counter, and cleanup() does not take chooser handlers down,
    // so it has to go before this function ends.
    FileChooser::setHandler(nullptr);
    QVERIFY(messages.requests.isEmpty());
}

void tst_ListFormatDialog::constructSlots()
{
    ListFormatDialog dialog(model);
    dialog.startListFormat(1, true);
    bool ran = false;
    // The answer is set up before the slot is called, because the slot does not return until its
    // modal dialog is closed. The flag shows that the dialog did open.
    FormatFixture::answerModal<ConstructDialog>(
        [](ConstructDialog* d) {
            QCOMPARE(d->commandEdit->text(), QStringLiteral("A: T. S,Y<br>"));
            d->commandEdit->setText(QStringLiteral("T (Y)"));
            d->okButton->click();
        },
        &ran);
    dialog.construct1();
    QVERIFY(ran);
    QCOMPARE(dialog.formatCommandEdit->text(), QStringLiteral("T (Y)"));

    ran = false;
    FormatFixture::answerModal<ConstructDialog>(
        [](ConstructDialog* d) { d->cancelButton->click(); }, &ran);
    dialog.construct2();
    QVERIFY(ran);
    QCOMPARE(dialog.jFormatCommandEdit->text(), QStringLiteral("A: T. S,Y<br>"));

    // No group row: nothing opens.
    dialog.formatWidget->setCurrentCell(0, 1);
    ran = false;
    // Should a dialog open after all, this closes it, so the test fails on the flag instead of
    // hanging.
    FormatFixture::answerModal<ConstructDialog>([](ConstructDialog* d) { d->reject(); }, &ran);
    dialog.construct3();
    // Lets pending events run before the flag is read.
    QTest::qWait(0);
    QVERIFY(!ran);

    // A group row's command the checker refuses: its message, no dialog, the cell kept.
    dialog.formatWidget->setCurrentCell(4, 1);
    // Positions in the message count from 1: A is 1, the blank 2 and the dollar sign 3.
    dialog.formatWidget->item(4, 1)->setText(QStringLiteral("A $ T"));
    dialog.construct3();
    QCOMPARE(messages.texts(),
        QStringList {
            QStringLiteral("The symbol \"$\" (U+0024) at position 3 is not usable here.") });
    QCOMPARE(dialog.formatWidget->item(4, 1)->text(), QStringLiteral("A $ T"));

    dialog.formatWidget->setCurrentCell(5, 1);
    FormatFixture::answerModal<ConstructDialog>([](ConstructDialog* d) {
        // The command of group 5 is empty, so the construct dialog starts with no parts.
        QCOMPARE(d->sequenceWidget->count(), 0);
        d->tagWidget->setCurrentRow(0);
        d->formatTab->setCurrentIndex(2);
        // The order matters: a part is added to the sequence, the command is built from the
        // sequence, and OK hands the command over.
        d->addButton->click();
        d->constructButton->click();
        d->okButton->click();
    });
    dialog.construct3();
    // The new command lands in the cell and, through the cell, in the record, although the
    // editor's own OK was not clicked.
    QCOMPARE(dialog.formatWidget->item(5, 1)->text(), QStringLiteral("<br>"));
    QCOMPARE(ListFormatDialog::activeFormat()->formatCommand.at(5), QStringLiteral("<br>"));
}

void tst_ListFormatDialog::exampleSlots()
{
    ListFormatDialog dialog(model);
    dialog.startOutputFormat(1, true, folder.path(), QString(), QString());
    const QStringList samples = { QStringLiteral("A: T. S,Y.<br>"),
        QStringLiteral("A (Y) T. S.<br>"), QStringLiteral("A: T. <u>J</u> (Y) V:P.<br>") };
    FormatFixture::answerModal<SampleFormatDialog>([](SampleFormatDialog* d) {
        d->sample3Button->setChecked(true);
        d->okButton->click();
    });
    dialog.example1();
    QCOMPARE(dialog.formatCommandEdit->text(), samples.at(2));

    FormatFixture::answerModal<SampleFormatDialog>([](SampleFormatDialog* d) {
        // The choice made in the first sample dialog is remembered for the next one, even though
        // another slot opened it.
        QVERIFY(d->sample3Button->isChecked());
        d->sample2Button->setChecked(true);
        // Cancel must leave the command as it was, although a different sample had been picked.
        d->cancelButton->click();
    });
    dialog.example2();
    QCOMPARE(dialog.jFormatCommandEdit->text(), QStringLiteral("A: T. S,Y<br>"));

    dialog.formatWidget->setCurrentCell(6, 1);
    FormatFixture::answerModal<SampleFormatDialog>([](SampleFormatDialog* d) {
        d->sample2Button->setChecked(true);
        d->okButton->click();
    });
    dialog.example3();
    QCOMPARE(dialog.formatWidget->item(6, 1)->text(), samples.at(1));
    QCOMPARE(ListFormatDialog::outputFormat()->formatCommand.at(6), samples.at(1));
    // Put the process-wide choice back for the other tests.
    FormatFixture::answerModal<SampleFormatDialog>([](SampleFormatDialog* d) {
        d->sample1Button->setChecked(true);
        d->okButton->click();
    });
    // Run only to open the dialog that the answer above is waiting for; the command it sets is not
    // checked.
    dialog.example1();
}

VORN_TEST_MAIN(tst_ListFormatDialog)
#include "tst_listformatdialog.moc"
