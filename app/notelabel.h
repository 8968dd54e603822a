#ifndef NOTELABEL_H
#define NOTELABEL_H

#include <QLabel>
#include <QString>

class QPaintEvent;

// A one-line label for notes in the status bar: a text wider than the label is cut at its
// end with an ellipsis and drawn from the label's left edge, so that its beginning stays
// readable; text() keeps the whole of it.
class NoteLabel : public QLabel
{
    Q_OBJECT

public:
    explicit NoteLabel(const QString& text, QWidget* parent = nullptr);

    // What the label shows at its present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

#endif
