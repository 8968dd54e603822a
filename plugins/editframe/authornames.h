#ifndef AUTHORNAMES_H
#define AUTHORNAMES_H

#include "dataitems.h"
#include "names.h"
#include "sourceedits.h"

#include <QChar>
#include <QString>
#include <QStringList>

// The author-name rewrites of item 1: each author and editor name of the record's name
// lists rewritten alone, the names joined again with the list separator the first line
// chose. A record whose item 1 holds author text the lists do not carry, or a name whose
// rewrite would lose words, is kept unchanged with a reason.
class AuthorNames
{
public:
    enum Rewrite { Initials, Exchange, AddPunct, RemovePunct };

    // The field separators the plug-in loaded; index 0 marks the editors.
    explicit AuthorNames(const QStringList& separators);

    EditOutcome edit(const tagDataItems& record, Rewrite rewrite) const;

    static bool iskstring(const QString& text);
    static QChar getDelimiter(const QString& text, QChar languageMark);
    static QString getUpper(const QString& text);
    static QString getInitial(const tagNames& names);
    // Removes every '"' from name in the one-word case.
    static tagNames setName(QString& name);

    // One name each; *kept gets a reason when the name is given back unchanged because
    // the rewrite would lose some of it.
    static QString setInitial(const QString& name, QChar listSeparator, QString* kept = nullptr);
    static QString exchangeName(const QString& name, QString* kept = nullptr);
    static QString addPunct(const QString& name, QChar listSeparator);
    static QString setPunct(const QString& text);
    static QString setEachName(const QString& word);
    static QString removePunct(const QString& name, QChar listSeparator);

private:
    EditOutcome checked(const QString& item, const QString& text, QChar mark) const;
    EditOutcome editShown(const tagDataItems& record, Rewrite how, QChar mark) const;
    QString rewriteShown(const QString& name, Rewrite how, QChar listSeparator, QString* kept,
        const QString& item) const;
    QString rewrite(const QString& name, Rewrite how, QChar listSeparator, QString* kept,
        const QString& item) const;
    QString editorMarker;
    QStringList separators;
};

#endif
