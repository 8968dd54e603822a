// Feeds arbitrary bytes as a format file for text export (and as a reference-list maker's
// format file) to the reader that Import and Copy use, then compiles the format it gives
// into list templates and writes a list number with it, as an export would. Checks that
// nothing crashes and that the record comes back loaded with its command lists whole.
#include "datamodel.h"
#include "listformatdialog.h"
#include "fuzzsettings.h"
#include "textoutput.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace
{
void fail(const char* what)
{
    std::fprintf(stderr, "formatfilefuzz: %s\n", what);
    std::abort();
}

FuzzEnvironment& environment()
{
    static FuzzEnvironment e("formatfilefuzz", true);
    return e;
}

void load(const QString& path, const QString& category)
{
    ListFormatDialog::resetFormats();
    ListFormatDialog::selectFormat(false);
    ListFormatDialog::setCategory(QStringLiteral("outputFormat"));
    ListFormatDialog::readSettings(path, category);
    tagListFormat* format = ListFormatDialog::activeFormat();
    if (!format || !format->loaded)
        fail("no loaded record");
    if (format->formatCommand.size() < 10 || format->jFormatCommand.size() < 10)
        fail("a command list cut short");
    DataModel model;
    TextOutput output(&model, 2, nullptr);
    output.startList(format, 0, 12);
    output.setNumberString(1, 0, 1);
    output.setNumberString(30000, 29999, 5);
}

void run(const QByteArray& bytes)
{
    const QString path = environment().folder.filePath(QStringLiteral("input.exp"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("cannot write the input file");
    file.close();
    load(path, QStringLiteral("outputFormat"));
    load(path, QStringLiteral("listFormat"));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    run(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    return 0;
}
