/*
 * Edits the text of one record item with its bold, italic, underline and sub- or superscript
 * effects, and converts between stored item text and the document of a QTextEdit. setItemText()
 * inserts the runs from readItemText() with matching character formats; toSimpleHtml() collects
 * runs from the document for writeItemText(). The dynamic property "editorID" says which item the
 * editor serves and so decides its height, its table and its place in the Enter order. Requests
 * such as the dictionary leave as signals to the RecordView found among the parents.
 */
#include "dataedit.h"

#include "recordview.h"
#include "texttags.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

namespace
{

// The character format the editor shows item text effects with.
QTextCharFormat formatOf(int effects)
{
    QTextCharFormat f;
    f.setFontWeight(effects & BoldEffect ? QFont::Bold : QFont::Normal);
    f.setFontItalic(effects & ItalicEffect);
    f.setFontUnderline(effects & UnderlineEffect);
    // A character has one vertical alignment, so subscript wins if both bits are set.
    if (effects & SubscriptEffect)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    else if (effects & SuperscriptEffect)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else
        f.setVerticalAlignment(QTextCharFormat::AlignNormal);
    return f;
}

// The reverse of formatOf(). Any weight above normal counts as bold, so a semi-bold fragment would
// come back as full bold once stored and loaded.
int effectsOf(const QTextCharFormat& f)
{
    int effects = 0;
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        effects |= SubscriptEffect;
    else if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        effects |= SuperscriptEffect;
    if (f.fontUnderline())
        effects |= UnderlineEffect;
    if (f.fontItalic())
        effects |= ItalicEffect;
    if (f.fontWeight() > QFont::Normal)
        effects |= BoldEffect;
    return effects;
}

} // namespace

DataEdit::DataEdit(QWidget* parent)
    : QTextEdit(parent)
{
    // Pasted text comes in plain, so it cannot bring formats for which the item effects have no
    // bit.
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setUndoRedoEnabled(true);
    setFocusPolicy(Qt::StrongFocus);
    setTabStopDistance(fontMetrics().averageCharWidth() * 10);
    // The parents are searched only once, so the chain must already reach the record view when the
    // editor is built. Without one the editor still works, but these signals stay unconnected and
    // later uses of recordView test for null.
    recordView = view();
    if (recordView == nullptr)
        return;
    connect(this, &QTextEdit::copyAvailable, recordView, &RecordView::copyPossible);
    connect(this, &QTextEdit::redoAvailable, recordView, &RecordView::redoPossible);
    connect(this, &QTextEdit::undoAvailable, recordView, &RecordView::undoPossible);
    connect(this, &DataEdit::select, recordView, &RecordView::select);
    connect(this, &DataEdit::characterTable, recordView, &RecordView::characterTable);
    connect(this, &DataEdit::dictionary, recordView, &RecordView::dictionary);
    connect(this, &DataEdit::remarkTable, recordView, &RecordView::enterRemark);
}

// The record editor window that holds the form this editor belongs to.
RecordView* DataEdit::view() const
{
    for (QObject* o = parent(); o != nullptr; o = o->parent()) {
        if (auto* v = qobject_cast<RecordView*>(o))
            return v;
    }
    return nullptr;
}

// A missing or non-numeric property gives -1; lines() then returns 0 and the context menu offers
// no table.
int DataEdit::editorId() const
{
    bool ok = false;
    const int id = property("editorID").toInt(&ok);
    return ok ? id : -1;
}

// Item text is read and written by the one reader and writer every path shares.
QString DataEdit::toSimpleHtml() const
{
    QList<ItemTextRun> runs;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        // Blocks are joined by the same character that Enter inserts, so a pasted paragraph break
        // and a typed line break are stored alike. Two plain blocks "ab" and "c" give three runs:
        // "ab", the separator and "c".
        if (block != document()->begin())
            runs.append({ QString(QChar(QChar::LineSeparator)), 0 });
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                runs.append({ fragment.text(), effectsOf(fragment.charFormat()) });
        }
    }
    return writeItemText(runs);
}

// Undo is off during loading, which also drops the history, so the user cannot step back into the
// text shown before. The modified flag is cleared at the end because the insertions set it.
void DataEdit::setItemText(const QString& text)
{
    const bool undo = isUndoRedoEnabled();
    setUndoRedoEnabled(false);
    document()->clear();
    QTextCursor cursor(document());
    for (const ItemTextRun& run : readItemText(text))
        cursor.insertText(run.text, formatOf(run.effects));
    // The cursor moves first, since moving it takes over the format found there. In the other
    // order, typing before an item that begins in bold would be bold too.
    moveCursor(QTextCursor::Start);
    setCurrentCharFormat(formatOf(0));
    setUndoRedoEnabled(undo);
    document()->setModified(false);
}

// The line height is cut to whole pixels before it is multiplied. With a font height of 16, item 5
// gives 16 * 1.2 = 19.2, so 19 * 2 + 2 = 40. The width is the present one, so the hint asks for no
// other.
QSize DataEdit::sizeHint() const
{
    const int n = lines(false);
    if (n == 0)
        return QAbstractScrollArea::sizeHint();
    return QSize(width(), int(fontMetrics().height() * 1.2) * n + 2);
}

// The same sum with the smaller line count: item 5 at font height 16 gives 19 * 1 + 2 = 21.
QSize DataEdit::minimumSizeHint() const
{
    const int n = lines(true);
    if (n == 0)
        return QAbstractScrollArea::sizeHint();
    return QSize(width(), int(fontMetrics().height() * 1.2) * n + 2);
}

// Lines shown by the editor of each item; 0 for the editors sized like any scroll area.
int DataEdit::lines(bool minimum) const
{
    // Items 2, 5, 6 and 11 have a minimum below their preferred count and can shrink when room is
    // short; the other listed items give one count for both.
    switch (editorId()) {
    case 1:
        return 2;
    case 2:
        return minimum ? 2 : 3;
    case 3:
    case 4:
    case 12:
        return 1;
    case 5:
        return minimum ? 1 : 2;
    case 6:
    case 11:
        return minimum ? 3 : 8;
    case 10:
        return 3;
    default:
        return 0;
    }
}

// The weight at the cursor decides for the whole selection, so a mixed selection ends up all bold
// or all normal.
void DataEdit::toggleBold()
{
    setFontWeight(fontWeight() <= QFont::Normal ? QFont::Bold : QFont::Normal);
}

void DataEdit::toggleItalic()
{
    setFontItalic(!fontItalic());
}

void DataEdit::toggleUnderline()
{
    setFontUnderline(!fontUnderline());
}

// Control combinations that match no command fall through to QTextEdit, so its own keys such as
// copy and paste still work.
void DataEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (event->modifiers() & Qt::ControlModifier) {
        // The letters can be translated. Qt's key codes for Latin letters equal the upper-case
        // characters, hence toUpper(); an empty translation matches nothing.
        auto is = [key](const QString& letter) {
            return !letter.isEmpty() && key == letter.at(0).toUpper().unicode();
        };
        bool done = true;
        if (is(tr("B", "Ctrl+B")))
            toggleBold();
        else if (is(tr("D", "Ctrl+D")))
            emit dictionary();
        else if (is(tr("I", "Ctrl+I")))
            toggleItalic();
        else if (is(tr("U", "Ctrl+U")))
            toggleUnderline();
        else if (is(tr("L", "Ctrl+L")))
            emit select();
        else if (is(tr("T", "Ctrl+T"))) {
            if (editorId() == 9)
                emit remarkTable();
            else
                emit characterTable();
        } else
            done = false;
        if (done) {
            event->accept();
            return;
        }
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // With enterDefinition() true, or no record view, Enter moves on and Ctrl+Enter inserts a
        // break; with false the two change places. Example: false without Control makes both sides
        // equal, so a break is inserted.
        const bool definition = recordView == nullptr || recordView->enterDefinition();
        const bool control = event->modifiers() & Qt::ControlModifier;
        if (definition == control)
            textCursor().insertText(QString(QChar(QChar::LineSeparator)));
        else
            moveToNextField();
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

// The next visible item editor in the focus chain; the authors editor when the chain
// leaves the item editors.
void DataEdit::moveToNextField()
{
    // The focus chain is a ring, so the walk ends at this editor at the latest. The order of the
    // tests matters: a tab-focus widget without a positive item number ends the walk even when
    // hidden, while a hidden item editor is just skipped.
    for (QWidget* w = nextInFocusChain(); w != nullptr && w != this; w = w->nextInFocusChain()) {
        // The chain also holds the scroll areas' viewports, which take no tab focus.
        if (!(w->focusPolicy() & Qt::TabFocus))
            continue;
        bool ok = false;
        const int id = w->property("editorID").toInt(&ok);
        if (!ok || id <= 0)
            break;
        if (!w->isVisibleTo(w->window()))
            continue;
        w->setFocus(Qt::TabFocusReason);
        return;
    }
    if (recordView != nullptr)
        recordView->moveToFirstField();
}

// Editors in the same window report to one record view, so the editor gaining focus announces its
// own selection in place of the state the previous one left.
void DataEdit::focusInEvent(QFocusEvent* event)
{
    emit copyAvailable(textCursor().hasSelection());
    QTextEdit::focusInEvent(event);
}

// The caller owns the returned menu. The standard entries are cleared, so only the actions added
// here appear.
QMenu* DataEdit::createItemContextMenu()
{
    QMenu* menu = createStandardContextMenu();
    menu->clear();
    const int id = editorId();
    if (id >= 0) {
        if (id == 9)
            menu->addAction(tr("Remark table"), this, &DataEdit::remarkTable);
        else
            menu->addAction(tr("Character table"), this, &DataEdit::characterTable);
    }
    menu->addAction(tr("Dictionary"), this, &DataEdit::dictionary);
    const QTextCharFormat format = currentCharFormat();
    // The numbers must match the cases in setTextEffect(): 4 is subscript and 5 superscript,
    // though the menu lists superscript first.
    auto effect = [&](const QString& text, int data, bool on) {
        QAction* action = menu->addAction(text, this, &DataEdit::setTextEffect);
        action->setCheckable(true);
        action->setChecked(on);
        action->setData(data);
    };
    menu->addSeparator();
    effect(tr("Bold"), 0, fontWeight() > QFont::Normal);
    effect(tr("Italic"), 1, fontItalic());
    effect(tr("Underline"), 2, fontUnderline());
    menu->addSeparator();
    const auto align = format.verticalAlignment();
    effect(tr("No super- or subscript"), 3, align == QTextCharFormat::AlignNormal);
    effect(tr("Superscript"), 5, align == QTextCharFormat::AlignSuperScript);
    effect(tr("Subscript"), 4, align == QTextCharFormat::AlignSubScript);
    for (QAction* action : menu->actions())
        action->setShortcutVisibleInContextMenu(false);
    return menu;
}

// exec() returns once the menu has closed and the chosen action's slot has run, so setTextEffect()
// still finds its sender before the menu is deleted.
void DataEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createItemContextMenu();
    ensureCursorVisible();
    menu->exec(event->globalPos());
    delete menu;
}

// The effect is read from the action that sent the signal, so a direct call finds no sender and
// does nothing.
void DataEdit::setTextEffect()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (action == nullptr)
        return;
    QTextCharFormat format;
    switch (action->data().toInt()) {
    case 0:
        toggleBold();
        return;
    case 1:
        toggleItalic();
        return;
    case 2:
        toggleUnderline();
        return;
    case 3:
        format.setVerticalAlignment(QTextCharFormat::AlignNormal);
        break;
    case 5:
        format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        break;
    case 4:
        format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        break;
    default:
        return;
    }
    // Only the vertical alignment is set in this format, so merging leaves bold, italic and
    // underline alone. Unlike the toggles, choosing the same alignment twice changes nothing.
    mergeCurrentCharFormat(format);
}
