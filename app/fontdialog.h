#ifndef FONTDIALOG_H
#define FONTDIALOG_H

#include <QDialog>
#include <QFont>

class QFontComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

// Chooses the display font of the record list: a proportional Latin family and a size of
// 8 to 16 points, with a sample. OK keeps the font for displayFont() and stores it in the
// settings ("display"/"commonFont").
class FontDialog : public QDialog
{
    Q_OBJECT
public:
    FontDialog(const QFont& current, QWidget* parent = nullptr);

    // The font of the last OK.
    static QFont displayFont();

    QFontComboBox* fontBox;
    QSpinBox* sizeBox;
    QLabel* sample;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

private slots:
    void setNewFont();
    void updateSample();
    void help();

private:
    QFont chosenFont() const;

    static QFont storedFont;
};

#endif
