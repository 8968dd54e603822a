#include "dictionary.h"

#include "bundlepaths.h"
#include "characters.h"
#include "datafile.h"
#include "indexfile.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

namespace
{

// Keys are at most 25 characters; a typed text must be shorter than the key length.
const int KeyCharacters = IndexKeyLength - 1;
// A record must hold the link word, the full name field and at least an empty
// abbreviation; anything larger than a page of text is not a dictionary.
const int MinEntryBytes = 2 * (Dictionary::AbbreviationUnit + 1);
const int MaxEntryBytes = 8192;
// Bounds the prefix walk whatever the index holds.
const int MaxWalk = 16 * RefMaxRecords;

// The NUL-terminated text of units [from, to) of a record; the field's end ends it too.
QString unitText(const QByteArray& record, int from, int to)
{
    QString text;
    for (int u = from; u < to && 2 * u + 1 < record.size(); ++u) {
        const ushort c = quint16(getWord(record.constData(), 2 * u));
        if (c == 0)
            break;
        text.append(QChar(c));
    }
    return text;
}

} // namespace

Dictionary::Dictionary()
    : dicFile(new DataFile)
    , dixFile(new IndexFile)
{
}

Dictionary::~Dictionary()
{
    close();
}

void Dictionary::close()
{
    dixFile->closeindex();
    dixFile->closeFile();
    dicFile->closeFile();
}

bool Dictionary::prepareIndex()
{
    close();
    QDir bin(BundlePaths::executableFolder());
    if (BundlePaths::executableFolder().isEmpty() || !bin.cdUp())
        return false;
    const QString folder = BundlePaths::resourcesFolder();
    dicFile->setFileName(folder + QStringLiteral("/vorn.dic"));
    dixFile->setFileName(folder + QStringLiteral("/vorn.dix"));
    if (dicFile->openFileToRead() < 0)
        return false;
    const int length = dicFile->recordLength();
    // Key buffers here are of the key length this program writes; an index with other keys
    // or entries of an impossible size is refused rather than read past their ends.
    if (length < MinEntryBytes || length > MaxEntryBytes
        || dixFile->openIndex(QIODevice::ReadOnly) < 0) {
        dicFile->closeFile();
        return false;
    }
    if (dixFile->header().keyLength != IndexKeyLength
        || dixFile->header().recordLength != IdxRecordLength || !onePair()) {
        close();
        return false;
    }
    return true;
}

// The two files are read as one pair only when they are: both bear the stamp of one list,
// or, made before stamps, every key of the index leads to an entry that bears its name.
bool Dictionary::onePair()
{
    const QString dicStamp = RefHeader::fieldText(dicFile->header().comment, 36);
    const QString dixStamp = RefHeader::fieldText(dixFile->header().comment, 36);
    // A file without a stamp (an earlier maker's) says nothing of the other: then, as for
    // two such files, the keys tell.
    const auto stamped = [](const QString& text) {
        return text.startsWith(QLatin1String("dictionary "));
    };
    if (stamped(dicStamp) && stamped(dixStamp))
        return dicStamp == dixStamp;
    QVector<QChar> key(IndexKeyLength, QChar(0));
    dixFile->clearkey();
    bool agree = true;
    int n = dixFile->nextkey(key.data(), 0);
    for (int steps = 0; n != 0 && steps < MaxWalk; ++steps) {
        if (n < 0 || !bearsKey(getDic(n), key.constData())) {
            agree = false;
            break;
        }
        n = dixFile->nextkey(key.data(), 0);
    }
    dixFile->clearkey();
    return agree;
}

// Whether one of the names is the one key was made of (cut to a key, compared as keys are).
bool Dictionary::bearsKey(const QStringList& names, const QChar* key) const
{
    for (const QString& name : names) {
        QVector<QChar> units(name.begin(), name.end());
        units.append(QChar(0));
        QChar made[IndexKeyLength];
        IndexFile::cutKey(made, units.constData());
        if (IndexFile::compareKeys(made, key) == 0)
            return true;
    }
    return false;
}

int Dictionary::keylen() const
{
    return dixFile->header().keyLength;
}

QStringList Dictionary::getDic(int n)
{
    const int length = dicFile->recordLength();
    if (!dicFile->isOpen() || n < 1 || n > dicFile->recordCount() || length < MinEntryBytes
        || length > MaxEntryBytes)
        return QStringList();
    QByteArray record(length, '\0');
    if (dicFile->getRec(record.data(), length, n) < 0 || getWord(record.constData(), 0) != 0)
        return QStringList();
    return { unitText(record, FullNameUnit, FullNameUnit + FullNameUnits),
        unitText(record, AbbreviationUnit, length / 2) };
}

int Dictionary::setDicWord(int n, bool fullAsKeyword, bool fullAsOutput)
{
    if (listed.contains(n))
        return 0;
    const QStringList names = getDic(n);
    if (names.size() != 2)
        return -1;
    listed.append(n);
    keywordTexts.append(fullAsKeyword ? names.at(0) : names.at(1));
    outputTexts.append(fullAsOutput ? names.at(0) : names.at(1));
    return n;
}

QVector<QChar> Dictionary::keyOf(const QString& text) const
{
    QVector<QChar> key(IndexKeyLength, QChar(0));
    for (int i = 0; i < text.size() && i < KeyCharacters; ++i)
        key[i] = text.at(i).toUpper();
    return key;
}

QString Dictionary::findDic(const QString& text, bool full)
{
    if (text.isEmpty() || !dixFile->indexready())
        return QString();
    const QVector<QChar> asked = keyOf(text);
    QVector<QChar> key = asked;
    int n = dixFile->findkey(key.data());
    // Names longer than a key share one ("International Journal of ..."): only an entry
    // that bears the whole text answers, so a journal the dictionary lacks never gets
    // another's name. Of several, the name as written comes before a case twin, and the
    // form being turned (the full name when the abbreviation is asked) before the other;
    // two entries that tie with different answers leave the name as it is.
    const int from = full ? 1 : 0;
    const int to = full ? 0 : 1;
    int bestRank = 5;
    QString found;
    bool tied = false;
    for (int steps = 0; n > 0 && steps < MaxWalk; ++steps) {
        const QStringList names = getDic(n);
        if (names.size() == 2) {
            int rank = 5;
            if (names.at(from) == text)
                rank = 1;
            else if (names.at(to) == text)
                rank = 2;
            else if (names.at(from).compare(text, Qt::CaseInsensitive) == 0)
                rank = 3;
            else if (names.at(to).compare(text, Qt::CaseInsensitive) == 0)
                rank = 4;
            const QString answer = full ? names.at(0) : names.at(1);
            if (rank < bestRank) {
                bestRank = rank;
                found = answer;
                tied = false;
            } else if (rank == bestRank && rank < 5 && answer != found) {
                tied = true;
            }
        }
        n = dixFile->nextkey(key.data(), 0);
        if (n <= 0 || IndexFile::compareKeys(key.constData(), asked.constData()) != 0)
            break;
    }
    dixFile->clearkey();
    return tied ? QString() : found;
}

int Dictionary::setupKeywords(const QString& text, int limit, bool fullAsKeyword, bool fullAsOutput)
{
    if (text.size() <= 2)
        return -1;
    if (text.size() >= IndexKeyLength)
        return -2;
    listed.clear();
    keywordTexts.clear();
    outputTexts.clear();
    if (!dixFile->indexready())
        return -1;

    // The typed text as the prefix pattern, upper-cased as the keys compare.
    const QVector<QChar> pattern = keyOf(text);
    QVector<QChar> key = pattern;
    int n = dixFile->findkey(key.data());
    if (n == 0) {
        key = pattern;
        n = dixFile->searchkey(key.data());
    }
    if (n < 0)
        return -1;
    if (n == 0 || ljfindi(pattern.constData(), key.constData()) != 1)
        return 0;
    // An entry is listed only when it bears the key that led to it: every name listed then
    // begins with the typed text.
    const auto list = [&](int entry) {
        if (listed.contains(entry))
            return 0;
        if (!bearsKey(getDic(entry), key.constData()))
            return 0;
        return setDicWord(entry, fullAsKeyword, fullAsOutput);
    };
    int count = 0;
    for (int steps = 0; count < limit && steps < MaxWalk; ++steps) {
        const int added = list(n);
        if (added < 0)
            return -1;
        if (added > 0)
            ++count;
        if (count >= limit)
            break;
        n = dixFile->nextkey(key.data(), 0);
        if (n < 0)
            return -1;
        if (n == 0 || ljfindi(pattern.constData(), key.constData()) != 1)
            break;
    }
    return count;
}
