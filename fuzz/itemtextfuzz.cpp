// Feeds arbitrary text (UTF-8, lone surrogates kept as they come from UTF-16 halves) to the
// item text reader as every path reads a stored item: the writer must give back a text that
// reads as the same runs, typed text must read back as typed, a change of the shown text
// must read as that change (and be the same without a reading where none is needed), a
// record preview must hold no tag but the effects' and line breaks, an output must write
// what is shown, joined items must each read as alone, a cut must stay within its capacity,
// and the items a source parser derives from the text must be typed text without effects
// that the duplicate-check key reads as shown; a part cut at a separator or a Memo line
// reads alone as it read in the whole.
#include "deriveditems.h"
#include "names.h"
#include "sourceparser.h"
#include "texttags.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace
{
void fail(const char* what)
{
    std::fprintf(stderr, "itemtextfuzz: %s\n", what);
    std::abort();
}

void check(const QString& stored)
{
    const QList<ItemTextRun> runs = readItemText(stored);
    if (readItemText(writeItemText(runs)) != runs)
        fail("the writer's text reads otherwise");
    const QString shown = shownItemText(stored);
    if (shownItemText(typedItemText(shown)) != shown)
        fail("typed text reads otherwise");
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression effect(QStringLiteral("^</?(b|i|u|sup|sub|br)>$"));
    const QString html = itemTextAsHtml(stored);
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        if (!effect.match(it.next().captured()).hasMatch())
            fail("a tag that is not an effect reached the preview");
    }
    // One change in the middle of what is shown.
    const qsizetype middle = shown.size() / 2;
    const QString inserted = QStringLiteral("<b>x</i");
    const QString changed = editShownItemText(stored, { { middle, shown.size() / 4, inserted } });
    const QString expected = shown.left(middle) + inserted + shown.mid(middle + shown.size() / 4);
    if (shownItemText(changed) != expected)
        fail("a change of the shown text reads otherwise");
    // Replace's edits (every shown letter "e", and the change above) give the same text
    // without a reading as through the reader and the writer.
    for (const QString& by : { QStringLiteral("E"), QString(), inserted }) {
        QList<ShownTextEdit> edits;
        for (qsizetype at = shown.indexOf(u'e'); at >= 0; at = shown.indexOf(u'e', at + 1))
            edits.append({ at, 1, by });
        if (editShownItemText(stored, edits) != editShownItemTextByReading(stored, edits))
            fail("a change without a reading differs from the one read");
    }
    // What an output writes: the shown text between the tags, every effect closed, no
    // effect around nothing.
    QString written;
    int open = 0;
    int last = -1;
    for (const ItemTextPiece& piece : itemTextPieces(stored)) {
        if (piece.tag < 0)
            written += piece.text;
        else if (piece.tag == TagLineBreak)
            written += QChar(QChar::LineSeparator);
        else if (piece.tag < TagItalicOff)
            ++open;
        else if (--open < 0 || last == piece.tag - (TagItalicOff - TagItalicOn))
            fail("an output closes what is not open or writes an empty effect");
        last = piece.tag;
    }
    if (open != 0 || written != shown)
        fail("an output writes other text than is shown");
    // Joined with another item, each part reads as it read alone.
    if (shownItemText(joinItemText(stored, QStringLiteral(" "), inserted))
        != shown + QLatin1Char(' ') + shownItemText(inserted))
        fail("a joined part reads otherwise");
    // Read as a source: the parser reads what the user sees, and what it derives is typed
    // text that reads as its letters alone.
    QString seenSource = shown;
    seenSource.replace(QChar(QChar::LineSeparator), QLatin1Char(' '));
    if (shownItemText(sourceAsTyped(stored)) != seenSource)
        fail("the source as typed reads otherwise");
    for (const QChar group : { QChar(u'J'), QChar(u'B') }) {
        for (int item = 17; item <= 22; ++item) {
            const QString derived = getNameVolPage(stored, item, group);
            for (const ItemTextRun& run : readItemText(derived)) {
                if (run.effects != 0 || run.text.contains(QChar(QChar::LineSeparator)))
                    fail("a derived source item holds an effect or a line break");
            }
            if (typedItemText(shownItemText(derived)) != derived)
                fail("a derived source item is not typed text");
        }
        // The key keeps the first colon's reading that keys were filed by; it is read from
        // what the user sees all the same.
        const QString volume = keyVolume(stored, group);
        if (!volume.isEmpty() && !seenSource.contains(volume))
            fail("the key's volume is not text the user sees");
    }
    // Cut at the separators the user sees: each part shows a stretch of what the whole
    // shows and reads alone as it read there.
    static const bool separatorsSet = [] {
        setFieldSeparators(QStringList());
        return true;
    }();
    Q_UNUSED(separatorsSet);
    tagDataItems record;
    record.item[1] = stored;
    record.item[2] = stored;
    record.item[8] = QStringLiteral("EJ");
    for (int item : { 13, 14, 15, 16, 23, 24 }) {
        const QString part = setEachItem(&record, item);
        const QString seenPart = shownItemText(part);
        QString seenQuotesGone = shown;
        if (item >= 23)
            seenQuotesGone.remove(QLatin1Char('"'));
        if (!seenQuotesGone.contains(seenPart))
            fail("a derived part shows what the item does not");
        const QList<ItemTextRun> partRuns = readItemText(part);
        if (readItemText(writeItemText(partRuns)) != partRuns)
            fail("a derived part reads otherwise when written again");
    }
    // A Memo's lines: no line breaks in them, and written again they read as they did.
    const QStringList lines = memoLines(stored);
    QStringList typed;
    for (const QString& line : lines) {
        if (line.isEmpty() || line.contains(QChar(QChar::LineSeparator)))
            fail("a Memo line is empty or holds a line break");
        typed << typedItemText(line);
    }
    if (memoLines(joinMemoLines(typed)) != lines)
        fail("Memo lines written again read otherwise");
    if (memoLines(joinMemoLines(storedMemoLines(stored))) != lines)
        fail("stored Memo lines joined again read otherwise");
    for (int capacity : { 0, 5, 13, int(stored.size() / 2), int(stored.size()) - 1 }) {
        const QString cut = cutItemText(stored, capacity);
        if (cut.size() > qMax(capacity, 0) && cut != stored)
            fail("a cut is longer than its capacity");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    check(QString::fromUtf8(bytes));
    // Every pair of bytes as one UTF-16 unit, lone halves too.
    QString units;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        units += QChar(char16_t(uchar(bytes.at(i)) | uchar(bytes.at(i + 1)) << 8));
    check(units);
    return 0;
}
