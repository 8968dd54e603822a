#include "verify.h"

#include "characters.h"
#include "identifiers.h"
#include "names.h"
#include "sourceparser.h"
#include "texttags.h"

#include <QStringList>
#include <algorithm>
#include <cstring>

namespace
{

enum { AuthorsItem = 1, TitleItem = 2, SourceItem = 3, YearItem = 4 };
enum { GroupField = 8, UidField = 12, VolumeField = 19, PageField = 21 };

bool isKeySymbol(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0x7b && u <= 0x9f)
        return true;
    switch (u) {
    case '!':
    case '"':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case ',':
    case '.':
    case '/':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '?':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '`':
        return true;
    default:
        return false;
    }
}

// A count taken from a damaged header may be tiny; never ask for a negative length.
QString leftPart(const QString& text, int count)
{
    return text.left(std::max(0, count));
}

// Records are keyed and compared by what the user sees of their items: a real tag is an
// effect, a typed one the characters typed.
QString seen(const tagDataItems* record, int item)
{
    return shownItemText(record->item[item]);
}

QString firstAuthor(const tagDataItems* record)
{
    const QString authors = seen(record, AuthorsItem);
    const QString& group = record->item[GroupField];
    const QChar mark = group.isEmpty() ? localLanguageCharacter(false) : group.at(0);
    const QChar quote = QLatin1Char('"');
    return firstSplitPart(authors, getDelimiter(authors, 1, mark), quote, quote, false);
}

} // namespace

QString removeSymbols(const QString& text)
{
    if (text.size() <= 1)
        return text;
    QString key = text;
    key[0] = QLatin1Char('!');
    for (int i = 1; i < key.size(); ++i) {
        if (isKeySymbol(key.at(i)))
            key[i] = QLatin1Char('_');
    }
    return key;
}

namespace
{
// The forms of the key: today's, made of what the user sees; the one the build before made
// of what the user sees but of its source stripped as before; and the forms earlier builds
// made of the items as stored, tags and all, one of them with the words after a bracketed
// identifier as the volume. Each names its place in the memo below.
enum class KeyForm {
    Today = 0,
    SeenEarlierSource = 1,
    Stored = 2,
    StoredVolumeAfterIdentifier = 3
};
constexpr int KeyFormCount = 4;

// A group item without a type letter reads as a journal record.
QChar groupType(const QString& group)
{
    return group.size() >= 2 ? group.at(1) : QChar(QLatin1Char('J'));
}

QString buildVerifyKey(const tagDataItems* record, int length, bool useUID, KeyForm form)
{
    if (!record)
        return QString();
    const bool stored = form == KeyForm::Stored || form == KeyForm::StoredVolumeAfterIdentifier;
    const auto read = [record, stored](int item) {
        return stored ? record->item[item] : seen(record, item);
    };
    // Today's key reads the UID as a reader does; the stored form keeps what earlier builds
    // filed.
    const QString uid = stored ? read(UidField) : withoutFormatCharacters(read(UidField));
    if (useUID && !uid.isEmpty())
        return QStringLiteral("!UID") + removeSymbols(uid);

    const QString year = read(YearItem);
    const QString yy = year.size() >= 4 ? year.mid(2, 2) : QStringLiteral("xx");
    const QString source = read(SourceItem);
    QString src = source.trimmed();
    if (src.endsWith(QLatin1Char('.')))
        src.chop(1);
    // The source parser reads item text: today's key hands it what the user sees, typed;
    // the earlier forms hand it the stored text, which they read stripped of its tags.
    QString parsed;
    if (form == KeyForm::Today) {
        parsed = typedItemText(src);
    } else {
        parsed = record->item[SourceItem].trimmed();
        if (parsed.endsWith(QLatin1Char('.')))
            parsed.chop(1);
    }

    QString key;
    if (src.isEmpty()) {
        key = QStringLiteral("!_") + yy + leftPart(read(AuthorsItem), length - 4);
    } else {
        const QChar type = groupType(record->item[GroupField]);
        const SourceReading reading
            = form == KeyForm::Today ? SourceReading::Seen : SourceReading::EarlierStripped;
        const QString volume = form == KeyForm::StoredVolumeAfterIdentifier
            ? earlierKeyVolume(parsed, type)
            : keyVolume(parsed, type, reading);
        const QString page = setPageString(keyPage(parsed, type, reading));
        if (!volume.isEmpty() || !page.isEmpty()) {
            // Built in one string: every record stored and checked makes this key.
            key.reserve(3 + yy.size() + volume.size() + page.size());
            key += QLatin1Char('!');
            key += QStringView(src).left(1);
            key += yy;
            key += volume;
            key += QLatin1Char('_');
            key += page;
        } else {
            QString text = leftPart(source, length - 3);
            if (text.size() < length - 5)
                text += leftPart(read(AuthorsItem), length - 3 - text.size());
            key = QLatin1Char('!') + yy + text;
        }
    }
    return key.size() > 4 ? removeSymbols(key) : QString();
}

// The key last made in one form, with what it was made of. A record checked for twins and
// then stored makes the same keys again and again (today's, the earlier build's beside it,
// the index's, from the record as stored); comparing what they read costs far less than
// making them.
struct MadeKey {
    bool valid = false;
    int length = 0;
    bool useUID = false;
    QString uid; // the UID, where the key is made of it
    bool byUid = false; // the key is made of the UID alone (one that reads empty is not)
    QString authors; // only their first length characters are read
    QString source;
    QString year;
    QChar type; // the group's type letter
    QString sourceSeparator;
    QString anySeparator;
    QString key;
};

// Keeps text in into's own storage: a reference to the caller's string would make the
// caller's next fill of it (a reader reusing its buffer) allocate anew.
void keepCopy(QString& into, QStringView text)
{
    into.resize(text.size());
    if (!text.isEmpty())
        std::memcpy(into.data(), text.data(), size_t(text.size()) * sizeof(QChar));
}

QString verifyKeyOnce(const tagDataItems* record, int length, bool useUID, KeyForm form)
{
    if (!record)
        return QString();
    const QString* items = record->item;
    // Most records hold no bracketed identifier and no tag: their earlier forms are today's
    // key, found in its memo rather than made again.
    if (form == KeyForm::StoredVolumeAfterIdentifier) {
        bool differs = items[SourceItem].contains(QLatin1Char('['));
        if (differs) {
            // The identifier stands elsewhere than before the volume: the volume read is
            // the stored form's.
            QString parsed = items[SourceItem].trimmed();
            if (parsed.endsWith(QLatin1Char('.')))
                parsed.chop(1);
            const QChar type = groupType(items[GroupField]);
            differs = earlierKeyVolume(parsed, type)
                != keyVolume(parsed, type, SourceReading::EarlierStripped);
        }
        if (!differs)
            form = KeyForm::Stored;
    }
    if (form == KeyForm::Stored
        && (!useUID
            || (showsAsStored(items[UidField]) && !holdsFormatCharacters(items[UidField])))
        && showsAsStored(items[YearItem]) && showsAsStored(items[AuthorsItem])
        && sourceReadsAsStored(items[SourceItem]))
        form = KeyForm::Today;
    thread_local MadeKey made[KeyFormCount];
    MadeKey& m = made[int(form)];
    const QString uid = useUID ? items[UidField] : QString();
    // The source is read by the separators set now.
    const QString sourceSeparator = fieldSeparator(SourceSeparatorKind);
    const QString anySeparator = fieldSeparator(AnySeparatorKind);
    // Only the first length characters are read, but of the text as seen: a tag or a line
    // end before them moves what they are made of further into the stored text.
    const auto authorsRead = [length](const QString& authors) {
        return showsAsStored(authors) ? QStringView(authors).left(qMax(0, length))
                                      : QStringView(authors);
    };
    if (m.valid && m.length == length && m.useUID == useUID && m.uid == uid
        && (m.byUid
            || (m.year == items[YearItem] && m.type == groupType(items[GroupField])
                && m.source == items[SourceItem]
                && QStringView(m.authors) == authorsRead(items[AuthorsItem])
                && m.sourceSeparator == sourceSeparator && m.anySeparator == anySeparator)))
        return m.key;
    m.key = buildVerifyKey(record, length, useUID, form);
    m.length = length;
    m.useUID = useUID;
    keepCopy(m.uid, uid);
    const bool stored = form == KeyForm::Stored || form == KeyForm::StoredVolumeAfterIdentifier;
    m.byUid = !uid.isEmpty() && !(stored ? uid : shownItemText(uid)).isEmpty();
    keepCopy(m.authors, authorsRead(items[AuthorsItem]));
    keepCopy(m.source, items[SourceItem]);
    keepCopy(m.year, items[YearItem]);
    m.type = groupType(items[GroupField]);
    m.sourceSeparator = sourceSeparator;
    m.anySeparator = anySeparator;
    m.valid = true;
    return m.key;
}
} // namespace

QString makeVerify(const tagDataItems* record, int length, bool useUID)
{
    return verifyKeyOnce(record, length, useUID, KeyForm::Today);
}

QStringList earlierVerifyKeys(const tagDataItems* record, int length, bool useUID)
{
    if (!record)
        return {};
    const QString today = makeVerify(record, length, useUID);
    QStringList keys;
    for (const KeyForm form :
        { KeyForm::StoredVolumeAfterIdentifier, KeyForm::Stored, KeyForm::SeenEarlierSource }) {
        // A source that reads as it stands was read alike before.
        if (form == KeyForm::SeenEarlierSource && sourceReadsAsStored(record->item[SourceItem]))
            continue;
        const QString earlier = verifyKeyOnce(record, length, useUID, form);
        if (!earlier.isEmpty() && earlier != today && !keys.contains(earlier))
            keys << earlier;
    }
    return keys;
}

QString earlierVerifyKey(const tagDataItems* record, int length, bool useUID)
{
    return earlierVerifyKeys(record, length, useUID).value(0);
}

bool verifyRecord(const tagDataItems* a, const tagDataItems* b)
{
    if (!a || !b)
        return false;
    if (seen(a, YearItem).left(4) != seen(b, YearItem).left(4))
        return false;
    if (removeCommaPeriod(firstAuthor(a)) != removeCommaPeriod(firstAuthor(b)))
        return false;
    return seen(a, TitleItem).left(10) == seen(b, TitleItem).left(10);
}

namespace
{
// Other bracketed identifiers are compared without case and without a "doi:" in front.
QString bareIdentifier(QString id)
{
    id = identifierAsRead(id);
    if (id.startsWith(QLatin1String("doi:"), Qt::CaseInsensitive))
        id = id.mid(4).trimmed();
    return id.toLower();
}

QString doiOfSource(const QString& source)
{
    for (int open = source.indexOf(QLatin1Char('[')); open >= 0;
         open = source.indexOf(QLatin1Char('['), open + 1)) {
        const QString id = comparableDoi(getIdentifier(source.mid(open)));
        if (!id.isEmpty())
            return id;
    }
    return QString();
}
} // namespace

// The first bracketed part that reads as a DOI: a journal may bring brackets of its own
// ("[Nihon rinsho] Japanese journal of clinical medicine [10.1/x] 70:1-9").
QString recordDoi(const tagDataItems* record)
{
    if (!record)
        return QString();
    // A record's DOI is asked for when it is checked for twins and again when it is stored.
    struct Found {
        bool valid = false;
        QString source;
        QString doi;
    };
    thread_local Found last;
    const QString& source = record->item[SourceItem];
    if (last.valid && last.source == source)
        return last.doi;
    // The identifier the user sees: a tag round it or in it is no part of it.
    last.doi = doiOfSource(shownItemText(source));
    keepCopy(last.source, source);
    last.valid = true;
    return last.doi;
}

IdentifierMatch identifierMatch(const tagDataItems* a, const tagDataItems* b)
{
    if (!a || !b)
        return IdentifierMatch::Unknown;
    const QString doiA = recordDoi(a);
    const QString doiB = recordDoi(b);
    if (!doiA.isEmpty() && !doiB.isEmpty())
        return doiA == doiB ? IdentifierMatch::Same : IdentifierMatch::Different;
    if (!doiA.isEmpty() || !doiB.isEmpty())
        return IdentifierMatch::Unknown;
    const QString idA = bareIdentifier(getIdentifier(seen(a, SourceItem)));
    const QString idB = bareIdentifier(getIdentifier(seen(b, SourceItem)));
    if (!idA.isEmpty() && !idB.isEmpty() && idA != idB)
        return IdentifierMatch::Different;
    const QString uidA = identifierAsRead(seen(a, UidField));
    const QString uidB = identifierAsRead(seen(b, UidField));
    if (!uidA.isEmpty() && !uidB.isEmpty() && uidA != uidB)
        return IdentifierMatch::Different;
    return IdentifierMatch::Unknown;
}

bool differentIdentifiers(const tagDataItems* a, const tagDataItems* b)
{
    return identifierMatch(a, b) == IdentifierMatch::Different;
}

bool similarRecords(const tagDataItems* a, const tagDataItems* b)
{
    switch (identifierMatch(a, b)) {
    case IdentifierMatch::Same:
        return true;
    case IdentifierMatch::Different:
        return false;
    case IdentifierMatch::Unknown:
        break;
    }
    return verifyRecord(a, b);
}

SimilarityTexts similarityTexts(const tagDataItems* record)
{
    SimilarityTexts texts;
    if (!record)
        return texts;
    texts.doi = recordDoi(record);
    // Each part led by its length, so that no two different triples give one text.
    const QString parts[] = { seen(record, YearItem).left(4),
        removeCommaPeriod(firstAuthor(record)), seen(record, TitleItem).left(10) };
    for (const QString& part : parts)
        texts.match += QString::number(part.size()) + QLatin1Char(':') + part;
    texts.identifier = bareIdentifier(getIdentifier(seen(record, SourceItem)));
    texts.uid = identifierAsRead(seen(record, UidField));
    return texts;
}

bool similarTexts(const SimilarityTexts& a, const SimilarityTexts& b)
{
    if (!a.doi.isEmpty() && !b.doi.isEmpty())
        return a.doi == b.doi;
    if (a.match != b.match)
        return false;
    if (!a.doi.isEmpty() || !b.doi.isEmpty())
        return true;
    const auto differ
        = [](const QString& x, const QString& y) { return !x.isEmpty() && !y.isEmpty() && x != y; };
    return !differ(a.identifier, b.identifier) && !differ(a.uid, b.uid);
}
