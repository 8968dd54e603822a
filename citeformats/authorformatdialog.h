#ifndef AUTHORFORMATDIALOG_H
#define AUTHORFORMATDIALOG_H

#include "authorformat.h"
#include "ui_authorformatdialog.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class DataModel;

// The author citation format. The statics hold the one process-wide record and read and
// write it (settings group "authorFormat"); the dialog edits the record in place.
class AuthorFormatDialog : public QDialog, public Ui::AuthorFormatDialog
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

    // Shows the record's current values.
    void initializeFormat();

public slots:
    void editFormat();
    void exchangeOption(bool on);
    void exchangeGroup();
    void setFormat();
    void setDefault();
    void help();
    // Cancel, Escape and the close box put the record back as the dialog showed it.
    void reject() override;

private:
    void showFormat();

    DataModel* model;
    tagAuthorFormat savedFormat;
    bool savedReady = false;
    bool shown = false;
};

#endif
