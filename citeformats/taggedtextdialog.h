#ifndef TAGGEDTEXTDIALOG_H
#define TAGGEDTEXTDIALOG_H

#include "taggedtextformat.h"
#include "ui_taggedtextdialog.h"

#include <QDialog>
#include <QString>

class DataModel;

// The tagged-text reading method. The statics hold the one process-wide format and read
// and write it (settings group "taggedTextFormat", in the settings file or a "*.tag"
// file); the dialog edits that format in place and exchanges it with "*.tag" files.
class TaggedTextDialog : public QDialog, public Ui::TaggedTextDialog
{
    Q_OBJECT

public:
    explicit TaggedTextDialog(QWidget* parent = nullptr);

    // Call once before the dialog is shown: loads the format and the folder settings and
    // shows them. The model is not used.
    void startTaggedText(DataModel* model, QString& programDataFolder);

    // The format, loaded on first use from the settings file (empty name) or the named
    // format file; later calls return it as it is and look at no file.
    static tagTaggedTextFormat* format(const QString& file);
    // Loads the format; the settings file is read at most once per process (the editor's
    // start reads it again when another window stored it since, unless this window changed
    // it), a format file on every call. A missing key takes its default.
    static void readSettings(const QString& file);
    // Writes the 23 keys to the settings file (empty name) or the named format file.
    static void writeSettings(const QString& file);
    // The defaults of every key, the other slots empty; the format counts as loaded.
    static void setDefaultFormat();
    // The format back as at program start, not loaded (tests).
    static void resetFormat();

public slots:
    void setDefault();
    void initializeFormat();
    void setFormat();
    void importFormat();
    void exportFormat();
    void help();
    // Cancel, Escape and the close box: the format goes back to what the dialog showed
    // when it opened.
    void reject() override;

private:
    // The form's values in a format record; false (and a message) when the separator
    // cannot be used.
    bool takeForm(tagTaggedTextFormat* taken);
    QString startFolder() const;
    // The tag edits with the slots they show.
    QList<QPair<QLineEdit*, int>> tagEdits() const;
    void writeFolderSettings();

    QString formatFolder;
    QString programDataFolder;

    tagTaggedTextFormat openedFormat;
    bool openedLoaded = false;
};

#endif
