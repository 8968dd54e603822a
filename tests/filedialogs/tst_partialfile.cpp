/*
 * Pins down the partial-file format and its reader and writer with real files in a temporary
 * folder. The expected bytes come from header() and positions(), built apart from PartialFile, so
 * an error in the encoder can't hide in the expectation. Files are written through
 * SavePartialFileDialog or laid down raw, then read by OpenPartialFileDialog::validate, which
 * counts positions, and by readFile, which holds them against an open DataModel.
 * SavePartialFileDialog keeps the last written list and the last error in static state, which some
 * tests rely on between calls. init() and cleanup() give each test its own folder.
 */
#include "datamodel.h"
#include "messages.h"
#include "openpartialfiledialog.h"
#include "partialfile.h"
#include "savepartialfiledialog.h"
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
// Low byte first; only the low 16 bits are kept. So -1 becomes ff ff, and 99999 (0x1869f) becomes
// 9f 86, which reads back as the short -31073.
QByteArray le16(int value)
{
    QByteArray bytes;
    bytes.append(char(value & 0xff));
    bytes.append(char((value >> 8) & 0xff));
    return bytes;
}

// The header bytes of a partial file laid out by hand, field by field.
QByteArray header(const QString& signature, const QString& base, const QString& comment)
{
    // Sizes count UTF-16 units, two bytes each. The text is cut to one unit less than the field,
    // so at least one NUL follows it. The three fields take 24, 512 and 72 bytes: the name starts
    // at 24, the comment at 536 and the positions at 608.
    auto field = [](const QString& text, int units) {
        QByteArray bytes = TestSupport::utf16le(text.left(units - 1));
        bytes.append(QByteArray(units * 2 - bytes.size(), '\0'));
        return bytes;
    };
    return field(signature, 12) + field(base, 256) + field(comment, 36);
}

QByteArray positions(const QVector<int>& numbers)
{
    QByteArray bytes;
    for (int n : numbers)
        bytes += le16(n);
    return bytes;
}

// A data file of records records, the ones in deleted deleted.
QString createDataFile(const QString& path, int records, const QVector<short>& deleted)
{
    // Returns the data file's path, or an empty string as soon as a step fails; callers check for
    // that before they use the file.
    DataModel model;
    const QString file = model.setDatabaseFileNames(path);
    if (model.createDatabase(QVector<bool>(6, false), QStringLiteral("test")) != 0)
        return QString();
    model.initializeDatabase();
    for (int i = 0; i < records; ++i) {
        tagDataItems record;
        model.clearItems(&record, PlainAccess);
        // One past the last record is the number of a new record; putRecord must answer 1 for it.
        const int n = model.recordNumber() + 1;
        if (model.getRecord(n, &record) != 0)
            return QString();
        record.item[1] = QStringLiteral("Author%1 A").arg(i + 1);
        record.item[2] = QStringLiteral("Title %1").arg(i + 1);
        record.item[4] = QStringLiteral("2001");
        record.modifiedItems = StoredItemMask;
        if (model.putRecord(n, &record) != 1)
            return QString();
    }
    if (!deleted.isEmpty() && model.deleteRecords(deleted, false, false) < 0)
        return QString();
    model.closeDatabase();
    return file;
}
} // namespace

// The partial-file format: its bytes, the writer's all-or-nothing rewrite, and the two
// readers on short, long, damaged and foreign files.
class tst_PartialFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writtenBytes();
    void longTextsAreCut();
    void shortAndHeaderOnlyFiles_data();
    void shortAndHeaderOnlyFiles();
    void foreignFilesFailTheProbe_data();
    void foreignFilesFailTheProbe();
    void positionsAreHeldAgainstTheDataFile();
    void commentOfAFieldWithoutNul();
    void emptyListAndMissingFileTouchNothing();
    void failedWriteKeepsTheOldFile();
    void neverWrittenThroughALink();
    void overlongFileIsNotRead();
    void onlyRegularFilesAreRead();
    void setIdentityInTheNameField_data();
    void setIdentityInTheNameField();

private:
    QString path(const QString& name) const { return folder->filePath(name); }
    QTemporaryDir* folder = nullptr;
};

void tst_PartialFile::init()
{
    folder = new QTemporaryDir;
    QVERIFY(folder->isValid());
}

void tst_PartialFile::cleanup()
{
    delete folder;
    folder = nullptr;
}

void tst_PartialFile::writtenBytes()
{
    QString base = "refs";
    QString file = path("a.prt");
    QString comment = "c";
    QCOMPARE(SavePartialFileDialog::writePartialFile(base, file, comment, { 7, 2, 5 }, false), 0);
    const QByteArray bytes = TestSupport::readAll(file);
    QCOMPARE(bytes.size(), 614);
    QCOMPARE(bytes, header("RefDataFile", "refs", "c") + positions({ 7, 2, 5 }));
    QCOMPARE(bytes.mid(24, 10), TestSupport::utf16le("refs") + QByteArray(2, '\0'));
    QCOMPARE(bytes.mid(536, 4), TestSupport::utf16le("c") + QByteArray(2, '\0'));
    QCOMPARE(bytes.mid(608), QByteArray("\x07\0\x02\0\x05\0", 6));
    QCOMPARE(SavePartialFileDialog::writtenPositions(), QVector<short>({ 7, 2, 5 }));

    // A smaller list replaces a longer file completely.
    QCOMPARE(SavePartialFileDialog::writePartialFile(base, file, comment, { 9 }, true), 0);
    QCOMPARE(TestSupport::readAll(file).size(), 610);
}

void tst_PartialFile::longTextsAreCut()
{
    // Both texts are longer than their fields: 300 letters against 255 and 40 against 35, each
    // field keeping a unit for the NUL.
    QString base(300, QLatin1Char('b'));
    QString file = path("long.prt");
    QString comment(40, QLatin1Char('c'));
    QCOMPARE(SavePartialFileDialog::writePartialFile(base, file, comment, { 1 }, false), 0);
    const QByteArray bytes = TestSupport::readAll(file);
    QCOMPARE(bytes, header("RefDataFile", base.left(255), comment.left(35)) + positions({ 1 }));
    QString probed = base.left(255);
    QCOMPARE(OpenPartialFileDialog::validate(file, probed), 1);
    QCOMPARE(OpenPartialFileDialog::comment(), comment.left(35));
}

void tst_PartialFile::shortAndHeaderOnlyFiles_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("probe");
    // One byte short of the header is no partial file. From 608 on, the probe returns the number
    // of whole positions, so the odd byte at 609 counts for nothing and 610 gives 1.
    QTest::newRow("300 bytes") << 300 << -1;
    QTest::newRow("607 bytes") << 607 << -1;
    QTest::newRow("608 bytes") << 608 << 0;
    QTest::newRow("609 bytes") << 609 << 0;
    QTest::newRow("610 bytes") << 610 << 1;
}

void tst_PartialFile::shortAndHeaderOnlyFiles()
{
    QFETCH(int, size);
    QFETCH(int, probe);
    const QString data = createDataFile(path("refs.ref"), 3, {});
    QVERIFY(!data.isEmpty());
    QByteArray bytes = header("RefDataFile", "refs", "note") + positions({ 2 });
    bytes.truncate(size);
    QString file = path("s.prt");
    QVERIFY(TestSupport::writeAll(file, bytes));
    QString base = "refs";
    QCOMPARE(OpenPartialFileDialog::validate(file, base), probe);

    DataModel model;
    model.setDatabaseFileNames(data);
    QCOMPARE(model.openDatabase(QIODevice::ReadOnly), 0);
    model.initializeDatabase();
    // Set beforehand to show that readFile overwrites the comment even when the file ends before
    // its field, as at 300 bytes.
    QString comment = "unchanged";
    const QVector<short> read = OpenPartialFileDialog::readFile(&model, file, comment);
    // A list starts with an entry 0 that is no record, so the first position stands at index 1.
    // Unlike the probe, readFile gives this bare list also for files shorter than the header.
    QCOMPARE(read, size >= 610 ? QVector<short>({ 0, 2 }) : QVector<short>({ 0 }));
    // The comment is read only as far as the file reaches.
    QCOMPARE(comment, size > 536 ? QStringLiteral("note") : QString());
}

void tst_PartialFile::foreignFilesFailTheProbe_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("probe");
    QTest::newRow("own") << header("RefDataFile", "refs", "") + positions({ 1 }) << 1;
    // The set's name is compared without regard to case, the signature with it.
    QTest::newRow("base in capitals") << header("RefDataFile", "REFS", "") + positions({ 1 }) << 1;
    QTest::newRow("other set") << header("RefDataFile", "ab", "") + positions({ 1 }) << -1;
    QTest::newRow("longer name") << header("RefDataFile", "refs2", "") + positions({ 1 }) << -1;
    QTest::newRow("signature case") << header("refDataFile", "refs", "") + positions({ 1 }) << -1;
    QByteArray noNul = header("RefDataFile", "refs", "") + positions({ 1 });
    // Byte 22 starts the twelfth unit of the signature, where the NUL belongs after the 11
    // letters.
    noNul[22] = 'X';
    QTest::newRow("signature without NUL") << noNul << -1;
    QTest::newRow("zeros") << QByteArray(700, '\0') << -1;
}

void tst_PartialFile::foreignFilesFailTheProbe()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, probe);
    QString file = path("f.prt");
    QVERIFY(TestSupport::writeAll(file, bytes));
    QString base = "refs";
    QCOMPARE(OpenPartialFileDialog::validate(file, base), probe);
}

// Numbers outside the records file, of deleted records or of no record are counted by the
// probe but never reach a list; a number stored twice is read once, where it first stands.
void tst_PartialFile::positionsAreHeldAgainstTheDataFile()
{
    const QString data = createDataFile(path("refs.ref"), 5, { 4 });
    QVERIFY(!data.isEmpty());
    QString file = path("p.prt");
    QVERIFY(TestSupport::writeAll(
        file, header("RefDataFile", "refs", "x") + positions({ 0, -1, 99999, 4, 3, 3, 6, 5, 1 })));
    QString base = "refs";
    // All nine stored numbers count here, even those the read below drops: 0, -1 and 99999 as no
    // valid number, 4 as deleted, 6 beyond the five records and the second 3.
    QCOMPARE(OpenPartialFileDialog::validate(file, base), 9);
    DataModel model;
    model.setDatabaseFileNames(data);
    QCOMPARE(model.openDatabase(QIODevice::ReadOnly), 0);
    model.initializeDatabase();
    QString comment;
    QCOMPARE(
        OpenPartialFileDialog::readFile(&model, file, comment), QVector<short>({ 0, 3, 5, 1 }));
    QCOMPARE(comment, QStringLiteral("x"));
    QCOMPARE(OpenPartialFileDialog::inside(&model, 4), 0);
    QCOMPARE(OpenPartialFileDialog::inside(&model, 30001), 0);
    QVERIFY(OpenPartialFileDialog::inside(&model, 5) > 0);
    // A missing file gives a list without even the leading 0, so callers can tell it from a file
    // that holds no usable position.
    QString missing = path("none.prt");
    QVERIFY(OpenPartialFileDialog::readFile(&model, missing, comment).isEmpty());
}

// The cut at 541 leaves five bytes of the field, two whole units and a half, hence two letters.
void tst_PartialFile::commentOfAFieldWithoutNul()
{
    QByteArray bytes = header("RefDataFile", "refs", "") + positions({ 1 });
    // Fills the low byte of each of the 36 units; the high bytes are 0 already. Decoding must
    // still stop at 35, as the last unit is kept for the NUL.
    for (int i = 536; i < 608; i += 2)
        bytes[i] = 'k';
    const PartialFile::Contents read = PartialFile::decode(bytes);
    QCOMPARE(read.comment, QString(35, QLatin1Char('k')));
    QCOMPARE(read.positions, QVector<short>({ 1 }));
    // Cut inside the field: only what is there.
    QCOMPARE(PartialFile::decode(bytes.left(541)).comment, QStringLiteral("kk"));
}

void tst_PartialFile::emptyListAndMissingFileTouchNothing()
{
    QString base = "refs";
    QString comment = "c";
    QString file = path("keep.prt");
    QCOMPARE(SavePartialFileDialog::writePartialFile(base, file, comment, { 4, 5 }, false), 0);
    const QByteArray before = TestSupport::readAll(file);
    // An empty list is refused before anything is touched: the file and the remembered list stay
    // as the last good write left them.
    QCOMPARE(SavePartialFileDialog::writePartialFile(base, file, comment, {}, false), -1);
    QCOMPARE(TestSupport::readAll(file), before);
    QCOMPARE(SavePartialFileDialog::writtenPositions(), QVector<short>({ 4, 5 }));

    QString missing = path("missing.prt");
    QCOMPARE(SavePartialFileDialog::writePartialFile(base, missing, comment, {}, false), -1);
    // With true the target must already exist, so nothing is created here. This failure, unlike
    // the refusal of an empty list, clears the remembered list.
    QCOMPARE(SavePartialFileDialog::writePartialFile(base, missing, comment, { 1 }, true), -1);
    QVERIFY(!QFileInfo::exists(missing));
    QVERIFY(SavePartialFileDialog::writtenPositions().isEmpty());
}

void tst_PartialFile::failedWriteKeepsTheOldFile()
{
    QString base = "refs";
    QString comment = "c";
    QString file = path("full.prt");
    QCOMPARE(SavePartialFileDialog::writePartialFile(base, file, comment, { 1, 2 }, false), 0);
    const QByteArray before = TestSupport::readAll(file);
    QVector<short> many;
    for (int i = 1; i <= 3000; ++i)
        many << short(i);
    // The new file would need 608 + 6000 bytes, so a limit of 2048 makes the write fail partway.
    // SIGXFSZ would by default end the process; ignored, it leaves the write to return an error.
    // Only the soft limit is lowered, since it can be raised again without privileges.
    rlimit saved {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 2048;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = SavePartialFileDialog::writePartialFile(base, file, comment, many, true);
    // Restored before the checks, because a failed QCOMPARE returns at once and would leave the
    // limit on the tests that follow.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    QCOMPARE(result, -1);
    QCOMPARE(TestSupport::readAll(file), before);
    QVERIFY(SavePartialFileDialog::writtenPositions().isEmpty());
    QVERIFY(!SavePartialFileDialog::lastError().isEmpty());
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files), QStringList({ "full.prt" }));
}

// A link named like a partial file is not written: the file it leads to stays as it was.
void tst_PartialFile::neverWrittenThroughALink()
{
    const QString victim = path("victim");
    QVERIFY(TestSupport::writeAll(victim, "keep me"));
    QString file = path("linked.prt");
    QVERIFY(QFile::link(victim, file));
    QString base = "refs";
    QString comment = "c";
    QCOMPARE(SavePartialFileDialog::writePartialFile(base, file, comment, { 1 }, false), -1);
    QCOMPARE(TestSupport::readAll(victim), QByteArray("keep me"));
    QVERIFY(QFileInfo(file).isSymLink());
    QVERIFY(!SavePartialFileDialog::lastError().isEmpty());
}

// No list is longer than a data file can be: a longer file is not read at all.
void tst_PartialFile::overlongFileIsNotRead()
{
    QString file = path("huge.prt");
    QVERIFY(TestSupport::writeAll(file,
        header("RefDataFile", "refs", "") + QByteArray((PartialFile::MaxPositions + 1) * 2, '\1')));
    QString base = "refs";
    QCOMPARE(OpenPartialFileDialog::validate(file, base), -1);
    QVERIFY(!PartialFile::read(file).readable);
}

// A pipe or a folder named like a partial file is never opened: reading a pipe would wait
// for a writer for ever.
void tst_PartialFile::onlyRegularFilesAreRead()
{
    QString pipe = path("pipe.prt");
    QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QString base = "refs";
    QCOMPARE(OpenPartialFileDialog::validate(pipe, base), -1);
    QString comment;
    // No model is given, so the pipe has to be turned down before any position is checked against
    // one.
    QVERIFY(OpenPartialFileDialog::readFile(nullptr, pipe, comment).isEmpty());
    QString dir = path("dir.prt");
    QVERIFY(QDir().mkpath(dir));
    QCOMPARE(OpenPartialFileDialog::validate(dir, base), -1);
}

void tst_PartialFile::setIdentityInTheNameField_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<int>("damage"); // byte offset flipped, -1 none
    QTest::addColumn<bool>("tagged");
    QTest::addColumn<bool>("damaged"); // a tag is there, but not as written
    QTest::newRow("a short name") << "refs" << -1 << true << false;
    // The tag takes the last 24 bytes of the name field, 512 to 535. The name starts at 24, so 243
    // units and their NUL fill the field up to byte 511; with 244 units the NUL would fall into
    // the tag, and none is written.
    QTest::newRow("a name of 243 units") << QString(243, QLatin1Char('n')) << -1 << true << false;
    QTest::newRow("a name of 244 units: no room")
        << QString(244, QLatin1Char('n')) << -1 << false << false;
    QTest::newRow("an id byte flipped") << "refs" << 520 << false << true;
    QTest::newRow("the check flipped") << "refs" << 532 << false << true;
    QTest::newRow("a letter of the tag's mark flipped") << "refs" << 513 << false << true;
    QTest::newRow("the last id byte flipped") << "refs" << 531 << false << true;
    // Byte 30 is in the fourth letter of the name. The check does not cover the name, so the tag
    // still holds.
    QTest::newRow("a letter of the name changed") << "refs" << 30 << true << false;
}

// The set's identity lies behind the name's NUL, at the end of the name field: readers
// that stop at the NUL see the name alone, and a damaged tag names no set but is told.
void tst_PartialFile::setIdentityInTheNameField()
{
    QFETCH(QString, base);
    QFETCH(int, damage);
    QFETCH(bool, tagged);
    QFETCH(bool, damaged);
    const QByteArray id = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10");
    QByteArray bytes = PartialFile::encode(base, "c", { 1, 2 }, id);
    QCOMPARE(bytes.size(), 608 + 4);
    // Compared once, for the short undamaged name: the mark at 512, the 16 id bytes from 516 and
    // the check from 532.
    if (tagged && damage < 0 && base.size() < 10)
        QCOMPARE(bytes.mid(512, 24).toHex(),
            QByteArray("565345540102030405060708090a0b0c0d0e0f10fc0b0000"));
    if (damage >= 0)
        bytes[damage] = char(bytes.at(damage) ^ 1);
    const PartialFile::Contents read = PartialFile::decode(bytes);
    QCOMPARE(read.setId, tagged ? id : QByteArray());
    QCOMPARE(read.tagDamaged, damaged);
    // Every shorter cut of the file reads without a tag named, and without a false one.
    for (int size = 0; size < bytes.size(); ++size) {
        const PartialFile::Contents cut = PartialFile::decode(bytes.left(size));
        // The tag ends at 536, so only a cut that long or longer may name the set, and then the
        // right one.
        QVERIFY(cut.setId.isEmpty() || (size >= 536 && cut.setId == id));
    }
    if (damage < 0)
        QCOMPARE(read.baseName, base);
    QCOMPARE(read.comment, QStringLiteral("c"));
    // Untagged, the field is as it always was.
    QCOMPARE(PartialFile::encode(base, "c", { 1, 2 }).mid(0, 512),
        PartialFile::encode(base, "c", { 1, 2 }, id).mid(0, 512));
}

VORN_TEST_MAIN(tst_PartialFile)
#include "tst_partialfile.moc"
