#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "dataitems.h"

#include <QByteArray>
#include <QFont>
#include <QMainWindow>
#include <QModelIndex>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

class DataBase;
struct RestoredRecords;
class DataModel;
class ListView;
class LongCommand;
class QAction;
class QCloseEvent;
class QContextMenuEvent;
class QDockWidget;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFrame;
class QLabel;
class QMenu;
class QMimeData;
class QPushButton;
class QToolBar;
class QUrl;
class ReceiveRecordDialog;
class RecordView;
class SetFollower;
class QTimer;
struct tagPlugin;

// The one main window of the process. It starts in a short form (a grey panel with
// File and Help menus) and turns into the record browser when the first data file is
// shown (setUp); it never goes back.
//
// Where the members are defined:
//   mainwindow.cpp          construction, actions, menus, toolbars, status bar, enabling
//                           handlers, setUp, openDataFiles, reopenFile, setCurrentFile
//   mainwindowsettings.cpp  initializeSettings, readSettings, writeSettings,
//                           updateRecentFileActions, openRecentFile, startupFile,
//                           clearFileList
//   mainwindowmisc.cpp      setProgramDirectory, setProgramOptions, setConfirmExit, the
//                           Help menu (homepage, help, inputFormat, personalMemo, about),
//                           setLanguage, contextMenu, openNew, receiveFileName, closeEvent
//   mainwindowpartial.cpp   openPrt, savePrt, restoreSelect, the last session's selection
//                           and the shown partial file's rewrites
//   mainwindowcommands.cpp  every other command slot and helper
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow(int offset, bool returnHome, bool showAddin, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up hand-over.
    void setProgramDirectory(QString& programPath, QString& settingsFolder);
    void setProgramOptions(int argc, char** argv);

    // Opening, closing and creating data files.
    int openDataFiles(QString& path, bool writable, int closeFirst);
    void reopenFile(QString& path, int oldCount, int closeFirst);
    void tellOpenNotes(int notes);
    void tellNotDataFile(const QString& path);
    bool askWriteWithoutJournal(const QString& path);
    bool askTakeOverWriter(const QString& path);
    // The store could not keep its open-for-writing mark: told at once.
    void tellMarkNotKept(const QString& reason);
    // A batch was neither written nor put back: the window says so until the next opening.
    void showChangesUnsure(const QString& reason);
    void showOpenNote(const QString& note);
    void setUp();
    void setCurrentFile();
    void showClosedTitle();
    void updateActions();
    bool okToContinue();
    int closeCheck();
    int closeDatabase();
    void closeDataFiles();
    // With a path and a reason, the failure names the file and why it could not be made.
    void showCreateError(int code, const QString& path = QString(), const QString& why = QString());
    // A folder left under a new set's name: kept aside, used (true) or the command ends.
    bool leftFolderSettled(const QString& folder);
    QString getNewFileName(QString const& folder);
    bool getFileName(QString& title, QString& path, int mode, bool showReadOnly);
    void writeSettings(bool flush);

    // Settings read at construction.
    void initializeSettings();
    void readSettings();
    void updateRecentFileActions();

    // Command helpers.
    void deleteRecords(QVector<short> rows, bool clearFindResults);
    void restoreRecords(QVector<short> physicalNumbers, int oldCount);
    int findDialog(DataModel* findModel, bool guided);
    void showFindResult(int turn);
    QVector<int> importSetting();
    // One import run (app/mainwindowimport.cpp): the records written, or -1 when the run
    // did not start or wrote nothing before it was cancelled.
    int startImport(QString& file, tagPlugin* plugin, int fileType, int method, int interval,
        int characterCode, int duplicates, bool restart);
    QVector<int> exportSetting(int current);
    QVector<bool> addinStartUpdate();
    // The update add-in's reply for the query record, or an empty text; the reply read into
    // the record editor (app/mainwindowaddin.cpp).
    QString addinReadUpdate(tagDataItems* record, bool useUID);
    // asked: the UID (a PMID, or a DOI) the search asked for; an answer for another paper
    // is taken only at the user's word. Empty when the search went by journal and page.
    void addinSetUpdate(QString& text, QVector<bool> options, const QString& asked = QString());
    QVector<int> indexListupSetting();
    QVector<bool> setMakeRef();
    // The manuscript of a reference-list run with its kind and character code
    // (app/mainwindowmakeref.cpp); empty when the chooser was cancelled.
    QString getMakeRefFile(int* kind, int* codecIndex);
    int printSetting(int currentNumber);
    tagPlugin selectPlugin(QString kind, int mask);
    void pluginEdit(tagPlugin plugin);
    void enterLink(QString& path);
    // A drop whose drag started at source (null: in another program); mainwindowreceive.cpp.
    void receiveDrop(QDropEvent* event, QObject* source);
    void registerLink(const QString& path, int logical, const QString& message);
    bool storeMemoLine(const QString& line, int logical);

    // Read by tests and by the other command files.
    DataModel* recordModel() const { return model; }
    ListView* recordList() const { return listView; }
    RecordView* recordEditor() const { return recordView; }
    QDockWidget* recordDockWidget() const { return recordDock; }
    // Saves or drops the record editor's pending edits; false when the store refused
    // them, which then stay in the editor. stored gets the saved record's row, or 0.
    bool saveEditedRecord(bool moving, int* stored = nullptr);
    // As saveEditedRecord, but edits that a read-only data file refused are dropped.
    bool saveEditedRecordLeaving();
    int currentViewState() const { return viewState; }
    int currentFileState() const { return fileState; }
    QString currentDataFile() const { return dataFilePath; }
    QString currentPartialFile() const { return partialFilePath; }
    // A read-only window follows its data file (mainwindowfollow.cpp): whether the files
    // changed since the list was read, and the note that says so (empty when none shows).
    bool listOutOfDate() const;
    QString outOfDateNote() const;
    // What the last reading of the followed set found besides its records (the opening's
    // notes, the records that left the finds and the selection), shown until the next
    // reading; empty when nothing.
    QString readerNote() const;

signals:
    void fileStateChanged(bool wholeFileShown);

public slots:
    // Frame (mainwindow.cpp).
    void updateStatusBar();
    void setFileMenu();
    void setDisplayMenu();
    void setRecordMenu();
    void setFindMenu();
    void setSelectMenu();
    void setSortMenu();
    void setToolMenu();
    void closeMainWindow();
    void setRecWinPosition();

    // Start-up, settings, Help menu, language and context menu.
    void setConfirmExit(bool on);
    void openRecentFile();
    void startupFile();
    void clearFileList();
    void homepage();
    void help();
    void inputFormat();
    void personalMemo();
    void setLanguage();
    void about();
    void contextMenu(QContextMenuEvent* event);
    void openNew();
    void receiveFileName(const QString& path);

    // File menu.
    void open();
    void newFile();
    void deleteFiles();
    void fileInfo();
    void checkDatabase();
    void openPrt();
    void savePrt();
    void importData();
    void exportData();
    void printData();
    void backup();
    void addinImport();

    // Display menu.
    void listSettings();
    void setMenuBar(bool on);
    void setToolBar(bool on);
    void setHeader(bool on);
    void setStatusBar(bool on);
    void setPaintLine(bool on);
    void displayFont();
    void richTextFont();
    void numberColor();
    void idColor();
    void selectionColor();
    void backgroundColor();
    void restoreDisplay();
    void setAddinToolBarVisible(bool visible);

    // Record menu.
    void newRecord();
    void delrecord();
    void restoreRec();
    void delManyRec();
    void restoreManyRec();
    void sendRecord();
    void receiveRecord();
    void moveField();
    void enterField();
    void jump();
    void jump(int n);

    // Find menu.
    void nextFound();
    void prevFound();
    void find();
    void indexfind();
    void replace();
    void multifileFind();
    void fileDifference();
    void combineFind();
    void showFound();
    void clearFindResult();

    // Select menu.
    void select();
    void multiSelect();
    void restoreSelect();
    void writeNumber();
    void writeNumberFormat();
    void writeSelNumbers();
    void reverseSelect();
    void selectAll();
    void selectionMemory();
    void combineSelMemory();
    void showSelected();
    void clearSelect();

    // Sort menu.
    void sort();
    void sortInformation();
    void moveRecord();
    void moveSelRecord();
    void clearSort();

    // Tools menu.
    void makeRef();
    void authorPlugin();
    void sourcePlugin();
    void otherPlugin();
    void checkDuplication();
    void buildIndex();
    void indexList();
    void linkOption();

    // Help menu.
    void setProxy();

    // The list and the record window.
    void renewDisplay(const QModelIndex& index);
    void rowActivated(const QModelIndex& index);
    void rowCountChangeAccept(int added);
    bool updateRecord();
    bool recordReadable();
    void updateRecord(bool visible);
    void updateRecord(const QModelIndex& index);
    void createRecordView(const QModelIndex& index);
    void goForward();
    void goBackward();
    void hideRecordView();
    void toggleDockWidget();
    void recordModify(DATAITEMS* record);
    void enterLink();
    void showLink();
    void addinShow();
    void addinUpdate();
    // Reads the list of a read-only data file again (the out-of-date note's button).
    void reloadList();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeRecordDock();
    // Following a data file that this window only reads (mainwindowfollow.cpp).
    void startFollowing();
    void stopFollowing();
    void followedSetChanged();
    bool reloadMustWait() const;
    void reloadFollowedSet();
    void showOutOfDateNote(const QString& text);
    void showReaderNote(const QString& text);
    void makeFollowNotes();
    void fitFollowNotes();
    QString pendingNote() const;
    bool writerAbsent() const;
    void probeWriter();
    QString outOfDateOutputText() const;
    void bringListUpToDate();
    SetFollower* follower = nullptr;
    // An output runs over the list's rows (and handles events meanwhile): it is not read again.
    bool listHeld = false;
    QTimer* retryTimer = nullptr;
    QToolBar* followBar = nullptr;
    QWidget* outOfDateBox = nullptr;
    QLabel* outOfDateLabel = nullptr;
    QLabel* readerNoteLabel = nullptr;
    QPushButton* reloadButton = nullptr;
    // Asks now and then whether the set's writer still runs, while one may be writing.
    QTimer* writerTimer = nullptr;
    // No one writes the set although a change is pending or a writer's session is open.
    bool writerSeenGone = false;
    // The writer went without a change on the disk: the set is read again all the same.
    bool writerLeft = false;
    // Reload was asked while a change is not over: the note says it looked.
    bool reloadAsked = false;
    // The set's identity when its list was read: another set in its place drops the finds.
    QByteArray followedSetId;
    // What putting restored records back did, for what follows the long part.
    struct RestoreOutcome {
        bool inserted = false;
        bool indexed = true;
        // Some keys were refused because the index has no page left.
        bool full = false;
        int row = 0;
        int column = 0;
    };
    RestoreOutcome putBackRecords(
        const QVector<short>& physicalNumbers, int oldCount, const RestoredRecords* restored);
    RestoredRecords restoreFromChain(
        const QVector<short>& chosen, int oldCount, RestoreOutcome* outcome);
    QString restoreRefusedText(const RestoredRecords& restored) const;
    void finishRestore(const RestoreOutcome& outcome);
    void showRestoredRecord();
    void showCheckedList(const QModelIndex& before, int oldCount, int currentRecord);
    // Holds the window and the floating record editor, frames included, to the screen;
    // the frames are known only once the windows are shown.
    void holdWindowsOnScreen();
    bool heldOnScreen = false;
    bool heldWhenActive = false;
    void connectRecordView();
    // Set while the list is put on a row for the record it holds (a record whose save was
    // refused, the row found again after a reset): the editor is not moved by it.
    bool revertingRow = false;
    // A list row held across a change that may append, move or reset the rows (a save, a
    // sort, a reload): held by its record's ID, or as the row for a new record, and found
    // again from that after the change. A QModelIndex taken before the change is never used
    // after it: a reset leaves the list with no current row.
    struct HeldRow {
        int record = 0; // the record's ID; 0 for none
        bool newRow = false;
        int row = -1; // where it stood, for a record that is no longer listed
        int column = 1;
    };
    HeldRow holdRow(const QModelIndex& index);
    QModelIndex heldRowNow(const HeldRow& held);
    // Every reset of the record model (a save that adds a record, a sort, a reload, a
    // deletion, a display change) leaves the list with no current row and the editor bound
    // to none; both are put back on their records.
    void holdRowsAcrossReset();
    void findRowsAfterReset();
    HeldRow listAcrossReset;
    HeldRow editorAcrossReset;
    // Makes the row current and selected again (and once more after the event that moved
    // the list, which selects the row under the mouse as it ends), without saving or
    // reading anything; the editor is moved by the caller.
    void setListRow(const QModelIndex& index);
    // A header click sorts the list: the edits go first, then the current record is
    // shown at its new row.
    void prepareListSort(bool* allowed);
    void followSortedRecord();
    HeldRow sortedRow;
    void createActions();
    void createMenus();
    void createToolBars();
    void createStatusBar();
    QAction* makeAction(
        const QString& text, const QString& tip, const char* slot, const QString& icon = QString());
    QAction* makeCheckable(const QString& text, const QString& tip, const char* slot);
    void createAddinAction();
    void buildStartMenus();
    void buildFullMenus();
    void connectFirstSetUp();
    void prepareModel();
    void restoreStoredSort();
    bool restoreStoredChain();
    // A data file that sorts itself keeps its list order, whenever it is closed.
    bool storesAutoSortOrder() const;
    void storeAutoSortOrder();
    void restoreLastSelection();
    QString lastSessionRefusal(const QString& path);
    // Partial files (mainwindowpartial.cpp).
    QString partialFolder() const;
    QString ownFolder() const;
    QString lastSessionPath() const;
    QVector<short> listPositions();
    // The list's order as the last opening (or a reload that read the set as one) left it.
    QVector<short> openedOrder;
    void showPartialList(int oldCount, int count, const QString& path, const QString& comment,
        const QByteArray& bytes);
    bool rewritePartialFile(const QString& comment);
    // True when the shown partial file still holds what this window last read or wrote
    // there, or the user chose to replace another window's change.
    bool partialFileStillOurs(const QString& path);
    // Whether the list or comment shown differ from what the file held when read.
    bool partialListChangedHere();
    // What this window read from (or wrote to) the shown partial file and the last-session
    // file: another window's later change is told, never overwritten unasked.
    // bytes are those the list shown came from (read or written), not a later reading: what
    // another program wrote meanwhile must not pass for this window's.
    void notePartialFileRead(const QByteArray& bytes);
    void noteLastSessionRead();
    QByteArray setIdOnDisk() const;
    void storeLastSelection();
    bool refusedThroughLink(const QString& path, const QString& title, bool tell = true);
    void offerPartialFileSave();
    // Refreshes the list and commands after a data file was opened in this window.
    void showOpenedFile(int oldCount);
    // Receiving records and drops (mainwindowreceive.cpp).
    int applyReceivedOrder(const QVector<short>& order);
    bool moveDroppedRecord(const QString& text, int target);
    int receiveDroppedRecord(QString& text, const QMimeData* data, int target, bool onRow);
    bool sentFromThisSet(const QMimeData* data, const QString& text);
    int examineReceived(
        ReceiveRecordDialog& dialog, QString& text, const QMimeData* data, bool single);
    // Why the read-only data file takes no received records, told to the user.
    void refuseReadOnlyReceive();
    // The same for another command that would write; failed names the command.
    void refuseReadOnlyCommand(const QString& failed);
    int openDroppedFile(const QUrl& url);
    bool deletedRecordsExist();
    int deletedRecordCount();
    int storedFindCount();
    // Duplicate check and comparison (mainwindowduplicates.cpp).
    // Deletes the chosen records as the record commands do (in a partial list they leave the
    // list only); the number deleted. Records the list does not hold go to notInList.
    int deleteDuplicates(const QVector<int>& physicalNumbers, QVector<int>* notInList = nullptr);
    void compareDataFiles();
    // The index listing with the options chosen (mainwindowindex.cpp).
    void listIndex(const QVector<int>& options);

    QString programPath;
    QString settingsFolder;
    QString dataFilePath;
    QString partialFilePath;
    QString partialFileComment;
    QByteArray partialFileRead;
    // A change of the partial list that its file did not take (declined or failed).
    bool partialListUnsaved = false;
    QByteArray lastSessionRead;
    bool lastSessionExisted = false;
    QFrame* placeholderFrame = nullptr;
    QDockWidget* recordDock = nullptr;
    ListView* listView = nullptr;
    RecordView* recordView = nullptr;
    DataModel* model = nullptr;
    bool showAddin = true;
    bool returnHome = false;
    int viewState = 0;
    int windowOffset = 0;
    int fileState = 0;
    // The same value under the name the command code uses.
    int& fileKind = fileState;
    QLabel* numberLabel = nullptr;
    QLabel* fillerLabel = nullptr;
    int openNoteTurn = 0;
    QLabel* selectionLabel = nullptr;
    QStringList recentFiles;
    QString curFile;
    bool nativeMenuBar = true;
    bool showToolBar = true;
    bool showAddinToolBar = true;
    bool showHeader = true;
    bool showStatusBar = true;
    bool selectWhenWritten = false;
    QFont commonFont;
    bool confirmExit = true;

    enum { MaxRecentFiles = 5 };
    QAction* recentFileActs[MaxRecentFiles] = {};
    QAction* recentFileSeparator = nullptr;

    QMenu* fileMenu = nullptr;
    QMenu* displayMenu = nullptr;
    QMenu* recordMenu = nullptr;
    QMenu* findMenu = nullptr;
    QMenu* selectMenu = nullptr;
    QMenu* sortMenu = nullptr;
    QMenu* toolMenu = nullptr;
    QMenu* helpMenu = nullptr;

    QToolBar* fileToolBar = nullptr;
    QToolBar* editToolBar = nullptr;
    QToolBar* controlToolBar = nullptr;
    QToolBar* helpToolBar = nullptr;
    QToolBar* addinToolBar = nullptr;

    // File menu.
    QAction* openAct = nullptr;
    QAction* openNewAct = nullptr;
    QAction* fileInfoAct = nullptr;
    QAction* checkDatabaseAct = nullptr;
    QAction* openPrtAct = nullptr;
    QAction* savePrtAct = nullptr;
    QAction* importAct = nullptr;
    QAction* exportAct = nullptr;
    QAction* printAct = nullptr;
    QAction* backupAct = nullptr;
    QAction* startupFileAct = nullptr;
    QAction* clearFileListAct = nullptr;
    QAction* exitAct = nullptr;
    // Start form only.
    QAction* newFileAct = nullptr;
    QAction* deleteFilesAct = nullptr;
    QAction* languageAct = nullptr;
    // Display menu.
    QAction* listSettingsAct = nullptr;
    QAction* nativeMenuBarAct = nullptr;
    QAction* toolBarAct = nullptr;
    QAction* headerAct = nullptr;
    QAction* statusBarAct = nullptr;
    QAction* recWinPositionAct = nullptr;
    QAction* showGridAct = nullptr;
    QAction* paintLineAct = nullptr;
    QAction* displayFontAct = nullptr;
    QAction* richTextFontAct = nullptr;
    QAction* numberColorAct = nullptr;
    QAction* idColorAct = nullptr;
    QAction* selectionColorAct = nullptr;
    QAction* backgroundColorAct = nullptr;
    QAction* restoreDisplayAct = nullptr;
    // Record menu.
    QAction* newRecordAct = nullptr;
    QAction* delRecordAct = nullptr;
    QAction* restoreRecAct = nullptr;
    QAction* delManyRecAct = nullptr;
    QAction* restoreManyRecAct = nullptr;
    QAction* sendRecordAct = nullptr;
    QAction* receiveRecordAct = nullptr;
    QAction* moveFieldAct = nullptr;
    QAction* enterFieldAct = nullptr;
    QAction* jumpAct = nullptr;
    // Find menu.
    QAction* nextFoundAct = nullptr;
    QAction* prevFoundAct = nullptr;
    QAction* findAct = nullptr;
    QAction* indexFindAct = nullptr;
    QAction* replaceAct = nullptr;
    QAction* multifileFindAct = nullptr;
    QAction* fileDifferenceAct = nullptr;
    QAction* combineFindAct = nullptr;
    QAction* showFoundAct = nullptr;
    QAction* clearFindResultAct = nullptr;
    // Select menu.
    QAction* selectAct = nullptr;
    QAction* multiSelectAct = nullptr;
    QAction* restoreSelectAct = nullptr;
    QAction* writeNumberAct = nullptr;
    QAction* writeNumberFormatAct = nullptr;
    QAction* writeSelNumbersAct = nullptr;
    QAction* reverseSelectAct = nullptr;
    QAction* selectAllAct = nullptr;
    QAction* selectionMemoryAct = nullptr;
    QAction* combineSelMemoryAct = nullptr;
    QAction* showSelectedAct = nullptr;
    QAction* clearSelectAct = nullptr;
    // Sort menu.
    QAction* sortAct = nullptr;
    QAction* sortInformationAct = nullptr;
    QAction* moveRecordAct = nullptr;
    QAction* moveSelRecordAct = nullptr;
    QAction* clearSortAct = nullptr;
    // Tools menu.
    QAction* makeRefAct = nullptr;
    QAction* authorPluginAct = nullptr;
    QAction* sourcePluginAct = nullptr;
    QAction* otherPluginAct = nullptr;
    QAction* checkDuplicationAct = nullptr;
    QAction* buildIndexAct = nullptr;
    QAction* indexListAct = nullptr;
    QAction* linkOptionAct = nullptr;
    QAction* confirmExitAct = nullptr;
    // Help menu.
    QAction* inputFormatAct = nullptr;
    QAction* personalMemoAct = nullptr;
    QAction* homepageAct = nullptr;
    QAction* setProxyAct = nullptr;
    QAction* helpAct = nullptr;
    QAction* aboutAct = nullptr;
    QAction* aboutQtAct = nullptr;

    // Only when an import add-in is installed and add-ins are on.
    QAction* addinImportAct = nullptr;
    QSize addinIconSize = QSize(-1, -1);
    bool hasAddinToolBar = false;
};

#endif
