// Fuzz harness of the RisReader; see readerfuzz.h.
#include "risreader.h"
#include "readerfuzz.h"

namespace
{
void input(const QByteArray& bytes)
{
    ReaderFuzz::run<RisReader>("risfuzz", bytes, 0x7f);
}
} // namespace

VORN_READER_FUZZ_MAIN("risfuzz", input)
