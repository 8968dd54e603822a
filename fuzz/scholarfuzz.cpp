// Fuzz harness of the ScholarReader; see readerfuzz.h.
#include "scholarreader.h"
#include "readerfuzz.h"

namespace
{
void input(const QByteArray& bytes)
{
    ReaderFuzz::run<ScholarReader>("scholarfuzz", bytes, 0x7f);
}
} // namespace

VORN_READER_FUZZ_MAIN("scholarfuzz", input)
