#ifndef FIELDSEPARATORDIALOG_H
#define FIELDSEPARATORDIALOG_H

#include "ui_fieldseparatordialog.h"

#include <QDialog>
#include <QString>

// Edits the four field separators: OK puts them in force and stores them under
// "setting/fieldSeparator" (author, title, source, any fields).
class FieldSeparatorDialog : public QDialog, public Ui::FieldSeparatorDialog
{
    Q_OBJECT

public:
    explicit FieldSeparatorDialog(QWidget* parent = nullptr);

    // 1 author, 2 title, 3 source, any other kind the separator for any fields.
    QString separator(int kind) const;

public slots:
    void setFieldSeparator();
    void help();

private:
    // Puts the separators the file holds now in force and takes them as this dialog's.
    void takeStored();

    QString authorSeparator;
    QString titleSeparator;
    QString sourceSeparator;
    QString anySeparator;
};

#endif
