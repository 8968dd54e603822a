#ifndef LINKOPTIONDIALOG_H
#define LINKOPTIONDIALOG_H

#include <QDialog>
#include <QString>

// The link options of the open data file. Until it is written, running it tells the
// user that the command is not available yet.
class LinkOptionDialog : public QDialog
{
    Q_OBJECT

public:
    LinkOptionDialog(QString dataFilePath, QWidget* parent = nullptr);
    static bool enableButton();

    int exec() override;
};

#endif
