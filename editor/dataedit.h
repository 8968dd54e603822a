#ifndef DATAEDIT_H
#define DATAEDIT_H

#include <QString>
#include <QTextEdit>

class QMenu;
class RecordView;

// The rich-text editor of one record item. It shows the item text's formatting tags as
// bold, italic, underline, super- and subscript and gives the item text back from its
// document. The item it edits is its dynamic property "editorID".
class DataEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit DataEdit(QWidget* parent = nullptr);

    // The editor's content as item text: formatting as tags, line breaks as "<br>".
    Q_INVOKABLE QString toSimpleHtml() const;
    // Shows an item text: its tags become formatting, "<br>" a line break, and every
    // other character (a lone "<", "&amp;", runs of blanks) shows as it is written.
    void setItemText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The context menu that a right click shows; the caller owns it.
    QMenu* createItemContextMenu();

    // The item number of the editor, -1 for the displays that edit no item.
    int editorId() const;

signals:
    void select();
    void characterTable();
    void dictionary();
    void remarkTable();

public slots:
    void setTextEffect();
    void toggleItalic();
    void toggleUnderline();
    void toggleBold();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    RecordView* view() const;
    void moveToNextField();
    int lines(bool minimum) const;

    RecordView* recordView = nullptr;
};

#endif
