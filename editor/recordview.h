#ifndef RECORDVIEW_H
#define RECORDVIEW_H

#include "dataitems.h"
#include "recordviewform.h"

#include <QList>
#include <QMainWindow>
#include <QModelIndex>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

class DataModel;
class Highlighter;
class QAction;
class QDataWidgetMapper;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMenu;
class QToolBar;
class RecordDelegate;

// The record editor: a window of its own, with menus and toolbars, that the main window
// docks. It shows the record at the list's current row and edits it through the record
// model's edit buffer; it never writes the data file itself, except link lines into the
// memo of a record it does not show.
class RecordView : public QMainWindow, public Ui_RecordView
{
    Q_OBJECT

public:
    RecordView(DataModel* model, QString& programFolder, bool showToolBar, bool showAddinToolBar,
        const QModelIndex& index, QWidget* parent = nullptr);

    void setToolBar(bool showToolBar, bool showAddinToolBar);
    void updateActions(bool enable);
    void setDisplayFont(const QFont& font);
    void resetListEditor();
    void setPattern(QString& pattern);
    void moveToFirstField();
    bool enterDefinition() const { return enterDefinitionOn; }
    bool tabDefinition() const { return tabDefinitionOn; }
    // The confirm-on-save option, one value for the process that the record model keeps.
    static bool confirmationNeeded();
    RecordDelegate* recordDelegate() const { return delegate; }
    QDataWidgetMapper* recordMapper() const { return mapper; }
    QList<Highlighter*> recordHighlighters() const { return highlighters; }
    bool hasAddinToolbar() const { return hasAddinToolBar; }
    QList<QToolBar*> toolBars() const { return toolBarList; }

    // Record commands.
    void updateRecordView(int logical);
    // No record to show (every record of the list was deleted): the fields are emptied and
    // disabled until a row is shown again.
    void showNoRecord();
    // Binds the fields to the row their record stands in now (after a reset of the model,
    // which leaves them bound to none), without reading it: what they show, typed text
    // included, stays and goes on reaching the edit buffer.
    void bindRow(const QModelIndex& index);
    bool showsRecord() const { return recordShown; }
    // The ID of the record shown, 0 for a new record.
    int shownRecord() const { return currentPhysical; }
    // Typing a field holds that the model has not taken yet (a field's text is taken when
    // it loses the focus).
    bool holdsTyping() const;
    void copyItems(tagDataItems* record);
    QStringList prepareAddinUpdate();
    void setAddinUpdate(tagDataItems* received, QVector<bool> keep, bool newDate);
    bool setMemo(QStringList& lines, bool add, int logical);
    // The Memo as the editor shows it now, typing included.
    QString shownMemo() const;
    QString groupCode();
    // The folder of the shown record's linked files.
    QString linkFolder() const;

    // The menus, for the enabling handlers and for tests.
    QMenu* recordMenu() const { return recordMenu_; }
    QMenu* editMenu() const { return editMenu_; }
    QMenu* toolMenu() const { return toolMenu_; }

    QAction* newRecordAct;
    QAction* eraseRecordAct;
    QAction* copyRecordAct;
    QAction* pasteRecordAct;
    QAction* exitAct;
    QAction* backToListAct;
    QAction* showListAct;
    QAction* showRemarkAct;
    QAction* showMemoAct;
    QAction* showUidAct;
    QAction* floatingAct;
    QAction* undoAct;
    QAction* redoAct;
    QAction* cutAct;
    QAction* copyAct;
    QAction* pasteAct;
    QAction* convertLetterAct;
    QAction* fieldSeparatorAct;
    QAction* userGroupAct;
    QAction* remarkStringAct;
    QAction* dateInputAct;
    QAction* editorInputAct;
    QAction* listInputAct;
    QAction* bookInputAct;
    QAction* pageInputAct;
    QAction* locatePatternAct;
    QAction* selectAct;
    QAction* writeNumberAct;
    QAction* showLinkAct;
    QAction* registerLinkAct;
    QAction* characterTableAct;
    QAction* dictionaryAct;
    QAction* checkDuplicationAct;
    QAction* keyDefinitionAct;
    QAction* confirmSaveAct;
    QAction* helpAct;
    QAction* addinShowAct = nullptr;
    QAction* addinUpdateAct = nullptr;

signals:
    void newRecord();
    void goForward();
    void goBackward();
    void updateRecord();
    void hideRecordView();
    // Esc (Record > Back to the record list): the keyboard goes back to the list.
    void returnToList();
    void rowChanged(const QModelIndex& index);
    void recordDataChanged(QWidget* editor);
    void recordModified(DATAITEMS* record);
    void toggleFloating();
    void select();
    void writeNumber();
    void enterLink(QString& path);
    void addinShow();
    void addinUpdate();

public slots:
    void enterList();
    void memoChanged();
    void copyPossible(bool possible);
    void undoPossible(bool possible);
    void redoPossible(bool possible);
    void setFieldData(tagDataItems* record);
    void copyRecord();
    void pasteRecord();
    void eraseRecord();
    void checkDuplication();
    // Input helpers.
    void enterDate();
    void enterEditor();
    void enterBook();
    void enterPage();
    void convertLetter();
    QString convertString(QString& text, int type);
    void characterTable();
    void dictionary();
    void enterRemark();
    void userDefinedGroups();
    void keyDefinition();
    void confirmSave();
    void fieldSeparators();
    void locatePattern();
    void overflowWarning(int id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private slots:
    void changeRecordDisplay();
    void setRecordMenu();
    void setEditMenu();
    void setToolMenu();
    void setShowList(bool show);
    void setShowRemark(bool show);
    void setShowMemo(bool show);
    void setShowUid(bool show);
    void alterFloating();
    void undo();
    void redo();
    void cut();
    void copy();
    void paste();
    void alphabeticalList();
    void abortList();
    void groupChanged(int index);
    void remarkChanged(int index);
    void remarkChanged(const QString& text);
    void help();

private:
    // The overflow warning for stored item 0-12 (the date included).
    // dropped: what the user typed and the item does not keep, when known.
    void tellFieldOverflow(int item, const QString& dropped = QString());
    // The remark box's line edit while it has the keyboard: the editing commands act there,
    // not on the field edited before.
    QLineEdit* remarkInUse() const;
    void createActions();
    void createAddinActions();
    void createMenus();
    void createToolBars();
    void readSettings();
    void writeSettings();
    void writeSetting(const QString& key, bool value);
    void setListComplex(bool on);
    void sizeNumberField(DataEdit* field);
    void setRecordShown(bool shown);
    void showNotePane(bool note);
    void appendSeparatorText(DataEdit* editor, const QString& text);
    QAction* action(
        const QString& text, const char* icon = nullptr, const QString& tip = QString());

    DataModel* model;
    QString programFolder;
    RecordDelegate* delegate;
    QDataWidgetMapper* mapper;
    QList<Highlighter*> highlighters;
    QList<QToolBar*> toolBarList;
    QToolBar* addinToolBar = nullptr;
    QMenu* recordMenu_ = nullptr;
    QMenu* editMenu_ = nullptr;
    QMenu* toolMenu_ = nullptr;
    bool showList = false;
    bool showRemark = false;
    bool showMemo = false;
    bool showUid = false;
    bool enterDefinitionOn = true;
    bool tabDefinitionOn = true;
    int currentLogical = 0;
    int currentPhysical = 0;
    bool hasAddinToolBar = false;
    bool recordShown = true;
    QSize showIconSize;
    QSize updateIconSize;
};

#endif
