#ifndef FIELDSEPARATORDIALOG_H
#define FIELDSEPARATORDIALOG_H

#include <QDialog>
#include <QString>

// Shows and stores the four field separators. Until it is written, running it tells the user that
// the command is not available yet.
class FieldSeparatorDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FieldSeparatorDialog(QWidget* parent = nullptr);
    int exec() override;
};

#endif
