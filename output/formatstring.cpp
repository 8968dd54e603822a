/*
 * Reads a format command into typed elements and turns such elements back into text. analyze()
 * goes through the command once, using getTag(), isFormatItem() and isFormatSymbol() to classify
 * what it meets, and stops at the first fault it reports. assess() checks types and tag pairing,
 * which analyze() does not, and gathers the text that command() then returns. Faults reach the
 * user through warning(), and the caller through the status or return value.
 */
#include "formatstring.h"

#include "dataitems.h"
#include "datamodel.h"
#include "messages.h"

#include <QVector>

namespace {

// The index in this list is the tag number used by getTag(), analyze() and assess(), so the order
// must not change.
const QStringList formatTagNames { QStringLiteral("br"), QStringLiteral("b"), QStringLiteral("i"),
    QStringLiteral("u"), QStringLiteral("sup"), QStringLiteral("sub") };

// A character as a message names it: its code, after the character itself where it can be
// seen (a control character, a line end or a blank would show nothing or break the line).
QString characterName(const QString& text, int at)
{
    // A character above U+FFFF takes two units and is joined here to give its real code. The code
    // is padded to at least four digits, or five for such a character: a tab gives U+0009, and "é"
    // is shown as itself with U+00E9 after it.
    char32_t code = text.at(at).unicode();
    if (text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        code = QChar::surrogateToUcs4(text.at(at), text.at(at + 1));
    const QString number = QStringLiteral("U+%1")
                               .arg(uint(code), code > 0xffff ? 5 : 4, 16, QLatin1Char('0'))
                               .toUpper();
    const QString shown = QString::fromUcs4(&code, 1);
    const bool visible = QChar::isPrint(code) && !QChar::isSpace(code);
    return visible ? QLatin1Char('"') + shown + QStringLiteral("\" (") + number + QLatin1Char(')')
                   : number;
}

// The position of the character at unit at, counted as the user sees characters: a pair of
// surrogates is one.
int characterPosition(const QString& text, int at)
{
    int position = 1;
    // Counting starts at 1, and the second half of a pair adds nothing: after one paired
    // character, unit 2 is position 2.
    for (int i = 0; i < at; ++i) {
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()))
            ++position;
    }
    return position;
}

} // namespace

FormatString::FormatString(DataModel* model)
    : model(model)
{
    // Each entry is the symbol, a tab and a translated label. isFormatSymbol() compares only the
    // first character and returns the index, so the symbol must come first and the order sets the
    // element values.
    const QChar tab = QLatin1Char('\t');
    symbolList << QStringLiteral(" ") + tab + tr("space") << QStringLiteral(".") + tab + tr("period")
               << QStringLiteral(",") + tab + tr("comma")
               << QStringLiteral("(") + tab + tr("parenthesis")
               << QStringLiteral(")") + tab + tr("parenthesis")
               << QStringLiteral(":") + tab + tr("colon")
               << QStringLiteral(";") + tab + tr("semicolon")
               << QStringLiteral("\"") + tab + tr("quataion")
               << QStringLiteral("\\t") + tab + tr("tab")
               << QStringLiteral("[") + tab + tr("bracket")
               << QStringLiteral("]") + tab + tr("bracket")
               << QStringLiteral("!") + tab + tr("exclamation")
               << QStringLiteral("?") + tab + tr("question")
               << QStringLiteral("&") + tab + tr("ampersand")
               << QStringLiteral("'") + tab + tr("quatation")
               << QStringLiteral("=") + tab + tr("equal")
               << QStringLiteral("/") + tab + tr("slash")
               << QStringLiteral("_") + tab + tr("underscore")
               << QStringLiteral("+") + tab + tr("plus")
               << QStringLiteral("-") + tab + tr("hyphen")
               << QStringLiteral("*") + tab + tr("asterisk");
}

// The status is -1 from the start and becomes 0 only when the loop has ended, so every early
// return reports failure. The elements read before the fault are still returned.
QVector<tagFormatSequence> FormatString::analyze(QString& command, int* status)
{
    QVector<tagFormatSequence> result;
    *status = -1;
    const int length = command.size();
    for (int p = 0; p < length; ++p) {
        const QChar c = command.at(p);
        if (c == QLatin1Char('\\')) {
            if (p + 1 >= length)
                break;
            // Either case is accepted after the backslash. A line break becomes the br tag, so the
            // command rebuilt by assess() has "<br>" where "\n" was written.
            const QChar next = command.at(++p).toLower();
            if (next == QLatin1Char('t'))
                result.append({ 3, 0, QStringLiteral("\\t") });
            else if (next == QLatin1Char('n'))
                result.append({ 2, 0, QStringLiteral("<br>") });
        } else if (c == QLatin1Char('{')) {
            const int close = command.indexOf(QLatin1Char('}'), p + 1);
            if (close < 0) {
                warning(tr("String does not have appropriate form (String shoule be given in "
                           "{.....})."));
                return result;
            }
            if (close == p + 1) {
                warning(tr("String is emply (Nothing within {.....})."));
                return result;
            }
            // The braces stay in the element's text, so that the rebuilt command can be read
            // again. Moving p to the closing brace lets the loop go on just after it.
            result.append({ 3, 0, command.mid(p, close - p + 1) });
            p = close;
        } else if (c == QLatin1Char('<')) {
            const bool closing = p + 1 < length && command.at(p + 1) == QLatin1Char('/');
            const int nameStart = p + (closing ? 2 : 1);
            const int end = command.indexOf(QLatin1Char('>'), nameStart);
            if (end < 0 || end == nameStart) {
                warning(tr("Unbalanced tag (Empty string in <....>)."));
                return result;
            }
            QString name = command.mid(nameStart, end - nameStart);
            // The name is passed without its brackets and slash, so getTag() returns the opening
            // number and 128 is added below for a closing tag: "</i>" gives 2 + 128 = 130.
            const int tag = getTag(name);
            if (tag < 0) {
                warning(tr("Wrong tag (Defined tag is not valid)."));
                return result;
            }
            result.append({ 2, closing ? tag + 128 : tag, command.mid(p, end - p + 1) });
            // Pairing is left to assess(): a lone "<b>" passes here.
            p = end;
        } else if (c == QLatin1Char('#') || c == QLatin1Char('%')) {
            // Both get -1, the value by which isFormatItem() says "not found", so they have to be
            // caught before it is asked.
            result.append({ 0, -1, QString(c) });
        } else if (const int item = isFormatItem(c); item >= 0) {
            result.append({ 0, item, QString(c.toUpper()) });
        } else if (const int symbol = isFormatSymbol(c); symbol >= 0) {
            result.append({ 1, symbol, QString(c) });
        } else {
            warning(tr("The symbol %1 at position %2 is not usable here.")
                        .arg(characterName(command, p),
                            QString::number(characterPosition(command, p))));
            return result;
        }
    }
    *status = 0;
    return result;
}

int FormatString::assess(QVector<tagFormatSequence> sequence)
{
    // The text is collected while the check runs, so after a return of -1 it holds only the part
    // before the fault.
    commandText.clear();
    QVector<int> open;
    const QString unbalanced = tr("The taggs are not balanced (Tags should be used as a pair).");
    for (const tagFormatSequence& element : sequence) {
        switch (element.type) {
        case 0:
        case 1:
        case 3:
            commandText += element.text;
            break;
        case 2:
            // A br stands alone and needs no partner, so it does not go on the stack.
            if (element.value == 0) {
                commandText += element.text;
            } else if (element.value >= 1 && element.value <= 5) {
                commandText += element.text;
                open.append(element.value);
            } else if (element.value >= 129 && element.value <= 133) {
                // A closing tag must match the tag opened last: 1, 2, 130, 129 passes, while 1, 2,
                // 129 fails because 2 + 128 is not 129. The empty test comes first, as takeLast()
                // needs an element.
                if (open.isEmpty() || open.takeLast() + 128 != element.value) {
                    warning(unbalanced);
                    return -1;
                }
                commandText += element.text;
            } else {
                // "</br>" ends up here: analyze() gives it 128, which lies outside the ranges
                // above.
                warning(tr("Undefined tag (Tag is not usable here)."));
                return -1;
            }
            break;
        default:
            warning(tr("Wrong format definition."));
            return -1;
        }
    }
    if (!open.isEmpty()) {
        warning(unbalanced);
        return -1;
    }
    return 0;
}

// Complete only after assess() has returned 0; empty before its first call.
QString FormatString::command() const
{
    return commandText;
}

QStringList FormatString::symbols() const
{
    return symbolList;
}

int FormatString::getTag(QString& text)
{
    QString name = text;
    bool closing = false;
    // Both a bare name and a whole tag are accepted, in either case: "SUP" gives 4 and "</sup>"
    // gives 132. Only the bracketed form can be recognised as closing.
    if (name.startsWith(QLatin1Char('<'))) {
        name.remove(0, 1);
        if (name.startsWith(QLatin1Char('/'))) {
            name.remove(0, 1);
            closing = true;
        }
        if (name.endsWith(QLatin1Char('>')))
            name.chop(1);
    }
    const int tag = formatTagNames.indexOf(name.toLower());
    if (tag < 0)
        return -1;
    return closing ? tag + 128 : tag;
}

int FormatString::isFormatItem(QChar c)
{
    const QChar u = c.toUpper();
    // D is answered as item 0 here, which is why the search below begins at 1.
    if (u == QLatin1Char('D'))
        return 0;
    // Without a model the catalogue's own letters serve.
    const QString letters = itemStringInSequence();
    const int count = model ? model->totalItemNumber() : letters.size();
    for (int item = 1; item < count; ++item) {
        const QChar letter = model ? model->itemHeaderChar(item) : letters.at(item);
        // Only the argument is converted, so a catalogue letter is found only if it is itself in
        // upper case.
        if (letter == u)
            return item;
    }
    return -1;
}

int FormatString::isFormatSymbol(QChar c)
{
    for (int i = 0; i < symbolList.size(); ++i) {
        // The "\t" entry begins with a backslash, but analyze() handles backslashes before it gets
        // here, so it never receives that index.
        if (symbolList.at(i).at(0) == c)
            return i;
    }
    return -1;
}

bool FormatString::isHexChar(QChar c)
{
    const QChar u = c.toUpper();
    return (u >= QLatin1Char('0') && u <= QLatin1Char('9'))
        || (u >= QLatin1Char('A') && u <= QLatin1Char('F'));
}

void FormatString::warning(QString text)
{
    Messages::information(nullptr, tr("Error in format command"), text);
}
