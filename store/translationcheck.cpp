#include "translationcheck.h"

#include <QCoreApplication>
#include <QFile>
#include <QTranslator>
#include <cstring>

namespace
{

const uchar QmMagic[16] = { 0x3c, 0xb8, 0x64, 0x18, 0xca, 0xef, 0x9c, 0x95, 0xcd, 0x21, 0x1c, 0xbf,
    0x60, 0xa1, 0xbd, 0xdd };

// Block tags and message tags as the translator reads them.
enum QmBlock : uchar {
    QmContexts = 0x2f,
    QmHashes = 0x42,
    QmMessages = 0x69,
    QmNumerusRules = 0x88,
    QmDependencies = 0x96,
    QmLanguage = 0xa7
};
enum QmTag : uchar {
    QmEnd = 1,
    QmTranslation = 3,
    QmObsolete1 = 5,
    QmSourceText = 6,
    QmContext = 7,
    QmComment = 8
};

QString qmTold(const char* text)
{
    return QCoreApplication::translate("TranslationCheck", text);
}

quint32 qmRead32(const uchar* p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

quint16 qmRead16(const uchar* p)
{
    return quint16((p[0] << 8) | p[1]);
}

struct QmSpan {
    const uchar* data = nullptr;
    quint32 length = 0;
};

// One message as the translator walks it from its offset: every length it reads lies
// inside the block, and the texts it hands on are whole.
bool qmMessageFits(const uchar* m, const uchar* end)
{
    while (m < end) {
        const uchar tag = *m++;
        switch (tag) {
        case QmEnd:
            return true;
        case QmObsolete1:
            m += qMin<qptrdiff>(4, end - m);
            break;
        case QmTranslation:
        case QmSourceText:
        case QmContext:
        case QmComment: {
            if (end - m < 4)
                return false;
            const quint32 length = qmRead32(m);
            m += 4;
            if (quint32(end - m) < length)
                return false;
            // A comment's first byte is read even when it is empty.
            if (tag == QmComment && m == end)
                return false;
            // Translations are UTF-16 code units.
            if (tag == QmTranslation && length % 2 != 0)
                return false;
            m += length;
            break;
        }
        default:
            return true; // the translator stops there without reading on
        }
    }
    return true; // likewise at the end of the block
}

QString qmCheckMessages(const QmSpan& hashes, const QmSpan& messages)
{
    if (hashes.length % 8 != 0)
        return qmTold("its table of messages is cut");
    for (quint32 i = 0; i < hashes.length; i += 8) {
        const quint32 offset = qmRead32(hashes.data + i + 4);
        if (offset >= messages.length)
            return qmTold("its table of messages points outside the messages");
        if (!qmMessageFits(messages.data + offset, messages.data + messages.length))
            return qmTold("a message runs outside the messages");
    }
    return QString();
}

QString qmCheckContexts(const QmSpan& contexts)
{
    if (contexts.length == 0)
        return QString();
    if (contexts.length < 2)
        return qmTold("its table of contexts is cut");
    const quint32 buckets = qmRead16(contexts.data);
    const quint64 first = 2 + 2 * quint64(buckets);
    if (buckets == 0 || first > contexts.length)
        return qmTold("its table of contexts is cut");
    for (quint32 g = 0; g < buckets; ++g) {
        const quint32 offset = qmRead16(contexts.data + 2 + 2 * g);
        if (offset == 0)
            continue;
        quint64 c = first + 2 * quint64(offset);
        for (;;) {
            if (c >= contexts.length)
                return qmTold("its table of contexts points outside it");
            const quint32 length = contexts.data[c++];
            if (length == 0)
                break;
            if (c + length > contexts.length)
                return qmTold("its table of contexts points outside it");
            c += length;
        }
    }
    return QString();
}

} // namespace

QString translationProblem(const QByteArray& bytes)
{
    if (bytes.size() < qsizetype(sizeof(QmMagic))
        || memcmp(bytes.constData(), QmMagic, sizeof(QmMagic)) != 0)
        return qmTold("it is no translation file");
    if (bytes.size() > MaxTranslationBytes)
        return qmTold("it is too large for a translation file");
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const uchar* end = data + bytes.size();
    const uchar* p = data + sizeof(QmMagic);
    QmSpan contexts;
    QmSpan hashes;
    QmSpan messages;
    // The blocks as the translator takes them: the last of a kind counts, and a block of
    // tag or length 0 ends the walk.
    while (end - p > 5) {
        const uchar tag = *p;
        const quint32 length = qmRead32(p + 1);
        p += 5;
        if (tag == 0 || length == 0)
            break;
        if (quint32(end - p) < length)
            return qmTold("a part of it runs past its end");
        const QmSpan span { p, length };
        switch (tag) {
        case QmContexts:
            contexts = span;
            break;
        case QmHashes:
            hashes = span;
            break;
        case QmMessages:
            messages = span;
            break;
        case QmDependencies:
            // It would load further files, unchecked.
            return qmTold("it names other translation files");
        case QmNumerusRules:
        case QmLanguage:
        default:
            break;
        }
        p += length;
    }
    // A file without messages translates nothing: one cut short reads so.
    if (hashes.length == 0 || messages.length == 0)
        return qmTold("it holds no translations");
    QString problem = qmCheckContexts(contexts);
    if (problem.isEmpty())
        problem = qmCheckMessages(hashes, messages);
    // What passed is safe to hand to the translator, which checks the rest (the rules of the
    // plural forms) and may refuse it: a file it refuses is refused here too, so that the
    // language dialog never takes what the next start cannot use.
    if (problem.isEmpty()) {
        QTranslator probe;
        if (!probe.load(data, int(bytes.size())))
            problem = qmTold("the translator refuses it");
    }
    return problem;
}

QString readTranslation(const QString& path, QByteArray* bytes)
{
    bytes->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    if (file.size() > MaxTranslationBytes)
        return qmTold("it is too large for a translation file");
    *bytes = file.read(MaxTranslationBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    const QString problem = translationProblem(*bytes);
    if (!problem.isEmpty())
        bytes->clear();
    return problem;
}
