/*
 * Supplies the operator and numbering lists, whose positions serve as stored values, and turns
 * typed text into a find-command literal, quoting it only where the syntax requires.
 */
#include "vocabulary.h"

QStringList logicStrings()
{
    return { ":", "=", "==", "!:", "!=", "<", "<=", ">", ">=" };
}

QStringList logicHeadings()
{
    // Must stay parallel to logicStrings: index 3 is "!:" in both.
    return { " : (included)", " = (equal)", " == (identical)", " !: (not included)",
        " != (not equal)", " < (smaller)", " <= (smaller or equal)", " > (larger)",
        " >= (larger or equal)" };
}

QStringList numberingString()
{
    return { "- (no numbering)", "123", "123. (period)", "123, (comma)", "123: (colon)",
        "123; (semicolon)", "123)", "123]", "(123)", "[123]" };
}

QString makeFindString(const QString& value)
{
    static const QString syntax = QStringLiteral("=!:^<>+|*&()\"");
    static const QStringList words
        = { QStringLiteral(" AND "), QStringLiteral(" OR "), QStringLiteral(" NOT ") };
    // The command reader trims a value and takes these words as connectors.
    bool special = value.trimmed() != value;
    for (qsizetype i = 0; i < value.size() && !special; ++i)
        special = syntax.contains(value.at(i));
    // The blanks belong to the match, so "rock and roll" is quoted but "Anderson" is not.
    for (const QString& word : words)
        special = special || value.contains(word, Qt::CaseInsensitive);
    if (!special)
        return value;
    // Inside quotation marks a doubled mark stands for one.
    QString quoted = value;
    // Doubling comes before wrapping, or the enclosing marks would be doubled too: a "b" becomes
    // "a ""b""".
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
