#include "vocabulary.h"

QStringList logicStrings()
{
    return { ":", "=", "==", "!:", "!=", "<", "<=", ">", ">=" };
}

QStringList logicHeadings()
{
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
    static const QString syntax = QStringLiteral("=!:^<>+|*&()");
    bool special = false;
    for (QChar c : value) {
        if (syntax.contains(c)) {
            special = true;
            break;
        }
    }
    const QChar quote = QLatin1Char('"');
    if (!special || value.startsWith(quote) || value.endsWith(quote))
        return value;
    return quote + value + quote;
}
