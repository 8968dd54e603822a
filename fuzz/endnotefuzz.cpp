// Fuzz harness of the EndNoteReader; see readerfuzz.h.
#include "endnotereader.h"
#include "readerfuzz.h"

namespace
{
void input(const QByteArray& bytes)
{
    ReaderFuzz::run<EndNoteReader>("endnotefuzz", bytes, 0x7f);
}
} // namespace

VORN_READER_FUZZ_MAIN("endnotefuzz", input)
