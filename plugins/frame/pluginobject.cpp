#include "pluginobject.h"

#include "pluginframe.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QMetaMethod>
#include <QUrl>

PluginObject::PluginObject(QObject* parent)
    : QObject(parent)
{
}

void PluginObject::showMessage(const QString& title, const QString& text)
{
    if (isSignalConnected(QMetaMethod::fromSignal(&PluginObject::messageRequested))) {
        emit messageRequested(title, text);
        return;
    }
    QMessageBox::information(nullptr, title, text, QMessageBox::Ok);
}

PluginOptionDialog::PluginOptionDialog(
    const QString& kind, const QString& reportedName, QWidget* parent)
    : QDialog(parent)
    , kind(kind)
    , reportedName(reportedName)
{
}

void PluginOptionDialog::help()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(PluginFrame::helpPagePath(kind, reportedName)));
}
