#ifndef SEARCHENGINE_H
#define SEARCHENGINE_H

#include "dataitems.h"
#include "searchtree.h"

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <functional>

class DataModel;

// What a replace run did beside the records it wrote.
struct ReplaceReport {
    int written = 0; // records stored with their new text
    int unreadable = 0; // records that could not be read, left alone
    int tooLong = 0; // records whose new text would not fit the item, left unchanged
    int refused = 0; // records the store would not write, left unchanged
    int indexFailed = 0; // records written whose index entries were not updated
    int unfinished = 0; // records the pattern could not search to the end, left unchanged
    int notGroup = 0; // records whose new group name names no group, left unchanged
    int indexFull = 0; // records written without all their index entries: the index is full
    bool stopped = false; // the user stopped the run between two records
    int notReached = 0; // records to be replaced that a stopped run did not reach, unchanged
    QString refusedWhy; // why the first refused record was refused
    // What the user is told of the index and the data file's room (StoreTally::report).
    QString storeTrouble;
    bool clean() const
    {
        return unreadable == 0 && tooLong == 0 && refused == 0 && indexFailed == 0
            && unfinished == 0 && notGroup == 0 && storeTrouble.isEmpty() && !stopped;
    }
};

// The find and replace engine without any widget: it parses a command, walks the records
// of the model and marks the ones that satisfy it. The find dialog class wraps it and
// hands it a progress bar, the wait cursor and its message boxes through the hooks.
class SearchEngine
{
public:
    // Codes the engine adds to those of the parser.
    enum Error { NotSimple = -5, NoOrdering = -11, InvalidPattern = -13 };
    // Backtracking steps one pattern may spend on one text before it counts as no match;
    // far below the regular-expression library's default, so no pattern can hang a run.
    enum { MatchLimit = 20000 };

    explicit SearchEngine(DataModel* model);
    SearchEngine(const SearchEngine&) = delete;
    SearchEngine& operator=(const SearchEngine&) = delete;

    void setParameters(
        bool narrow, Qt::CaseSensitivity sensitivity, bool wholeWord, bool regularExpression);
    // Number of records found, or -1 after a command error (reported through onError).
    int execSearch(const QString& command, bool single);
    // Parses and checks a command as execSearch would, without reading a record: 0, or -1
    // after the error was reported through onError.
    int checkCommand(const QString& command);
    QString highlighterPattern() const { return highlightPattern; }
    // Records of the last find on which a pattern ran into the step limit: they could not
    // be searched to the end, and the pattern counted there as no match.
    int unfinishedRecords() const { return unfinished; }
    // Number of records written; the rest is in replaceReport().
    int execReplace(int item, const QString& find, const QString& replacement, bool selectedOnly);
    const ReplaceReport& replaceReport() const { return report; }

    int lastError() const { return errorCode; }
    QString lastErrorDetail() const { return errorDetail; }

    bool find(const find_node* node);
    bool value(const find_leaf* leaf);
    bool regExpValue(
        const find_leaf* leaf, const QRegularExpression& pattern, const QRegularExpression& whole);
    static bool checkLogics(const find_node* node);

    // A user pattern under the match limit; invalid when the text is not a pattern.
    static QRegularExpression compilePattern(
        const QString& pattern, Qt::CaseSensitivity cs, bool whole = false);

    std::function<void(int)> onProgress;
    // Called between two records of a replace run with the number of records looked at;
    // false stops the run there: every record is left whole, old or new.
    std::function<bool(int)> onStep;
    std::function<void(bool)> onBusy;
    std::function<void(int, const QString&)> onError;

private:
    struct Compiled {
        QRegularExpression any;
        QRegularExpression whole;
    };

    void fail(int code, const QString& detail = QString());
    void failParse(const SearchTree& tree);
    bool compileLeaves(const find_node* node);
    QString leafPattern(const QString& value) const;
    QString itemText(int item);
    void progress(int i, int count);

    DataModel* model = nullptr;
    tagDataItems buffer;
    bool narrow = false;
    Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive;
    bool regularExpression = false;
    bool wholeWord = false;
    QString highlightPattern;
    QHash<const find_leaf*, Compiled> patterns;
    ReplaceReport report;
    // Set when a pattern ran into the step limit on the record being tested.
    bool limited = false;
    int unfinished = 0;
    int errorCode = 0;
    QString errorDetail;
};

#endif
