#ifndef RECORDDELEGATE_H
#define RECORDDELEGATE_H

#include <QItemDelegate>
#include <QPointer>
#include <QTextEdit>

// The item delegate of the record editor's mapper: fills each editor of the form from
// the model's edit role, hands each editor's text back through the model's edit path,
// carries out the Tab key definition and remembers the text editor focused last.
class RecordDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit RecordDelegate(QWidget* editorWindow);

    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(
        QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    bool eventFilter(QObject* object, QEvent* event) override;

    // The text editor that had the focus last, while its window is active; else null.
    QTextEdit* currentEditor();

    // Shows an item text in a text editor: as formatted text, or as plain text when it
    // holds a tab, which formatted text would not keep.
    static void showItem(QTextEdit* edit, const QString& text);

    // While set, the fields keep what they show when the mapper is bound to a row.
    void keepFields(bool keep) { fieldsKept = keep; }

private:
    bool tabDefinition() const;

    QWidget* editorWindow;
    QPointer<QTextEdit> focusedEditor;
    bool fieldsKept = false;
};

#endif
