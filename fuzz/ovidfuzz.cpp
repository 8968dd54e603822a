// Fuzz harness of the OvidReader; see readerfuzz.h.
#include "ovidreader.h"
#include "readerfuzz.h"

namespace
{
void input(const QByteArray& bytes)
{
    ReaderFuzz::run<OvidReader>("ovidfuzz", bytes, 0x7);
}
} // namespace

VORN_READER_FUZZ_MAIN("ovidfuzz", input)
