#ifndef SAMPLEFORMATDIALOG_H
#define SAMPLEFORMATDIALOG_H

#include "listformat.h"
#include "ui_sampleformatdialog.h"

#include <QDialog>
#include <QFont>
#include <QString>

class DataModel;
struct tagDataItems;

// Shows the five sample formats on one sample record with the caller's other list
// settings and lets the user take one of them.
class SampleFormatDialog : public QDialog, public Ui::SampleFormatDialog
{
    Q_OBJECT

public:
    SampleFormatDialog(
        DataModel* model, const tagListFormat* format, QString category, QWidget* parent = nullptr);

    // The stored command of the sample taken last (the first when none was taken).
    QString formatString();
    // One entry with its list number in a block whose hanging indent is measured in font.
    QString htmlText(tagListFormat* format, tagDataItems* record, QFont font);
    // The font of the samples: "<category>/display/commonFont".
    QFont sampleFont() const;

public slots:
    void setSamples(const LISTFORMAT* format);
    void select();
    void edit();
    void help();

private:
    DataModel* dataModel;
    const tagListFormat* listFormat;
    QString category;
};

#endif
