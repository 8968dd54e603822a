#include "sourceparser.h"

#include "characters.h"
#include "names.h"
#include "texttags.h"

#include <QStringList>
#include <algorithm>

namespace
{

enum {
    LocationSlot = 17,
    JournalSlot = 18,
    VolumeSlot = 19,
    IssueSlot = 20,
    PageSlot = 21,
    IdentifierSlot = 22
};

// Position of the ']' that closes the first '[' (nested brackets counted), or -1.
int closingBracket(const QString& text, int open)
{
    int depth = 1;
    for (int i = open + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('['))
            ++depth;
        else if (c == QLatin1Char(']') && --depth == 0)
            return i;
    }
    return -1;
}

// The text without its first bracketed part; whole when the bracket is not closed.
QString withoutIdentifier(const QString& text)
{
    const int open = text.indexOf(QLatin1Char('['));
    if (open < 0)
        return text;
    // Views until the one string the result needs.
    const QStringView head = QStringView(text).left(open).trimmed();
    const QStringView rest = QStringView(text).mid(open + 1).trimmed();
    int depth = 1;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest.at(i);
        if (c == QLatin1Char('['))
            ++depth;
        else if (c == QLatin1Char(']') && --depth == 0) {
            const QStringView tail = rest.mid(i + 1).trimmed();
            QString joined;
            joined.reserve(head.size() + 1 + tail.size());
            joined += head;
            joined += QLatin1Char(' ');
            joined += tail;
            return joined;
        }
    }
    return text;
}

// The part after the leading separator up to the closing one, first line only.
QString partBetween(const QString& text, const QString& leading, const QString& closing)
{
    if (leading.isEmpty() || !text.contains(leading))
        return QString();
    const QStringList pieces = text.split(leading, Qt::SkipEmptyParts);
    QString part;
    if (pieces.size() >= 2)
        part = pieces.at(1);
    else if (pieces.size() == 1 && text.startsWith(leading))
        part = pieces.at(0);
    if (!closing.isEmpty()) {
        const int end = part.indexOf(closing);
        if (end >= 0)
            part.truncate(end);
    }
    return reformTail(part);
}

bool takesNoColonPages(QChar groupType)
{
    return groupType == QLatin1Char('C') || groupType == QLatin1Char('B')
        || groupType == QLatin1Char('P') || groupType == QLatin1Char('L');
}

} // namespace

QString getIdentifier(const QString& text)
{
    const int open = text.indexOf(QLatin1Char('['));
    if (open < 0)
        return QString();
    const int close = closingBracket(text, open);
    if (close < 0)
        return QString();
    return text.mid(open + 1, close - open - 1).trimmed();
}

QString getLocationString(const QString& text)
{
    return partBetween(text, fieldSeparator(AnySeparatorKind), fieldSeparator(SourceSeparatorKind));
}

QString getPageString(const QString& text)
{
    return partBetween(text, fieldSeparator(SourceSeparatorKind), fieldSeparator(AnySeparatorKind));
}

namespace
{

struct JournalWords {
    QString journal;
    QString volume;
    QString issue;
};

JournalWords journalWords(const QString& text)
{
    JournalWords result;
    if (text.isEmpty())
        return result;
    // The words as views of the text: strings only for the three results.
    TextParts words;
    splitTextViews(text, QLatin1Char(' '), QLatin1Char('('), QLatin1Char(')'), true, &words);
    qsizetype n = words.size();
    if (n == 0)
        return result;
    const QStringView last = words.at(n - 1);
    if (n > 2 && last.size() > 2 && last.startsWith(QLatin1Char('('))
        && last.endsWith(QLatin1Char(')'))) {
        result.issue = last.mid(1, last.size() - 2).toString();
        --n;
    }
    result.volume = words.at(n - 1).toString();
    qsizetype length = n > 1 ? n - 2 : 0;
    for (qsizetype i = 0; i + 1 < n; ++i)
        length += words.at(i).size();
    // No words before the volume leave the journal null, as a join of none does.
    if (length > 0)
        result.journal.reserve(length);
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (i > 0)
            result.journal += QLatin1Char(' ');
        result.journal += words.at(i);
    }
    return result;
}

// Items 17 to 22 of one source, read in one pass.
struct SourceItems {
    QString item[IdentifierSlot - LocationSlot + 1];
    // The volume earlier builds read from the words after a bracketed identifier with no
    // colon ('J Name [10.1/x] 12(1)'), for the duplicate-check keys they filed; null when
    // they read it as today.
    QString earlierVolume;
    // The volume and pages the duplicate-check key reads: only a colon marks them there, so
    // that keys filed stay what they were.
    QString keyVolume;
    QString keyPage;
    // The pages as the source writes them, before setPageString completes them.
    QString writtenPage;
    QString& operator[](int n) { return item[n - LocationSlot]; }
};

// A page range as sources write it: digits on both sides of one '-', a letter or two
// before them ("e123-e129", "S12-5").
bool isPageRange(QStringView word)
{
    const qsizetype dash = word.indexOf(QLatin1Char('-'));
    if (dash <= 0 || dash + 1 >= word.size() || word.indexOf(QLatin1Char('-'), dash + 1) >= 0)
        return false;
    const auto numbered = [](QStringView side) {
        qsizetype i = 0;
        while (i < side.size() && i < 2 && side.at(i).isLetter() && side.at(i).unicode() < 0x80)
            ++i;
        if (i == side.size())
            return false;
        for (; i < side.size(); ++i) {
            if (side.at(i) < QLatin1Char('0') || side.at(i) > QLatin1Char('9'))
                return false;
        }
        return true;
    };
    return numbered(word.left(dash)) && numbered(word.mid(dash + 1));
}

bool isNumber(QStringView word)
{
    if (word.isEmpty())
        return false;
    for (QChar c : word) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool holdsDigit(QStringView word)
{
    return std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
}

// "Suppl", "Suppl." or "Supplement": the volume goes on after it ("97 Suppl 5").
bool isSupplement(QStringView word)
{
    return word.compare(u"Suppl", Qt::CaseInsensitive) == 0
        || word.compare(u"Suppl.", Qt::CaseInsensitive) == 0
        || word.compare(u"Supplement", Qt::CaseInsensitive) == 0;
}

// A volume as sources write it: a word holding a digit ("12", "12A", "2020"), or one in
// Roman numerals ("XII"); no bracket, colon or separator in it.
bool isVolumeWord(QStringView word)
{
    if (word.isEmpty() || word.contains(u'(') || word.contains(u')') || word.contains(u':')
        || word.contains(u';') || word.contains(u'['))
        return false;
    if (holdsDigit(word))
        return true;
    return std::all_of(word.begin(), word.end(),
        [](QChar c) { return c == u'I' || c == u'V' || c == u'X' || c == u'L' || c == u'C'; });
}

// A parenthesised word read as the issue: one holding a digit ("(2)", "(Suppl 1)"), or any
// after a volume ("12(Spring)"). A journal's own last word in brackets ("Ann Biol Clin
// (Paris)", "Cancers (Basel)") holds none and has no volume before it.
bool isIssueWord(QStringView word, QStringView before)
{
    if (word.size() <= 2 || !word.startsWith(u'(') || !word.endsWith(u')'))
        return false;
    return holdsDigit(word.mid(1, word.size() - 2)) || (!before.isEmpty() && isNumber(before));
}

// The "volume(issue)" group at the end of text, read from its end: the issue, then the
// volume with a supplement ("97 Suppl 5", "97 Suppl"). journalEnd is where the journal ends
// in text (its own spacing kept); pages, when asked for, may stand last (a source without a
// colon: "Colombia Internacional (107) 139-162"). needJournal: the group is read only where
// journal words stay before it. False when nothing was read.
struct Group {
    qsizetype journalEnd = 0;
    QStringView volume;
    QStringView issue;
    QStringView pages;
};

bool readGroup(QStringView text, bool pagesLast, bool needJournal, Group* group)
{
    TextParts words;
    splitTextViews(text, QLatin1Char(' '), QLatin1Char('('), QLatin1Char(')'), true, &words);
    qsizetype n = words.size();
    const qsizetype least = needJournal ? 1 : 0;
    const auto word = [&](qsizetype k) { return k >= 0 && k < n ? words.at(k) : QStringView(); };
    if (pagesLast && n > least && isPageRange(words.at(n - 1)))
        group->pages = words.at(--n);
    if (n > least && isIssueWord(words.at(n - 1), word(n - 2))) {
        group->issue = words.at(n - 1).mid(1, words.at(n - 1).size() - 2);
        --n;
    }
    // With pages or an issue after it, or a colon, a volume is any volume word; alone at the
    // end of a source without a colon it is a number ("Sci Rep 8", not "Acta Crystallogr D").
    const bool alone = needJournal && group->pages.isEmpty() && group->issue.isEmpty();
    const auto volumeWord = [&](QStringView w) { return alone ? isNumber(w) : isVolumeWord(w); };
    qsizetype first = -1;
    if (n > least && isSupplement(words.at(n - 1)) && n - 1 > least
        && isVolumeWord(words.at(n - 2))) {
        first = n - 2; // "97 Suppl"
    } else if (n > least && volumeWord(words.at(n - 1))) {
        first = n - 1;
        if (n - 2 >= least && isSupplement(words.at(n - 2)))
            first = n - 3 >= least && isVolumeWord(words.at(n - 3)) ? n - 3 : n - 2;
    }
    if (first >= 0) {
        const QStringView from = words.at(first);
        const QStringView to = words.at(n - 1);
        group->volume = text.mid(from.data() - text.data(), to.data() + to.size() - from.data());
        n = first;
    }
    if (group->pages.isEmpty() && group->issue.isEmpty() && group->volume.isEmpty())
        return false;
    group->journalEnd = n > 0 ? words.at(n - 1).data() - text.data() + words.at(n - 1).size() : 0;
    return true;
}

bool isPageLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The end of one page at at ("123", "e0191234", "S119", "ii45", "12a"), or -1.
qsizetype pageEnd(QStringView text, qsizetype at)
{
    qsizetype i = at;
    while (i < text.size() && i - at < 3 && isPageLetter(text.at(i)))
        ++i;
    const qsizetype digits = i;
    while (i < text.size() && isAsciiDigit(text.at(i)))
        ++i;
    if (i == digits)
        return -1;
    if (i < text.size() && isPageLetter(text.at(i))
        && (i + 1 == text.size() || !text.at(i + 1).isLetterOrNumber()))
        ++i;
    // A page ends at a blank or a sign: "2510.14718" or "2nd" is no page.
    if (i < text.size()
        && (text.at(i).isLetterOrNumber()
            || (text.at(i) == u'.' && i + 1 < text.size() && text.at(i + 1).isLetterOrNumber())))
        return -1;
    return i;
}

qsizetype skipBlanks(QStringView text, qsizetype at)
{
    while (at < text.size() && text.at(at).isSpace())
        ++at;
    return at;
}

// The end of the pages that begin at at (blanks first): a page or a range, and more of them
// after commas ("45-8, 52"); -1 where no page begins there. What follows (a publisher,
// "; discussion E174", "; quiz 13") is no part of them.
qsizetype pagesEnd(QStringView text, qsizetype at)
{
    qsizetype end = -1;
    qsizetype i = skipBlanks(text, at);
    for (;;) {
        qsizetype e = pageEnd(text, i);
        if (e < 0)
            return end;
        qsizetype j = skipBlanks(text, e);
        if (j < text.size() && (text.at(j) == u'-' || text.at(j) == QChar(0x2013))) {
            const qsizetype e2 = pageEnd(text, skipBlanks(text, j + 1));
            if (e2 > 0)
                e = e2;
        }
        end = e;
        j = e;
        if (j < text.size() && text.at(j) == u',') {
            i = skipBlanks(text, j + 1);
            continue;
        }
        return end;
    }
}

// A journal part read from its end, with the journal whole: the volume, issue and pages
// are the last "volume(issue):pages" group. A colon counts only where pages follow it (not
// "Parasitology: Parasites and Wildlife", "arXiv:2510.14718"); before it the group may be
// empty (":180"); after the pages, text stays out of them ("418-430 INFORMS", "; quiz 13").
// Without such a colon, a page range, a parenthesised issue and a volume are read from
// the end ("PLoS One 13(2)", "Sci Rep 8", "Colombia Internacional (107) 139-162") where
// journal words stay before them. Anything else leaves the journal whole.
void readFromEnd(const QString& journalPart, SourceItems* items)
{
    const QStringView part(journalPart);
    for (qsizetype colon = part.indexOf(u':'); colon >= 0; colon = part.indexOf(u':', colon + 1)) {
        const qsizetype end = pagesEnd(part, colon + 1);
        if (end < 0)
            continue;
        QStringView before = part.left(colon);
        while (!before.isEmpty() && (before.back().isSpace() || before.back() == u':'))
            before.chop(1);
        Group group;
        QStringView journal = before;
        if (readGroup(before, false, false, &group))
            journal = before.left(group.journalEnd);
        while (!journal.isEmpty() && (journal.front().isSpace() || journal.front() == u':'))
            journal = journal.mid(1);
        (*items)[JournalSlot] = journal.trimmed().toString();
        (*items)[VolumeSlot] = group.volume.toString();
        (*items)[IssueSlot] = group.issue.toString();
        if ((*items)[PageSlot].isEmpty()) {
            const qsizetype start = skipBlanks(part, colon + 1);
            items->writtenPage = part.mid(start, end - start).toString();
            (*items)[PageSlot] = setPageString(items->writtenPage);
        }
        return;
    }
    Group group;
    if (!readGroup(part, (*items)[PageSlot].isEmpty(), true, &group))
        return;
    // The journal ends where its last word ends in the text: its own spacing stays.
    (*items)[JournalSlot] = part.left(group.journalEnd).trimmed().toString();
    (*items)[VolumeSlot] = group.volume.toString();
    (*items)[IssueSlot] = group.issue.toString();
    if (!group.pages.isEmpty()) {
        items->writtenPage = group.pages.toString();
        (*items)[PageSlot] = setPageString(items->writtenPage);
    }
}

// Whether item text reads as the characters it holds: no tag, no typed tag, no line break.
bool readsAsStored(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'<' || u == u'\r' || u == u'\n' || u == QChar::LineSeparator
            || u == QChar::ParagraphSeparator)
            return false;
    }
    return true;
}

// Text after a bracketed identifier ("J Name [10.1/x] mbcE22120560") that was not read as
// volume, issue or pages is no part of the journal's name.
void cutAfterIdentifier(const QString& t, SourceItems* items)
{
    const int open = t.indexOf(QLatin1Char('['));
    if (open <= 0)
        return;
    const int close = closingBracket(t, open);
    if (close < 0 || QStringView(t).mid(close + 1).trimmed().isEmpty())
        return;
    const QStringView head = QStringView(t).left(open).trimmed();
    QString& journal = (*items)[JournalSlot];
    if (!head.isEmpty() && journal.size() > head.size() && journal.startsWith(head)
        && journal.at(head.size()).isSpace())
        journal = head.toString();
}

// Items 17 to 22 of the text t, which the parser reads as it stands.
SourceItems parseSource(
    const QString& t, bool colonPages, SeparatorReading reading = SeparatorReading::ItemText)
{
    SourceItems items;
    items[IdentifierSlot] = getIdentifier(t);
    const QString s = withoutIdentifier(t);
    items[LocationSlot] = getLocationString(s);
    items[PageSlot] = getPageString(s);
    items.writtenPage = items[PageSlot];
    const QString journalPart = setDupFirst(s, SourceSeparatorKind, reading);
    // The first two parts of a split at ':' with empty parts left out, which are all that
    // is read; the others need no strings.
    QStringView pieces[2];
    int found = 0;
    for (qsizetype from = 0; found < 2 && from <= journalPart.size();) {
        qsizetype at = journalPart.indexOf(QLatin1Char(':'), from);
        if (at < 0)
            at = journalPart.size();
        if (at > from)
            pieces[found++] = QStringView(journalPart).mid(from, at - from);
        from = at + 1;
    }
    if (found < 2) {
        // Without a colon the source names no volume: the words after a bracketed
        // identifier may be a volume and issue ("12(1)") or an issue and pages ("(107)
        // 139-162"), which nothing tells apart. The journal keeps them all.
        items[JournalSlot] = journalPart;
        items.keyPage = items[PageSlot];
        if (colonPages)
            readFromEnd(journalPart, &items);
        cutAfterIdentifier(t, &items);
        const int open = t.indexOf(QLatin1Char('['));
        const QString head = open > 0 ? t.left(open).trimmed() : QString();
        const QString whole = journalPart.trimmed();
        if (s != t && !head.isEmpty() && whole.size() > head.size() && whole.startsWith(head)
            && whole.at(head.size()) == QLatin1Char(' ')) {
            const JournalWords words = journalWords(whole);
            if (words.journal.size() >= head.size())
                items.earlierVolume = words.volume.isNull() ? QLatin1String("") : words.volume;
        }
        return items;
    }
    JournalWords words = journalWords(pieces[0].toString());
    items[JournalSlot] = words.journal;
    items[VolumeSlot] = words.volume;
    items[IssueSlot] = words.issue;
    if (items[PageSlot].isEmpty() && colonPages) {
        items.writtenPage = pieces[1].toString();
        items[PageSlot] = setPageString(items.writtenPage);
    }
    items.keyVolume = items[VolumeSlot];
    items.keyPage = items[PageSlot];
    // The keys filed keep the first colon's reading; the derived items read from the end.
    if (colonPages) {
        items[PageSlot] = getPageString(s);
        items.writtenPage = items[PageSlot];
        items[JournalSlot] = journalPart;
        items[VolumeSlot].clear();
        items[IssueSlot].clear();
        readFromEnd(journalPart, &items);
        cutAfterIdentifier(t, &items);
    }
    return items;
}

// A part taken from typed text is typed text; one that a page completion cut inside the
// stored form of a typed tag is written again as what it reads.
QString typedPart(const QString& part)
{
    return part.contains(QLatin1Char('<')) ? typedItemText(shownItemText(part)) : part;
}

SourceItems readSource(const QString& source, bool colonPages, SourceReading reading)
{
    if (reading == SourceReading::EarlierStripped) {
        // Every tag begins with '<'; most sources hold none and need no stripping.
        return parseSource(source.contains(QLatin1Char('<')) ? removeTags(source) : source,
            colonPages, SeparatorReading::Plain);
    }
    if (readsAsStored(source))
        return parseSource(source, colonPages);
    SourceItems items = parseSource(sourceAsTyped(source), colonPages);
    for (QString& item : items.item)
        item = typedPart(item);
    items.writtenPage = typedPart(items.writtenPage);
    // The key is made of what the user sees.
    items.keyVolume = shownItemText(items.keyVolume);
    items.keyPage = shownItemText(items.keyPage);
    return items;
}

} // namespace

bool sourceReadsAsStored(const QString& source)
{
    return readsAsStored(source);
}

QString sourceAsTyped(const QString& source)
{
    if (readsAsStored(source))
        return source;
    QString seen = shownItemText(source);
    seen.replace(QChar(QChar::LineSeparator), QLatin1Char(' '));
    return typedItemText(seen);
}

QString splitJournalVolumeIssue(const QString& journalPart, int item)
{
    const JournalWords words = journalWords(journalPart);
    switch (item) {
    case JournalSlot:
        return words.journal;
    case VolumeSlot:
        return words.volume;
    case IssueSlot:
        return words.issue;
    default:
        return QString();
    }
}

namespace
{
// A full read asks for the six items of one source in turn, and the duplicate-check key
// for two of them: the source is read once. The keys of earlier builds read it stripped
// as they did, beside today's reading: each reading keeps its own.
const SourceItems& cachedSource(
    const QString& source, QChar groupType, SourceReading reading = SourceReading::Seen)
{
    struct Cache {
        bool valid = false;
        QString source;
        bool colonPages = false;
        QString sourceSeparator;
        QString anySeparator;
        SourceItems items;
    };
    thread_local Cache caches[2];
    // A source that reads as it stands reads alike both ways.
    const bool stripped = reading == SourceReading::EarlierStripped && !readsAsStored(source);
    Cache& cache = caches[stripped ? 1 : 0];
    const bool colonPages = !takesNoColonPages(groupType);
    const QString sourceSeparator = fieldSeparator(SourceSeparatorKind);
    const QString anySeparator = fieldSeparator(AnySeparatorKind);
    if (!cache.valid || cache.colonPages != colonPages || cache.source != source
        || cache.sourceSeparator != sourceSeparator || cache.anySeparator != anySeparator) {
        cache.items = readSource(
            source, colonPages, stripped ? SourceReading::EarlierStripped : SourceReading::Seen);
        cache.source = source;
        cache.colonPages = colonPages;
        cache.sourceSeparator = sourceSeparator;
        cache.anySeparator = anySeparator;
        cache.valid = true;
    }
    return cache.items;
}
} // namespace

QString getNameVolPage(const QString& source, int item, QChar groupType)
{
    if (item < LocationSlot || item > IdentifierSlot)
        return QString();
    return cachedSource(source, groupType).item[item - LocationSlot];
}

QString writtenPage(const QString& source, QChar groupType)
{
    return cachedSource(source, groupType).writtenPage;
}

QString sourceReadingChange(const QString& before, const QString& after, QChar groupType)
{
    static const int readParts[]
        = { VolumeSlot, IssueSlot, PageSlot, LocationSlot, IdentifierSlot };
    static const char* const names[] = { "volume", "issue", "pages", "location", "identifier" };
    // What the source names as the user sees it, the pages as read: a range written out
    // in full is the range it abbreviated.
    const auto reading = [&](const QString& source) {
        QStringList read;
        for (const int slot : readParts) {
            const QString part = shownItemText(getNameVolPage(source, slot, groupType));
            read << (slot == PageSlot ? setPageString(part) : part);
        }
        return read;
    };
    const QStringList was = reading(before);
    const QStringList is = reading(after);
    QStringList changed;
    for (int i = 0; i < was.size(); ++i) {
        if (was.at(i) != is.at(i))
            changed << QStringLiteral("%1 \"%2\" as \"%3\"")
                           .arg(QLatin1String(names[i]), was.at(i), is.at(i));
    }
    return changed.join(QStringLiteral(", "));
}

QString keyVolume(const QString& source, QChar groupType, SourceReading reading)
{
    return cachedSource(source, groupType, reading).keyVolume;
}

QString keyPage(const QString& source, QChar groupType, SourceReading reading)
{
    return cachedSource(source, groupType, reading).keyPage;
}

QString earlierKeyVolume(const QString& source, QChar groupType)
{
    const SourceItems& items = cachedSource(source, groupType, SourceReading::EarlierStripped);
    return items.earlierVolume.isNull() ? items.keyVolume : items.earlierVolume;
}

QString setPageString(const QString& pages)
{
    // Read in views: every record keyed reads its pages here, most of them one page or a
    // range that needs no new string.
    const qsizetype dash = pages.indexOf(QLatin1Char('-'));
    if (dash < 0 || pages.indexOf(QLatin1Char('-'), dash + 1) >= 0)
        return pages;
    // Blanks beside the dash are no digits: "123 - 5" is read as "123-5".
    QStringView first = QStringView(pages).left(dash);
    QStringView second = QStringView(pages).mid(dash + 1);
    while (!first.isEmpty() && first.back().isSpace())
        first.chop(1);
    while (!second.isEmpty() && second.front().isSpace())
        second = second.mid(1);
    if (second.endsWith(QLatin1Char('.')))
        second.chop(1);
    const auto blank = [](QStringView text) {
        return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
    };
    // A range without its end is left open rather than closed on its own start.
    if (first.isEmpty() || second.isEmpty() || second.size() >= first.size() || blank(second))
        return pages;
    QStringView digits = first;
    if (!first.at(0).isDigit()) {
        qsizetype digit = 0;
        while (digit < first.size() && !first.at(digit).isDigit())
            ++digit;
        if (digit == first.size())
            return pages;
        digits = first.mid(digit);
        if (second.size() >= digits.size())
            return pages;
    }
    if (blank(digits))
        return pages;
    QString range;
    range.reserve(first.size() + 1 + digits.size());
    range += first;
    range += QLatin1Char('-');
    range += digits.left(digits.size() - second.size());
    range += second;
    return range;
}
