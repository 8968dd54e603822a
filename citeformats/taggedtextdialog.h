#ifndef TAGGEDTEXTDIALOG_H
#define TAGGEDTEXTDIALOG_H

#include "taggedtextformat.h"

#include <QDialog>
#include <QString>

// The tagged-text reading method. The statics hold the one process-wide format and read
// and write it (settings group "taggedTextFormat", in the settings file or a "*.tag"
// file); until the editor is written, running it tells the user that the command is not
// available yet.
class TaggedTextDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TaggedTextDialog(QWidget* parent = nullptr);

    // The format, loaded on first use from the settings file (empty name) or the named
    // format file; later calls return it as it is and look at no file.
    static tagTaggedTextFormat* format(const QString& file);
    // Loads the format; the settings file is read at most once per process, a format file
    // on every call. A missing key takes its default.
    static void readSettings(const QString& file);
    // Writes the 23 keys to the settings file (empty name) or the named format file.
    static void writeSettings(const QString& file);
    // The defaults of every key, the other slots empty; the format counts as loaded.
    static void setDefaultFormat();
    // The format back as at program start, not loaded (tests).
    static void resetFormat();

    int exec() override;
};

#endif
