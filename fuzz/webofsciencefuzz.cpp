// Fuzz harness of the WebOfScienceReader; see readerfuzz.h.
#include "webofsciencereader.h"
#include "readerfuzz.h"

namespace
{
void input(const QByteArray& bytes)
{
    ReaderFuzz::run<WebOfScienceReader>("webofsciencefuzz", bytes, 0xf);
}
} // namespace

VORN_READER_FUZZ_MAIN("webofsciencefuzz", input)
