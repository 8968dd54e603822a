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
    // compatible-mode copy, otherwise empty (standard mode, refusal or failure). memoRoom
    // (when not negative) is what the Memo can still take in front of its text: a line
    // longer than that is refused, naming why, before anything is copied, so that no line
    // the Memo holds is pushed out of it.
    static QString setLink(DataModel* model, QWidget* parent, const QString& dataFile,
        const QString& path, int logicalNumber, int memoRoom = -1);
    // The room a Memo of memo leaves for a line in front of it, in a field of capacity.
    static int memoRoom(const QString& memo, int capacity);
    // made (when given) tells whether the copy was made.
    static QString setStandardLink(QWidget* parent, const QString& dataFile, const QString& path,
        const QString& number, bool* made = nullptr);
    // A name the link folder already holds links nothing: the user is told, with the record
    // whose Memo names that file (model given).
    static QString setCompatibleLink(QWidget* parent, const QString& dataFile, const QString& path,
        const QString& number, bool* made = nullptr, int memoRoom = -1, DataModel* model = nullptr);
    static bool copyLinks(QWidget* parent, const QString& source, const QString& target);
    // The record (other than the one with physical number skipPhysical) whose Memo names
    // the file at path by a "Link:" line, looked for where the link viewer and Link update
    // look (the link folder, the set's folder, the data file's folder, the outside link
    // path), told as part of a sentence; empty when none does. A record that cannot be
    // read might name it: that is told too.
    static QString memoNaming(
        DataModel* model, const QString& dataFile, const QString& path, int skipPhysical = 0);
    static QString nextName(const QString& name);
    // Whether line fits the room the Memo has (tells why not, over parent, when not).
    static bool fitsMemo(QWidget* parent, const QString& line, int memoRoom);

public slots:
    void getFileName();
    void enterLink();
    void help();

private:
    QString linkText;
    QString startFolder;
};

#endif
