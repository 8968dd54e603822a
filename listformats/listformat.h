#ifndef LISTFORMAT_H
#define LISTFORMAT_H

#include <QString>
#include <QStringList>

// How a formatted list of records looks: title, numbering, one format command per
// record group and language, and the author, source, upper-case and line-feed rules.
// The process keeps one for reference lists, one for text export and one for printing.
struct tagListFormat {
    bool loaded = false;
    QString listTitle;
    int numberFormat = 0;
    int startNumber = 0;
    QStringList formatCommand;
    QStringList jFormatCommand;
    bool alphabetical = false;
    int maxAuthor = 0;
    int leadingNumber = 0;
    QString etal;
    QString jetal;
    QString separator;
    QString jseparator;
    int auSeparator = 0;
    bool addCommaBefore = false;
    int auPunctuation = 0;
    bool authorUpper = false;
    bool abbreviateAuthor = false;
    bool addSpaces = false;
    bool familyOnly = false;
    bool exchangeNames = false;
    int howToExchangeNames = 0;
    bool noSpaceInName = false;
    int soPunctuation = 0;
    bool pageAbbreviate = false;
    bool useStartPageOnly = false;
    bool titleUpper = false;
    bool sourceUpper = false;
    bool listUpper = false;
    bool lineFeed = false;
    int columnWidht = 0;
    int indentWidth = 0;
    bool idOutput = false;
};
typedef tagListFormat LISTFORMAT;

#endif
