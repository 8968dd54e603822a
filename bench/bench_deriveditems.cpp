// Derives items 13-28 and the duplicate-check key of 30000 records, as full reads of a
// whole data file do; prints the time taken.
#include "deriveditems.h"
#include "names.h"
#include "verify.h"

#include <QElapsedTimer>
#include <QTextStream>

// Every record is built in memory before the timer starts, so the time printed covers the
// derivation alone and not the making of the strings.
int main()
{
    setFieldSeparators(QStringList());
    const int records = 30000;
    QList<tagDataItems> buffers(records);
    for (int i = 0; i < records; ++i) {
        tagDataItems& b = buffers[i];
        // The day runs from 01 to 28 and then repeats: record 30 gives 98/03/03.
        b.item[0] = QStringLiteral("98/03/%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0'));
        b.item[1] = QStringLiteral("Smith J%1, Brown K, \"World Health Organization\", Doe, "
                                   "John A. (Ed) Jones T, Roe P")
                        .arg(i);
        b.item[2]
            = QStringLiteral("A study of <i>E. coli</i> number %1 (In) Collected works").arg(i);
        b.item[3]
            = QStringLiteral("J Biol Chem %1(3):1234-40 || Tokyo (pp) 12-9 [doi:10.1/%1]").arg(i);
        b.item[4] = QStringLiteral("1998a");
        // Items 7 and 8 together repeat every six records: record 0 has names and KB, record 1 an
        // empty item and EJ.
        b.item[7] = i % 2 ? QString() : QStringLiteral("Abel A; Zorn Z");
        b.item[8] = i % 3 ? QStringLiteral("EJ") : QStringLiteral("KB");
    }
    QElapsedTimer timer;
    timer.start();
    // Sums the key lengths; printing the sum gives the timed work a used result.
    qsizetype total = 0;
    for (tagDataItems& b : buffers) {
        // Each result is stored in the record before the next call gets it, and the key is made
        // once all sixteen are in place.
        for (int item = 13; item < 29; ++item)
            b.item[item] = setEachItem(&b, item);
        b.verifyKey = makeVerify(&b, 25, false);
        total += b.verifyKey.size();
    }
    QTextStream(stdout) << "derived items and keys of " << records
                        << " records: " << timer.elapsed() << " ms (" << total << ")\n";
    return 0;
}
