#include "datafilecheck.h"

#include "datafile.h"
#include "recordimage.h"
#include "refheader.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QStringList>
#include <QTextCodec>
#include <cstring>

namespace
{

QString tr(const char* text)
{
    return QCoreApplication::translate("DataBase", text);
}

// Byte offsets of the words the check reads and repairs.
enum { RefHeadOffset = 2 * UnitFirstOverflow, OvfNextOffset = 2, OvfTextOffset = 4 };

// The wait cursor, where there is a screen to show it on.
class WaitCursor
{
public:
    WaitCursor()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            shown = true;
        }
    }
    ~WaitCursor()
    {
        if (shown)
            QGuiApplication::restoreOverrideCursor();
    }

private:
    bool shown = false;
};

} // namespace

DataFileCheck::DataFileCheck(DataFile& records, DataFile& overflow, DataFile* index)
    : refFile(records)
    , ovfFile(overflow)
    , idxFile(index)
{
}

int DataFileCheck::chainLimit()
{
    return MaxChainPieces;
}

QVector<bool> DataFileCheck::checkDataFiles(const QString& name, const QString& folder)
{
    QVector<bool> results(4, true);
    // Each file is given the record length it is made with, so that a damaged length in a
    // header cannot make the count or the chain walk wrong.
    results[0] = refFile.fixLink(RefRecordLength) == 1;
    results[1] = ovfFile.fixLink(OvfRecordLength) == 1;
    if (idxFile)
        results[3] = idxFile->fixLink(IdxRecordLength) == 1;

    WaitCursor wait;
    logFile.setFileName(folder + QStringLiteral("/overflow.log"));
    if (logFile.exists())
        logFile.resize(0);
    if (logFile.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Text)) {
        QString title = tr("State of overflow file for [%1] (x: deleted record)\n").arg(name);
        writeLog(title);
    }
    results[2] = checkOverflow();
    refInfo.clear();
    ovfInfo.clear();
    logFile.close();
    return results;
}

bool DataFileCheck::checkOverflow()
{
    if (!readTables())
        return false;
    int broken = 0;
    for (int r = 1; r < refInfo.size(); ++r)
        walkChain(r, &broken);
    if (broken > 0) {
        repairChains();
        return false;
    }
    const int garbage = collectGarbage();
    if (garbage > 0) {
        QString line = tr("\nGarbage (ununsed) overflows [n=%1] have been deleted.").arg(garbage);
        writeLog(line);
    }
    return true;
}

bool DataFileCheck::readTables()
{
    const int records = qMax(0, refFile.recordCount());
    const int overflows = qMax(0, ovfFile.recordCount());
    refInfo.fill(tagRefInfo(), records + 1);
    ovfInfo.fill(tagOvfInfo(), overflows + 1);

    QByteArray record(RefRecordLength, '\0');
    for (int r = 1; r <= records; ++r) {
        record.fill('\0');
        if (refFile.getRec(record.data(), RefRecordLength, r) < 0) {
            QString line = tr("Error in reading data file at [#%1]").arg(r);
            writeLog(line);
            return false;
        }
        tagRefInfo& info = refInfo[r];
        info.link = getWord(record.constData(), 0);
        const qint16 head = getWord(record.constData(), RefHeadOffset);
        if (head > overflows) {
            info.cut = -1;
            info.head = 0;
        } else {
            info.head = head;
        }
    }
    for (int v = 1; v <= overflows; ++v) {
        record.fill('\0');
        if (ovfFile.getRec(record.data(), OvfRecordLength, v) < 0) {
            QString line = tr("Error in reading overflow file at [#%1]").arg(v);
            writeLog(line);
            return false;
        }
        tagOvfInfo& info = ovfInfo[v];
        info.link = getWord(record.constData(), 0);
        info.next = getWord(record.constData(), OvfNextOffset);
    }
    return true;
}

// Walks the chain of record r over the tables. Every step either ends the walk or adds an
// overflow record not yet walked, so the walk ends on any damage.
void DataFileCheck::walkChain(int r, int* broken)
{
    tagRefInfo& info = refInfo[r];
    if (info.cut != 0)
        ++*broken;
    QStringList walked;
    QVector<int> list;
    const int overflows = ovfInfo.size() - 1;
    if (info.cut == 0 && info.head > 0) {
        int previous = 0;
        int n = info.head;
        while (n > 0) {
            // A chain longer than a record image can hold is damaged too: it is cut where
            // the image is full, so that the record reads again.
            if (n > overflows || list.contains(n) || ovfInfo[n].link != 0 || ovfInfo[n].uses != 0
                || info.chainLength >= chainLimit()) {
                fixOverflow(r, previous);
                ++*broken;
                break;
            }
            ovfInfo[n].previous = qint16(previous);
            previous = n;
            ++ovfInfo[n].uses;
            ++info.chainLength;
            list.append(n);
            walked.append(QString::number(n));
            n = ovfInfo[n].next;
        }
    }
    QString line = (info.link != 0 ? QStringLiteral("x") : QStringLiteral(" ")) + QString::number(r)
        + QStringLiteral(": ") + walked.join(QStringLiteral(" - "));
    writeLog(line);
}

void DataFileCheck::fixOverflow(int record, int previous)
{
    if (previous != 0) {
        if (previous > 0 && previous < ovfInfo.size()) {
            ovfInfo[previous].cut = -1;
            ++ovfInfo[previous].uses;
        }
    } else if (record > 0 && record < refInfo.size()) {
        refInfo[record].cut = -1;
    }
}

void DataFileCheck::repairChains()
{
    QByteArray record(RefRecordLength, '\0');
    for (int r = 1; r < refInfo.size(); ++r) {
        if (refInfo[r].cut == 0)
            continue;
        QString line = tr("Terminating overflow in record [%1]").arg(r);
        writeLog(line);
        record.fill('\0');
        if (refFile.getRec(record.data(), RefRecordLength, r) >= 0) {
            putWord(record.data(), RefHeadOffset, 0);
            refFile.putRec(record.constData(), RefRecordLength, r);
        }
    }
    for (int v = 1; v < ovfInfo.size(); ++v) {
        if (ovfInfo[v].cut == 0)
            continue;
        QString line = tr("Deleting overflow [%1]").arg(v);
        writeLog(line);
        record.fill('\0');
        if (ovfFile.getRec(record.data(), OvfRecordLength, v) >= 0) {
            putWord(record.data(), OvfNextOffset, -1);
            ovfFile.putRec(record.constData(), OvfRecordLength, v);
        }
    }
}

int DataFileCheck::collectGarbage()
{
    int garbage = 0;
    QByteArray record(OvfRecordLength, '\0');
    for (int v = 1; v < ovfInfo.size(); ++v) {
        const tagOvfInfo& info = ovfInfo[v];
        if (info.uses != 0 || info.link != 0)
            continue;
        record.fill('\0');
        if (ovfFile.getRec(record.data(), OvfRecordLength, v) >= 0) {
            const QString dump = dumpStrings(record.constData());
            if (!dump.isEmpty()) {
                QString line = tr("Overflow:%1 (next=%2)\n")
                                   .arg(v)
                                   .arg(getWord(record.constData(), OvfNextOffset))
                    + dump;
                writeLog(line);
            }
        }
        ovfFile.deleteRec(v);
        ++garbage;
    }
    return garbage;
}

// The texts of an overflow record, one per line; the second empty text ends them, and
// so does the end of the record.
QString DataFileCheck::dumpStrings(const char* record) const
{
    QString dump;
    int empties = 0;
    int at = OvfTextOffset;
    while (at + 1 < OvfRecordLength) {
        QString text;
        while (at + 1 < OvfRecordLength) {
            const ushort c = quint16(getWord(record, at));
            at += 2;
            if (c == 0)
                break;
            text.append(QChar(c));
        }
        if (text.isEmpty()) {
            if (++empties == 2)
                break;
            continue;
        }
        dump += QStringLiteral("^\t") + text + QLatin1Char('\n');
    }
    return dump;
}

void DataFileCheck::writeLog(QString& text)
{
    if (!logFile.isOpen())
        return;
    text += QLatin1Char('\n');
    logFile.write(QTextCodec::codecForLocale()->fromUnicode(text));
}
