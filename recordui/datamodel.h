#ifndef DATAMODEL_H
#define DATAMODEL_H

#include "dataitems.h"
#include "sortoption.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class DataBase;
class LongCommand;
class SelectionMemory;
class QWidget;

// The item model over the record store of one data-file set. Every view, dialog and
// command reaches records through it. Row r is the record at logical number r + 1; the
// last row stands for a new record. In the edit role the column is the item number.
class DataModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum {
        ColumnCount = 13,
        IdDisplayRole = 9,
        FoundRole = 32,
        SelectedRole = 33,
        SelectionOrderRole = 34,
        SelectionLinkRole = 35
    };
    // A save that stored nothing; a read-only set refuses every save.
    enum { NotSaved = -1, ReadOnly = -100 };

    explicit DataModel(QObject* parent = nullptr);
    ~DataModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Column and item mapping.
    int getItemID(int column) const;
    int maxColumnNumber() const;
    int getColumnWidth(int column) const;
    int itemWidth(int item) const;
    int totalItemNumber() const;
    bool usingIDForDisplay();
    QString itemHeader(int item) const;
    QChar itemHeaderChar(int item) const;
    int headerID(QChar letter) const;
    QString fieldName(int item) const;
    int fieldID(QString name) const;
    QVariant getItemData(int column, tagDataItems* record, int row) const;
    QString getItemString(int item, tagDataItems* record, int row) const;
    void resetListItems();

    // The edit buffer of the record editor.
    void setEachItemData(QWidget* editor, const QModelIndex& index);
    // Cuts text to what stored item 0-12 holds (its capacity less the terminator) as item
    // text is cut (cutItemText); true when something was cut.
    static bool cutToCapacity(QString& text, int item);
    // The characters (as the user sees them) the last cut of a typed item left out, told
    // with the overflow message; empty once taken.
    QString takeDroppedText();
    int saveData() const;
    int itemModified();
    void clearBuffer();
    int dataModified(tagDataItems* record);
    int resetItemModified();
    // How many units of an item's text the store keeps: the limit typed text is cut to,
    // and that a command filling the editor must keep to.
    int itemCapacity(int item) const;
    // text cut to at most length units as item text is cut (cutItemText).
    static QString cutToLength(const QString& text, int length);
    // The text of a plain box (the List, the remark) as the store keeps it: every line
    // break as "<br>", every typed tag written so that it reads as typed.
    static QString plainItemText(const QString& text);

    // Replaces the store by a fresh, closed one; the model then serves the next data file.
    void restoreDatabase();

    // Whether the record editor asks before it saves. The editor keeps the option and
    // sets it here; the model asks the save question only while it is on.
    static bool confirmationNeeded();
    static void setConfirmationNeeded(bool confirm);

    // Operations that forward to the store.
    tagDataItems* clearItems(tagDataItems* record, int kind);
    QChar groupTypeChar(int type);
    static QChar alphabetical();
    static QChar nonAlphabetical();
    int getRecord(int row, tagDataItems* record);
    int getRawRecord(int record, tagDataItems* buffer);
    // The same filling only the stored items in items (1 << item each).
    int getRawRecord(int record, tagDataItems* buffer, quint32 items);
    int putRecord(int row, tagDataItems* record);
    // Stores of a long run held in memory and written in batches (DataBase::beginBatch).
    void beginBatch();
    qint64 batchBytes() const;
    int commitBatch();
    int commitBatchLater();
    int settleBatch();
    int failedSettles() const;
    void dropBatch();
    bool batchSettling() const;
    int endBatch();
    bool databaseWritable();
    int createDatabase(QVector<bool> options, QString comment);
    int openDatabase(QIODevice::OpenMode mode);
    // What the last opening found besides its result (DataBase::OpenNote bits).
    int openNotes() const;
    QString setDatabaseFileNames(QString name);
    void initializeDatabase();
    void closeDatabase();
    int flushDatabase();
    QString databaseFileName();
    int physicalNumber(int row);
    int logicalNumber(int record);
    int setRecordLocation(int row, int record);
    void setRecordAlignment();
    void initializeRecordLocation();
    int recordNumber() const;
    void setRecordNumber(int count);
    int totalPhysicalRecordNumber();
    bool isFound(int row, int turn);
    bool isSelected(int row);
    void select(int row);
    int selectedNumber();
    void setSelectionDisplay(bool on);
    bool startSort(int column, bool descending);

    // The store, for the operations this model does not relay.
    DataBase* database() const { return store; }
    // What a record stored without all its index entries misses, for every message about
    // a full index.
    static QString indexFullConsequence();

    // Transfer text, deletion and restoration in the list, list insertion, selection
    // helpers, data-file management and the operations that only forward to the store;
    // defined in datamodeloperations.cpp.
    // The selected records onto the clipboard as transfer text; false when a record could
    // not be read or the command was cancelled (the clipboard is then left alone).
    bool sendRecord(QString& baseName, int row, LongCommand* command = nullptr);
    // The set's id as its records file holds it; empty when it holds none.
    QByteArray setIdOnDisk();
    // The id with the set's changes and stamp, as sent beside a transfer text; empty when
    // the records file holds no id.
    QByteArray setIdentity();
    // Why records may not be copied out of this window now: it only reads the set, and a
    // change of another window or program is under way or was cut off and not put back, so
    // a record it touches may read as part old, part new. Empty when they may.
    QString pendingChangeRefusal();
    // With a command, the window's events are handled between two records.
    int deleteRecords(
        QVector<short> rows, bool partial, bool clearSearch, LongCommand* command = nullptr);
    // Physical numbers of the records the last deleteRecords could not delete (the store
    // refused them): they stay in the list, their index entries kept; the user was told.
    QVector<short> refusedDeletes() const { return lastRefusedDeletes; }
    QVector<short> deletedPartialChain();
    int setDeletedPartialChain(QVector<short> records);
    int insertRecords(int row, QVector<short> records);
    int adjustData(int count, int last, int first, int offset);
    int multiSelect(QVector<short> rows);
    void multiDeselect(QVector<short> rows);
    QVector<short> selectedRecords();
    void setDatabaseComment(QString text);
    void setDatabaseDate(QString text);
    int renewIndexFile(QVector<bool> options);
    // DataBase::rebuildIndex: 0, DataBase::RebuildIndexFull or -1.
    int rebuildIndex(QVector<bool> options, const std::function<void(int, int)>& progress = {},
        bool trialOnly = false);
    // The index's symbolic link that a rebuild refuses to replace through; empty when none.
    QString refusedIndexLink() const;
    void clearSort(bool write);
    int findKey(QString key);
    void clearIndexKey(QString key);
    bool isKString(QString text);
    int groupNumber(QString code);
    void setGroups(QStringList extra);
    QString groupString(int type);
    int verifyData(tagDataItems* record, int own);
    int putIndex(int row, tagDataItems* record);
    int searchKey();
    int nextKey();
    int prevKey();
    QString foundKey();
    int closeIndex();
    QVector<bool> indexSettings();
    bool indexReady();
    bool isIndexed(int item);
    int indexKeylen();
    int indexSectors();
    void setTotalPhysicalRecordNumber(int count);
    int adjustRecordNumber();
    int deletedNumber();
    QVector<short> deletedChain();
    int isValidRecord(int record);
    int undeleteRecord(int record);
    // Records taken off the free chain in one walk (RecordOrder::undeleteRecords).
    int undeleteRecords(
        const QVector<short>& records, const std::function<void()>& tick = std::function<void()>());
    bool moveRecord(int from, int to);
    bool sortStored();
    int putSortLink(int record, short* links);
    int getSortLink(int record, short* links);
    tagSortOption sortOptions();
    int setSortOptions(tagSortOption* options);
    void clearDatabase();
    void setSelectedNumber(int count);
    QVector<short> selectedIDs();
    int selectedLogicalNumber(int n);
    int nextSelected(int record);
    void clearSelect();
    SelectionMemory* selectionMemory();
    void clearSearch();
    void prepareFind();
    int setFound(int record);
    int foundNumber();
    int setFindResult(
        int hits, const QString& command, const QString& pattern, int unsearched = 0);
    // Records find turn could not search to the end (a pattern's step limit).
    int findUnsearched(int turn);
    int findResult(int turn);
    QString findCommand(int turn);
    int findResultNumber(int turn);
    int findNumber();
    int findTurn();
    void setShowTurn(int turn);
    int combineFind(int a, int b, int kind);
    QString highlighterPattern(int turn);
    // progress is told the work done of the whole between records; false stops the check,
    // which then changes nothing (checkStopped()).
    QVector<bool> checkDataFiles(QString& name, QString& folder,
        const std::function<bool(int done, int total)>& progress = {});
    bool checkStopped() const { return lastCheckStopped; }
    // The files are byte for byte as the last check found them, or hold only repairs it
    // finished: false where a stopped check could not put back what it wrote.
    bool checkLeftAsFound() const { return lastCheckAsFound; }
    // After a check of a set open read only: what it found and that repairing needs write
    // access; empty when it found nothing.
    QString checkReport() const { return lastCheckReport; }
    // After any check: what the user should know besides its results (records it named, a
    // full index), and whether the index was full; empty and false when nothing.
    QString checkNotes() const { return lastCheckNotes; }
    bool checkFoundFullIndex() const { return lastCheckIndexFull; }
    bool fileAutoSort();
    bool fileAutoDate();
    bool fileAutoSelect();
    bool useUID();
    void setFileAutoSort(bool on);
    void setFileAutoDate(bool on);
    void setFileAutoSelect(bool on, bool keepOrder = false);
    QString databaseComment();
    QString databaseDate();

    // The list's header: a width its user drags (or fits with a double click) is stored as
    // the user's change; one the program sets (a set opened, the last column stretched to
    // the window) is stored quietly and never told as a change both programs made.
    void watchHeader(QHeaderView* header);

public slots:
    void invalidate();
    // A column resized by its user.
    void resizeSection(int column, int oldSize, int newSize);

signals:
    void rowCountChanged(int count);
    void fieldOverflow(int editorId);
    void renewList();
    void findTurnChanged(bool found);
    void recordSelected(bool selected);
    void recordRegistered(bool registered);
    // The store's open-for-writing mark could not be written (DataBase::markNotKept).
    void markNotKept(const QString& reason);
    // A batch was neither written nor put back (DataBase::changesLeftUnsure).
    void changesLeftUnsure(const QString& reason);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void storeWidth(int column, int newSize, bool byUser);
    // A mouse button is down on the watched header: its resizes are the user's.
    bool headerPressed = false;
    void connectStore();
    void buildColumnMap();
    QVariant editData(int n, int item) const;
    bool refusedSaveDropped() const;
    void noteDropped(const QString& typed, const QString& kept);
    void takeGroup(QWidget* editor);
    void takeRemark(QWidget* editor);
    void takeText(QWidget* editor, int item);
    void takeAuthors(const QString& text);
    void tellRefusedDeletes();
    void reloadCheckedList(const QVector<short>& listed, const QVector<int>& revived);

    DataBase* store = nullptr;
    // The records file this model registered as open (OpenSets).
    QString registeredSet;
    tagDataItems* displayBuffer = nullptr;
    tagDataItems* editBuffer = nullptr;
    QStringList headerTexts;
    QString itemLetters;
    QString lastCheckReport;
    QString lastCheckNotes;
    bool lastCheckIndexFull = false;
    bool lastCheckStopped = false;
    bool lastCheckAsFound = true;
    int itemCount = 0;
    QVector<int> itemWidths;
    QVector<int> columnItems;
    QVector<int> columnWidths;
    bool idForDisplay = false;
    QVector<short> partialChain;
    QVector<short> lastRefusedDeletes;
    // Why the data file refused the deletes' batch (the disk's words), and whether it could
    // not put them back either.
    QString refusedDeleteReason;
    bool refusedDeletesUnsure = false;
    // Set by a save the store refused, until the next save or read of the buffer.
    mutable int refusedSave = 0;
    QString droppedText;
};

#endif
