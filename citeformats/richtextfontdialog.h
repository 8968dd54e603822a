#ifndef RICHTEXTFONTDIALOG_H
#define RICHTEXTFONTDIALOG_H

#include <QDialog>
#include <QString>

// The fonts and size of rich-text output (group "richText"). Until it is written, running it tells
// the user that the command is not available yet.
class RichTextFontDialog : public QDialog
{
    Q_OBJECT

public:
    RichTextFontDialog(QWidget* parent = nullptr);

    int exec() override;
};

#endif
