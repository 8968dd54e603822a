#ifndef CHARACTERWIDGET_H
#define CHARACTERWIDGET_H

#include <QFont>
#include <QWidget>

class QKeyEvent;
class QMouseEvent;
class QPaintEvent;

// The grid of the character map: 6 rows of 16 cells holding either the Latin-1 letters
// and signs or Greek letters, super- and subscript digits and a few mathematical signs.
// A cell whose code is 0 is empty and cannot be selected.
class CharacterWidget : public QWidget
{
    Q_OBJECT
public:
    enum { Rows = 6, Cells = 96 };

    explicit CharacterWidget(QWidget* parent = nullptr);

    void startWidget(const QFont& font, bool european);
    // The code in the selected cell, or 0 when no cell is selected.
    int result() const;

    bool isEuropean() const { return european; }
    int selectedCell() const { return selected; }
    int cellSize() const { return squareSize; }
    QFont characterFont() const { return displayFont; }
    // The code in a cell of the table shown, 0 for an empty cell or one outside the grid.
    int code(int cell) const;

    QSize sizeHint() const override;

public slots:
    void setEuropean(bool on);
    void setOthers(bool on);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showTable(bool europeanTable);
    void moveSelection(int step, bool skipEmpty);

    bool european = true;
    QFont displayFont;
    const ushort* currentTable;
    ushort europeanTable[Cells];
    ushort otherTable[Cells];
    int columns = 16;
    int selected = -1;
    int squareSize = 24;
};

#endif
