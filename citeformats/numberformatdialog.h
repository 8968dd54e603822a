#ifndef NUMBERFORMATDIALOG_H
#define NUMBERFORMATDIALOG_H

#include "numberformat.h"
#include "ui_numberformatdialog.h"

#include <QDialog>
#include <QString>

// The number citation format. The statics hold the one process-wide record and read and
// write it (settings group "numberFormat"); the dialog edits the record in place.
class NumberFormatDialog : public QDialog, public Ui::NumberFormatDialog
{
    Q_OBJECT

public:
    explicit NumberFormatDialog(QWidget* parent = nullptr);

    static tagNumberFormat* format(const QString& file);
    static void readSettings(const QString& file);
    static void writeSettings(const QString& file);
    // The record's part of the default setting; marks it loaded.
    static void setDefaultFormat();
    // Not loaded: the next use reads the settings file again (the editor's Cancel).
    static void clearReady();
    // The record back as at program start (tests).
    static void resetFormat();

    // Loads the record unless it is loaded, and shows it.
    void initializeFormat();

public slots:
    void setFormat();
    void setDefault();
    void help();
    // Cancel, Escape and the close box put the record back as the dialog showed it.
    void reject() override;

private:
    tagNumberFormat savedFormat;
    bool savedReady = false;
    bool shown = false;
};

#endif
