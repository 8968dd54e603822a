/*
 * Turns tagged text, fed line by line, into records. importText takes the blank-ended or the
 * end-line path, getType finds the tag's index, and the subclass gets the value through setString
 * or continueLine. The flags inside, pending and gotText carry the state from line to line and
 * decide whether a blank line, an end line, a new start tag or the end of the input leads to save.
 * A subclass opens its save with beginSave and closes it with finishSave; startRun resets the
 * state before a new input.
 */
#include "taggedlinereader.h"

#include "dataitems.h"
#include "importhelpers.h"

TaggedLineReader::TaggedLineReader(const Pattern& pattern)
    : pattern(pattern)
{
}

// "%A Smith" and a bare "%A" pass; "%AB" does not, since its third character is no blank.
bool TaggedLineReader::isPercentTag(const QString& line)
{
    return line.size() >= 2 && line.at(0) == QLatin1Char('%')
        && (line.size() == 2 || line.at(2).isSpace());
}

int TaggedLineReader::getType(const QString& line) const
{
    return ImportHelpers::getType(line, tags, pattern.minLength);
}

int TaggedLineReader::importText(QString& line, tagDataItems* record)
{
    if (pattern.ends == AtBlankLine)
        return readBlankEnded(line, record);
    // The end line is tested before the tag lookup. An empty line changes nothing here: lastTag
    // stays, so an untagged line after it can still continue the field above.
    if (endsRecord(line))
        return save(record);
    if (line.isEmpty())
        return 0;
    return readTagged(line, record);
}

int TaggedLineReader::endOfInput(tagDataItems* record)
{
    if (pattern.ends == AtEndLine)
        return pending ? save(record) : 0;
    if (!inside)
        return 0;
    inside = false;
    return save(record);
}

void TaggedLineReader::setTags(int size, std::initializer_list<Tag> table, const char* suffix)
{
    // Indexes the table does not name stay empty strings, which the lookup skips.
    tags = QStringList(size);
    for (const Tag& entry : table) {
        if (entry.index < size)
            tags[entry.index] = QLatin1String(entry.tag) + QLatin1String(suffix);
    }
}

void TaggedLineReader::setReferTypes()
{
    // Letters and names pair up by position, so both lists must keep the same order and length.
    // setTypeLetter takes the first match: "Journal Article" (positions 0, 1 and 6) gives J,
    // "Conference Proceedings" (4 and 5) gives A.
    typeLetters = QStringLiteral("JRCBAPL123");
    typeNames = QStringList { QStringLiteral("Journal Article"), QStringLiteral("Journal Article"),
        QStringLiteral("Book Section"), QStringLiteral("Book"),
        QStringLiteral("Conference Proceedings"), QStringLiteral("Conference Proceedings"),
        QStringLiteral("Journal Article"), QStringLiteral("Extra group 1"),
        QStringLiteral("Extra group 2"), QStringLiteral("Extra group 3") };
}

void TaggedLineReader::setTypeLetter(const QString& name)
{
    const int position = typeNames.indexOf(name);
    typeLetter = position >= 0 ? typeLetters.at(position) : QLatin1Char('J');
}

bool TaggedLineReader::keepField(bool wanted, const QString& value)
{
    if (!wanted) {
        lastTag = 0;
        return false;
    }
    // lastTag stays set here, so a value that starts only on the next line can still be added to
    // this field.
    if (value.isEmpty())
        return false;
    gotText = true;
    return true;
}

void TaggedLineReader::addName(QStringList& names, const QString& name)
{
    const int nameLimit = 1000;
    if (names.size() < nameLimit)
        names << name.left(ImportHelpers::capacity(1));
}

void TaggedLineReader::startRun()
{
    leftOut.clear();
    typeLetter = QLatin1Char('J');
    inside = false;
    pending = false;
    lastTag = 0;
    clearRecord();
}

bool TaggedLineReader::endsRecord(const QString&)
{
    return false;
}

QString TaggedLineReader::valueOf(const QString& line) const
{
    // Exports pad lines with blanks; a value never keeps them.
    return line.mid(pattern.valueStart).trimmed();
}

int TaggedLineReader::readBlankEnded(const QString& line, tagDataItems* record)
{
    // A line of blanks ends a record like an empty one.
    if (line.trimmed().isEmpty()) {
        if (!inside)
            return 0;
        inside = false;
        return save(record);
    }
    const int index = getType(line);
    if (!inside) {
        // Until a known tag opens a record, headings and other loose lines are passed over.
        if (index <= 0)
            return 0;
        inside = true;
    } else if (index > 0 && index == pattern.startTag && gotText) {
        // A record whose blank line is missing ends where the next one starts.
        const int saved = save(record);
        // Set after save, because beginSave puts lastTag back to 0, and before setString, because
        // keepField may clear it for an unwanted field.
        lastTag = index;
        setString(valueOf(line), record, index);
        return saved;
    }
    if (index <= 0) {
        if (pattern.isOtherTag(line))
            lastTag = 0; // a tag the table does not hold: it and its continuations go
        else
            continueLine(line.trimmed(), record);
        return 0;
    }
    lastTag = index;
    setString(valueOf(line), record, index);
    return 0;
}

int TaggedLineReader::readTagged(const QString& line, tagDataItems* record)
{
    const int index = getType(line);
    if (index <= 0) {
        if (pattern.isOtherTag(line))
            lastTag = 0; // a tag the table does not hold: it and its continuations go
        else if (pending)
            continueLine(line.trimmed(), record);
        return 0;
    }
    // A record whose end line is missing ends where the next one starts.
    const int saved = index == pattern.startTag && gotText ? save(record) : 0;
    pending = true;
    lastTag = index;
    setString(valueOf(line), record, index);
    return saved;
}

bool TaggedLineReader::beginSave(tagDataItems* record)
{
    lastTag = 0;
    if (gotText)
        return true;
    // Nothing was read: no record, and nothing of it reaches the next one.
    clearRecord();
    ImportHelpers::clearItems(record);
    return false;
}

int TaggedLineReader::finishSave(tagDataItems* record)
{
    // The group is worked out from the authors in item 1, so that item must be complete by now.
    // Both items are written before finishItems, which cuts them like the others.
    record->item[0] = ImportHelpers::todayItem();
    record->item[8] = ImportHelpers::groupItem(record->item[1], typeLetter);
    ImportHelpers::finishItems(record);
    clearRecord();
    // -1 sets every bit, marking all items as modified.
    record->modifiedItems = -1;
    return 1;
}
