#ifndef SORTDIALOG_H
#define SORTDIALOG_H

#include "sortdialogform.h"
#include "sortoption.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVector>

class DataModel;

// Chooses up to three sort keys and, for the data file, sorts a range of its records.
// It also keeps the three process-wide sort choices: the data sort ("outputFormat"), the
// sort of the selected records ("select") and the order of reference lists ("listFormat"),
// each stored in the settings under its category. The choice being used or edited is
// the active one.
class SortDialog : public QDialog, public Ui::SortDialog
{
    Q_OBJECT

public:
    explicit SortDialog(QWidget* parent = nullptr);

    // Make a choice active and return it, read from the settings when it is not loaded.
    // The pointers stay valid for the whole run.
    static tagSortOption* routineFormat();
    static tagSortOption* selectFormat();
    static tagSortOption* listFormat();
    // Takes over every field, loaded included, as the data-sort choice.
    static void setRoutinFormat(tagSortOption options);
    static void setCategory(const QString& category);
    // The active choice from, or to, the settings (empty path) or the ini file at path.
    static void readSettings(const QString& path);
    static bool writeSettings(const QString& path);
    static bool getSortAutoSave();
    // Back to the state at program start; for tests.
    static void resetOptions();

    // The item numbers the key boxes offer, in box order; the last is "none".
    static QVector<int> keyTable();
    // Closes gaps and drops repeats among the three keys; a direction moves with its key.
    static void compactKeys(int targets[3], bool reversed[3]);
    // Applies a typed range ("10-20", "-20", "50", "50-") to start and end when it names
    // at least two of count records; returns whether it did.
    static bool typedRange(const QString& text, int count, int& start, int& end);
    // The range of choice 1 (from the top to current) or 2 (from current to the bottom),
    // or all records when that would hold fewer than two.
    static void currentRange(int choice, int current, int count, int& start, int& end);
    // Whether keys read back from a data file are a real choice (not the untouched header).
    static bool isKeyChoice(const tagSortOption& options);

    void startDataSort(DataModel* model, int count, int current);
    void startSelectSort(DataModel* model);
    void startReferenceSort(DataModel* model, const QString& path);
    // The logical number of the record that was current before the sort, 0 for none.
    int currentRecnum() const;

    void initializeSort(DataModel* model, const QString& path);
    void setFormat();

public slots:
    void sortRangeChanged(int index);
    void execSort();
    void setSortSettings();
    void resetFormat();
    void defaultSetting();
    void help();
    // Escape and the close box cancel like the Cancel button.
    void reject() override;

private:
    enum Mode { NoMode, DataMode, SelectMode, ListMode };
    void keepOpeningState(tagSortOption* set);
    void disableRange();
    void showKeys();

    DataModel* dataModel = nullptr;
    QVector<int> keyItems;
    int currentPhysical = 0;
    int currentLogical = 0;
    int recordCount = 0;
    Mode mode = NoMode;
    // The choice as it was before this dialog touched it, for Cancel.
    tagSortOption* editedSet = nullptr;
    tagSortOption openedSet;
    bool openedAutoSave = false;
    bool openedAutoSaveRead = false;
};

#endif
