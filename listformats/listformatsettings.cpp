/*
 * Keeps two list formats in memory, one for the category "listFormat" and one for other
 * categories, and moves them between the settings and the callers. The pointer format marks the
 * active record, and currentCategory is what an empty category argument stands for; the accessors
 * set both and then load. A loaded record is compared with a copy of what was last read or stored:
 * an unchanged one is read again, a changed one is left alone. All of this is process-wide state,
 * so callers share the same records and the pointers handed out stay valid.
 */
#include "listformatdialog.h"
#include "messages.h"
#include "settings.h"

#include <QApplication>

namespace
{

tagListFormat listFmt;
tagListFormat outputFmt;
// Null until a record is first used and again after resetFormats; formatFor picks a record only
// while this is null.
tagListFormat* format = nullptr;
QString currentCategory;
// While false, the next readSettings drops both loaded marks, so each record is read in full when
// next asked for, even over unsaved changes.
bool ready = false;

// Each record as the settings file held it when this process last read or stored it, under
// which category: a save of another window since then shows as a difference.
struct StoredCopy {
    // False until keepStored has run, so that freshen never compares a record with a blank copy.
    bool known = false;
    QString category;
    tagListFormat copy;
};
StoredCopy storedList;
StoredCopy storedOutput;

// These names are part of the stored layout. A field must use the same group in readRecord and
// writeRecord, or a saved value would not be found again and its default would be used.
const QString standardGroup = QStringLiteral("standard");
const QString exceptionGroup = QStringLiteral("exception");
const QString author1Group = QStringLiteral("author1");
const QString author2Group = QStringLiteral("author2");
const QString sourceGroup = QStringLiteral("source");
const QString optionGroup = QStringLiteral("option");

QString categoryOrCurrent(const QString& category)
{
    return category.isEmpty() ? currentCategory : category;
}

// The category counts only while no record is active: "listFormat" then gives listFmt, and any
// other text gives outputFmt. Once format is set it is returned whatever the category says, so a
// caller that wants the other record has to switch first.
tagListFormat* formatFor(const QString& category)
{
    if (!format)
        format = category == QLatin1String("listFormat") ? &listFmt : &outputFmt;
    return format;
}

// Fills a short list up to ten entries, so a stored list of 4 gains 6 empty ones. A longer list,
// such as the eleven entries of defaultCommands, passes unchanged.
QStringList paddedCommands(QStringList commands)
{
    while (commands.size() < 10)
        commands << QString();
    return commands;
}

// Overwrites the fields in place, so unsaved changes in f are lost; the callers decide beforehand
// whether that may happen. The last argument of each call below is the default for a missing key.
void readRecord(tagListFormat* f, const QString& file, const QString& cat)
{
    Settings s(file);
    auto integer = [&](const QString& group, const char* key, int def) {
        return s.receive(cat, group, QLatin1String(key), def).toInt();
    };
    auto flag = [&](const QString& group, const char* key, bool def) {
        return s.receive(cat, group, QLatin1String(key), def).toBool();
    };
    auto text = [&](const QString& group, const char* key, const QString& def) {
        return s.receive(cat, group, QLatin1String(key), def).toString();
    };
    auto list = [&](const char* key, const QStringList& def) {
        return s.receive(cat, standardGroup, QLatin1String(key), def).toStringList();
    };
    f->listTitle = text(standardGroup, "listTitle", QStringLiteral("References"));
    f->numberFormat = integer(standardGroup, "numberFormat", 2);
    f->startNumber = integer(standardGroup, "startNumber", 1);
    f->formatCommand
        = paddedCommands(list("formatCommand", ListFormatDialog::defaultCommands(false)));
    f->jFormatCommand
        = paddedCommands(list("jFormatCommand", ListFormatDialog::defaultCommands(true)));
    f->alphabetical = flag(exceptionGroup, "alphabetical", true);
    f->maxAuthor = integer(author1Group, "maxAuthor", 0);
    f->leadingNumber = integer(author1Group, "leadingNumber", 0);
    f->etal = text(author1Group, "etal", QStringLiteral("et al"));
    f->jetal = text(author1Group, "jetal", QStringLiteral("et al"));
    f->separator = text(author1Group, "separator", QStringLiteral(","));
    f->jseparator = text(author1Group, "jseparator", QStringLiteral(","));
    f->auSeparator = integer(author1Group, "auSeparator", 0);
    f->addCommaBefore = flag(author1Group, "addCommaBefore", false);
    f->auPunctuation = integer(author2Group, "auPunctuation", 0);
    f->authorUpper = flag(optionGroup, "authorUpper", false);
    f->abbreviateAuthor = flag(author2Group, "abbreviateAuthor", false);
    f->addSpaces = flag(author2Group, "addSpaces", false);
    f->familyOnly = flag(author2Group, "familyOnly", false);
    f->exchangeNames = flag(author2Group, "exchangeNames", false);
    f->howToExchangeNames = integer(author2Group, "howToExchangeNames", 0);
    f->noSpaceInName = flag(author2Group, "noSpaceInName", false);
    f->soPunctuation = integer(sourceGroup, "soPunctuation", 0);
    f->pageAbbreviate = flag(sourceGroup, "pageAbbreviate", false);
    f->useStartPageOnly = flag(sourceGroup, "useStartPageOnly", false);
    f->titleUpper = flag(optionGroup, "titleUpper", false);
    f->sourceUpper = flag(optionGroup, "sourceUpper", false);
    f->listUpper = flag(optionGroup, "listUpper", false);
    f->lineFeed = flag(optionGroup, "lineFeed", false);
    // The key has to match the one in writeRecord letter for letter, or a stored width would be
    // passed over for 70.
    f->columnWidht = integer(optionGroup, "columnWidht", 70);
    f->indentWidth = integer(optionGroup, "indentWidth", 4);
    f->idOutput = flag(optionGroup, "idOutput", false);
    f->loaded = true;
}

// Counterpart of readRecord with the same groups and keys; the loaded mark is not stored. The
// result is that of the final save.
bool writeRecord(const tagListFormat* f, const QString& file, const QString& cat)
{
    Settings s(file);
    auto put = [&](const QString& group, const char* key, const QVariant& value) {
        s.send(cat, group, QLatin1String(key), value);
    };
    put(standardGroup, "listTitle", f->listTitle);
    put(standardGroup, "numberFormat", f->numberFormat);
    put(standardGroup, "startNumber", f->startNumber);
    put(standardGroup, "formatCommand", f->formatCommand);
    put(standardGroup, "jFormatCommand", f->jFormatCommand);
    put(exceptionGroup, "alphabetical", f->alphabetical);
    put(author1Group, "maxAuthor", f->maxAuthor);
    put(author1Group, "leadingNumber", f->leadingNumber);
    put(author1Group, "etal", f->etal);
    put(author1Group, "jetal", f->jetal);
    put(author1Group, "separator", f->separator);
    put(author1Group, "jseparator", f->jseparator);
    put(author1Group, "auSeparator", f->auSeparator);
    put(author1Group, "addCommaBefore", f->addCommaBefore);
    put(author2Group, "auPunctuation", f->auPunctuation);
    put(optionGroup, "authorUpper", f->authorUpper);
    put(author2Group, "abbreviateAuthor", f->abbreviateAuthor);
    put(author2Group, "addSpaces", f->addSpaces);
    put(author2Group, "familyOnly", f->familyOnly);
    put(author2Group, "exchangeNames", f->exchangeNames);
    put(author2Group, "howToExchangeNames", f->howToExchangeNames);
    put(author2Group, "noSpaceInName", f->noSpaceInName);
    put(sourceGroup, "soPunctuation", f->soPunctuation);
    put(sourceGroup, "pageAbbreviate", f->pageAbbreviate);
    put(sourceGroup, "useStartPageOnly", f->useStartPageOnly);
    put(optionGroup, "titleUpper", f->titleUpper);
    put(optionGroup, "sourceUpper", f->sourceUpper);
    put(optionGroup, "listUpper", f->listUpper);
    put(optionGroup, "lineFeed", f->lineFeed);
    put(optionGroup, "columnWidht", f->columnWidht);
    put(optionGroup, "indentWidth", f->indentWidth);
    put(optionGroup, "idOutput", f->idOutput);
    return s.save();
}

// Covers the fields that readRecord and writeRecord handle and leaves out loaded. A new stored
// field belongs in all three functions: if it were missing here, freshen would take an edit of it
// for no change and read over it.
bool sameFormat(const tagListFormat& a, const tagListFormat& b)
{
    return a.listTitle == b.listTitle && a.numberFormat == b.numberFormat
        && a.startNumber == b.startNumber && a.formatCommand == b.formatCommand
        && a.jFormatCommand == b.jFormatCommand && a.alphabetical == b.alphabetical
        && a.maxAuthor == b.maxAuthor && a.leadingNumber == b.leadingNumber && a.etal == b.etal
        && a.jetal == b.jetal && a.separator == b.separator && a.jseparator == b.jseparator
        && a.auSeparator == b.auSeparator && a.addCommaBefore == b.addCommaBefore
        && a.auPunctuation == b.auPunctuation && a.authorUpper == b.authorUpper
        && a.abbreviateAuthor == b.abbreviateAuthor && a.addSpaces == b.addSpaces
        && a.familyOnly == b.familyOnly && a.exchangeNames == b.exchangeNames
        && a.howToExchangeNames == b.howToExchangeNames && a.noSpaceInName == b.noSpaceInName
        && a.soPunctuation == b.soPunctuation && a.pageAbbreviate == b.pageAbbreviate
        && a.useStartPageOnly == b.useStartPageOnly && a.titleUpper == b.titleUpper
        && a.sourceUpper == b.sourceUpper && a.listUpper == b.listUpper && a.lineFeed == b.lineFeed
        && a.columnWidht == b.columnWidht && a.indentWidth == b.indentWidth
        && a.idOutput == b.idOutput;
}

// Tells the records apart by address, so f must point to listFmt or outputFmt themselves; a copy
// of listFmt would be matched with the output record's stored copy.
StoredCopy& storedFor(const tagListFormat* f)
{
    return f == &listFmt ? storedList : storedOutput;
}

void keepStored(const tagListFormat* f, const QString& cat)
{
    StoredCopy& stored = storedFor(f);
    stored.known = true;
    stored.category = cat;
    stored.copy = *f;
}

// Reads a record again that holds no change of this process's own: another program may
// have stored it since.
void freshen(tagListFormat* f, const QString& cat)
{
    StoredCopy& stored = storedFor(f);
    // Any doubt keeps the record as it is: nothing stored yet, a stored copy from another
    // category, or a field edited since. If startNumber was stored as 1 and is now 5, the 5
    // survives.
    if (!stored.known || stored.category != cat || !sameFormat(*f, stored.copy))
        return;
    readRecord(f, QString(), cat);
    keepStored(f, cat);
}

// The record and category are set first because readSettings, called with two empty arguments,
// works on whatever is current at that moment.
tagListFormat* selectAndLoad(tagListFormat* record, const QString& category)
{
    format = record;
    currentCategory = category;
    ListFormatDialog::readSettings(QString(), QString());
    return format;
}

} // namespace

// Builds a list of eleven entries, four commands and seven empty ones. The position decides which
// group a command serves, so the chapter command has to stay at index 2.
QStringList ListFormatDialog::defaultCommands(bool localLanguage)
{
    const QString standard = QStringLiteral("A: T. S,Y<br>");
    // The chapter command's comma before "editors" is a literal in the local-language
    // list; in the alphabetical list it is the plain comma the format language knows.
    const QString chapter = localLanguage
        ? QStringLiteral("A. T. {In:} E{\uFF0C}{editors.} B. S; Y. {p.} P<br>")
        : QStringLiteral("A. T. {In:} E, {editors.} B. S; Y. {p.} P<br>");
    QStringList commands { standard, standard, chapter, standard };
    while (commands.size() < 11)
        commands << QString();
    return commands;
}

// An empty file means the program's own settings, and only those feed the stored copy. Values read
// from a named file therefore count as unsaved changes wherever they differ from that copy, and
// freshen keeps them.
void ListFormatDialog::readSettings(const QString& file, const QString& category)
{
    const QString cat = categoryOrCurrent(category);
    if (!ready) {
        listFmt.loaded = false;
        outputFmt.loaded = false;
        ready = true;
    }
    tagListFormat* f = formatFor(cat);
    if (f->loaded && file.isEmpty()) {
        freshen(f, cat);
        return;
    }
    readRecord(f, file, cat);
    if (file.isEmpty())
        keepStored(f, cat);
}

bool ListFormatDialog::writeSettings(const QString& file, const QString& category)
{
    const QString cat = categoryOrCurrent(category);
    tagListFormat* f = formatFor(cat);
    // A record that was never loaded holds only initial values, and writing it would replace
    // stored choices with them.
    if (!f->loaded)
        return true;
    // Only what was changed here is laid on the file; the record is read again (with another
    // program's changes) when next asked for, as one that holds no change of its own.
    if (writeRecord(f, file, cat) && file.isEmpty())
        keepStored(f, cat);
    return true;
}

// Switches record and category together but reads nothing, so the record may still be unloaded
// afterwards.
void ListFormatDialog::setCategory(const QString& category)
{
    format = category == QLatin1String("listFormat") ? &listFmt : &outputFmt;
    currentCategory = category;
}

tagListFormat* ListFormatDialog::listFormat()
{
    return selectAndLoad(&listFmt, QStringLiteral("listFormat"));
}

tagListFormat* ListFormatDialog::outputFormat()
{
    return selectAndLoad(&outputFmt, QStringLiteral("outputFormat"));
}

// Starts from a blank record, so fields not named here take the initial values of tagListFormat.
// The named values equal the defaults in readRecord and should be changed together with them.
void ListFormatDialog::setDefaultFormat(tagListFormat* f)
{
    *f = tagListFormat();
    f->listTitle = QStringLiteral("References");
    f->numberFormat = 2;
    f->startNumber = 1;
    f->formatCommand = defaultCommands(false);
    f->jFormatCommand = defaultCommands(true);
    f->alphabetical = true;
    f->etal = QStringLiteral("et al");
    f->jetal = QStringLiteral("et al");
    f->separator = QStringLiteral(",");
    f->jseparator = QStringLiteral(",");
    f->columnWidht = 70;
    f->indentWidth = 4;
    f->loaded = true;
}

// Leaves the records and the active pointer untouched; the reload happens in the next
// readSettings.
void ListFormatDialog::clearReady()
{
    ready = false;
}

// Returns to the state at program start. The stored copies go too, as they would otherwise
// describe records that no longer exist.
void ListFormatDialog::resetFormats()
{
    listFmt = tagListFormat();
    outputFmt = tagListFormat();
    format = nullptr;
    currentCategory.clear();
    ready = false;
    storedList = StoredCopy();
    storedOutput = StoredCopy();
}

// Reads nothing and may return null when no record has been chosen yet.
tagListFormat* ListFormatDialog::activeFormat()
{
    return format;
}

QString ListFormatDialog::currentCategoryName()
{
    return currentCategory;
}

// Moves only the active pointer; currentCategory keeps its value and nothing is loaded.
void ListFormatDialog::selectFormat(bool referenceList)
{
    format = referenceList ? &listFmt : &outputFmt;
}
