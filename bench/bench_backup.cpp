// Times Backup of a set of 10,000 and of 30,000 typical records with a link folder of 200
// papers (64 KiB each): into an empty folder, over its own earlier copy (judged by its
// note, replaced without a question), and of the set while a window holds it open for
// writing. Prints each in seconds with its target: a backup of 30,000 records within
// 3 s, no phase more than twice the copy into an empty folder.
#include "database.h"
#include "datafileutilities.h"
#include "typicalrecords.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace
{

bool makeSet(const QString& path, int count)
{
    {
        DataBase db;
        if (!Bench::createTypicalSet(db, path) || !Bench::storeTypical(db, count, 0))
            return false;
        db.closeDataBase();
    }
    const QString link = QFileInfo(path).absolutePath() + QStringLiteral("/bench/link");
    for (int r = 1; r <= 200; ++r) {
        const QString folder = link + QStringLiteral("/bench%1").arg(r, 5, 10, QLatin1Char('0'));
        QFile paper(folder + QStringLiteral("/paper.pdf"));
        if (!QDir().mkpath(folder) || !paper.open(QIODevice::WriteOnly)
            || paper.write(QByteArray(64 * 1024, char('a' + r % 26))) != 64 * 1024)
            return false;
    }
    return true;
}

double timed(const QString& path, const QString& target, bool* ok)
{
    QElapsedTimer timer;
    timer.start();
    QString why;
    const QString stop = backup(path, target, ReplaceQuestion(), &why);
    const double s = timer.nsecsElapsed() / 1e9;
    if (!stop.isEmpty()) {
        std::fprintf(stderr, "backup stopped at %s: %s\n", qPrintable(stop), qPrintable(why));
        *ok = false;
    }
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool ok = true;
    for (const int count : { 10000, 30000 }) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bench.ref"));
        if (!makeSet(path, count)) {
            std::fprintf(stderr, "cannot make the set of %d records\n", count);
            return 1;
        }
        const QString target = dir.filePath(QStringLiteral("backup"));
        QDir().mkpath(target);
        const double first = timed(path, target, &ok);
        const double again = timed(path, target, &ok);
        DataBase open;
        double whileOpen = 0;
        if (Bench::openTypicalSet(open, path)) {
            tagDataItems buffer;
            open.clearItems(&buffer, PlainAccess);
            const int n = open.recordNumber() + 1;
            open.getData(n, &buffer);
            Bench::fillTypical(&buffer, n);
            if (open.putData(n, &buffer) != DataBase::PutNew)
                ok = false;
            whileOpen = timed(path, target, &ok);
            open.closeDataBase();
        } else {
            ok = false;
        }
        std::printf("backup of %5d records and 200 papers: into an empty folder %.2f s, over its "
                    "earlier copy %.2f s, while open for writing %.2f s%s\n",
            count, first, again, whileOpen, count == 30000 ? "  (target 3 s each)" : "");
    }
    return ok ? 0 : 1;
}
