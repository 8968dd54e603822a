#ifndef USERPATTERN_H
#define USERPATTERN_H

#include <QString>

// Regular expressions that the user types (finds, replaces, the highlighter). The pattern
// library leaves combining marks (accents written apart, vowel signs, vowel points) out of
// \w, so without this a word ends in the middle of "हिन्दी" or of a decomposed "Café".
namespace UserPattern
{

// A word edge that counts marks as word characters: \b of such words.
QString wordEdge();

// The pattern with \w, \W, \b and \B (outside classes, and \w, \W and [:word:] inside them)
// in forms that count combining marks as word characters. Escaped backslashes, \Q…\E,
// comments and property names are left alone; capture numbers stay as they were. Quoted text
// or an extended-syntax comment that runs to the end is closed, so the pattern can be put
// inside a group. A text that is not a valid pattern comes back unchanged, so its error is
// the user's own.
QString withMarks(const QString& pattern);

// Length of the settings that open pattern ("(*UCP)", "(*LIMIT_MATCH=9)"): they count only
// at the very start, so a pattern put inside a group keeps them in front of it.
qsizetype settingsLength(const QString& pattern);

// Whether one of the "(*…)" items that open pattern sets a limit of steps, depth or memory:
// the last limit counts, so one of the user's would undo the program's own.
bool setsLimit(const QString& pattern);

} // namespace UserPattern

#endif
