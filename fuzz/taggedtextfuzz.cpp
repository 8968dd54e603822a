// Feeds arbitrary bytes to the tagged-text reader as the import run does, under several
// reading methods (hostile separators included), and checks what it must never do: crash,
// answer 0 or anything outside the contract, hand out an empty record, let an item grow
// past what the store keeps, or read on after the end. Replayed by the plain driver
// (the corpus test), or as a libFuzzer target with -DVORN_LIBFUZZER.
#include "characters.h"
#include "dataitems.h"
#include "datamodel.h"
#include "fuzzsettings.h"
#include "importsource.h"
#include "messages.h"
#include "taggedtextdialog.h"
#include "taggedtextimport.h"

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
    std::fprintf(stderr, "taggedtextfuzz: %s\n", what);
    std::abort();
}

struct Variant {
    const char* tags; // "slot=TAG" entries separated by blanks, added to the defaults
    const char* separator;
    int neglectSpace;
    bool oneLine;
    bool plain; // remove punctuation and make initials
    bool extraction;
    bool shorten;
};

const Variant variants[] = { { "", "-|:", 0, false, false, false, false },
    { "11=NT 12=UI 20=IP 22=LP", "-|:", 0, true, true, false, true },
    { "1=A 2=AB 5=KW", "\\s*[-:]\\s*", 2, false, true, true, false },
    { "", "", 0, true, false, false, false }, { "", "(a|aa)+$", 0, false, false, true, false },
    { "", "-|:", 1000, false, false, false, false } };

// The answer a question about the file's character code gets: taken from the input, so
// that every answer is tried.
QMessageBox::StandardButton codeAnswer = QMessageBox::Ok;

FuzzEnvironment& environment()
{
    static FuzzEnvironment e("taggedtextfuzz");
    static const bool answering = [] {
        Messages::setHandler([](const Messages::Request&) { return codeAnswer; });
        return true;
    }();
    Q_UNUSED(answering);
    return e;
}

void check(int answer, const tagDataItems& record, bool start)
{
    static const QList<int> capacities = maxItemLengths();
    if (answer == 0 || answer > 3 || answer < -1 || (answer < 0 && !start))
        fail("an answer outside the contract");
    if (answer > 0 && (answer & ImportRecord)) {
        if (record.modifiedItems == 0)
            fail("an empty record");
        if (record.modifiedItems & ~StoredItemMask)
            fail("an item beyond the stored ones");
        for (int i = 1; i < StoredItemCount; ++i) {
            if (record.item[i].size() > capacities.at(i))
                fail("an item grew past its capacity");
        }
    }
}

void feed(const QString& path, const Variant& variant, int code, int lines)
{
    TaggedTextDialog::setDefaultFormat();
    tagTaggedTextFormat* format = TaggedTextDialog::format(QString());
    for (const QString& entry :
        QString::fromLatin1(variant.tags).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int at = int(entry.indexOf(QLatin1Char('=')));
        format->tag[entry.left(at).toInt()] = entry.mid(at + 1);
    }
    format->dataSeparator = QString::fromLatin1(variant.separator);
    format->neglectSpace = variant.neglectSpace;
    format->authorInOneLine = variant.oneLine;
    format->removePunctuation = variant.plain;
    format->changeAuthorName = variant.plain;
    format->dataExtraction = variant.extraction;
    format->journalShorten = variant.shorten;
    format->removeInUID = variant.plain ? QStringLiteral("ISBN") : QString();
    DataModel model;
    TaggedTextImport source(&model, nullptr);
    tagDataItems record;
    QString input = path;
    int answer = source.startImport(input, &record, code);
    check(answer, record, true);
    // No text after the end the check found is read: a record never holds a NUL.
    if (answer > 0 && (answer & ImportRecord)) {
        for (int i = 1; i < StoredItemCount; ++i) {
            if (record.item[i].contains(QChar(0)))
                fail("a NUL reached a record");
        }
    }
    // Only a byte that breaks the text (no character of the code, a NUL inside it, an
    // accented letter garbled) may keep a readable file out, and it lies inside the file.
    // The user may decline the code a question offers: nothing is read then.
    if (answer < 0 && source.failure() != ImportSource::CodeDeclined
        && (source.failure() != ImportSource::Undecodable || source.undecoded().offset < 0
            || source.undecoded().offset >= QFileInfo(path).size()))
        fail("a readable file refused");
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
