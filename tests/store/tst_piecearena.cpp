#include "piecearena.h"
#include "testsupport.h"

#include <QtTest>
#include <cstdint>
#include <cstring>

// Pieces taken from the arena: each its own bytes, aligned, over as many regions as they
// fill, and the arena taken again after a release.
class TestPieceArena : public QObject
{
    Q_OBJECT

private slots:
    void piecesAreDistinct_data();
    void piecesAreDistinct();
    void takenAgainAfterRelease();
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

VORN_TEST_GUILESS_MAIN(TestPieceArena)
#include "tst_piecearena.moc"
