#ifndef NUMBERFORMAT_H
#define NUMBERFORMAT_H

#include <QString>

// The number citation format: numbering style, first number, ranges and superscript.
struct tagNumberFormat {
    int formatNumber = 0;
    QString formatString;
    int startNumber = 0;
    bool setSerialNumber = false;
    bool superScript = false;
};

#endif
