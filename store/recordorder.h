#ifndef RECORDORDER_H
#define RECORDORDER_H

#include "datafile.h"
#include "selectionmemory.h"
#include "setjournal.h"
#include "sortoption.h"

#include <QObject>
#include <QString>
#include <QVector>
#include <functional>
#include <vector>

// The logical order of the records of one data-file set and everything kept beside it:
// the inverse order, the free chain and the stored sort chain of the records file, the
// last sixteen find results, the selection chain and the data file's header options.
// The record store derives from it; the records file is opened and read through refFile.
//
// Positions are 1-based logical numbers, physical numbers 1-based record slots. Every
// position or number that comes from a caller or from disk is checked against the vectors,
// so a damaged file or a wrong argument never reaches outside them. The vectors always
// index at least capacity, the total physical count and the logical count.
class RecordOrder : public QObject
{
    Q_OBJECT
public:
    explicit RecordOrder(QObject* parent = nullptr);
    ~RecordOrder() override;

    // Counts and vectors.
    int expandVectors(int n);
    int adjustRecordNumber(int c);
    int recordNumber() const { return logicalCount; }
    void setRecordNumber(int n);
    int totalPhysicalRecordNumber() const { return physicalCount; }
    void setTotalPhysicalRecordNumber(int n);
    int deletedNumber() const;
    short getloc(int i) const;
    int setloc(int i, short p);
    short getxloc(int p) const;
    void setxloc();
    void initializeloc();
    int isValidRecord(int p);

    // Changing the order.
    bool moveRecord(int from, int to);
    int insertRecords(int position, QVector<short> physicals);
    int deleteRecords(QVector<short> positions, bool clearFinds);
    void allclear();

    // Deletion in the records file.
    // Writes between beginChange and endChange are one change of the set's files: after a
    // kill or a failed write the set holds all of it or none. endChange: 0, or -1 when it
    // was put back (a write or, with sync, the disk's sync failed; reason says why).
    void beginChange() { journal.begin(); }
    int endChange(bool sync = false, QString* reason = nullptr)
    {
        return journal.commit(sync, reason);
    }
    int deleteRecord(int p);
    int undeleteRecord(int p);
    // Takes records off the free chain in the given order, as undeleteRecord would one
    // after another, in one walk of the chain: stops at the first that is not on it (or
    // named twice). The file ends as those single calls leave it. Returns how many were
    // taken off, -1 when a write failed.
    // tick is called now and then while the chain is walked and written, so that a window
    // can keep painting over a long chain.
    int undeleteRecords(
        const QVector<short>& records, const std::function<void()>& tick = std::function<void()>());
    QVector<short> deletedChain(const std::function<void()>& tick = std::function<void()>());
    // Which physical records (index 1 to the total) the free chain holds: what no record
    // names. With a damaged chain none is marked, so every record counts as live.
    std::vector<bool> deletedRecords();

    // Stored sort chain.
    int putSortLink(int p, short* links);
    int getSortLink(int p, short* links);
    int setSortOptions(tagSortOption* options);
    tagSortOption sortOptions() const;
    bool sortStored() const;
    int clearSort(bool drop);
    // The stored order from the header's head along the next links, every live record once;
    // empty when the chain is missing or damaged (cycle, dangling or out-of-range link).
    QVector<short> storedSortChain();
    // Puts the stored order into the list; live records the chain misses follow in physical
    // order. A damaged chain leaves the order as it is. Returns the count, or -1.
    int restoreSortOrder();

    // Find results.
    void prepareFind();
    int setvfind(int p);
    // unsearched: records the find could not search to the end, kept with the result.
    int setFindResult(int hits, QString const& command, QString const& pattern, int unsearched = 0);
    int checkvfind();
    void clearFind();
    int combineFind(int a, int b, int mode);
    int getvfind(int i, int k) const;
    // Whether record p (a physical number) is marked in find k.
    bool isFoundRecord(int p, int k) const { return findBit(p, k) != 0; }
    // Records that left the list, or slots new to the file that an earlier record held: no
    // find marks them any more, and each find counts those it had marked no more.
    void forgetFinds(const QVector<short>& records);
    int getFindTurn() const { return findTurnValue; }
    int getFindNumber() const { return findNumberValue; }
    int getFindCount() const { return findCountValue; }
    void setShowTurn(int k);
    int getShowTurn() const { return showTurnValue; }
    int getFindResult(int k) const;
    int getFindResultNumber(int k) const;
    QString getFindCommand(int k) const;
    QString getHighlighterPattern(int k) const;
    int getFindUnsearched(int k) const;

    // Selections.
    void execSelect(int p);
    void serialSelect(QVector<short> records);
    void serialDeselect(QVector<short> records);
    void clearSelect();
    QVector<short> getSelectedPos() const;
    int getvselect(int i) const;
    int nextSelected(int i) const;
    void setSelectedNumber(int n);
    int selectedNumber() const { return selectedCount; }
    SelectionMemory* selectionMemory() const { return memory; }
    void setsloc(bool on);
    int getsloc(int r) const;
    int getsselect(int r) const;

    // Data-file options and description in the records-file header.
    int fileAutoSort() const;
    int fileAutoDate() const;
    int fileAutoSelect() const;
    int setFileAutoSort(bool on);
    int setFileAutoDate(bool on);
    // keepOrder: the stored sort order stays (a quit whose save of the order failed leaves
    // the one stored before whole, and only the option goes off).
    int setFileAutoSelect(bool on, bool keepOrder = false);
    int useUID() const;
    int isIndexed(int n) const;
    int indexKeylen() const;
    int indexSectors() const;
    QString databaseDate() const;
    void setDatabaseDate(QString date);
    QString databaseComment() const;
    int setDatabaseComment(QString comment);
    QString databaseFileName() const;

    enum { MaxFinds = 16, CommentLength = 35 };

signals:
    void recordRegistered(bool);
    void recordSelected(bool);
    void findTurnChanged(bool);

protected:
    // The header of the index file, for the index settings; null while there is none.
    virtual const RefHeader* indexFileHeader() const { return nullptr; }

    int setDeletedRecords();
    // Names record p to the journal as one the change under way is about, so that an
    // opening that takes the change back can tell it; the store names it to the change that
    // will write it (a batch's commit, where writes are held).
    virtual void noteChanged(int p) { journal.noteRecord(p); }
    // Runs write as one change about record p: done when it and the change succeed, else
    // -1 with the files put back.
    int oneChange(int p, const std::function<bool()>& write, int done);
    // Grows the vectors to index physical numbers up to n; they never shrink here.
    void ensureRoom(int n);
    void fixupLoc();
    // Records the open records file holds after its header, -1 when it is not open.
    int fileRecordCount();
    // The highest physical number the vectors can index.
    int vectorLimit() const { return qMax(0, int(loc.size()) - 2); }
    bool validPhysical(int p) const { return p >= 1 && p <= physicalCount && p <= vectorLimit(); }

    DataFile refFile { RefRecordLength };
    // Keeps what each change of the set's files replaces (see SetJournal); the store
    // attaches its files while the set is open for writing.
    SetJournal journal;
    int logicalCount = 0;
    int physicalCount = 0;
    int capacity = 0;
    QVector<short> loc;
    QVector<short> xloc;
    QVector<short> vselect;
    QVector<quint16> vfind;
    QVector<short> sloc;

private:
    struct FindEntry {
        int hits = 0;
        int serial = 0;
        QString command;
        QString pattern;
        int unsearched = 0;
    };

    int setFileOption(int bit, bool on, bool keepOrder = false);
    void emitRegistered() { emit recordRegistered(logicalCount > 1); }
    int lastSelected() const;
    void unlinkSelected(const QVector<bool>& drop);
    int findBit(int p, int k) const;

    FindEntry finds[MaxFinds + 2]; // 1 to 16, and a spare behind the sixteenth
    int findTurnValue = 0;
    int findNumberValue = 0;
    int showTurnValue = 0;
    int findCountValue = 0;
    int selectedCount = 0;
    SelectionMemory* memory = nullptr;
};

#endif
