// Fuzz harness of the CiniiReader; see readerfuzz.h.
#include "ciniireader.h"
#include "readerfuzz.h"

namespace
{
void input(const QByteArray& bytes)
{
    ReaderFuzz::run<CiniiReader>("ciniifuzz", bytes, 0x7);
}
} // namespace

VORN_READER_FUZZ_MAIN("ciniifuzz", input)
