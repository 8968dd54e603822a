#ifndef SORTEXECUTE_H
#define SORTEXECUTE_H

#include "sortkeys.h"
#include "sortoption.h"

#include <QObject>
#include <QString>
#include <QVector>
#include <vector>

class DataModel;
struct tagDataItems;
class QProgressBar;

// One row to sort: the record model of the data file that holds the record and the
// record's physical number there, so that rows of several data files sort together.
struct tagRecordTable {
    DataModel* model = nullptr;
    short record = 0;
    // Not read by the sort: the reference-list maker's back reference of a row cited
    // again (0 for a record's first row, else 1 + the position of that first row).
    int repeatOf = 0;
};

// The three sort keys of one row, in key order.
struct tagSortString {
    QString key[3];
};

// Sorts rows by up to three keys, each ascending or descending, with or without regard
// to letter case. Created on the caller's stack for one sort.
class SortExecute : public QObject
{
    Q_OBJECT

public:
    SortExecute(QVector<tagRecordTable>& rows, tagSortOption* options, QProgressBar* bar);

    // Indexes into the rows in sorted order, one more than there are rows (the last is 0);
    // empty when a row's record cannot be read or the rows do not fit 16-bit indexes.
    QVector<short> execSort();

    bool setSortString(tagRecordTable const& row, tagSortString* keys);
    QString trimSortString(int item, QString& text);
    int eachCompare(QString& a, QString& b, bool descending);
    int wholeCompare(tagSortString& a, tagSortString& b);
    void sort(QVector<tagSortString>& keys, QVector<short>& order, int low, int high);
    void progressBarSetValue(int value);

    enum { KeyCount = 3, FreeTextKeyLength = 80 };

private:
    bool before(tagSortString& a, tagSortString& b);
    bool readSortKeys(tagRecordTable const& row, tagDataItems* buffer, tagSortString* keys);
    QString keyText(tagRecordTable const& row, tagDataItems& record, int k);
    bool sortByRanks(const SortKeys::KeyText* keys, const std::vector<int>& position,
        QVector<short>& order, int n);

    QVector<tagRecordTable> table;
    tagSortOption* option;
    QProgressBar* progressBar;
    bool keysUpperCased = false;
};

#endif
