#include "richtextfont.h"

#include "richtextfilter.h"
#include "richtextfontdialog.h"

#include <algorithm>

namespace {

const int missingFont = 32767;

int fontNumbers[3] = { 0, 28, 33 };

} // namespace

RichTextFont::RichTextFont(QDialog* parent)
    : QDialog(parent)
{
    resetFontNumbers();
}

QVector<int> RichTextFont::richTextFontNumbers()
{
    return { fontNumbers[0], fontNumbers[1], fontNumbers[2] };
}

void RichTextFont::resetFontNumbers()
{
    fontNumbers[0] = 0;
    fontNumbers[1] = 28;
    fontNumbers[2] = 33;
}

QList<QByteArray> RichTextFont::richTextFontSet()
{
    return fontSet;
}

QList<QByteArray> RichTextFont::analyzeFonts(QByteArray& rtf)
{
    QList<QByteArray> entries;
    const QByteArray start("{\\fonttbl");
    const int found = rtf.indexOf(start);
    if (found <= 0)
        return entries;
    int depth = 0;
    int entryStart = -1;
    for (int i = found + start.size(); i < rtf.size(); ++i) {
        const char c = rtf.at(i);
        if (c == '\\') {
            // An escaped brace or backslash is text, not a group.
            ++i;
        } else if (c == '{') {
            if (++depth == 1)
                entryStart = i;
        } else if (c == '}') {
            --depth;
            if (depth < 0) {
                fontTableEnd = i;
                break;
            }
            if (depth == 0 && entryStart >= 0) {
                entries.append(rtf.mid(entryStart + 1, i - entryStart - 1));
                entryStart = -1;
            }
        }
    }
    return entries;
}

int RichTextFont::getFontNumber(QByteArray entry)
{
    if (entry.size() <= 2 || !entry.startsWith("\\f"))
        return missingFont;
    if (entry.at(2) == '\\')
        return 0;
    // The digits up to the first other byte: "\f1 Arial;" is font 1.
    int number = 0;
    int digits = 0;
    for (int i = 2; i < entry.size() && entry.at(i) >= '0' && entry.at(i) <= '9'; ++i) {
        if (digits >= 5)
            return missingFont;
        number = number * 10 + (entry.at(i) - '0');
        ++digits;
    }
    if (digits == 0 || number >= missingFont)
        return missingFont;
    return number;
}

int RichTextFont::getAppropriateFontNumber(QVector<int> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    int candidate = 0;
    for (int n : std::as_const(numbers)) {
        if (n == candidate)
            ++candidate;
        else if (n > candidate)
            break;
    }
    return candidate < missingFont ? candidate : 0;
}

int RichTextFont::setRichTextFonts(const QByteArray& rtf)
{
    QByteArray document = rtf;
    const QList<QByteArray> entries = analyzeFonts(document);
    int alphabet = missingFont;
    int japanese = missingFont;
    int greek = missingFont;
    QVector<int> used;
    for (const QByteArray& entry : entries) {
        const int number = getFontNumber(entry);
        used.append(number);
        if (entry.contains("fcharset0"))
            alphabet = std::min(alphabet, number);
        else if (entry.contains("fcharset128"))
            japanese = std::min(japanese, number);
        else if (entry.contains("fcharset161"))
            greek = std::min(greek, number);
    }

    RichTextFilter filter;
    int made = 0;
    auto newEntry = [&](int& number, const char* kind, QString family) {
        number = getAppropriateFontNumber(used);
        used.append(number);
        ++made;
        return "{\\f" + QByteArray::number(number) + kind + filter.convertString(family) + ";}";
    };
    QByteArray alphabetEntry;
    QByteArray japaneseEntry;
    QByteArray greekEntry;
    if (alphabet == missingFont)
        alphabetEntry = newEntry(
            alphabet, "\\froman\\fcharset0\\fprq2 ", RichTextFontDialog::alphabetFont());
    if (japanese == missingFont)
        japaneseEntry = newEntry(
            japanese, "\\froman\\fcharset128\\fprq2 ", RichTextFontDialog::nonAlphabetFont());
    if (greek == missingFont)
        greekEntry = newEntry(
            greek, "\\froman\\fcharset161\\fprq2 ", RichTextFontDialog::greekFont());

    fontNumbers[0] = alphabet;
    fontNumbers[1] = japanese;
    fontNumbers[2] = greek;
    fontSet = { alphabetEntry, japaneseEntry, greekEntry };
    return made > 0 ? fontTableEnd : 0;
}
