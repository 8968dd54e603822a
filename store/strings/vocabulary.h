#ifndef VOCABULARY_H
#define VOCABULARY_H

#include <QString>
#include <QStringList>

// Fixed vocabularies of the find dialogs and the format editors. Indices are stored in
// find commands and format files, so the order never changes.

// The nine comparison operators of a find command: ":", "=", "==", "!:", "!=", "<", "<=",
// ">", ">=".
QStringList logicStrings();
// The combo-box headings of the operators, position by position.
QStringList logicHeadings();
// The ten numbering styles of reference lists; the index is the stored numbering value.
QStringList numberingString();

// A typed value ready to stand in a find command as one literal string: quoted (with its
// own quotation marks doubled) when it holds a character of the find syntax, a quotation
// mark, a connector word between blanks or white space at either end.
QString makeFindString(const QString& value);

#endif
