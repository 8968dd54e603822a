#ifndef ENTERLINKDIALOG_H
#define ENTERLINKDIALOG_H

#include <QDialog>
#include <QString>

class DataModel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

class Ui_EnterLinkDialog
{
public:
    QLabel* label;
    QLineEdit* fileEdit;
    QToolButton* fileButton;
    QGroupBox* fileGroupBox;
    QRadioButton* preserveButton;
    QRadioButton* deleteButton;
    QRadioButton* confirmButton;
    QGroupBox* nameGroupBox;
    QRadioButton* uniqueNameButton;
    QRadioButton* sameNameButton;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class EnterLinkDialog : public Ui_EnterLinkDialog
{
};
} // namespace Ui

// Asks for a file, folder or web address to link to the current record; setLink files it
// in the data file's link folder (or returns the Memo line it needs).
class EnterLinkDialog : public QDialog, public Ui::EnterLinkDialog
{
    Q_OBJECT

public:
    explicit EnterLinkDialog(QWidget* parent = nullptr);

    void startEnterLink(const QString& folder);
    QString link() const { return linkText; }

    // The text for the record's Memo item: a web address as given, the "Link:" line of a
    // compatible-mode copy, otherwise empty (standard mode, refusal or failure).
    static QString setLink(DataModel* model, QWidget* parent, const QString& dataFile,
        const QString& path, int logicalNumber);
    // made (when given) tells whether the copy was made.
    static QString setStandardLink(QWidget* parent, const QString& dataFile, const QString& path,
        const QString& number, bool* made = nullptr);
    static QString setCompatibleLink(QWidget* parent, const QString& dataFile, const QString& path,
        const QString& number, bool* made = nullptr);
    static bool copyLinks(QWidget* parent, const QString& source, const QString& target);
    // The record (other than the one with physical number skipPhysical) whose Memo names
    // the file at path by a "Link:" line, looked for where the link viewer and Link update
    // look (the link folder, the set's folder, the data file's folder, the outside link
    // path), told as part of a sentence; empty when none does. A record that cannot be
    // read might name it: that is told too.
    static QString memoNaming(
        DataModel* model, const QString& dataFile, const QString& path, int skipPhysical = 0);
    static QString nextName(const QString& name);

public slots:
    void getFileName();
    void enterLink();
    void help();

private:
    QString linkText;
    QString startFolder;
};

#endif
