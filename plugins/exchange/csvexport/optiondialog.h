#ifndef OPTIONDIALOG_H
#define OPTIONDIALOG_H

#include "pluginobject.h"

#include <QStringList>
#include <QVector>

class CustomListWidget;
class QCheckBox;
class QCommandLinkButton;
class QKeyEvent;
class QLabel;
class QPushButton;
class QToolButton;

class Ui_OptionDialog
{
public:
    QLabel* label = nullptr;
    CustomListWidget* leftWidget = nullptr;
    QToolButton* addButton = nullptr;
    QToolButton* removeButton = nullptr;
    QCommandLinkButton* defaultButton = nullptr;
    QLabel* rightLabel = nullptr;
    CustomListWidget* rightWidget = nullptr;
    QCheckBox* exportFirstLineBox = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* helpButton = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

// The columns of a CSV export: every item name on the left, the chosen sequence on the
// right, filled with the arrow buttons or by dragging.
class OptionDialog : public PluginOptionDialog
{
    Q_OBJECT

public:
    OptionDialog(bool header, QStringList names, QVector<int> sequence, QWidget* parent);
    bool option() const;
    QVector<int> result() const;
    Ui_OptionDialog ui;

public slots:
    void setDefault();
    void addItem();
    void removeItem();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillRight(const QVector<int>& sequence);

    QStringList names;
};

#endif
