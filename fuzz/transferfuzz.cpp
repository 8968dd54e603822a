// Feeds arbitrary bytes to the transfer-text reader as the import run does, in every
// layout of the transfer format, and checks what it must never do: crash, answer 0 or
// anything outside the contract, hand out an empty record or one with items beyond the
// stored ones, or read on after the end. Replayed by the plain driver
// (the corpus test), or run by libFuzzer with VORN_FUZZ.
#include "characters.h"
#include "dataitems.h"
#include "datamodel.h"
#include "fuzzsettings.h"
#include "importsource.h"
#include "messages.h"
#include "transferformatdialog.h"
#include "transferimport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace
{
void fail(const char* what)
{
    std::fprintf(stderr, "transferfuzz: %s\n", what);
    std::abort();
}

struct Variant {
    int separator;
    bool neglect;
    const char* sequence; // comma-separated names; null: the default
};

const Variant variants[] = { { 0, false, nullptr }, { 1, false, nullptr }, { 2, true, nullptr },
    { 3, false, nullptr }, { 3, true, "Year,Group,Year,Nonsense" },
    { 0, false, "Group,Full Title" }, { 1, true, "" }, { 9, false, nullptr } };

// The answer a question about the file's character code gets: taken from the input, so
// that every answer is tried.
QMessageBox::StandardButton codeAnswer = QMessageBox::Ok;

FuzzEnvironment& environment()
{
    static FuzzEnvironment e("transferfuzz");
    static const bool answering = [] {
        Messages::setHandler([](const Messages::Request&) { return codeAnswer; });
        return true;
    }();
    Q_UNUSED(answering);
    return e;
}

void check(int answer, const tagDataItems& record, bool start)
{
    if (answer == 0 || answer > 3 || answer < -1 || (answer < 0 && !start))
        fail("an answer outside the contract");
    if (answer > 0 && (answer & ImportRecord)) {
        if (record.modifiedItems == 0)
            fail("an empty record");
        if (record.modifiedItems & ~StoredItemMask)
            fail("an item beyond the stored ones");
        static const QList<int> capacities = maxItemLengths();
        for (int i = 0; i < StoredItemCount; ++i) {
            if (record.item[i].size() >= capacities.value(i))
                fail("an item longer than the store keeps");
        }
    }
}

void feed(const QString& path, const Variant& variant, int code, int lines)
{
    TransferFormatDialog::resetFormat();
    tagTransferFormat* format = TransferFormatDialog::format(nullptr);
    format->itemSeparator = variant.separator;
    format->neglectFirstLine = variant.neglect;
    if (variant.sequence) {
        const QString names = QString::fromLatin1(variant.sequence);
        format->itemSequence = names.isEmpty() ? QStringList() : names.split(QLatin1Char(','));
    }
    DataModel model;
    TransferImport source(&model, nullptr);
    tagDataItems record;
    QString input = path;
    int answer = source.startImport(input, &record, code);
    check(answer, record, true);
    if (answer < 0 && source.failure() == ImportSource::Undecodable
        && (source.undecoded().offset < 0 || source.undecoded().offset >= QFileInfo(path).size()))
        fail("a byte that does not decode named outside the file");
    for (int steps = 0; answer > 0 && !(answer & ImportEnd); ++steps) {
        if (steps > lines + 2)
            fail("more records than lines");
        record = tagDataItems();
        answer = source.readFile(&record);
        check(answer, record, false);
    }
}

void run(const QByteArray& bytes)
{
    const QString path = environment().folder.filePath(QStringLiteral("input.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("cannot write the input file");
    file.close();
    const int lines = int(bytes.count('\n') + bytes.count('\r')) + 1;
    for (const Variant& variant : variants) {
        for (int code : { int(CodeUtf8), int(CodeShiftJis), int(CodeAscii) })
            feed(path, variant, code, lines);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const QMessageBox::StandardButton answers[]
        = { QMessageBox::Ok, QMessageBox::No, QMessageBox::Cancel };
    codeAnswer = answers[size > 0 ? data[size - 1] % 3 : 0];
    run(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    return 0;
}
