#include "datafilecheck.h"

#include "datafile.h"
#include "recordimage.h"
#include "refheader.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QStringList>
#include <QTextCodec>
#include <algorithm>
#include <memory>
#include <vector>

namespace
{

QString tr(const char* text)
{
    return QCoreApplication::translate("DataBase", text);
}

// Byte offsets of the words the check reads and repairs.
enum { RefHeadOffset = 2 * UnitFirstOverflow, OvfNextOffset = 2, OvfTextOffset = 4 };

// The group item is kept as its word, so any letters serve for decoding.
const QString groupLetters = QStringLiteral("JJJJJJJJJJ");

// Items stored at the offsets of units 7-14, in image order.
const int variableItems[8] = { 2, 3, 4, 5, 6, 7, 10, 11 };

// The NUL-terminated text at unit from of an image, read no further than limit.
QString imageText(const tagRefData& image, int from, int limit, int* end = nullptr)
{
    QString text;
    int u = from;
    for (; u < limit; ++u) {
        const ushort c = image.unit(u);
        if (c == 0)
            break;
        text.append(QChar(c));
    }
    if (end)
        *end = u;
    return text;
}

// Whatever items of a damaged image can still be read: every text ends at its NUL or at
// the end of what was read, and an impossible offset gives an empty item.
void salvageItems(const tagRefData& image, int validBytes, tagDataItems* items)
{
    const int units = qBound(0, validBytes / 2, int(ImageUnits));
    items->item[0] = imageText(image, UnitDate, qMin(units, int(UnitDate) + 9));
    items->item[9] = imageText(image, UnitRemark, qMin(units, int(UnitRemark) + 12));
    items->item[12] = imageText(image, UnitUid, qMin(units, int(UnitUid) + 16));
    int end = UnitAuthors;
    items->item[1] = imageText(image, UnitAuthors, units, &end);
    int previousStart = UnitAuthors;
    for (int k = 0; k < 8; ++k) {
        int start = image.unit(UnitOffsets + k);
        // Memo and note of older images follow the item before them.
        if (k >= 6 && start <= previousStart)
            start = end + 1;
        if (start <= UnitAuthors || start >= units) {
            items->item[variableItems[k]].clear();
            continue;
        }
        items->item[variableItems[k]] = imageText(image, start, units, &end);
        previousStart = start;
    }
}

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
    imageSound.clear();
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
        repairImages();
        return false;
    }
    const int garbage = collectGarbage();
    if (garbage > 0) {
        QString line = tr("\nGarbage (ununsed) overflows [n=%1] have been deleted.").arg(garbage);
        writeLog(line);
    }
    return repairImages() == 0;
}

// A record that the reader refuses (an offset or terminator that cannot be, or text cut
// off with its chain) is written again from what can still be read of it, so that it
// reads and can be corrected. Returns the number of records rewritten.
int DataFileCheck::repairImages()
{
    int repaired = 0;
    std::unique_ptr<tagRefData> image(new tagRefData);
    std::unique_ptr<tagRefData> mended(new tagRefData);
    for (int r = 1; r < refInfo.size(); ++r) {
        if (r < imageSound.size() && imageSound[r])
            continue;
        image->clear();
        if (refFile.getRec(image->bytes, RefRecordLength, r) < 0)
            continue;
        QVector<int> chain;
        int valid = 0;
        const int read = readOverflowChain(ovfFile, image.get(), &chain, &valid);
        tagDataItems items;
        if (read == ImageReadFailed
            || (read == ImageOk && decodeImage(*image, valid, groupLetters, &items) == ImageOk))
            continue;
        salvageItems(*image, valid, &items);
        quint16 head[4];
        for (int i = 0; i < 4; ++i)
            head[i] = image->unit(i);
        const int length
            = encodeImage(items, head, image->unit(UnitGroupWord), items.item[0], mended.get());
        QVector<int> written;
        const int first = writeOverflowChain(ovfFile, *mended, length, chain, &written);
        if (first == 0)
            continue;
        mended->setUnit(UnitFirstOverflow, quint16(qMax(first, 0)));
        if (refFile.putRec(mended->bytes, RefRecordLength, r) < 0)
            continue;
        freeOverflowRecords(ovfFile, chain, written.size());
        QString line = tr("Repairing record [%1]").arg(r);
        writeLog(line);
        ++repaired;
    }
    return repaired;
}

bool DataFileCheck::readTables()
{
    const int records = qMax(0, refFile.recordCount());
    const int overflows = qMax(0, ovfFile.recordCount());
    refInfo.fill(tagRefInfo(), records + 1);
    ovfInfo.fill(tagOvfInfo(), overflows + 1);

    imageSound.fill(false, records + 1);
    std::unique_ptr<tagRefData> image(new tagRefData);
    char* record = image->bytes;
    tagDataItems items;
    for (int r = 1; r <= records; ++r) {
        std::fill(record, record + RefRecordLength, '\0');
        if (refFile.getRec(record, RefRecordLength, r) < 0) {
            QString line = tr("Error in reading data file at [#%1]").arg(r);
            writeLog(line);
            return false;
        }
        tagRefInfo& info = refInfo[r];
        info.link = getWord(record, 0);
        const qint16 head = getWord(record, RefHeadOffset);
        // A record without overflow is decoded now; the others once their chains are known.
        imageSound[r]
            = head <= 0 && decodeImage(*image, RefRecordLength, groupLetters, &items) == ImageOk;
        if (head > overflows) {
            info.cut = -1;
            info.head = 0;
        } else {
            info.head = head;
        }
    }
    for (int v = 1; v <= overflows; ++v) {
        std::fill(record, record + OvfRecordLength, '\0');
        if (ovfFile.getRec(record, OvfRecordLength, v) < 0) {
            QString line = tr("Error in reading overflow file at [#%1]").arg(v);
            writeLog(line);
            return false;
        }
        tagOvfInfo& info = ovfInfo[v];
        info.link = getWord(record, 0);
        info.next = getWord(record, OvfNextOffset);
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
    std::vector<char> record(RefRecordLength, '\0');
    for (int r = 1; r < refInfo.size(); ++r) {
        if (refInfo[r].cut == 0)
            continue;
        QString line = tr("Terminating overflow in record [%1]").arg(r);
        writeLog(line);
        std::fill(record.begin(), record.end(), '\0');
        if (refFile.getRec(record.data(), RefRecordLength, r) >= 0) {
            putWord(record.data(), RefHeadOffset, 0);
            refFile.putRec(record.data(), RefRecordLength, r);
        }
    }
    for (int v = 1; v < ovfInfo.size(); ++v) {
        if (ovfInfo[v].cut == 0)
            continue;
        QString line = tr("Deleting overflow [%1]").arg(v);
        writeLog(line);
        std::fill(record.begin(), record.end(), '\0');
        if (ovfFile.getRec(record.data(), OvfRecordLength, v) >= 0) {
            putWord(record.data(), OvfNextOffset, -1);
            ovfFile.putRec(record.data(), OvfRecordLength, v);
        }
    }
}

int DataFileCheck::collectGarbage()
{
    int garbage = 0;
    std::vector<char> record(OvfRecordLength, '\0');
    for (int v = 1; v < ovfInfo.size(); ++v) {
        const tagOvfInfo& info = ovfInfo[v];
        if (info.uses != 0 || info.link != 0)
            continue;
        std::fill(record.begin(), record.end(), '\0');
        if (ovfFile.getRec(record.data(), OvfRecordLength, v) >= 0) {
            const QString dump = dumpStrings(record.data());
            if (!dump.isEmpty()) {
                QString line = tr("Overflow:%1 (next=%2)\n")
                                   .arg(v)
                                   .arg(getWord(record.data(), OvfNextOffset))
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
