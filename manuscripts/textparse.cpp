#include "textparse.h"

#include "characters.h"
#include "datamodel.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <climits>
#include <tuple>

TextParse::TextParse(DataModel* model, const QString& text, bool html)
    : TextParse(model ? strippedNode(model->databaseFileName()) : QString(), text, html)
{
}

TextParse::TextParse(const QString& dataFileName, const QString& text, bool html)
    : dataFiles { dataFileName }
    , text(text)
    , html(html)
{
}

namespace
{
// White space as HTML knows it: a no-break space is none.
bool htmlSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
        || c == QLatin1Char('\r') || c == QLatin1Char('\f');
}

// Whether the markup at pos is a tag of text formatting, which a word processor may put
// right after a mark's "[", where any other "<" opens a data-file name.
bool formattingTag(const QString& text, int pos)
{
    static const QStringList names { "a", "b", "i", "u", "s", "em", "strong", "span", "font", "sup",
        "sub", "strike", "del", "ins", "mark", "small", "big", "code", "cite", "br" };
    int start = pos + 1;
    if (start < text.size() && text.at(start) == QLatin1Char('/'))
        ++start;
    int end = start;
    while (end < text.size() && text.at(end).isLetterOrNumber())
        ++end;
    return names.contains(text.mid(start, end - start).toLower());
}

// Whether the markup of the given length at pos only formats text: no anchor or link, no
// field (LibreOffice's "<sdfield>", a span of a field), no comment or object.
bool formattingTag(const QString& text, int pos, int length)
{
    if (!formattingTag(text, pos))
        return false;
    int start = pos + 1;
    if (start < text.size() && text.at(start) == QLatin1Char('/'))
        ++start;
    if (start < text.size() && text.at(start).toLower() == QLatin1Char('a')
        && (start + 1 >= text.size() || !text.at(start + 1).isLetterOrNumber()))
        return false;
    // Only the tag itself: a deleted revision's markup runs on over its text.
    const QString tag = text.mid(pos, qMin(length, TextParse::tagLength(text, pos)));
    // LibreOffice shades a field's result grey ("background: #c0c0c0") and writes no other
    // mark of it.
    const bool shaded = tag.contains(QLatin1String("background"), Qt::CaseInsensitive)
        && tag.contains(QLatin1String("#c0c0c0"), Qt::CaseInsensitive);
    return !shaded && !tag.contains(QLatin1String("field"), Qt::CaseInsensitive)
        && !tag.contains(QLatin1String("footnote"), Qt::CaseInsensitive)
        && !tag.contains(QLatin1String("endnote"), Qt::CaseInsensitive);
}

// The name of the tag at pos ("div", "/div"), in lower case.
QString tagName(const QString& text, int pos)
{
    int end = pos + 1;
    if (end < text.size() && text.at(end) == QLatin1Char('/'))
        ++end;
    while (end < text.size() && text.at(end).isLetterOrNumber())
        ++end;
    return text.mid(pos + 1, end - pos - 1).toLower();
}

// The attributes of the tag of the given length at pos, names in lower case, values as
// written; an attribute without a value ("hidden") has an empty one. The first of a name
// counts, as in a browser.
QHash<QString, QString> tagAttributes(const QString& text, int pos, int length)
{
    QHash<QString, QString> result;
    const int end = pos + length;
    auto stop = [&text](int i) {
        const QChar c = text.at(i);
        return htmlSpace(c) || c == QLatin1Char('>') || c == QLatin1Char('/')
            || c == QLatin1Char('=');
    };
    int i = pos + 1;
    while (i < end && !stop(i))
        ++i;
    while (i < end) {
        const QChar c = text.at(i);
        if (htmlSpace(c) || c == QLatin1Char('/')) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('>'))
            break;
        const int nameStart = i;
        while (i < end && !stop(i))
            ++i;
        const QString name = text.mid(nameStart, i - nameStart).toLower();
        int j = i;
        while (j < end && htmlSpace(text.at(j)))
            ++j;
        QString value;
        if (j < end && text.at(j) == QLatin1Char('=')) {
            ++j;
            while (j < end && htmlSpace(text.at(j)))
                ++j;
            if (j < end && (text.at(j) == QLatin1Char('"') || text.at(j) == QLatin1Char('\''))) {
                int close = int(text.indexOf(text.at(j), j + 1));
                if (close < 0 || close >= end)
                    close = end;
                value = text.mid(j + 1, close - j - 1);
                i = close + 1;
            } else {
                const int valueStart = j;
                while (j < end && !htmlSpace(text.at(j)) && text.at(j) != QLatin1Char('>'))
                    ++j;
                value = text.mid(valueStart, j - valueStart);
                i = j;
            }
        }
        if (!name.isEmpty() && !result.contains(name))
            result.insert(name, value);
        i = qMax(i, nameStart + 1);
    }
    return result;
}

// The value of an attribute of the tag at pos, in lower case; empty when it has none.
QString attributeValue(const QString& text, int pos, int length, const QString& attribute)
{
    return tagAttributes(text, pos, length).value(attribute.toLower()).trimmed().toLower();
}

// The display a list of declarations ("color: red; display: none") sets, in lower case;
// null when it sets none.
QString displayOf(const QString& declarations, bool* important)
{
    QString found;
    *important = false;
    for (const QString& declaration : declarations.split(QLatin1Char(';'))) {
        const int colon = int(declaration.indexOf(QLatin1Char(':')));
        if (colon < 0
            || declaration.left(colon).trimmed().compare(
                   QLatin1String("display"), Qt::CaseInsensitive)
                != 0)
            continue;
        QString value = declaration.mid(colon + 1).toLower();
        const int bang = int(value.indexOf(QLatin1Char('!')));
        const bool marked
            = bang >= 0 && value.mid(bang + 1).trimmed() == QLatin1String("important");
        if (bang >= 0)
            value.truncate(bang);
        // A later declaration wins unless an earlier one is important.
        if (*important && !marked)
            continue;
        found = value.trimmed();
        *important = marked;
    }
    return found;
}

// Elements whose display a page's style sheet decides like any other's would be
// nonsense to hide: the page itself and what is no text.
bool styledElement(const QString& name)
{
    static const QSet<QString> names { "html", "head", "body", "style", "script", "meta", "link",
        "title", "base" };
    return !names.contains(name);
}

// Whether the tag at pos opens the anchor of a footnote or an endnote in the text
// (LibreOffice's "sdfootnoteanc", "sdendnoteanc"): its number is no text of a mark.
bool noteAnchor(const QString& text, int pos, int length)
{
    // Word writes "mso-footnote-id" and links "#_ftn1", "#_edn1" (back: "#_ftnref1").
    const QStringView tag
        = QStringView(text).mid(pos, qMin(length, TextParse::tagLength(text, pos)));
    for (const char* sign : { "sdfootnoteanc", "sdendnoteanc", "mso-footnote-id", "mso-endnote-id",
             "MsoFootnoteReference", "MsoEndnoteReference" }) {
        if (tag.contains(QLatin1String(sign), Qt::CaseInsensitive))
            return true;
    }
    // Only Word's own note links: an ordinary link whose address merely holds "#_ftn" is
    // text of the page, marks and all.
    static const QRegularExpression noteLink(
        QStringLiteral("#_(?:ftn|edn)(?:ref)?\\d+(?=[\"'\\s>]|$)"),
        QRegularExpression::CaseInsensitiveOption);
    return noteLink.match(tag).hasMatch();
}
} // namespace

int TextParse::tagLength(const QString& text, int pos)
{
    // Read as a browser's tokenizer reads a tag: a quote opens a value only where a value
    // begins, right after "=" and blanks; an unquoted value ends at white space or ">"; a
    // declaration, processing instruction or other bogus comment ends at its first ">".
    const int length = int(text.size());
    int end = pos + 1;
    const bool closing = end < length && text.at(end) == QLatin1Char('/');
    const bool bogus = end < length
        && (text.at(end) == QLatin1Char('!') || text.at(end) == QLatin1Char('?')
            || (closing && (end + 1 >= length || !text.at(end + 1).isLetter())));
    if (bogus) {
        const int close = int(text.indexOf(QLatin1Char('>'), end));
        return (close < 0 ? length : close + 1) - pos;
    }
    enum State { TagName, BeforeName, Name, AfterName, BeforeValue, Unquoted };
    State state = TagName;
    if (closing)
        ++end;
    for (; end < length; ++end) {
        const QChar c = text.at(end);
        if (c == QLatin1Char('>'))
            break;
        const bool space = htmlSpace(c);
        switch (state) {
        case TagName:
            if (space || c == QLatin1Char('/'))
                state = BeforeName;
            break;
        case BeforeName:
            if (!space && c != QLatin1Char('/'))
                state = Name; // an "=" here begins a name
            break;
        case Name:
            if (space)
                state = AfterName;
            else if (c == QLatin1Char('/'))
                state = BeforeName;
            else if (c == QLatin1Char('='))
                state = BeforeValue;
            break;
        case AfterName:
            if (c == QLatin1Char('/'))
                state = BeforeName;
            else if (c == QLatin1Char('='))
                state = BeforeValue;
            else if (!space)
                state = Name;
            break;
        case BeforeValue:
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                const int close = int(text.indexOf(c, end + 1));
                if (close < 0)
                    return length - pos;
                end = close;
                state = BeforeName;
            } else if (!space) {
                state = Unquoted;
            }
            break;
        case Unquoted:
            if (space)
                state = BeforeName;
            break;
        }
    }
    return (end < length ? end + 1 : length) - pos;
}

void TextParse::matchElements()
{
    // One walk over the markup as the scan reads it (comments, style sheets and scripts
    // whole), ending each element as a browser does: at its closing tag, or where a later
    // tag implies its end (a "<p>" ends an open paragraph, a "<li>" an open item, a closing
    // tag the elements still open inside it). An element that nothing ends keeps no end,
    // so that nothing after it is lost from the text.
    elementEnds.clear();
    bodyStarts.clear();
    styleRules.clear();
    ruleIndex.clear();
    ruleNumbers.clear();
    nextOrder = 0;
    ruleChecks = 0;
    struct Open {
        QString name;
        int start;
    };
    QVector<Open> open;
    QHash<QString, QVector<int>> where;
    auto lastOf = [&where](const char* name) {
        const auto found = where.constFind(QLatin1String(name));
        return found == where.constEnd() || found->isEmpty() ? -1 : found->last();
    };
    auto lastOfAny = [&lastOf](std::initializer_list<const char*> names) {
        int last = -1;
        for (const char* name : names)
            last = qMax(last, lastOf(name));
        return last;
    };
    auto endFrom = [&](int index, int end) {
        while (index >= 0 && open.size() > index) {
            const Open element = open.takeLast();
            where[element.name].removeLast();
            elementEnds.insert(element.start, end);
        }
    };
    static const QSet<QString> voids { "area", "base", "br", "col", "embed", "hr", "img", "input",
        "link", "meta", "param", "source", "track", "wbr", "basefont", "frame", "keygen" };
    static const QSet<QString> paragraphEnders { "address", "article", "aside", "blockquote",
        "center", "details", "dialog", "dir", "div", "dl", "fieldset", "figcaption", "figure",
        "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6", "header", "hgroup", "hr", "main",
        "menu", "nav", "ol", "p", "pre", "section", "summary", "table", "ul", "li", "dd", "dt" };
    const int length = int(text.size());
    for (int i = 0; i < length;) {
        const int skip = text.at(i) == QLatin1Char('<') ? markupLength(i) : 0;
        if (skip == 0) {
            ++i;
            continue;
        }
        const QString name = tagName(text, i);
        const bool closing = name.startsWith(QLatin1Char('/'));
        const QString bare = closing ? name.mid(1) : name;
        if (bare.isEmpty() || bare == QLatin1String("script")) {
            i += skip;
            continue;
        }
        if (bare == QLatin1String("style")) {
            // The page's own sheet: its text up to the closing tag.
            const int sheet = i + tagLength(text, i);
            const int close = int(text.lastIndexOf(QLatin1String("</"), i + skip - 1));
            if (!closing && sheet < i + skip)
                readStyleSheet(text.mid(sheet, (close >= sheet ? close : i + skip) - sheet));
            i += skip;
            continue;
        }
        if (bare == QLatin1String("body") || bare == QLatin1String("html")) {
            if (!closing && bare == QLatin1String("body")) {
                bodyStarts.append(i);
                endFrom(lastOf("head"), i);
            } else if (closing) {
                endFrom(0, i);
            }
            i += skip;
            continue;
        }
        if (closing) {
            const auto found = where.constFind(bare);
            if (found != where.constEnd() && !found->isEmpty()) {
                const int at = found->last();
                endFrom(at + 1, i);
                endFrom(at, i + skip);
            }
            i += skip;
            continue;
        }
        // Ends a start tag implies.
        const int scope = lastOfAny({ "table", "td", "th", "caption", "button", "object", "applet",
            "marquee", "template" });
        if (paragraphEnders.contains(bare) && lastOf("p") > scope)
            endFrom(lastOf("p"), i);
        if (bare == QLatin1String("li")) {
            const int item = lastOf("li");
            if (item > qMax(scope, lastOfAny({ "ul", "ol", "menu" })))
                endFrom(item, i);
        } else if (bare == QLatin1String("dt") || bare == QLatin1String("dd")) {
            const int item = lastOfAny({ "dt", "dd" });
            if (item > qMax(scope, lastOf("dl")))
                endFrom(item, i);
        } else if (bare == QLatin1String("td") || bare == QLatin1String("th")
            || bare == QLatin1String("tr") || bare == QLatin1String("thead")
            || bare == QLatin1String("tbody") || bare == QLatin1String("tfoot")) {
            const int table = lastOf("table");
            int part = -1;
            if (bare == QLatin1String("tr"))
                part = lastOf("tr");
            else if (bare.startsWith(QLatin1Char('t')) && bare.size() == 5)
                part = lastOfAny({ "thead", "tbody", "tfoot" });
            if (part <= table)
                part = bare.size() == 2 && bare != QLatin1String("tr")
                    ? lastOfAny({ "td", "th" })
                    : lastOfAny({ "td", "th", "tr" });
            if (part > table)
                endFrom(part, i);
        }
        const int tag = tagLength(text, i);
        const bool selfClosed = tag >= 2 && text.at(i + tag - 2) == QLatin1Char('/');
        if (!voids.contains(bare) && !selfClosed) {
            where[bare].append(int(open.size()));
            open.append({ bare, i });
        }
        i += skip;
    }
}

void TextParse::readStyleSheet(const QString& sheet)
{
    // Comments go, and the "<!--" "-->" a word processor wraps its sheet in.
    QString css;
    css.reserve(sheet.size());
    for (int i = 0; i < sheet.size();) {
        const QStringView rest = QStringView(sheet).mid(i);
        if (rest.startsWith(QLatin1String("/*"))) {
            const int close = int(sheet.indexOf(QLatin1String("*/"), i + 2));
            i = close < 0 ? int(sheet.size()) : close + 2;
        } else if (rest.startsWith(QLatin1String("<!--"))) {
            i += 4;
        } else if (rest.startsWith(QLatin1String("-->"))) {
            i += 3;
        } else {
            css += sheet.at(i++);
        }
    }
    static const QRegularExpression simple(
        QStringLiteral("^(\\*|[A-Za-z][A-Za-z0-9-]*)?((?:[.#][-_A-Za-z0-9]+)*)$"));
    const int n = int(css.size());
    for (int i = 0; i < n && styleRules.size() < MaxStyleRules;) {
        while (i < n && css.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        const int open = int(css.indexOf(QLatin1Char('{'), i));
        if (open < 0)
            break;
        if (css.at(i) == QLatin1Char('@')) {
            // At-rules (fonts, pages, media queries) are passed over whole: what they hide
            // depends on more than the page.
            const int semicolon = int(css.indexOf(QLatin1Char(';'), i));
            if (semicolon >= 0 && semicolon < open) {
                i = semicolon + 1;
                continue;
            }
            int depth = 0;
            int k = open;
            for (; k < n; ++k) {
                if (css.at(k) == QLatin1Char('{'))
                    ++depth;
                else if (css.at(k) == QLatin1Char('}') && --depth == 0)
                    break;
            }
            i = k + 1;
            continue;
        }
        int close = int(css.indexOf(QLatin1Char('}'), open));
        if (close < 0)
            close = n;
        const QString selectors = css.mid(i, open - i);
        bool important = false;
        const QString display = displayOf(css.mid(open + 1, close - open - 1), &important);
        i = close + 1;
        if (display.isNull())
            continue;
        for (const QString& selector : selectors.split(QLatin1Char(','))) {
            // Only simple selectors (element, class, id, and their compounds) are read:
            // whom the others hide depends on more than the element itself.
            const QRegularExpressionMatch match = simple.match(selector.trimmed());
            if (!match.hasMatch() || selector.trimmed().isEmpty())
                continue;
            StyleRule rule;
            rule.tag = match.captured(1).toLower();
            if (rule.tag == QLatin1String("*"))
                rule.tag.clear();
            const QString rest = match.captured(2);
            for (int k = 0; k < rest.size();) {
                int next = k + 1;
                while (next < rest.size() && rest.at(next) != QLatin1Char('.')
                    && rest.at(next) != QLatin1Char('#'))
                    ++next;
                const QString part = rest.mid(k + 1, next - k - 1);
                if (rest.at(k) == QLatin1Char('#'))
                    rule.ids << part;
                else
                    rule.classes << part;
                k = next;
            }
            rule.specificity = int(rule.ids.size()) * 100 + int(rule.classes.size()) * 10
                + (rule.tag.isEmpty() ? 0 : 1);
            rule.none = display == QLatin1String("none");
            rule.important = important;
            const QString key = !rule.ids.isEmpty() ? QLatin1Char('#') + rule.ids.first()
                : !rule.classes.isEmpty()           ? QLatin1Char('.') + rule.classes.last()
                : !rule.tag.isEmpty()               ? rule.tag
                                                    : QStringLiteral("*");
            // A selector written again is one rule: the later declaration wins unless only
            // the earlier is important.
            QStringList ids = rule.ids;
            QStringList classes = rule.classes;
            ids.sort();
            classes.sort();
            const QString canonical = rule.tag + QLatin1Char('#') + ids.join(QLatin1Char('#'))
                + QLatin1Char('.') + classes.join(QLatin1Char('.'));
            const auto same = ruleNumbers.constFind(canonical);
            if (same != ruleNumbers.constEnd()) {
                StyleRule& earlier = styleRules[same.value()];
                if (rule.important || !earlier.important) {
                    earlier.none = rule.none;
                    earlier.important = rule.important;
                    earlier.order = nextOrder;
                }
                ++nextOrder;
                continue;
            }
            rule.order = nextOrder++;
            ruleNumbers.insert(canonical, int(styleRules.size()));
            ruleIndex[key].append(int(styleRules.size()));
            styleRules.append(rule);
        }
    }
}

bool TextParse::hiddenByStyle(int pos, int length) const
{
    const QString name = tagName(text, pos);
    if (!styledElement(name))
        return false;
    const QStringView tag = QStringView(text).mid(pos, length);
    if (styleRules.isEmpty() && !tag.contains(QLatin1String("display"), Qt::CaseInsensitive)
        && !tag.contains(QLatin1String("hidden"), Qt::CaseInsensitive))
        return false;
    const QHash<QString, QString> attributes = tagAttributes(text, pos, length);
    // The cascade: an important declaration, then the more specific, then the later wins;
    // the element's own style is the most specific, the "hidden" attribute the least.
    struct Rank {
        bool important = false;
        int specificity = -2;
        int order = -1;
        bool none = false;
    };
    Rank best;
    auto offer = [&best](const Rank& rank) {
        if (std::tie(rank.important, rank.specificity, rank.order)
            > std::tie(best.important, best.specificity, best.order))
            best = rank;
    };
    if (attributes.contains(QStringLiteral("hidden")))
        offer({ false, -1, -1, true });
    bool important = false;
    const QString own = displayOf(attributes.value(QStringLiteral("style")), &important);
    if (!own.isNull())
        offer({ important, 1000, INT_MAX, own == QLatin1String("none") });
    if (!styleRules.isEmpty()) {
        const QString id = attributes.value(QStringLiteral("id"));
        const QStringList classes = attributes.value(QStringLiteral("class"))
                                        .simplified()
                                        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QStringList keys { name, QStringLiteral("*") };
        if (!id.isEmpty())
            keys << QLatin1Char('#') + id;
        for (const QString& c : classes)
            keys << QLatin1Char('.') + c;
        keys.removeDuplicates();
        for (const QString& key : qAsConst(keys)) {
            const QVector<int> candidates = ruleIndex.value(key);
            // A hostile sheet that would make every element check thousands of rules is
            // given up on: the elements after that count as shown.
            ruleChecks += candidates.size();
            if (ruleChecks > MaxRuleChecks)
                break;
            for (const int r : candidates) {
                const StyleRule& rule = styleRules.at(r);
                bool matches = rule.tag.isEmpty() || rule.tag == name;
                for (const QString& ruleId : rule.ids)
                    matches = matches && ruleId == id;
                for (const QString& ruleClass : rule.classes)
                    matches = matches && classes.contains(ruleClass);
                if (matches)
                    offer({ rule.important, rule.specificity, rule.order, rule.none });
            }
        }
    }
    return best.none;
}

QString TextParse::storyAt(int pos, int* length) const
{
    *length = 0;
    const QString name = tagName(text, pos);
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return QString();
    const int tag = tagLength(text, pos);
    // An element the page never shows ("display: none" in its own style or the page's
    // sheet, as LibreOffice writes hidden paragraphs and fields, or "hidden") runs to its
    // end.
    if (hiddenByStyle(pos, tag)) {
        const int end = elementEnds.value(pos, -1);
        *length = end < 0 ? tag : end - pos;
        return QStringLiteral("hidden");
    }
    if (name != QLatin1String("head") && name != QLatin1String("title")
        && name != QLatin1String("div"))
        return QString();
    QString place;
    if (name != QLatin1String("div")) {
        place = QStringLiteral("title");
    } else {
        const QString title = attributeValue(text, pos, tag, QStringLiteral("title"));
        if (title == QLatin1String("header") || title == QLatin1String("footer"))
            place = title;
    }
    if (place.isEmpty())
        return QString();
    int end = elementEnds.value(pos, -1);
    // A head nobody closed ends where the body begins.
    if (name == QLatin1String("head")) {
        const auto body = std::upper_bound(bodyStarts.cbegin(), bodyStarts.cend(), pos);
        if (body != bodyStarts.cend() && (end < 0 || *body < end))
            end = *body;
    }
    // Unclosed: the tag alone, so that nothing after it is lost from the text.
    *length = end < 0 ? tag : end - pos;
    return place;
}

bool TextParse::insideBracket() const
{
    return states.size() >= 2 && states.at(1) == Bracket;
}

bool TextParse::breakTag(const QString& text, int pos)
{
    static const QStringList names { "br", "p", "div", "td", "th", "tr", "li", "table", "tbody",
        "thead", "tfoot", "caption", "ul", "ol", "dl", "dt", "dd", "h1", "h2", "h3", "h4", "h5",
        "h6", "blockquote", "pre", "hr", "address", "section", "article", "header", "footer", "nav",
        "aside", "main", "figure", "figcaption", "center", "body", "html", "head", "title", "form",
        "fieldset", "legend", "details", "summary", "multicol", "col", "colgroup" };
    if (pos + 1 >= text.size() || text.at(pos) != QLatin1Char('<'))
        return false;
    int start = pos + 1;
    if (text.at(start) == QLatin1Char('/'))
        ++start;
    int end = start;
    while (end < text.size() && text.at(end).isLetterOrNumber())
        ++end;
    return end > start && names.contains(text.mid(start, end - start).toLower());
}

namespace
{
bool lineBreak(QChar ch)
{
    return ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QLatin1Char('\f')
        || ch == QLatin1Char('\v') || ch == QChar(0x85) || ch == QChar(0x2028)
        || ch == QChar(0x2029);
}
} // namespace

int TextParse::lineAt(int pos)
{
    if (pos < linePosition) {
        linePosition = 0;
        linesBefore = 0;
        lineEndOpen = QChar();
    }
    for (; linePosition < pos && linePosition < text.size(); ++linePosition) {
        const QChar c = text.at(linePosition);
        // "\r\n" and "\n\r" are one line end each, as the line reader reads them.
        const bool crOrLf = c == QLatin1Char('\r') || c == QLatin1Char('\n');
        const bool second = crOrLf && !lineEndOpen.isNull() && lineEndOpen != c;
        if (lineBreak(c) && !second)
            ++linesBefore;
        lineEndOpen = crOrLf && !second ? c : QChar();
    }
    return linesBefore + 1;
}

void TextParse::leaveUnclosed()
{
    if (current.markText.size() > 1)
        unclosed.append(lineAt(current.startOffset));
    toOutside();
    recposClear();
}

int TextParse::parse()
{
    initialize();
    if (html)
        matchElements();
    const int length = int(text.size());
    for (int i = 0; i < length;) {
        if (!html) {
            analyzeChar(text.at(i), i, i);
            ++i;
            continue;
        }
        // The document's title and its page headers and footers are no text of it: they
        // break the line, and their marks are named, not cited.
        int storyLength = 0;
        const QString place
            = storyScan || text.at(i) != QLatin1Char('<') ? QString() : storyAt(i, &storyLength);
        if (!place.isEmpty()) {
            const int tag = qMin(storyLength, tagLength(text, i));
            TextParse story(QString(), text.mid(i + tag, storyLength - tag), true);
            story.storyScan = true;
            story.parse();
            for (const tagRecordPosition& mark : story.recordPositions())
                left.append({ mark.markText, place });
            skipped.append({ i, storyLength });
            // Hidden text inside a paragraph breaks no line: it ends a number, as a comment
            // does, and is written back whole inside a bracket.
            if (place != QLatin1String("hidden") || breakTag(text, i))
                analyzeChar(QLatin1Char('\n'), i, i + storyLength - 1);
            else if (states.last() == Number)
                endNumber();
            else if (states.last() == Outside)
                previous = QLatin1Char('>');
            i += storyLength;
            continue;
        }
        // Markup is read through, also inside a number (the run writes it back after the
        // citation); only a "<" right after a mark's "[" opens a data-file name, unless it
        // begins a tag of text formatting. A tag that breaks the line is a line end.
        int skip = markupLength(i);
        // A deleted revision is no text: it is read through whole, as markup is; so is a
        // note's anchor, whose number the run writes back whole.
        if (skip > 0
            && (tagName(text, i) == QLatin1String("del")
                || (tagName(text, i) == QLatin1String("a") && noteAnchor(text, i, skip))))
            skip = qMax(skip, elementEnds.value(i, i + skip) - i);
        // Markup nobody sees inside a number (a comment, an anchor with nothing in it, as
        // a word processor leaves "<a name=\"_GoBack\"></a>" where the cursor stood) is read
        // through whole: the number goes on after it, as it does in RTF past a bookmark.
        if (skip > 0 && states.last() == Number) {
            const int unseen = unseenMarkup(i, skip);
            if (unseen > 0) {
                skipped.append({ i, unseen });
                i += unseen;
                continue;
            }
        }
        if (skip > 0) {
            const bool breaking = breakTag(text, i);
            const bool nameNext = states.last() == Bracket && previous == openBracket && !breaking
                && !formattingTag(text, i);
            if (!nameNext) {
                // An anchor, a field or any other object after a number ends it, as a field
                // does in RTF (a footnote anchor "<a><sup>1</sup></a>" after "#12"); text
                // formatting is read through.
                if (states.last() == Number && !breaking && !formattingTag(text, i, skip))
                    endNumber();
                skipped.append({ i, skip });
                if (breaking)
                    analyzeChar(QLatin1Char('\n'), i, i + skip - 1);
                else if (states.last() == Outside)
                    previous = QLatin1Char('>');
                i += skip;
                continue;
            }
        }
        // A reference is the character it stands for.
        QString character;
        const int used = referenceLength(text, i, &character);
        if (used > 0) {
            for (const QChar c : qAsConst(character))
                analyzeChar(c, i, i + used - 1);
            i += used;
            continue;
        }
        // Line ends and tabs of the source are blanks, as a browser shows them.
        QChar ch = text.at(i);
        if (lineBreak(ch) || ch == QLatin1Char('\t'))
            ch = QLatin1Char(' ');
        analyzeChar(ch, i, i);
        ++i;
    }
    // A bracket still open at the end of the text is no mark; a number ends there as at any
    // other character.
    if (insideBracket()) {
        leaveUnclosed();
    } else if (states.last() == Number) {
        takeNumber();
        toOutside();
        if (current.recordNumber > 0)
            record(previousEnd);
        recposClear();
    }
    return 0;
}

int TextParse::unseenMarkup(int pos, int skip) const
{
    if (QStringView(text).mid(pos).startsWith(QLatin1String("<!--")))
        return skip;
    if (tagName(text, pos) != QLatin1String("a"))
        return 0;
    const int tag = tagLength(text, pos);
    // "<a name=x/>" holds nothing; otherwise only markup may stand up to the element's end.
    if (tag >= 2 && text.at(pos + tag - 2) == QLatin1Char('/'))
        return tag;
    const int end = elementEnds.value(pos, -1);
    if (end < 0)
        return 0;
    for (int k = pos + tag; k < end;) {
        if (text.at(k) != QLatin1Char('<'))
            return 0;
        const int inner = markupLength(k);
        if (inner <= 0)
            return 0;
        k += inner;
    }
    return end - pos;
}

int TextParse::referenceLength(const QString& text, int pos, QString* character)
{
    if (text.at(pos) != QLatin1Char('&'))
        return 0;
    const int semicolon = int(text.indexOf(QLatin1Char(';'), pos + 1));
    if (semicolon < 0 || semicolon - pos > 10)
        return 0;
    const QString name = text.mid(pos + 1, semicolon - pos - 1);
    static const QHash<QString, QChar> named { { QStringLiteral("lt"), QLatin1Char('<') },
        { QStringLiteral("gt"), QLatin1Char('>') }, { QStringLiteral("amp"), QLatin1Char('&') },
        { QStringLiteral("quot"), QLatin1Char('"') }, { QStringLiteral("apos"), QLatin1Char('\'') },
        { QStringLiteral("nbsp"), QChar(0x00a0) } };
    const auto found = named.constFind(name);
    if (found != named.constEnd()) {
        *character = found.value();
        return semicolon - pos + 1;
    }
    if (!name.startsWith(QLatin1Char('#')) || name.size() < 2)
        return 0;
    const bool hex = name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X');
    const QString digits = name.mid(hex ? 2 : 1);
    bool ok = false;
    const uint code = digits.toUInt(&ok, hex ? 16 : 10);
    if (!ok || digits.isEmpty() || digits.startsWith(QLatin1Char('+'))
        || digits.startsWith(QLatin1Char('-')) || code == 0 || code > 0x10ffff
        || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    const char32_t value = code;
    *character = QString::fromUcs4(&value, 1);
    return semicolon - pos + 1;
}

void TextParse::endNumber()
{
    if (states.last() != Number)
        return;
    states.removeLast();
    takeNumber();
    if (states.last() != Outside)
        return;
    if (current.recordNumber > 0)
        record(previousEnd);
    recposClear();
    groupCounter = 0;
}

void TextParse::initialize()
{
    states = { Outside };
    groupCounter = 0;
    previous = QChar();
    previousStart = -1;
    previousEnd = -1;
    nameClosed = false;
    afterName = false;
    recposClear();
    deletions.clear();
    skipped.clear();
    unclosed.clear();
    left.clear();
    breakList.clear();
    linePosition = 0;
    linesBefore = 0;
}

void TextParse::recposClear()
{
    fileNameBuffer.clear();
    numberBuffer.clear();
    current = tagRecordPosition();
    numberTaken = false;
    comment.clear();
}

void TextParse::toOutside()
{
    states.resize(1);
}

void TextParse::beginMark(QChar ch, int pos)
{
    recposClear();
    current.startOffset = pos;
    current.markText = ch;
}

bool TextParse::checkGroupCharacter(QChar ch) const
{
    return ch == QLatin1Char(' ') || ch == QLatin1Char(',') || ch == QLatin1Char(';')
        || ch == QLatin1Char('(') || ch == QLatin1Char(')') || ch == openBrace || ch == closeBrace;
}

void TextParse::checkCharacter(QChar ch, int pos, int end)
{
    Q_UNUSED(end)
    // "&#8217;" and the like are characters of the page, not marks.
    if (html && ch == QLatin1Char('#') && previous == QLatin1Char('&')) {
        groupCounter = 0;
        return;
    }
    if (ch == openBracket) {
        states.append(Bracket);
        beginMark(ch, pos);
    } else if (ch == QLatin1Char('#')) {
        states.append(Number);
        beginMark(ch, pos);
    } else if (!checkGroupCharacter(ch)) {
        groupCounter = 0;
    }
}

void TextParse::takeNumber()
{
    // Decimal digits of any script count with their value ("１２" is 12); a number
    // beyond 32 bits is no number.
    qint64 value = 0;
    for (const QChar digit : qAsConst(numberBuffer)) {
        value = value * 10 + digit.digitValue();
        if (value > INT_MAX) {
            value = 0;
            break;
        }
    }
    current.recordNumber = int(value);
    numberTaken = true;
}

int TextParse::setFileName(const QString& name)
{
    return dataFileNumber(dataFiles, fileIndex, name);
}

// Letter case aside, as the data file is found: one file is opened once.
int TextParse::dataFileNumber(QStringList& files, QHash<QString, int>& index, const QString& name)
{
    if (index.isEmpty()) {
        for (int i = int(files.size()) - 1; i >= 0; --i)
            index[files.at(i).toUpper()] = i; // the first of equal names wins
    }
    const QString upper = name.toUpper();
    const auto found = index.constFind(upper);
    if (found != index.constEnd())
        return found.value();
    files << name;
    index.insert(upper, int(files.size()) - 1);
    return int(files.size()) - 1;
}

int TextParse::setCharacter(QChar ch, int pos, int end)
{
    Q_UNUSED(pos)
    switch (states.last()) {
    case Bracket:
        if (numberTaken)
            comment.note(ch);
        if (previous == openBracket) {
            // Once the bracket has its number, a further "[#" or "[<" is comment: two
            // numbers never merge into one.
            if ((ch == QLatin1Char('#') || ch == QLatin1Char('<')) && numberTaken)
                return 0;
            if (ch == QLatin1Char('#')) {
                states.append(Number);
                return 0;
            }
            if (ch == QLatin1Char('<')) {
                states.append(FileName);
                return 0;
            }
            // A bracket inside the mark's comment leaves the mark unread: it stays as
            // written, and is named.
            if (current.markText.size() > 1 && !storyScan) {
                // A bracket right after a number's digits began this mark: its "[" went to
                // that number's text.
                const QString begun = current.markText.startsWith(openBracket)
                        || current.markText.startsWith(QLatin1Char('#'))
                    ? current.markText
                    : openBracket + current.markText;
                left.append({ begun + ch, QStringLiteral("unread") });
            }
            toOutside();
            recposClear();
            return -1;
        }
        // Only the ">" that closed the data-file name wants a "#": in the comment a ">" is
        // text, so "[#11 see <Table 2>]" closes at its "]".
        if (previous == QLatin1Char('>') && afterName) {
            if (ch == QLatin1Char('#') && !numberTaken)
                states.append(Number);
            return 0;
        }
        if (ch == closeBracket) {
            if (!comment.mark.isEmpty() && !storyScan) {
                // A second citation in the comment would be lost with it: the bracket stays
                // as written, and is named.
                left.append({ current.markText + ch, QStringLiteral("second:") + comment.mark });
                toOutside();
                recposClear();
                groupCounter = 0;
                return -1;
            }
            states.removeLast();
            current.endOffset = end;
            return 1;
        }
        return 0;
    case FileName:
        if (ch == QLatin1Char('>')) {
            current.fileIndex = setFileName(fileNameBuffer);
            states.removeLast();
            nameClosed = true;
        } else {
            fileNameBuffer += ch;
        }
        return 0;
    case Number:
        break;
    default:
        return 0;
    }

    if (previous == QLatin1Char('#')) {
        if (ch == QLatin1Char('#')) {
            toOutside();
            return 4;
        }
        if (ch == QLatin1Char('?')) {
            current.recordNumber = -1;
            current.endOffset = end;
            toOutside();
            return 1;
        }
    }
    if (ch.isDigit()) {
        numberBuffer += ch;
        return 0;
    }
    if (ch == QLatin1Char('#')) {
        takeNumber();
        current.endOffset = previousEnd;
        return 3;
    }
    if (ch == openBracket) {
        states.removeLast();
        takeNumber();
        if (states.last() == Outside) {
            current.endOffset = previousEnd;
            return 2;
        }
        return 0;
    }
    if (ch == closeBracket) {
        const bool opened = states.size() >= 2 && states.at(states.size() - 2) == Bracket;
        takeNumber();
        toOutside();
        current.endOffset = opened ? end : previousEnd;
        return 1;
    }
    states.removeLast();
    takeNumber();
    if (states.last() != Outside)
        return 0;
    if (current.recordNumber > 0) {
        current.endOffset = previousEnd;
        return 1;
    }
    // A "#" without a usable number at the top level is plain text.
    recposClear();
    return 0;
}

void TextParse::record(int endOffset)
{
    current.endOffset = endOffset;
    current.groupIndex = groupCounter++;
    marks.append(current);
    recposClear();
}

void TextParse::analyzeChar(QChar ch, int pos, int end)
{
    // A line end or tab ends a number and a citation group, and a bracketed mark never
    // spans one.
    const bool anyBreak = lineBreak(ch) || ch == QLatin1Char('\t');
    if (anyBreak) {
        breakList += ch == QLatin1Char('\t') ? QLatin1Char('\t') : QLatin1Char('\n');
        if (insideBracket())
            leaveUnclosed();
    }
    if (states.last() == Outside) {
        checkCharacter(ch, pos, end);
        previous = ch;
        previousStart = pos;
        previousEnd = end;
        nameClosed = false;
        if (anyBreak)
            groupCounter = 0;
        return;
    }
    afterName = nameClosed;
    nameClosed = false;
    const int result = setCharacter(ch, pos, end);
    // A break that ends a mark is no part of its text: the log keeps a mark on one line. A
    // character that begins the next mark is that mark's text only, so that the marks of a
    // group read together as the manuscript reads.
    if (result != -1 && result != 2 && result != 3 && !anyBreak)
        current.markText += ch;
    switch (result) {
    case 1:
        record(current.endOffset);
        break;
    case 2:
        record(current.endOffset);
        states.append(Bracket);
        current.startOffset = pos;
        current.markText = ch;
        break;
    case 3:
        record(current.endOffset);
        current.startOffset = pos;
        current.markText = ch;
        break;
    case 4:
        // The whole first "#", also when a reference wrote it.
        for (int p = previousStart; p <= previousEnd; ++p)
            deletions.append(p);
        recposClear();
        break;
    default:
        break;
    }
    previous = ch;
    previousStart = pos;
    previousEnd = end;
    if (anyBreak)
        groupCounter = 0;
}

int TextParse::markupLength(const QString& text, int pos)
{
    const int length = int(text.size());
    if (text.at(pos) != QLatin1Char('<') || pos + 1 >= length)
        return 0;
    if (text.mid(pos, 4) == QLatin1String("<!--")) {
        const int close = int(text.indexOf(QLatin1String("-->"), pos + 4));
        return (close < 0 ? length : close + 3) - pos;
    }
    const QChar next = text.at(pos + 1);
    if (!next.isLetter() && next != QLatin1Char('/') && next != QLatin1Char('!')
        && next != QLatin1Char('?'))
        return 0;
    // The tag ends at the first ">" outside quoted attribute values.
    const int end = pos + tagLength(text, pos);
    // Style sheets and scripts run to their closing tag.
    for (const QLatin1String name : { QLatin1String("style"), QLatin1String("script") }) {
        const QStringView tag = QStringView(text).mid(pos + 1, name.size());
        const int after = pos + 1 + int(name.size());
        if (tag.compare(name, Qt::CaseInsensitive) != 0 || after >= length
            || text.at(after).isLetterOrNumber())
            continue;
        const int close = int(text.indexOf(QStringLiteral("</") + name, end, Qt::CaseInsensitive));
        if (close < 0)
            return length - pos;
        const int closeEnd = int(text.indexOf(QLatin1Char('>'), close));
        return (closeEnd < 0 ? length : closeEnd + 1) - pos;
    }
    return end - pos;
}
