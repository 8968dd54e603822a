#ifndef READERRUN_H
#define READERRUN_H

// Runs a tagged-text reader the way the host does; shared by the reader tests.
#include "characters.h"
#include "dataitems.h"
#include "linereader.h"

#include <QBuffer>
#include <QStringList>
#include <QTextCodec>
#include <QtTest>

namespace
{
using Items = QStringList; // items 0-12 of one record

struct ReaderRun {
    QList<Items> records;
    QList<int> answers; // every answer that was not 0, in order
};

Items storedItems(const tagDataItems& record)
{
    Items items;
    for (int i = 0; i < StoredItemCount; ++i)
        items << record.item[i];
    return items;
}

// Line by line, a cleared buffer for each record, and at the end the final empty line
// that the host marks as the end of the input.
template <typename Reader>
ReaderRun runLines(Reader& reader, const QByteArray& bytes, int code = CodeUtf8)
{
    ReaderRun run;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    LineReader lines(&buffer, code);
    tagDataItems record;
    QString line;
    bool more = true;
    while (more) {
        more = lines.readLine(&line);
        int answer = 0;
        if (more) {
            answer = reader.importText(line, &record);
        } else {
            line = QString("");
            answer = reader.endOfInput(&record);
        }
        if (answer == 0)
            continue;
        run.answers << answer;
        if (answer < 0)
            break;
        run.records << storedItems(record);
        record = tagDataItems();
    }
    return run;
}

// A fresh reader with the given option bits over the given bytes.
template <typename Reader>
ReaderRun runBytesWith(const QByteArray& bytes, int bits, int code = CodeUtf8)
{
    Reader reader;
    reader.setOptionBits(bits);
    reader.importSetup();
    return runLines(reader, bytes, code);
}

template <typename Reader>
ReaderRun runText(const QString& text, int bits = 0)
{
    Reader reader;
    reader.setOptionBits(bits);
    reader.importSetup();
    return runLines(reader, text.toUtf8());
}

// A record's items from a short list: the rest stay empty.
[[maybe_unused]] Items items(std::initializer_list<QString> first)
{
    Items list(first);
    while (list.size() < StoredItemCount)
        list << QString();
    return list;
}

// Each record read has the expected items, named by record and item where one differs.
[[maybe_unused]] void compareRecords(const QList<Items>& records, const QList<Items>& expected)
{
    QCOMPARE(records.size(), expected.size());
    for (int r = 0; r < expected.size(); ++r) {
        for (int i = 0; i < StoredItemCount; ++i)
            QVERIFY2(records.at(r).value(i) == expected.at(r).value(i),
                qPrintable(QStringLiteral("record %1 item %2: %3")
                               .arg(r)
                               .arg(i)
                               .arg(records.at(r).value(i))));
    }
}

[[maybe_unused]] QByteArray encoded(const QString& text, const char* codec)
{
    return QTextCodec::codecForName(codec)->fromUnicode(text);
}

struct ItemChange {
    int record;
    int item;
    QString text;
};
} // namespace

Q_DECLARE_METATYPE(QList<ItemChange>)

#endif
