#ifndef BUILDINDEXDIALOG_H
#define BUILDINDEXDIALOG_H

#include <QDialog>
#include <QVector>

class DataModel;
class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

class Ui_BuildIndexDialog
{
public:
    QLabel* label;
    QGroupBox* groupBox;
    QCheckBox* authorBox;
    QCheckBox* keywordBox;
    QCheckBox* verifyBox;
    QCheckBox* useUidBox;
    QProgressBar* progressBar;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class BuildIndexDialog : public Ui_BuildIndexDialog
{
};
} // namespace Ui

// Throws the index away and files the keys of every record of the list again, for the
// index kinds ticked. The rebuild runs to its end once started.
class BuildIndexDialog : public QDialog, public Ui::BuildIndexDialog
{
    Q_OBJECT

public:
    BuildIndexDialog(DataModel* model, QWidget* parent = nullptr);
    // True when every record's keys were filed.
    bool result() const { return rebuilt; }

public slots:
    void build();
    void help();

private:
    QVector<bool> setHeader();
    // After the chosen kinds filled the index: the largest choices among them whose keys
    // fit, found by trial builds, as text for the user.
    QString kindsThatFit(const QVector<bool>& options);

    DataModel* model;
    QWidget* parentWindow;
    bool rebuilt = false;
    int indexKinds = 0;
};

#endif
