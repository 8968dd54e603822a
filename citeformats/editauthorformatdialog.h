#ifndef EDITAUTHORFORMATDIALOG_H
#define EDITAUTHORFORMATDIALOG_H

#include "ui_editauthorformatdialog.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class DataModel;

// The five sample citation formats ("(A, Y)" and so on), kept in the settings file under
// "sampleFormat/citeFormat". The statics load, store and check them; the dialog edits them.
class EditAuthorFormatDialog : public QDialog, public Ui::EditAuthorFormatDialog
{
    Q_OBJECT

public:
    EditAuthorFormatDialog(DataModel* model, QWidget* parent = nullptr);

    // The five formats as stored (each missing one its default), or the five defaults.
    static QStringList readSettings(bool useDefaults);
    static void writeSettings();
    // Bits: 1 not enclosed, 2 empty, 4 no author letter, 8 braces unbalanced, 16 tags.
    static int checkFormatCommands(QString format);
    static QString errorString(int code);

    // The edits show the stored formats.
    void initializeFormat();

public slots:
    void setFormat();
    void setDefault();
    void help();

private:
    QList<QLineEdit*> edits() const;

    DataModel* model;
    // The samples as this dialog showed them.
    QStringList shownCommands;
};

#endif
