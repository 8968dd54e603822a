#ifndef PLUGINDIALOG_H
#define PLUGINDIALOG_H

#include "plugin.h"

#include <QDialog>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace Ui
{
class PluginDialog;
}

class Ui_PluginDialog
{
public:
    QVBoxLayout* vboxLayout = nullptr;
    QLabel* titleLabel = nullptr;
    QTableWidget* pluginWidget = nullptr;
    QCheckBox* optionBox = nullptr;
    // Names the plug-in files passed over and why; hidden when there are none.
    QLabel* passedOverLabel = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* helpButton = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class PluginDialog : public Ui_PluginDialog
{
};
} // namespace Ui

// Lets the user choose one plug-in of one kind: lists the acceptable plug-ins of the
// kind folder, remembers the chosen row per kind ("plugindisplay"/<kind>) and shows a
// plug-in's help page.
class PluginDialog : public QDialog
{
    Q_OBJECT

public:
    PluginDialog(const QString& caption, const QString& kind, QWidget* parent = nullptr);
    ~PluginDialog() override;

    // The number of listed plug-ins; 0 when none fits, -1 when the folder is missing.
    int start(const QString& kind, int mask);
    tagPlugin result() const;

    static bool appropriatePlugin(int value, int mask);

    // Runs the dialog; a test sets a handler that answers in place of the modal loop
    // (null restores it). Without one it runs through DialogRunner, the shared seam.
    using RunHandler = std::function<int(PluginDialog&)>;
    static void setRunHandler(RunHandler handler);
    int execute();

    QTableWidget* table() const;
    QCheckBox* optionCheckBox() const;
    QLabel* passedOverLabel() const;
    // The plug-in files of the kind folder that were refused, each "file: why".
    QStringList passedOver() const { return refused; }
    // The sentence that names them, for the dialog and for the message when none is left.
    static QString passedOverText(const QStringList& refused);

public slots:
    void select();
    void select(int row, int column);
    void help();

private:
    int loadPlugins(const QString& kind, int mask);
    void setPluginWidget(int count);
    QString getRealPluginName() const;
    void setupTable();

    Ui::PluginDialog* ui;
    int mask = 0;
    QString kind;
    int row = 0;
    QDir folder;
    QVector<tagPluginFunction> rows;
    QStringList refused;
    QString path;
    QString setting;
    int value = 0;
    bool showOption = false;
    QString helpKind;
};

#endif
