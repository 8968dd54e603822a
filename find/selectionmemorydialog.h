#ifndef SELECTIONMEMORYDIALOG_H
#define SELECTIONMEMORYDIALOG_H

#include <QDialog>
#include <QString>

class DataModel;

// Lists, switches and creates selection memories. Until it is written, running it tells the
// user that the command is not available yet.
class SelectionMemoryDialog : public QDialog
{
    Q_OBJECT

public:
    SelectionMemoryDialog(DataModel* model, QWidget* parent = nullptr);

    int exec() override;
};

#endif
