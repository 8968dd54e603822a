#ifndef NUMBERFORMATDIALOG_H
#define NUMBERFORMATDIALOG_H

#include "numberformat.h"

#include <QDialog>
#include <QString>

// The number citation format. The statics hold the one process-wide record and read and
// write it (settings group "numberFormat"); until the editor is written, running it tells
// the user that the command is not available yet.
class NumberFormatDialog : public QDialog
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

    int exec() override;
};

#endif
