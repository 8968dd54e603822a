#ifndef RICHTEXTFONT_H
#define RICHTEXTFONT_H

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QVector>

// Reads the font table of an RTF manuscript, finds the font numbers it already uses for
// Latin, Japanese and Greek text, makes entries for the scripts it lacks, and publishes
// the three numbers that RTF writers built afterwards switch to. Never shown.
class RichTextFont : public QDialog
{
    Q_OBJECT

public:
    // Also puts the current font numbers back to 0, 28 and 33.
    explicit RichTextFont(QDialog* parent = nullptr);

    // Returns the offset of the font table's closing brace when new entries were made,
    // else 0.
    int setRichTextFonts(const QByteArray& rtf);
    // Three entries, Latin, Japanese, Greek; empty where the document had the script.
    QList<QByteArray> richTextFontSet();
    // The current numbers: Latin, Japanese, Greek.
    static QVector<int> richTextFontNumbers();
    // The numbers of the program's own font table, 0, 28 and 33; called when a run that
    // analysed a manuscript ends, so later exports switch to fonts their table declares.
    static void resetFontNumbers();

    // The entries of the font table, each without its outer braces.
    QList<QByteArray> analyzeFonts(QByteArray& rtf);
    // The number after "\f"; 0 when a control word follows, 32767 when there is none.
    int getFontNumber(QByteArray entry);
    // The smallest number from 0 to 32766 not in the list.
    int getAppropriateFontNumber(QVector<int> numbers);

    int tableEnd() const { return fontTableEnd; }

private:
    int fontTableEnd = 0;
    QList<QByteArray> fontSet;
};

#endif
