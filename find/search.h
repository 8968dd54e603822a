#ifndef SEARCH_H
#define SEARCH_H

#include "searchengine.h"

#include <QDialog>
#include <QString>

class DataModel;
class QProgressBar;

// The find engine as the find dialogs use it: never shown, a child of the calling dialog,
// which gets its progress bar moved and its message boxes. The work is SearchEngine's.
class Search : public QDialog
{
    Q_OBJECT

public:
    Search(DataModel* model, QProgressBar* progressBar, QDialog* parentDialog);

    void setParameters(
        bool narrow, Qt::CaseSensitivity sensitivity, bool wholeWord, bool regularExpression);
    int execSearch(const QString& command, bool single);
    int checkCommand(const QString& command);
    QString highlighterPattern() const;
    // Records of the last find that a pattern could not search to the end.
    int unfinishedRecords() const;
    static QString unfinishedText(int count);
    // Tells the user about those records, when there are any.
    void reportUnfinished();
    int execReplace(int item, const QString& find, const QString& replacement, bool selectedOnly);
    const ReplaceReport& replaceReport() const;
    // Asked between two records of a replace run (SearchEngine::onStep).
    void setStepCheck(std::function<bool(int)> check);
    void confirmCommandError(int code, const QString& detail = QString());
    // The message shown for a command error code.
    static QString commandErrorText(int code, const QString& detail = QString());

    bool find(find_node* node);
    bool value(find_leaf* leaf);
    static bool checkLogics(find_node* node);

private:
    DataModel* model = nullptr;
    QProgressBar* progressBar = nullptr;
    QDialog* parentDialog = nullptr;
    SearchEngine engine;
};

#endif
