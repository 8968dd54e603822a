#ifndef NEWFILEDIALOG_H
#define NEWFILEDIALOG_H

#include <QDialog>
#include <QString>
#include <QVector>

class LineEdit;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class Ui_NewFileDialog
{
public:
    QLabel* label;
    QLabel* label_2;
    QLabel* label_3;
    QLineEdit* locationEdit;
    QLineEdit* fileNameEdit;
    LineEdit* commentEdit;
    QGroupBox* groupBox;
    QCheckBox* authorNameBox;
    QCheckBox* keywordBox;
    QCheckBox* verificationBox;
    QGroupBox* groupBox_2;
    QCheckBox* autoSortBox;
    QCheckBox* dateRenewalBox;
    QCheckBox* useUIDBox;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class NewFileDialog : public Ui_NewFileDialog
{
};
} // namespace Ui

// Describes a data file about to be created: its comment, the index kinds it keeps and
// three options. The six choices last for the rest of the process (not in the settings
// file), so the next new data file starts from the last confirmed ones.
class NewFileDialog : public QDialog, public Ui::NewFileDialog
{
    Q_OBJECT

public:
    // Characters of the comment the data file's header keeps.
    enum { CommentCapacity = 35 };

    explicit NewFileDialog(QWidget* parent = nullptr);

    // Author names, keywords, duplicate-check keys indexed; automatic sort, automatic
    // date, UID for the duplicate check.
    static QVector<bool> result();
    QString comment() const { return commentText; }

    static bool authorNameKey;
    static bool keywordKey;
    static bool verificationKey;
    static bool autoSort;
    static bool autoDate;
    static bool useUID;

public slots:
    void setHeader();
    void help();

private:
    QString commentText;
};

#endif
