#include "piecearena.h"

#include <new>
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define PIECE_ARENA_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PIECE_ARENA_CHECKED 1
#endif
#endif

namespace
{
constexpr size_t RegionBytes = size_t(2) << 20;
constexpr size_t Align = alignof(std::max_align_t);
} // namespace

PieceArena::PieceArena(size_t pieceBytes)
    : piece(pieceBytes == 0 ? Align : (pieceBytes + Align - 1) / Align * Align)
{
}

PieceArena::~PieceArena()
{
    release();
}

void* PieceArena::take()
{
#ifdef PIECE_ARENA_CHECKED
    return heapPiece();
#else
    if ((!next || size_t(end - next) < piece) && !mapRegion())
        return heapPiece();
    void* taken = next;
    next += piece;
    return taken;
#endif
}

// A piece of its own from the heap, as under the address checker.
void* PieceArena::heapPiece()
{
    // Room first, so that the piece is owned once made; grown by halves, not by one.
    if (checked.size() == checked.capacity())
        checked.reserve(checked.size() + checked.size() / 2 + 16);
    checked.emplace_back(new char[piece]);
    return checked.back().get();
}

// A new region to take pieces from; false when the system maps none (an address-space
// limit, say), and the pieces come from the heap, which may still have room.
bool PieceArena::mapRegion()
{
    if (regions.size() == regions.capacity())
        regions.reserve(regions.size() + regions.size() / 2 + 4);
    const size_t length = (piece + RegionBytes - 1) / RegionBytes * RegionBytes;
    // A region more than needed, its ends given back: what is left starts on a boundary
    // that a large page can fill. Where that much is not to be had, the region alone.
    size_t mapped = length + RegionBytes;
    void* at = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) {
        mapped = length;
        at = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at == MAP_FAILED)
            return false;
    }
    char* const base = static_cast<char*>(at);
    const size_t lead = mapped == length
        ? 0
        : (RegionBytes - reinterpret_cast<size_t>(base) % RegionBytes) % RegionBytes;
    char* const start = base + lead;
    if (lead > 0)
        ::munmap(base, lead);
    if (mapped - lead > length)
        ::munmap(start + length, mapped - lead - length);
#ifdef MADV_HUGEPAGE
    // The first region stays in small pages: a small set touches little of it.
    if (!regions.empty())
        (void)::madvise(start, length, MADV_HUGEPAGE);
#endif
    regions.push_back({ start, length });
    next = start;
    end = start + length;
    return true;
}

void PieceArena::release()
{
    for (const Region& region : regions)
        ::munmap(region.start, region.length);
    regions.clear();
    regions.shrink_to_fit();
    checked.clear();
    checked.shrink_to_fit();
    next = nullptr;
    end = nullptr;
}
