#ifndef MAKEREFDIALOG_H
#define MAKEREFDIALOG_H

#include "authorformat.h"
#include "listformat.h"
#include "makerefdialogform.h"
#include "numberformat.h"
#include "sortoption.h"

#include <QDialog>
#include <QString>
#include <QVector>

class DataModel;

// The method of a reference-list run (sorting, citation by number or author names, list
// numbering, group or repeated citation) and the four formats it uses, kept as one set in
// the settings file or in "*.fmt" format files. The formats belong to their own dialogs'
// process-wide stores; this dialog only points to them.
class MakeRefDialog : public QDialog, public Ui::MakeRefDialog
{
    Q_OBJECT

public:
    MakeRefDialog(const QString& programDataFolder, QWidget* parent = nullptr);

    void startMakeRef(DataModel* model, int currentRecord);
    // sorting, citation by number, list with number, group citation, repeated citation.
    QVector<bool> options() const;

    static QString formatForRepeatedCitation();
    static QString makeRefTitle();

public slots:
    // Reads the formats from file, or from the settings file as it is now when file is empty.
    void getFormat(QString file = QString());
    // The process's format records are read again from the file when next asked for.
    static void forgetFormats();
    void setFormat(QString file);
    void sortingOn(bool on);
    void sortingOff(bool on);
    void setNumbering(bool on);
    void setByAuthor(bool on);
    void setGroupCitation(bool on);
    void setRepeatFormat(bool on);
    void setOption();
    void setSort();
    void setCite();
    void setList();
    void importFormat();
    void copyFormat();
    void exportFormat();
    void setMakeRef();
    void help();
    // Cancel, Escape and the close box put the set back as the dialog showed it.
    void reject() override;

private:
    QString chooserFolder() const;
    void storeFolderSettings(const QString& chosenFile);
    bool writeFormatFile(const QString& target, QString* reason);
    void keepOpeningState();

    DataModel* model = nullptr;
    int currentRecord = 0;
    QString formatFolder;
    QString programDataFolder;
    tagSortOption* sortOptions = nullptr;
    tagNumberFormat* numberFormat = nullptr;
    tagAuthorFormat* authorFormat = nullptr;
    tagListFormat* listFormat = nullptr;
    bool sorting = true;
    bool citationByNumber = true;
    bool listWithNumber = true;
    bool groupCitation = false;
    bool repeatedCitation = false;

    // The set as it was shown on opening (and after a detail editor's own OK), for Cancel.
    struct OpeningState {
        bool kept = false;
        QString title;
        QString repeatedFormat;
        tagSortOption sortOptions;
        tagNumberFormat numberFormat;
        tagAuthorFormat authorFormat;
        tagListFormat listFormat;
    } opening;
};

#endif
