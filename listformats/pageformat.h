/*
 * Plain values for margins, font and paging; the zeros are a blank start, while the defaults are
 * set where the settings are read.
 */
#ifndef PAGEFORMAT_H
#define PAGEFORMAT_H

#include <QString>

// The page setup of printed lists.
struct tagPageFormat {
    int topMargin = 0;
    int bottomMargin = 0;
    int rightMargin = 0;
    int leftMargin = 0;
    bool printDataFile = false;
    int pagingStyle = 0;
    QString pageNumberPattern;
    int lineHeight = 0;
    QString fontName;
    int fontSize = 0;
    bool printAllPages = false;
    int printStart = 0;
    int printEnd = 0;
};

#endif
