#ifndef EUTILSANSWER_H
#define EUTILSANSWER_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

struct tagDataItems;

namespace Eutils
{

// Largest answer the search or the fetch accepts.
constexpr qint64 MaxAnswerBytes = 16 * 1024 * 1024;
// Size of one read from a reply.
constexpr qint64 ChunkBytes = 51200;

// How far a long step of an answer's reading is (done of total bytes); answering false
// stops the step, which then gives a null result and says it was cancelled. Called a
// quarter of a megabyte of work apart at most, so that a caller can keep its window alive.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// An answer's text: all its bytes decoded as UTF-8 at once, so that a character split
// between two reads stays whole; zero bytes are dropped, not the text after them.
QString decodeAnswer(QByteArray bytes);

// An answer's text in the character code its Content-Type declares (UTF-8 when it names
// none), all its bytes at once; zero bytes of a byte code are dropped. A byte that is no
// character of that code, or a code not known, gives a null text and why in problem:
// nothing garbled reaches the record.
QString decodeAnswer(QByteArray bytes, const QByteArray& contentType, QString* problem);
// The same, where the answer's bytes may say otherwise than its label: a byte-order mark,
// or bytes that read whole as UTF-8 and hold characters beyond ASCII, are sure, and the
// answer is read by them; note then says so (when the answer names a code). Where the bytes
// only seem to be in another code (UTF-16 or UTF-32 without a mark, UTF-8 letters with a
// few broken bytes under a Latin code, Latin words a Japanese code garbles), the answer is
// not used and problem says why. UTF-16 and UTF-32 are read by their units: no zero byte is
// dropped before decoding.
QString decodeAnswer(QByteArray bytes, const QByteArray& contentType, QString* problem,
    QString* note, const Progress& progress = Progress());
// An answer's body as its Content-Encoding packed it: gzip and deflate unpacked, their
// stream checked to end properly and to unpack to no more than MaxAnswerBytes; no packing
// (or "identity") as it is. A stream cut short or broken, one that unpacks to more, or a
// packing not known gives a null array and why in problem: a cut answer is never taken.
QByteArray unpackAnswer(const QByteArray& body, const QByteArray& contentEncoding, QString* problem,
    const Progress& progress = Progress());
// What a request sends so that the answer comes packed as unpackAnswer reads it, not
// unpacked on the way where a cut stream would go unseen.
constexpr const char* AcceptedPacking = "gzip, deflate";

// The charset a Content-Type names, in lower case; empty when it names none.
QByteArray declaredCharset(const QByteArray& contentType);

// The search answer: the texts of the first <Count>, <QueryKey> and <WebEnv> tags (empty
// when a tag is missing), in that order, and the count as a number (0 when it is none).
struct SearchAnswer {
    QStringList result;
    int count = 0;
    // Why the answer cannot be used: it lacks its closing element (it was cut), or it
    // counts records but gives no query key or web environment to fetch them with.
    QString problem;
};
SearchAnswer parseSearchAnswer(const QString& text);

// The first page of a page range: the text before the first hyphen.
QString firstPage(const QString& page);

// Search terms, already encoded as a URL query value: blanks become "+", every other
// character that is not plain is percent-encoded (a "+" of the record becomes "%2B"), so
// nothing from the record can end the value or add a query item.
QByteArray updateTerm(const tagDataItems& record, bool useUID);
QByteArray showTerm(const tagDataItems& record, bool useUID);

} // namespace Eutils

#endif
