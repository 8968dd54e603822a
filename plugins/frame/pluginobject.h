#ifndef PLUGINOBJECT_H
#define PLUGINOBJECT_H

#include <QDialog>
#include <QObject>
#include <QString>

#include <memory>

class QCheckBox;
class QMessageBox;
class QWidget;

// The box every plug-in message is shown in, its text plain; made but not shown, for tests.
std::unique_ptr<QMessageBox> pluginMessageBox(
    QWidget* parent, const QString& title, const QString& text);
// Shows it, modal, over parent.
void showPluginMessage(QWidget* parent, const QString& title, const QString& text);

// The QObject base of every plug-in class. Every message box the plug-in shows goes
// through showMessage: when something is connected to messageRequested (a test, or a
// host that wants to show the box itself) the signal answers it; otherwise the box is
// shown, over parent. Called on a reading thread, the box is left to the GUI thread.
class PluginObject : public QObject
{
    Q_OBJECT

public:
    explicit PluginObject(QObject* parent = nullptr);

    void showMessage(const QString& title, const QString& text, QWidget* parent = nullptr);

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

// An option dialog of check boxes, one per option bit, in optional group boxes, over a
// row of OK, Cancel and Help. Box and group object names are the form's names.
class CheckOptionDialog : public PluginOptionDialog
{
    Q_OBJECT

public:
    struct Group {
        const char* objectName;
        QString title;
    };
    struct Box {
        const char* objectName;
        QString text;
        int bit; // the option value, such as 0x4
        int group; // index into the groups, -1 for none
    };

    CheckOptionDialog(const QString& kind, const QString& reportedName, const QString& title,
        const QList<Group>& groups, const QList<Box>& boxes, int optionBits, QWidget* parent);
    int result() const { return bits; }

public slots:
    void setOption();

private:
    QList<QPair<QCheckBox*, int>> checks;
    int bits;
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
