#ifndef LISTSETTINGDIALOG_H
#define LISTSETTINGDIALOG_H

#include "listdisplaysettings.h"
#include "listsettingdialogform.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class DataModel;

// Edits the items and widths of the five record-list columns and the show-IDs flag that
// ListDisplaySettings keeps, storing them on OK and on Previous setting. Its statics are
// the program's names for those settings and forward to ListDisplaySettings.
class ListSettingDialog : public QDialog, public Ui::ListSettingDialog
{
    Q_OBJECT

public:
    explicit ListSettingDialog(QWidget* parent = nullptr);

    void startListSetting(DataModel* model);

    // Keeps the list font's average character width and the width of the number
    // header, and fills the items offered for the list columns. Called once.
    static void initailizeListSetting(int averageCharWidth, int numberWidth);
    // Fills items[0..4] and widths[0..4]; returns the number column's width.
    static int getDisplaySettings(int* items, int* widths, bool previous);
    static void setDisplaySettings(int* widths);
    static bool getUseIdForDisplay(bool previous);

    // The items offered for a list column, -1 standing for none.
    static QList<int> displayItemList();
    static int averageCharWidth();
    // The show-IDs flag as last read or stored.
    static bool useIdForDisplayFlag();
    // Item of a column (1 to 5) of a typical display pattern (1 to 5).
    static int patternItem(int pattern, int column);

    enum {
        ColumnCount = ListDisplaySettings::ColumnCount,
        PatternCount = ListDisplaySettings::PatternCount
    };

public slots:
    void setSettings();
    void exchangeSettings();
    void changePattern(int index);
    void setDefault();
    void help();

private:
    QComboBox* itemBox(int column) const;
    void setItemBox(int column, int item);
    void boxSettings(QStringList* fields, QStringList* widths) const;

    DataModel* model = nullptr;
};

#endif
