/*
 * Checks the code that packs a record's text items into a fixed image of 16-bit units and back,
 * and the code that spreads a long image over chained overflow records. The byte length that
 * encodeImage returns decides how many pieces follow the main record; readOverflowChain rebuilds
 * the image and gives the valid length that decodeImage then needs. The number of the first
 * overflow record has to be put into the image by the caller. The damage tests change units,
 * lengths or links and expect ImageDamaged instead of a partial result.
 */
#include "datafile.h"
#include "recordimage.h"
#include "today.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include "testsupport.h"

namespace
{

// The letter at index i stands for bit i + 1 of the group word: J is 0x02, L is 0x80 and 3 is
// 0x400. Bit 0 tells K from E, so KL is 0x01 + 0x80 = 0x81.
const QString letters = QStringLiteral("JRCBAPL123");
// Four zero words for the head argument of encodeImage. Tests that need a first overflow record
// set UnitFirstOverflow themselves.
const quint16 noHead[4] = { 0, 0, 0, 0 };

// The image is cleared as soon as it is made, so a comparison over all ImageUnits does not meet
// bytes left in the memory. The caller owns it through the pointer.
std::unique_ptr<tagRefData> newImage()
{
    std::unique_ptr<tagRefData> image(new tagRefData);
    image->clear();
    return image;
}

// Collects units up to the first zero. The range test stands first in the condition, so a text
// without a terminator ends at the last unit of the image and is not read past it.
QString text(const tagRefData& image, int unit)
{
    QString s;
    while (unit < ImageUnits && image.unit(unit) != 0)
        s += QChar(image.unit(unit++));
    return s;
}

// Fills the date, the authors, the title and the group. The other items stay empty, and the unit
// numbers in the damage rows follow from these lengths, so a change here moves them.
tagDataItems sample()
{
    tagDataItems items;
    items.item[0] = QStringLiteral("24/05/10");
    items.item[1] = QStringLiteral("Smith J");
    items.item[2] = QStringLiteral("T");
    items.item[8] = QStringLiteral("EJ");
    return items;
}

} // namespace

class TestRecordImage : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before and cleanup after each test function, and around each row of a
    // data-driven one. The null date takes the fixed day away again.
    void init() { Today::set(QDate(2024, 5, 10)); }
    void cleanup() { Today::set(QDate()); }

    void sampleRecordUnits();
    void itemsAreCutToCapacity();
    void roundTrip();
    void nulInsideAnItem();
    void emptyNewRecord();
    void memoAndNoteWithoutOffsets();
    void groupWords_data();
    void groupWords();
    void overflowBoundary_data();
    void overflowBoundary();
    void damagedImages_data();
    void damagedImages();
    void chainWriteReuseAndFree();
    void damagedChains_data();
    void damagedChains();
    void randomDamage();
};

// Builds the whole expected image by hand and compares every unit, so a stray write outside the
// texts fails as well as a wrong text. The failure message is the unit number.
void TestRecordImage::sampleRecordUnits()
{
    auto image = newImage();
    const tagDataItems items = sample();
    const int length = encodeImage(
        items, noHead, groupWordFromItem(items.item[8], letters), items.item[0], image.get());
    // Authors at 56..62 + NUL, title at 64, then seven empty items at 66..72, one more zero.
    QCOMPARE(length, 2 * 74);
    QVector<int> expected(ImageUnits, 0);
    // Unit 4 holds the group word. EJ has bit 0 clear and J is bit 1, which gives 0x0002.
    expected[4] = 0x0002;
    // Each offset is the one before it plus that text and its NUL. The title T takes units 64 and
    // 65, so the next item starts at 66, and each empty item moves on by one unit. The authors
    // start at 56 and have no offset.
    const int offsets[8] = { 64, 66, 67, 68, 69, 70, 71, 72 };
    for (int k = 0; k < 8; ++k)
        expected[7 + k] = offsets[k];
    const QString date = QStringLiteral("24/05/10");
    for (int i = 0; i < date.size(); ++i)
        expected[15 + i] = date.at(i).unicode();
    const QString authors = QStringLiteral("Smith J");
    for (int i = 0; i < authors.size(); ++i)
        expected[56 + i] = authors.at(i).unicode();
    expected[64] = 'T';
    for (int u = 0; u < ImageUnits; ++u)
        QVERIFY2(image->unit(u) == expected[u], qPrintable(QString::number(u)));
    // Disk order is little-endian.
    QCOMPARE(image->bytes[2 * 64], 'T');
    QCOMPARE(image->bytes[2 * 64 + 1], '\0');
}

// Each field keeps room for its NUL: the date has 9 units for 8 characters, the remark 12 for 11,
// the uid 16 for 15 and the authors 1000 for 999. The 1200 authors characters are therefore cut to
// 999, and the title starts at 56 + 1000 = 1056.
void TestRecordImage::itemsAreCutToCapacity()
{
    auto image = newImage();
    tagDataItems items = sample();
    items.item[0] = QStringLiteral("2024/05/10/xx");
    items.item[1] = QString(1200, QLatin1Char('a'));
    items.item[9] = QString(20, QLatin1Char('r'));
    items.item[12] = QString(20, QLatin1Char('u'));
    encodeImage(items, noHead, 2, items.item[0], image.get());
    QCOMPARE(text(*image, UnitDate), QStringLiteral("2024/05/"));
    QCOMPARE(text(*image, UnitRemark), QString(11, QLatin1Char('r')));
    QCOMPARE(text(*image, UnitUid), QString(15, QLatin1Char('u')));
    QCOMPARE(text(*image, UnitAuthors).size(), 999);
    QCOMPARE(int(image->unit(UnitOffsets)), 56 + 1000);
    QCOMPARE(text(*image, 56 + 1000), QStringLiteral("T"));

    // A cut never leaves half a surrogate pair behind.
    items.item[9] = QString(10, QLatin1Char('r')) + QString::fromUcs4(U"\U0001F600");
    // Ten letters and two surrogate units make 12, and 11 fit. The cut would fall between the
    // surrogates, so the high one goes as well. The image still holds eleven letters from the
    // first call, so the last of them has to be overwritten too.
    encodeImage(items, noHead, 2, items.item[0], image.get());
    QCOMPARE(text(*image, UnitRemark), QString(10, QLatin1Char('r')));
}

// Each text item is different and has characters outside ASCII, so swapped items or a lost high
// byte show up. Item 8 has to be a pair that the group word can express, since it comes back from
// the word and not from a text.
void TestRecordImage::roundTrip()
{
    auto image = newImage();
    tagDataItems items;
    for (int i = 0; i < StoredItemCount; ++i)
        items.item[i] = QStringLiteral("i%1 ").arg(i) + QString::fromUtf8("é漢字");
    items.item[0] = QStringLiteral("99/12/31");
    items.item[4] = QStringLiteral("1999");
    items.item[8] = QStringLiteral("KB");
    const int length = encodeImage(
        items, noHead, groupWordFromItem(items.item[8], letters), items.item[0], image.get());
    tagDataItems out;
    QCOMPARE(decodeImage(*image, length, letters, &out), int(ImageOk));
    for (int i = 0; i < StoredItemCount; ++i)
        QCOMPARE(out.item[i], items.item[i]);
}

// One unit takes the place of one unit, so the texts behind the item stay where their offsets say;
// the abstract is checked for that. A NUL at the very end is replaced too and not taken for the
// terminator.
void TestRecordImage::nulInsideAnItem()
{
    // A NUL from outside input would end the item: it is replaced and the rest is kept.
    auto image = newImage();
    tagDataItems items;
    items.item[0] = QStringLiteral("99/12/31");
    items.item[2] = QStringLiteral("before") + QChar(0) + QStringLiteral("after") + QChar(0);
    items.item[6] = QStringLiteral("abstract");
    const int length = encodeImage(items, noHead, 2, items.item[0], image.get());
    tagDataItems out;
    QCOMPARE(decodeImage(*image, length, letters, &out), int(ImageOk));
    QCOMPARE(out.item[2],
        QStringLiteral("before") + QChar(0xFFFD) + QStringLiteral("after") + QChar(0xFFFD));
    QCOMPARE(out.item[6], QStringLiteral("abstract"));
}

void TestRecordImage::emptyNewRecord()
{
    auto image = newImage();
    clearImage(image.get(), QStringLiteral("24/05/10"));
    // The empty authors text is only its NUL at 56, so the title starts at 57 and the eight
    // offsets run from 57 to 64.
    for (int k = 0; k < 8; ++k)
        QCOMPARE(int(image->unit(UnitOffsets + k)), 57 + k);
    tagDataItems out;
    // A successful decode has to replace what the caller's items held before, with empty texts as
    // well.
    out.item[6] = QStringLiteral("old");
    QCOMPARE(decodeImage(*image, RefRecordLength, letters, &out), int(ImageOk));
    QCOMPARE(out.item[0], QStringLiteral("24/05/10"));
    QCOMPARE(out.item[8], QStringLiteral("EJ"));
    for (int i : { 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12 })
        QVERIFY(out.item[i].isEmpty());
}

void TestRecordImage::memoAndNoteWithoutOffsets()
{
    auto image = newImage();
    tagDataItems items = sample();
    items.item[7] = QStringLiteral("list");
    items.item[10] = QStringLiteral("memo");
    items.item[11] = QStringLiteral("note");
    const int length = encodeImage(items, noHead, 2, items.item[0], image.get());
    // Units 13 and 14 are the offsets of items 10 and 11. Zero there is not damage: memo is found
    // behind the NUL of list, and note behind the NUL of memo.
    image->setUnit(13, 0);
    image->setUnit(14, 0);
    tagDataItems out;
    QCOMPARE(decodeImage(*image, length, letters, &out), int(ImageOk));
    QCOMPARE(out.item[7], QStringLiteral("list"));
    QCOMPARE(out.item[10], QStringLiteral("memo"));
    QCOMPARE(out.item[11], QStringLiteral("note"));

    // With zero units after the list item both read empty.
    clearImage(image.get(), QStringLiteral("24/05/10"));
    image->setUnit(13, 0);
    image->setUnit(14, 0);
    QCOMPARE(decodeImage(*image, RefRecordLength, letters, &out), int(ImageOk));
    QVERIFY(out.item[10].isEmpty());
    QVERIFY(out.item[11].isEmpty());
}

// The decoded column differs from the item where a letter is not known. An unknown, missing or
// lower-case type letter becomes J, and an empty item counts as E.
void TestRecordImage::groupWords_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("word");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("KL") << "KL" << 0x81 << "KL";
    QTest::newRow("EJ") << "EJ" << 0x02 << "EJ";
    QTest::newRow("E3 user group") << "E3" << 0x400 << "E3";
    QTest::newRow("unknown letter") << "KX" << 0x03 << "KJ";
    QTest::newRow("lower-case letter") << "Er" << 0x02 << "EJ";
    QTest::newRow("short K") << "K" << 0x03 << "KJ";
    QTest::newRow("empty") << "" << 0x02 << "EJ";
}

// The words below the row checks test decoding alone. 0x28 has bits 3 and 5, for C and A, and
// gives C. 0xf801 has bit 0 and bits above those of the ten letters, so the type falls back to J
// and the K is kept.
void TestRecordImage::groupWords()
{
    QFETCH(QString, item);
    QFETCH(int, word);
    QFETCH(QString, decoded);
    QCOMPARE(int(groupWordFromItem(item, letters)), word);
    QCOMPARE(groupItemFromWord(quint16(word), letters), decoded);
    // The lowest type bit decides; no type bit reads as a journal record.
    QCOMPARE(groupItemFromWord(0x28, letters), QStringLiteral("EC"));
    QCOMPARE(groupItemFromWord(0, letters), QStringLiteral("EJ"));
    QCOMPARE(groupItemFromWord(0xf801, letters), QStringLiteral("KJ"));
}

void TestRecordImage::overflowBoundary_data()
{
    QTest::addColumn<int>("comment");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("pieces");
    // 56 head units, nine NULs and one final zero: 1982 characters end at byte 4096.
    QTest::newRow("ends at 4096") << 1982 << 4096 << 0;
    // 1983 characters make 56 + 1983 + 10 = 2049 units or 4098 bytes, and the two bytes past 4096
    // already need a piece of their own.
    QTest::newRow("one unit more") << 1983 << 4098 << 1;
    // A piece carries 2044 bytes, which is 1022 characters; one more character starts the second
    // piece.
    QTest::newRow("fills one piece") << 1982 + 1022 << 4096 + 2044 << 1;
    QTest::newRow("two pieces") << 1983 + 1022 << 4098 + 2044 << 2;
}

// Only item 6 is filled, so the length depends on one number. The empty date does not change it,
// because its field lies in the fixed head.
void TestRecordImage::overflowBoundary()
{
    QFETCH(int, comment);
    QFETCH(int, length);
    QFETCH(int, pieces);
    auto image = newImage();
    tagDataItems items;
    items.item[6] = QString(comment, QLatin1Char('c'));
    QCOMPARE(encodeImage(items, noHead, 2, QString(), image.get()), length);
    QCOMPARE(overflowPiecesFor(length), pieces);
}

// A row writes value into count units starting at unit. With unit -1 the image stays sound and
// only validBytes is tested.
void TestRecordImage::damagedImages_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("validBytes");
    // Units of the sample image: authors 56, title 64, offsets 64, 66..72.
    QTest::newRow("title offset past the end") << 7 << 1 << 30000 << int(RefRecordLength);
    // Unit 2100 lies inside the image but past the 2048 units of the main record. An offset is
    // held to what was read, not to the size of the image.
    QTest::newRow("offset beyond what was read") << 8 << 1 << 2100 << int(RefRecordLength);
    QTest::newRow("offset into the head") << 7 << 1 << 3 << int(RefRecordLength);
    QTest::newRow("offset inside the authors") << 7 << 1 << 60 << int(RefRecordLength);
    // The item at 66 is empty and has its NUL there, so the next one can start at 67 at the
    // earliest. An equal offset is refused and not only a smaller one.
    QTest::newRow("offsets out of order") << 9 << 1 << 66 << int(RefRecordLength);
    // The date field is units 15 to 23, and filling all nine removes its NUL.
    QTest::newRow("date without NUL") << 15 << 9 << int('x') << int(RefRecordLength);
    QTest::newRow("remark without NUL") << 27 << 12 << int('x') << int(RefRecordLength);
    QTest::newRow("uid without NUL") << 40 << 16 << int('x') << int(RefRecordLength);
    // 100 bytes are 50 units, which end before the authors at 56.
    QTest::newRow("valid length cut") << -1 << 0 << 0 << 100;
    QTest::newRow("valid length odd and huge") << -1 << 0 << 0 << 999999;
}

void TestRecordImage::damagedImages()
{
    QFETCH(int, unit);
    QFETCH(int, count);
    QFETCH(int, value);
    QFETCH(int, validBytes);
    auto image = newImage();
    const tagDataItems items = sample();
    encodeImage(items, noHead, 2, items.item[0], image.get());
    for (int u = unit; u >= 0 && u < unit + count; ++u)
        image->setUnit(u, quint16(value));
    tagDataItems out;
    // The preset text shows that a refused image leaves the caller's items as they were.
    out.item[1] = QStringLiteral("kept");
    const int result = decodeImage(*image, validBytes, letters, &out);
    // A length above ImageBytes is not damage by itself: the image is sound and still decodes, so
    // the checks below do not apply to that row.
    if (validBytes > ImageBytes) {
        QCOMPARE(result, int(ImageOk));
        return;
    }
    QCOMPARE(result, int(ImageDamaged));
    QCOMPARE(out.item[1], QStringLiteral("kept"));

    // A text that runs to the very end of the image has no terminator either.
    image->clear();
    for (int u = UnitAuthors; u < ImageUnits; ++u)
        image->setUnit(u, 'a');
    QCOMPARE(decodeImage(*image, ImageBytes, letters, &out), int(ImageDamaged));
}

// Takes one chain through growing, reading back, shrinking and reuse. freeOverflowRecords gets a
// chain and the number of pieces still needed, and frees the records beyond that number.
void TestRecordImage::chainWriteReuseAndFree()
{
    QTemporaryDir dir;
    DataFile ovf;
    ovf.setFileName(dir.filePath(QStringLiteral("set.ovf")));
    RefHeader h;
    QCOMPARE(ovf.createFile(h, OvfRecordLength), 0);

    auto image = newImage();
    tagDataItems items;
    items.item[6] = QString(1983, QLatin1Char('c'));
    int length = encodeImage(items, noHead, 2, QString(), image.get());
    QVector<int> chain;
    QCOMPARE(writeOverflowChain(ovf, *image, length, {}, &chain), 1);
    QCOMPARE(chain, QVector<int>({ 1 }));
    // One piece: link -1, two image bytes (the final zero unit), zeros after.
    char record[OvfRecordLength];
    QVERIFY(ovf.getRec(record, OvfRecordLength, 1) >= 0);
    QCOMPARE(int(getWord(record, 0)), 0);
    QCOMPARE(int(getWord(record, 2)), -1);
    QCOMPARE(QByteArray(record + 4, OvfPieceBytes), QByteArray(OvfPieceBytes, '\0'));

    // Three pieces: the first reuses record 1, the others are appended last piece first.
    items.item[6] = QString(4999, QLatin1Char('c'));
    // 4999 characters make 5065 units or 10130 bytes. 6034 of them lie past the first 4096, which
    // takes three pieces of 2044.
    length = encodeImage(items, noHead, 2, QString(), image.get());
    QVector<int> grown;
    QCOMPARE(writeOverflowChain(ovf, *image, length, chain, &grown), 1);
    // Working from the last piece means that the next record's number is known when a link is
    // written. Piece 3 becomes record 2 and piece 2 becomes record 3, so the links run 1, 3, 2.
    QCOMPARE(grown, QVector<int>({ 1, 3, 2 }));
    // The old chain has one record and three are needed, so nothing is freed.
    QCOMPARE(freeOverflowRecords(ovf, chain, grown.size()), 0);

    // Reading follows the chain and restores the image.
    image->setUnit(UnitFirstOverflow, 1);
    auto readBack = newImage();
    // Only the main record is copied; the rest of the image has to come from the chain.
    std::memcpy(readBack->bytes, image->bytes, RefRecordLength);
    QVector<int> followed;
    int valid = 0;
    QCOMPARE(readOverflowChain(ovf, readBack.get(), &followed, &valid), int(ImageOk));
    QCOMPARE(followed, grown);
    // The valid length counts whole pieces: 4096 + 3 * 2044 = 10228, more than the 10130 bytes
    // that were encoded.
    QCOMPARE(valid, RefRecordLength + 3 * OvfPieceBytes);
    tagDataItems out;
    QCOMPARE(decodeImage(*readBack, valid, letters, &out), int(ImageOk));
    QCOMPARE(out.item[6], items.item[6]);

    // Shrinking to none frees all three onto the free chain.
    QCOMPARE(freeOverflowRecords(ovf, grown, 0), 0);
    QCOMPARE(int(ovf.header().deletedCount), 3);
    QCOMPARE(int(ovf.header().freeHead), 2);
    QVector<int> freed;
    // The limit of five makes a looping chain fail the test instead of hanging it.
    for (int link = ovf.header().freeHead; link > 0 && freed.size() < 5; link = ovf.getLink(link))
        freed << link;
    std::sort(freed.begin(), freed.end());
    QCOMPARE(freed, QVector<int>({ 1, 2, 3 }));
    // The next chain takes freed records first.
    QVector<int> reused;
    QVERIFY(writeOverflowChain(ovf, *image, length, {}, &reused) > 0);
    // No old chain was passed, so all three pieces needed a record. A count still at 3 shows that
    // none was appended.
    QCOMPARE(ovf.recordCount(), 3);
    QCOMPARE(int(ovf.header().deletedCount), 0);
}

void TestRecordImage::damagedChains_data()
{
    QTest::addColumn<QVector<int>>("links");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("expected");
    // links[i] is the next link written into overflow record i + 1.
    QTest::newRow("sound") << QVector<int> { 2, 3, -1 } << 1 << int(ImageOk);
    QTest::newRow("loop") << QVector<int> { 2, 3, 1 } << 1 << int(ImageDamaged);
    QTest::newRow("self link") << QVector<int> { 1, -1, -1 } << 1 << int(ImageDamaged);
    QTest::newRow("link past the file") << QVector<int> { 2, 99, -1 } << 1 << int(ImageDamaged);
    QTest::newRow("first past the file") << QVector<int> { -1 } << 7 << int(ImageDamaged);
    // Record 2 is deleted before the walk. Its word 0 is then no longer 0, which a piece in use
    // must have.
    QTest::newRow("freed record") << QVector<int> { 2, -1 } << 1 << int(ImageDamaged);
    QVector<int> longChain;
    // Each link is sound, but 15 pieces are more than the image has room for.
    for (int i = 1; i <= 15; ++i)
        longChain << (i < 15 ? i + 1 : -1);
    QTest::newRow("longer than the image") << longChain << 1 << int(ImageDamaged);
}

void TestRecordImage::damagedChains()
{
    QFETCH(QVector<int>, links);
    QFETCH(int, first);
    QFETCH(int, expected);
    QTemporaryDir dir;
    DataFile ovf;
    ovf.setFileName(dir.filePath(QStringLiteral("set.ovf")));
    RefHeader h;
    QCOMPARE(ovf.createFile(h, OvfRecordLength), 0);
    char record[OvfRecordLength];
    for (int i = 0; i < links.size(); ++i) {
        std::memset(record, 'x', sizeof record);
        // Word 0 at 0 marks a record in use, and the word at byte 2 is the next link, with -1 at
        // the end.
        putWord(record, 0, 0);
        putWord(record, 2, links.at(i));
        QCOMPARE(ovf.addRec(record, OvfRecordLength, false), i + 1);
    }
    if (QTest::currentDataTag() == QByteArray("freed record"))
        QCOMPARE(ovf.deleteRec(2), 0);
    auto image = newImage();
    image->setUnit(UnitFirstOverflow, quint16(first));
    QVector<int> chain;
    int valid = 0;
    QCOMPARE(readOverflowChain(ovf, image.get(), &chain, &valid), expected);
    // Holds for the damaged rows too: the reported length stays inside the image.
    QVERIFY(valid <= ImageBytes);
}

// Random damage to the head, the offsets, the texts and the chain links never makes a
// decode read outside the image or a chain walk run on (checked under the sanitizers).
void TestRecordImage::randomDamage()
{
    // The fixed seed lets a failing round come back on the next run.
    QRandomGenerator random(20240510);
    auto image = newImage();
    tagDataItems items = sample();
    items.item[6] = QString(3000, QLatin1Char('c'));
    items.item[10] = QStringLiteral("memo");
    const int length = encodeImage(items, noHead, 2, items.item[0], image.get());
    // Needs no clear, since each round first copies all ImageBytes over it.
    std::unique_ptr<tagRefData> damaged(new tagRefData);
    int sound = 0;
    for (int round = 0; round < 3000; ++round) {
        std::memcpy(damaged->bytes, image->bytes, ImageBytes);
        const int flips = 1 + random.bounded(4);
        for (int f = 0; f < flips; ++f) {
            // Half of the hits go to the first 80 units, where the offsets and the short texts
            // are.
            const int unit = random.bounded(2) ? random.bounded(80) : random.bounded(ImageUnits);
            const int kind = random.bounded(3);
            // A third of the values are zero, a third arbitrary, and a third near real offsets:
            // the image is 3078 units long, so these run from 0 to 3085.
            const quint16 value = kind == 0 ? 0
                : kind == 1                 ? quint16(random.bounded(0x10000))
                                            : quint16(random.bounded(length / 2 + 8));
            damaged->setUnit(unit, value);
        }
        // The length may be wrong as well: odd, short of the real 6156 bytes, or past them.
        const int valid = random.bounded(2) ? length : RefRecordLength + random.bounded(8000);
        tagDataItems out;
        const int result = decodeImage(*damaged, valid, letters, &out);
        QVERIFY(result == ImageOk || result == ImageDamaged);
        sound += result == ImageOk;
    }
    // Without this check a decoder that refused everything would pass.
    QVERIFY(sound > 0);

    QTemporaryDir dir;
    DataFile ovf;
    ovf.setFileName(dir.filePath(QStringLiteral("set.ovf")));
    RefHeader h;
    QCOMPARE(ovf.createFile(h, OvfRecordLength), 0);
    char record[OvfRecordLength] = {};
    for (int i = 1; i <= 20; ++i)
        QCOMPARE(ovf.addRec(record, OvfRecordLength, false), i);
    for (int round = 0; round < 200; ++round) {
        for (int i = 1; i <= 20; ++i) {
            putWord(record, 0, random.bounded(8) == 0 ? random.bounded(-1, 21) : 0);
            // With 20 records, links from -3 to 23 cover the end mark, 0, other negative numbers
            // and records past the file.
            putWord(record, 2, random.bounded(-3, 24));
            QCOMPARE(ovf.putRec(record, OvfRecordLength, i), 0);
        }
        auto walked = newImage();
        // A negative start is stored wrapped, -1 as 65535. Whatever it is taken for, the walk has
        // to end.
        walked->setUnit(UnitFirstOverflow, quint16(random.bounded(-2, 24)));
        QVector<int> chain;
        int valid = 0;
        const int result = readOverflowChain(ovf, walked.get(), &chain, &valid);
        QVERIFY(result == ImageOk || result == ImageDamaged);
        QVERIFY(chain.size() <= MaxChainPieces);
        QVERIFY(valid <= ImageBytes);
    }
}

VORN_TEST_GUILESS_MAIN(TestRecordImage)
#include "tst_recordimage.moc"
