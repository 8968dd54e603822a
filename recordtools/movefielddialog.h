#ifndef MOVEFIELDDIALOG_H
#define MOVEFIELDDIALOG_H

#include <QDialog>
#include <QString>

class DataModel;

// Moves or exchanges the contents of two items of the selected records. Until it is written,
// running it tells the user that the command is not available yet.
class MoveFieldDialog : public QDialog
{
    Q_OBJECT

public:
    MoveFieldDialog(DataModel* model, QWidget* parent = nullptr);

    int exec() override;
};

#endif
