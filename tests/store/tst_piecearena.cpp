#include "piecearena.h"
#include "testsupport.h"

#include <QtTest>
#include <cstdint>
#include <cstring>
#include <sys/resource.h>

// Pieces taken from the arena: each its own bytes, aligned, over as many regions as they
// fill, and the arena taken again after a release.
class TestPieceArena : public QObject
{
    Q_OBJECT

private slots:
    void piecesAreDistinct_data();
    void piecesAreDistinct();
    void takenAgainAfterRelease();
    void takenWithLittleAddressSpace();
};

void TestPieceArena::piecesAreDistinct_data()
{
    QTest::addColumn<int>("pieceBytes");
    QTest::addColumn<int>("pieces");
    QTest::addRow("index page copies over three regions") << 968 << 6000;
    QTest::addRow("held slot chunks over several regions") << 64 * 4096 << 20;
    QTest::addRow("odd length") << 13 << 1000;
    QTest::addRow("one piece larger than a region") << (3 << 20) << 2;
    QTest::addRow("no length") << 0 << 3;
}

void TestPieceArena::piecesAreDistinct()
{
    QFETCH(int, pieceBytes);
    QFETCH(int, pieces);
    PieceArena arena { size_t(pieceBytes) };
    QVERIFY(arena.pieceBytes() >= size_t(pieceBytes));
    std::vector<unsigned char*> taken;
    for (int i = 0; i < pieces; ++i) {
        auto* piece = static_cast<unsigned char*>(arena.take());
        QVERIFY(piece);
        QCOMPARE(
            reinterpret_cast<std::uintptr_t>(piece) % alignof(std::max_align_t), std::uintptr_t(0));
        std::memset(piece, i & 0xff, size_t(pieceBytes));
        taken.push_back(piece);
    }
    // A piece written later never reached an earlier one.
    for (int i = 0; i < pieces; ++i) {
        for (int at : { 0, pieceBytes / 2, pieceBytes - 1 }) {
            if (at >= 0 && at < pieceBytes)
                QCOMPARE(int(taken[size_t(i)][at]), i & 0xff);
        }
    }
}

void TestPieceArena::takenAgainAfterRelease()
{
    PieceArena arena(4000);
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 1200; ++i) {
            auto* piece = static_cast<char*>(arena.take());
            std::memset(piece, round, 4000);
        }
        arena.release();
    }
    auto* piece = static_cast<char*>(arena.take());
    std::memset(piece, 7, 4000);
    QCOMPARE(int(piece[3999]), 7);
}

namespace
{
// The process's address space so far, from the system's own count.
qint64 addressSpaceBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}
} // namespace

// Under an address-space limit (ulimit -v) too tight for another region, pieces still come
// while the heap has room, as small blocks did: the limit is not met sooner than before.
void TestPieceArena::takenWithLittleAddressSpace()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the address checker reserves more address space than any limit leaves");
#endif
    for (const qint64 headroom : { qint64(3) << 20, qint64(3) << 19 }) {
        PieceArena arena(968);
        rlimit before;
        QVERIFY(getrlimit(RLIMIT_AS, &before) == 0);
        const qint64 used = addressSpaceBytes();
        QVERIFY(used > 0);
        rlimit limited = before;
        limited.rlim_cur = rlim_t(used + headroom);
        QVERIFY(setrlimit(RLIMIT_AS, &limited) == 0);
        int taken = 0;
        try {
            for (; taken < 200; ++taken)
                std::memset(arena.take(), taken & 0xff, 968);
        } catch (const std::bad_alloc&) {
        }
        setrlimit(RLIMIT_AS, &before);
        QCOMPARE(taken, 200);
    }
}

VORN_TEST_GUILESS_MAIN(TestPieceArena)
#include "tst_piecearena.moc"
