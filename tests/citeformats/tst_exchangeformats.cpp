/*
 * Writes small ini files and checks how the tagged-text format and the transfer format are loaded,
 * given defaults and stored, and how SeparatorMatcher treats patterns. Both formats live in one
 * process-wide record that is reached through the pointer format returns, so init and cleanup
 * reset them to keep tests apart. For the tagged-text format an empty path means the program's
 * settings file and any other path a format file. The separator tests use neither record: they
 * build a matcher from a pattern and ask where the separator ends.
 */
#include "datamodel.h"
#include "separatormatcher.h"
#include "settings.h"
#include "taggedtextdialog.h"
#include "testsupport.h"
#include "transferformatdialog.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

namespace
{
// The keys a written format file must contain, no more and no fewer. Their order here is not
// checked, since writesExactlyTheKeys sorts both lists.
const char* const tagKeyOrder[] = { "formatTitle", "auTag", "titleTag", "sourceTag", "yearTag",
    "keywordsTag", "commentTag", "memoTag", "noteTag", "uidTag", "journalTag", "volumeTag",
    "issueTag", "pageTag", "endPageTag", "dataSeparator", "authorInOneLine", "removePunctuation",
    "changeAuthorName", "journalShorten", "removeInUID", "dataExtraction", "neglectSpace" };

// The slots that no key fills.
const int emptySlots[] = { 0, 7, 8, 9, 13, 14, 15, 16, 17, 23, 24, 25, 26, 27, 28 };

// The item names expected when no itemSequence is stored, with or without a model.
QStringList defaultSequence()
{
    return { "Date", "Full Authors", "Full Title", "Source", "Year", "Keywords", "Comment",
        "List(alphabet.)", "Group", "Remark", "Memo", "Note", "UID" };
}
} // namespace

// The tagged-text reading method and the transfer format: their process-wide records, how
// they are loaded and stored, and the separator matcher of the reading method.
class tst_ExchangeFormats : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void taggedDefaultsWithoutFile();
    void tagFileWithOnlyAuTag();
    void fixedSlotsAlwaysEmpty();
    void readyRules_data();
    void readyRules();
    void absurdValues();
    void writesExactlyTheKeys();
    void writeBeforeLoadKeepsStoredFormat();
    void separatorPatterns_data();
    void separatorPatterns();
    void hostilePatterns_data();
    void hostilePatterns();
    void transferDefaults();
    void transferStoredValues_data();
    void transferStoredValues();
    void transferReadOnce();

private:
    void writeIni(const QString& path, const QByteArray& text) const;

    std::unique_ptr<QTemporaryDir> folder;
};

// The file is removed and both records are reset, so the first format call in a test loads from
// whatever the test has written by then.
void tst_ExchangeFormats::init()
{
    folder = std::make_unique<QTemporaryDir>();
    Settings::setInitialDir(folder->filePath(QStringLiteral("settings")), folder->path());
    QFile::remove(Settings::programFilePath());
    TaggedTextDialog::resetFormat();
    TransferFormatDialog::resetFormat();
}

void tst_ExchangeFormats::cleanup()
{
    TaggedTextDialog::resetFormat();
    TransferFormatDialog::resetFormat();
}

// Creates the folder first, because the settings folder may not exist yet. A failed QVERIFY
// returns from this helper only: the test is marked as failed, but the calling function runs on.
void tst_ExchangeFormats::writeIni(const QString& path, const QByteArray& text) const
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QVERIFY(TestSupport::writeAll(path, text));
}

// With no file, the tags listed first have default texts. Slots 5, 10, 11, 12, 20 and 22 do have
// keys but are empty by default, unlike the slots in emptySlots, which no key fills.
void tst_ExchangeFormats::taggedDefaultsWithoutFile()
{
    const tagTaggedTextFormat* f = TaggedTextDialog::format(QString());
    QCOMPARE(f->formatTitle, QStringLiteral("default format"));
    QCOMPARE(f->tag[1], QStringLiteral("AU"));
    QCOMPARE(f->tag[2], QStringLiteral("TI"));
    QCOMPARE(f->tag[3], QStringLiteral("SO"));
    QCOMPARE(f->tag[4], QStringLiteral("DP"));
    QCOMPARE(f->tag[6], QStringLiteral("AB"));
    QCOMPARE(f->tag[18], QStringLiteral("TA"));
    QCOMPARE(f->tag[19], QStringLiteral("VI"));
    QCOMPARE(f->tag[21], QStringLiteral("PG"));
    for (int slot : { 5, 10, 11, 12, 20, 22 })
        QVERIFY2(f->tag[slot].isEmpty(), qPrintable(QString::number(slot)));
    QCOMPARE(f->dataSeparator, QStringLiteral("-|:"));
    QCOMPARE(f->neglectSpace, 0);
    QVERIFY(!f->authorInOneLine && !f->removePunctuation && !f->changeAuthorName
        && !f->journalShorten && !f->dataExtraction);
    QVERIFY(f->removeInUID.isEmpty());
}

void tst_ExchangeFormats::tagFileWithOnlyAuTag()
{
    // The record held other values before: absent keys take their defaults, not those.
    TaggedTextDialog::readSettings(QString());
    // readSettings fills the same record in place, so this pointer, taken before the file is read,
    // shows the new values afterwards.
    tagTaggedTextFormat* f = TaggedTextDialog::format(QString());
    f->formatTitle = QStringLiteral("mine");
    f->tag[2] = QStringLiteral("XX");
    f->dataExtraction = true;
    const QString file = folder->filePath(QStringLiteral("only.tag"));
    writeIni(file, "[taggedTextFormat]\nauTag=FAU\n");
    TaggedTextDialog::readSettings(file);
    QCOMPARE(f->tag[1], QStringLiteral("FAU"));
    QCOMPARE(f->formatTitle, QStringLiteral("default format"));
    QCOMPARE(f->tag[2], QStringLiteral("TI"));
    QCOMPARE(f->dataSeparator, QStringLiteral("-|:"));
    QVERIFY(!f->dataExtraction);
}

// The slots are filled with "ZZ" first, so an empty slot afterwards proves that reading clears it.
// Keys the format does not know, such as dateTag, must not bring a value in either.
void tst_ExchangeFormats::fixedSlotsAlwaysEmpty()
{
    tagTaggedTextFormat* f = TaggedTextDialog::format(QString());
    for (QString& tag : f->tag)
        tag = QStringLiteral("ZZ");
    // A file that names keys for other slots too.
    const QString file = folder->filePath(QStringLiteral("more.tag"));
    writeIni(file, "[taggedTextFormat]\ndateTag=DA\ngroupTag=GR\ndoiTag=DO\ntag0=X\n");
    TaggedTextDialog::readSettings(file);
    for (int slot : emptySlots)
        QVERIFY2(f->tag[slot].isEmpty(), qPrintable(QString::number(slot)));
}

void tst_ExchangeFormats::readyRules_data()
{
    QTest::addColumn<QString>("step"); // what happens between the two reads
    QTest::addColumn<QString>("expected"); // auTag after the second call
    QTest::newRow("format with a file name after the load") << "format"
                                                            << "A1";
    // The definition stored now: another program may have changed it.
    QTest::newRow("second read of the settings file") << "settings"
                                                      << "A3";
    QTest::newRow("format file read every time") << "file"
                                                 << "F2";
}

// The record is loaded with A1, then the settings file changes to A3 while the format file holds
// F2. The value found at the end tells which source was read last.
void tst_ExchangeFormats::readyRules()
{
    QFETCH(QString, step);
    QFETCH(QString, expected);
    writeIni(Settings::programFilePath(), "[taggedTextFormat]\nauTag=A1\n");
    const QString file = folder->filePath(QStringLiteral("f.tag"));
    writeIni(file, "[taggedTextFormat]\nauTag=F2\n");
    QCOMPARE(TaggedTextDialog::format(QString())->tag[1], QStringLiteral("A1"));
    // The settings file changes on disk meanwhile, as another process may do.
    writeIni(Settings::programFilePath(), "[taggedTextFormat]\nauTag=A3\n");
    const tagTaggedTextFormat* f = nullptr;
    if (step == QLatin1String("format")) {
        // A file name given to format does not make it read that file once the record is loaded,
        // so A1 stays.
        f = TaggedTextDialog::format(file);
    } else if (step == QLatin1String("settings")) {
        TaggedTextDialog::readSettings(QString());
        f = TaggedTextDialog::format(QString());
    } else {
        TaggedTextDialog::readSettings(file);
        // An empty path must not bring the settings file back over the format file just read, or
        // the result would be A3 instead of F2.
        f = TaggedTextDialog::format(QString());
    }
    QCOMPARE(f->tag[1], expected);
}

// Odd values are taken as they stand instead of being corrected: 45 and 2147483647, the greatest
// 32-bit signed number, pass through neglectSpace, and a tag of 100000 characters is not cut.
void tst_ExchangeFormats::absurdValues()
{
    const QString file = folder->filePath(QStringLiteral("absurd.tag"));
    writeIni(file,
        "[taggedTextFormat]\nneglectSpace=45\ndataSeparator=[-,:]\n"
        "titleTag=\nyearTag="
            + QByteArray(100000, 'Y') + "\nuidTag=@Invalid()\n");
    TaggedTextDialog::readSettings(file);
    const tagTaggedTextFormat* f = TaggedTextDialog::format(QString());
    QCOMPARE(f->neglectSpace, 45);
    // An unquoted value with a comma is a list to the ini reader; it comes back whole.
    QCOMPARE(f->dataSeparator, QStringLiteral("[-,:]"));
    // A key that is present but empty gives an empty tag. Only an absent key takes the default,
    // which would be "TI" here.
    QVERIFY(f->tag[2].isEmpty());
    QCOMPARE(f->tag[4].size(), 100000);
    QVERIFY(f->tag[12].isEmpty());

    writeIni(file, "[taggedTextFormat]\nneglectSpace=2147483647\n");
    TaggedTextDialog::readSettings(file);
    QCOMPARE(f->neglectSpace, 2147483647);
    // The length is given because the bytes contain a zero, at which a plain C string would end. A
    // file with no readable keys has to give the defaults.
    writeIni(file, QByteArray("\xff\xfe\x00garbage\n[[[\n=\n", 16));
    TaggedTextDialog::readSettings(file);
    QCOMPARE(f->tag[1], QStringLiteral("AU"));
}

void tst_ExchangeFormats::writesExactlyTheKeys()
{
    tagTaggedTextFormat* f = TaggedTextDialog::format(QString());
    f->tag[1] = QStringLiteral("FAU");
    // Slot 7 has no key, so this text must neither add a key to the file nor come back after the
    // round trip.
    f->tag[7] = QStringLiteral("never written");
    f->dataSeparator = QStringLiteral("[-,:]");
    f->neglectSpace = 3;
    f->removeInUID = QStringLiteral("ISBN");
    const QString file = folder->filePath(QStringLiteral("new.tag"));
    TaggedTextDialog::writeSettings(file);
    // Read with plain QSettings, so that the check of the groups and keys does not depend on the
    // code that wrote them.
    QSettings ini(file, QSettings::IniFormat);
    QCOMPARE(ini.childGroups(), QStringList { QStringLiteral("taggedTextFormat") });
    ini.beginGroup(QStringLiteral("taggedTextFormat"));
    QStringList expected;
    for (const char* key : tagKeyOrder)
        expected << QLatin1String(key);
    QStringList keys = ini.childKeys();
    keys.sort();
    expected.sort();
    QCOMPARE(keys, expected);
    ini.endGroup();

    // And back: the values survive a round trip through a format file.
    TaggedTextDialog::resetFormat();
    // The reset before this removes the values from memory, so what is found next can only come
    // from the file. The separator "[-,:]" tests the comma, which an ini reader would otherwise
    // take as a list mark.
    TaggedTextDialog::readSettings(file);
    f = TaggedTextDialog::format(QString());
    QCOMPARE(f->tag[1], QStringLiteral("FAU"));
    QVERIFY(f->tag[7].isEmpty());
    QCOMPARE(f->dataSeparator, QStringLiteral("[-,:]"));
    QCOMPARE(f->neglectSpace, 3);
    QCOMPARE(f->removeInUID, QStringLiteral("ISBN"));
}

// init leaves the record unloaded, so writing at this point has no loaded values to offer. It must
// not store defaults over the user's "KEEP"; the reset then forces a fresh read to prove it.
void tst_ExchangeFormats::writeBeforeLoadKeepsStoredFormat()
{
    writeIni(Settings::programFilePath(), "[taggedTextFormat]\nauTag=KEEP\n");
    TaggedTextDialog::writeSettings(QString());
    TaggedTextDialog::resetFormat();
    QCOMPARE(TaggedTextDialog::format(QString())->tag[1], QStringLiteral("KEEP"));
}

// The expected end is the index just after the separator, where the data begins. In "  - Tolvan
// JD" the hyphen is at index 2, so the end is 3; in "ABC def: x" the colon is at 7, so it is 8.
void tst_ExchangeFormats::separatorPatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text"); // what follows the tag
    QTest::addColumn<int>("end"); // -1: no separator
    QTest::newRow("blanks then hyphen") << "-|:"
                                        << "  - Tolvan JD" << 3;
    QTest::newRow("colon") << "-|:"
                           << ": Title" << 1;
    QTest::newRow("neither") << "-|:"
                             << "  Tolvan JD" << -1;
    QTest::newRow("anywhere after the tag") << "-|:"
                                            << "ABC def: x" << 8;
    // "x*" matches at the very start without taking a character. Such an empty match does not
    // count as a separator, so the result is -1.
    QTest::newRow("empty match only") << "x*"
                                      << "  - a" << -1;
    QTest::newRow("case-sensitive") << "sep"
                                    << "SEP data" << -1;
    QTest::newRow("invalid") << "["
                             << "[ data" << -1;
    // The text does contain the hyphen, yet the pattern is refused as a whole because it begins
    // with an option for the regular expression engine.
    QTest::newRow("engine options refused") << "(*LIMIT_MATCH=99999999)-"
                                            << "- a" << -1;
}

void tst_ExchangeFormats::separatorPatterns()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(int, end);
    const SeparatorMatcher matcher(pattern);
    QCOMPARE(matcher.matchEnd(text), end);
    // The static check and a constructed matcher must agree, so that a pattern accepted by one is
    // not refused by the other.
    QCOMPARE(SeparatorMatcher::check(pattern), matcher.isValid());
}

// The first four patterns are well formed but can make a backtracking engine try a vast number of
// ways to split a run of equal letters. valid says whether the pattern is accepted, not whether it
// matches: no row finds a separator.
void tst_ExchangeFormats::hostilePatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("valid");
    QTest::newRow("nested quantifier") << "(a+)+$" << true;
    QTest::newRow("alternation") << "(a|aa)+$" << true;
    QTest::newRow("nested stars") << "(.*)*x" << true;
    QTest::newRow("no end in sight") << "(a+)+c" << true;
    QTest::newRow("open bracket") << "[" << false;
    QTest::newRow("open group") << "(" << false;
    // The first row's pattern with an option in front that raises the engine's match limit. It has
    // to be refused, since the time bound in hostilePatterns depends on that limit staying in
    // force.
    QTest::newRow("limit lifted") << "(*LIMIT_MATCH=2000000000)(a+)+$" << false;
}

void tst_ExchangeFormats::hostilePatterns()
{
    QFETCH(QString, pattern);
    QFETCH(bool, valid);
    const SeparatorMatcher matcher(pattern);
    QCOMPARE(matcher.isValid(), valid);
    QString reason;
    QCOMPARE(SeparatorMatcher::check(pattern, &reason), valid);
    // The reason is filled exactly when the pattern is refused.
    QCOMPARE(reason.isEmpty(), valid);
    // 1048576 letters a and then one b: the final b keeps the patterns ending in $ from matching,
    // and there is no x or c for the others.
    const QString line = QString(1 << 20, QLatin1Char('a')) + QLatin1Char('b');
    QElapsedTimer clock;
    clock.start();
    // Fifty calls must stay under 20000 ms together, which is 400 ms a call on average. An invalid
    // pattern goes through the same loop and has to answer -1 as well.
    for (int i = 0; i < 50; ++i)
        QCOMPARE(matcher.matchEnd(line), -1);
    // Far below what an unlimited search would need; generous for a loaded machine.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
}

// The reset between the two calls makes the second one load again. Without it, format(nullptr)
// could just return the record that was loaded with the model.
void tst_ExchangeFormats::transferDefaults()
{
    DataModel model;
    const tagTransferFormat* f = TransferFormatDialog::format(&model);
    QCOMPARE(f->itemSequence, defaultSequence());
    QCOMPARE(f->itemSeparator, 0);
    QVERIFY(!f->neglectFirstLine && !f->exportFirstLine && !f->exportDeleted);
    TransferFormatDialog::resetFormat();
    QCOMPARE(TransferFormatDialog::format(nullptr)->itemSequence, defaultSequence());
}

// The rows hold the lines below the group [formattedText], which the test adds. A key that is
// present but empty, or stored as @Invalid(), gives an empty sequence; only a missing key gives
// the default one.
void tst_ExchangeFormats::transferStoredValues_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("sequence");
    QTest::addColumn<int>("separator");
    QTest::addColumn<bool>("neglect");
    QTest::newRow("empty sequence stays empty")
        << QByteArray("itemSequence=@Invalid()\nitemSeparator=1\n") << QStringList() << 1 << false;
    QTest::newRow("emptied key") << QByteArray("itemSequence=\n") << QStringList() << 0 << false;
    // A value without a comma reaches QSettings users as a string and not as a list, and still has
    // to become a sequence of one name.
    QTest::newRow("one name") << QByteArray("itemSequence=Year\nneglectFirstLine=true\n")
                              << QStringList { "Year" } << 0 << true;
    // Unknown and repeated names are kept in their order; loading does not check them against the
    // known items.
    QTest::newRow("names as stored")
        << QByteArray("itemSequence=Year, Nonsense, Year\nitemSeparator=3\n")
        << QStringList { "Year", "Nonsense", "Year" } << 3 << false;
    // 9 is passed on unchanged, so code that uses itemSeparator cannot assume that loading has
    // limited it.
    QTest::newRow("separator out of range")
        << QByteArray("itemSeparator=9\n") << defaultSequence() << 9 << false;
}

void tst_ExchangeFormats::transferStoredValues()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, sequence);
    QFETCH(int, separator);
    QFETCH(bool, neglect);
    writeIni(Settings::programFilePath(), "[formattedText]\n" + ini);
    DataModel model;
    const tagTransferFormat* f = TransferFormatDialog::format(&model);
    QCOMPARE(f->itemSequence, sequence);
    QCOMPARE(f->itemSeparator, separator);
    QCOMPARE(f->neglectFirstLine, neglect);
}

// format may read the settings again on a later call, but it fills the same record. While the
// record is unchanged in memory, a newly stored 3 replaces 2; once this program has set 1 itself,
// the stored 0 must not overwrite it.
void tst_ExchangeFormats::transferReadOnce()
{
    writeIni(Settings::programFilePath(), "[formattedText]\nitemSeparator=2\n");
    tagTransferFormat* f = TransferFormatDialog::format(nullptr);
    QCOMPARE(f->itemSeparator, 2);
    // Another program stores a format: this one reads the format stored now, in one record.
    writeIni(Settings::programFilePath(), "[formattedText]\nitemSeparator=3\n");
    // Compares pointers. This call is also what brings the 3 into the record, so the check of
    // f->itemSeparator has to come after it.
    QCOMPARE(TransferFormatDialog::format(nullptr), f);
    QCOMPARE(f->itemSeparator, 3);
    // A change of this program's own that is not stored stays.
    f->itemSeparator = 1;
    writeIni(Settings::programFilePath(), "[formattedText]\nitemSeparator=0\n");
    QCOMPARE(TransferFormatDialog::format(nullptr)->itemSeparator, 1);
}

VORN_TEST_MAIN(tst_ExchangeFormats)
#include "tst_exchangeformats.moc"
