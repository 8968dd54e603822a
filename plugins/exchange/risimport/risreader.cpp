/*
 * Turns RIS lines into the items of a record, with a Scholar variant that takes no options.
 * setString puts a value straight into the record, or into a member when save must first choose or
 * combine, such as TI before T1 or AB before N2. An "ER  -" line completes the record, and save
 * then builds names, title, source, year, abstract and keywords. importSetup has to run before
 * each file.
 */
#include "risreader.h"

#include "dataitems.h"
#include "identifiers.h"
#include "importhelpers.h"
#include "importnames.h"
#include "names.h"

using ImportHelpers::capacity;

namespace
{
// Tag positions. Where held has no member for a tag and setString no case, the position is also
// the item index; setSource relies on this when it reads volume, issue and first page from items
// 19, 20 and 21.
enum {
    JfTag = 3,
    PyTag = 4,
    KwTag = 5,
    AbTag = 6,
    TyTag = 8,
    UrTag = 10,
    N1Tag = 11,
    IdTag = 12,
    AuTag = 13,
    EdTag = 14,
    TiTag = 15,
    BtTag = 16,
    PbTag = 17,
    JaTag = 18,
    VlTag = 19,
    IsTag = 20,
    SpTag = 21,
    EpTag = 23,
    A1Tag = 24,
    T1Tag = 25,
    JoTag = 26,
    Y1Tag = 27,
    N2Tag = 28,
    T2Tag = 29,
    J2Tag = 30,
    DoTag = 31
};

// "XX  -" followed by a blank or the line end: a tag, known or not.
bool isTagLine(const QString& line)
{
    // The length test comes first because at(0) and at(1) need those characters. "ER  -" passes
    // with nothing behind it, while "ab  -5" fails because no blank follows the dash.
    if (line.size() < 5 || !line.at(0).isLetterOrNumber() || !line.at(1).isLetterOrNumber()
        || line.mid(2, 3) != QLatin1String("  -"))
        return false;
    return line.size() == 5 || line.at(5).isSpace();
}
} // namespace

RisReader::RisReader(Variant variant)
    : TaggedLineReader({ 1, 6, isTagLine, AtEndLine, TyTag })
    , variant(variant)
    , separators { QStringLiteral("(Ed)"), QStringLiteral("(In)"), QStringLiteral("(pp)"),
        QStringLiteral("||") }
{
    importSetup();
}

void RisReader::setOptionBits(int optionBits)
{
    bits = variant == Scholar ? 0 : optionBits;
}

void RisReader::setFieldSeparators(const QStringList& list)
{
    // An empty list keeps the present separators, since setAuthors reads the first one without a
    // check.
    if (!list.isEmpty())
        separators = list;
}

void RisReader::importSetup()
{
    // Letters and names pair up by position: JOUR and JFULL with J, CHAP with C, BOOK with B, ABST
    // with A. Both lists must keep the same length and order.
    typeLetters = QStringLiteral("JJCBA");
    typeNames = QStringList { QStringLiteral("JOUR"), QStringLiteral("JFULL"),
        QStringLiteral("CHAP"), QStringLiteral("BOOK"), QStringLiteral("ABST") };
    setTags(32,
        { { JfTag, "JF" }, { PyTag, "PY" }, { KwTag, "KW" }, { AbTag, "AB" }, { TyTag, "TY" },
            { UrTag, "UR" }, { N1Tag, "N1" }, { IdTag, "ID" }, { AuTag, "AU" }, { EdTag, "ED" },
            { TiTag, "TI" }, { BtTag, "BT" }, { PbTag, "PB" }, { JaTag, "JA" }, { VlTag, "VL" },
            { IsTag, "IS" }, { SpTag, "SP" }, { EpTag, "EP" }, { A1Tag, "A1" }, { T1Tag, "T1" },
            { JoTag, "JO" }, { Y1Tag, "Y1" }, { N2Tag, "N2" }, { T2Tag, "T2" }, { J2Tag, "J2" },
            { DoTag, "DO" } },
        "  - ");
    startRun();
}

int RisReader::endOfInput(tagDataItems* record)
{
    // A record without its "ER" line yields none: say so.
    if (gotText)
        leftOut = QStringLiteral("it lacks its \"ER  -\" line");
    // gotText is cleared only after the test above has read it. The record's items go too, because
    // setString has already written some fields of the unfinished record into them.
    lastTag = 0;
    pending = false;
    gotText = false;
    clearRecord();
    ImportHelpers::clearItems(record);
    return 0;
}

bool RisReader::endsRecord(const QString& line)
{
    return line.startsWith(QLatin1String("ER  -"));
}

// Gives the member that keeps a tag's text until save, or null for tags handled elsewhere.
// continueLine dereferences the result unchecked, so a tag added to its list of held texts needs a
// case here.
QString* RisReader::held(int index)
{
    switch (index) {
    case JfTag:
        return &jf;
    case JoTag:
        return &jo;
    case T1Tag:
        return &t1;
    case PbTag:
        return &pb;
    case N2Tag:
        return &n2;
    case T2Tag:
        return &t2;
    case J2Tag:
        return &j2;
    case DoTag:
        return &doi;
    default:
        return nullptr;
    }
}

void RisReader::setString(const QString& value, tagDataItems* record, int index)
{
    if (index == TyTag) {
        setTypeLetter(value);
        return;
    }
    if (!keepField(index != KwTag || (variant != Scholar && (bits & ImportKeywords)), value))
        return;
    switch (index) {
    case PyTag:
        // Keeps the year of a longer date: "2005/03/12" gives "2005".
        record->item[4] = value.left(4);
        break;
    case KwTag:
        ImportHelpers::setKeywords(keywords, value, capacity(5));
        break;
    case AuTag:
        addName(au, value);
        break;
    case A1Tag:
        addName(a1, value);
        break;
    case EdTag:
        addName(ed, value);
        break;
    case EpTag:
        ep = value.left(ImportHelpers::HolderCapacity);
        break;
    case Y1Tag:
        y1 = value.left(4);
        break;
    case DoTag:
        // The first DOI of the record, as in a DO field that lists several.
        if (doi.isEmpty())
            doi = firstDoi(value).left(ImportHelpers::HolderCapacity);
        break;
    default:
        // A plain assignment, so a repeated tag replaces the earlier text instead of adding to it.
        if (QString* text = held(index))
            *text = value.left(ImportHelpers::HolderCapacity);
        else
            record->item[index] = value.left(capacity(index));
        break;
    }
}

// An untagged line inside a record: real exports break long abstracts and titles.
void RisReader::continueLine(const QString& text, tagDataItems* record)
{
    if (text.isEmpty())
        return;
    switch (lastTag) {
    case KwTag:
        // A line below KW is taken like a further KW value, not glued to the last keyword.
        ImportHelpers::setKeywords(keywords, text, capacity(5));
        break;
    case AbTag:
    case UrTag:
    case N1Tag:
    case TiTag:
    case BtTag:
    case JaTag:
        ImportHelpers::continueText(record->item[lastTag], text, capacity(lastTag));
        break;
    case JfTag:
    case JoTag:
    case T1Tag:
    case PbTag:
    case N2Tag:
    case T2Tag:
    case J2Tag:
        ImportHelpers::continueText(*held(lastTag), text, ImportHelpers::HolderCapacity);
        break;
    default:
        return;
    }
    gotText = true;
}

// Joins the AU names, or the A1 names when there is no AU, and puts the editors after them behind
// "<br>" and the first field separator.
QString RisReader::setAuthors() const
{
    QString text = ImportHelpers::joinNames(au.isEmpty() ? a1 : au);
    if (!ed.isEmpty()) {
        bool comma = false;
        // If an author's name contains a comma, a comma could not also divide names, so the
        // editors are divided by "; ": "Roe; Poe" instead of "Roe, Poe".
        for (const QString& name : au.isEmpty() ? a1 : au)
            comma = comma || name.contains(QLatin1Char(','));
        QString editors;
        for (const QString& name : ed)
            ImportNames::appendCapped(editors,
                editors.isEmpty() ? QString()
                                  : (comma ? QStringLiteral("; ") : QStringLiteral(", ")),
                name, capacity(1));
        endNameList(editors, int(ed.size()), capacity(1));
        text += QStringLiteral("<br>") + separators.at(0) + editors;
    }
    return text;
}

// Builds the source as journal, DOI in brackets, then volume, issue and pages. Journal "Nature",
// DOI "10.1/x", volume 12, issue 3 and pages 45 to 51 give "Nature [10.1/x] 12(3):" followed by
// what setPageString makes of "45-51". Missing pieces leave out their own punctuation.
void RisReader::setSource(tagDataItems* record)
{
    QString journal;
    const bool fullFirst = variant == Scholar || !(bits & UnabbreviatedSource);
    if (fullFirst)
        journal = jf.isEmpty() ? jo : jf;
    else
        journal = jo.isEmpty() ? jf : jo;
    // Services that write neither JO nor JF name the journal in T2, J2 or JA.
    if (journal.isEmpty())
        journal = !t2.isEmpty() ? t2 : !j2.isEmpty() ? j2 : record->item[JaTag];
    const QString& volume = record->item[19];
    QString rest = volume;
    if (!record->item[20].isEmpty())
        rest += QLatin1Char('(') + record->item[20] + QLatin1Char(')');
    if (!record->item[21].isEmpty()) {
        QString pages = record->item[21];
        // The end page counts only beside a first page; EP without SP adds nothing.
        if (!ep.isEmpty())
            pages += QLatin1Char('-') + ep;
        // The colon needs a volume before it. With an issue alone a blank divides, as in "(3) 45",
        // and pages alone start without either.
        if (!volume.isEmpty())
            rest += QLatin1Char(':');
        else if (!rest.isEmpty())
            rest += QLatin1Char(' ');
        rest += ImportNames::setPageString(pages);
    }
    // Google Scholar's theses and books name no journal: their publisher heads the source,
    // before the DOI as a journal would.
    if (variant == Scholar && journal.isEmpty() && rest.isEmpty())
        journal = pb;
    QString& source = record->item[3];
    source = journal;
    if (!doi.isEmpty())
        source += (source.isEmpty() ? QStringLiteral("[") : QStringLiteral(" [")) + doi
            + QLatin1Char(']');
    if (!rest.isEmpty())
        source += (source.isEmpty() ? QString() : QStringLiteral(" ")) + rest;
}

int RisReader::save(tagDataItems* record)
{
    if (!beginSave(record))
        return 0;
    record->item[1] = setAuthors();
    record->item[2] = record->item[15].isEmpty() ? t1 : record->item[15];
    setSource(record);
    // Y1 is a fallback for a missing PY, as N2 is for a missing AB below.
    if (record->item[4].isEmpty())
        record->item[4] = y1;
    if (record->item[6].isEmpty())
        record->item[6] = n2;
    record->item[5] = keywords;
    return finishSave(record);
}

// Stale values here would leak into the next record: setString keeps a DOI already present, and
// leftover AU names would hide the next record's A1 names. leftOut is not touched, so the reason
// set in endOfInput survives its call to this method.
void RisReader::clearRecord()
{
    au.clear();
    a1.clear();
    ed.clear();
    jf.clear();
    jo.clear();
    t1.clear();
    ep.clear();
    pb.clear();
    y1.clear();
    n2.clear();
    t2.clear();
    j2.clear();
    doi.clear();
    keywords.clear();
    pending = false;
    gotText = false;
}
