/*
 * Checks how the command line is read, where the windows are placed, which memo file is picked and
 * which translation files are listed. Most tests come in pairs: a _data method fills a table, Qt
 * Test runs the method of the same name once per row, and QTEST compares the result with the row's
 * expected column. The two style tests call setWindowStyle, which changes state shared by the
 * whole process: the application's style and the options that startupOptions() returns. The memo
 * and translation tests work on files in temporary folders, removed when the test returns.
 */
#include "languagedialog.h"
#include "mainwindowhelpers.h"
#include "startupoptions.h"
#include "windowplacement.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QtTest>
#include <vector>
#include "testsupport.h"

// Command-line options, the data-file argument, the window's placement, the personal memo
// and the translation files.
class tst_StartupOptions : public QObject
{
    Q_OBJECT

private slots:
    void options_data();
    void options();
    void dataFile_data();
    void dataFile();
    void unknownStyleKeepsDefault();
    void namedStyleIsSet();
    void placement_data();
    void placement();
    void defaultSize();
    void placementHeldToScreen_data();
    void placementHeldToScreen();
    void recordDockPlacement_data();
    void recordDockPlacement();
    void memoIsNewestPlainFile();
    void translationFiles();
};

// Puts the program name in front of the words of line, as in a real argument list. The split is at
// each blank, so an argument that is empty or holds a blank can't be written this way; such rows
// build their list by hand.
static QStringList args(const QString& line)
{
    QStringList list = { QStringLiteral("vorn") };
    // Splitting an empty string gives a list of one empty string, which would add an empty
    // argument.
    if (!line.isEmpty())
        list += line.split(QLatin1Char(' '));
    return list;
}

void tst_StartupOptions::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("home");
    QTest::addColumn<bool>("addin");
    QTest::addColumn<QString>("style");

    QTest::newRow("none") << args("") << 0 << false << true << "";
    QTest::newRow("shift") << args("-shift") << 30 << false << true << "";
    // The shift is set, not added up: two options still give 30, not 60.
    QTest::newRow("shift twice") << args("-shift -shift") << 30 << false << true << "";
    // Letters after the option's name don't matter here, unlike in the value of -addin, where
    // "offx" is not "off".
    QTest::newRow("shift with letters") << args("-shiftx") << 30 << false << true << "";
    QTest::newRow("home and shift") << args("-home -shift") << 30 << true << true << "";
    QTest::newRow("home with letters") << args("-homeward") << 0 << true << true << "";
    QTest::newRow("addin off") << args("-addin=off") << 0 << false << false << "";
    // The value must be exactly "off", in small letters. Any other value tested here leaves the
    // add-in shown, as does -addin without a value.
    QTest::newRow("addin OFF") << args("-addin=OFF") << 0 << false << true << "";
    QTest::newRow("addin other") << args("-addin=no") << 0 << false << true << "";
    QTest::newRow("addin offx") << args("-addin=offx") << 0 << false << true << "";
    QTest::newRow("empty style") << args("-style=") << 0 << false << true << "";
    QTest::newRow("style") << args("-style=fusion") << 0 << false << true << "fusion";
    // The last -style counts, and the empty one in between does not stop the search.
    QTest::newRow("last style") << args("-style=a -style= -style=b") << 0 << false << true << "b";
    QTest::newRow("case matters") << args("-Shift -HOME") << 0 << false << true << "";
    QTest::newRow("lone dash and unknown") << args("- -x -addin") << 0 << false << true << "";
    QTest::newRow("options among paths")
        << args("a.ref -shift b.ref -addin=off") << 30 << false << false << "";
    // The first entry is the program name, so a "-shift" there must leave the offset at 0.
    QTest::newRow("program name not read") << QStringList { "-shift" } << 0 << false << true << "";
}

void tst_StartupOptions::options()
{
    QFETCH(QStringList, arguments);
    const StartupOptions options = parseStartupOptions(arguments);
    QTEST(options.offset, "offset");
    QTEST(options.returnHome, "home");
    QTEST(options.showAddin, "addin");
    QTEST(options.style, "style");
}

void tst_StartupOptions::dataFile_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("path");

    QTest::newRow("none") << args("") << "";
    // A lone dash counts as an option here, not as a path.
    QTest::newRow("options only") << args("-shift -home - -style=x") << "";
    QTest::newRow("one") << args("/d/refs.ref") << "/d/refs.ref";
    QTest::newRow("last of two") << args("a.ref b.ref") << "b.ref";
    QTest::newRow("option between") << args("a.ref -shift b.ref") << "b.ref";
    QTest::newRow("option after") << args("a.ref -shift") << "a.ref";
    // An empty argument does not replace the path found before it, although it comes last.
    QTest::newRow("empty argument") << QStringList { "vorn", "a.ref", "" } << "a.ref";
    QTest::newRow("program not taken") << QStringList { "vorn" } << "";
    QTest::newRow("blank inside") << QStringList { "vorn", "/d/my refs.ref" } << "/d/my refs.ref";
}

void tst_StartupOptions::dataFile()
{
    QFETCH(QStringList, arguments);
    QTEST(dataFileArgument(arguments), "path");
}

// A style Qt can't supply leaves the current one in place, but the options still hold the name as
// typed, and the words after it are still read.
void tst_StartupOptions::unknownStyleKeepsDefault()
{
    const QString before = QApplication::style()->name();
    // The byte arrays own the characters and argv only points into them, so words must not change
    // while argv is in use.
    std::vector<QByteArray> words = { "vorn", "-style=macintosh", "-shift" };
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    // By the C convention argv ends with a null pointer that argc does not count, hence
    // words.size() and not argv.size() below.
    argv.push_back(nullptr);
    setWindowStyle(int(words.size()), argv.data());
    QCOMPARE(QApplication::style()->name(), before);
    QCOMPARE(startupOptions().offset, 30);
    QCOMPARE(startupOptions().style, QStringLiteral("macintosh"));
}

void tst_StartupOptions::namedStyleIsSet()
{
    if (!QStyleFactory::keys().contains(QStringLiteral("Fusion"), Qt::CaseInsensitive))
        QSKIP("no Fusion style here");
    std::vector<QByteArray> words = { "vorn", "-style=Fusion" };
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    setWindowStyle(int(words.size()), argv.data());
    // Style names are matched without regard to case, so the comparison must not depend on how Qt
    // spells the name.
    QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    // The test before this one left an offset of 30. The 0 shows that a new call replaces the
    // earlier options rather than adding to them.
    QCOMPARE(startupOptions().offset, 0);
    QVERIFY(startupOptions().showAddin);
}

void tst_StartupOptions::placement_data()
{
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<bool>("home");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QPoint>("expected");

    // A desktop of 1920 by 1080: the limits are 1152 and 648.
    QTest::newRow("default") << QPoint(100, 100) << false << 0 << QPoint(100, 100);
    // Each coordinate is judged alone: 1500 is past 1152 and becomes 200, while 300 is within 648
    // and stays.
    QTest::newRow("x beyond") << QPoint(1500, 300) << false << 0 << QPoint(200, 300);
    // The offset is added after the limits are applied: 1500 becomes 200, then 230, and 300
    // becomes 330.
    QTest::newRow("x beyond, shift") << QPoint(1500, 300) << false << 30 << QPoint(230, 330);
    QTest::newRow("y beyond") << QPoint(100, 700) << false << 0 << QPoint(100, 200);
    // The limits themselves are still allowed; one pixel more, as in the next row, gives 200.
    QTest::newRow("at the limits") << QPoint(1152, 648) << false << 0 << QPoint(1152, 648);
    QTest::newRow("just past") << QPoint(1153, 649) << false << 0 << QPoint(200, 200);
    QTest::newRow("home") << QPoint(50, 60) << true << 0 << QPoint(200, 200);
    // Returning home puts 200, 200 in place of the stored position, even one within the limits,
    // and the shift still applies: 230, 230.
    QTest::newRow("home, shift") << QPoint(1500, 300) << true << 30 << QPoint(230, 230);
    QTest::newRow("shift") << QPoint(100, 100) << false << 30 << QPoint(130, 130);
}

void tst_StartupOptions::placement()
{
    QFETCH(QPoint, stored);
    QFETCH(bool, home);
    QFETCH(int, offset);
    QTEST(windowPosition(stored, QSize(1920, 1080), home, offset), "expected");
}

void tst_StartupOptions::defaultSize()
{
    // Three fifths of each side: 1920 gives 1152 and 1080 gives 648. Below, 1001 gives 600.6 and
    // so 600, where rounding would give 601.
    QCOMPARE(defaultWindowSize(QSize(1920, 1080)), QSize(1152, 648));
    // Whole pixels, cut rather than rounded.
    QCOMPARE(defaultWindowSize(QSize(1001, 799)), QSize(600, 479));
}

void tst_StartupOptions::placementHeldToScreen_data()
{
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QRect>("expected");

    // A desktop of 1920 by 1080 with a panel of 30 pixels at the bottom.
    QTest::newRow("no size stored")
        << QPoint(100, 100) << QSize() << 0 << QRect(100, 100, 1152, 648);
    // The stored x of 1500 is past the limit, so it becomes 200 and then 230. The right edge is
    // then at 230 + 1152 = 1382, and the size can stay.
    QTest::newRow("shifted past the right edge")
        << QPoint(1500, 300) << QSize(1152, 648) << 30 << QRect(230, 330, 1152, 648);
    // The position is kept and the size gives way: 1920 - 100 = 1820 wide and 1050 - 100 = 950
    // high.
    QTest::newRow("huge size") << QPoint(100, 100) << QSize(30000, 30000) << 0
                               << QRect(100, 100, 1820, 950);
    QTest::newRow("far right and down")
        << QPoint(30000, 30000) << QSize(800, 600) << 0 << QRect(200, 200, 800, 600);
    // Negative coordinates are not past the limits, so they don't become 200; the window is moved
    // to the edge of the area instead.
    QTest::newRow("far left and up")
        << QPoint(-30000, -30000) << QSize(800, 600) << 0 << QRect(0, 0, 800, 600);
    // The shifted y is 130, which leaves 1050 - 130 = 920 for the height. The x is still far left
    // after the shift and becomes 0, so the full width fits.
    QTest::newRow("huge and far left")
        << QPoint(-30000, 100) << QSize(30000, 30000) << 30 << QRect(0, 130, 1920, 920);
}

void tst_StartupOptions::placementHeldToScreen()
{
    QFETCH(QPoint, stored);
    QFETCH(QSize, size);
    QFETCH(int, offset);
    // The area is the desktop without the panel: 1080 - 30 = 1050. The full desktop is passed as
    // well, since the limits and the default size come from it.
    const QRect area(0, 0, 1920, 1050);
    const QRect placed = mainWindowGeometry(stored, size, QSize(1920, 1080), area, false, offset);
    QTEST(placed, "expected");
    QVERIFY(area.contains(placed));
}

void tst_StartupOptions::recordDockPlacement_data()
{
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("home");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QRect>("expected");

    // A desktop of 1920 by 1080 with a panel of 30 pixels at the bottom.
    QTest::newRow("stored") << QPoint(300, 250) << QSize(700, 500) << false << 0
                            << QRect(300, 250, 700, 500);
    // Without a stored size the dock gets half the desktop, 960 by 540, not the three fifths of
    // the main window.
    QTest::newRow("nothing stored, shift")
        << QPoint(200, 200) << QSize() << false << 30 << QRect(230, 230, 960, 540);
    QTest::newRow("home ignores the stored values")
        << QPoint(1500, 900) << QSize(300, 200) << true << 30 << QRect(230, 230, 960, 540);
    // Here the size is cut to the whole area and the position gives way, unlike the main window's
    // "huge size" row, which keeps 100, 100 and shrinks.
    QTest::newRow("huge and far off")
        << QPoint(40000, -40000) << QSize(30000, 30000) << false << 0 << QRect(0, 0, 1920, 1050);
}

void tst_StartupOptions::recordDockPlacement()
{
    QFETCH(QPoint, stored);
    QFETCH(QSize, size);
    QFETCH(bool, home);
    QFETCH(int, offset);
    const QRect area(0, 0, 1920, 1050);
    const QRect placed = recordDockGeometry(stored, size, QSize(1920, 1080), area, home, offset);
    QTEST(placed, "expected");
    QVERIFY(area.contains(placed));
}

// Writes a small file and sets its modification time, replacing a file already there. A failed
// QVERIFY marks the test as failed but returns only from this helper, not from its caller.
static void touch(const QString& path, const QDateTime& time)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("memo");
    // Written bytes still in the buffer would stamp the file again when it closes.
    QVERIFY(file.flush());
    // The time can be set only while the file is open, so this comes before the file closes at the
    // end of the function.
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

void tst_StartupOptions::memoIsNewestPlainFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(personalMemoFile(dir.path()), QString());
    QCOMPARE(personalMemoFile(QString()), QString());

    // Fixed times make the order of age certain; files written one right after another could
    // otherwise get the same time.
    const QDateTime base(QDate(2024, 1, 1), QTime(12, 0));
    touch(dir.filePath("vorn.txt"), base);
    touch(dir.filePath("vorn.pdf"), base.addSecs(60));
    // Other names are never a memo, however new.
    touch(dir.filePath("vorn.rtf"), base.addSecs(600));
    touch(dir.filePath("VORN.TXT"), base.addSecs(600));
    touch(dir.filePath("my.vorn.txt"), base.addSecs(600));
    QCOMPARE(personalMemoFile(dir.path()), dir.filePath("vorn.pdf"));

    // The same file is written again, now 120 seconds past base against the 60 of vorn.pdf, so the
    // choice must change.
    touch(dir.filePath("vorn.txt"), base.addSecs(120));
    QCOMPARE(personalMemoFile(dir.path()), dir.filePath("vorn.txt"));

    // A folder of a memo's name is passed over.
    QTemporaryDir other;
    QVERIFY(QDir(other.path()).mkdir(QStringLiteral("vorn.doc")));
    QCOMPARE(personalMemoFile(other.path()), QString());
    // The folder was made just now and is newer than this file's time in 2024, so the file is
    // picked because folders don't count, not because of its age.
    touch(other.filePath("vorn.pdf"), base);
    QCOMPARE(personalMemoFile(other.path()), other.filePath("vorn.pdf"));
}

void tst_StartupOptions::translationFiles()
{
    QTemporaryDir languages;
    QTemporaryDir settings;
    // Two of these names qualify: the prefix, a code of two letters and the .qm ending are all
    // needed. The files hold no translation, as touch writes "memo", so the listing goes by name.
    for (const char* name :
        { "vorn_ja.qm", "vorn_de.qm", "vorn_d.qm", "vorn_deu.qm", "other_fr.qm", "vorn_fr.ts" })
        touch(languages.filePath(QString::fromLatin1(name)), QDateTime::currentDateTime());
    touch(settings.filePath("vorn_fr.qm"), QDateTime::currentDateTime());
    QVERIFY(QDir(settings.path()).mkdir(QStringLiteral("vorn_it.qm")));

    // Sorted by name within each folder, with the first folder's files ahead: vorn_fr.qm comes
    // after vorn_ja.qm because it lies in the settings folder.
    QCOMPARE(LanguageDialog::translationFiles(languages.path(), settings.path()),
        QStringList({ languages.filePath("vorn_de.qm"), languages.filePath("vorn_ja.qm"),
            settings.filePath("vorn_fr.qm") }));
    QCOMPARE(LanguageDialog::translationFiles(QString(), QString()), QStringList());
}

VORN_TEST_MAIN(tst_StartupOptions)
#include "tst_startupoptions.moc"
