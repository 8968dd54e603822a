#include "plugindialog.h"

#include "messages.h"

PluginDialog::PluginDialog(QString, QString, QWidget* parent)
    : QDialog(parent)
{
}

int PluginDialog::start(QString, int)
{
    return 0;
}

tagPlugin PluginDialog::result() const
{
    return tagPlugin();
}

int PluginDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
