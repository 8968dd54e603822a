// Feeds arbitrary bytes to the PubMed answer reading: the decoding of an answer and the
// search result taken from it, and a record's items to the search terms. Checks that the
// result list always holds three entries, that a count is never negative, and that a term
// never holds a character that could end its query value.
#include "dataitems.h"
#include "eutilsanswer.h"

#include <QByteArray>
#include <cstdio>
#include <cstdlib>

namespace
{
void fail(const char* what)
{
    std::fprintf(stderr, "eutilsfuzz: %s\n", what);
    std::abort();
}

// The bytes may hold U+FFFD itself: in UTF-8, or as a unit of UTF-16 or UTF-32 either way
// round (an answer read by its byte-order mark).
bool holdsReplacement(const QByteArray& bytes)
{
    return bytes.contains("\xEF\xBF\xBD") || bytes.contains("\xFD\xFF")
        || bytes.contains("\xFF\xFD");
}

void checkTerm(const QByteArray& term)
{
    for (char c : term) {
        if (c == '&' || c == '#' || c == '=' || c == ' ' || c == '"' || uchar(c) > 0x7e)
            fail("a term holds a character that is not encoded");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = Eutils::decodeAnswer(bytes);
    if (text.contains(QChar(0)))
        fail("a zero byte survived the decoding");
    // In a declared code the answer reads whole or is refused with a reason.
    for (const char* type : { "text/plain; charset=ISO-8859-1", "text/xml; charset=UTF-8",
             "text/plain; charset=\"EUC-JP\"", "text/plain; charset=x-none",
             "text/plain; charset=US-ASCII", "text/plain; charset=Shift_JIS",
             "text/plain; charset=UTF-16", "text/plain; charset=UTF-16LE",
             "text/plain; charset=utf-16be", "text/plain; charset=UTF-32",
             "text/plain; charset=utf-32le", "text/plain; charset=UTF-32BE",
             "text/plain; charset=windows-1252", "text/plain" }) {
        QString why;
        QString note;
        const QString declared = Eutils::decodeAnswer(bytes, QByteArray(type), &why, &note);
        if (declared.isNull() == why.isEmpty())
            fail("an answer neither read nor refused with a reason");
        if (!note.isEmpty() && declared.isNull())
            fail("a note on an answer that was not read");
        // Read otherwise than labelled only by what is sure: a mark, or UTF-8 read whole.
        if (!note.isEmpty() && !declared.isNull() && !note.contains(QStringLiteral("mark"))
            && QString::fromUtf8(QByteArray(bytes).replace('\0', QByteArray())) != declared
            && QString::fromUtf8(QByteArray(bytes).replace('\0', QByteArray())).mid(1) != declared)
            fail("a note on an answer not read as UTF-8 nor by its mark");
        // A reading stopped at once gives nothing and says why.
        if (bytes.size() > (1 << 18)) {
            QString stopped;
            const QString none = Eutils::decodeAnswer(
                bytes, QByteArray(type), &stopped, nullptr, [](qint64, qint64) { return false; });
            if (!none.isNull() || stopped.isEmpty())
                fail("a stopped reading gave a text or no reason");
        }
        if (declared.contains(QChar(0)))
            fail("a zero byte survived the decoding in a declared code");
        // A byte that is no character is found, never read as a replacement character.
        const QByteArray name(type);
        if ((name.contains("ASCII") || name.contains("JIS") || name.contains("EUC")
                || name.contains("UTF-32") || name.contains("utf-32"))
            && declared.contains(QChar(QChar::ReplacementCharacter)) && !holdsReplacement(bytes))
            fail("an undecodable byte read as a replacement character");
        if (name.contains("UTF-8") && declared.contains(QChar(QChar::ReplacementCharacter))
            && !holdsReplacement(bytes))
            fail("an undecodable UTF-8 byte read as a replacement character");
    }
    // A packed answer is taken only whole: unpacked within the cap, or refused with a reason.
    for (const char* packing : { "gzip", "deflate", "br", "" }) {
        QString why;
        const QByteArray unpacked = Eutils::unpackAnswer(bytes, QByteArray(packing), &why);
        if (unpacked.isNull() == why.isEmpty())
            fail("a packed answer neither unpacked nor refused with a reason");
        if (unpacked.size() > Eutils::MaxAnswerBytes)
            fail("an answer unpacked beyond the cap");
    }
    const Eutils::SearchAnswer answer = Eutils::parseSearchAnswer(text);
    if (answer.count > 0 && answer.problem.isEmpty()
        && (answer.result.at(1).trimmed().isEmpty() || answer.result.at(2).trimmed().isEmpty()))
        fail("a count without query key or web environment taken as usable");
    if (answer.result.size() != 3)
        fail("the search result does not hold three entries");
    if (answer.count < 0)
        fail("a negative count");

    // The answer's lines as the items the terms are made of.
    const QStringList lines = text.split(QLatin1Char('\n'));
    tagDataItems record;
    const int items[] = { 4, 12, 18, 19, 21 };
    for (int i = 0; i < 5; ++i)
        record.item[items[i]] = lines.value(i);
    for (bool useUID : { false, true }) {
        checkTerm(Eutils::updateTerm(record, useUID));
        checkTerm(Eutils::showTerm(record, useUID));
    }
    return 0;
}
