#ifndef MAKEREFCOMMAND_H
#define MAKEREFCOMMAND_H

#include <QString>
#include <QVector>

class DataModel;
class QWidget;

// The manuscript kinds of the reference-list command, decided by the file's suffix in any
// case: "rtf" 1, "html" or "htm" 2, "tex" 3, anything else 0. The kind is also the index
// of the chooser's file type.
int makeRefKind(const QString& path);

// One reference-list run on the chosen manuscript with the method of the method dialog;
// true when it succeeded.
bool runMakeRefExecution(DataModel* model, QString& manuscriptPath, int kind, int codecIndex,
    bool listNumbered, QString& repeatedFormat, const QVector<bool>& options, QWidget* parent);

#endif
