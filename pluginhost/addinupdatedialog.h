#ifndef ADDINUPDATEDIALOG_H
#define ADDINUPDATEDIALOG_H

#include <QDialog>
#include <QString>
#include <QVector>

// The options of updating the current record through the update add-in. Until it is written,
// running it tells the user that the command is not available yet.
class AddinUpdateDialog : public QDialog
{
    Q_OBJECT

public:
    AddinUpdateDialog(QWidget* parent = nullptr);
    QVector<bool> options() const;

    int exec() override;
};

#endif
