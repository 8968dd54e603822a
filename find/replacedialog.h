#ifndef REPLACEDIALOG_H
#define REPLACEDIALOG_H

#include <QDialog>
#include <QString>

class DataModel;

// Finds a string in one item of the records and replaces it. Until it is written, running it tells
// the user that the command is not available yet.
class ReplaceDialog : public QDialog
{
    Q_OBJECT

public:
    ReplaceDialog(DataModel* model, QWidget* parent = nullptr);

    int exec() override;
};

#endif
