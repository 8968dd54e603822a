#ifndef AUTHORFORMAT_H
#define AUTHORFORMAT_H

#include <QString>

// The author citation format: the sample format chosen, the citation command and its
// enclosure derived from it, and the author rules of a citation.
struct tagAuthorFormat {
    int formatNumber = 0;
    QString citeCommand;
    QString citeEnclosure;
    int maxAuthor = 0;
    int leadingNumber = 0;
    QString etal;
    QString jetal;
    QString separator;
    QString jSeparator;
    int auSeparator = 0;
    bool commaBeforePunctuation = false;
    int auPunctuation = 0;
    bool upperCase = false;
    bool abbreviateFirst = false;
    bool addSpaces = false;
    bool familyNameOnly = false;
    bool exchangeNames = false;
    int howToExchangeNames = 0;
    bool noSpaceInName = false;
};

#endif
