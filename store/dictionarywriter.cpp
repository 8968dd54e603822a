#include "dictionarywriter.h"

#include "datafile.h"
#include "dictionary.h"
#include "indexfile.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QVector>

namespace
{

const int FullNameCharacters = Dictionary::FullNameUnits - 1;
const int AbbreviationCharacters = DictionaryRecordLength / 2 - Dictionary::AbbreviationUnit - 1;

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

int fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return -1;
}

} // namespace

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

int writeDictionary(const QString& folder, const QList<DictionaryEntry>& entries, QString* error)
{
    const QString dicName = folder + QStringLiteral("/vorn.dic");
    const QString dixName = folder + QStringLiteral("/vorn.dix");
    for (const QString& name : { dicName, dixName }) {
        if (QFile::exists(name) && !QFile::remove(name))
            return fail(error, QStringLiteral("cannot replace ") + name);
    }
    DataFile dic;
    IndexFile dix;
    dic.setFileName(dicName);
    dix.setFileName(dixName);
    RefHeader header;
    if (dic.createFile(header, DictionaryRecordLength) != 0
        || dix.createFile(header, IdxRecordLength) != 0)
        return fail(error, QStringLiteral("cannot create the dictionary files in ") + folder);
    dix.setIndexParameters();

    int result = 0;
    for (const DictionaryEntry& entry : entries) {
        if (entry.fullName.isEmpty() || entry.abbreviation.isEmpty()
            || entry.fullName.size() > FullNameCharacters
            || entry.abbreviation.size() > AbbreviationCharacters) {
            result = fail(error, QStringLiteral("entry does not fit: ") + entry.fullName);
            break;
        }
        QByteArray record(DictionaryRecordLength, '\0');
        putText(&record, Dictionary::FullNameUnit, entry.fullName);
        putText(&record, Dictionary::AbbreviationUnit, entry.abbreviation);
        const int n = dic.addRec(record.constData(), DictionaryRecordLength, false);
        if (n <= 0) {
            result = fail(error, QStringLiteral("cannot write ") + dicName);
            break;
        }
        // The same key twice for one entry is kept once by the index.
        if (addKey(dix, entry.fullName, n) < 0 || addKey(dix, entry.abbreviation, n) < 0) {
            result = fail(error, QStringLiteral("cannot index ") + entry.fullName);
            break;
        }
    }
    dix.closeindex();
    dix.closeFile();
    dic.closeFile();
    if (result < 0) {
        QFile::remove(dicName);
        QFile::remove(dixName);
    }
    return result;
}
