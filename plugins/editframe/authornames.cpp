#include "authornames.h"

#include "pluginframe.h"
#include "texttags.h"

#include <QRegularExpression>
#include <algorithm>
#include <vector>

namespace
{
const QRegularExpression& blanks()
{
    static const QRegularExpression pattern(QStringLiteral("\\s+"));
    return pattern;
}

QString partSeparator(QChar listSeparator)
{
    return listSeparator == QLatin1Char(';') ? QStringLiteral(", ") : QStringLiteral(" ");
}

// A corporate author written in double quotes stays as written.
bool quoted(const QString& name)
{
    const QString t = name.trimmed();
    return t.size() > 1 && t.startsWith(QLatin1Char('"'));
}

bool hasLetters(const QString& text)
{
    for (const QChar c : text) {
        if (c.isLetterOrNumber())
            return true;
    }
    return false;
}

// The name without the empty parts its commas leave before its first word and after its
// last: a list of names split at ';' after a quoted group author ('"WHO Group", Smith J')
// gives ", Smith J" for the person, whose family name is Smith.
QString withoutEmptyParts(const QString& name)
{
    QString t = name.trimmed();
    while (t.startsWith(QLatin1Char(',')))
        t = t.mid(1).trimmed();
    while (t.endsWith(QLatin1Char(',')))
        t = t.chopped(1).trimmed();
    return t;
}

// A word of initials alone: capitals with their periods or hyphens ("M", "JR", "J.-P.").
bool isInitialsRun(const QString& word)
{
    bool capital = false;
    for (const QChar c : word) {
        if (c.category() == QChar::Letter_Uppercase)
            capital = true;
        else if (c != QLatin1Char('.') && c != QLatin1Char('-'))
            return false;
    }
    return capital;
}

// The family name of a name: the part before the comma, or the first word without one;
// *rest receives what follows it, as written.
QString splitFamily(const QString& name, QString* rest)
{
    const QString t = name.trimmed();
    const int comma = t.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        *rest = t.mid(comma);
        return t.left(comma);
    }
    int end = 0;
    while (end < t.size() && !t.at(end).isSpace())
        ++end;
    *rest = t.mid(end);
    return t.left(end);
}

// Names joined again, ended with the ";" the line they came from ended with, and a single
// name holding a comma always so, or the program's split would read it as two names.
QString joinedNames(const QStringList& names, const QString& joint, const QString& line)
{
    QString text = names.join(joint);
    if (line.trimmed().endsWith(QLatin1Char(';')) && !text.trimmed().endsWith(QLatin1Char(';')))
        text += QLatin1Char(';');
    endNameList(text, int(names.size()));
    return text;
}

// One character the user sees with its effects.
struct Shown {
    QChar c;
    int effects;
};

QList<Shown> shownCharacters(const QList<ItemTextRun>& runs)
{
    QList<Shown> out;
    for (const ItemTextRun& run : runs) {
        for (const QChar c : run.text)
            out << Shown { c, run.effects };
    }
    return out;
}

QList<ItemTextRun> runsOf(const QList<Shown>& characters)
{
    QList<ItemTextRun> runs;
    for (const Shown& s : characters) {
        if (runs.isEmpty() || runs.last().effects != s.effects)
            runs << ItemTextRun { QString(), s.effects };
        runs.last().text += s.c;
    }
    return runs;
}

// The characters of rewritten with the effects they had in was: a character the rewrite
// kept keeps its effects (the longest common run of characters is kept), one it put in
// takes only the effects both its neighbours share, so no effect is lost or spread.
QList<Shown> withEffects(const QList<Shown>& was, const QString& rewritten)
{
    const qsizetype n = was.size();
    const qsizetype m = rewritten.size();
    std::vector<int> common(size_t((n + 1) * (m + 1)), 0);
    const auto at
        = [&](qsizetype i, qsizetype j) -> int& { return common[size_t(i * (m + 1) + j)]; };
    for (qsizetype i = n - 1; i >= 0; --i) {
        for (qsizetype j = m - 1; j >= 0; --j)
            at(i, j) = was.at(i).c == rewritten.at(j) ? at(i + 1, j + 1) + 1
                                                      : std::max(at(i + 1, j), at(i, j + 1));
    }
    QList<Shown> out;
    QList<bool> kept;
    qsizetype i = 0;
    for (qsizetype j = 0; j < m;) {
        if (i < n && was.at(i).c == rewritten.at(j) && at(i, j) == at(i + 1, j + 1) + 1) {
            out << was.at(i++);
            kept << true;
            ++j;
        } else if (i < n && at(i + 1, j) >= at(i, j + 1)) {
            ++i;
        } else {
            out << Shown { rewritten.at(j++), 0 };
            kept << false;
        }
    }
    for (qsizetype k = 0; k < out.size(); ++k) {
        if (kept.at(k))
            continue;
        qsizetype before = k - 1;
        while (before >= 0 && !kept.at(before))
            --before;
        qsizetype after = k + 1;
        while (after < out.size() && !kept.at(after))
            ++after;
        out[k].effects = before >= 0 && after < out.size()
            ? out.at(before).effects & out.at(after).effects
            : 0;
    }
    return out;
}

// Raised or lowered characters at the end of a name ("Kim H<sup>1</sup>") mark an
// affiliation or a note, no part of the name: they are set apart and put back after it.
qsizetype markStart(const QList<Shown>& name)
{
    qsizetype start = name.size();
    while (start > 0 && (name.at(start - 1).effects & (SuperscriptEffect | SubscriptEffect)))
        --start;
    return start;
}
} // namespace

AuthorNames::AuthorNames(const QStringList& separators)
    : editorMarker(separators.value(0, QStringLiteral("(Ed)")))
    , separators(separators.size() == 4 ? separators : PluginFrame::defaultFieldSeparators())
{
    this->separators[0] = editorMarker;
}

bool AuthorNames::iskstring(const QString& text)
{
    return SourceText::iskstring(text);
}

QChar AuthorNames::getDelimiter(const QString& text, QChar languageMark)
{
    if (text.contains(QLatin1Char(';')))
        return QLatin1Char(';');
    const int comma = text.indexOf(QLatin1Char(','));
    if (comma < 0 || text.indexOf(QLatin1Char(','), comma + 1) >= 0
        || languageMark == QLatin1Char('K'))
        return QLatin1Char(',');
    int capitals = 0;
    for (const QString& word : text.left(comma).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word.at(0).category() == QChar::Letter_Uppercase)
            ++capitals;
    }
    return capitals >= 2 ? QLatin1Char(',') : QLatin1Char(';');
}

QString AuthorNames::getUpper(const QString& text)
{
    QString out;
    for (const QString& word : text.split(blanks(), Qt::SkipEmptyParts)) {
        for (const QChar c : word) {
            if (c.category() != QChar::Letter_Uppercase && c != QLatin1Char('.'))
                break;
            out += c;
        }
    }
    return out;
}

QString AuthorNames::getInitial(const tagNames& names)
{
    QString out;
    for (const QString& given : { names.given1, names.given2 }) {
        const QStringList parts = given.split(QLatin1Char('-'), Qt::SkipEmptyParts);
        for (int i = 0; i < parts.size(); ++i) {
            if (i > 0)
                out += QLatin1Char('-');
            out += getUpper(parts.at(i)).trimmed();
        }
    }
    return out;
}

tagNames AuthorNames::setName(QString& name)
{
    tagNames names;
    if (name.size() > 1 && name.startsWith(QLatin1Char('"'))) {
        names.given1 = name.mid(1, name.size() - 2);
        return names;
    }
    // A part of nothing but blanks between two commas ("Smith, , John A") is no part.
    QStringList parts = name.split(QLatin1Char(','), Qt::SkipEmptyParts);
    parts.removeIf([](const QString& part) { return part.trimmed().isEmpty(); });
    if (parts.size() >= 2) {
        names.family = parts.at(0).trimmed();
        names.given1 = parts.at(1).trimmed();
        for (int i = 2; i < parts.size(); ++i)
            names.given1 += QLatin1Char(' ') + parts.at(i).trimmed();
        names.fullGiven = getInitial(names);
        return names;
    }
    // A comma with nothing before or after it leaves an empty part, which is dropped: the
    // words are those of the one part left (", Smith J" is Smith J).
    const QStringList words
        = (parts.size() == 1 ? parts.first() : name).split(blanks(), Qt::SkipEmptyParts);
    if (words.size() <= 1) {
        name.remove(QLatin1Char('"'));
        names.family = name;
        return names;
    }
    // The family name: a particle in small letters goes with the word after it ("van der
    // Berg Jan"), and words before a closing run of initials are all family ("Le Guyader
    // M", "García Márquez GA"); else the first word, as written family first.
    qsizetype family = 1;
    while (family < words.size() - 1 && words.at(family - 1).at(0).isLower())
        ++family;
    qsizetype initials = words.size();
    while (initials > family && isInitialsRun(words.at(initials - 1)))
        --initials;
    if (initials < words.size())
        family = initials;
    names.family = words.mid(0, family).join(QLatin1Char(' '));
    names.given1 = words.at(family);
    names.given2 = words.mid(family + 1).join(QLatin1Char(' '));
    names.fullGiven = getInitial(names);
    return names;
}

QString AuthorNames::setInitial(const QString& name, QChar listSeparator, QString* kept)
{
    if (iskstring(name) || quoted(name))
        return name;
    if (!hasLetters(name)) {
        if (kept)
            *kept = QStringLiteral("a name without letters");
        return name;
    }
    QString copy = name;
    const tagNames names = setName(copy);
    if (names.fullGiven.isEmpty()) {
        // Given names without a capital would vanish: keep the name as written.
        if (hasLetters(names.given1 + names.given2)) {
            if (kept)
                *kept = QStringLiteral("given names without initials in \"%1\"").arg(name);
            return name;
        }
        return names.family.trimmed();
    }
    return names.family + partSeparator(listSeparator) + names.fullGiven;
}

QString AuthorNames::exchangeName(const QString& name, QString* kept)
{
    if (iskstring(name) || quoted(name))
        return name;
    if (!hasLetters(name)) {
        if (kept)
            *kept = QStringLiteral("a name without letters");
        return name;
    }
    QString copy = name;
    const tagNames names = setName(copy);
    QStringList parts;
    for (const QString& part : { names.given1, names.given2, names.family.trimmed() }) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

QString AuthorNames::setEachName(const QString& word)
{
    QString out;
    bool waiting = false;
    for (const QChar c : word) {
        if (c.category() == QChar::Letter_Uppercase) {
            if (waiting)
                out += QLatin1Char('.');
            waiting = true;
        } else if (c == QLatin1Char('-')) {
            if (waiting)
                out += QLatin1Char('.');
            waiting = false;
        } else {
            waiting = false;
        }
        out += c;
    }
    if (waiting)
        out += QLatin1Char('.');
    return out;
}

QString AuthorNames::setPunct(const QString& text)
{
    QStringList words;
    for (const QString& word : text.split(blanks(), Qt::SkipEmptyParts))
        words << setEachName(word.trimmed());
    return words.join(QLatin1Char(' '));
}

QString AuthorNames::addPunct(const QString& name, QChar listSeparator)
{
    if (iskstring(name) || quoted(name))
        return name;
    QString rest;
    const QString family = splitFamily(withoutEmptyParts(name), &rest).trimmed();
    if (rest.startsWith(QLatin1Char(','))) {
        QStringList parts { family };
        for (const QString& part : rest.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (!part.trimmed().isEmpty())
                parts << setPunct(part.trimmed());
        }
        return parts.join(partSeparator(listSeparator));
    }
    const QString given = setPunct(rest);
    return given.isEmpty() ? family : family + QLatin1Char(' ') + given;
}

QString AuthorNames::removePunct(const QString& name, QChar listSeparator)
{
    if (iskstring(name) || quoted(name))
        return name;
    QString rest;
    const QString family = splitFamily(withoutEmptyParts(name), &rest).trimmed();
    if (rest.startsWith(QLatin1Char(','))) {
        QStringList parts { family };
        for (QString part : rest.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            part = part.trimmed().remove(QLatin1Char('.'));
            if (!part.isEmpty())
                parts << part;
        }
        return parts.join(partSeparator(listSeparator));
    }
    return family + rest.remove(QLatin1Char('.'));
}

QString AuthorNames::rewrite(
    const QString& name, Rewrite how, QChar listSeparator, QString* kept, const QString& item) const
{
    // The lists carry names without their quotes; a quoted name is written back as it was.
    const QString inQuotes = QLatin1Char('"') + name + QLatin1Char('"');
    if (item.contains(inQuotes))
        return inQuotes;
    switch (how) {
    case Initials:
        return setInitial(name, listSeparator, kept);
    case Exchange:
        return exchangeName(name, kept);
    case AddPunct:
        return addPunct(name, listSeparator);
    case RemovePunct:
        return removePunct(name, listSeparator);
    }
    return name;
}

EditOutcome AuthorNames::edit(const tagDataItems& record, Rewrite how) const
{
    const QString& item = record.item[1];
    EditOutcome outcome { item, QString() };
    if (record.item[8].startsWith(QLatin1Char('K')))
        return outcome;
    const QStringList lines = item.split(QStringLiteral("<br>"), Qt::SkipEmptyParts);
    if (lines.isEmpty()) {
        outcome.text.clear();
        return outcome;
    }
    const QChar mark = record.item[8].isEmpty() ? QChar() : record.item[8].at(0);
    // The lists carry names as stored; names with effects are read as the user sees them.
    if (!showsAsStored(item))
        return editShown(record, how, mark);
    const QChar listSeparator = getDelimiter(lines.first(), mark);
    const QString keys = record.keySeparator.isEmpty() ? QStringLiteral("||") : record.keySeparator;
    const QStringList authors = record.authorList.split(keys, Qt::SkipEmptyParts);
    const QStringList editors = record.editorList.split(keys, Qt::SkipEmptyParts);

    // Every word of item 1 must stand in one of the two lists, or the rewrite would drop it.
    // Read as the editor shows it, a line break a line break.
    QString rest = shownItemText(item);
    rest.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
    if (!editorMarker.isEmpty())
        rest.remove(editorMarker);
    for (const QString& name : authors + editors) {
        const int at = rest.indexOf(name);
        if (at >= 0)
            rest.remove(at, name.size());
    }
    if (hasLetters(rest)) {
        outcome.kept = QStringLiteral("author text that is not part of the name lists");
        return outcome;
    }

    const QString joint = QString(listSeparator) + QLatin1Char(' ');
    QStringList written;
    for (const QString& name : authors) {
        QString kept;
        written << rewrite(name, how, listSeparator, &kept, item);
        if (!kept.isEmpty()) {
            outcome.kept = kept;
            return outcome;
        }
    }
    QString text = joinedNames(written, joint, lines.first());
    if (!editors.isEmpty()) {
        written.clear();
        for (const QString& name : editors) {
            QString kept;
            written << rewrite(name, how, listSeparator, &kept, item);
            if (!kept.isEmpty()) {
                outcome.kept = kept;
                return outcome;
            }
        }
        text += QStringLiteral("<br>") + editorMarker + QLatin1Char(' ')
            + joinedNames(written, joint, lines.value(1));
    }
    return checked(item, text, mark);
}

EditOutcome AuthorNames::checked(const QString& item, const QString& text, QChar mark) const
{
    // A rewrite changes how names are written, never how many the program reads.
    const ParserSeparators inUse(separators);
    const QString change = nameReadingChange(item, text, mark);
    if (!change.isEmpty())
        return {
            item,
            QStringLiteral("the rewrite would change the names the program reads: %1").arg(change)
        };
    return { text, QString() };
}

QString AuthorNames::rewriteShown(
    const QString& name, Rewrite how, QChar listSeparator, QString* kept, const QString& item) const
{
    QList<Shown> characters = shownCharacters(readItemText(name));
    const QList<Shown> mark = characters.mid(markStart(characters));
    characters.resize(characters.size() - mark.size());
    QString seen;
    for (const Shown& s : characters)
        seen += s.c;
    const QString trimmed = seen.trimmed();
    if (trimmed.isEmpty())
        return name;
    const QString rewritten = rewrite(trimmed, how, listSeparator, kept, item);
    if (!kept->isEmpty())
        return name;
    if (characters.size() * qsizetype(rewritten.size()) > 1000000) {
        *kept = QStringLiteral("a name too long to rewrite");
        return name;
    }
    // Blanks about the name stay as they were.
    const qsizetype lead = seen.indexOf(trimmed);
    QList<Shown> out = characters.mid(0, lead);
    out += withEffects(characters.mid(lead, trimmed.size()), rewritten);
    out += characters.mid(lead + trimmed.size());
    out += mark;
    return writeItemText(runsOf(out));
}

// A list whose names hold effects (or typed tags): each name as the user sees it, read
// as the program's split reads the list, rewritten and written back with its effects.
EditOutcome AuthorNames::editShown(const tagDataItems& record, Rewrite how, QChar mark) const
{
    const QString& item = record.item[1];
    const ParserSeparators inUse(separators);
    const QString authorPart = setDupFirst(item, AuthorSeparatorKind);
    const QString editorPart = setDupSecond(item, AuthorSeparatorKind);
    const QString firstLine = shownItemText(authorPart).section(QChar(QChar::LineSeparator), 0, 0);
    const QChar listSeparator = getDelimiter(firstLine, mark);
    const QString joint = QString(listSeparator) + QLatin1Char(' ');
    const auto rewritten = [&](const QString& part, QString* text) {
        const QStringList names = itemTextEntries(part, 1, mark, true);
        QString joined;
        for (int i = 0; i < names.size(); ++i) {
            QString kept;
            const QString name = rewriteShown(names.at(i), how, listSeparator, &kept, item);
            if (!kept.isEmpty())
                return kept;
            joined = i == 0 ? name : joinItemText(joined, joint, name);
        }
        if (shownItemText(part).trimmed().endsWith(QLatin1Char(';'))
            && !shownItemText(joined).trimmed().endsWith(QLatin1Char(';')))
            joined += QLatin1Char(';');
        endNameList(joined, int(names.size()));
        *text = joined;
        return QString();
    };
    // Every line the user sees must be read as names, or the rewrite would drop it.
    const QString marker = editorMarker;
    QString read = authorPart;
    if (!editorPart.isEmpty())
        read = joinItemText(read, QStringLiteral(" ") + marker + QLatin1Char(' '), editorPart);
    const auto simplified = [](const QString& stored) {
        QString seen = shownItemText(stored);
        seen.replace(QChar(QChar::LineSeparator), QLatin1Char(' '));
        return seen.simplified();
    };
    if (simplified(read) != simplified(item)) {
        QStringList lines = shownItemText(item).split(QChar(QChar::LineSeparator));
        lines.removeFirst();
        lines.removeIf([&marker](const QString& line) {
            return line.trimmed().isEmpty() || line.trimmed().startsWith(marker);
        });
        return { item,
            QStringLiteral("author text that the program reads as no name: \"%1\"")
                .arg(lines.join(QStringLiteral(" / ")).trimmed()) };
    }
    QString text;
    QString kept = rewritten(authorPart, &text);
    if (kept.isEmpty() && !editorPart.isEmpty()) {
        QString editors;
        kept = rewritten(editorPart, &editors);
        text += QStringLiteral("<br>") + editorMarker + QLatin1Char(' ') + editors;
    }
    if (!kept.isEmpty())
        return { item, kept };
    return checked(item, text, mark);
}
