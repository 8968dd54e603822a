#include "dataedit.h"
#include "datamodel.h"
#include "highlightmarks.h"
#include "messages.h"
#include "modelfixture.h"
#include "recorddelegate.h"
#include "recordview.h"
#include "settings.h"

#include <QAction>
#include <QCommandLinkButton>
#include <QDataWidgetMapper>
#include <QLineEdit>
#include <QMenu>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QtTest>
#include "testsupport.h"

namespace
{

// A record editor on a data file of three records.
struct Editor {
    QTemporaryDir folder;
    DataModel model;
    RecordView* view = nullptr;

    bool open()
    {
        ModelFixture::setUpProgram();
        if (!folder.isValid() || !ModelFixture::useSettingsIn(folder))
            return false;
        const QString name = ModelFixture::createFile(model, folder.filePath("form.ref"),
            QVector<bool>(4, true), 3, [](int k, tagDataItems& r) {
                r.item[1] = QStringLiteral("Smith J<br>Brown K");
                r.item[2] = QStringLiteral("Title %1").arg(k);
                r.item[3] = QStringLiteral("J Biol 12: 1-%1").arg(k);
                r.item[4] = QStringLiteral("2001");
                r.item[8] = QStringLiteral("EB");
            });
        if (name.isEmpty())
            return false;
        QString program = folder.path();
        view = new RecordView(&model, program, true, true, model.index(0, 0));
        return true;
    }
    ~Editor() { delete view; }
};

// The next widget of the focus chain that takes the focus by Tab.
QWidget* nextTabStop(QWidget* w)
{
    for (QWidget* n = w->nextInFocusChain(); n != nullptr && n != w; n = n->nextInFocusChain()) {
        if (n->focusPolicy() & Qt::TabFocus)
            return n;
    }
    return nullptr;
}

} // namespace

class tst_RecordForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void untouchedEditorCommitsNothing();
    void typingEffects();
    void typedTagsShownAsTyped_data();
    void typedTagsShownAsTyped();
    void enterDefinition();
    void tabDefinition();
    void groupAndRemarkFilling();
    void invalidValueKeepsText();
    void highlighterFinishes_data();
    void highlighterFinishes();
    void highlighterEveryScript_data();
    void highlighterEveryScript();
    void highlighterWholeCharacters_data();
    void highlighterWholeCharacters();
    void emptyPatternIsBell();
    void formProperties();
    void contextMenu();
};

void tst_RecordForm::initTestCase()
{
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
}

void tst_RecordForm::roundTrip_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Effect of heat" << "Effect of heat";
    QTest::newRow("line break") << "a<br>b" << "a<br>b";
    QTest::newRow("bold italic") << "<b><i>x</i></b>" << "<b><i>x</i></b>";
    QTest::newRow("superscript") << "x<sup>2</sup>" << "x<sup>2</sup>";
    QTest::newRow("underline") << "<u>abc</u> def" << "<u>abc</u> def";
    QTest::newRow("angle and ampersand") << "p < 0.05 & q &amp; r" << "p < 0.05 & q &amp; r";
    QTest::newRow("double blank") << "a  b" << "a  b";
    // The editor shows a lone closing tag as text; edited, it is stored so that a list
    // shows it too (a list entry drops a closing tag whose effect is not open).
    QTest::newRow("lone closing tag") << "a</b> b" << "a</b<i></i>> b";
    QTest::newRow("html look-alike") << "<p>x</p> <B>y</B>" << "<p>x</p> <b>y</b>";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("tab") << "a\t<b>b</b><br>c" << "a\tb<br>c";
    // A typed tag as the editor writes it, so that it reads back as typed.
    QTest::newRow("typed tag") << "The <b<i></i>> element" << "The <b<i></i>> element";
}

// Item text shown by the delegate and read back from the editor after an edit.
void tst_RecordForm::roundTrip()
{
    QFETCH(QString, item);
    QFETCH(QString, expected);
    QStandardItemModel model(1, 13);
    model.setData(model.index(0, 2), item, Qt::EditRole);
    QWidget window;
    DataEdit edit(&window);
    edit.setProperty("editorID", 2);
    RecordDelegate delegate(&window);
    delegate.setEditorData(&edit, model.index(0, 2));
    QVERIFY(!edit.document()->isModified());
    edit.document()->setModified(true);
    QCOMPARE(edit.toSimpleHtml(), expected);
}

void tst_RecordForm::untouchedEditorCommitsNothing()
{
    Editor e;
    QVERIFY(e.open());
    QCOMPARE(e.view->titleEdit->toSimpleHtml(), QStringLiteral("Title 1"));
    QCOMPARE(e.view->authorEdit->toSimpleHtml(), QStringLiteral("Smith J<br>Brown K"));
    e.view->recordMapper()->submit();
    QCOMPARE(e.model.itemModified(), 0);
    e.view->titleEdit->setItemText(QStringLiteral("Changed"));
    e.view->titleEdit->document()->setModified(true);
    e.view->recordMapper()->submit();
    QCOMPARE(e.model.itemModified() & (1 << 2), 1 << 2);
}

void tst_RecordForm::typedTagsShownAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("bold");
    QTest::newRow("bold tag") << "The <b> element" << false;
    QTest::newRow("superscript tag") << "x <sup>2 y" << false;
    QTest::newRow("line break tag") << "a<br>b" << false;
    QTest::newRow("less than") << "a < b" << false;
    QTest::newRow("upper case") << "<I>talic</I>" << false;
    QTest::newRow("closing tag in bold") << "a </b> b" << true;
    // Closing tags where their formatting is off: a list entry drops such a tag.
    QTest::newRow("closing tag") << "a </b> b" << false;
    QTest::newRow("a typed pair") << "<i></i>" << false;
    QTest::newRow("a typed pair in bold") << "x <sup></sup> y" << true;
}

namespace
{
// True when every closing item text tag in text closes an effect that is open, as a list
// entry needs: one that does not is dropped there, so the list would not show it.
bool closersMatched(const QString& text)
{
    static const char* const names[] = { "b", "i", "u", "sup", "sub" };
    QList<QString> open;
    for (qsizetype i = 0; i < text.size(); ++i) {
        for (const char* name : names) {
            const QString opening = QStringLiteral("<%1>").arg(QLatin1String(name));
            const QString closing = QStringLiteral("</%1>").arg(QLatin1String(name));
            if (QStringView(text).mid(i).startsWith(opening)) {
                open << QLatin1String(name);
            } else if (QStringView(text).mid(i).startsWith(closing)) {
                if (!open.contains(QLatin1String(name)))
                    return false;
                open.removeAt(open.lastIndexOf(QLatin1String(name)));
            }
        }
    }
    return true;
}
} // namespace

// What the user typed is stored so that it shows as typed after a reload: a text that
// reads as an item text tag does not turn into formatting.
void tst_RecordForm::typedTagsShownAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(bool, bold);
    Editor e;
    QVERIFY(e.open());
    DataEdit* edit = e.view->titleEdit;
    edit->setItemText(QString());
    if (bold)
        QTest::keyClick(edit, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->toPlainText(), typed);
    // Stored through the editor, read back from the data file and shown again.
    edit->document()->setModified(true);
    e.view->recordMapper()->submit();
    QVERIFY(e.model.itemModified() & (1 << 2));
    // Another row read stores the edited one.
    e.model.data(e.model.index(1, 2), Qt::EditRole);
    QCOMPARE(e.model.itemModified(), 0);
    const QString stored = e.model.data(e.model.index(0, 2), Qt::EditRole).toString();
    edit->setItemText(stored);
    QCOMPARE(edit->toPlainText(), typed);
    for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            QCOMPARE(f.fontWeight() > QFont::Normal, bold);
            QVERIFY(!f.fontItalic());
            QCOMPARE(f.verticalAlignment(), QTextCharFormat::AlignNormal);
        }
    }
    // The next key stores it again as it was.
    QCOMPARE(edit->toSimpleHtml(), stored);
    // Every path that reads item text shows what was typed: no tag a list would drop.
    QVERIFY2(closersMatched(stored), qPrintable(stored));
}

void tst_RecordForm::typingEffects()
{
    Editor e;
    QVERIFY(e.open());
    DataEdit* edit = e.view->commentEdit;
    edit->setItemText(QString());
    QTest::keyClicks(edit, QStringLiteral("abc"));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(edit->toSimpleHtml(), QStringLiteral("<u>abc</u>"));

    edit->setItemText(QString());
    QTest::keyClick(edit, Qt::Key_B, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_I, Qt::ControlModifier);
    QTest::keyClicks(edit, QStringLiteral("x"));
    QCOMPARE(edit->toSimpleHtml(), QStringLiteral("<b><i>x</i></b>"));

    QSignalSpy select(e.view, &RecordView::select);
    QTest::keyClick(edit, Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(select.count(), 1);
}

void tst_RecordForm::enterDefinition()
{
    Editor e;
    QVERIFY(e.open());
    e.view->show();
    e.view->setDisplayFont(QFont());
    QVERIFY(e.view->listEdit->isHidden());
    QVERIFY(e.view->memoEdit->isHidden());
    // Return moves on and skips the hidden List editor.
    e.view->authorEdit->setFocus();
    QTest::keyClick(e.view->authorEdit, Qt::Key_Return);
    QCOMPARE(e.view->focusWidget(), e.view->titleEdit);
    // From the comment the chain reaches the hidden memo, then the link button: back to
    // the authors.
    e.view->commentEdit->setFocus();
    QTest::keyClick(e.view->commentEdit, Qt::Key_Return);
    QCOMPARE(e.view->focusWidget(), e.view->authorEdit);
    // Ctrl+Return breaks the line, stored as "<br>".
    DataEdit* title = e.view->titleEdit;
    title->setItemText(QStringLiteral("a"));
    title->moveCursor(QTextCursor::End);
    QTest::keyClick(title, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(title, QStringLiteral("b"));
    QCOMPARE(title->toSimpleHtml(), QStringLiteral("a<br>b"));
}

void tst_RecordForm::tabDefinition()
{
    Editor e;
    QVERIFY(e.open());
    {
        Settings settings;
        settings.write(QStringLiteral("record"), QStringLiteral("tabDefinition"), false);
    }
    QString program = e.folder.path();
    RecordView view(&e.model, program, false, false, e.model.index(0, 0));
    QVERIFY(!view.tabDefinition());
    view.show();
    DataEdit* comment = view.commentEdit;
    comment->setItemText(QStringLiteral("a"));
    comment->moveCursor(QTextCursor::End);
    QTest::keyClick(comment, Qt::Key_Tab);
    QCOMPARE(comment->toSimpleHtml(), QStringLiteral("a\t"));
    QLineEdit* remark = view.remarkBox->lineEdit();
    remark->setText(QStringLiteral("r"));
    QTest::keyClick(remark, Qt::Key_Tab);
    QCOMPARE(remark->text(), QStringLiteral("r"));
}

void tst_RecordForm::groupAndRemarkFilling()
{
    Editor e;
    QVERIFY(e.open());
    QStandardItemModel model(1, 13);
    RecordDelegate delegate(e.view);
    QComboBox* box = e.view->groupBox;
    model.setData(model.index(0, 8), QStringLiteral("EB"), Qt::EditRole);
    box->setCurrentIndex(0);
    delegate.setEditorData(box, model.index(0, 8));
    QVERIFY(box->currentText().startsWith(QLatin1Char('B')));
    const int shown = box->currentIndex();
    model.setData(model.index(0, 8), QStringLiteral("E#"), Qt::EditRole);
    delegate.setEditorData(box, model.index(0, 8));
    QCOMPARE(box->currentIndex(), shown);
    model.setData(model.index(0, 9), QStringLiteral("linked"), Qt::EditRole);
    delegate.setEditorData(e.view->remarkBox->lineEdit(), model.index(0, 9));
    QCOMPARE(e.view->remarkBox->lineEdit()->text(), QStringLiteral("linked"));
}

void tst_RecordForm::invalidValueKeepsText()
{
    QStandardItemModel model(1, 13);
    QWidget window;
    DataEdit edit(&window);
    edit.setItemText(QStringLiteral("typed"));
    RecordDelegate delegate(&window);
    delegate.setEditorData(&edit, model.index(0, 3));
    QCOMPARE(edit.toSimpleHtml(), QStringLiteral("typed"));
}

void tst_RecordForm::highlighterFinishes_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("marked");
    QTest::newRow("a*") << "a*" << 3;
    QTest::newRow("caret") << "^" << 0;
    QTest::newRow("nested") << "(x+x+)+y" << 0;
    // Each place it tries costs hundreds of steps: over a long block the search spends
    // the block's budget, and the block is left unmarked rather than the editor frozen.
    QTest::newRow("over the block's budget") << "(?:.{0,300}){2}a" << 0;
    QTest::newRow("greedy, long") << "x.*aaa" << 20003;
}

// Patterns that match the empty string, or that backtrack without end, finish and mark
// only real matches; highlighting stops for a block whose search spends the block's
// budget, here before anything was found.
void tst_RecordForm::highlighterFinishes()
{
    QFETCH(QString, pattern);
    QFETCH(int, marked);
    QTextDocument document;
    document.setPlainText(QString(20000, QLatin1Char('x')) + QStringLiteral("aaa")
        + QString(40, QLatin1Char('x')));
    Highlighter highlighter(&document);
    highlighter.setPattern(pattern);
    int count = 0;
    for (const QTextLayout::FormatRange& range : document.begin().layout()->formats())
        count += range.length;
    QCOMPARE(count, marked);
}

void tst_RecordForm::highlighterEveryScript_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("marks");

    // Text: "über überall 細胞 第２報" (words at 0, 5, 13 and 16).
    QTest::newRow("whole word, umlaut") << "\\büber\\b"
                                        << "0-4";
    QTest::newRow("whole word, Japanese") << "\\b細胞\\b"
                                          << "13-15";
    QTest::newRow("word characters") << "\\w+"
                                     << "0-4 5-12 13-15 16-19";
    QTest::newRow("wide digit") << "\\d"
                                << "17-18";
}

// The editor marks what a find with the same pattern found, in every script.
void tst_RecordForm::highlighterEveryScript()
{
    QFETCH(QString, pattern);
    QFETCH(QString, marks);
    QCOMPARE(highlightedRanges(QString::fromUtf8("über überall 細胞 第２報"), pattern), marks);
}

void tst_RecordForm::highlighterWholeCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("marks");

    QTest::newRow("empty match before a pair") << QString::fromUtf8("𝄞ab x") << "x*"
                                               << "5-6";
    QTest::newRow("empty match between pairs")
        << QString::fromUtf8("𝄞𝄞 1999") << "\\d*" << "5-9";
    QTest::newRow("pair marked") << QString::fromUtf8("a𐐨b 𐐨") << "𐐨*" << "1-3 5-7";
    // Many steps at one place of a long block: more than a place's share of the block's
    // budget, so found place by place.
    QString longText = QStringLiteral("cell ");
    for (int i = 0; i < 2000; ++i)
        longText += QStringLiteral("x ");
    longText += QStringLiteral("growth");
    QTest::newRow("many steps at one place") << longText << "cell.*?growth"
                                             << "0-4011";
    // A block so long that a place's share of the budget is below the smallest limit: the
    // block is still searched (a bench times it), and its matches are marked.
    const QString longBlock
        = QStringLiteral("growth") + QStringLiteral(" x").repeated(49997) + QStringLiteral(" growth");
    QTest::newRow("100,000 characters") << longBlock << "growth" << "0-6 100001-100007";
    QTest::newRow("100,000 characters, look-behind")
        << longBlock << "(?<=x )growth" << "100001-100007";
    QTest::newRow("half a character before")
        << (QStringLiteral("cell ") + QChar(0xD800) + QStringLiteral(" growth")) << "\\bgrowth\\b"
        << "7-13";
}

// After an empty match the scan moves on a whole character, so a character outside the
// 16-bit range before a match does not end the marking.
void tst_RecordForm::highlighterWholeCharacters()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, marks);
    QCOMPARE(highlightedRanges(text, pattern), marks);
}

void tst_RecordForm::emptyPatternIsBell()
{
    QTextDocument document(QStringLiteral("text"));
    Highlighter highlighter(&document);
    QString pattern;
    highlighter.setPattern(pattern);
    QCOMPARE(pattern, QString(QChar(0x07)));
}

void tst_RecordForm::formProperties()
{
    QMainWindow named;
    named.setObjectName(QStringLiteral("kept"));
    Ui_RecordView form;
    form.setupUi(&named);
    QCOMPARE(named.objectName(), QStringLiteral("kept"));
    QMainWindow window;
    form.setupUi(&window);
    QCOMPARE(window.objectName(), QStringLiteral("RecordView"));
    QCOMPARE(window.size(), QSize(691, 545));
    const QList<QPair<DataEdit*, int>> ids { { form.dateEdit, 0 }, { form.authorEdit, 1 },
        { form.titleEdit, 2 }, { form.sourceEdit, 3 }, { form.yearEdit, 4 },
        { form.keywordsEdit, 5 }, { form.commentEdit, 6 }, { form.listEdit, 7 },
        { form.memoEdit, 10 }, { form.noteEdit, 11 }, { form.uidEdit, 12 } };
    for (const auto& id : ids)
        QCOMPARE(id.first->property("editorID").toInt(), id.second);
    QVERIFY(!form.numberEdit->property("editorID").isValid());
    QVERIFY(!form.idEdit->property("editorID").isValid());
    QVERIFY(!form.groupBox->property("editorID").isValid());
    QVERIFY(!form.remarkBox->property("editorID").isValid());
    QVERIFY(form.numberEdit->isReadOnly() && form.idEdit->isReadOnly()
        && form.dateEdit->isReadOnly());
    QVERIFY(!form.uidEdit->isReadOnly());
    QCOMPARE(form.groupBox->count(), 0);
    QCOMPARE(form.remarkBox->count(), 0);
    QCOMPARE(nextTabStop(form.memoEdit), form.commentLinkButton);
    QCOMPARE(nextTabStop(form.idEdit), form.noteEdit);
    QCOMPARE(nextTabStop(form.authorEdit), form.listEdit);
    QCOMPARE(form.newButton->text(), QStringLiteral(" &New Record "));
    QCOMPARE(form.exitButton->text(), QStringLiteral("E&Xit"));
    QCOMPARE(form.noteLinkButton->toolTip(), QStringLiteral("Swith to Comment"));

    window.show();
    QLineEdit* remark = form.remarkBox->lineEdit();
    remark->setFocus();
    QTest::keyClicks(remark, QStringLiteral("typed"));
    QTest::keyClick(remark, Qt::Key_Return);
    QTest::keyClick(remark, Qt::Key_Enter);
    QCOMPARE(form.remarkBox->count(), 0);
}

void tst_RecordForm::contextMenu()
{
    Editor e;
    QVERIFY(e.open());
    DataEdit* edit = e.view->authorEdit;
    edit->setItemText(QStringLiteral("<b>Smith</b> J"));
    edit->moveCursor(QTextCursor::Start);
    edit->moveCursor(QTextCursor::Right);
    QMenu* menu = edit->createItemContextMenu();
    QStringList texts;
    QAction* bold = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        texts << action->text();
        if (action->text() == QLatin1String("Bold"))
            bold = action;
    }
    QCOMPARE(texts,
        QStringList({ "Character table", "Dictionary", "Bold", "Italic", "Underline",
            "No super- or subscript", "Superscript", "Subscript" }));
    QVERIFY(bold != nullptr && bold->isChecked());
    delete menu;
}

VORN_TEST_MAIN(tst_RecordForm)
#include "tst_recordform.moc"
