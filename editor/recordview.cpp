/*
 * Builds and runs the window that edits one record: fields mapped to the columns of the model's
 * current row, with menus, toolbars and find highlighting around them. Data comes in from the
 * model through the mapper and RecordDelegate; a changed group or remark goes back at once through
 * recordDataChanged, which the delegate passes to the mapper. The switches for the optional fields
 * are held in members, mirrored in checkable actions and saved one by one. Editing commands go to
 * the field in use, and requests that concern the surroundings of the window leave it as signals.
 */
#include "recordview.h"

#include "addin.h"
#include "datamodel.h"
#include "helpbrowser.h"
#include "highlighter.h"
#include "recorddelegate.h"
#include "remarkdialog.h"
#include "settings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDataWidgetMapper>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollArea>
#include <QToolBar>
#include <QUrl>
#include <QtMath>

// The order matters: the form comes first since the actions use its buttons, then the actions,
// then the menus and toolbars that hold them. The boxes are filled before the mapper fills the
// fields, and index names the row shown at the end.
RecordView::RecordView(DataModel* model, QString& programFolder, bool showToolBar,
    bool showAddinToolBar, const QModelIndex& index, QWidget* parent)
    : QMainWindow(parent)
    , model(model)
    , programFolder(programFolder)
{
    setupUi(this);
    // The fields scroll when the editor gets less room than they want (a small screen), so
    // that the window holding it never grows beyond the screen.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("fieldScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // takeCentralWidget() releases the form without deleting it and the scroll area becomes its
    // owner; centralwidget still points to it afterwards.
    scroll->setWidget(takeCentralWidget());
    setCentralWidget(scroll);
    setAcceptDrops(true);
    connect(commentLinkButton, &QAbstractButton::clicked, this, &RecordView::changeRecordDisplay);
    connect(noteLinkButton, &QAbstractButton::clicked, this, &RecordView::changeRecordDisplay);
    createActions();
    createMenus();
    createToolBars();
    readSettings();
    showListAct->setChecked(showList);
    showRemarkAct->setChecked(showRemark);
    showMemoAct->setChecked(showMemo);
    showUidAct->setChecked(showUid);
    // Each highlighter belongs to the document it is made for, and the list is how setPattern()
    // reaches them. Until a pattern is set they mark nothing in record text.
    for (DataEdit* edit : { authorEdit, titleEdit, sourceEdit, yearEdit, keywordsEdit, commentEdit,
             listEdit, memoEdit, noteEdit, uidEdit })
        highlighters << new Highlighter(edit->document());
    // Runs after createToolBars(), which enables undo, redo, cut and paste in a writable database:
    // with no edit and no selection yet they start disabled.
    copyPossible(false);
    redoPossible(false);
    undoPossible(false);

    // The entries must be there before the mapper runs, because RecordDelegate finds the group by
    // comparing the first character of each entry.
    for (int type = 0; type < 10; ++type)
        groupBox->addItem(model->groupString(type));
    groupBox->setCurrentIndex(0);
    remarkBox->addItems(RemarkDialog::getRemarks());
    // Typing stops where a record's remark is full.
    RemarkDialog::holdToRemarkCapacity(remarkBox->lineEdit());

    delegate = new RecordDelegate(this);
    mapper = new QDataWidgetMapper(this);
    mapper->setModel(model);
    mapper->setItemDelegate(delegate);
    // The numbers are model columns. RecordDelegate::setEditorData() treats 8 and 9 in its own
    // way, so a change of these two has to be made there as well.
    mapper->addMapping(dateEdit, 0);
    mapper->addMapping(authorEdit, 1);
    mapper->addMapping(listEdit, 7);
    mapper->addMapping(titleEdit, 2);
    mapper->addMapping(sourceEdit, 3);
    mapper->addMapping(yearEdit, 4);
    mapper->addMapping(keywordsEdit, 5);
    mapper->addMapping(commentEdit, 6);
    mapper->addMapping(groupBox, 8);
    // The line edit inside the box is mapped, not the box, so a commit of the remark has to name
    // the line edit too.
    mapper->addMapping(remarkBox->lineEdit(), 9);
    mapper->addMapping(memoEdit, 10);
    mapper->addMapping(uidEdit, 12);
    mapper->addMapping(noteEdit, 11);
    // Fills the fields before the group and remark signals are connected, so this first filling
    // commits nothing back to the model.
    mapper->toFirst();

    connect(abortListButton, &QAbstractButton::clicked, this, &RecordView::abortList);
    connect(newButton, &QAbstractButton::clicked, this, &RecordView::newRecord);
    connect(forwardButton, &QAbstractButton::clicked, this, &RecordView::goForward);
    connect(backwardButton, &QAbstractButton::clicked, this, &RecordView::goBackward);
    connect(saveButton, &QAbstractButton::clicked, this, &RecordView::updateRecord);
    connect(exitButton, &QAbstractButton::clicked, this, &RecordView::hideRecordView);
    connect(model, &DataModel::fieldOverflow, this, &RecordView::overflowWarning);
    connect(groupBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &RecordView::groupChanged);
    // activated and textEdited follow the user alone, so filling the remark from the model does
    // not commit it. currentIndexChanged, used for the group above, also fires when code sets the
    // index.
    connect(remarkBox, QOverload<int>::of(&QComboBox::activated), this,
        QOverload<int>::of(&RecordView::remarkChanged));
    connect(remarkBox->lineEdit(), &QLineEdit::textEdited, this,
        QOverload<const QString&>::of(&RecordView::remarkChanged));
    // The delegate's commitData signal is what the mapper listens to: emitting recordDataChanged
    // with a mapped widget writes that one field to the model.
    connect(this, &RecordView::recordDataChanged, delegate, &QAbstractItemDelegate::commitData);
    connect(this, &RecordView::rowChanged, mapper, &QDataWidgetMapper::setCurrentModelIndex);

    // The number and ID show five digits whole at any font the editor is given.
    for (DataEdit* field : centralwidget->findChildren<DataEdit*>()) {
        if (field != numberEdit && field != idEdit)
            field->installEventFilter(this);
    }
    for (DataEdit* field : { numberEdit, idEdit }) {
        // The filter for the fields goes in after the mapper has installed the delegate as one. Qt
        // asks the filter installed last first, so this window sees Esc before the delegate does.
        field->installEventFilter(this);
        sizeNumberField(field);
    }
    // The window starts with the Comment pane; Note and Comment share the place and are never
    // shown together by showNotePane().
    showNotePane(false);
    mapper->setCurrentModelIndex(index);
    setToolBar(showToolBar, showAddinToolBar);
}

// Makes an action owned by the window. The caller connects it; a null icon or an empty tip is left
// out, so a tip without an icon needs nullptr in between.
QAction* RecordView::action(const QString& text, const char* icon, const QString& tip)
{
    auto* a = new QAction(text, this);
    if (icon != nullptr)
        a->setIcon(QIcon(QLatin1String(icon)));
    if (!tip.isEmpty())
        a->setStatusTip(tip);
    return a;
}

void RecordView::createActions()
{
    newRecordAct = action(tr("&New record"), ":/images/newrecord.png", tr("Input a new record"));
    connect(newRecordAct, &QAction::triggered, this, &RecordView::newRecord);
    eraseRecordAct = action(tr("&Erase data in this record..."));
    connect(eraseRecordAct, &QAction::triggered, this, &RecordView::eraseRecord);
    copyRecordAct = action(tr("&Copy this record"));
    connect(copyRecordAct, &QAction::triggered, this, &RecordView::copyRecord);
    pasteRecordAct = action(tr("&Paste a record"));
    connect(pasteRecordAct, &QAction::triggered, this, &RecordView::pasteRecord);
    exitAct = action(tr("E&xit..."), ":/images/exit.png", tr("Exit record window"));
    // Goes through the button, so menu, toolbar and button all end in hideRecordView(), and a
    // disabled button blocks the action as well.
    connect(exitAct, &QAction::triggered, exitButton, &QAbstractButton::click);
    // From the keyboard: Esc in the editor's fields goes back to the record list, which
    // Return on a record left for the first field.
    backToListAct
        = action(tr("Back to the record &list"), nullptr, tr("Go back to the record list"));
    backToListAct->setShortcut(QKeySequence(Qt::Key_Escape));
    backToListAct->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut works only for an action that has been added to a widget; the context set above
    // then extends it to the widgets inside this window. Esc in a field is taken earlier, in
    // eventFilter().
    addAction(backToListAct);
    connect(backToListAct, &QAction::triggered, this, &RecordView::returnToList);
    showListAct = action(tr("Show List"));
    showListAct->setCheckable(true);
    connect(showListAct, &QAction::triggered, this, &RecordView::setShowList);
    showRemarkAct = action(tr("Show &Remark"));
    showRemarkAct->setCheckable(true);
    connect(showRemarkAct, &QAction::triggered, this, &RecordView::setShowRemark);
    showMemoAct = action(tr("Show &Memo"));
    showMemoAct->setCheckable(true);
    connect(showMemoAct, &QAction::triggered, this, &RecordView::setShowMemo);
    showUidAct = action(tr("Show &UID"));
    showUidAct->setCheckable(true);
    connect(showUidAct, &QAction::triggered, this, &RecordView::setShowUid);
    floatingAct = action(tr("&Toggle docked <-> floating"));
    connect(floatingAct, &QAction::triggered, this, &RecordView::alterFloating);
    undoAct = action(tr("Undo(Ctrl+Z)"), ":/images/undo.png", tr("Undo editing"));
    undoAct->setShortcut(QKeySequence(tr("Ctrl+Z")));
    connect(undoAct, &QAction::triggered, this, &RecordView::undo);
    redoAct = action(tr("Redo"), ":/images/redo.png", tr("&Redo editing"));
    connect(redoAct, &QAction::triggered, this, &RecordView::redo);
    cutAct = action(
        tr("Cut(Ctrl+X)"), ":/images/cut.png", tr("Cut the current selection to the clipboard"));
    cutAct->setShortcut(QKeySequence(tr("Ctrl+X")));
    connect(cutAct, &QAction::triggered, this, &RecordView::cut);
    copyAct = action(
        tr("Copy(Ctrl+C)"), ":/images/copy.png", tr("Copy the current selection to the clipboard"));
    copyAct->setShortcut(QKeySequence(tr("Ctrl+C")));
    connect(copyAct, &QAction::triggered, this, &RecordView::copy);
    pasteAct = action(tr("Paste(Ctrl+V)"), ":/images/paste.png",
        tr("Paste the clipboard to the current position"));
    pasteAct->setShortcut(QKeySequence(tr("Ctrl+V")));
    connect(pasteAct, &QAction::triggered, this, &RecordView::paste);
    // The editors handle their own editing keys; the window's shortcuts only serve the
    // menus and toolbars.
    for (QAction* a : { undoAct, cutAct, copyAct, pasteAct })
        a->setShortcutContext(Qt::WidgetShortcut);
    convertLetterAct = action(tr("E&xchange upper/lower"));
    connect(convertLetterAct, &QAction::triggered, this, &RecordView::convertLetter);
    fieldSeparatorAct = action(tr("&Field separators..."), nullptr, tr("Define field separators"));
    connect(fieldSeparatorAct, &QAction::triggered, this, &RecordView::fieldSeparators);
    userGroupAct = action(tr("&User-defined groups..."), nullptr,
        tr("Define group titles (used as user-defined groups)"));
    connect(userGroupAct, &QAction::triggered, this, &RecordView::userDefinedGroups);
    remarkStringAct = action(
        tr("&Remark string..."), nullptr, tr("Define remark strings used for Remark input"));
    connect(remarkStringAct, &QAction::triggered, this, &RecordView::enterRemark);
    dateInputAct = action(tr("&Date input"));
    connect(dateInputAct, &QAction::triggered, this, &RecordView::enterDate);
    editorInputAct = action(tr("&Editor input"));
    connect(editorInputAct, &QAction::triggered, this, &RecordView::enterEditor);
    listInputAct = action(tr("&List input"));
    connect(listInputAct, &QAction::triggered, this, &RecordView::alphabeticalList);
    bookInputAct = action(tr("&Book input"));
    connect(bookInputAct, &QAction::triggered, this, &RecordView::enterBook);
    pageInputAct = action(tr("&Page input"));
    connect(pageInputAct, &QAction::triggered, this, &RecordView::enterPage);
    locatePatternAct = action(
        tr("&Find in this record..."), ":/images/findinrec.png", tr("Find in this record"));
    connect(locatePatternAct, &QAction::triggered, this, &RecordView::locatePattern);
    selectAct = action(tr("&Select..."), ":/images/select.png", tr("Select the record"));
    connect(selectAct, &QAction::triggered, this, &RecordView::select);
    writeNumberAct = action(tr("&Write record number..."), ":/images/writenumber.png");
    connect(writeNumberAct, &QAction::triggered, this, &RecordView::writeNumber);
    showLinkAct = action(
        tr("Show &linked file/URL..."), ":/images/link.png", tr("Show linked file or URL"));
    registerLinkAct
        = action(tr("&Register link/URL..."), nullptr, tr("Register or delete linked files/URLs"));
    characterTableAct = action(tr("&Character table..."), ":/images/chartable.png");
    connect(characterTableAct, &QAction::triggered, this, &RecordView::characterTable);
    dictionaryAct = action(tr("&Dictionary..."), ":/images/dic.png");
    connect(dictionaryAct, &QAction::triggered, this, &RecordView::dictionary);
    checkDuplicationAct = action(tr("Check du&plication..."));
    connect(checkDuplicationAct, &QAction::triggered, this, &RecordView::checkDuplication);
    keyDefinitionAct = action(tr("Enter/Tab &key definition..."));
    connect(keyDefinitionAct, &QAction::triggered, this, &RecordView::keyDefinition);
    confirmSaveAct = action(tr("Confirm on &save..."), nullptr,
        tr("Confirm every time when data updating and saving is needed"));
    confirmSaveAct->setCheckable(true);
    connect(confirmSaveAct, &QAction::triggered, this, &RecordView::confirmSave);
    helpAct = action(tr("&Help..."), ":/images/help.png", tr("Show help information"));
    connect(helpAct, &QAction::triggered, this, &RecordView::help);
    createAddinActions();
}

// Makes the "show" and "update" actions, each only when its add-in has a non-empty second entry.
// value() gives an empty string for a list that is too short, so no length check is needed. An
// action that is not made leaves its icon size unset, and createToolBars() relies on that.
void RecordView::createAddinActions()
{
    QString function = QStringLiteral("show");
    QStringList addin = Addin::getAddin(function);
    if (!addin.value(1).isEmpty()) {
        const QIcon icon(addin.value(3));
        const QString text = tr("Show Web page for the current record");
        addinShowAct = new QAction(icon, text, this);
        addinShowAct->setStatusTip(text);
        // At most 80 by 16 pixels: a wide icon keeps its shape, as an icon of 160 by 32 comes out
        // as 80 by 16.
        showIconSize = icon.actualSize(QSize(80, 16));
        connect(addinShowAct, &QAction::triggered, this, &RecordView::addinShow);
    }
    function = QStringLiteral("update");
    addin = Addin::getAddin(function);
    if (!addin.value(1).isEmpty()) {
        const QIcon icon(addin.value(3));
        const QString text = tr("Update current record");
        addinUpdateAct = new QAction(icon, text, this);
        addinUpdateAct->setStatusTip(text);
        addinUpdateAct->setEnabled(model->databaseWritable());
        updateIconSize = icon.actualSize(QSize(80, 16));
        connect(addinUpdateAct, &QAction::triggered, this, &RecordView::addinUpdate);
    }
}

void RecordView::createMenus()
{
    // Keeps the menu bar inside this window on platforms such as macOS, where it would otherwise
    // move to the system's bar.
    menubar->setNativeMenuBar(false);
    recordMenu_ = menubar->addMenu(tr("Re&cord"));
    recordMenu_->addAction(newRecordAct);
    recordMenu_->addSeparator();
    recordMenu_->addActions({ eraseRecordAct, copyRecordAct, pasteRecordAct });
    recordMenu_->addSeparator();
    recordMenu_->addActions({ backToListAct, exitAct });
    // The Record, Edit and Tools menus work out what is enabled each time they open, so a change
    // of the database or the clipboard needs no signal here.
    connect(recordMenu_, &QMenu::aboutToShow, this, &RecordView::setRecordMenu);

    QMenu* display = menubar->addMenu(tr("Display"));
    display->addActions({ showListAct, showRemarkAct, showMemoAct, showUidAct });
    display->addSeparator();
    display->addAction(floatingAct);

    editMenu_ = menubar->addMenu(tr("&Edit"));
    editMenu_->addActions({ undoAct, redoAct, cutAct, copyAct, pasteAct, convertLetterAct });
    editMenu_->addSeparator();
    editMenu_->addActions({ fieldSeparatorAct, userGroupAct, remarkStringAct });
    editMenu_->addSeparator();
    editMenu_->addActions(
        { dateInputAct, editorInputAct, listInputAct, bookInputAct, pageInputAct });
    connect(editMenu_, &QMenu::aboutToShow, this, &RecordView::setEditMenu);

    menubar->addMenu(tr("Find"))->addAction(locatePatternAct);
    menubar->addMenu(tr("Select"))->addActions({ selectAct, writeNumberAct });

    toolMenu_ = menubar->addMenu(tr("Tools"));
    toolMenu_->addActions({ showLinkAct, registerLinkAct });
    toolMenu_->addSeparator();
    toolMenu_->addActions({ characterTableAct, dictionaryAct, checkDuplicationAct });
    toolMenu_->addSeparator();
    toolMenu_->addActions({ keyDefinitionAct, confirmSaveAct });
    connect(toolMenu_, &QMenu::aboutToShow, this, &RecordView::setToolMenu);

    menubar->addMenu(tr("Help"))->addAction(helpAct);
}

void RecordView::createToolBars()
{
    // Makes one standard toolbar and notes it in toolBarList, which setToolBar() goes through. The
    // object name is what QMainWindow uses to tell toolbars apart when it saves their state.
    auto bar = [this](const QString& title, const QList<QAction*>& actions) {
        QToolBar* toolBar = addToolBar(title);
        toolBar->setObjectName(title);
        toolBar->setIconSize(QSize(16, 16));
        toolBar->addActions(actions);
        toolBarList << toolBar;
    };
    bar(tr("Record"), { exitAct, newRecordAct });
    bar(tr("Edit"), { undoAct, redoAct, cutAct, copyAct, pasteAct });
    bar(tr("Control"),
        { locatePatternAct, selectAct, writeNumberAct, showLinkAct, characterTableAct,
            dictionaryAct });
    bar(tr("Help"), { helpAct });
    // In a read-only database the actions that change data are disabled; finding, copying and
    // selecting stay available.
    const bool writable = model->databaseWritable();
    for (QAction* a : { newRecordAct, undoAct, redoAct, cutAct, pasteAct, registerLinkAct,
             characterTableAct, dictionaryAct })
        a->setEnabled(writable);

    // A size of zero or less in either direction means there is no action or no icon to show, so
    // the action pointer is used only after this test.
    if (showIconSize.width() > 0 && showIconSize.height() > 0) {
        addinToolBar = addToolBar(tr("Addin"));
        addinToolBar->setObjectName(QStringLiteral("Addin"));
        addinToolBar->setIconSize(showIconSize);
        addinToolBar->addAction(addinShowAct);
    }
    if (updateIconSize.width() > 0 && updateIconSize.height() > 0) {
        // The bar may exist already from the "show" add-in; one bar serves both, and with both
        // present the size of the update icon applies.
        if (addinToolBar == nullptr) {
            addinToolBar = addToolBar(tr("Addin"));
            addinToolBar->setObjectName(QStringLiteral("Addin"));
        }
        addinToolBar->setIconSize(updateIconSize);
        addinToolBar->addAction(addinUpdateAct);
    }
    hasAddinToolBar = addinToolBar != nullptr;
}

// Values that were never saved take the defaults given here: the four optional fields hidden,
// Enter and Tab moving the focus, and saving confirmed. The constructor calls this before it ticks
// the actions.
void RecordView::readSettings()
{
    Settings settings;
    const QString group = QStringLiteral("record");
    showList = settings.read(group, QStringLiteral("showList"), false).toBool();
    showRemark = settings.read(group, QStringLiteral("showRemark"), false).toBool();
    showMemo = settings.read(group, QStringLiteral("showMemo"), false).toBool();
    showUid = settings.read(group, QStringLiteral("showUid"), false).toBool();
    enterDefinitionOn = settings.read(group, QStringLiteral("enterDefinition"), true).toBool();
    tabDefinitionOn = settings.read(group, QStringLiteral("tabDefinition"), true).toBool();
    // This switch is held by DataModel as a static value, so it applies to every record window and
    // not to this one alone.
    DataModel::setConfirmationNeeded(
        settings.read(group, QStringLiteral("confirmSave"), true).toBool());
}

// Stores the four display switches together. The key definitions and the save confirmation, which
// readSettings() also reads, are not written here.
void RecordView::writeSettings()
{
    Settings settings;
    const QString group = QStringLiteral("record");
    settings.write(group, QStringLiteral("showList"), showList);
    settings.write(group, QStringLiteral("showRemark"), showRemark);
    settings.write(group, QStringLiteral("showMemo"), showMemo);
    settings.write(group, QStringLiteral("showUid"), showUid);
}

void RecordView::writeSetting(const QString& key, bool value)
{
    // Only the switch the user changed: the others may have been changed elsewhere since.
    Settings settings;
    settings.write(QStringLiteral("record"), key, value);
}

bool RecordView::confirmationNeeded()
{
    return DataModel::confirmationNeeded();
}

// The add-in bar is not in toolBarList because it needs both switches: with showToolBar false it
// stays hidden whatever showAddinToolBar says.
void RecordView::setToolBar(bool showToolBar, bool showAddinToolBar)
{
    for (QToolBar* toolBar : toolBarList)
        toolBar->setVisible(showToolBar);
    if (addinToolBar != nullptr)
        addinToolBar->setVisible(showToolBar && showAddinToolBar);
}

// A new record needs only a writable database, whereas the other commands also depend on a record
// being shown.
void RecordView::setRecordMenu()
{
    const bool writable = model->databaseWritable();
    newRecordAct->setEnabled(writable);
    // Without a record shown there is nothing to erase, copy or paste into.
    eraseRecordAct->setEnabled(writable && recordShown);
    copyRecordAct->setEnabled(recordShown);
    // Clipboard content without text, such as an image alone, gives an empty string and leaves the
    // command disabled.
    pasteRecordAct->setEnabled(
        writable && recordShown && !QApplication::clipboard()->text().isEmpty());
}

// Runs as the menu opens and enables the changing commands by the database alone. Copy is not
// among them and keeps the state that copyPossible() gave it.
void RecordView::setEditMenu()
{
    const bool writable = model->databaseWritable();
    for (QAction* a : { undoAct, redoAct, cutAct, pasteAct, convertLetterAct, editorInputAct,
             bookInputAct, pageInputAct, remarkStringAct })
        a->setEnabled(writable);
    // Entering a date by hand is offered only while the file does not date its records itself;
    // updateActions() keeps the same rule.
    dateInputAct->setEnabled(writable && !model->fileAutoDate());
}

void RecordView::setToolMenu()
{
    const bool writable = model->databaseWritable();
    dictionaryAct->setEnabled(writable);
    checkDuplicationAct->setEnabled(writable);
    // The tick is read afresh because the value is shared and may have been changed from
    // elsewhere.
    confirmSaveAct->setChecked(confirmationNeeded());
}

// Switches the changing actions as a group. The record menu's erase, copy and paste commands are
// not touched, since setRecordMenu() sets them when that menu opens.
void RecordView::updateActions(bool enable)
{
    // Null when no update add-in is set up.
    if (addinUpdateAct != nullptr)
        addinUpdateAct->setEnabled(enable);
    for (QAction* a :
        { newRecordAct, undoAct, redoAct, cutAct, pasteAct, editorInputAct, bookInputAct,
            pageInputAct, remarkStringAct, registerLinkAct, characterTableAct, dictionaryAct })
        a->setEnabled(enable);
    dateInputAct->setEnabled(enable && !model->fileAutoDate());
}

// Paste and the upper/lower exchange follow the same flag as copy and cut.
void RecordView::copyPossible(bool possible)
{
    for (QAction* a : { copyAct, cutAct, pasteAct, convertLetterAct })
        a->setEnabled(possible);
}

void RecordView::undoPossible(bool possible)
{
    undoAct->setEnabled(possible);
}

void RecordView::redoPossible(bool possible)
{
    redoAct->setEnabled(possible);
}

// The setters of the optional fields work alike: show or hide the widgets, keep the value, tick
// the action and save that one key. setChecked() does not emit triggered, so ticking the action
// does not call the setter again.
void RecordView::setShowUid(bool show)
{
    uidLabel->setVisible(show);
    uidEdit->setVisible(show);
    showUid = show;
    showUidAct->setChecked(show);
    writeSetting(QStringLiteral("showUid"), showUid);
}

void RecordView::setShowMemo(bool show)
{
    memoLabel->setVisible(show);
    memoEdit->setVisible(show);
    showMemo = show;
    showMemoAct->setChecked(show);
    writeSetting(QStringLiteral("showMemo"), showMemo);
}

void RecordView::setShowRemark(bool show)
{
    remarkLabel->setVisible(show);
    remarkBox->setVisible(show);
    // The command that defines remark strings is of use only while the remark is shown, so it
    // follows the field; setDisplayFont() does the same.
    remarkStringAct->setEnabled(show);
    showRemark = show;
    showRemarkAct->setChecked(show);
    writeSetting(QStringLiteral("showRemark"), showRemark);
}

// This is the lasting choice: it changes showList and saves it. setListComplex() alone shows or
// hides the field for the moment.
void RecordView::setShowList(bool show)
{
    showList = show;
    setListComplex(show);
    writeSetting(QStringLiteral("showList"), showList);
}

// Shows or hides the List field with its label and its abort button and ticks the action to match.
// It leaves showList alone, so resetListEditor() can return to the user's choice.
void RecordView::setListComplex(bool on)
{
    listLabel->setVisible(on);
    listEdit->setVisible(on);
    abortListButton->setVisible(on);
    // The spacer fills what the field has in height beyond the button: a field of 100 pixels
    // beside a button of 24 gives 76. A field lower than the button gives 0 rather than a negative
    // height.
    if (on)
        listSpacer->changeSize(12, qMax(0, listEdit->height() - abortListButton->height()),
            QSizePolicy::Minimum, QSizePolicy::Expanding);
    else
        listSpacer->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    // A layout does not notice changeSize() on its spacers; without this call the old gap would
    // stay until something else caused a new layout.
    verticalLayout_3->invalidate();
    showListAct->setChecked(on);
}

// Tells whether a text field holds edits made since it was last filled. It relies on
// RecordDelegate::showItem() clearing the modified mark after each filling. The number and ID
// fields are not asked, as the mapper does not fill them.
bool RecordView::holdsTyping() const
{
    if (!recordShown)
        return false;
    // The group and the remark are taken as they change.
    for (const DataEdit* field : { dateEdit, authorEdit, listEdit, titleEdit, sourceEdit, yearEdit,
             keywordsEdit, commentEdit, memoEdit, noteEdit, uidEdit }) {
        if (field->document()->isModified())
            return true;
    }
    return false;
}

void RecordView::resetListEditor()
{
    // Undoes a temporary opening: with showList false, a field opened by enterList() is hidden
    // again.
    setListComplex(showList);
}

void RecordView::enterList()
{
    // isHidden() tells whether the field itself was hidden, even while the whole window is not on
    // screen. A field already open is left as it is, without taking the focus.
    if (!listEdit->isHidden())
        return;
    setListComplex(true);
    listEdit->setFocus();
}

// Unlike enterList(), moves the focus to the List field even when it is already open. Neither of
// them saves the opening as the user's choice.
void RecordView::alphabeticalList()
{
    setListComplex(true);
    listEdit->setFocus();
}

// Closing the field with its button is a lasting choice, so the setting goes off with it.
void RecordView::abortList()
{
    showList = false;
    setListComplex(false);
    writeSetting(QStringLiteral("showList"), showList);
}

// Shows the Note pane, or the Comment pane, and hides the other.
void RecordView::showNotePane(bool note)
{
    const auto policy = QSizePolicy::Minimum;
    QSpacerItem* shownTop = note ? noteTopSpacer : commentTopSpacer;
    QSpacerItem* shownBottom = note ? noteBottomSpacer : commentBottomSpacer;
    QSpacerItem* hiddenTop = note ? commentTopSpacer : noteTopSpacer;
    QSpacerItem* hiddenBottom = note ? commentBottomSpacer : noteBottomSpacer;
    // A hidden widget takes no room but its spacers would, so those of the hidden pane shrink to
    // nothing and those of the shown pane get their size back.
    hiddenTop->changeSize(0, 0, policy, policy);
    hiddenBottom->changeSize(0, 0, policy, policy);
    shownTop->changeSize(20, 10, policy, policy);
    shownBottom->changeSize(20, 40, policy, policy);
    for (QWidget* w : { static_cast<QWidget*>(commentLabel),
             static_cast<QWidget*>(commentLinkButton), static_cast<QWidget*>(commentEdit) })
        w->setVisible(!note);
    for (QWidget* w : { static_cast<QWidget*>(noteLabel), static_cast<QWidget*>(noteLinkButton),
             static_cast<QWidget*>(noteEdit) })
        w->setVisible(note);
    // Needed for the grid to take up the new spacer sizes.
    gridLayout->invalidate();
}

void RecordView::changeRecordDisplay()
{
    // A hidden Note means that Comment is shown now, so the value is also the pane to switch to.
    // The focus then follows the switch, since the field that had it may just have been hidden.
    const bool note = noteEdit->isHidden();
    showNotePane(note);
    if (note)
        noteEdit->setFocus();
    else
        commentEdit->setFocus();
}

// Sets the font of the whole form; the fields inherit it, and the number and ID fields are then
// sized anew through the FontChange event in eventFilter(). The display switches are applied again
// directly rather than through their setters, which would write the settings.
void RecordView::setDisplayFont(const QFont& font)
{
    centralwidget->setFont(font);
    remarkLabel->setVisible(showRemark);
    remarkBox->setVisible(showRemark);
    remarkStringAct->setEnabled(showRemark);
    uidLabel->setVisible(showUid);
    uidEdit->setVisible(showUid);
    setListComplex(showList);
    memoLabel->setVisible(showMemo);
    memoEdit->setVisible(showMemo);
}

// Watches the DataEdit fields for Esc, and the number and ID fields also for a new font. Only Esc
// without modifiers is consumed; a font change is passed on so that the field still handles it.
bool RecordView::eventFilter(QObject* watched, QEvent* event)
{
    // Esc in a field goes back to the record list (Record > Back to the record list).
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
        && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier
        && qobject_cast<DataEdit*>(watched) != nullptr) {
        emit returnToList();
        return true;
    }
    if (event->type() == QEvent::FontChange && (watched == numberEdit || watched == idEdit))
        sizeNumberField(static_cast<DataEdit*>(watched));
    return QMainWindow::eventFilter(watched, event);
}

// Room for "99999" (a set holds up to 30,000 records) inside the frame and the
// document's margins, on one line.
void RecordView::sizeNumberField(DataEdit* field)
{
    const QFontMetrics metrics(field->font());
    // Frame and document margin count on both sides: a frame of 1 and a margin of 4 make 2 * (1 +
    // 4) = 10 pixels.
    const int margins = 2 * (field->frameWidth() + qCeil(field->document()->documentMargin()));
    // The text's own layout rounds up and keeps a pixel for the cursor.
    const int width = metrics.horizontalAdvance(QStringLiteral("99999")) + margins + 4;
    // The document lays its line out with the font's leading: less height would leave the
    // field scrollable, the digits slipping out of sight at large sizes.
    const int height = qCeil(QFontMetricsF(field->font()).lineSpacing()) + margins;
    // With digits 35 pixels wide and margins of 10 the width needed is 49, giving a minimum of 49
    // and a maximum of 60. At 80 both become 80. The smaller floor belongs to the minimum, so it
    // never exceeds the maximum.
    field->setMinimumSize(qMax(40, width), qMax(20, height));
    field->setMaximumSize(qMax(60, width), qMax(24, height));
}

// Gives the pattern of a find to each highlighter, which marks its field anew at once. An empty
// pattern is ignored, so the marks of the last find stay.
void RecordView::setPattern(QString& pattern)
{
    if (pattern.isEmpty())
        return;
    for (Highlighter* highlighter : highlighters)
        highlighter->setPattern(pattern);
}

// Goes to the author field, the first one for typing, although the date is mapped to column 0.
void RecordView::moveToFirstField()
{
    authorEdit->setFocus(Qt::OtherFocusReason);
}

void RecordView::alterFloating()
{
    // The window does not dock or float itself; whoever holds it acts on the signal.
    emit toggleFloating();
}

// Returns the remark's line edit while the remark has the focus, else null. Both the box and its
// line edit are checked because Qt may name either as the focus widget.
QLineEdit* RecordView::remarkInUse() const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && (focus == remarkBox || focus == remarkBox->lineEdit())
        ? remarkBox->lineEdit()
        : nullptr;
}

// The remark is asked first here and in the four commands below: it is no QTextEdit, so
// currentEditor() could still name a text field used earlier and the command would change the
// wrong one. With neither in use nothing happens.
void RecordView::undo()
{
    if (QLineEdit* remark = remarkInUse())
        remark->undo();
    else if (QTextEdit* editor = delegate->currentEditor())
        editor->undo();
}

void RecordView::redo()
{
    if (QLineEdit* remark = remarkInUse())
        remark->redo();
    else if (QTextEdit* editor = delegate->currentEditor())
        editor->redo();
}

// Works on the selection of the field in use; without a selection nothing is cut.
void RecordView::cut()
{
    if (QLineEdit* remark = remarkInUse())
        remark->cut();
    else if (QTextEdit* editor = delegate->currentEditor())
        editor->cut();
}

void RecordView::copy()
{
    if (QLineEdit* remark = remarkInUse())
        remark->copy();
    else if (QTextEdit* editor = delegate->currentEditor())
        editor->copy();
}

// A remark takes pasted text only up to its maximum length, as it does typing.
void RecordView::paste()
{
    if (QLineEdit* remark = remarkInUse())
        remark->paste();
    else if (QTextEdit* editor = delegate->currentEditor())
        editor->paste();
}

// The index is not needed, since the commit reads the group from the box itself.
void RecordView::groupChanged(int)
{
    emit recordDataChanged(groupBox);
}

void RecordView::remarkChanged(int index)
{
    // A remark string kept from an older list may be longer than the box takes.
    // What the box takes but the record cannot hold (a typed tag costs more) is told when
    // the record takes it.
    if (remarkBox->itemText(index).size() > remarkBox->lineEdit()->maxLength())
        overflowWarning(9);
    // The mapper looks a commit up by its widget, and it knows the line edit, not the box around
    // it; naming the box would commit nothing.
    emit recordDataChanged(remarkBox->lineEdit());
}

// Called for each edit typed into the remark, so the model follows the typing and holdsTyping()
// has no need to ask this field.
void RecordView::remarkChanged(const QString&)
{
    emit recordDataChanged(remarkBox->lineEdit());
}

// Commits the memo at once, without waiting for the field to lose the focus.
void RecordView::memoChanged()
{
    emit recordDataChanged(memoEdit);
}

void RecordView::help()
{
    HelpBrowser::showPage(QStringLiteral("recordview.htm"));
}

void RecordView::dragEnterEvent(QDragEnterEvent* event)
{
    // Links go to the record shown; with none shown a drop is not taken.
    if (recordShown && (event->mimeData()->hasText() || event->mimeData()->hasUrls())) {
        // Asks for a copy even when the source proposes a move, so that the source does not remove
        // what was dragged.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

// Repeats the test of dragEnterEvent(), because the answer is asked for again while the pointer
// moves and recordShown may have changed by then.
void RecordView::dragMoveEvent(QDragMoveEvent* event)
{
    if (recordShown && (event->mimeData()->hasText() || event->mimeData()->hasUrls())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
}

void RecordView::dropEvent(QDropEvent* event)
{
    // Checked once more at the drop itself, since a link needs a record to belong to.
    if (!recordShown) {
        event->ignore();
        return;
    }
    if (event->mimeData()->hasUrls()) {
        // Each URL of the drop is sent on its own, in the order given, so dropping three files
        // emits enterLink three times.
        for (const QUrl& url : event->mimeData()->urls()) {
            QString path = url.toLocalFile();
            emit enterLink(path);
        }
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
