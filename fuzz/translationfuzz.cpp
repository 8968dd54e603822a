// Checks arbitrary bytes as a translation file the way the start and the language dialog do,
// and where the check lets them through, installs them in the toolkit's translator and looks
// up every context and text they name and a few others: a file let through never makes a
// look-up read outside it.
#include "translationcheck.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>

namespace
{

// Every run of printable bytes: the names the file may hold.
QList<QByteArray> wordsOf(const QByteArray& bytes)
{
    QList<QByteArray> words;
    QByteArray word;
    for (char c : bytes) {
        if (c >= 0x20 && c < 0x7f) {
            word += c;
        } else {
            if (!word.isEmpty() && words.size() < 64)
                words << word;
            word.clear();
        }
    }
    if (!word.isEmpty() && words.size() < 64)
        words << word;
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!translationProblem(bytes).isEmpty())
        return 0;
    QTranslator translator;
    if (!translator.load(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size()))
        return 0;
    QList<QByteArray> words = wordsOf(bytes);
    words << "RecordView"
          << "Record"
          << "&Update"
          << ""
          << "MainWindow";
    for (const QByteArray& context : words) {
        for (const QByteArray& text : words) {
            for (int n : { -1, 0, 1, 2, 5 })
                translator.translate(context.constData(), text.constData(), nullptr, n);
            translator.translate(context.constData(), text.constData(), text.constData());
        }
    }
    return 0;
}
