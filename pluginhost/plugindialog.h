#ifndef PLUGINDIALOG_H
#define PLUGINDIALOG_H

#include "plugin.h"

#include <QDialog>
#include <QString>

// The plug-in chooser. Until it is written, running it tells the
// user that the command is not available yet.
class PluginDialog : public QDialog
{
    Q_OBJECT

public:
    PluginDialog(QString caption, QString kind, QWidget* parent = nullptr);
    int start(QString folder, int mask);
    tagPlugin result() const;

    int exec() override;
};

#endif
