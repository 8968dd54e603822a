#ifndef PLUGINOBJECT_H
#define PLUGINOBJECT_H

#include <QDialog>
#include <QObject>
#include <QString>

class QWidget;

// The QObject base of every plug-in class. Every message box the plug-in shows goes
// through showMessage: when something is connected to messageRequested (a test, or a
// host that wants to show the box itself) the signal answers it; otherwise the box is
// shown.
class PluginObject : public QObject
{
    Q_OBJECT

public:
    explicit PluginObject(QObject* parent = nullptr);

    void showMessage(const QString& title, const QString& text);

signals:
    void messageRequested(const QString& title, const QString& text);
};

// The base of an import or export plug-in's OptionDialog: Help opens the plug-in's own
// page with the desktop's browser as a file URL.
class PluginOptionDialog : public QDialog
{
    Q_OBJECT

public:
    PluginOptionDialog(const QString& kind, const QString& reportedName, QWidget* parent);

public slots:
    void help();

private:
    QString kind;
    QString reportedName;
};

// The import form of pluginOption: adopts bits, shows the dialog when asked (Cancel
// answers -1), runs setup and answers 2 x bits + 1.
template <typename Dialog, typename Setup>
int importPluginOption(bool showDialog, int optionBits, QWidget* parent, int* bits, Setup setup)
{
    *bits = optionBits;
    if (showDialog) {
        Dialog dialog(optionBits, parent);
        if (dialog.exec() != QDialog::Accepted)
            return -1;
        *bits = dialog.result();
    }
    setup();
    return 2 * *bits + 1;
}

#endif
