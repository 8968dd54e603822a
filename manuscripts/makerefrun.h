#ifndef MAKEREFRUN_H
#define MAKEREFRUN_H

#include "textparse.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

class DataModel;
class QFile;

// The state of one reference-list run over one manuscript, apart from its dialog, so
// that the steps can be driven and tested without the form.
class MakeRefRun
{
public:
    enum Kind { PlainText = 0, RichText = 1, Html = 2, TeX = 3 };

    MakeRefRun(DataModel* model, int manuscriptKind, int codecIndex);

    // Scans the manuscript read into manuscriptText (or manuscriptBytes) with the scanner
    // of its kind; on success the data-file list becomes the scanner's and the escape
    // positions are kept for the copy of the manuscript's fragments. Returns the marks.
    QVector<tagRecordPosition> textParse();
    // Copies the finished manuscript from source into target byte for byte; 0 when a read
    // or a write fails, 1 otherwise.
    int removeUnneededChar(QFile& source, QFile& target);

    DataModel* model = nullptr;
    int codecIndex = 0;
    int manuscriptKind = PlainText;
    QString manuscriptText;
    QByteArray manuscriptBytes;
    QStringList dataFileNames;
    QVector<DataModel*> dataModels;
    QVector<tagRecordPosition> recordPositions;
    // Positions of the first "#" of each doubled "#" of the manuscript: the copy of its
    // fragments drops them, nothing else does.
    QVector<int> deletePositions;
    int fontInsertOffset = 0;
    QList<QByteArray> fontEntries;
    int listInsertOffset = 0;
    bool sorting = false;
    bool citationByNumber = false;
    bool listWithNumber = false;
    bool groupCitation = false;
    bool repeatedCitation = false;
    QString repeatedFormat;
    int startNumber = 0;
};

#endif
