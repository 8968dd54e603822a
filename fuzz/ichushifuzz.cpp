// Fuzz harness of the IchuoReader; see readerfuzz.h.
#include "ichuoreader.h"
#include "readerfuzz.h"

namespace
{
void input(const QByteArray& bytes)
{
    ReaderFuzz::run<IchuoReader>("ichushifuzz", bytes, 0x7);
}
} // namespace

VORN_READER_FUZZ_MAIN("ichushifuzz", input)
