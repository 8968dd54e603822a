#ifndef TITLEEDITS_H
#define TITLEEDITS_H

#include "sourceedits.h"

// The period at the end of a title and of its book title. The title keeps its markup: the
// period goes after the last visible character of each part, outside the tags that close
// there. A title with a book part is written "title<br>(In) book".
class TitleEdits : public SourceText
{
public:
    explicit TitleEdits(const QStringList& separators);

    EditOutcome addPeriod(const QString& title) const;
    EditOutcome removePeriod(const QString& title) const;

private:
    EditOutcome rewrite(const QString& title, bool add) const;
    static QString endPeriod(const QString& part, bool add);
    static bool visible(const QString& text);
};

#endif
