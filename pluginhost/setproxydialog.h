#ifndef SETPROXYDIALOG_H
#define SETPROXYDIALOG_H

#include <QDialog>
#include <QString>

// The network settings of group "network". Until it is written, running it tells the
// user that the command is not available yet.
class SetProxyDialog : public QDialog
{
    Q_OBJECT

public:
    SetProxyDialog(QWidget* parent = nullptr);

    int exec() override;
};

#endif
