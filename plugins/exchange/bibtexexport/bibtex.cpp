#include "bibtex.h"

#include "identifiers.h"
#include "pluginframe.h"
#include "sourceparser.h"
#include "texttags.h"

#include <QRegularExpression>

namespace
{
enum { TabTag = 11, FirstCloseTag = 6, SupTag = 4, SubTag = 5 };

struct Slot {
    int item;
    const char* field;
};

struct EntryRow {
    const char* type;
    Slot fields[9];
};

const EntryRow articleRow = { "@article",
    { { 13, "author" }, { 15, "title" }, { 18, "journal" }, { 19, "volume" }, { 21, "pages" },
        { 4, "year" }, { 0, "" }, { 0, "" }, { 0, "" } } };
const EntryRow miscRow = { "@misc",
    { { 13, "author" }, { 15, "title" }, { 18, "journal" }, { 19, "volume" }, { 21, "pages" },
        { 4, "year" }, { 0, "" }, { 0, "" }, { 0, "" } } };

// One row per group letter of "JRCBAPL123".
const EntryRow entries[10] = {
    articleRow,
    articleRow,
    { "@inbook",
        { { 13, "author" }, { 14, "editor" }, { 15, "title" }, { 16, "booktitle" },
            { 3, "publisher" }, { 21, "pages" }, { 4, "year" }, { 0, "" }, { 0, "" } } },
    { "@book",
        { { 13, "author" }, { 15, "title" }, { 3, "publisher" }, { 4, "year" }, { 0, "" },
            { 0, "" }, { 0, "" }, { 0, "" }, { 0, "" } } },
    { "@inproceedings",
        { { 13, "author" }, { 15, "title" }, { 18, "journal" }, { 19, "volume" }, { 21, "pages" },
            { 4, "year" }, { 0, "" }, { 0, "" }, { 0, "" } } },
    { "@conference",
        { { 13, "author" }, { 15, "title" }, { 3, "organization" }, { 17, "location" },
            { 4, "year" }, { 0, "" }, { 0, "" }, { 0, "" }, { 0, "" } } },
    miscRow,
    miscRow,
    miscRow,
    miscRow,
};

// Turns runs into TeX. Plain text is escaped so that it can neither run TeX commands
// nor unbalance the braces BibTeX counts (it ignores backslashes, so "\{" would count):
// braces become \textbraceleft{} and \textbraceright{}. Tags are balanced within the
// value: a closing tag without its opening tag is dropped, a closing tag that crosses
// later openings closes those first and opens them again, tags left open are closed at
// the end. A superscript or subscript in math stays in that math; one inside \textit or
// \textbf opens math of its own. A line break closes every open group and opens them
// again after "\par ", since no paragraph may end inside a command's argument or math.
class TeXTextFilter
{
public:
    QString convert(const QVector<BibTeX::tagTextTable>& runs)
    {
        out.clear();
        open.clear();
        attached = 0;
        for (const auto& run : runs) {
            if (run.tag < 0) {
                QString text = escape(run.text);
                if (inMath() && needsTextBox(text))
                    text = QStringLiteral("\\mbox{") + text + QLatin1Char('}');
                out += text;
                if (!text.trimmed().isEmpty())
                    attached = 0;
            } else if (run.tag == TabTag) {
                out += QLatin1Char('\t');
            } else if (run.tag == 0) {
                QVector<int> reopen;
                for (const Open& o : open)
                    reopen << o.tag;
                closeAll();
                out += QLatin1String(texTags[0]);
                for (int tag : reopen)
                    openTag(tag);
            } else if (run.tag < FirstCloseTag) {
                openTag(run.tag);
            } else {
                const int opening = run.tag - 5;
                int at = -1;
                for (int i = open.size() - 1; i >= 0 && at < 0; --i) {
                    if (open.at(i).tag == opening)
                        at = i;
                }
                if (at < 0)
                    continue;
                QVector<int> crossed;
                for (int i = at + 1; i < open.size(); ++i)
                    crossed << open.at(i).tag;
                while (open.size() > at)
                    closeLast();
                for (int tag : crossed)
                    openTag(tag);
            }
        }
        closeAll();
        return out;
    }

private:
    // "attached" holds the scripts (1 superscript, 2 subscript) already set on the last
    // thing in the math at hand: a second one of a kind needs a new, empty base, or TeX
    // stops with "Double superscript".
    struct Open {
        int tag;
        QString closing;
        bool math;
        int attachedOutside;
    };

    bool inMath() const { return !open.isEmpty() && open.last().math; }

    // Text commands are refused in math mode, and letters beyond ASCII are accents or
    // text symbols there: both go in a box of text.
    static bool needsTextBox(const QString& text)
    {
        if (text.contains(QLatin1String("\\text")))
            return true;
        for (const QChar c : text) {
            if (c.unicode() > 0x7F)
                return true;
        }
        return false;
    }

    void openTag(int tag)
    {
        const bool script = tag == SupTag || tag == SubTag;
        if (script && inMath()) {
            const int kind = tag == SupTag ? 1 : 2;
            if (attached & kind) {
                out += QStringLiteral("{}");
                attached = 0;
            }
            out += kind == 1 ? QStringLiteral("^{") : QStringLiteral("_{");
            open.append({ tag, QStringLiteral("}"), true, attached | kind });
            attached = 0;
            return;
        }
        // \underline keeps the mode it stands in; \textit and \textbf hold text.
        const bool math = script || (tag == 3 && inMath());
        out += QLatin1String(texTags[tag]);
        open.append({ tag, QLatin1String(texTags[tag + 5]), math, 0 });
        attached = 0;
    }

    void closeLast()
    {
        const Open o = open.takeLast();
        out += o.closing;
        attached = o.attachedOutside;
    }

    void closeAll()
    {
        while (!open.isEmpty())
            closeLast();
    }

    static QString escape(const QString& text)
    {
        QString out;
        out.reserve(text.size());
        for (QChar c : text) {
            switch (c.unicode()) {
            case '\\':
                out += QStringLiteral("\\textbackslash{}");
                break;
            case '~':
                out += QStringLiteral("\\textasciitilde{}");
                break;
            case '^':
                out += QStringLiteral("\\textasciicircum{}");
                break;
            case '{':
                out += QStringLiteral("\\textbraceleft{}");
                break;
            case '}':
                out += QStringLiteral("\\textbraceright{}");
                break;
            case '$':
            case '&':
            case '#':
            case '_':
            case '%':
                out += QLatin1Char('\\');
                out += c;
                break;
            default:
                // The file's character code is not known here: the characters Latin-1
                // input takes for math go out as text commands, which read the same in
                // every code.
                if (const QString symbol = texTextSymbol(c); !symbol.isEmpty())
                    out += symbol;
                else
                    out += c;
            }
        }
        return out;
    }

    static constexpr const char* texTags[11] = { "\\par ", "\\textit{", "\\textbf{", "\\underline{",
        "$^{", "$_{", "}", "}", "}", "}$", "}$" };
    QString out;
    QVector<Open> open;
    int attached = 0;
};

bool isUpper(QChar c)
{
    return c.category() == QChar::Letter_Uppercase;
}

// Whether a journal item names no journal: empty, or only the numbers, blanks and
// parentheses of a volume and issue.
bool namesNoJournal(const QString& text)
{
    for (QChar c : text) {
        if (!c.isDigit() && !c.isSpace() && c != QLatin1Char('(') && c != QLatin1Char(')')
            && c != QLatin1Char('-'))
            return false;
    }
    return true;
}

// The whole title (item 2) with its line breaks as blanks. A record with a book title
// (item 16) has its own title's first part as item 15: the book title is not repeated.
QString fullTitle(const tagDataItems& record)
{
    QString title = record.item[16].isEmpty() ? record.item[2] : record.item[15];
    title.replace(QLatin1String("<br>"), QLatin1String(" "));
    title.replace(QLatin1String("\r\n"), QLatin1String(" "));
    title.replace(QLatin1Char('\r'), QLatin1Char(' '));
    title.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return title.trimmed();
}
} // namespace

BibTeX::BibTeX(QObject* parent)
    : PluginObject(parent)
{
    // Ready before any run, so that a run whose options were cancelled still converts tags.
    exportSetup();
}

int BibTeX::pluginInformation(QString& name, QString& function, int qtVersion)
{
    return PluginFrame::information(name, function, qtVersion, QStringLiteral("BibTeX"),
        QStringLiteral("Export records to build a BibTeX database"), 0);
}

QString BibTeX::pluginSetting(QString&, QString&)
{
    return QStringLiteral("BibTeX database file (*.bib)");
}

int BibTeX::pluginOption(bool showDialog, int bits, QWidget* parent)
{
    optionBits = bits;
    int result = 0;
    if (showDialog) {
        CheckOptionDialog dialog(QStringLiteral("export"), QStringLiteral("BibTeX"),
            QDialog::tr("Define options for exporting BibTeX database"), {},
            { { "authorPunctuationBox", QDialog::tr("Add &punctuation to author names"), 1, -1 },
                { "exchangeNameBox", QDialog::tr("Exchange family &name and first name"), 2, -1 },
                { "periodAtTitleEndBox", QDialog::tr("Put period at the &end of the title"), 4,
                    -1 },
                { "sourcePunctuationBox", QDialog::tr("Add punctuation in &source string"), 8, -1 },
                { "exportCommentBox", QDialog::tr("Export &comment as note"), 16, -1 } },
            bits, parent);
        dialog.resize(298, 160);
        if (dialog.exec() != QDialog::Accepted)
            return -1;
        optionBits = dialog.result();
        result = 2 * optionBits + 1;
    }
    exportSetup();
    return result;
}

void BibTeX::exportSetup()
{
    if (!itemTagList.isEmpty())
        return;
    itemTagList = QStringList { "<br>", "<i>", "<b>", "<u>", "<sup>", "<sub>", "</i>", "</b>",
        "</u>", "</sup>", "</sub>" };
}

int BibTeX::findTag(const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('<') || text.at(i) == QLatin1Char('\t'))
            return i;
    }
    return -1;
}

QVector<BibTeX::tagTextTable> BibTeX::splitString(
    const QString& text, int mode, bool punctuate) const
{
    QVector<tagTextTable> runs;
    if (text.isEmpty())
        return runs;
    QString rest = text;
    int p;
    while ((p = findTag(rest)) >= 0) {
        if (rest.at(p) == QLatin1Char('\t')) {
            if (p > 0)
                runs.append({ -1, setPunctuation(rest.left(p), punctuate) });
            runs.append({ TabTag, QStringLiteral("tab") });
            rest = rest.mid(p + 1);
            continue;
        }
        int tag = -1;
        for (int i = 0; i < itemTagList.size(); ++i) {
            if (QStringView(rest).mid(p).startsWith(itemTagList.at(i))) {
                tag = i;
                break;
            }
        }
        if (tag >= 0) {
            if (p > 0)
                runs.append({ -1, setPunctuation(rest.left(p), punctuate) });
            runs.append({ tag, itemTagList.at(tag) });
            rest = rest.mid(p + itemTagList.at(tag).size());
        } else {
            runs.append({ -1, setPunctuation(rest.left(p + 1), punctuate) });
            rest = rest.mid(p + 1);
        }
    }
    if (runs.isEmpty()
        && text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size() == 1)
        punctuate = false;
    if (!rest.isEmpty()) {
        if (mode == 1 && !rest.endsWith(QLatin1Char('.')))
            rest += QLatin1Char('.');
        else if (mode == -1 && rest.endsWith(QLatin1Char('.')))
            rest.chop(1);
        runs.append({ -1, setPunctuation(rest, punctuate) });
    }
    return runs;
}

QString BibTeX::setPunctuation(const QString& text, bool punctuate)
{
    if (!punctuate)
        return text;
    QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (QString& word : words) {
        if (!word.endsWith(QLatin1Char('.')))
            word += QLatin1Char('.');
    }
    return words.join(QLatin1Char(' '));
}

QString BibTeX::setAuthorPunctuation(const QString& text, bool punctuate)
{
    if (!punctuate || text.isEmpty())
        return text;
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (i > 0 && (isUpper(c) || c == QLatin1Char('-')) && isUpper(text.at(i - 1)))
            out += QLatin1Char('.');
        out += c;
    }
    if (isUpper(text.back()))
        out += QLatin1Char('.');
    return out;
}

QString BibTeX::setFirstName(const QStringList& pieces, bool punctuate)
{
    QStringList given;
    for (int i = 1; i < pieces.size(); ++i)
        given << setAuthorPunctuation(pieces.at(i), punctuate);
    return given.join(QLatin1Char(' '));
}

QString BibTeX::setName(const QString& name, bool alphabetical, int bits)
{
    if (!alphabetical)
        return name;
    QStringList pieces = name.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (pieces.size() >= 2) {
        const QString given = setFirstName(pieces, bits & 1);
        if (bits & 2)
            return given + QLatin1Char(' ') + pieces.first();
        return pieces.first() + QStringLiteral(", ") + given;
    }
    pieces = name.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return QString();
    // "de Hoon MJ": the family name is every word before the initials; without initials
    // ("Smith John", "van der Berg Anna") it is the first word with the lower-case words
    // that lead up to it.
    const int family = familyLength(pieces);
    const QString familyName = pieces.mid(0, family).join(QLatin1Char(' '));
    pieces = pieces.mid(family);
    pieces.prepend(familyName);
    const QString given = setFirstName(pieces, bits & 1);
    if (bits & 2)
        return given + QLatin1Char(' ') + familyName;
    // The comma tells every BibTeX reader where the family name ends; without it "Casbon
    // JA" reads as given name "Casbon", family name "JA".
    return familyName + (given.isEmpty() ? QStringLiteral(" ") : QStringLiteral(", ")) + given;
}

int BibTeX::familyLength(const QStringList& words)
{
    int family = int(words.size());
    while (family > 1 && isInitials(words.at(family - 1)))
        --family;
    if (family < words.size())
        return family;
    // Without initials: the first word, with the lower-case words that lead up to it
    // ("van der Berg Anna") or follow it together with the word they lead up to ("Van der
    // Berg Anna"). Particles and one word ("van Gogh") are a family name without a given
    // name: a comma would make the particle the family name.
    const int n = int(words.size());
    auto lower = [&words](int i) { return words.at(i).at(0).isLower(); };
    family = 0;
    do {
        while (family < n - 1 && lower(family))
            ++family;
        ++family;
    } while (family < n - 1 && lower(family));
    return family;
}

QString BibTeX::familyOf(const QString& name)
{
    const QStringList pieces = name.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (pieces.size() >= 2)
        return pieces.first().trimmed();
    const QStringList words
        = name.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    return words.mid(0, familyLength(words)).join(QLatin1Char(' '));
}

bool BibTeX::isInitials(const QString& word)
{
    bool letter = false;
    for (const QChar c : word) {
        if (isUpper(c))
            letter = true;
        else if (c != QLatin1Char('.') && c != QLatin1Char('-'))
            return false;
    }
    return letter;
}

QString BibTeX::doiOf(const QString& source, int* open, int* close)
{
    for (int at = int(source.indexOf(QLatin1Char('['))); at >= 0;
         at = int(source.indexOf(QLatin1Char('['), at + 1))) {
        int end = -1;
        for (int i = at + 1, depth = 1; i < source.size() && end < 0; ++i) {
            if (source.at(i) == QLatin1Char('['))
                ++depth;
            else if (source.at(i) == QLatin1Char(']') && --depth == 0)
                end = i;
        }
        if (end < 0)
            break;
        // Of several DOIs, the first ("10.1/a; 10.1/b"); "10.5 mg" is no DOI, which has
        // a "/" after its prefix.
        QString id = firstDoi(getIdentifier(source.mid(at, end - at + 1)));
        static const QRegularExpression doiForm(QStringLiteral("^10\\.\\d+(\\.\\d+)*/\\S"));
        if (!doiForm.match(id).hasMatch())
            continue;
        if (open)
            *open = at;
        if (close)
            *close = end;
        // A DOI is read verbatim: braces and backslashes, which would unbalance or escape
        // the field, go in the form of a resolver address.
        id.replace(QLatin1Char('\\'), QLatin1String("%5C"));
        id.replace(QLatin1Char('{'), QLatin1String("%7B"));
        id.replace(QLatin1Char('}'), QLatin1String("%7D"));
        return id;
    }
    return QString();
}

QString BibTeX::value(const QString& text, int mode, bool punctuate) const
{
    TeXTextFilter filter;
    return filter.convert(splitString(text, mode, punctuate));
}

QString BibTeX::names(
    const QString& list, const QString& separator, bool alphabetical, const QString& authors) const
{
    // The record's list of names has lost the double quotes round a corporate author; the
    // authors item still has them.
    QStringList corporate;
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
    for (auto it = quoted.globalMatch(authors); it.hasNext();)
        corporate << it.next().captured(1).trimmed();
    const QStringList parts = separator.isEmpty()
        ? (list.isEmpty() ? QStringList() : QStringList { list })
        : list.split(separator, Qt::SkipEmptyParts);
    // BibTeX splits names at the word "and"; a name holding it (a corporate author) is
    // kept whole in braces.
    static const QRegularExpression andWord(
        QStringLiteral("(^|\\s)and(\\s|$)"), QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (const QString& part : parts) {
        QString whole = part.trimmed();
        // A corporate author in double quotes is one name: braced whole, never reordered.
        if (whole.size() > 2 && whole.startsWith(QLatin1Char('"'))
            && whole.endsWith(QLatin1Char('"')))
            whole = whole.mid(1, whole.size() - 2).trimmed();
        else if (!corporate.contains(whole))
            whole.clear();
        // A name holding the word "and" is a body's name, never a person's: kept whole.
        if (whole.isEmpty() && andWord.match(part).hasMatch())
            whole = part.trimmed();
        if (!whole.isEmpty()) {
            out << QLatin1Char('{') + value(whole, 0, false) + QLatin1Char('}');
            continue;
        }
        // An empty family or given part would leave a name such as ", Jane", which
        // BibTeX readers take apart wrongly (biber crashes on it).
        // A local-language record keeps its names as written, but a name without a comma
        // gets one after its family name, the first word ("Yamada T"): read without it,
        // the last word would be taken for the family name.
        const QString reformed = alphabetical || !part.contains(QLatin1Char(','))
            ? setName(part, true, alphabetical ? optionBits : 0)
            : part;
        QString name = value(reformed, 0, false);
        QStringList pieces = name.split(QLatin1Char(','));
        for (QString& piece : pieces)
            piece = piece.trimmed();
        pieces.removeAll(QString());
        if (pieces.isEmpty())
            continue;
        name = pieces.size() == 1 ? pieces.first() : name.trimmed();
        // Given names first: a family name of several words that begins with no particle
        // ("A Di Stefano") goes in braces, or its last word alone would be read as the
        // family name.
        if (alphabetical && (optionBits & 2)) {
            const QString family = value(familyOf(part), 0, false);
            if (family.contains(QLatin1Char(' ')) && !family.at(0).isLower()
                && name.endsWith(QLatin1Char(' ') + family))
                name = name.left(name.size() - family.size()) + QLatin1Char('{') + family
                    + QLatin1Char('}');
        }
        // A family name of several words without a given name ("Van der Berg") would be
        // read as given name and family name; only particles in lower case before it
        // ("van Gogh") are read right.
        const bool familyOnly = !(alphabetical && (optionBits & 2))
            && !name.contains(QLatin1Char(',')) && !name.at(0).isLower();
        if (andWord.match(name).hasMatch() || !name.contains(QLatin1Char(' ')) || familyOnly)
            name = QLatin1Char('{') + name + QLatin1Char('}');
        out << name;
    }
    return out.join(QStringLiteral(" and "));
}

QString BibTeX::exportText(tagDataItems* record)
{
    groupLetters = QStringLiteral("JRCBAPL123");
    const QString& group = record->item[8];
    const bool alphabetical = group.isEmpty() || group.startsWith(QLatin1Char('E'));
    int row = group.size() < 2 ? -1 : groupLetters.indexOf(group.at(1));
    if (row < 0)
        row = 0;
    const EntryRow entry = entries[row];
    QString text = QLatin1String(entry.type) + QLatin1Char('{') + QLatin1Char(':')
        + QString::number(record->physicalNumber) + QStringLiteral(",\n");
    // The DOI has a field of its own and is no part of the other fields. The derived items
    // leave out only the source's first bracketed part: when another one holds the DOI,
    // they are read again from the source without it.
    QString items[23];
    for (int item : { 3, 17, 18, 19, 21 })
        items[item] = record->item[item];
    int open = -1;
    int close = -1;
    const QString doi = doiOf(record->item[3], &open, &close);
    if (!doi.isEmpty()) {
        QString source = record->item[3];
        source.remove(open, close - open + 1);
        items[3] = source.simplified();
        if (open != record->item[3].indexOf(QLatin1Char('['))) {
            const QChar type = group.size() > 1 ? group.at(1) : QChar();
            for (int item : { 17, 18, 19, 21 })
                items[item] = getNameVolPage(source, item, type);
        }
    }
    // A source of volume, issue and pages only reads as a "journal" without a letter:
    // that is the volume, and the source has no journal name.
    const bool noJournal = namesNoJournal(items[18]);
    for (const Slot& slot : entry.fields) {
        if (slot.item <= 0 || (slot.item == 18 && noJournal))
            continue;
        const QString& itemText = slot.item < 23 && !items[slot.item].isNull()
            ? items[slot.item]
            : record->item[slot.item];
        QString fieldValue;
        if (slot.item == 13)
            fieldValue
                = names(record->authorList, record->keySeparator, alphabetical, record->item[1]);
        else if (slot.item == 14)
            fieldValue
                = names(record->editorList, record->keySeparator, alphabetical, record->item[1]);
        else if (slot.item == 15)
            fieldValue = value(fullTitle(*record), optionBits & 4 ? 1 : -1, false);
        else if (slot.item == 19 && noJournal && !items[18].trimmed().isEmpty())
            fieldValue = value(items[18].trimmed(), 0, false);
        else
            fieldValue = value(itemText, 0, slot.item == 18 && (optionBits & 8));
        text += QStringLiteral("    ") + QLatin1String(slot.field) + QStringLiteral(" = {")
            + fieldValue + QStringLiteral("},\n");
    }
    if (!doi.isEmpty())
        text += QStringLiteral("    doi = {") + doi + QStringLiteral("},\n");
    if (optionBits & 16)
        text += QStringLiteral("    note = {") + value(record->item[6], 0, false)
            + QStringLiteral("},\n");
    text += QStringLiteral("}\n\n");
    return text;
}
