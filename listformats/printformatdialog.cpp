#include "printformatdialog.h"

#include "datamodel.h"
#include "listformatdialog.h"
#include "settings.h"

namespace {

tagPageFormat pageFmt;
tagListFormat defFmt;
int exportMethod = 0;
bool ready = false;

const QString pageGroup = QStringLiteral("printFormat/pageSetting");
const QString standardGroup = QStringLiteral("printFormat/standard");
const QString exceptionGroup = QStringLiteral("printFormat/exception");
const QString author1Group = QStringLiteral("printFormat/author1");
const QString author2Group = QStringLiteral("printFormat/author2");
const QString sourceGroup = QStringLiteral("printFormat/source");

QStringList padded(QStringList commands)
{
    while (commands.size() < 10)
        commands << QString();
    return commands;
}

} // namespace

PrintFormatDialog::PrintFormatDialog(DataModel* model, int, QWidget* parent)
    : QDialog(parent)
    , model(model)
{
    readSettings();
}

int PrintFormatDialog::exec()
{
    // Until the dialog is written: the selected records, else the current one.
    exportMethod = model && model->selectedNumber() > 0 ? 1 : 0;
    return Accepted;
}

tagPageFormat* PrintFormatDialog::pageFormat()
{
    readSettings();
    return &pageFmt;
}

tagListFormat* PrintFormatDialog::printFormat()
{
    readSettings();
    return &defFmt;
}

int PrintFormatDialog::printMethod()
{
    return exportMethod;
}

QString PrintFormatDialog::setPageNumberFormat(int style)
{
    static const char* const patterns[]
        = { "", "-%1-", "<%1>", "(%1)", "[%1]", "%1.", "%1)", "%1]" };
    return style >= 0 && style < 8 ? QString::fromLatin1(patterns[style]) : QString();
}

void PrintFormatDialog::readSettings()
{
    if (ready)
        return;
    Settings s;
    auto integer = [&](const QString& group, const char* key, int def) {
        return s.read(group, QLatin1String(key), def).toInt();
    };
    auto flag = [&](const QString& group, const char* key, bool def) {
        return s.read(group, QLatin1String(key), def).toBool();
    };
    auto text = [&](const QString& group, const char* key, const char* def) {
        return s.read(group, QLatin1String(key), QString::fromLatin1(def)).toString();
    };
    pageFmt.topMargin = integer(pageGroup, "topMargin", 25);
    pageFmt.bottomMargin = integer(pageGroup, "bottomMargin", 25);
    pageFmt.leftMargin = integer(pageGroup, "leftMargin", 25);
    pageFmt.rightMargin = integer(pageGroup, "rightMargin", 25);
    pageFmt.printDataFile = flag(pageGroup, "printDataFile", false);
    pageFmt.pagingStyle = integer(pageGroup, "pagingStyle", 0);
    // A style outside the table has no pattern; it loads as no page number.
    if (pageFmt.pagingStyle < 0 || pageFmt.pagingStyle > 7)
        pageFmt.pagingStyle = 0;
    pageFmt.pageNumberPattern = setPageNumberFormat(pageFmt.pagingStyle);
    pageFmt.lineHeight = integer(pageGroup, "lineHeight", 0);
    pageFmt.fontName = text(pageGroup, "fontName", "Arial");
    pageFmt.fontSize = integer(pageGroup, "fontSize", 11);
    pageFmt.printAllPages = flag(pageGroup, "printAllPages", true);
    pageFmt.printStart = integer(pageGroup, "printStart", 1);
    pageFmt.printEnd = integer(pageGroup, "printEnd", 0);
    if (pageFmt.printAllPages) {
        pageFmt.printStart = 1;
        pageFmt.printEnd = 0;
    }

    defFmt.listTitle = text(standardGroup, "listTitle", "References");
    defFmt.numberFormat = integer(standardGroup, "numberFormat", 2);
    defFmt.startNumber = integer(standardGroup, "startNumber", 1);
    defFmt.formatCommand = padded(s.read(standardGroup, QStringLiteral("formatCommand"),
                                       ListFormatDialog::defaultCommands(false))
                                      .toStringList());
    defFmt.jFormatCommand = padded(s.read(standardGroup, QStringLiteral("jFormatCommand"),
                                        ListFormatDialog::defaultCommands(true))
                                       .toStringList());
    defFmt.alphabetical = flag(exceptionGroup, "alphabetical", true);
    defFmt.maxAuthor = integer(author1Group, "maxAuthor", 0);
    defFmt.leadingNumber = integer(author1Group, "leadingNumber", 0);
    defFmt.etal = text(author1Group, "etal", "et al");
    defFmt.jetal = text(author1Group, "jetal", "et al");
    defFmt.separator = text(author1Group, "separator", ",");
    defFmt.jseparator = text(author1Group, "jseparator", ",");
    defFmt.auSeparator = integer(author1Group, "auSeparator", 0);
    defFmt.addCommaBefore = flag(author1Group, "addCommaBefore", false);
    defFmt.auPunctuation = integer(author2Group, "auPunctuation", 0);
    defFmt.abbreviateAuthor = flag(author2Group, "abbreviateAuthor", false);
    defFmt.addSpaces = flag(author2Group, "addSpaces", false);
    defFmt.familyOnly = flag(author2Group, "familyOnly", false);
    defFmt.exchangeNames = flag(author2Group, "exchangeNames", false);
    defFmt.howToExchangeNames = integer(author2Group, "howToExchangeNames", 0);
    defFmt.noSpaceInName = flag(author2Group, "noSpaceInName", false);
    defFmt.soPunctuation = integer(sourceGroup, "soPunctuation", 0);
    defFmt.pageAbbreviate = flag(sourceGroup, "pageAbbreviate", false);
    defFmt.useStartPageOnly = flag(sourceGroup, "useStartPageOnly", false);
    defFmt.loaded = true;
    ready = true;
}

void PrintFormatDialog::writeSettings(const QString& file)
{
    if (!ready)
        return;
    Settings s(file);
    s.write(pageGroup, QStringLiteral("topMargin"), pageFmt.topMargin);
    s.write(pageGroup, QStringLiteral("bottomMargin"), pageFmt.bottomMargin);
    s.write(pageGroup, QStringLiteral("leftMargin"), pageFmt.leftMargin);
    s.write(pageGroup, QStringLiteral("rightMargin"), pageFmt.rightMargin);
    s.write(pageGroup, QStringLiteral("printDataFile"), pageFmt.printDataFile);
    s.write(pageGroup, QStringLiteral("pagingStyle"), pageFmt.pagingStyle);
    s.write(pageGroup, QStringLiteral("lineHeight"), pageFmt.lineHeight);
    s.write(pageGroup, QStringLiteral("fontName"), pageFmt.fontName);
    s.write(pageGroup, QStringLiteral("fontSize"), pageFmt.fontSize);
    s.write(pageGroup, QStringLiteral("printAllPages"), pageFmt.printAllPages);
    s.write(pageGroup, QStringLiteral("printStart"), pageFmt.printStart);
    s.write(pageGroup, QStringLiteral("printEnd"), pageFmt.printEnd);
    s.write(standardGroup, QStringLiteral("listTitle"), defFmt.listTitle);
    s.write(standardGroup, QStringLiteral("numberFormat"), defFmt.numberFormat);
    s.write(standardGroup, QStringLiteral("startNumber"), defFmt.startNumber);
    s.write(standardGroup, QStringLiteral("formatCommand"), defFmt.formatCommand);
    s.write(standardGroup, QStringLiteral("jFormatCommand"), defFmt.jFormatCommand);
    s.write(exceptionGroup, QStringLiteral("alphabetical"), defFmt.alphabetical);
    s.write(author1Group, QStringLiteral("maxAuthor"), defFmt.maxAuthor);
    s.write(author1Group, QStringLiteral("leadingNumber"), defFmt.leadingNumber);
    s.write(author1Group, QStringLiteral("etal"), defFmt.etal);
    s.write(author1Group, QStringLiteral("jetal"), defFmt.jetal);
    s.write(author1Group, QStringLiteral("separator"), defFmt.separator);
    s.write(author1Group, QStringLiteral("jseparator"), defFmt.jseparator);
    s.write(author1Group, QStringLiteral("auSeparator"), defFmt.auSeparator);
    s.write(author1Group, QStringLiteral("addCommaBefore"), defFmt.addCommaBefore);
    s.write(author2Group, QStringLiteral("auPunctuation"), defFmt.auPunctuation);
    s.write(author2Group, QStringLiteral("abbreviateAuthor"), defFmt.abbreviateAuthor);
    s.write(author2Group, QStringLiteral("addSpaces"), defFmt.addSpaces);
    s.write(author2Group, QStringLiteral("familyOnly"), defFmt.familyOnly);
    s.write(author2Group, QStringLiteral("exchangeNames"), defFmt.exchangeNames);
    s.write(author2Group, QStringLiteral("howToExchangeNames"), defFmt.howToExchangeNames);
    s.write(author2Group, QStringLiteral("noSpaceInName"), defFmt.noSpaceInName);
    s.write(sourceGroup, QStringLiteral("soPunctuation"), defFmt.soPunctuation);
    s.write(sourceGroup, QStringLiteral("pageAbbreviate"), defFmt.pageAbbreviate);
    s.write(sourceGroup, QStringLiteral("useStartPageOnly"), defFmt.useStartPageOnly);
}

void PrintFormatDialog::setDefaultFormat()
{
    pageFmt.topMargin = pageFmt.bottomMargin = pageFmt.rightMargin = pageFmt.leftMargin = 25;
    pageFmt.printDataFile = false;
    pageFmt.pagingStyle = 0;
    pageFmt.pageNumberPattern.clear();
    pageFmt.lineHeight = 0;
    pageFmt.fontName = QStringLiteral("Arial");
    pageFmt.fontSize = 11;
    pageFmt.printAllPages = true;
    pageFmt.printStart = 1;
    pageFmt.printEnd = 0;
    // The fields that are not stored keep their values.
    tagListFormat defaults;
    ListFormatDialog::setDefaultFormat(&defaults);
    defaults.authorUpper = defFmt.authorUpper;
    defaults.titleUpper = defFmt.titleUpper;
    defaults.sourceUpper = defFmt.sourceUpper;
    defaults.listUpper = defFmt.listUpper;
    defaults.lineFeed = defFmt.lineFeed;
    defaults.columnWidht = defFmt.columnWidht;
    defaults.indentWidth = defFmt.indentWidth;
    defaults.idOutput = defFmt.idOutput;
    defFmt = defaults;
    ready = true;
}

void PrintFormatDialog::resetFormat()
{
    pageFmt = tagPageFormat();
    defFmt = tagListFormat();
    exportMethod = 0;
    ready = false;
}
