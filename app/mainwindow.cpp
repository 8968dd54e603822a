/*
 * Runs the main window from an empty start form to the list of an open data file. viewState tells
 * the forms apart (0 is the start form) and fileState what is open: 0 nothing yet, 1 a data file,
 * 2 a partial file. openDataFiles() checks and opens a set, then setUp() turns the window into its
 * full form on the first opening and loads order and title on each one. Commands are QActions
 * owned by the window and arranged into menus and tool bars; fileStateChanged makes
 * updateActions() enable those that fit what is open.
 */
#include "mainwindow.h"

#include "addin.h"
#include "database.h"
#include "datamodel.h"
#include "listdelegate.h"
#include "listsettingdialog.h"
#include "listview.h"
#include "messages.h"
#include "notelabel.h"
#include "opennotes.h"
#include "plaintext.h"
#include "recordview.h"
#include "settings.h"
#include "sortdialog.h"
#include "sortinformationdialog.h"
#include "windowgeometry.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

// Leaves the window in the start form: the list and the model exist, but are joined only by
// connectFirstSetUp() at the first opening. The actions must exist before the menus and tool bars,
// which hold pointers to them, and viewState must be 0 before either is built, because both choose
// their contents by it.
MainWindow::MainWindow(int offset, bool home, bool addins, QWidget* parent)
    : QMainWindow(parent)
    , returnHome(home)
    , windowOffset(offset)
{
    // The icons live in the application library; its resources are registered here.
    Q_INIT_RESOURCE(vorn);
    commonFont = QFont();

    placeholderFrame = new QFrame(this);
    placeholderFrame->setAutoFillBackground(false);
    placeholderFrame->setStyleSheet(QStringLiteral("background-color: rgb(128, 128, 128);"));
    placeholderFrame->setFrameShape(QFrame::WinPanel);
    placeholderFrame->setFrameShadow(QFrame::Sunken);
    setCentralWidget(placeholderFrame);

    // Shown only once setUp makes it the central widget.
    listView = new ListView(nullptr);

    initializeSettings();
    listView->setDisplayFont(commonFont);
    ListSettingDialog::initailizeListSetting(
        listView->averageCharWidth, listView->numberHeaderWidth);

    connect(listView, &ListView::select, this, &MainWindow::select);
    connect(listView, &ListView::shiftselect, this, &MainWindow::select);
    connect(listView, &ListView::delrecord, this, &MainWindow::delrecord);
    connect(listView, &ListView::find, this, &MainWindow::find);
    connect(listView, &ListView::writeNumber, this, &MainWindow::writeNumber);
    connect(listView, &ListView::contextMenu, this, &MainWindow::contextMenu);
    connect(listView, &ListView::sortRequested, this, &MainWindow::prepareListSort);
    connect(listView, &ListView::listSorted, this, &MainWindow::followSortedRecord);
    // The application object of the program relays the desktop's file-open requests; a
    // plain QApplication (tests) has no such signal.
    if (qApp->metaObject()->indexOfSignal("notifyFileOpenEvent(QString)") >= 0)
        connect(qApp, SIGNAL(notifyFileOpenEvent(QString)), this, SLOT(receiveFileName(QString)));

    setAcceptDrops(true);

    model = new DataModel(this);
    model->clearSearch();
    model->watchHeader(listView->horizontalHeader());

    viewState = 0;
    fileState = 0;
    dataFilePath.clear();
    showAddin = addins;
    if (showAddin) {
        // Registers the installed add-ins once per process; the object itself holds nothing.
        Addin registration(this);
    }

    createActions();
    createMenus();
    createToolBars();

    selectWhenWritten = false;
    setToolBar(true);

    readSettings();
    setWindowTitle(tr("Vorn"));
}

MainWindow::~MainWindow()
{
    // The dock hides while the window is torn down; its save must not reach a list
    // that is gone.
    if (recordDock)
        recordDock->disconnect(this);
    // Deleted here rather than left to the base class: the list has no parent until the first
    // opening, and after that the base class would delete it only when this class's members are
    // already gone. The pointers are cleared so that a null test can tell that the objects no
    // longer exist.
    delete model;
    model = nullptr;
    delete listView;
    listView = nullptr;
}

// The slot comes as a string from SLOT(), so the name is matched only when the connection is made
// at run time: a misspelled slot compiles, and the command then does nothing but leave a warning
// in the debug output. The action belongs to the window and survives the menus and tool bars that
// show it.
QAction* MainWindow::makeAction(
    const QString& text, const QString& tip, const char* slot, const QString& icon)
{
    auto* action = new QAction(text, this);
    action->setStatusTip(tip);
    if (!icon.isEmpty())
        action->setIcon(QIcon(icon));
    connect(action, SIGNAL(triggered()), this, slot);
    return action;
}

// Uses toggled, which is also emitted when setChecked() changes the state from code, not only for
// a click. An unchanged state emits nothing, so connectFirstSetUp() calls the slots itself after
// setting the boxes.
QAction* MainWindow::makeCheckable(const QString& text, const QString& tip, const char* slot)
{
    auto* action = new QAction(text, this);
    action->setStatusTip(tip);
    action->setCheckable(true);
    connect(action, SIGNAL(toggled(bool)), this, slot);
    return action;
}

// Makes the commands of both forms once, in the constructor. buildStartMenus(), buildFullMenus()
// and createToolBars() only arrange them, so one setEnabled() call on an action reaches its menu
// entry and its tool button alike.
void MainWindow::createActions()
{
    // File menu.
    openAct = makeAction(tr("&Open..."), tr("Open an existing data file"), SLOT(open()),
        QStringLiteral(":/images/open.png"));
    openNewAct = makeAction(
        tr("Open in new &window..."), tr("Open a data file in new window"), SLOT(openNew()));
    fileInfoAct = makeAction(tr("&File information..."),
        tr("Show infomarion on the current data file"), SLOT(fileInfo()));
    checkDatabaseAct = makeAction(tr("Check the &data file..."),
        tr("Check integrity of the current data file"), SLOT(checkDatabase()));
    openPrtAct = makeAction(
        tr("Open &partial file..."), tr("Open an existing partial file"), SLOT(openPrt()));
    savePrtAct = makeAction(tr("&Save as partial file..."),
        tr("Save current selection as a partial file"), SLOT(savePrt()));
    importAct = makeAction(tr("&Import..."), tr("Import data from files"), SLOT(importData()),
        QStringLiteral(":/images/import.png"));
    exportAct = makeAction(tr("&Export..."), tr("Export to files"), SLOT(exportData()),
        QStringLiteral(":/images/export.png"));
    printAct = makeAction(tr("P&rint..."), tr("Print data with defined format"), SLOT(printData()),
        QStringLiteral(":/images/print.png"));
    backupAct
        = makeAction(tr("&Backup..."), tr("Backup data file and related files"), SLOT(backup()));
    startupFileAct = makeAction(tr("Start&up file..."),
        tr("Set or reset current file as the startup file"), SLOT(startupFile()));
    clearFileListAct = makeAction(
        tr("&Clear file list"), tr("Clear and initialize file list"), SLOT(clearFileList()));
    recentFileSeparator = new QAction(this);
    recentFileSeparator->setSeparator(true);
    // Taken by reference, so that the loop fills the array itself. The entries start hidden and
    // without text.
    for (QAction*& entry : recentFileActs) {
        entry = new QAction(this);
        entry->setVisible(false);
        connect(entry, &QAction::triggered, this, &MainWindow::openRecentFile);
    }
    exitAct = makeAction(tr("E&xit"), tr("Exit the application"), SLOT(closeMainWindow()),
        QStringLiteral(":/images/exit.png"));

    // Start form only.
    newFileAct = makeAction(tr("&New..."), tr("Create a new reference data file"), SLOT(newFile()),
        QStringLiteral(":/images/newfile.png"));
    deleteFilesAct = makeAction(
        tr("&Delete data files..."), tr("Delete all related data files"), SLOT(deleteFiles()));
    languageAct = makeAction(
        tr("&Language..."), tr("Select a language used in the program"), SLOT(setLanguage()));

    // Display menu.
    listSettingsAct = makeAction(
        tr("&Set display items..."), tr("Slect items for list display"), SLOT(listSettings()));
    nativeMenuBarAct = makeCheckable(
        tr("Show &native menu bar"), tr("Show Mac style menu bar"), SLOT(setMenuBar(bool)));
    toolBarAct
        = makeCheckable(tr("&Tool bar"), tr("Show or hide the tool bar"), SLOT(setToolBar(bool)));
    headerAct = makeCheckable(tr("&Header"), tr("Show or hide the header"), SLOT(setHeader(bool)));
    statusBarAct = makeCheckable(
        tr("Status &bar"), tr("Show or hide the status bar"), SLOT(setStatusBar(bool)));
    recWinPositionAct = makeAction(tr("Adjust &window position"),
        tr("Adjust the record window position"), SLOT(setRecWinPosition()));
    showGridAct = new QAction(tr("Show &grid"), this);
    showGridAct->setStatusTip(tr("Show or hide the grid"));
    showGridAct->setCheckable(true);
    // Set before the signal is connected, so that taking over the list's own state does not call
    // back into the list.
    showGridAct->setChecked(listView->showGrid());
    connect(showGridAct, &QAction::toggled, listView, &QTableView::setShowGrid);
    paintLineAct = new QAction(tr("&Draw lines with alternative colors"), this);
    paintLineAct->setStatusTip(tr("Paint lines alternatively using background color"));
    paintLineAct->setCheckable(true);
    paintLineAct->setChecked(Settings::paintLine());
    connect(paintLineAct, &QAction::toggled, this, &MainWindow::setPaintLine);
    displayFontAct
        = makeAction(tr("Display &font..."), tr("Select a font for display"), SLOT(displayFont()));
    richTextFontAct = makeAction(tr("F&ont for rich text..."),
        tr("Select a font for rich text export"), SLOT(richTextFont()));
    numberColorAct = makeAction(
        tr("N&umber color..."), tr("Select a color for numbering"), SLOT(numberColor()));
    idColorAct
        = makeAction(tr("&ID color..."), tr("Select a color for ID display"), SLOT(idColor()));
    selectionColorAct = makeAction(tr("Color for Se&lection..."),
        tr("Select a clor to indicate selection"), SLOT(selectionColor()));
    backgroundColorAct = makeAction(tr("Color for &alternative line drawing..."),
        tr("Select a color for alternative line drawing"), SLOT(backgroundColor()));
    restoreDisplayAct = makeAction(tr("&Restore display settings to default"),
        tr("Restore settings for display to default values"), SLOT(restoreDisplay()));

    // Record menu.
    newRecordAct = makeAction(tr("&New record..."), tr("Imput a new record"), SLOT(newRecord()),
        QStringLiteral(":/images/newrecord.png"));
    delRecordAct
        = makeAction(tr("&Delete current record"), tr("Delete current record"), SLOT(delrecord()));
    restoreRecAct = makeAction(
        tr("&Restore record..."), tr("Restore previously deleted record"), SLOT(restoreRec()));
    delManyRecAct = makeAction(
        tr("Delete se&lected records..."), tr("Delete all selected records"), SLOT(delManyRec()));
    restoreManyRecAct = makeAction(tr("Res&tore deleted records..."),
        tr("Restore deleted multiple records"), SLOT(restoreManyRec()));
    sendRecordAct
        = makeAction(tr("&Send records"), tr("Send records for data transfer"), SLOT(sendRecord()));
    receiveRecordAct = makeAction(tr("Re&ceive records..."),
        tr("Receive records from other data file"), SLOT(receiveRecord()));
    moveFieldAct = makeAction(tr("&Move/exchange fields..."),
        tr("Move/exchange data in record fields"), SLOT(moveField()));
    enterFieldAct = makeAction(
        tr("&Enter data to fields..."), tr("Enter data to record fields"), SLOT(enterField()));
    jumpAct = makeAction(tr("&Jump..."), tr("Jump to a record"), SLOT(jump()));

    // Find menu.
    nextFoundAct = makeAction(tr("&Next found record"), tr("Move to the next found record"),
        SLOT(nextFound()), QStringLiteral(":/images/nextfound.png"));
    prevFoundAct = makeAction(tr("&Previous found record"), tr("Move to the preveous found record"),
        SLOT(prevFound()), QStringLiteral(":/images/prevfound.png"));
    findAct = makeAction(tr("&Find..."), tr("Find records by command"), SLOT(find()),
        QStringLiteral(":/images/find.png"));
    indexFindAct = makeAction(tr("&Index..."), tr("Find from index"), SLOT(indexfind()),
        QStringLiteral(":/images/indexfind.png"));
    replaceAct = makeAction(tr("&Replace..."), tr("Replace words in the records"), SLOT(replace()));
    multifileFindAct = makeAction(tr("Find from &multiple files..."),
        tr("Find from multiple data files"), SLOT(multifileFind()));
    fileDifferenceAct
        = makeAction(tr("File &difference..."), tr("Check file differece"), SLOT(fileDifference()));
    combineFindAct = makeAction(
        tr("Com&bine find results..."), tr("Combine find results"), SLOT(combineFind()));
    showFoundAct
        = makeAction(tr("&Show found records"), tr("Show found records"), SLOT(showFound()));
    clearFindResultAct = makeAction(tr("&Clear find results..."),
        tr("Clear and initialize find results"), SLOT(clearFindResult()));

    // Select menu.
    selectAct = makeAction(tr("Se&lect"), tr("Select a record"), SLOT(select()),
        QStringLiteral(":/images/select.png"));
    selectAct->setShortcut(QKeySequence(tr("Ctrl+L")));
    multiSelectAct = makeAction(
        tr("Select &multiple records..."), tr("Select multiple records"), SLOT(multiSelect()));
    restoreSelectAct = makeAction(tr("&Restore selection in the last session"),
        tr("Restore selection made in the last session"), SLOT(restoreSelect()));
    writeNumberAct
        = makeAction(tr("&Write record number"), tr("Write current record number to clipboard"),
            SLOT(writeNumber()), QStringLiteral(":/images/writenumber.png"));
    writeNumberFormatAct = makeAction(tr("&Format for writing record number..."),
        tr("Select a format for writing record number to clipboard"), SLOT(writeNumberFormat()));
    writeSelNumbersAct = makeAction(tr("Write selected record &numbers"),
        tr("Write numbers of selected records to clipboard"), SLOT(writeSelNumbers()));
    reverseSelectAct = makeAction(tr("Re&verse selection"),
        tr("Deselect the selected and vice versa"), SLOT(reverseSelect()));
    selectAllAct = makeAction(tr("Select &all..."), tr("Select all records"), SLOT(selectAll()));
    selectionMemoryAct = makeAction(tr("Switch to &other selection memory..."),
        tr("Switch to other selection memory or create new one"), SLOT(selectionMemory()));
    combineSelMemoryAct = makeAction(
        tr("Com&bine selections..."), tr("Combine previous selections"), SLOT(combineSelMemory()));
    showSelectedAct = makeAction(tr("&Show selected records"), tr("Show selected records"),
        SLOT(showSelected()), QStringLiteral(":/images/selectlist.png"));
    clearSelectAct = makeAction(tr("&Clear current selection..."),
        tr("Clear and initialize current selection memory"), SLOT(clearSelect()));

    // Sort menu.
    sortAct = makeAction(
        tr("&Sort..."), tr("Sort the records"), SLOT(sort()), QStringLiteral(":/images/sort.png"));
    sortInformationAct = makeAction(tr("Set sort &information..."),
        tr("Set or change sort information"), SLOT(sortInformation()));
    moveRecordAct = makeAction(tr("Move record &position..."),
        tr("Move record posion by keyboard input"), SLOT(moveRecord()));
    moveSelRecordAct = makeAction(
        tr("&Move selected records..."), tr("Move selected records"), SLOT(moveSelRecord()));
    clearSortAct = makeAction(
        tr("&Clear sort..."), tr("Clear Sort and initialize record number"), SLOT(clearSort()));

    // Tools menu.
    makeRefAct = makeAction(tr("&Make references..."), tr("Make reference for manuscript"),
        SLOT(makeRef()), QStringLiteral(":/images/makeref.png"));
    authorPluginAct = makeAction(tr("&Author plugin..."),
        tr("Edit and change author string by plugin"), SLOT(authorPlugin()));
    sourcePluginAct = makeAction(tr("&Source plugin..."),
        tr("Edit and change source string by plugin"), SLOT(sourcePlugin()));
    otherPluginAct = makeAction(tr("&Plugin for others..."),
        tr("Edit and change other strings by plugin"), SLOT(otherPlugin()));
    checkDuplicationAct = makeAction(tr("&Check duplication..."),
        tr("Check the existence of duplicated records"), SLOT(checkDuplication()));
    buildIndexAct
        = makeAction(tr("Rebuild &index..."), tr("Rebuild and renew index"), SLOT(buildIndex()));
    indexListAct = makeAction(tr("&List up indexes..."),
        tr("List up keywords registered in the index file"), SLOT(indexList()));
    linkOptionAct
        = makeAction(tr("Link &options..."), tr("Set or change link options"), SLOT(linkOption()));
    confirmExitAct = new QAction(tr("Confirm on &exit"), this);
    confirmExitAct->setCheckable(true);
    // triggered comes from the user's choice and not from setChecked(), so connectFirstSetUp() has
    // to call setConfirmExit() itself after setting the box.
    connect(confirmExitAct, &QAction::triggered, this, &MainWindow::setConfirmExit);

    // Help menu.
    inputFormatAct = makeAction(
        tr("Input &format..."), tr("Display document on input foramt"), SLOT(inputFormat()));
    personalMemoAct
        = makeAction(tr("Personal &memo..."), tr("Display personal memo"), SLOT(personalMemo()));
    homepageAct = makeAction(tr("Home&page..."), tr("Show homepgae"), SLOT(homepage()));
    setProxyAct = makeAction(
        tr("&Set proxy..."), tr("Set proxy for internet connection"), SLOT(setProxy()));
    helpAct = makeAction(tr("&Help..."), tr("Show help information"), SLOT(help()),
        QStringLiteral(":/images/help.png"));
    aboutAct = makeAction(tr("&Version info"), tr("Version information"), SLOT(about()));
    aboutQtAct = new QAction(tr("About &Qt"), this);
    aboutQtAct->setStatusTip(tr("Show the Qt library's About box"));
    connect(aboutQtAct, &QAction::triggered, qApp, &QApplication::aboutQt);

    createAddinAction();
}

// The icon size doubles as the sign that an import add-in was found: it stays 0 by 0 on each early
// return, and createToolBars() makes the add-in bar only when both sides are above 0. Of the
// add-in's entries there must be at least four; the second must not be empty, and the fourth names
// the icon file.
void MainWindow::createAddinAction()
{
    addinIconSize = QSize(0, 0);
    if (!showAddin)
        return;
    QString function = QStringLiteral("import");
    const QStringList addin = Addin::getAddin(function);
    if (addin.size() < 4 || addin.at(1).isEmpty())
        return;
    const QIcon icon(addin.at(3));
    addinImportAct = new QAction(icon, tr("Import from downloaded file"), this);
    addinImportAct->setStatusTip(tr("Import from downloaded file"));
    connect(addinImportAct, &QAction::triggered, this, &MainWindow::addinImport);
    // The real size within 80 by 16: a larger image is scaled down in proportion and a smaller one
    // keeps its size, so a 32 by 32 icon gives 16 by 16.
    addinIconSize = icon.actualSize(QSize(80, 16), QIcon::Normal, QIcon::Off);
}

// Runs from the constructor with viewState 0 and from connectFirstSetUp() with 1. The aboutToShow
// signals are connected after the second call, since that call makes new QMenu objects.
void MainWindow::createMenus()
{
    menuBar()->setNativeMenuBar(nativeMenuBar);
    nativeMenuBarAct->setChecked(nativeMenuBar);
    if (viewState == 0)
        buildStartMenus();
    else
        buildFullMenus();
}

void MainWindow::buildStartMenus()
{
    fileMenu = menuBar()->addMenu(tr("&File"));
    fileMenu->addAction(newFileAct);
    fileMenu->addAction(openAct);
    fileMenu->addSeparator();
    fileMenu->addAction(deleteFilesAct);
    fileMenu->addAction(backupAct);
    fileMenu->addSeparator();
    fileMenu->addAction(languageAct);
    fileMenu->addAction(recentFileSeparator);
    for (QAction* entry : recentFileActs)
        fileMenu->addAction(entry);
    fileMenu->addSeparator();
    fileMenu->addAction(exitAct);

    helpMenu = menuBar()->addMenu(tr("&Help"));
    helpMenu->addAction(helpAct);
    helpMenu->addSeparator();
    helpMenu->addAction(homepageAct);
    helpMenu->addAction(setProxyAct);
    helpMenu->addAction(aboutAct);
    helpMenu->addAction(aboutQtAct);
}

void MainWindow::buildFullMenus()
{
    // The menus of the previous form go with the entries they held.
    const QList<QMenu*> previous
        = { fileMenu, displayMenu, recordMenu, findMenu, selectMenu, sortMenu, toolMenu, helpMenu };
    // Clearing takes the entries out of the bar but does not delete the menus, so that is done
    // below. The actions are children of the window and stay usable for the new menus.
    menuBar()->clear();
    for (QMenu* menu : previous) {
        // Coming from the start form, only the file and help menus exist. deleteLater() waits for
        // the event loop, which matters because the command that leads here can have been chosen
        // from one of these very menus.
        if (menu != nullptr)
            menu->deleteLater();
    }

    fileMenu = menuBar()->addMenu(tr("&File"));
    fileMenu->addActions({ openAct, openNewAct, fileInfoAct, checkDatabaseAct });
    fileMenu->addSeparator();
    fileMenu->addActions({ openPrtAct, savePrtAct });
    fileMenu->addSeparator();
    fileMenu->addActions({ importAct, exportAct, printAct });
    fileMenu->addSeparator();
    fileMenu->addActions({ backupAct, startupFileAct, clearFileListAct, recentFileSeparator });
    for (QAction* entry : recentFileActs)
        fileMenu->addAction(entry);
    fileMenu->addSeparator();
    fileMenu->addAction(exitAct);

    displayMenu = menuBar()->addMenu(tr("&Display"));
    displayMenu->addAction(listSettingsAct);
    displayMenu->addSeparator();
    displayMenu->addAction(nativeMenuBarAct);
    displayMenu->addSeparator();
    displayMenu->addActions({ toolBarAct, headerAct, statusBarAct });
    displayMenu->addSeparator();
    displayMenu->addActions({ recWinPositionAct, showGridAct, paintLineAct });
    displayMenu->addSeparator();
    displayMenu->addActions({ displayFontAct, richTextFontAct, numberColorAct, idColorAct,
        selectionColorAct, backgroundColorAct });
    displayMenu->addSeparator();
    displayMenu->addAction(restoreDisplayAct);

    recordMenu = menuBar()->addMenu(tr("&Record"));
    recordMenu->addActions({ newRecordAct, delRecordAct, restoreRecAct });
    recordMenu->addSeparator();
    recordMenu->addActions({ delManyRecAct, restoreManyRecAct });
    recordMenu->addSeparator();
    recordMenu->addActions({ sendRecordAct, receiveRecordAct });
    recordMenu->addSeparator();
    recordMenu->addActions({ moveFieldAct, enterFieldAct, jumpAct });

    findMenu = menuBar()->addMenu(tr("F&ind"));
    findMenu->addActions({ nextFoundAct, prevFoundAct, findAct, indexFindAct, replaceAct });
    findMenu->addSeparator();
    findMenu->addActions({ multifileFindAct, fileDifferenceAct, combineFindAct });
    findMenu->addSeparator();
    findMenu->addActions({ showFoundAct, clearFindResultAct });

    selectMenu = menuBar()->addMenu(tr("Se&lect"));
    selectMenu->addActions({ selectAct, multiSelectAct, restoreSelectAct });
    selectMenu->addSeparator();
    selectMenu->addActions({ writeNumberAct, writeNumberFormatAct, writeSelNumbersAct });
    selectMenu->addSeparator();
    selectMenu->addActions({ reverseSelectAct, selectAllAct });
    selectMenu->addSeparator();
    selectMenu->addActions({ selectionMemoryAct, combineSelMemoryAct, showSelectedAct });
    selectMenu->addSeparator();
    selectMenu->addAction(clearSelectAct);

    sortMenu = menuBar()->addMenu(tr("&Sort"));
    sortMenu->addActions({ sortAct, sortInformationAct, moveRecordAct });
    sortMenu->addSeparator();
    sortMenu->addAction(moveSelRecordAct);
    sortMenu->addSeparator();
    sortMenu->addAction(clearSortAct);

    toolMenu = menuBar()->addMenu(tr("&Tools"));
    toolMenu->addAction(makeRefAct);
    toolMenu->addSeparator();
    toolMenu->addActions({ authorPluginAct, sourcePluginAct, otherPluginAct });
    toolMenu->addSeparator();
    toolMenu->addActions({ checkDuplicationAct, buildIndexAct, indexListAct, linkOptionAct });
    toolMenu->addSeparator();
    toolMenu->addAction(confirmExitAct);

    helpMenu = menuBar()->addMenu(tr("&Help"));
    helpMenu->addActions({ inputFormatAct, personalMemoAct });
    helpMenu->addSeparator();
    helpMenu->addActions({ homepageAct, setProxyAct });
    helpMenu->addSeparator();
    helpMenu->addActions({ helpAct, aboutAct, aboutQtAct });
}

// Makes the file and help bars in the start form; in the full form it refills them and adds the
// others. A bar is created only once and keeps its object name, by which QMainWindow can save and
// restore its place. clear() empties a bar without deleting the actions, which belong to the
// window.
void MainWindow::createToolBars()
{
    setIconSize(QSize(16, 16));
    if (viewState == 0) {
        fileToolBar = addToolBar(tr("&File"));
        fileToolBar->setObjectName(QStringLiteral("fileToolBar"));
        fileToolBar->addActions({ openAct, newFileAct });
        helpToolBar = addToolBar(tr("&Help"));
        helpToolBar->setObjectName(QStringLiteral("helpToolBar"));
        helpToolBar->addAction(helpAct);
        return;
    }

    const bool writable = model->databaseWritable();
    fileToolBar->clear();
    fileToolBar->addActions({ openAct, importAct, exportAct, printAct });
    importAct->setEnabled(writable);

    if (editToolBar == nullptr) {
        editToolBar = new QToolBar(tr("&Edit"), this);
        editToolBar->setObjectName(QStringLiteral("editToolBar"));
        // Inserted before the help bar; the control bar, inserted the same way afterwards, lands
        // between the two, which gives file, edit, control, help.
        insertToolBar(helpToolBar, editToolBar);
    }
    editToolBar->clear();
    editToolBar->addAction(newRecordAct);
    newRecordAct->setEnabled(writable);

    if (controlToolBar == nullptr) {
        controlToolBar = new QToolBar(tr("&Control"), this);
        controlToolBar->setObjectName(QStringLiteral("controlToolBar"));
        insertToolBar(helpToolBar, controlToolBar);
    }
    controlToolBar->clear();
    controlToolBar->addActions({ nextFoundAct, prevFoundAct, findAct, selectAct, showSelectedAct,
        writeNumberAct, sortAct, makeRefAct });

    helpToolBar->clear();
    helpToolBar->addAction(helpAct);

    // Cleared first and set only when the bar is really filled; connectFirstSetUp() reads it to
    // know whether addinToolBar can be connected.
    hasAddinToolBar = false;
    if (addinIconSize.width() > 0 && addinIconSize.height() > 0) {
        if (addinToolBar == nullptr) {
            addinToolBar = addToolBar(tr("Addin"));
            addinToolBar->setObjectName(QStringLiteral("addinToolBar"));
        }
        hasAddinToolBar = true;
        addinToolBar->setIconSize(addinIconSize);
        addinToolBar->clear();
        addinToolBar->addAction(addinImportAct);
    }
}

void MainWindow::createStatusBar()
{
    numberLabel = new QLabel(QStringLiteral("999/999"));
    numberLabel->setTextFormat(Qt::RichText); // the program's own text, bold
    numberLabel->setFrameShape(QFrame::NoFrame);
    numberLabel->setAlignment(Qt::AlignCenter);
    numberLabel->setMinimumSize(numberLabel->sizeHint());
    numberLabel->setMinimumHeight(20);
    statusBar()->addWidget(numberLabel, 0);

    // The filler also carries the notes of an opening, beside the count rather than over it;
    // in a narrow window a note is cut at its end, and its tooltip holds all of it.
    fillerLabel = new NoteLabel(QStringLiteral("    "));
    fillerLabel->setObjectName(QStringLiteral("fillerLabel"));
    fillerLabel->setAlignment(Qt::AlignHCenter);
    fillerLabel->setMinimumSize(fillerLabel->sizeHint());
    fillerLabel->setMinimumHeight(20);
    statusBar()->addWidget(fillerLabel, 1);

    // This text serves as a sample: its size hint for 999 records becomes the minimum size, so a
    // smaller count does not make the label narrower. updateStatusBar() puts in the real number.
    selectionLabel = new QLabel(tr(" <b>Selected records = 999</b> "));

    selectionLabel->setTextFormat(Qt::RichText); // the program's own text, bold
    selectionLabel->setAlignment(Qt::AlignCenter);
    selectionLabel->setMinimumSize(selectionLabel->sizeHint());
    selectionLabel->setMinimumHeight(20);
    statusBar()->addPermanentWidget(selectionLabel);
}

// The list's signals are connected before createStatusBar() has made the labels, so an early call
// finds none and leaves. Rows count from 0 and the display from 1: row 4 of 120 records shows
// 5/120. Without a current row the index gives -1, which shows as 0.
void MainWindow::updateStatusBar()
{
    if (numberLabel == nullptr || selectionLabel == nullptr)
        return;
    const int count = model->recordNumber();
    const int current = count > 0 ? listView->currentIndex().row() + 1 : 0;
    // The arg() call with several strings replaces all markers in one pass, so no inserted value
    // is searched for markers again. The text already holds the # of the colour, so rgbString()
    // has to give the digits alone.
    numberLabel->setText(
        tr(" <b>Number = <Font Color=\"#%1\">%2</Font>/%3</b> ")
            .arg(Settings::rgbString(), QString::number(current), QString::number(count)));
    selectionLabel->setText(
        tr(" <b>Selected records = %1</b> ").arg(QString::number(model->selectedNumber())));
}

// The deleted records a restore command would offer: those taken out of the shown
// partial file, or the data file's free records.
int MainWindow::deletedRecordCount()
{
    if (fileState == 2)
        return model->deletedPartialChain().size();
    return model->deletedNumber();
}

bool MainWindow::deletedRecordsExist()
{
    return deletedRecordCount() > 0;
}

int MainWindow::storedFindCount()
{
    return model->findTurn();
}

// Runs both when the File menu is about to open and from updateActions(), as the other menu
// functions do, so it must only set states and have no other effect. With a partial file shown,
// opening another partial file and checking the data file are off; saving one needs a selection.
void MainWindow::setFileMenu()
{
    openPrtAct->setEnabled(fileState != 2);
    checkDatabaseAct->setEnabled(fileState != 2);
    savePrtAct->setEnabled(model->selectedNumber() > 0);
    importAct->setEnabled(model->databaseWritable());
}

void MainWindow::setDisplayMenu()
{
    // The position can be adjusted only while the record window floats; in its docked place the
    // main window lays it out.
    recWinPositionAct->setEnabled(
        viewState == 2 && recordDock != nullptr && recordDock->isFloating());
}

void MainWindow::setRecordMenu()
{
    const bool writable = model->databaseWritable();
    const bool selected = model->selectedNumber() > 0;
    sendRecordAct->setEnabled(selected);
    newRecordAct->setEnabled(writable);
    delRecordAct->setEnabled(writable);
    restoreRecAct->setEnabled(writable && deletedRecordsExist());
    delManyRecAct->setEnabled(writable && selected);
    // A single deleted record is left to the restore command above; this one needs at least two.
    // In a writable file with one deleted record restoreRecAct is on and restoreManyRecAct off,
    // with two both are on.
    restoreManyRecAct->setEnabled(writable && deletedRecordCount() > 1);
    // Only whether the clipboard offers text: reading it would convert all of it, many
    // megabytes after a large Send, each time the menu opens.
    const QMimeData* offered = QApplication::clipboard()->mimeData();
    receiveRecordAct->setEnabled(writable && offered != nullptr && offered->hasText());
    moveFieldAct->setEnabled(writable && selected);
    enterFieldAct->setEnabled(writable && selected);
}

void MainWindow::setFindMenu()
{
    replaceAct->setEnabled(model->databaseWritable());
    const bool found = storedFindCount() > 0;
    combineFindAct->setEnabled(found);
    showFoundAct->setEnabled(found);
    clearFindResultAct->setEnabled(found);
}

void MainWindow::setSelectMenu()
{
    const bool selected = model->selectedNumber() > 0;
    writeSelNumbersAct->setEnabled(selected);
    reverseSelectAct->setEnabled(selected);
    showSelectedAct->setEnabled(selected);
    clearSelectAct->setEnabled(selected);
}

// Sorting needs at least two records, moving a record at least one; an empty list turns off both.
void MainWindow::setSortMenu()
{
    const int count = model->recordNumber();
    sortAct->setEnabled(count > 1);
    sortInformationAct->setEnabled(count > 1);
    moveRecordAct->setEnabled(count > 0);
    moveSelRecordAct->setEnabled(model->selectedNumber() > 0);
}

// Making references, listing or rebuilding the index and checking for duplicates are off while a
// partial file is shown. The plugin commands need a writable file and a selection together.
void MainWindow::setToolMenu()
{
    const bool writable = model->databaseWritable();
    const bool selected = model->selectedNumber() > 0;
    makeRefAct->setEnabled(fileState != 2);
    indexListAct->setEnabled(fileState != 2);
    authorPluginAct->setEnabled(writable && selected);
    sourcePluginAct->setEnabled(writable && selected);
    otherPluginAct->setEnabled(writable && selected);
    checkDuplicationAct->setEnabled(writable && fileState != 2);
    buildIndexAct->setEnabled(writable && fileState != 2);
}

// Every command's state follows what is open now, however it was opened (Open, a recent
// file, the desktop, a take-over, a partial file): no menu needs to be opened first.
void MainWindow::updateActions()
{
    // These few are set in either form; the menu functions below run only once the first opening
    // has built the full menus.
    const bool writable = model->databaseWritable();
    importAct->setEnabled(writable);
    newRecordAct->setEnabled(writable);
    if (addinImportAct != nullptr)
        addinImportAct->setEnabled(writable);
    if (recordView != nullptr)
        recordView->updateActions(writable);
    if (viewState == 0)
        return;
    setFileMenu();
    setDisplayMenu();
    setRecordMenu();
    setFindMenu();
    setSelectMenu();
    setSortMenu();
    setToolMenu();
}

// close() goes through the window's close event, so Exit takes the same way out as the window's
// own close button.
void MainWindow::closeMainWindow()
{
    close();
}

// Puts the floating record window directly under the main one and makes it as wide. With the main
// window at y 100 and a frame 600 pixels high, the record window goes to y 700. frameGeometry()
// includes the title bar, which height() would leave out.
void MainWindow::setRecWinPosition()
{
    if (recordDock == nullptr || !recordDock->isFloating())
        return;
    recordDock->resize(width(), recordDock->height());
    recordDock->move(x(), y() + frameGeometry().height());
    // Below a low main window it would leave the screen: it goes up, and shrinks when
    // taller than the screen.
    holdFrameInside(recordDock, availableScreenArea());
}

// Acts on the first showing only: heldOnScreen keeps later ones, after minimizing for example,
// from moving the window again. The zero timer fires when the event loop is reached again, after
// this event has been handled in full.
void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!heldOnScreen) {
        heldOnScreen = true;
        QTimer::singleShot(0, this, &MainWindow::holdWindowsOnScreen);
    }
}

// Some window managers give the frame only when they map the window; it is surely known
// once the window is active.
void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Once only as well, so that a window the user has since placed partly off the screen is not
    // pulled back at each activation.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !heldWhenActive) {
        heldWhenActive = true;
        holdWindowsOnScreen();
    }
}

// A docked record window moves with the main window, and a hidden one has nothing to show, so only
// a floating, visible one is held on its own.
void MainWindow::holdWindowsOnScreen()
{
    const QRect area = availableScreenArea();
    holdFrameInside(this, area);
    if (recordDock != nullptr && recordDock->isFloating() && recordDock->isVisible())
        holdFrameInside(recordDock, area);
}

// Opens the data file at path and returns 0, or -1 after telling the user why. The checks come
// first, so that a wrong file is refused while the old set is still open; the old set is closed
// only when closeFirst is 1 and the new file exists. path is changed in place to an absolute one,
// so the caller sees it too. Each question answered with OK closes the set, sets the matching flag
// on the database and opens it again.
int MainWindow::openDataFiles(QString& path, bool writable, int closeFirst)
{
    // Kept and stored whole: a later start from another folder must find the same file.
    if (!path.isEmpty())
        path = QFileInfo(path).absoluteFilePath();
    // isFile() is false for a folder as well as for a missing path, so both are handled as
    // missing.
    const bool exists = QFileInfo(path).isFile();
    // A file that is no data file is refused before the set open now is closed, and
    // nothing is written to it.
    if (exists && !DataBase::isDataFile(path)) {
        tellNotDataFile(path);
        return -1;
    }
    if (closeFirst == 1 && exists)
        closeDataFiles();
    // A missing file is refused before the model hears of it, so that a set that is
    // still open keeps its own file names.
    int rc = -1;
    // With nothing open there are no file names to keep, so a missing file goes to the model too
    // and its error code chooses the message. Otherwise rc stays at -1.
    if (exists || fileState == 0) {
        model->setDatabaseFileNames(path);
        rc = model->openDatabase(writable ? QIODevice::ReadWrite : QIODevice::ReadOnly);
        // The set is still open while the question is asked, since its text is made from the
        // database. Answering no keeps the set as this first opening left it.
        if (rc == 0 && writable && (model->openNotes() & DataBase::OpenJournalMissing)
            && askWriteWithoutJournal(path)) {
            model->closeDatabase();
            model->database()->setAcceptMissingJournal(true);
            rc = model->openDatabase(QIODevice::ReadWrite);
        }
        if (rc == 0 && writable && (model->openNotes() & DataBase::OpenWriterUnseen)
            && askTakeOverWriter(path)) {
            model->closeDatabase();
            model->database()->setTakeOverWriter(true);
            rc = model->openDatabase(QIODevice::ReadWrite);
        }
    }
    if (rc == DataBase::OpenNotDataFile) {
        tellNotDataFile(path);
        return -1;
    }
    if (rc < 0) {
        Messages::information(this, tr("Opening data files"), OpenNotes::openFailure(path, rc));
        return -1;
    }

    // From here the opening has succeeded. setUp() takes the title and the recent files from
    // dataFilePath, so the path must be stored first.
    dataFilePath = path;
    noteLastSessionRead();
    setUp();
    updateStatusBar();
    tellOpenNotes(model->openNotes());
    if (model->fileAutoSelect())
        restoreLastSelection();
    listView->clearSelection();
    listView->setFocus();
    // Set before fileStateChanged is emitted, because updateActions() answers the signal by
    // reading fileState, for instance to turn on checkDatabaseAct.
    fileState = 1;
    startFollowing();
    emit fileStateChanged(true);
    return 0;
}

// The set says that a writer had it open when it ended, and its journal is not beside it:
// the user decides, knowing what writing it anyway costs.
bool MainWindow::askWriteWithoutJournal(const QString& path)
{
    // Any answer other than OK counts as no.
    return Messages::question(this, tr("Opening data files"),
               OpenNotes::writeWithoutJournalQuestion(
                   *model->database(), QFileInfo(path).fileName()))
        == QMessageBox::Ok;
}

// The set names a writer that this host cannot see (another computer's program, or another
// user's whose process it no longer shows): only the user knows whether it still writes.
bool MainWindow::askTakeOverWriter(const QString& path)
{
    return Messages::question(this, tr("Opening data files"),
               OpenNotes::takeOverQuestion(*model->database(), QFileInfo(path).fileName()))
        == QMessageBox::Ok;
}

void MainWindow::tellNotDataFile(const QString& path)
{
    Messages::warning(
        this, tr("Opening data files"), OpenNotes::openFailure(path, DataBase::OpenNotDataFile));
}

// What the opening found: another window writes the set, the records file is cut short,
// the index was rebuilt after a session that did not close the set; told in the words every
// reader of a set uses.
void MainWindow::tellOpenNotes(int notes)
{
    const QString name = QFileInfo(dataFilePath).fileName();
    DataBase* store = model->database();
    for (const OpenNotes::Message& message : OpenNotes::messages(*store, notes, name)) {
        if (message.warning)
            Messages::warning(this, tr("Opening data files"), message.text);
        else
            Messages::information(this, tr("Opening data files"), message.text);
    }
    // The status bar note comes after the messages, so its 15 seconds begin once those calls have
    // returned.
    showOpenNote(OpenNotes::statusNote(*store, notes));
}

void MainWindow::tellMarkNotKept(const QString& reason)
{
    const QString name = QFileInfo(dataFilePath).fileName();
    Messages::warning(this, tr("Vorn data file"),
        tr("The mark that tells whether %1 was closed properly cannot be written any more:\n"
           "%2\nIf this program ends now without closing the data file, the next opening "
           "finds it only by the last records stored; close the data file (or rebuild the "
           "index after such an end) to be sure.")
            .arg(name, reason));
}

// The command that met it tells what happened; the window keeps saying, until the data file
// is opened again, that what it shows may not be what the change left, and shows the rows
// as the files hold them now.
void MainWindow::showChangesUnsure(const QString& reason)
{
    showOpenNote(tr("Not trusted until the data file is opened again: a change could not be "
                    "written nor put back (%1), and the records it touched may read as new or "
                    "damaged.")
                     .arg(reason.isEmpty() ? tr("the disk refused the write") : reason));
    model->invalidate();
    listView->viewport()->update();
}

// A temporary message would hide the record count; the note has the filler's place.
void MainWindow::showOpenNote(const QString& note)
{
    if (fillerLabel == nullptr)
        return;
    // Numbers the notes, so that a timer clears only the note it was started for. If note 4 is
    // shown and note 5 replaces it after 10 seconds, the timer of note 4 fires at 15, finds 5 and
    // does nothing; note 5 goes at 25. An empty note counts too, which makes older timers
    // harmless.
    ++openNoteTurn;
    fillerLabel->setText(note.isEmpty() ? QStringLiteral("    ") : note);
    fillerLabel->setToolTip(plainToolTip(note));
    if (note.isEmpty())
        return;
    const int turn = openNoteTurn;
    // The label is the context object, so the timer is dropped if the label is destroyed first.
    QTimer::singleShot(15000, fillerLabel, [this, turn]() {
        if (turn == openNoteTurn)
            showOpenNote(QString());
    });
}

// Opens the set again and keeps the list in step with a changed number of records: 120 records now
// against 117 before gives a difference of 3. On failure openDataFiles() has already told the
// user, and nothing more is done here.
void MainWindow::reopenFile(QString& path, int oldCount, int closeFirst)
{
    if (openDataFiles(path, true, closeFirst) != 0)
        return;
    const int count = model->recordNumber();
    listView->setRowCountChanged(count, count - oldCount);
    model->invalidate();
    updateStatusBar();
    jump(1);
}

// Runs at each opening, and the order matters: the first call gives the list its model,
// initializeDatabase() runs before the stored sort is applied, openedOrder is taken after it so
// that it holds the sorted order, and the model tells the views last.
void MainWindow::setUp()
{
    if (viewState == 0)
        connectFirstSetUp();
    setCurrentFile();
    model->initializeDatabase();
    restoreStoredSort();
    openedOrder = listPositions();
    // The views learn the new order and count.
    model->invalidate();
}

// Turns the start form into the full one. It must run only once, or every connection would be made
// again and the slots would run twice; setting viewState to 1 below ensures that, since setUp()
// calls this only at 0.
void MainWindow::connectFirstSetUp()
{
    listView->setParent(this);
    connect(listView, &QAbstractItemView::activated, this, &MainWindow::rowActivated);
    // The view does not own its delegate; the parent given here deletes it.
    listView->setItemDelegate(new ListDelegate(listView));
    listView->setTextElideMode(Qt::ElideRight);
    // setModel() also gives the view a new selection model, so whatever is connected to
    // selectionModel() must come after it, as the currentRowChanged connection below does.
    listView->setModel(model);
    // After the view's and its selection model's own handling of a reset.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
        &MainWindow::holdRowsAcrossReset);
    connect(model, &QAbstractItemModel::modelReset, this, &MainWindow::findRowsAfterReset);
    prepareModel();

    connect(model, &DataModel::rowCountChanged, this, &MainWindow::rowCountChangeAccept);
    connect(model, &DataModel::rowCountChanged, this, &MainWindow::updateStatusBar);
    connect(listView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        &MainWindow::updateStatusBar);
    // Replacing the central widget disposes of the grey panel.
    placeholderFrame->close();
    setCentralWidget(listView);
    // The call above has already marked the panel for deletion, so the pointer must not be kept.
    placeholderFrame = nullptr;
    // Changed before createMenus() and createToolBars(), which build the full form only when it is
    // not 0.
    viewState = 1;

    createMenus();
    connect(fileMenu, &QMenu::aboutToShow, this, &MainWindow::setFileMenu);
    connect(recordMenu, &QMenu::aboutToShow, this, &MainWindow::setRecordMenu);
    connect(displayMenu, &QMenu::aboutToShow, this, &MainWindow::setDisplayMenu);
    connect(findMenu, &QMenu::aboutToShow, this, &MainWindow::setFindMenu);
    connect(selectMenu, &QMenu::aboutToShow, this, &MainWindow::setSelectMenu);
    connect(sortMenu, &QMenu::aboutToShow, this, &MainWindow::setSortMenu);
    connect(toolMenu, &QMenu::aboutToShow, this, &MainWindow::setToolMenu);

    // Off until the model reports a result or a selection through the signals connected below.
    nextFoundAct->setEnabled(false);
    prevFoundAct->setEnabled(false);
    showSelectedAct->setEnabled(false);
    createToolBars();
    if (hasAddinToolBar)
        connect(
            addinToolBar, &QToolBar::visibilityChanged, this, &MainWindow::setAddinToolBarVisible);

    connect(model, &DataModel::findTurnChanged, nextFoundAct, &QAction::setEnabled);
    connect(model, &DataModel::findTurnChanged, prevFoundAct, &QAction::setEnabled);
    connect(model, &DataModel::recordSelected, showSelectedAct, &QAction::setEnabled);
    connect(model, &DataModel::recordRegistered, sortAct, &QAction::setEnabled);
    // Told after the store's write that met it has ended, never inside it.
    connect(
        model, &DataModel::markNotKept, this, &MainWindow::tellMarkNotKept, Qt::QueuedConnection);
    connect(model, &DataModel::changesLeftUnsure, this, &MainWindow::showChangesUnsure,
        Qt::QueuedConnection);
    // First the commands as the file now open lets them, then "Make references" as the
    // signal says (a whole data file shown or not).
    connect(this, &MainWindow::fileStateChanged, this, &MainWindow::updateActions);
    connect(this, &MainWindow::fileStateChanged, makeRefAct, &QAction::setEnabled);

    if (addinImportAct != nullptr)
        addinImportAct->setEnabled(model->databaseWritable());

    createStatusBar();
    // Each pair sets the box and then calls the slot: setChecked() alone reaches the slot only
    // when the state changes, and a stored false equals the state a new box already has. For a bar
    // or header that is switched on, both ways run the slot, with the same value.
    toolBarAct->setChecked(showToolBar);
    setToolBar(showToolBar);
    headerAct->setChecked(showHeader);
    setHeader(showHeader);
    statusBarAct->setChecked(showStatusBar);
    setStatusBar(showStatusBar);
    confirmExitAct->setChecked(confirmExit);
    setConfirmExit(confirmExit);
}

// Columns without item are hidden; the others take the widths of the list settings.
void MainWindow::prepareModel()
{
    for (int column = 0; column < model->maxColumnNumber(); ++column)
        listView->setColumnHidden(column, model->getItemID(column) < 0);
    QHeaderView* header = listView->horizontalHeader();
    // Interactive lets the user drag the borders and keeps resizeSection() in force; the modes
    // that size columns by themselves would override it.
    header->setSectionResizeMode(QHeaderView::Interactive);
    for (int column = 0; column < 6; ++column)
        header->resizeSection(column, model->getColumnWidth(column));
}

// A data file that sorts itself comes back in the order it was left in, and the keys of
// that order become the sort dialog's choice.
void MainWindow::restoreStoredSort()
{
    // Both are needed: the file must ask for sorting on opening, and an order must have been
    // stored. Otherwise the records stay as initializeDatabase() left them.
    if (!model->fileAutoSort() || !model->sortStored())
        return;
    // Filled by either branch: straight from the model for a set that is only read, or by
    // restoreSortLink() for a writable one. A branch that fails returns before the sort dialog's
    // choice is touched.
    tagSortOption options;
    if (!model->databaseWritable()) {
        // A window that only reads cannot store an order, so it is not told to sort again.
        // The writer stores its chain when it closes the set: until then the records it
        // added since are not on the chain, and follow the stored order at the list's end.
        options = model->sortOptions();
        if (!restoreStoredChain())
            return;
    } else if (!SortInformationDialog::restoreSortLink(model, this, &options)) {
        return;
    }
    // The options go to the sort dialog only when isKeyChoice() accepts them; the restored order
    // itself stays in force either way.
    options.loaded = SortDialog::isKeyChoice(options);
    if (options.loaded)
        SortDialog::setRoutinFormat(options);
}

// The stored chain's records in its order, then the list's other records in their order.
// False, with the list as it was, when the chain cannot be read or walks back on itself.
bool MainWindow::restoreStoredChain()
{
    // Entry 0 of the links is the head of the chain; in each entry the third word is the next
    // record, and 0 ends the walk. Example with four records listed as 1, 2, 3, 4: the head points
    // to 3, 3 to 1 and 1 to 0. The walk gives 3, 1; the loop over the rows adds 2 and 4, and the
    // list becomes 3, 1, 2, 4.
    short words[3] = { 0, 0, 0 };
    if (model->getSortLink(0, words) != 0)
        return false;
    const int count = model->recordNumber();
    const int limit = model->totalPhysicalRecordNumber();
    QVector<short> order;
    order.reserve(count);
    QVector<bool> taken(limit + 2, false);
    for (int current = words[2], walked = 0; current > 0 && order.size() < count; ++walked) {
        // Checked before the number is used as an index or passed to getSortLink(): it must lie
        // within the records and must not have been met before.
        if (current > limit || walked > limit || taken.at(current))
            return false;
        short links[3] = { 0, 0, 0 };
        if (model->getSortLink(current, links) != 0)
            return false;
        // Marked even when the record is not added. A skipped record that the list does show is
        // then missing from order, and the size check below refuses the chain.
        taken[current] = true;
        if (links[0] == 0 && model->logicalNumber(current) > 0)
            order << short(current);
        current = links[2];
    }
    for (int row = 1; row <= count; ++row) {
        const int p = model->physicalNumber(row);
        if (p > 0 && p <= limit && !taken.at(p))
            order << short(p);
    }
    if (order.size() != count)
        return false;
    // The list is changed only now that order is complete, so each earlier return leaves it as it
    // was. Positions in order start at 0 and rows at 1.
    for (int row = 1; row <= count; ++row)
        model->setRecordLocation(row, order.at(row - 1));
    model->setRecordAlignment();
    return true;
}

// The set is closed (for another that may still fail to open or be made, or because it
// could no longer be read): the title no longer names it.
void MainWindow::showClosedTitle()
{
    // Does nothing while a set is open or when the title already names none; clearing dataFilePath
    // is the caller's part.
    if (dataFilePath.isEmpty() && !curFile.isEmpty())
        setCurrentFile();
}

// The title and the recent files both follow dataFilePath, which must be set or cleared before the
// call; fileState picks the wording for a data file or a partial one.
void MainWindow::setCurrentFile()
{
    curFile = dataFilePath;
    setWindowModified(false);
    if (!curFile.isEmpty()) {
        // Removed before it is put in front, so a file is listed once: with A, B, C listed,
        // opening C gives C, A, B.
        recentFiles.removeAll(curFile);
        recentFiles.prepend(curFile);
        updateRecentFileActions();
    }

    QString shown;
    QString kind;
    if (curFile.isEmpty()) {
        shown = QStringLiteral("Files not opened");
        kind = QStringLiteral("Data file");
    } else if (fileState == 2) {
        shown = QFileInfo(curFile).fileName() + QStringLiteral(" : ")
            + QFileInfo(partialFilePath).fileName();
        kind = QStringLiteral("Partial file");
        // Read only as the window has the set, not only as the file's permission says.
        if (!model->databaseWritable() || !QFileInfo(curFile).isWritable())
            kind += QStringLiteral(" [read only]");
    } else {
        shown = QFileInfo(curFile).fileName();
        kind = QStringLiteral("Data file");
        if (!model->databaseWritable())
            kind += QStringLiteral(" [read only]");
    }
    // The [*] is Qt's place for the modified mark, hidden while setWindowModified() is false. A
    // title can read refs.dat : part.prt - Partial file [read only]. Both texts go in by one arg()
    // call, so a file name that contains %2 is not replaced again.
    setWindowTitle(tr("%1[*] - %2").arg(shown, kind));
}
