#ifndef PIECEARENA_H
#define PIECEARENA_H

#include <cstddef>
#include <memory>
#include <vector>

// Memory for many pieces of one size that live until their owner lets them all go (the
// index's page copies, the slots of held writes), taken from the system in regions of
// 2 MB. The first touch of each small memory page costs a fault, and for the tens of
// megabytes a full import fills the faults cost more than the work done in them: regions
// after the first may be backed by large pages, and a small set keeps a small footprint.
class PieceArena
{
public:
    explicit PieceArena(size_t pieceBytes);
    ~PieceArena();
    PieceArena(const PieceArena&) = delete;
    PieceArena& operator=(const PieceArena&) = delete;

    // Uninitialised bytes for one piece, valid until release; throws std::bad_alloc when
    // neither a region nor the heap has room for it.
    void* take();
    // Gives every piece back to the system.
    void release();
    size_t pieceBytes() const { return piece; }

private:
    struct Region {
        void* start;
        size_t length;
    };
    void* heapPiece();
    bool mapRegion();
    size_t piece;
    std::vector<Region> regions;
    char* next = nullptr;
    char* end = nullptr;
    // Under the address checker each piece is an allocation of its own, so that a write
    // past a piece is still caught; elsewhere, those taken while no region could be mapped.
    std::vector<std::unique_ptr<char[]>> checked;
};

#endif
