#include "taggedtextdialog.h"

#include "messages.h"
#include "settings.h"

namespace
{

tagTaggedTextFormat defFmt;
bool ready = false;

const QString formatGroup = QStringLiteral("taggedTextFormat");

// The slots that can hold a tag, with their keys and defaults, in the order of the file.
struct TagKey {
    int slot;
    const char* key;
    const char* defaultTag;
};
const TagKey tagKeys[] = { { 1, "auTag", "AU" }, { 2, "titleTag", "TI" }, { 3, "sourceTag", "SO" },
    { 4, "yearTag", "DP" }, { 5, "keywordsTag", "" }, { 6, "commentTag", "AB" },
    { 10, "memoTag", "" }, { 11, "noteTag", "" }, { 12, "uidTag", "" }, { 18, "journalTag", "TA" },
    { 19, "volumeTag", "VI" }, { 20, "issueTag", "" }, { 21, "pageTag", "PG" },
    { 22, "endPageTag", "" } };

const char* const defaultTitle = "default format";
const char* const defaultSeparator = "-|:";

} // namespace

TaggedTextDialog::TaggedTextDialog(QWidget* parent)
    : QDialog(parent)
{
}

tagTaggedTextFormat* TaggedTextDialog::format(const QString& file)
{
    if (!ready)
        readSettings(file);
    return &defFmt;
}

void TaggedTextDialog::readSettings(const QString& file)
{
    if (ready && file.isEmpty())
        return;
    Settings s(file);
    auto text = [&](const char* key, const char* def) {
        const QVariant value = s.read(formatGroup, QLatin1String(key), QString::fromLatin1(def));
        // An unquoted value with commas, as a hand-edited file may hold, reads as a list.
        if (value.userType() == QMetaType::QStringList)
            return value.toStringList().join(QLatin1Char(','));
        return value.toString();
    };
    auto flag
        = [&](const char* key) { return s.read(formatGroup, QLatin1String(key), false).toBool(); };
    tagTaggedTextFormat loaded;
    loaded.formatTitle = text("formatTitle", defaultTitle);
    for (const TagKey& t : tagKeys)
        loaded.tag[t.slot] = text(t.key, t.defaultTag);
    loaded.dataSeparator = text("dataSeparator", defaultSeparator);
    loaded.authorInOneLine = flag("authorInOneLine");
    loaded.removePunctuation = flag("removePunctuation");
    loaded.changeAuthorName = flag("changeAuthorName");
    loaded.journalShorten = flag("journalShorten");
    loaded.removeInUID = text("removeInUID", "");
    loaded.dataExtraction = flag("dataExtraction");
    loaded.neglectSpace = s.read(formatGroup, QStringLiteral("neglectSpace"), 0).toInt();
    defFmt = loaded;
    ready = true;
}

void TaggedTextDialog::writeSettings(const QString& file)
{
    // A format never loaded is empty; writing it would wipe the user's stored one.
    if (!ready)
        readSettings(QString());
    Settings s(file);
    s.write(formatGroup, QStringLiteral("formatTitle"), defFmt.formatTitle);
    for (const TagKey& t : tagKeys)
        s.write(formatGroup, QLatin1String(t.key), defFmt.tag[t.slot]);
    s.write(formatGroup, QStringLiteral("dataSeparator"), defFmt.dataSeparator);
    s.write(formatGroup, QStringLiteral("authorInOneLine"), defFmt.authorInOneLine);
    s.write(formatGroup, QStringLiteral("removePunctuation"), defFmt.removePunctuation);
    s.write(formatGroup, QStringLiteral("changeAuthorName"), defFmt.changeAuthorName);
    s.write(formatGroup, QStringLiteral("journalShorten"), defFmt.journalShorten);
    s.write(formatGroup, QStringLiteral("removeInUID"), defFmt.removeInUID);
    s.write(formatGroup, QStringLiteral("dataExtraction"), defFmt.dataExtraction);
    s.write(formatGroup, QStringLiteral("neglectSpace"), defFmt.neglectSpace);
}

void TaggedTextDialog::setDefaultFormat()
{
    tagTaggedTextFormat def;
    def.formatTitle = QString::fromLatin1(defaultTitle);
    for (const TagKey& t : tagKeys)
        def.tag[t.slot] = QString::fromLatin1(t.defaultTag);
    def.dataSeparator = QString::fromLatin1(defaultSeparator);
    defFmt = def;
    ready = true;
}

void TaggedTextDialog::resetFormat()
{
    defFmt = tagTaggedTextFormat();
    ready = false;
}

int TaggedTextDialog::exec()
{
    const QString title = windowTitle().isEmpty() ? tr("Vorn") : windowTitle();
    Messages::information(parentWidget(), title, tr("This command is not available yet."));
    return Rejected;
}
