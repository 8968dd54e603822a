#ifndef CONSTRUCTDIALOG_H
#define CONSTRUCTDIALOG_H

#include "formatstring.h"
#include "ui_constructdialog.h"

#include <QDialog>
#include <QString>
#include <QVector>

class DataModel;
class QKeyEvent;
class QListWidget;

// Builds one format command as a sequence of rows taken from the lists of items,
// symbols and tags and from typed literals, checks it with the format checker and
// rebuilds the command text from it.
class ConstructDialog : public QDialog, public Ui::ConstructDialog
{
    Q_OBJECT

public:
    // Kind marks of the sequence rows (a tag row adds its tag code to TagMark).
    enum { ItemMark = 0, SymbolMark = 1, LiteralMark = 3, TagMark = 128 };

    explicit ConstructDialog(QWidget* parent = nullptr);
    ~ConstructDialog() override;

    // Parses and checks the starting command and fills the lists; -1 when the command is
    // refused (the checker has said why) and the dialog must not be shown.
    int startConstruct(DataModel* model, QString& command);
    QString command() const { return commandString; }

public slots:
    void currentTab(int index);
    void addItem();
    void removeItem();
    void construct();
    void setFormat();
    void help();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showSequence(const QVector<tagFormatSequence>& elements);
    QVector<tagFormatSequence> setSequence() const;
    void appendRow(const QString& text, int mark);
    void markDroppedRows(int first, int last);
    int sourceMark(const QString& text) const;
    static void fillList(QListWidget* list, const QStringList& rows);

    QWidget* callerWidget;
    DataModel* dataModel = nullptr;
    FormatString* formatEngine = nullptr;
    QString commandString;
    QString startingCommand;
    // What the starting command's own sequence rebuilds to.
    QString startingBuilt;
    int currentKind = 0;
    QListWidget* currentList = nullptr;
};

#endif
