/*
 * Builds author strings at two levels: output() formats one list of names, and cite() walks a
 * citation body and fills in names and other fields of a record. Both work from rules held in the
 * object, so one of the setFormat() overloads has to run first; each copies the fields of its
 * format and ends in setParameters(), which settles defaults and limits. output() splits the list
 * and takes one of two paths: names of a local-language record go through setCorporateName() or
 * setNonAlphabetAuthor(), the others through setName(), setAuthorName() and setEachName(). cite()
 * reaches output() through setText().
 */
#include "authoroutput.h"

#include "authorformat.h"
#include "characters.h"
#include "dataitems.h"
#include "entrytags.h"
#include "listformat.h"

#include <QStringList>
#include <climits>

namespace {

const int mostNames = 199;

// Words of a text cut at runs of white space (the ideographic blank included).
QStringList spaceWords(const QString& text)
{
    QStringList words;
    QString word;
    for (const QChar c : text) {
        if (c.isSpace()) {
            if (!word.isEmpty())
                words << word;
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no blank after it to end it, so it is added here.
    if (!word.isEmpty())
        words << word;
    return words;
}

} // namespace

AuthorOutput::AuthorOutput() { }

void AuthorOutput::setFormat(tagListFormat* f)
{
    // A list format brings no citation body; with the old one cleared, cite() returns an empty
    // string until a citation format is set.
    citeBody.clear();
    maxAuthor = f->maxAuthor;
    leadingNumber = f->leadingNumber;
    etal = f->etal;
    jetal = f->jetal;
    separator = f->separator;
    jseparator = f->jseparator;
    auSeparator = f->auSeparator;
    commaBefore = f->addCommaBefore;
    punctuation = f->auPunctuation;
    upperCase = f->authorUpper;
    abbreviate = f->abbreviateAuthor;
    addSpaces = f->addSpaces;
    familyOnly = f->familyOnly;
    exchangeNames = f->exchangeNames;
    howToExchange = f->howToExchangeNames;
    noSpaceInName = f->noSpaceInName;
    setParameters();
}

void AuthorOutput::setFormat(tagAuthorFormat* f)
{
    citeBody = f->citeCommand;
    maxAuthor = f->maxAuthor;
    leadingNumber = f->leadingNumber;
    etal = f->etal;
    jetal = f->jetal;
    separator = f->separator;
    jseparator = f->jSeparator;
    auSeparator = f->auSeparator;
    commaBefore = f->commaBeforePunctuation;
    punctuation = f->auPunctuation;
    upperCase = f->upperCase;
    abbreviate = f->abbreviateFirst;
    addSpaces = f->addSpaces;
    familyOnly = f->familyNameOnly;
    exchangeNames = f->exchangeNames;
    howToExchange = f->howToExchangeNames;
    noSpaceInName = f->noSpaceInName;
    setParameters();
}

void AuthorOutput::setParameters()
{
    // The limit is settled first because leadingNumber is held to it. A maxAuthor of 0 or 250
    // becomes 199; with maxAuthor 3, a leadingNumber of 0 or 5 becomes 3.
    if (maxAuthor <= 0 || maxAuthor > mostNames)
        maxAuthor = mostNames;
    if (leadingNumber <= 0 || leadingNumber > maxAuthor)
        leadingNumber = maxAuthor;
    // The defaults are filled in before the period is added below, so a format without its own
    // text also gets "et al." when punctuation is 2.
    if (etal.isEmpty())
        etal = QStringLiteral("et al");
    if (jetal.isEmpty())
        jetal = QStringLiteral("et al");
    if (punctuation == 2) {
        // One period, also after an et al that already ends in one.
        if (!etal.endsWith(QLatin1Char('.')))
            etal += QLatin1Char('.');
        if (!jetal.endsWith(QLatin1Char('.')))
            jetal += QLatin1Char('.');
    }
    if (separator.isEmpty())
        separator = QStringLiteral(", ");
    if (jseparator.isEmpty())
        jseparator = QStringLiteral(", ");
    // A single character such as ";" gets a blank after it and becomes "; "; longer separators
    // stay as the format gives them.
    if (separator.size() == 1)
        separator += QLatin1Char(' ');
    if (jseparator.size() == 1)
        jseparator += QLatin1Char(' ');
}

QString AuthorOutput::appendEtal(const QString& names, const QString& text) const
{
    // A text that begins with one of these marks joins the last name directly: ", et al" gives
    // "Smith, et al", while "et al" gives "Smith et al".
    const bool glued = text.startsWith(QLatin1Char(',')) || text.startsWith(QLatin1Char(';'))
        || text.startsWith(QLatin1Char('.'));
    return glued ? names + text : names + QLatin1Char(' ') + text;
}

QString AuthorOutput::output(QString names, QString group)
{
    if (names.isEmpty())
        return QString();
    const QChar mark = group.isEmpty() ? QChar() : group.at(0);
    const QChar quote = QLatin1Char('"');
    // Split where the user sees the delimiters: a name's effects stay within it.
    const QStringList parts = itemTextEntries(names, 1, mark, true);
    if (parts.isEmpty())
        return QString();
    const int n = parts.size();
    // leadingNumber counts only once the limit is passed: with maxAuthor 6 and leadingNumber 3,
    // six names are all written, and seven are cut to three. Since leadingNumber is at most
    // maxAuthor, k stays within the list.
    const int k = n > maxAuthor ? leadingNumber : n;

    // This path has its own separator and et al text, and leaves out abbreviation, exchange of
    // names and capitals.
    if (mark == localLanguageCharacter(true)) {
        QString result;
        for (int i = 0; i < k; ++i) {
            // The setters take a non-const reference, which an element of the const list cannot
            // bind to, hence the copy.
            QString name = parts.at(i);
            if (i > 0)
                result += jseparator;
            result += name.startsWith(quote) ? setCorporateName(name) : setNonAlphabetAuthor(name);
        }
        return k < n ? appendEtal(result, jetal) : result;
    }

    QString last = separator;
    if (auSeparator == 1)
        last = QStringLiteral(" and ");
    else if (auSeparator != 0)
        last = QStringLiteral(" & ");
    // With three or more names the list's comma stands before " and " or " & " too.
    if (commaBefore && auSeparator != 0 && n >= 3)
        last = QLatin1Char(',') + last;
    QString result;
    for (int i = 0; i < k; ++i) {
        tagNames name = setName(parts.at(i), addSpaces, punctuation);
        // The closing separator belongs to a complete list only. With ", " as separator,
        // auSeparator 1 and commaBefore set, three names give "A, B, and C" and two give "A and
        // B"; a list cut short has plain separators throughout, as et al follows it.
        if (i > 0)
            result += (i == k - 1 && k == n) ? last : separator;
        result += setAuthorName(name, i);
    }
    // Capitals come before the et al text is added, so that text keeps its own case.
    if (upperCase)
        result = upperOutsideTags(result);
    return k < n ? appendEtal(result, etal) : result;
}

QString AuthorOutput::setCorporateName(QString& name)
{
    // A lone quote is too short to enclose anything and comes back unchanged.
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')))
        return name.mid(1, name.size() - 2);
    return name;
}

QString AuthorOutput::setNonAlphabetAuthor(QString& name)
{
    if (name.isEmpty())
        return name;
    QString result;
    // The family name is the part before the comma, or the first word when there is no comma:
    // "Smith, John" and "Smith John" both give "Smith".
    if (familyOnly) {
        const QStringList parts = name.split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (parts.size() == 1)
            result = spaceWords(name).value(0);
        else
            result = parts.value(0);
    } else {
        result = name;
        if (punctuation == 1)
            result.remove(QLatin1Char(','));
    }
    // Both the ordinary blank and the ideographic one (U+3000) are removed, since either may stand
    // between family and given name.
    if (noSpaceInName) {
        result.remove(QChar(0x20));
        result.remove(QChar(0x3000));
    }
    return result;
}

QString AuthorOutput::setString(QString& text)
{
    if (text.isEmpty() || punctuation == 0)
        return text;
    QString result;
    if (punctuation == 1) {
        // Hyphens count as punctuation too: "J.-P." becomes "JP".
        for (const QChar c : text) {
            if (!c.isPunct())
                result += c;
        }
        return result;
    }
    if (punctuation != 2)
        return text;
    // One lower-case letter marks the text as a written-out name, which stays as it is. Otherwise
    // each capital is taken as an initial: "JR" becomes "J.R.", or "J. R." with addSpaces.
    for (const QChar c : text) {
        if (c.isLower())
            return text;
    }
    for (const QChar c : text) {
        if (!c.isUpper())
            continue;
        if (addSpaces && !result.isEmpty())
            result += QLatin1Char(' ');
        result += c;
        result += QLatin1Char('.');
    }
    return result;
}

QString AuthorOutput::setEachName(tagNames& name, bool exchange)
{
    const QString& family = name.family;
    if (!abbreviate) {
        const QString a = setString(name.given1);
        const QString b = setString(name.given2);
        // Empty parts are left out so that the join leaves no stray blank.
        QStringList given;
        if (!a.isEmpty())
            given << a;
        if (!b.isEmpty())
            given << b;
        if (exchange)
            return given.isEmpty() ? family : given.join(QLatin1Char(' ')) + QLatin1Char(' ') + family;
        if (given.isEmpty())
            return family;
        if (punctuation == 0)
            return family + (name.commaAfterFamily ? QStringLiteral(", ") : QStringLiteral(" "))
                + given.join(QLatin1Char(' '));
        if (punctuation == 1)
            return family + QLatin1Char(' ') + given.join(QLatin1Char(' '));
        return family + QStringLiteral(", ") + given.join(QLatin1Char(' '));
    }
    // The abbreviated form is used as setName() delivered it, having been given addSpaces and
    // punctuation; setString() is not applied to it here.
    const QString& initials = name.fullGiven;
    if (initials.isEmpty())
        return family;
    if (exchange)
        return initials + QLatin1Char(' ') + family;
    // Punctuation 2 always puts a comma after the family name, 1 never does, and 0 follows the
    // name's own commaAfterFamily.
    const bool comma = punctuation == 2 || (punctuation == 0 && name.commaAfterFamily);
    return family + (comma ? QStringLiteral(", ") : QStringLiteral(" ")) + initials;
}

QString AuthorOutput::setAuthorName(tagNames& name, int position)
{
    if (familyOnly) {
        QString family = name.family;
        if (punctuation == 1)
            family.remove(QLatin1Char('.'));
        return family;
    }
    bool exchange = false;
    // Exchanged means given names first. howToExchange 0 turns every name, 1 only the first of the
    // list (position 0), and other values every name but the first.
    if (exchangeNames) {
        if (howToExchange == 0)
            exchange = true;
        else if (howToExchange == 1)
            exchange = position == 0;
        else
            exchange = position != 0;
    }
    return setEachName(name, exchange);
}

QString AuthorOutput::cite(tagDataItems* record)
{
    QString result;
    bool literal = false;
    // Braces switch literal copying on and off and are not written themselves. For "{(}A Y{)}" the
    // result is "(", the authors, a blank, item 4 and ")". Outside braces a letter without a field
    // comes out in upper case, so "b" gives "B".
    for (const QChar c : citeBody) {
        if (c == QLatin1Char('{')) {
            literal = true;
        } else if (c == QLatin1Char('}')) {
            literal = false;
        } else if (literal) {
            result += c;
        } else if (closesDirections) {
            result += closeDirections(setText(c.toUpper(), record), false);
        } else {
            result += setText(c.toUpper(), record);
        }
    }
    return result;
}

QString AuthorOutput::setText(QChar letter, tagDataItems* record)
{
    const QString& group = record->item[8];
    // The cases are upper case only, so callers convert the letter first, as cite() does; a
    // lower-case "a" would fall through to the default and come back as text.
    switch (letter.unicode()) {
    case 'A':
        return output(record->item[13], group);
    case 'W': {
        // Full authors: every name, never cut short by et al (the format check counts W as
        // an author letter).
        const int keep = maxAuthor;
        maxAuthor = INT_MAX;
        const QString all = output(record->item[13], group);
        maxAuthor = keep;
        return all;
    }
    case 'E':
        return output(record->item[14], group);
    case 'F':
        return output(record->item[23], group);
    case 'Z':
        return output(record->item[24], group);
    case 'Y':
        return record->item[4];
    case 'U':
        return record->item[12];
    case '@':
        return record->item[22];
    case '#':
        return QString::number(record->physicalNumber);
    default:
        return QString(letter);
    }
}
