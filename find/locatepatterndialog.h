#ifndef LOCATEPATTERNDIALOG_H
#define LOCATEPATTERNDIALOG_H

#include <QDialog>
#include <QString>

// Asks for a pattern to highlight in the record editor. Until it is written, running it tells the
// user that the command is not available yet.
class LocatePatternDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LocatePatternDialog(QWidget* parent = nullptr);
    // The pattern typed.
    QString command() const;
    int exec() override;
};

#endif
