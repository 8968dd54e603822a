/*
 * Tests three dialogs that work on five sample format strings: a chooser that draws one sample
 * record in each of them, an editor that changes them, and a construct dialog the editor opens for
 * a single one. The data file is made once in initTestCase(), while init() empties the settings
 * before each test so that the samples start from their defaults. The program holds the samples
 * apart from the settings file, so a test that writes one directly calls readSettings() or opens a
 * new editor before it looks. The helpers return fields, buttons and stored texts in sample order,
 * index 0 being sample 1.
 */
#include "constructdialog.h"
#include "editsampleformatdialog.h"
#include "formatfixture.h"
#include "helpbrowser.h"
#include "listformatdialog.h"
#include "sampleformatdialog.h"
#include "settings.h"
#include "testsupport.h"
#include "textoutput.h"

#include <QFontMetrics>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextEdit>
#include <QtTest>

namespace
{

// The texts the dialogs show while nothing is stored. The order is that of format1 to format5 in
// the settings and of the numbered fields and buttons, so defaults.at(4) belongs to sample5Button.
const QStringList defaults { QStringLiteral("A: T. S,Y.<br>"), QStringLiteral("A (Y) T. S.<br>"),
    QStringLiteral("A: T. <u>J</u> (Y) V:P.<br>"),
    QStringLiteral("A: T. <i>J</i> <b>V</b>:P,Y.<br>"),
    QStringLiteral("A (Y) T. <i>J</i> <b>V</b>:P.<br>") };

// The pointers belong to the dialog, so the list must not be used after it is gone.
QList<QTextEdit*> fields(SampleFormatDialog& d)
{
    return { d.textEdit_1, d.textEdit_2, d.textEdit_3, d.textEdit_4, d.textEdit_5 };
}

// In the same order as fields(), so index 2 is sample 3 in both lists.
QList<QRadioButton*> buttons(SampleFormatDialog& d)
{
    return { d.sample1Button, d.sample2Button, d.sample3Button, d.sample4Button, d.sample5Button };
}

// Reads the settings directly and not through the editor, which would fill in the defaults. The
// text (none) marks a sample never written, which keeps it apart from one stored as an empty
// string.
QStringList storedSamples()
{
    Settings s;
    QStringList list;
    for (int i = 1; i <= 5; ++i)
        list << s.read(QStringLiteral("sampleFormat/listFormat"), QStringLiteral("format%1").arg(i),
                     QStringLiteral("(none)"))
                    .toString();
    return list;
}

// Returned by value, so each test can change its format without touching the one of another test.
tagListFormat callerFormat()
{
    tagListFormat f;
    ListFormatDialog::setDefaultFormat(&f);
    return f;
}

// The bytes a format would store, for checking that a chooser left it as it was.
QByteArray stored(const tagListFormat& f, const QString& path)
{
    // An older file at this path is removed first, so the bytes read back come from this call
    // alone.
    QFile::remove(path);
    // The shared output format is only borrowed for the writing. Resetting before gives both
    // snapshots of a test the same starting state, and resetting afterwards keeps the borrowed
    // values from reaching later tests.
    ListFormatDialog::resetFormats();
    *ListFormatDialog::outputFormat() = f;
    ListFormatDialog::writeSettings(path, QString());
    ListFormatDialog::resetFormats();
    // The loaded mark is added from f itself, so a change of it shows up in the comparison too.
    return TestSupport::readAll(path) + QByteArray::number(f.loaded);
}

} // namespace

// QtTest runs the slots in the order of their declaration, with init() and cleanup() around each
// of them and around each data row. A slot ending in _data supplies the rows for the slot of the
// same name. The folder, the model and the message log are shared by all of them.
class tst_SampleFormatDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void callerSettingsShow();
    void entryBlock_data();
    void entryBlock();
    void chosenSampleIsShared();
    void categoryFont();
    void editFromChooser();
    void editorStoresSamples();
    void editorConstructsFromHeldSample();
    void removeTags_data();
    void removeTags();
    void helpPages();

private:
    // Holds the data file, the settings and the snapshots of stored(); the folder is deleted
    // together with the test object.
    QTemporaryDir folder;
    // Made once and parented to the test object, so no test may delete it.
    DataModel* model = nullptr;
    FormatFixture::MessageLog messages;
};

void tst_SampleFormatDialog::initTestCase()
{
    QVERIFY(folder.isValid());
    ModelFixture::setUpProgram();
    // Has to come before anything reads or writes settings, so that the tests work on a file in
    // the temporary folder.
    QVERIFY(ModelFixture::useSettingsIn(folder));
    setFieldSeparators(QStringList());
    model = new DataModel(this);
    QVERIFY(!ModelFixture::createFile(*model, folder.filePath(QStringLiteral("refs.ref")),
        QVector<bool>(8, false), 6, FormatFixture::fillRecord)
                 .isEmpty());
}

void tst_SampleFormatDialog::init()
{
    // The file goes first and the samples are read afterwards. In the other order the program
    // would go on holding the samples that the test before had stored.
    FormatFixture::removeSettingsFile();
    EditSampleFormatDialog::readSettings(false);
    messages.install();
}

void tst_SampleFormatDialog::cleanup()
{
    // The handler is taken away after each test, so later messages no longer reach the log. The
    // help window is shared by the program and would otherwise stay open into the next test.
    Messages::setHandler(nullptr);
    if (HelpBrowser* help = HelpBrowser::window())
        help->close();
}

void tst_SampleFormatDialog::callerSettingsShow()
{
    tagListFormat format = callerFormat();
    // With one author allowed, the sample's Tolvan and Ostrand shorten to Tolvan JD et al, so the
    // second name must not appear in any field.
    format.maxAuthor = 1;
    format.etal = QStringLiteral("et al");
    // These marker texts stand in the caller's own commands. A sample has to replace all of them,
    // so a marker in a field would show that a command of the caller was still used.
    format.jFormatCommand[0] = QStringLiteral("{LOCAL}");
    for (int i = 1; i < format.formatCommand.size(); ++i)
        format.formatCommand[i] = QStringLiteral("{GROUP}");
    format.formatCommand[0] = QStringLiteral("{STANDARD}");
    const QByteArray before = stored(format, folder.filePath(QStringLiteral("before.exp")));

    SampleFormatDialog dialog(model, &format, QStringLiteral("listFormat"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Example for listing records"));
    for (QTextEdit* field : fields(dialog)) {
        const QString text = field->toPlainText();
        QVERIFY2(text.contains(QStringLiteral("Tolvan JD et al")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("Ostrand")));
        QVERIFY(!text.contains(QStringLiteral("LOCAL")));
        QVERIFY(!text.contains(QStringLiteral("GROUP")));
        QVERIFY(!text.contains(QStringLiteral("STANDARD")));
        QVERIFY(text.contains(QStringLiteral("123.")));
    }
    QVERIFY(
        fields(dialog).at(0)->toPlainText().startsWith(QStringLiteral("Format: A: T. S,Y.<br>")));
    QVERIFY(fields(dialog).at(1)->toPlainText().contains(QStringLiteral("nucleic adid")));
    // The third sample's journal is underlined, its caption shows the tags as typed.
    QVERIFY(fields(dialog).at(2)->toHtml().contains(QStringLiteral("underline")));
    QVERIFY(fields(dialog).at(2)->toPlainText().startsWith(
        QStringLiteral("Format: A: T. <u>J</u> (Y) V:P.<br>")));
    // The dialog gets a pointer to the format, so equal bytes before and after show that it did
    // not write its sample strings through that pointer.
    QCOMPARE(stored(format, folder.filePath(QStringLiteral("after.exp"))), before);
}

void tst_SampleFormatDialog::entryBlock_data()
{
    QTest::addColumn<int>("numberFormat");
    QTest::addColumn<int>("startNumber");
    QTest::addColumn<bool>("ids");
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<QString>("prefix");
    // The number shown is the start number plus 122: start 1 gives 123 and start 10 gives 132.
    // Format 2 puts a full stop behind it, format 9 brackets around it, and format 0 leaves it
    // out. An ID follows the number, and is [0] in both rows that ask for one.
    QTest::newRow("default") << 2 << 1 << false << true << "123.";
    QTest::newRow("start 0 counts as 1") << 2 << 0 << false << true << "123.";
    QTest::newRow("start 10") << 9 << 10 << false << true << "[132]";
    QTest::newRow("no numbering") << 0 << 1 << false << true << "";
    QTest::newRow("IDs beyond a short file") << 2 << 1 << true << true << "123. [0]";
    QTest::newRow("IDs, no data file") << 0 << 1 << true << false << "[0]";
}

void tst_SampleFormatDialog::entryBlock()
{
    QFETCH(int, numberFormat);
    QFETCH(int, startNumber);
    QFETCH(bool, ids);
    QFETCH(bool, withFile);
    QFETCH(QString, prefix);
    DataModel empty;
    DataModel* used = withFile ? model : &empty;
    tagListFormat format = callerFormat();
    format.numberFormat = numberFormat;
    format.startNumber = startNumber;
    format.idOutput = ids;
    SampleFormatDialog dialog(used, &format, QStringLiteral("outputFormat"));

    const QFont font(QStringLiteral("DejaVu Serif"), 19);
    // The hanging indent is as wide as the prefix and one blank. Without numbering the prefix is
    // empty and the width of the blank remains.
    const int width = QFontMetrics(font).horizontalAdvance(prefix + QLatin1Char(' '));
    tagDataItems record;
    used->clearItems(&record, PlainAccess);
    record.item[1] = QStringLiteral("Tolvan JD, Ostrand FHC");
    record.item[4] = QStringLiteral("1953");
    record.item[8] = QStringLiteral("EJ");
    tagListFormat copy = format;
    copy.formatCommand = QStringList { QStringLiteral("A (Y)") };
    // The font passed here differs from that of the fields, so the indent has to be measured in
    // the argument. The year 1953 and the authors fill A (Y) to give Tolvan JD, Ostrand FHC
    // (1953).
    const QString html = dialog.htmlText(&copy, &record, font);
    QCOMPARE(html,
        QStringLiteral("<div style=\"margin-left: %1px; text-indent: -%1px\">").arg(width) + prefix
            + QStringLiteral("   Tolvan JD, Ostrand FHC (1953)</div>"));

    // The field's block carries the indent measured in the field's own font.
    const QFont shown = dialog.textEdit_1->font();
    const int shownWidth = QFontMetrics(shown).horizontalAdvance(prefix + QLatin1Char(' '));
    QTextBlock block = dialog.textEdit_1->document()->firstBlock();
    // The caption above the entry has no margin, so the first block with one is the entry. If
    // there is none, the loop ends on an invalid block and the next check fails.
    while (block.isValid() && block.blockFormat().leftMargin() == 0)
        block = block.next();
    QVERIFY(block.isValid());
    QCOMPARE(block.blockFormat().leftMargin(), qreal(shownWidth));
    QCOMPARE(block.blockFormat().textIndent(), qreal(-shownWidth));
}

void tst_SampleFormatDialog::chosenSampleIsShared()
{
    Settings().write(QStringLiteral("sampleFormat/listFormat"), QStringLiteral("format3"),
        QStringLiteral("T (Y)"));
    // The samples are held in memory, so the text just written counts only after they are read
    // again.
    EditSampleFormatDialog::readSettings(false);
    tagListFormat format = callerFormat();
    {
        SampleFormatDialog first(model, &format, QStringLiteral("listFormat"));
        QVERIFY(first.sample1Button->isChecked());
        QCOMPARE(first.formatString(), defaults.at(0));
        first.sample3Button->setChecked(true);
        first.okButton->click();
        QCOMPARE(first.result(), 1);
        QCOMPARE(first.formatString(), QStringLiteral("T (Y)"));
    }
    {
        // Opened for another category, yet sample 3 is checked: the choice is kept for the program
        // and not for each category.
        SampleFormatDialog second(model, &format, QStringLiteral("outputFormat"));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(buttons(second).at(i)->isChecked(), i == 2);
        second.sample5Button->setChecked(true);
        second.cancelButton->click();
        QCOMPARE(second.result(), 0);
        // Cancelling drops the switch to sample 5, and the format is again that of the last
        // accepted choice.
        QCOMPARE(second.formatString(), QStringLiteral("T (Y)"));
    }
    {
        SampleFormatDialog third(model, &format, QStringLiteral("listFormat"));
        QVERIFY(third.sample3Button->isChecked());
        third.sample5Button->setChecked(true);
        third.okButton->click();
        QCOMPARE(third.formatString(), defaults.at(4));
        // The accepted choice outlives the dialog. Ending on sample 1 matters to
        // editFromChooser(), which expects formatString() to give the first sample.
        third.sample1Button->setChecked(true);
        third.okButton->click();
        QCOMPARE(third.formatString(), defaults.at(0));
    }
}

void tst_SampleFormatDialog::categoryFont()
{
    Settings settings;
    settings.write(QStringLiteral("display"), QStringLiteral("commonFont"),
        QFont(QStringLiteral("DejaVu Sans"), 9));
    settings.write(QStringLiteral("outputFormat/display"), QStringLiteral("commonFont"),
        QFont(QStringLiteral("DejaVu Sans"), 15));
    // A font stored as text; its second field, 13, is the point size the chooser has to show.
    settings.write(QStringLiteral("listFormat/display"), QStringLiteral("commonFont"),
        QStringLiteral("DejaVu Serif,13,-1,5,400,0,0,0,0,0"));
    settings.write(QStringLiteral("printFormat/display"), QStringLiteral("commonFont"),
        QFont(QStringLiteral("DejaVu Sans"), 21));
    settings.sync();
    tagListFormat format = callerFormat();
    SampleFormatDialog output(model, &format, QStringLiteral("outputFormat"));
    QCOMPARE(output.textEdit_4->font().pointSize(), 15);
    SampleFormatDialog list(model, &format, QStringLiteral("listFormat"));
    QCOMPARE(list.textEdit_2->font().pointSize(), 13);
    // A size the font dialog never offers gives the default, as in the main list.
    SampleFormatDialog other(model, &format, QStringLiteral("printFormat"));
    QCOMPARE(other.sampleFont().pointSize(), 14);
    // A category without a font of its own gets size 14, not the 9 points of the general display
    // font.
    SampleFormatDialog missing(model, &format, QStringLiteral("noFormat"));
    QCOMPARE(missing.sampleFont().pointSize(), 14);
    settings.write(QStringLiteral("listFormat/display"), QStringLiteral("commonFont"), 7);
    settings.sync();
    // The dialog has been open since before the value changed, so sampleFont() reads the settings
    // at each call. A plain number is no font and gives the default QFont.
    QCOMPARE(list.sampleFont(), QFont());
}

void tst_SampleFormatDialog::editFromChooser()
{
    tagListFormat format = callerFormat();
    SampleFormatDialog dialog(model, &format, QStringLiteral("listFormat"));
    const QString before = dialog.textEdit_1->toHtml();
    // The answer is set up first, because edit() does not return until the editor it opens has
    // been closed.
    FormatFixture::answerModal<EditSampleFormatDialog>([](EditSampleFormatDialog* d) {
        d->defaultButton->click();
        d->cancelButton->click();
    });
    dialog.edit();
    QCOMPARE(dialog.textEdit_1->toHtml(), before);
    QCOMPARE(storedSamples().at(0), QStringLiteral("(none)"));

    FormatFixture::answerModal<EditSampleFormatDialog>([](EditSampleFormatDialog* d) {
        d->format1Edit->setText(QStringLiteral("Y. T & <i>A</i>"));
        d->okButton->click();
    });
    dialog.edit();
    QVERIFY2(dialog.textEdit_1->toPlainText().startsWith(
                 QStringLiteral("Format: Y. T & <i>A</i>\n123.")),
        qPrintable(dialog.textEdit_1->toPlainText()));
    QCOMPARE(storedSamples().at(0), QStringLiteral("Y. T & <i>A</i>"));
    QCOMPARE(dialog.formatString(), QStringLiteral("Y. T & <i>A</i>"));
}

void tst_SampleFormatDialog::editorStoresSamples()
{
    {
        EditSampleFormatDialog editor(model);
        QCOMPARE(editor.windowTitle(), QStringLiteral("Edit sample formats"));
        QCOMPARE(editor.format1Edit->text(), defaults.at(0));
        QCOMPARE(editor.format5Edit->text(), defaults.at(4));
        // An emptied field is stored as an empty text and read back as one; it does not fall back
        // to the default.
        editor.format2Edit->clear();
        editor.format4Edit->setText(QStringLiteral("unchecked $ <x"));
        editor.okButton->click();
    }
    QStringList expected = defaults;
    expected[1].clear();
    expected[3] = QStringLiteral("unchecked $ <x");
    // Only the samples changed here are written.
    const QString none = QStringLiteral("(none)");
    QCOMPARE(storedSamples(), QStringList({ none, QString(), none, expected[3], none }));
    QCOMPARE(EditSampleFormatDialog::readSettings(false), expected);
    {
        // Cancelling after the defaults button leaves both the held and the stored samples as they
        // were, as the comparison after this block shows.
        EditSampleFormatDialog editor(model);
        editor.defaultButton->click();
        QCOMPARE(editor.format2Edit->text(), defaults.at(1));
        editor.cancelButton->click();
    }
    QCOMPARE(EditSampleFormatDialog::readSettings(false), expected);
    {
        EditSampleFormatDialog editor(model);
        editor.defaultButton->click();
        editor.okButton->click();
    }
    QCOMPARE(EditSampleFormatDialog::readSettings(false), defaults);
    QCOMPARE(storedSamples().value(1), defaults.at(1));
}

void tst_SampleFormatDialog::editorConstructsFromHeldSample()
{
    EditSampleFormatDialog editor(model);
    editor.format2Edit->setText(QStringLiteral("typed since"));
    QString seen;
    FormatFixture::answerModal<ConstructDialog>([&seen](ConstructDialog* d) {
        seen = d->commandEdit->text();
        d->commandEdit->setText(QStringLiteral("Y"));
        d->okButton->click();
    });
    editor.format2Button->click();
    // The construct dialog starts from the held sample and not from the text typed into the field,
    // while its result does go into the field.
    QCOMPARE(seen, defaults.at(1));
    QCOMPARE(editor.format2Edit->text(), QStringLiteral("Y"));

    // A held sample the checker refuses: its message, no dialog, the field kept.
    editor.setFormat();
    Settings().write(QStringLiteral("sampleFormat/listFormat"), QStringLiteral("format3"),
        QStringLiteral("<b>A"));
    // The new editor already works with the sample written just before. No modal answer is
    // prepared, since the refused sample must not open a dialog.
    EditSampleFormatDialog second(model);
    second.format3Button->click();
    QCOMPARE(messages.texts(),
        QStringList {
            QStringLiteral("The taggs are not balanced (Tags should be used as a pair).") });
    QCOMPARE(second.format3Edit->text(), QStringLiteral("<b>A"));
}

void tst_SampleFormatDialog::removeTags_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("sample 5") << defaults.at(4)
                              << "A (Y) T. &lt;i&gt;J&lt;/i&gt; &lt;b&gt;V&lt;/b&gt;:P.&lt;br&gt;";
    QTest::newRow("upper case") << "<B>V</B><SUP>x</SUP>"
                                << "&lt;B&gt;V&lt;/B&gt;&lt;SUP&gt;x&lt;/SUP&gt;";
    // The signs are escaped and nothing is taken out. An entity already in the text is escaped
    // once more, so its ampersand becomes amp twice over.
    QTest::newRow("other markup") << "A <img src=x> & {&amp;}"
                                  << "A &lt;img src=x&gt; &amp; {&amp;amp;}";
    QTest::newRow("plain") << "A: T. S,Y."
                           << "A: T. S,Y.";
}

void tst_SampleFormatDialog::removeTags()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(EditSampleFormatDialog::removeTags(text), expected);
}

void tst_SampleFormatDialog::helpPages()
{
    tagListFormat format = callerFormat();
    SampleFormatDialog chooser(model, &format, QStringLiteral("listFormat"));
    chooser.helpButton->click();
    QCOMPARE(HelpBrowser::window()->textBrowser()->source(), QUrl("sampleformatdialog.htm"));
    EditSampleFormatDialog editor(model);
    editor.helpButton->click();
    QCOMPARE(HelpBrowser::window()->textBrowser()->source(), QUrl("editsampleformatdialog.htm"));
    ConstructDialog construct;
    construct.helpButton->click();
    QCOMPARE(HelpBrowser::window()->textBrowser()->source(), QUrl("constructdialog.htm"));
    for (const char* page :
        { "sampleformatdialog.htm", "editsampleformatdialog.htm", "constructdialog.htm" })
        QVERIFY(
            QFileInfo::exists(HelpBrowser::helpFolder() + QLatin1Char('/') + QLatin1String(page)));
}

// The class is declared in a source file, so the code moc generates for it has to be included at
// the end, after the class is complete.
VORN_TEST_MAIN(tst_SampleFormatDialog)
#include "tst_sampleformatdialog.moc"
