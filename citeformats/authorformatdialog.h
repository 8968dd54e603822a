#ifndef AUTHORFORMATDIALOG_H
#define AUTHORFORMATDIALOG_H

#include "authorformat.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class DataModel;

// The author citation format. The statics hold the one process-wide record and read and
// write it (settings group "authorFormat"); until the editor is written, running it tells
// the user that the command is not available yet.
class AuthorFormatDialog : public QDialog
{
    Q_OBJECT

public:
    AuthorFormatDialog(DataModel* model, QWidget* parent = nullptr);

    // The record, loaded on first use from the settings file or the named format file.
    static tagAuthorFormat* format(const QString& file);
    static void readSettings(const QString& file);
    static void writeSettings(const QString& file);
    // citeCommand and citeEnclosure from formatNumber and the stored sample formats.
    static void setFormatCommand();
    // (command, enclosure) of one sample format: "(A, Y)" gives "A, Y" and "(%1)".
    static QStringList splitFormat(QString text);
    // The record's part of the default setting: every stored field but noSpaceInName.
    static void setDefaultFormat();
    // Not loaded: the next use reads the settings file again (the editor's Cancel).
    static void clearReady();
    // The record back as at program start (tests).
    static void resetFormat();

    int exec() override;

private:
    DataModel* model;
};

#endif
