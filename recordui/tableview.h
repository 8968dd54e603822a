#ifndef TABLEVIEW_H
#define TABLEVIEW_H

#include <QTableView>

class QFont;
class QKeyEvent;

// The common base of every record table: rows one text line high, whole-row single
// selection, the list's keyboard commands as signals and stepping through the records.
class TableView : public QTableView
{
    Q_OBJECT

public:
    explicit TableView(QWidget* parent = nullptr);

    // The model's row count changed from newCount - added to newCount.
    void setRowCountChanged(int newCount, int added);
    // The list font; also fixes the row height to one line of it.
    void setDisplayFont(const QFont& font);

    int fontPointSize = 0;
    int averageCharWidth = 0;
    // Pixel width of " Number " in the list font.
    int numberHeaderWidth = 0;

public slots:
    // Never steps into the new-record row.
    void goForward();
    void goBackward();

signals:
    void select();
    void shiftselect();
    void delrecord();
    void find();
    void writeNumber();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

#endif
