#ifndef GUIDEDFINDDIALOG_H
#define GUIDEDFINDDIALOG_H

#include <QDialog>
#include <QString>

class DataModel;

// The guided find dialog. Until it is written, running it tells the
// user that the command is not available yet.
class GuidedFindDialog : public QDialog
{
    Q_OBJECT

public:
    GuidedFindDialog(DataModel* model, QWidget* parent = nullptr);
    bool switchDialog() const;

    int exec() override;
};

#endif
