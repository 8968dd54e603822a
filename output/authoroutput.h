#ifndef AUTHOROUTPUT_H
#define AUTHOROUTPUT_H

#include "names.h"

#include <QObject>
#include <QString>

struct tagListFormat;
struct tagAuthorFormat;
struct tagDataItems;

// Turns the authors or editors of a record into the author string of a list entry or of
// an author-style citation, by the author rules of a list or citation format.
class AuthorOutput : public QObject
{
    Q_OBJECT

public:
    AuthorOutput();

    void setFormat(tagListFormat* format);
    void setFormat(tagAuthorFormat* format);

    // group is the record's group item; its first character tells a local-language record.
    QString output(QString names, QString group);
    QString cite(tagDataItems* record);
    QString setText(QChar letter, tagDataItems* record);
    // Whether cite() ends each field's directions with the field (an override or isolate an
    // author leaves open would run on over the year and the text after the citation), as the
    // list's entries do; off where the output cannot hold the closing marks.
    void setClosesDirections(bool closes) { closesDirections = closes; }

    QString setCorporateName(QString& name);
    QString setNonAlphabetAuthor(QString& name);
    QString setString(QString& text);
    QString setEachName(tagNames& name, bool exchange);
    QString setAuthorName(tagNames& name, int position);
    void setParameters();

private:
    QString appendEtal(const QString& names, const QString& etal) const;

    bool closesDirections = false;

    QString citeBody;
    int maxAuthor = 0;
    int leadingNumber = 0;
    QString etal;
    QString jetal;
    QString separator;
    QString jseparator;
    int auSeparator = 0;
    bool commaBefore = false;
    int punctuation = 0;
    bool upperCase = false;
    bool abbreviate = false;
    bool addSpaces = false;
    bool familyOnly = false;
    bool exchangeNames = false;
    int howToExchange = 0;
    bool noSpaceInName = false;
};

#endif
