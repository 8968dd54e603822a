#ifndef EDITAUTHORFORMATDIALOG_H
#define EDITAUTHORFORMATDIALOG_H

#include <QDialog>
#include <QString>
#include <QStringList>

class DataModel;

// The five sample citation formats ("(A, Y)" and so on), kept in the settings file under
// "sampleFormat/citeFormat". The statics load, store and check them; until the editor is
// written, running it tells the user that the command is not available yet.
class EditAuthorFormatDialog : public QDialog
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

    int exec() override;

private:
    DataModel* model;
};

#endif
