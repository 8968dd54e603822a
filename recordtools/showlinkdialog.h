#ifndef SHOWLINKDIALOG_H
#define SHOWLINKDIALOG_H

#include <QDialog>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class FileWidget;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class Ui_ShowLinkDialog
{
public:
    QLabel* fileTreeWidgetTitle;
    FileWidget* fileTreeWidget;
    QLabel* linkedFileWidgetTitle;
    QListWidget* linkedFileWidget;
    QPushButton* okButton;
    QPushButton* cancelButton;
    QPushButton* helpButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

namespace Ui
{
class ShowLinkDialog : public Ui_ShowLinkDialog
{
};
} // namespace Ui

// Shows what one record links to: the files of its own folder in the link folder and the
// file links and web addresses of its Memo. Files are opened, and deleted, only inside
// the folders the record's links belong to.
class ShowLinkDialog : public QDialog, public Ui::ShowLinkDialog
{
    Q_OBJECT

public:
    explicit ShowLinkDialog(QWidget* parent = nullptr);

    bool start(QString& associatedFolder, QString& baseName, int physicalNumber, QString& memo);
    // A window that may not write its data file changes no file: Delete is refused.
    void setReadOnly(bool on);
    // Tells why a file another record also links to may not be deleted (empty when none
    // does); without it only the folders decide.
    void setOtherUsers(std::function<QString(const QString& path)> check);
    bool readOnly() const { return onlyReading; }
    // The Memo lines of the links deleted in this run, as they stood in the Memo.
    QStringList getDeletedLinks() const { return deletedLinks; }

    bool showLink(const QUrl& url);
    QString locateLinkedItem(const QString& text) const;
    int showLinkedItems(const QStringList& texts);
    int focusedList() const { return focused; }
    QString uniqueFolder() const;

public slots:
    QString toFileOrUrl(QString line);
    void removeItem();
    void fileTreeSelected();
    void fileListSelected(QListWidgetItem* item = nullptr);
    void linkSelected();
    void showUniqueFolder();
    void finish(int exitCode, QProcess::ExitStatus status);
    void help();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Located {
        QString path; // as found, a symbolic link left unresolved
        QString folder; // the folder it was found in
        bool outside = false; // an absolute path outside every link folder
        QString throughLink; // the symbolic link on its way inside the set's folders
    };
    Located locate(const QString& text) const;
    QStringList searchFolders() const;
    QString linkOnWay(const QString& path, bool withLast = true) const;
    void refuseLinked(const QString& path, const QString& link);
    void removeMemoLink();
    void removeTreeEntry();
    // What another record says of path (or of a file inside the folder path): empty when
    // no other record names it.
    QString otherRecordsNaming(const QString& path) const;
    // Takes the entry at path away: to the desktop's trash, or, when there is none for it
    // and the user agrees, for good. False when it is still there.
    bool discard(const QString& path);
    void dropMemoItem(QListWidgetItem* item);

    int fileCount = 0;
    int focused = 0;
    QString fileManager;
    QString associated;
    QString uniqueFolderName;
    int recordNumber = 0;
    QString linkFolder;
    QStringList deletedLinks;
    bool onlyReading = false;
    std::function<QString(const QString&)> otherUsers;
};

#endif
