// Feeds arbitrary bytes as a settings or format file to the ini reader that every settings
// object uses, then writes what it read and reads that again, as the next save and start
// would. Checks that nothing crashes, that the written file reads back whole (same keys,
// same texts, no unread line) and that writing it again gives the same bytes.
#include "initext.h"

#include <QByteArray>
#include <cstdio>
#include <cstdlib>

namespace
{
void fail(const char* what)
{
    std::fprintf(stderr, "initextfuzz: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    IniText read = IniText::parse(bytes);
    const QStringList keys = read.keys();
    for (const QString& key : keys) {
        if (IniText::normalKey(key) != key || !read.contains(key))
            fail("a key no lookup reaches");
        const QVariant value = read.value(key);
        // Texts and lists written again read back as themselves.
        const int type = value.typeId();
        if (type == QMetaType::QString || type == QMetaType::QStringList) {
            IniText one;
            one.setValue(QStringLiteral("g/k"), value);
            const QVariant back = IniText::parse(one.toBytes()).value(QStringLiteral("g/k"));
            // As in QSettings, a list entry holding a NUL comes back in a list of values.
            const bool same = type == QMetaType::QStringList
                ? back.toStringList() == value.toStringList()
                : back == value;
            if (!same)
                fail("a value that does not read back as written");
        }
    }
    // A line whose values are lost is one the reading did not keep as written.
    for (const QString& lost : read.lostLines()) {
        if (!read.unreadLines().contains(lost) && !read.formatError())
            fail("a lost line that is not among the unread ones");
    }
    const QByteArray written = read.toBytes();
    const IniText again = IniText::parse(written);
    if (again.keys() != keys)
        fail("keys lost or gained by writing");
    if (!again.unreadLines().isEmpty())
        fail("a written file with unread lines");
    if (again.toBytes() != written)
        fail("writing twice gives other bytes");
    return 0;
}
