#include "authornames.h"

#include "texttags.h"

#include <QRegularExpression>
#include <numeric>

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

// The number of names the program's split reads on each line of an author item.
QList<int> namesRead(const QString& item, const QString& editorMarker, QChar mark)
{
    QList<int> counts;
    for (QString line : item.split(QStringLiteral("<br>"), Qt::SkipEmptyParts)) {
        line = line.trimmed();
        if (!editorMarker.isEmpty() && line.startsWith(editorMarker))
            line = line.mid(editorMarker.size());
        counts << int(itemTextEntries(line, 1, mark, false).size());
    }
    return counts;
}
} // namespace

AuthorNames::AuthorNames(const QStringList& separators)
    : editorMarker(separators.value(0, QStringLiteral("(Ed)")))
{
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
    names.family = words.at(0);
    names.given1 = words.at(1);
    names.given2 = words.mid(2).join(QLatin1Char(' '));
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
    // A rewrite changes how names are written, never how many the program reads.
    const QList<int> before = namesRead(item, editorMarker, mark);
    const QList<int> after = namesRead(text, editorMarker, mark);
    if (before != after) {
        outcome.kept = QStringLiteral("the rewrite would read %1 names as %2")
                           .arg(std::accumulate(before.begin(), before.end(), 0))
                           .arg(std::accumulate(after.begin(), after.end(), 0));
        return outcome;
    }
    outcome.text = text;
    return outcome;
}
