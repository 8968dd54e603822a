#ifndef LISTFORMATDIALOG_H
#define LISTFORMATDIALOG_H

#include "listformat.h"

#include <QDialog>
#include <QString>
#include <QStringList>

// The editor of the reference-list and text-export formats. Its statics hold the two
// process-wide list formats and read and write them, so callers need no dialog.
class ListFormatDialog : public QDialog
{
    Q_OBJECT

public:
    // Loads the active format from the settings file (empty file) or a format file.
    static void readSettings(const QString& file, const QString& category);
    // Stores the active format while it is loaded; other keys in the file stay.
    static void writeSettings(const QString& file, const QString& category);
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
    // Both records count as not loaded at the next loading step (the editor's Cancel).
    static void clearReady();
    // Both records, the category and the flags back as at program start (tests).
    static void resetFormats();
};

#endif
