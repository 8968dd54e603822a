#ifndef LISTFORMATDIALOG_H
#define LISTFORMATDIALOG_H

#include "listformat.h"
#include "ui_listformatdialog.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class DataModel;
class QTableWidgetItem;
class QTextEdit;

// The editor of the reference-list and text-export formats. Its statics hold the two
// process-wide list formats and read and write them, so callers need no dialog.
class ListFormatDialog : public QDialog, public Ui::ListFormatDialog
{
    Q_OBJECT

public:
    ListFormatDialog(DataModel* model, QWidget* parent = nullptr);
    ~ListFormatDialog() override;

    // Edits the reference-list format, read from the settings file unless loaded.
    void startListFormat(int currentRecord, bool numbering);
    // Edits the text-export format, read from file (empty: the settings file) under
    // category (empty: "outputFormat").
    void startOutputFormat(int currentRecord, bool numbering, const QString& settingsFolder,
        const QString& file, const QString& category);

    // The logical numbers of the records in the two previews.
    int previewNumber() const { return previewRecord; }
    int exceptionNumber() const { return exceptionRecord; }

    // Loads the active format from the settings file (empty file) or a format file. A
    // format loaded from the settings file is read again when another window stored it
    // since, unless this window changed it.
    static void readSettings(const QString& file, const QString& category);
    // Stores the active format while it is loaded; other keys in the file stay. Over a
    // format another window stored in the settings file since this window read it, the
    // user is asked first: false when the other window's format is to stay (it becomes the
    // active format, and nothing is written).
    static bool writeSettings(const QString& file, const QString& category);
    // "listFormat" selects the reference-list format, anything else the export format;
    // the text becomes the key prefix of later reads and writes.
    static void setCategory(const QString& category);
    static tagListFormat* listFormat();
    static tagListFormat* outputFormat();

    // The eleven format commands a new format starts with, for alphabetical records and
    // for local-language records.
    static QStringList defaultCommands(bool localLanguage);
    // Every field to its default, both command lists to the default ones, loaded.
    static void setDefaultFormat(tagListFormat* format);
    // Both records count as not loaded at the next loading step.
    static void clearReady();
    // Both records, the category and the flags back as at program start (tests).
    static void resetFormats();
    // The record the editor and the reads and writes act on (null before any selection),
    // and the category that stands for an empty one.
    static tagListFormat* activeFormat();
    static QString currentCategoryName();
    // Makes the reference-list or the export record active without touching the category.
    static void selectFormat(bool referenceList);

public slots:
    void initializeFormat();
    void setDefault();
    void setFormat();
    void resetFormat();
    void setItem(QTableWidgetItem* item);
    void setFormatWidget(bool alphabetical);
    void renewFormatWidget(bool alphabetical);
    void exchangeOption(bool on);
    void exchangeGroup();
    void lineFeedSetting(bool on);
    void importFormat();
    void copyFormat();
    void exportFormat();
    void construct1();
    void construct2();
    void construct3();
    void example1();
    void example2();
    void example3();
    void setPreview();
    void setPreview2();
    void findNext();
    void help();
    // Cancel, Escape and the close box: the active record goes back to what it was when
    // the editor was first started.
    void reject() override;

private:
    void readFormat();
    void remember();
    void showPreview(int logical, QTextEdit* view);
    QStringList* shownCommands() const;
    int groupRow() const;
    QString constructed(const QString& command);
    QString example();
    // Import and Copy: a format file read into the export record.
    void loadFormatFile(const QString& caption, const QString& filter, const QString& category);
    QString chooserFolder() const;
    void storeFolderSettings();

    DataModel* dataModel;
    QWidget* callerWidget;
    QString settingsFolder;
    QString formatFolder;
    int previewRecord = 0;
    int exceptionRecord = 0;
    bool numbering = true;
    bool fileCommandsConnected = false;
    // The active record as the first start found it, for Cancel.
    tagListFormat* startedFormat = nullptr;
    tagListFormat startedCopy;
};

#endif
