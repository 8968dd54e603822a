#ifndef FORMATSTRING_H
#define FORMATSTRING_H

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

class DataModel;

// One element of a format command: type 0 item ("#" and "%" with value -1), 1 format
// symbol, 2 character tag, 3 literal text; text is the element as written.
struct tagFormatSequence {
    int type = 0;
    int value = 0;
    QString text;
};

// The strict reader of the format language, for the format-command construction
// dialog: cuts a command into elements, reports the first fault, checks an element list
// and rebuilds its text. The list output compiles commands with its own lenient reader.
class FormatString : public QObject
{
    Q_OBJECT

public:
    explicit FormatString(DataModel* model);

    QVector<tagFormatSequence> analyze(QString& command, int* status);
    int assess(QVector<tagFormatSequence> sequence);
    QString command() const;
    QStringList symbols() const;

    // Tag numbers: br 0, b 1, i 2, u 3, sup 4, sub 5; closing forms add 128.
    int getTag(QString& text);
    int isFormatItem(QChar c);
    int isFormatSymbol(QChar c);
    bool isHexChar(QChar c);
    void warning(QString text);

private:
    DataModel* model;
    QStringList symbolList;
    QString commandText;
};

#endif
