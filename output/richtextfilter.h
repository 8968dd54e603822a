#ifndef RICHTEXTFILTER_H
#define RICHTEXTFILTER_H

#include "texttable.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

class QTextCodec;

// Turns the runs of one list entry into RTF and writes the document pieces around the
// entries. Each script goes into a group of its own with its font switch: ASCII (class 1),
// Greek (2), Latin-1 letters (3), half-width katakana (4), superscript (5) and subscript
// (6) digits, and everything else (7) through the Japanese font in Shift-JIS.
class RichTextFilter : public QObject
{
    Q_OBJECT

public:
    RichTextFilter();

    QByteArray header();
    // The paragraph opening: point size in half-points, hanging indent by digit count.
    QByteArray beginning(int pointSize, int numberDigits);
    // header(), beginning() and the header paragraph (a QByteArray in the variant).
    QVariant setHeader(QString& text, int pointSize, int numberDigits);
    QByteArray output(QVector<tagTextTable> runs);
    QByteArray end();
    // A font name escaped for a font table, Shift-JIS pairs kept whole.
    QByteArray convertString(QString& text);

    // The class of one code unit and the text written for it.
    int analyze(unsigned short c, QString& converted);
    QVector<tagTextTable> setFragments(QString& text);
    QByteArray setRtfText(int characterClass, QString text);
    // "\'" and the byte in two lower-case hexadecimal digits.
    QByteArray setByteArray(unsigned char byte);

    // The codec warning shows again (tests).
    static void resetWarning();

private:
    QByteArray japaneseBytes(const QString& text) const;
    // Bytes the code holds, escaped for RTF (a lead byte with its trail byte).
    QByteArray heldBytes(const QByteArray& encoded);

    QTextCodec* japaneseCodec = nullptr;
    QByteArray alphabetSwitch;
    QByteArray greekSwitch;
    QByteArray latinSwitch;
    QByteArray japaneseSwitch;
    QByteArray alphabetFontEntry;
    QByteArray greekFontEntry;
    QByteArray japaneseFontEntry;
};

#endif
