#ifndef EDITSAMPLEFORMATDIALOG_H
#define EDITSAMPLEFORMATDIALOG_H

#include "ui_editsampleformatdialog.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class DataModel;

// The editor of the five sample list formats the sample chooser offers. The samples are
// held once for the process and stored in the settings file.
class EditSampleFormatDialog : public QDialog, public Ui::EditSampleFormatDialog
{
    Q_OBJECT

public:
    EditSampleFormatDialog(DataModel* model, QWidget* parent = nullptr);

    // The five samples: the defaults (true) or the stored ones with the defaults filled in.
    static QStringList readSettings(bool defaults);
    static void writeSettings();
    // The five samples as rich text that shows the commands as typed.
    static QStringList htmlFormats();
    static QString removeTags(QString text);

    void initializeFormat();
    // Runs the construction dialog on one command; empty when it was refused or cancelled.
    QString construct(QString command);

public slots:
    void format1();
    void format2();
    void format3();
    void format4();
    void format5();
    void setFormat();
    void setDefault();
    void help();

private:
    void constructSample(int index);
    QList<QLineEdit*> fields() const;

    DataModel* dataModel;
    // The samples as this dialog showed them.
    QStringList shownSamples;
};

#endif
