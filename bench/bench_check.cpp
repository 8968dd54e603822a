// The data-file check on a full set: sound, then with more and more of its chain pointers
// damaged (each a flipped bit of a record's overflow head or an overflow record's next
// link). The check must stay quick however badly a set is damaged.
#include "datafile.h"
#include "datafilecheck.h"
#include "datafilecheckrun.h"
#include "recordimage.h"
#include "refheader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

namespace
{
constexpr int Records = 30000;

tagDataItems itemsOf(int k)
{
    tagDataItems items;
    items.item[0] = QStringLiteral("24/05/10");
    items.item[1] = QStringLiteral("Author%1 A, Other B").arg(k);
    items.item[2] = QStringLiteral("A title of record %1").arg(k);
    items.item[3] = QStringLiteral("Journal");
    // One record in three runs on into the overflow file, across one to three records.
    if (k % 3 == 0)
        items.item[11] = QString(800 + (k % 7) * 450, QChar(u'a' + k % 26));
    return items;
}

void add(DataFile& ref, DataFile& ovf, const tagDataItems& items)
{
    tagRefData image;
    const quint16 head[4] = { 0, 0, 0, 0 };
    const int length = encodeImage(items, head, 2, items.item[0], &image);
    QVector<int> chain;
    const int first = writeOverflowChain(ovf, image, length, {}, &chain);
    image.setUnit(UnitFirstOverflow, quint16(qMax(first, 0)));
    ref.addRec(image.bytes, RefRecordLength, false);
}

bool copySet(const QString& from, const QString& to)
{
    for (const char* suffix : { ".ref", ".ovf" }) {
        QFile::remove(to + QLatin1String(suffix));
        if (!QFile::copy(from + QLatin1String(suffix), to + QLatin1String(suffix)))
            return false;
    }
    return true;
}

void flip(DataFile& file, int length, int n, int offset, int bit)
{
    QByteArray r(length, '\0');
    file.getRec(r.data(), length, n);
    putWord(r.data(), offset, qint16(quint16(getWord(r.constData(), offset) ^ (1u << bit))));
    file.putRec(r.constData(), length, n);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("base"));
    int overflowRecords = 0;
    {
        DataFile ref;
        DataFile ovf;
        ref.setFileName(base + QStringLiteral(".ref"));
        ovf.setFileName(base + QStringLiteral(".ovf"));
        RefHeader h;
        ref.createFile(h, RefRecordLength);
        ovf.createFile(h, OvfRecordLength);
        for (int k = 1; k <= Records; ++k)
            add(ref, ovf, itemsOf(k));
        overflowRecords = ovf.recordCount();
    }
    std::printf("set: %d records, %d overflow records\n", Records, overflowRecords);
    // The whole run the window starts, on files it may write: a sound set is only read.
    {
        const QString path = dir.filePath(QStringLiteral("whole"));
        if (!copySet(base, path))
            return 1;
        QElapsedTimer timer;
        timer.start();
        const DataFileCheckRun run = runDataFileCheck(path + QStringLiteral(".ref"),
            QIODevice::ReadWrite, false, QIODevice::ReadWrite, QStringLiteral("run"), dir.path());
        std::printf("run of the check, sound set, writable: %7.3f s  (copy kept: %s)\n",
            timer.nsecsElapsed() / 1e9, run.keptCopy.isEmpty() ? "no" : "yes");
    }
    QRandomGenerator random(20261216);
    for (const int flips : { 0, 10, 100, 1000, 5000 }) {
        const QString path = dir.filePath(QStringLiteral("run%1").arg(flips));
        if (!copySet(base, path))
            return 1;
        DataFile ref;
        DataFile ovf;
        ref.setFileName(path + QStringLiteral(".ref"));
        ovf.setFileName(path + QStringLiteral(".ovf"));
        if (ref.openFile(QIODevice::ReadWrite) != int(QIODevice::ReadWrite)
            || ovf.openFile(QIODevice::ReadWrite) != int(QIODevice::ReadWrite))
            return 1;
        for (int i = 0; i < flips; ++i) {
            // Low bits more often: they keep a pointer inside the file.
            const int bit = int(random.bounded(i % 2 ? 15 : 5));
            if (i % 2)
                flip(ovf, OvfRecordLength, 1 + int(random.bounded(overflowRecords)), 2, bit);
            else
                flip(ref, RefRecordLength, 3 * (1 + int(random.bounded(Records / 3))),
                    2 * UnitFirstOverflow, bit);
        }
        QElapsedTimer timer;
        timer.start();
        DataFileCheck check(ref, ovf, nullptr);
        const QVector<bool> sound = check.checkDataFiles(QStringLiteral("run"), dir.path());
        const double seconds = timer.nsecsElapsed() / 1e9;
        std::printf("check %5d damaged pointers: %7.3f s  (sound: %s)\n", flips,
            seconds, sound.count(true) == sound.size() ? "yes" : "no");
        ref.closeFile();
        ovf.closeFile();
    }
    // Damage that has the check write many records again: a records file of zeros, and an
    // overflow file whose every record is marked free on one looping free chain.
    for (const int kind : { 0, 1 }) {
        const QString path = dir.filePath(QStringLiteral("whole%1").arg(kind));
        if (!copySet(base, path))
            return 1;
        DataFile ref;
        DataFile ovf;
        ref.setFileName(path + QStringLiteral(".ref"));
        ovf.setFileName(path + QStringLiteral(".ovf"));
        if (ref.openFile(QIODevice::ReadWrite) != int(QIODevice::ReadWrite)
            || ovf.openFile(QIODevice::ReadWrite) != int(QIODevice::ReadWrite))
            return 1;
        if (kind == 0) {
            const QByteArray zeros(RefRecordLength, '\0');
            for (int r = 1; r <= Records; ++r)
                ref.putRec(zeros.constData(), RefRecordLength, r);
        } else {
            for (int v = 1; v <= overflowRecords; ++v)
                ovf.putLink(v, qint16(v % overflowRecords + 1));
            ovf.header().freeHead = 1;
            ovf.writeHeader();
        }
        QElapsedTimer timer;
        timer.start();
        DataFileCheck check(ref, ovf, nullptr);
        const QVector<bool> sound = check.checkDataFiles(QStringLiteral("run"), dir.path());
        std::printf("check %-28s %7.3f s  (records cut: %d)\n",
            kind == 0 ? "of a records file of zeros:" : "of every overflow free:",
            timer.nsecsElapsed() / 1e9, int(check.recordsCut().size()));
        ref.closeFile();
        ovf.closeFile();
    }
    return 0;
}
