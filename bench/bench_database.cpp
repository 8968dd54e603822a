// Times the record store on a full data file: storing 30,000 typical records into a new
// set with every index key kind, reopening it and reading every record plainly (kind 0)
// and fully (kind 3).
#include "database.h"
#include "names.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace
{

const int recordCount = 30000;

void fill(tagDataItems* buffer, int i)
{
    static const char* const families[] = { "Smith", "Brown", "Tanaka", "Lee", "Garcia", "Müller",
        "Kowalski", "Nguyen", "Rossi", "Dubois" };
    const auto family = [](int k) { return QString::fromUtf8(families[k % 10]); };
    buffer->item[1]
        = QStringLiteral("%1 J, %2 K, %3 C").arg(family(i), family(i / 10), family(i / 100));
    buffer->item[2] = QStringLiteral("Regulation of cell growth by factor %1 in a model of tissue "
                                     "repair and regeneration")
                          .arg(i);
    buffer->item[3] = QStringLiteral("J Biol Chem %1(%2):%3-%4")
                          .arg(200 + i % 100)
                          .arg(1 + i % 12)
                          .arg(1000 + i % 900)
                          .arg(1010 + i % 900);
    buffer->item[4] = QString::number(1970 + i % 55);
    buffer->item[5] = QStringLiteral("cells, growth, factor %1, repair").arg(i % 500);
    buffer->item[6] = i % 10 == 0 ? QString(3000, QLatin1Char('c'))
                                  : QStringLiteral("Read for the review; see the methods section.");
    buffer->item[8] = QStringLiteral("EJ");
    buffer->item[12] = QStringLiteral("PM%1").arg(10000000 + i);
    buffer->modifiedItems = StoredItemMask;
}

double seconds(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    setFieldSeparators({});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.ref"));
    QElapsedTimer timer;

    {
        DataBase db;
        db.setDatabaseFileNames(path);
        if (db.createDatabase({ true, true, true, false, false, false }, QString()) != 0) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(path));
            return 1;
        }
        db.adjustRecordNumber(db.expandVectors(0));
        db.initializeloc();
        db.setxloc();
        timer.start();
        tagDataItems buffer;
        db.clearItems(&buffer, PlainAccess);
        for (int i = 0; i < recordCount; ++i) {
            const int n = db.recordNumber() + 1;
            db.getData(n, &buffer);
            fill(&buffer, i);
            const int result = db.putData(n, &buffer);
            if (result != DataBase::PutNew) {
                std::fprintf(stderr, "record %d: store result %d\n", i + 1, result);
                return 1;
            }
        }
        std::printf("store %d records:        %.2f s\n", recordCount, seconds(timer));
    }

    DataBase db;
    db.setDatabaseFileNames(path);
    timer.start();
    if (db.openDatabase(QIODevice::ReadWrite) != 0)
        return 1;
    db.adjustRecordNumber(db.expandVectors(0));
    db.initializeloc();
    db.setxloc();
    std::printf("reopen:                     %.3f s\n", seconds(timer));

    for (int kind : { PlainAccess, FullAccess }) {
        tagDataItems buffer;
        db.clearItems(&buffer, kind);
        int failed = 0;
        timer.start();
        for (int n = 1; n <= db.recordNumber(); ++n)
            failed += db.getData(n, &buffer) != 0;
        std::printf(
            "read all, kind %d:           %.2f s (%d failed)\n", kind, seconds(timer), failed);
    }

    tagDataItems buffer;
    db.clearItems(&buffer, EditAccess);
    timer.start();
    for (int n = 1; n <= 1000; ++n) {
        db.getData(n, &buffer);
        buffer.item[5] += QStringLiteral(", edited");
        buffer.modifiedItems = 1 << 5;
        db.putData(n, &buffer);
    }
    std::printf("edit and store 1000 records: %.2f s\n", seconds(timer));
    return 0;
}
