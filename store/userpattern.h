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
// comments and property names are left alone; capture numbers stay as they were. A text
// that is not a valid pattern comes back unchanged, so its error is the user's own.
QString withMarks(const QString& pattern);

} // namespace UserPattern

#endif
