#ifndef DICTIONARY_H
#define DICTIONARY_H

#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

class DataFile;
class IndexFile;

// The journal dictionary: full and abbreviated journal names in "vorn.dic" (one entry a
// record) with the B-tree index "vorn.dix" over both forms, read-only in the bundle's
// Resources folder. Looks a name up exactly, or lists the entries whose key begins with
// a typed text.
class Dictionary
{
public:
    Dictionary();
    ~Dictionary();
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;

    // Opens both files read-only; false when either cannot be opened or is not a
    // dictionary this program can read (nothing stays open then).
    bool prepareIndex();
    int keylen() const;

    // The full and the abbreviated name of entry n; empty when it cannot be read.
    QStringList getDic(int n);
    // Adds entry n to the listing: n, 0 when it is listed already, -1 when unreadable.
    int setDicWord(int n, bool fullAsKeyword, bool fullAsOutput);
    // The full (full true) or abbreviated name of the entry whose key is text; empty when
    // there is none.
    QString findDic(const QString& text, bool full);
    // Lists up to limit entries whose key begins with text; their number, -1 for a text
    // of two characters or fewer or an index read failure, -2 for a text of the key
    // length or more (the listing then stays as it was).
    int setupKeywords(const QString& text, int limit, bool fullAsKeyword, bool fullAsOutput);
    QStringList keywords() const { return keywordTexts; }
    QStringList outputs() const { return outputTexts; }

    // Where the entries sit within a record of "vorn.dic", in 16-bit units.
    enum { FullNameUnit = 1, FullNameUnits = 150, AbbreviationUnit = 151 };

private:
    void close();
    bool onePair();
    bool bearsKey(const QStringList& names, const QChar* key) const;
    // text upper-cased character by character and cut to a key, NUL-terminated.
    QVector<QChar> keyOf(const QString& text) const;

    std::unique_ptr<DataFile> dicFile;
    std::unique_ptr<IndexFile> dixFile;
    QVector<int> listed;
    QStringList keywordTexts;
    QStringList outputTexts;
};

#endif
