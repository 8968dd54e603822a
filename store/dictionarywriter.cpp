/*
 * Turns a plain list of journal names into the two files of a dictionary. parseDictionaryList
 * checks the text line by line and yields entries; writeDictionary hands them to writeFiles, which
 * stores each entry as one fixed-length record and files that record's number under both names in
 * the index. Both steps apply the same length limits, derived here from the record layout. Errors
 * travel as a text through fail, beside a result of false or -1.
 */
#include "dictionarywriter.h"

#include "datafile.h"
#include "dictionary.h"
#include "indexfile.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QStringList>
#include <QVector>
#include <cstdio>
#include <utility>

namespace
{

// One unit of the field stays free for the NUL that ends the name: 150 - 1 = 149 characters.
const int FullNameCharacters = Dictionary::FullNameUnits - 1;
// 512 bytes make 256 units; 151 lie before the abbreviation and one is kept for its NUL, which
// leaves 104.
const int AbbreviationCharacters = DictionaryRecordLength / 2 - Dictionary::AbbreviationUnit - 1;

// Copies text into record from a 16-bit unit on, hence the doubled byte offset. Nothing is checked
// or terminated here: the caller has limited the length, and the zero-filled record supplies the
// NUL.
void putText(QByteArray* record, int unit, const QString& text)
{
    for (int i = 0; i < text.size(); ++i)
        putWord(record->data(), 2 * (unit + i), text.at(i).unicode());
}

QVector<QChar> terminated(const QString& text)
{
    QVector<QChar> units(text.begin(), text.end());
    units.append(QChar(0));
    return units;
}

int addKey(IndexFile& index, const QString& name, int record)
{
    QChar key[IndexKeyLength];
    IndexFile::cutKey(key, terminated(name).constData());
    return index.addkey(key, record);
}

// Returns -1 so that a caller can report and leave in one statement; error may be null.
int fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return -1;
}

// Writes the entries and their keys into two new files; 0, or -1 with the reason.
int writeFiles(const QString& dicName, const QString& dixName,
    const QList<DictionaryEntry>& entries, QString* error)
{
    DataFile dic;
    IndexFile dix;
    dic.setFileName(dicName);
    dix.setFileName(dixName);
    // Both files bear the stamp of the entries they were made from, so that a file copied
    // alone is not read with the other of another list.
    RefHeader header;
    // The stamp has 31 characters (11 of prefix, 20 hex digits), below the 36 given here.
    RefHeader::setFieldText(header.comment, 36, dictionaryStamp(entries));
    if (dic.createFile(header, DictionaryRecordLength) != 0
        || dix.createFile(header, IdxRecordLength) != 0)
        return fail(error, QStringLiteral("cannot create ") + dicName + QStringLiteral(" and ") + dixName);
    dix.setIndexParameters();

    for (const DictionaryEntry& entry : entries) {
        // Checked again because entries need not come from parseDictionaryList. A full name of 150
        // characters would fill units 1 to 150 and, with no NUL left, run on into the abbreviation
        // at unit 151.
        if (entry.fullName.isEmpty() || entry.abbreviation.isEmpty()
            || entry.fullName.size() > FullNameCharacters
            || entry.abbreviation.size() > AbbreviationCharacters)
            return fail(error, QStringLiteral("entry does not fit: ") + entry.fullName);
        QByteArray record(DictionaryRecordLength, '\0');
        putText(&record, Dictionary::FullNameUnit, entry.fullName);
        putText(&record, Dictionary::AbbreviationUnit, entry.abbreviation);
        const int n = dic.addRec(record.constData(), DictionaryRecordLength, false);
        if (n <= 0)
            return fail(error, QStringLiteral("cannot write ") + dicName);
        // The same key twice for one entry is kept once by the index.
        if (addKey(dix, entry.fullName, n) < 0 || addKey(dix, entry.abbreviation, n) < 0)
            return fail(error, QStringLiteral("cannot write ") + dixName);
    }
    return 0;
}

} // namespace

// entries is emptied first and, after a failure, holds the entries before the bad line.
bool parseDictionaryList(const QString& text, QList<DictionaryEntry>* entries, QString* error)
{
    entries->clear();
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList parts = line.split(QLatin1Char('\t'));
        // Skipped lines count too, so the number matches an editor's.
        const QString where = QStringLiteral("line %1: ").arg(i + 1);
        if (parts.size() != 2 || parts.at(0).trimmed().isEmpty()
            || parts.at(1).trimmed().isEmpty()) {
            fail(error, where + QStringLiteral("expected a full name, a tab and an abbreviation"));
            return false;
        }
        const DictionaryEntry entry { parts.at(0).trimmed(), parts.at(1).trimmed() };
        if (entry.fullName.size() > FullNameCharacters
            || entry.abbreviation.size() > AbbreviationCharacters) {
            fail(error, where + QStringLiteral("name too long"));
            return false;
        }
        entries->append(entry);
    }
    return true;
}

// Tab and line feed keep the names apart in the hash: without them "ab" + "c" and "a" + "bc" would
// give the same stamp. The order of the entries counts as well.
QString dictionaryStamp(const QList<DictionaryEntry>& entries)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const DictionaryEntry& entry : entries)
        hash.addData(
            (entry.fullName + QLatin1Char('\t') + entry.abbreviation + QLatin1Char('\n')).toUtf8());
    return QStringLiteral("dictionary ") + QString::fromLatin1(hash.result().toHex().left(20));
}

int writeDictionary(const QString& folder, const QList<DictionaryEntry>& entries, QString* error)
{
    // The entry file is a data file: it holds at most RefMaxRecords records.
    if (entries.size() > RefMaxRecords)
        return fail(error,
            QStringLiteral("the list holds %1 entries; a dictionary holds at most %2")
                .arg(QString::number(entries.size()), QString::number(RefMaxRecords)));
    const QString dicName = folder + QStringLiteral("/vorn.dic");
    const QString dixName = folder + QStringLiteral("/vorn.dix");
    // The new pair is written under other names and renamed over the old one only when
    // it is complete, so a failed write leaves the old dictionary whole.
    const QString dicTemp = dicName + QStringLiteral(".new");
    const QString dixTemp = dixName + QStringLiteral(".new");
    for (const QString& name : { dicTemp, dixTemp }) {
        if (QFile::exists(name) && !QFile::remove(name))
            return fail(error, QStringLiteral("cannot replace ") + name);
    }
    const int result = writeFiles(dicTemp, dixTemp, entries, error);
    if (result == 0) {
        // std::rename replaces an existing target on this platform, where QFile::rename would
        // refuse.
        for (const auto& [from, to] : { std::pair(dicTemp, dicName), std::pair(dixTemp, dixName) }) {
            if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData())
                != 0) {
                // For a file already moved, the remove finds nothing under its old name.
                QFile::remove(dicTemp);
                QFile::remove(dixTemp);
                return fail(error, QStringLiteral("cannot replace ") + to);
            }
        }
        return 0;
    }
    QFile::remove(dicTemp);
    QFile::remove(dixTemp);
    return result;
}
