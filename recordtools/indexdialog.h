#ifndef INDEXDIALOG_H
#define INDEXDIALOG_H

#include <QDialog>
#include <QItemDelegate>
#include <QStandardItemModel>
#include <QString>

class DataModel;
class LineEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class TableView;

class Ui_IndexDialog
{
public:
    QLabel* label_2;
    QLineEdit* findTurnEdit;
    QLabel* label_3;
    QLineEdit* keywordNumberEdit;
    QLabel* label;
    LineEdit* commandEdit;
    TableView* indexView;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class IndexDialog : public Ui_IndexDialog
{
};
} // namespace Ui

// A read-only list model of a fixed column count: no cell can be edited.
class StandardItemModel : public QStandardItemModel
{
    Q_OBJECT

public:
    StandardItemModel(int rows, int columns, QObject* parent = nullptr);
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    int columns;
};

// Paints the key list: keys trailed by periods, counts right-aligned in the left half of
// their cell, selected rows white on dark blue.
class IndexDialogDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit IndexDialogDelegate(QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Lists the index keys that begin with the typed text, with the number of their entries in
// the current list, and turns the records of the picked keys into a find result.
class IndexDialog : public QDialog, public Ui::IndexDialog
{
    Q_OBJECT

public:
    explicit IndexDialog(QWidget* parent = nullptr);
    ~IndexDialog() override;

    bool prepareIndex(DataModel* model);
    // The number of records the last find marked; 0 until OK.
    int result() const { return found; }
    StandardItemModel* keyModel() const { return listModel; }

    // At most this many keys are listed at once.
    static constexpr int KeyLimit = 99;

public slots:
    void setupKeywords(const QString& text);
    void execFind();
    void help();

private:
    // A page of the index cannot be read: what was found is not the whole, and is dropped.
    void tellUnreadable();

    StandardItemModel* listModel = nullptr;
    IndexDialogDelegate* delegate = nullptr;
    DataModel* model = nullptr;
    int found = 0;
    bool unreadableTold = false;
};

#endif
