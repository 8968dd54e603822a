#ifndef TEXTEXTPARSE_H
#define TEXTEXTPARSE_H

#include "textparse.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

class DataModel;

// Finds the citation marks of a TeX manuscript: the keys of each tied cite command
// "~\cite{key, key}". A key is a UID of a record of the open data file, or "file: n", a
// data-file name and a physical record number. Each key is a citation group of its own,
// and the ranges of a command's keys together cover the command from its tilde to its
// "}". A command is read only when every key of it resolves; otherwise it stays as
// written and is listed by unresolvedCommands().
class TeXTextParse
{
public:
    TeXTextParse(DataModel* model, const QString& text);
    // The same with the set name of the open data file given directly; model may be null
    // (then no UID resolves).
    TeXTextParse(const QString& dataFileName, DataModel* model, const QString& text);

    // Always 0.
    int parse();
    QVector<tagRecordPosition> recordPositions() const { return marks; }
    QStringList dataFileList() const { return dataFiles; }
    // The commands left as written because a key did not resolve, each as written.
    QStringList unresolvedCommands() const { return unresolved; }

private:
    int findMarker(int from);
    int getPos(QString& key);
    int setFileName(QString name);
    void recposClear();
    bool readKey(const QString& key, int start, int end);

    DataModel* model = nullptr;
    QStringList dataFiles;
    // Upper-cased name to its first place in dataFiles.
    QHash<QString, int> fileIndex;
    QVector<tagRecordPosition> marks;
    tagRecordPosition current;
    QString text;
    QStringList unresolved;
};

#endif
