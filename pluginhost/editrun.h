#ifndef EDITRUN_H
#define EDITRUN_H

#include "plugin.h"

#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <QString>
#include <QVector>

class DataModel;
class LongCommand;

// What one run of an edit plug-in did, by logical record number.
struct EditRunReport {
    bool loaded = false;
    QString refusal; // why the plug-in was not loaded, naming it
    int changed = 0;
    int unchanged = 0;
    // Records the plug-in gave back unchanged, with its reason, and records whose new
    // text would not fit into the item.
    QList<QPair<int, QString>> kept;
    QList<int> unread;
    QList<QPair<int, QString>> refused;
    // Files the plug-in found but could not place, with the record and the reason.
    QList<QPair<int, QString>> notPlaced;
    // Where files are that the plug-in began to move for a record whose store failed, or
    // whose move could not be finished, with the record.
    QList<QPair<int, QString>> filesWhere;
    bool indexFailed = false; // an index update failed for another reason than a full index
    int indexFull = 0; // records written without all their index entries: the index is full
    // What the user is told of the index and the data file's room (StoreTally::report).
    QString storeTrouble;
    // The user stopped the run before its end; the records not reached are unchanged.
    bool stopped = false;
    int notReached = 0;
};

// Runs an edit plug-in over records: each is read in full, handed to the plug-in, and
// written back only when its item changed and fits. A refused write leaves the record as
// it was and the run goes on.
class EditRun
{
    Q_DECLARE_TR_FUNCTIONS(EditRun)

public:
    // With a command, the window's events are handled between records and its Cancel
    // stops the run there.
    static EditRunReport run(DataModel* model, const tagPlugin& plugin, QString dataFile,
        QString settingsFolder, const QVector<short>& records, LongCommand* command = nullptr);
    // The closing message of a run.
    static QString reportText(const EditRunReport& report, const QString& pluginPath);
};

#endif
