#ifndef COMBINEFINDDIALOG_H
#define COMBINEFINDDIALOG_H

#include <QDialog>
#include <QString>

class DataModel;

// Combines two stored find results. Until it is written, running it tells the
// user that the command is not available yet.
class CombineFindDialog : public QDialog
{
    Q_OBJECT

public:
    CombineFindDialog(DataModel* model, QWidget* parent = nullptr);
    int result() const;

    int exec() override;
};

#endif
