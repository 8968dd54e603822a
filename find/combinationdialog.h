#ifndef COMBINATIONDIALOG_H
#define COMBINATIONDIALOG_H

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTableWidget;

// What the two combination dialogs (find results, selection memories) share: the AND,
// OR and NOT buttons showing the chosen connector, and picking a stored entry of the
// table into one of the two formula fields.
class CombinationDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CombinationDialog(QWidget* parent = nullptr);
    void setButtons();

public slots:
    void setAnd();
    void setOr();
    void setNot();

protected:
    // Makes the connector buttons checkable and connects them, shows AND chosen, and keeps
    // the dialog at its size.
    void setUpCombination(
        QTableWidget* table, QPushButton* andButton, QPushButton* orButton, QPushButton* notButton);
    void pick(QLineEdit* edit, const QLineEdit* other);

    int logic = 0;

private:
    void setLogic(int value);

    QTableWidget* table = nullptr;
    QPushButton* connectors[3] = {};
};

#endif
