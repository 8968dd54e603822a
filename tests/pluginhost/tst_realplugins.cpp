/*
 * Checks the plug-in libraries that the build itself produces, not fixtures. One test compares
 * what the chooser lists for each kind with a table of delivered plug-ins; the others take the
 * PubMed import plug-in through its bare interface and then through PluginImport, which reads
 * sample files with it. initTestCase() must come first, since it points BundlePaths at the build
 * tree from which the later paths are derived. A message raised by the plug-in reaches the test
 * through a signal and is collected in shown.
 */
#include "bundlepaths.h"
#include "characters.h"
#include "dataitems.h"
#include "pluginaccess.h"
#include "plugindialog.h"
#include "pluginimport.h"
#include "plugininterfaces.h"
#include "settings.h"
#include "testsupport.h"

#include <QPluginLoader>
#include <QTableWidget>

namespace
{
// kind is the folder name and file the text of the chooser's first column. description is UTF-8,
// as one row is Japanese, and is compared with the second column.
struct Delivered {
    const char* kind;
    const char* file;
    int answer;
    const char* description;
};

// Every plug-in the project delivers, as the chooser must list it. Add a row with each
// new plug-in.
const Delivered delivered[] = {
    { "import", "libpubmed.so", 0, "Imports MEDLINE format files from PubMed" },
    { "import", "libendnoteexport.so", 0, "Imports EndNote export files" },
    { "import", "libris.so", 0, "Imports RIS/Science Direct output files" },
    { "import", "libgoogle.so", 0, "Imports EndNote/RefMan files by Google Sholar" },
    { "import", "libwebofscience.so", 0, "Imports ISI (Web of Science) tagged files" },
    { "import", "libovid.so", 0, "Imports Ovid Reprint/Medlars files" },
    { "import", "libcinii.so", 0, "Imports CiNii Refer/BibIX files" },
    { "import", "libichuo.so", 0, "医中誌Webのタグ付き形式ファイルを読み込む" },
    { "edit", "libsourceaddperiod.so", 8, "Add periods in source string" },
    { "edit", "libsourceremoveperiod.so", 8, "Remove perios from source string" },
    { "edit", "libsourcereformpages.so", 8, "Reform pages to the style like 123-134" },
    { "edit", "libtitleaddperiod.so", 4, "Add period at the end of title string" },
    { "edit", "libtitleremoveperiod.so", 4, "Remove perios at the end of title string" },
    { "edit", "libauthormakeinitial.so", 2, "Change author names to \"Name + Initial\"" },
    { "edit", "libauthornameexchange.so", 2, "Exchange the first and the last aurthor names" },
    { "edit", "libauthoraddpunct.so", 2, "Add punctuations in author names" },
    { "edit", "libauthorremovepunct.so", 2, "Remove periods in initials" },
    { "edit", "liblinkupdate.so", 0x400,
        "Update link registrations to the current standard (default) mode" },
    { "export", "libbibtex.so", 0, "Export records to build a BibTeX database" },
    { "export", "libcsv.so", 0, "Export records to a CSV-format file" },
    { "addin", "libpubmedupdate.so", 0, "update" },
    { "addin", "libpubmedshow.so", 0, "show" },
    { "addin", "libpubmedimport.so", 0, "import" },
};

QString pubmedPath()
{
    return PluginAccess::kindFolder(QStringLiteral("import")) + QStringLiteral("/libpubmed.so");
}
} // namespace

class TestRealPlugins : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listedAsDelivered();
    void pubmedVersion();
    void pubmedThroughHost();
    void pubmedSummaryMessage();
    void pubmedHelpPage();

public slots:
    void messageShown(const QString& title, const QString& text);

private:
    QStringList shown;
};

void TestRealPlugins::initTestCase()
{
    // The build tree: tests/ beside PlugIns/.
    BundlePaths::setExecutableFolder(QString());
    QVERIFY2(QFileInfo::exists(pubmedPath()), qPrintable(pubmedPath()));
}

// Compares both ways: each row of the table must be listed, and what is listed must have a row.
// The download kind has no row, so its list must be empty.
void TestRealPlugins::listedAsDelivered()
{
    for (const char* kind : { "import", "export", "edit", "addin", "download" }) {
        const QString kindName = QLatin1String(kind);
        PluginDialog dialog(QStringLiteral("caption"), kindName);
        // Bits 0 to 12 set, which covers the answers in the edit rows of the table: 2, 4, 8 and
        // 0x400 (bit 10). The other kinds are listed with 0.
        const int mask = kindName == QLatin1String("edit") ? 0x1FFF : 0;
        const int count = dialog.start(kindName, mask);
        QStringList listed;
        // A negative count is taken as an empty list.
        for (int row = 0; row < qMax(0, count); ++row)
            listed << dialog.table()->item(row, 0)->text();
        QStringList unexpected = listed;
        for (const Delivered& plugin : delivered) {
            if (kindName != QLatin1String(plugin.kind))
                continue;
            const int row = listed.indexOf(QLatin1String(plugin.file));
            QVERIFY2(row >= 0, plugin.file);
            QCOMPARE(dialog.table()->item(row, 1)->text(), QString::fromUtf8(plugin.description));
            // Takes away one entry, so a file listed twice leaves its second entry behind and
            // fails below.
            unexpected.removeOne(QLatin1String(plugin.file));
        }
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QLatin1Char(' '))));
    }
}

void TestRealPlugins::pubmedVersion()
{
    QPluginLoader loader(pubmedPath());
    PluginInterface* plugin = qobject_cast<PluginInterface*>(loader.instance());
    QVERIFY(plugin);
    QString name;
    QString function;
    // This version number is answered with -1, yet both texts must be filled in: they were empty
    // before the call.
    QCOMPARE(plugin->pluginInformation(name, function, 0x40704), -1);
    QCOMPARE(name, QStringLiteral("PubMed"));
    QCOMPARE(function, QStringLiteral("Imports MEDLINE format files from PubMed"));
    QCOMPARE(plugin->pluginInformation(name, function, PluginVersion), 0);
    QString empty;
    QCOMPARE(plugin->pluginSetting(empty, empty), QStringLiteral(""));
    // The root object answers for the interface of its own kind and gives null for another.
    QVERIFY(loader.instance()->qt_metacast("ImportInterface"));
    QVERIFY(!loader.instance()->qt_metacast("EditInterface"));
    // Without a dialog the stored bits come back as 2 x bits + 1.
    QCOMPARE(plugin->pluginOption(false, 0x1FF, nullptr), 0x3FF);
    loader.unload();
}

void TestRealPlugins::pubmedThroughHost()
{
    Settings().write(QStringLiteral("import/plugin"), QStringLiteral("libpubmed"), 0x1FF);
    tagPlugin chosen;
    chosen.path = pubmedPath();
    PluginImport source(nullptr, &chosen, nullptr);
    QVERIFY(source.isReady());
    QString file = TestSupport::dataPath(QStringLiteral("medline/three-records.txt"));
    QList<int> answers;
    QList<tagDataItems> records;
    tagDataItems record;
    int answer = source.startImport(file, &record, CodeAscii);
    // Bit 0 says that the buffer holds a record and bit 1 that the input is at its end. The last
    // record comes together with the end, so three records give 1, 1 and 3; a negative answer is a
    // failure.
    for (;;) {
        answers << answer;
        if (answer > 0 && (answer & 1))
            records << record;
        if (answer < 0 || (answer & 2))
            break;
        // A fresh buffer, so that no item of the record before shows through in the next one.
        record = tagDataItems();
        answer = source.readFile(&record);
    }
    QCOMPARE(answers, (QList<int> { 1, 1, 3 }));
    QCOMPARE(records.at(0).item[1], QStringLiteral("Smith, J. R.; Doe, J."));
    QCOMPARE(records.at(0).item[3],
        QStringLiteral("J Biol Chem [10.1074/jbc.M800001200] 284(3):1234-1240"));
    QCOMPARE(records.at(1).item[12], QStringLiteral("19000002"));
    // This record came with the answer 3, so it would be missing if the loop tested for the end
    // before taking the record.
    QCOMPARE(records.at(2).item[2], QStringLiteral("Growth of cells."));
    QCOMPARE(records.at(2).item[0].size(), 8); // yy/MM/dd
}

void TestRealPlugins::messageShown(const QString& title, const QString& text)
{
    shown << title << text;
}

void TestRealPlugins::pubmedSummaryMessage()
{
    tagPlugin chosen;
    chosen.path = pubmedPath();
    PluginImport source(nullptr, &chosen, nullptr);
    QVERIFY(source.isReady());
    // The same root object while the source keeps the library loaded; its message goes
    // through the signal because something listens.
    PluginLoader same;
    QVERIFY(PluginAccess::open(same, QStringLiteral("import"), pubmedPath()));
    shown.clear();
    // The string form connects without the plug-in's class being known here. The direct connection
    // runs the slot inside startImport(), so shown is complete when that returns.
    QVERIFY(connect(same.instance(), SIGNAL(messageRequested(QString, QString)), this,
        SLOT(messageShown(QString, QString)), Qt::DirectConnection));
    QString file = TestSupport::dataPath(QStringLiteral("medline/summary.txt"));
    tagDataItems record;
    QCOMPARE(source.startImport(file, &record, CodeUtf8), -1);
    QCOMPARE(shown,
        (QStringList { "File format error for import",
            "Reading Summary instead of MEDLINE format.  Impossible to import.\nRead HELP for "
            "further information." }));
}

void TestRealPlugins::pubmedHelpPage()
{
    QVERIFY(QFileInfo::exists(
        PluginAccess::kindFolder(QStringLiteral("import")) + QStringLiteral("/doc/pubmed.htm")));
}

VORN_TEST_MAIN(TestRealPlugins)
#include "tst_realplugins.moc"
