#ifndef CUSTOMLISTWIDGET_H
#define CUSTOMLISTWIDGET_H

#include <QListWidget>
#include <QPoint>

class QDrag;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMouseEvent;

// A list of text items whose order the user changes by dragging an item within the
// list; started to accept drops, it also takes text dragged in from elsewhere. Drops
// make no duplicate check: callers that add items themselves test exist() first.
class CustomListWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit CustomListWidget(QWidget* parent = nullptr);

    // false: the list accepts drops; true: it keeps what its form set.
    void startCustomListWidget(bool flag);
    // Whether some item's text equals text exactly.
    bool exist(QString& text);
    // Drags the current item's text; the drop decides what happens to it.
    void startDrag();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Runs the drag; a hook so that a drag can be followed without a platform drag loop.
    virtual Qt::DropAction execDrag(QDrag* drag);

private:
    QPoint startPos;
};

#endif
