// Feeds arbitrary bytes to the reader of tagged-text format files ("*.tag") as the format
// dialog's Import does, and checks what it must never do: crash, hang, or load a format
// that does not survive being written and read again (what Export and OK would store).
// The separator it loads is compiled and tried once, as the tagged-text reader would.
// Replayed by the plain driver (the corpus test), or as a libFuzzer target with
// -DVORN_LIBFUZZER.
#include "separatormatcher.h"
#include "fuzzsettings.h"
#include "taggedtextdialog.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace
{
void fail(const char* what)
{
    std::fprintf(stderr, "tagformatfuzz: %s\n", what);
    std::abort();
}

FuzzEnvironment& environment()
{
    static FuzzEnvironment e("tagformatfuzz", true);
    return e;
}

void run(const QByteArray& bytes)
{
    const QString input = environment().folder.filePath(QStringLiteral("input.tag"));
    const QString output = environment().folder.filePath(QStringLiteral("output.tag"));
    QFile::remove(output);
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("cannot write the input file");
    file.close();

    TaggedTextDialog::resetFormat();
    TaggedTextDialog::readSettings(input);
    const tagTaggedTextFormat loaded = *TaggedTextDialog::format(QString());
    const int fixedSlots[] = { 0, 7, 8, 9, 13, 14, 15, 16, 17, 23, 24, 25, 26, 27, 28 };
    for (int slot : fixedSlots) {
        if (!loaded.tag[slot].isEmpty())
            fail("a slot without a key holds a tag");
    }
    const SeparatorMatcher matcher(loaded.dataSeparator);
    if (matcher.isValid())
        matcher.matchEnd(QStringLiteral("AU  - Tolvan, Jarvel D.: aaaaaaaaaaaaaaaaaaaaaaaaaaaa!"));

    TaggedTextDialog::writeSettings(output);
    TaggedTextDialog::resetFormat();
    TaggedTextDialog::readSettings(output);
    if (!(loaded == *TaggedTextDialog::format(QString())))
        fail("the format changed on its way through a file");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    run(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    return 0;
}
