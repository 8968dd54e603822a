#ifndef MAKEREFEXECUTEDIALOG_H
#define MAKEREFEXECUTEDIALOG_H

#include "makerefexecutedialogform.h"
#include "makerefrun.h"

#include <QDialog>
#include <QString>
#include <QVector>

class DataModel;

// Shows which format, folder, manuscript and result a reference-list run involves and
// carries the run out on OK. The manuscript is never written.
class MakeRefExecuteDialog : public QDialog, public Ui::MakeRefExecuteDialog
{
    Q_OBJECT

public:
    MakeRefExecuteDialog(DataModel* model, QString& manuscriptPath, int manuscriptKind,
        int codecIndex, bool listNumbered, QWidget* parent = nullptr);
    ~MakeRefExecuteDialog() override;

    // The format for repeated citations and the five method flags: sorting, citation by
    // number, list with number, group citation, repeated citation.
    void setOptions(QString& repeatedFormat, QVector<bool> options);

    int executeMakeRef();
    int execute1();
    int execute2();
    int execute3();
    void releaseModels();
    void writeLog(QString text);

    // The run's state (tests).
    MakeRefRun& run() { return state; }

public slots:
    void startMakeRef();
    void help();
    // While the run reads the manuscript: stops it, and the dialog closes once it has.
    void reject() override;

private:
    MakeRefRun state;
    bool running = false;
};

#endif
