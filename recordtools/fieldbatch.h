#ifndef FIELDBATCH_H
#define FIELDBATCH_H

#include "storetally.h"

#include <QCoreApplication>
#include <QList>
#include <QSet>
#include <QString>
#include <QVector>
#include <functional>

class DataModel;
class LongCommand;
class QWidget;
struct tagDataItems;

// Changes stored items of many records at once without cutting anything: the new texts of
// every record are worked out before anything is written, records whose new text would be
// longer than its item can hold (or, for the group item, would not be a group code) are
// named in one question, and only the others are written. Records that cannot be read or
// stored are told at the end.
class FieldBatch
{
    Q_DECLARE_TR_FUNCTIONS(FieldBatch)

public:
    // Changes the items of one record in place.
    using Change = std::function<void(tagDataItems&)>;

    // records are logical numbers in the order they are changed; items the mask of the
    // items the change touches, marked modified in every record written.
    FieldBatch(DataModel* model, const QVector<short>& records, int items, Change change);

    // Reads every record and finds those whose new texts would not fit. With a command,
    // its Cancel stops the reading (nothing is written then).
    void plan(LongCommand* command = nullptr);
    // The question asked before anything is written; empty when every record fits.
    QString question() const;
    // Writes the records that fit and change. With a command, its Cancel stops between
    // two records: those written stay, the others are left unchanged.
    void write(LongCommand* command = nullptr);
    // What went wrong while reading or storing; empty when nothing did.
    QString report() const;

    // plan, the question on parent when needed (No keeps every record unchanged and
    // returns false), write and the report, with a progress window and Cancel. True when
    // the run went ahead, also when it was stopped after some records were written.
    bool run(QWidget* parent, const QString& title);

    int changedCount() const { return changed; }
    // Whether the user stopped the writing before its end.
    bool stoppedEarly() const { return stopped; }
    QList<int> leftOut() const;
    QList<int> unreadRecords() const { return unread; }
    QList<int> refusedRecords() const { return refused; }

    // The longest text that item can keep (its capacity less the closing NUL).
    static int storedMaximum(int item);
    // Whether text is a group code: a language mark and one of the type letters.
    static bool isGroupCode(DataModel* model, const QString& text);
    // "3, 17, 42" with ten numbers at most, then "…".
    static QString numberList(const QList<int>& numbers);

private:
    struct Misfit {
        int item;
        bool group;
        QList<int> records;
    };
    // Items whose new text differs from the stored one, as a bit mask.
    static int changedItems(const tagDataItems& before, const tagDataItems& after);
    void noteMisfit(int item, bool group, int record);
    bool fits(const tagDataItems& after, int differing, int record, bool note);

    DataModel* model;
    QVector<short> records;
    int items;
    Change change;
    QList<Misfit> misfits;
    QSet<int> misfitRecords;
    QList<int> unread;
    QList<int> refused;
    // Why the first refused record was refused.
    QString refusedWhy;
    StoreTally tally;
    bool stopped = false;
    int changed = 0;
};

#endif
