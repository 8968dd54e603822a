/*
 * Carries item texts between the model and the fields of the record editor. Filling goes by
 * column: the group box and the remark line have their own handling, and the other columns end in
 * showItem(). Writing back hands the whole editor to DataModel. The event filter sees the keys and
 * focus changes of the fields, which lets it insert tabs and note the text editor that
 * currentEditor() returns.
 */
#include "recorddelegate.h"

#include "dataedit.h"
#include "datamodel.h"
#include "recordview.h"
#include "texttags.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextCharFormat>

RecordDelegate::RecordDelegate(QWidget* editorWindow)
    : QItemDelegate(editorWindow)
    , editorWindow(editorWindow)
{
}

void RecordDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (editor == nullptr || !index.isValid() || fieldsKept)
        return;
    const QVariant value = index.model()->data(index, Qt::EditRole);
    // An invalid value means the model kept edits it could not save: what the user
    // typed stays in the editor.
    if (!value.isValid())
        return;
    const QString text = value.toString();
    switch (index.column()) {
    case 8:
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // The character at position 1 picks the entry: for "x3" it is "3", and the first entry
            // that starts with "3" is chosen. A shorter text, or one without a matching entry,
            // leaves the box as it was.
            if (text.length() < 2)
                return;
            for (int i = 0; i < box->count(); ++i) {
                if (box->itemText(i).startsWith(text.at(1))) {
                    box->setCurrentIndex(i);
                    return;
                }
            }
        }
        return;
    case 9:
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setText(shownItemText(text));
        return;
    default:
        break;
    }
    auto* edit = qobject_cast<QTextEdit*>(editor);
    if (edit == nullptr) {
        QItemDelegate::setEditorData(editor, index);
        return;
    }
    showItem(edit, text);
}

void RecordDelegate::showItem(QTextEdit* edit, const QString& text)
{
    if (text.contains(QLatin1Char('\t'))) {
        // Plain text takes on the editor's current format, so a bold left from the item shown
        // before would otherwise spread over the new text.
        edit->setCurrentCharFormat(QTextCharFormat());
        edit->setPlainText(shownItemText(text));
    } else if (auto* data = qobject_cast<DataEdit*>(edit)) {
        data->setItemText(text);
    } else {
        // Effects are shown; any other tag the item holds is text.
        edit->setHtml(itemTextAsHtml(text));
    }
    // Filling counts as a modification; clearing the mark leaves it to the user's edits, which
    // RecordView::holdsTyping() looks for.
    edit->document()->setModified(false);
}

void RecordDelegate::setModelData(
    QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (editor == nullptr) {
        QItemDelegate::setModelData(editor, model, index);
        return;
    }
    if (auto* records = qobject_cast<DataModel*>(model))
        records->setEachItemData(editor, index);
    else
        QItemDelegate::setModelData(editor, model, index);
}

bool RecordDelegate::tabDefinition() const
{
    auto* view = qobject_cast<RecordView*>(editorWindow);
    return view == nullptr || view->tabDefinition();
}

bool RecordDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // Becomes null when the focused field is not a text editor.
        focusedEditor = qobject_cast<QTextEdit*>(object);
    } else if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Escape would make the mapper read the record again, which saves or drops the
        // pending edits of the whole record: in the editor it does nothing.
        if (key->matches(QKeySequence::Cancel))
            return false;
        if (event->type() == QEvent::ShortcutOverride)
            return QItemDelegate::eventFilter(object, event);
        auto* edit = qobject_cast<QTextEdit*>(object);
        if (edit != nullptr && key->key() == Qt::Key_Tab) {
            const bool control = key->modifiers() & Qt::ControlModifier;
            // With the default (true) Ctrl+Tab inserts a tab; with false the plain Tab does. The
            // other combination goes on to the base class, which commits the field and moves the
            // focus.
            if (tabDefinition() == control) {
                edit->textCursor().insertText(QStringLiteral("\t"));
                return true;
            }
        }
    }
    return QItemDelegate::eventFilter(object, event);
}

QTextEdit* RecordDelegate::currentEditor()
{
    if (focusedEditor.isNull() || !focusedEditor->isActiveWindow())
        return nullptr;
    return focusedEditor.data();
}
