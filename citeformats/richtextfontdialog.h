#ifndef RICHTEXTFONTDIALOG_H
#define RICHTEXTFONTDIALOG_H

#include "ui_richtextfontdialog.h"

#include <QDialog>
#include <QFont>
#include <QString>

// The three font families and the point size of rich-text output (settings group
// "richText"). The statics answer the values in force; the dialog chooses them.
class RichTextFontDialog : public QDialog, public Ui::RichTextFontDialog
{
    Q_OBJECT

public:
    explicit RichTextFontDialog(QWidget* parent = nullptr);

    // Families for Latin, Japanese and Greek text, loaded from the settings on first use.
    static QString alphabetFont();
    static QString nonAlphabetFont();
    static QString greekFont();
    // The point size of rich-text output, loaded from the settings on first use.
    static int fontSize();
    // Everything unloaded again, as at program start (tests).
    static void resetFonts();

    // Kind 0 Latin, 1 Japanese, any other Greek.
    void showSample(const QFont& font, int kind);
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void setAlphabetFont(const QFont& font);
    void setNonAlphabetFont(const QFont& font);
    void setGreekFont(const QFont& font);
    void setNewFonts();
    void help();
};

#endif
