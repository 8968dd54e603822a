#ifndef INDEXLISTUPDIALOG_H
#define INDEXLISTUPDIALOG_H

#include <QDialog>
#include <QString>
#include <QVector>

// The options of the index listing. Until it is written, running it tells the
// user that the command is not available yet.
class IndexListupDialog : public QDialog
{
    Q_OBJECT

public:
    IndexListupDialog(QWidget* parent = nullptr);
    static QVector<int> result();

    int exec() override;
};

#endif
