// Feeds arbitrary bytes to the RTF font analysis, as the reference-list maker reads an RTF
// manuscript, and to the RTF and TeX writers as one entry's runs (bytes 1 to 12 stand for
// the tag runs 0 to 11, the rest is UTF-8 item text): no crash, an insertion point only
// at the font table's closing brace, font numbers in range, and writer output whose
// groups, and TeX math, balance.
#include "messages.h"
#include "richtextfilter.h"
#include "richtextfont.h"
#include "settings.h"
#include "textextfilter.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace
{

void fail(const char* what)
{
    std::fprintf(stderr, "richtextfuzz: %s\n", what);
    std::abort();
}

void setUp()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "richtextfuzz";
    static char* argv[] = { name, nullptr };
    new QApplication(argc, argv);
    // The font settings are read from a settings file of its own, never the user's.
    static QTemporaryDir folder;
    Settings::setInitialDir(folder.filePath(QStringLiteral("settings")), folder.path());
    Messages::setHandler([](const Messages::Request&) { return QMessageBox::Ok; });
}

// Braces outside escapes never close more than they opened and all close at the end.
bool balanced(const QByteArray& bytes)
{
    int depth = 0;
    for (int i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '\\')
            ++i;
        else if (c == '{')
            ++depth;
        else if (c == '}' && --depth < 0)
            return false;
    }
    return depth == 0;
}

bool mathBalanced(const QString& text)
{
    int dollars = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\\'))
            ++i;
        else if (text.at(i) == QLatin1Char('$'))
            ++dollars;
    }
    return dollars % 2 == 0;
}

QVector<tagTextTable> runsOf(const QByteArray& bytes)
{
    QVector<tagTextTable> runs;
    QByteArray plain;
    for (const char c : bytes) {
        if (c >= 1 && c <= 12) {
            if (!plain.isEmpty())
                runs.append({ -1, QString::fromUtf8(plain) });
            plain.clear();
            runs.append({ c - 1, QString() });
        } else {
            plain += c;
        }
    }
    if (!plain.isEmpty())
        runs.append({ -1, QString::fromUtf8(plain) });
    return runs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    setUp();
    if (size > 65536)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));

    RichTextFont fonts;
    const int at = fonts.setRichTextFonts(bytes);
    if (at < 0 || (at > 0 && (at >= bytes.size() || bytes.at(at) != '}')))
        fail("an insertion point that is not the font table's closing brace");
    if (fonts.richTextFontSet().size() != 3)
        fail("a font set without three entries");
    for (int number : RichTextFont::richTextFontNumbers()) {
        if (number < 0 || number >= 32767)
            fail("a font number out of range");
    }
    for (const QByteArray& entry : fonts.richTextFontSet()) {
        if (!entry.isEmpty() && !balanced(entry))
            fail("a new font entry that does not balance");
    }
    RichTextFont::resetFontNumbers();

    const QVector<tagTextTable> runs = runsOf(bytes.left(4096));
    RichTextFilter filter;
    QString head = QString::fromUtf8(bytes.left(200));
    const QByteArray document = filter.setHeader(head, 12, 2).toByteArray() + filter.output(runs)
        + filter.end();
    if (!balanced(document))
        fail("an RTF document whose groups do not balance");
    TeXTextFilter tex;
    const QString text = tex.output(runs);
    if (!balanced(text.toUtf8()))
        fail("TeX whose braces do not balance");
    if (!mathBalanced(text))
        fail("TeX that leaves math mode open");
    return 0;
}
