#ifndef LINKOPTIONDIALOG_H
#define LINKOPTIONDIALOG_H

#include <QDialog>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class Ui_LinkOptionDialog
{
public:
    QLabel* explanationLabel;
    QGroupBox* methodGroupBox;
    QRadioButton* uniqueFolderButton;
    QRadioButton* memoFieldButton;
    QGroupBox* linkGroupBox;
    QCheckBox* highlightLinkBox;
    QLabel* label_3;
    QGroupBox* namingGroupBox;
    QRadioButton* uniqueNameButton;
    QRadioButton* sameNameButton;
    QGroupBox* linkPathGroupBox;
    QLabel* label;
    QLineEdit* linkPathEdit;
    QLabel* linkLabel;
    QGroupBox* fileGroupBox;
    QRadioButton* preserveButton;
    QRadioButton* deleteButton;
    QRadioButton* confirmButton;
    QPushButton* okButton;
    QPushButton* defaultButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class LinkOptionDialog : public Ui_LinkOptionDialog
{
};
} // namespace Ui

// The link options, and the one place every other part of the program reads them from.
class LinkOptionDialog : public QDialog, public Ui::LinkOptionDialog
{
    Q_OBJECT

public:
    LinkOptionDialog(QString dataFilePath, QWidget* parent = nullptr);

    // Each reads the settings file at every call.
    static bool compatibleMode();
    static int deleteLinkedFile();
    static bool setUniqueName();
    static QString linkPath();
    // The running program's link-button option, read from the settings once per run.
    static bool enableButton();

public slots:
    void setDefault();
    void changeHighlightLink(bool on);
    void onUniqueFolderButton(bool on);
    void setOption();
    void help();
    void reject() override;

private:
    QString path;
    bool highlightOnOpening = false;
};

#endif
